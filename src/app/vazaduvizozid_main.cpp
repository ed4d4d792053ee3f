// vazaduvizozid: the TAROLOG data server, and its administration commands.
#include "server/admin.h"
#include "server/dataserver.h"
#include "server/onlinewatcher.h"
#include "server/serverlog.h"
#include "server/servicenotify.h"
#include "server/settings.h"
#include "server/storage.h"
#include "protocol/serverlock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

QString takeOption(QStringList& args, const QString& name, bool* missingValue)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return {};
    if (i + 1 >= args.size()) {
        *missingValue = true;
        args.removeAt(i);
        return {};
    }
    const QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

bool dirIsEmpty(const QString& dir)
{
    const QDir d(dir);
    return !d.exists() || d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A new demo should look like a plant that has worked with the logbook for a while: its complete
// months closed and its complete years stored. That is the month-end closing of the report
// program, run beside this binary as an ordinary client after the days are laid out. It waits
// until no client has sent anything for a while (the workstation that started this server has
// painted its first window), and runs at idle priority, so a first start is not slowed.
// "demo-abschluss.offen" in the data directory (laid by "init --demo" and by a fresh demo) says
// that it has not run to its end yet; a server stopped meanwhile runs it at its next start.
constexpr qint64 kDemoRuheMs = 1500;  // no request for this long: the workstation is up
constexpr qint64 kDemoSpaetestensMs = 30000;

void demoAbschlussStarten(const server::ServerSettings& settings, const server::DataServer& srv)
{
    using namespace server;
    if (qEnvironmentVariable("VAZADUVIZOZID_DEMO_ABSCHLUSS") == QLatin1String("0"))
        return;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarolog-report"));
    if (!QFileInfo(program).isExecutable()) {
        log::line(QStringLiteral("Demo: %1 nicht gefunden, die Monate der Demo bleiben offen.").arg(program));
        return;
    }
    const QString host = settings.listenAddress == QLatin1String("0.0.0.0") || settings.listenAddress == QLatin1String("::")
                             ? QStringLiteral("127.0.0.1")
                             : settings.listenAddress;
    auto* p = new QProcess(qApp);
    p->setProgram(program);
    p->setArguments({QStringLiteral("--server"), host, QStringLiteral("--port"), QString::number(srv.port()),
                     QStringLiteral("--user"), settings.defaultAdminName, QStringLiteral("abschluss"), QStringLiteral("--seit"),
                     QStringLiteral("01.%1").arg(today().year() - 1), QStringLiteral("--alle-anlagen")});
    // Both streams into one file, appended, through one descriptor: each line whole and in the
    // order it was written.
    const QString logFile = QDir(settings.dataDir).filePath(QStringLiteral("demo-abschluss.log"));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setStandardOutputFile(logFile, QIODevice::Append);
    p->setChildProcessModifier([] {
        sched_param param{};
        if (::sched_setscheduler(0, SCHED_IDLE, &param) != 0)
            [[maybe_unused]] const int n = ::nice(19);
    });
    const QString marke = server::demoClosingMarker(settings.dataDir);
    QObject::connect(p, &QProcess::finished, p, [p, marke](int code, QProcess::ExitStatus status) {
        log::line(status == QProcess::NormalExit && code == 0
                      ? QStringLiteral("Demo: Monatsabschluss beendet.")
                      : QStringLiteral("Demo: Monatsabschluss mit Fehlern beendet (Status %1), siehe demo-abschluss.log.").arg(code));
        if (status == QProcess::NormalExit)
            QFile::remove(marke);
        p->deleteLater();
    });
    // The demo account's password, which this server has just set, goes through a pipe, never
    // onto a command line.
    const QByteArray password = settings.defaultAdminPassword.toUtf8() + '\n';
    auto* warten = new QTimer(p);
    warten->setInterval(250);
    QElapsedTimer seit;
    seit.start();
    QObject::connect(warten, &QTimer::timeout, p, [p, password, warten, seit, &srv] {
        if (srv.quietForMs() < kDemoRuheMs && seit.elapsed() < kDemoSpaetestensMs)
            return;
        warten->stop();
        log::line(QStringLiteral("Demo: Monatsabschluss läuft im Hintergrund."));
        p->start();
        p->write(password);
        p->closeWriteChannel();
    });
    warten->start();
}

// Why a data directory must not be served as it is, or empty when it may. A lost or damaged
// database is never replaced by a fresh one: the plant would go on writing into an installation
// without its users and logbooks, and the backup would soon be overwritten by it.
QString unservableReason(const QString& dir)
{
    const QString dbFile = server::Storage::databaseFile(dir);
    const QFileInfo db(dbFile);
    if (!db.exists()) {
        if (dirIsEmpty(dir))
            return {};
        QStringList traces;
        for (const char* n : {"vazaduvizozid.ini", "vazaduvizozid.log"})
            if (QFile::exists(QDir(dir).filePath(QLatin1String(n))))
                traces << QLatin1String(n);
        if (!traces.isEmpty())
            return QStringLiteral("Im Datenverzeichnis %1 fehlt die Datenbank tarolog.db, obwohl dort eine Installation "
                                  "war (%2 vorhanden). Der Server legt keine neue an. Spielen Sie die letzte Sicherung "
                                  "(\"vazaduvizozid backup DATEI\") als %3 zurück und starten Sie erneut.")
                .arg(dir, traces.join(QStringLiteral(", ")), dbFile);
        return QStringLiteral("Das Datenverzeichnis %1 ist nicht leer, enthält aber keine Datenbank. Eine neue "
                              "Installation legt \"vazaduvizozid init --data %1\" an (mit --demo die Demo-Anlagen).")
            .arg(dir);
    }
    if (db.size() == 0)
        return QStringLiteral("Die Datenbank %1 ist leer (0 Bytes). Spielen Sie die letzte Sicherung "
                              "(\"vazaduvizozid backup DATEI\") an ihre Stelle zurück und starten Sie erneut.")
            .arg(dbFile);
    return {};
}

// One server per data directory: two on one database would each extend the logbooks at
// midnight and hand out notices twice. The lock is held until the process ends.
QString lockDataDir(const QString& dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("vazaduvizozid.lock"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden (%2). Ist das Datenverzeichnis "
                              "schreibgeschützt?")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return QStringLiteral("Im Datenverzeichnis %1 läuft bereits ein Server.").arg(dir);
        return QStringLiteral("Die Sperrdatei %1 kann nicht gesperrt werden (%2).")
            .arg(path, QString::fromLocal8Bit(std::strerror(e)));
    }
    return {};
}

// Opens the database and checks it; a fresh data directory gets the demonstration installation.
// False (the reason logged) when the server must not start on it.
bool openDatabase(server::Storage& db, const server::ServerSettings& settings, bool fresh)
{
    using namespace server;
    try {
        db.open(settings.dataDir);
        if (const QString damage = db.quickCheck(); !damage.isEmpty()) {
            log::line(QStringLiteral("Fehler: Die Datenbank %1 ist beschädigt (%2). Der Server startet nicht; spielen "
                                     "Sie die letzte Sicherung (\"vazaduvizozid backup DATEI\") zurück.")
                          .arg(Storage::databaseFile(settings.dataDir), damage));
            return false;
        }
        // Damaged records are refused one by one when read; the plant goes on with the rest.
        for (const Damage& d : db.damagedRecords())
            log::line(QStringLiteral("Fehler: %1 %2 ist beschädigt (Prüfsumme passt nicht) und wird nicht ausgeliefert; "
                                     "\"vazaduvizozid check --plant %3\" nennt die letzten Werte aus dem Änderungsverlauf.")
                          .arg(d.what,
                               d.plant == kInstallation ? QStringLiteral("der Installation")
                                                        : QStringLiteral("der Anlage %1").arg(d.plant))
                          .arg(d.plant == kInstallation ? 1 : d.plant));
        if (fresh) {
            log::line(QStringLiteral("Neues Datenverzeichnis %1: Demo-Installation wird angelegt.").arg(settings.dataDir));
            initInstallation(db, settings, true);
            server::demoClosingPending(settings.dataDir);
        }
    } catch (const server::SchemaError& e) {
        // Not damage: the reason says what the database is and what to do.
        log::line(QStringLiteral("Fehler: %1").arg(QString::fromUtf8(e.what())));
        return false;
    } catch (const std::exception& e) {
        if (fresh)
            log::line(QStringLiteral("Fehler: %1").arg(QString::fromUtf8(e.what())));
        else
            log::line(QStringLiteral("Fehler: Die Datenbank %1 kann nicht geöffnet werden oder ist beschädigt (%2). Der "
                                     "Server startet nicht; spielen Sie die letzte Sicherung (\"vazaduvizozid backup "
                                     "DATEI\") zurück.")
                          .arg(Storage::databaseFile(settings.dataDir), QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

// SIGTERM and SIGINT end the event loop through a pipe (a signal handler may do no more than
// write to it); a workstation that goes away must not kill the server with SIGPIPE.
void quitOnSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

int serve(server::ServerSettings& settings)
{
    using namespace server;
    if (const QString why = unservableReason(settings.dataDir); !why.isEmpty()) {
        log::line(QStringLiteral("Fehler: %1").arg(why));
        return 1;
    }
    const bool fresh = !QFile::exists(Storage::databaseFile(settings.dataDir));
    if (!ServerSettings::ensureDataDir(settings.dataDir)) {
        log::line(QStringLiteral("Fehler: Datenverzeichnis %1 kann nicht angelegt werden.").arg(settings.dataDir));
        return 1;
    }
    if (const QString why = lockDataDir(settings.dataDir); !why.isEmpty()) {
        log::line(QStringLiteral("Fehler: %1").arg(why));
        return 1;
    }
    log::openFile(QDir(settings.dataDir).filePath(QStringLiteral("vazaduvizozid.log")));

    // The workstation looks for this lock before it starts a local server of its own.
    QLockFile lock(serverlock::path(settings.port));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            log::line(QStringLiteral("Auf Port %1 läuft bereits ein Server.").arg(settings.port));
            return 1;
        }
        // A read-only temporary directory (a hardened service): the data directory's lock and the
        // port itself still keep a second server out.
        log::line(QStringLiteral("Hinweis: Sperrdatei %1 kann nicht angelegt werden; der Port wird beim Öffnen geprüft.")
                      .arg(serverlock::path(settings.port)));
    }
    Storage db;
    if (!openDatabase(db, settings, fresh))
        return 1;
    db.checkpointInBackground();
    const bool demoOffen = QFile::exists(server::demoClosingMarker(settings.dataDir));

    DataServer srv(db, settings);
    QString err;
    if (!srv.listen(&err)) {
        log::line(QStringLiteral("Fehler: %1:%2 kann nicht belegt werden: %3")
                      .arg(settings.listenAddress)
                      .arg(settings.port)
                      .arg(err));
        return 1;
    }
    log::line(QStringLiteral("vazaduvizozid bereit auf %1:%2, Daten in %3")
                  .arg(settings.listenAddress)
                  .arg(srv.port())
                  .arg(settings.dataDir));
    if (demoOffen)
        demoAbschlussStarten(settings, srv);
    // A unit ordered after this one (the month-end closing) starts only now.
    notifyServiceManager(QStringLiteral("READY=1\nSTATUS=bereit auf %1:%2").arg(settings.listenAddress).arg(srv.port()).toUtf8());
    // New files of the plants' online sources reach the workstations at once, not at the next tick.
    OnlineWatcher online(db, settings.dataDir, [&srv] { srv.deliverNotices(); });
    online.start();

    quitOnSignals();
    const int rc = QCoreApplication::exec();
    notifyServiceManager("STOPPING=1");
    log::line(QStringLiteral("vazaduvizozid beendet."));
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // The database, its log, exports and backups hold password hashes and plant data: every file
    // the server or its commands create is the owner's alone.
    ::umask(077);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    server::ServerSettings settings;
    bool missing = false;
    const QString data = takeOption(args, QStringLiteral("--data"), &missing);
    const QString listen = takeOption(args, QStringLiteral("--listen"), &missing);
    const QString port = takeOption(args, QStringLiteral("--port"), &missing);
    if (missing) {
        std::fputs("Fehler: zu einer Option fehlt der Wert.\n", stderr);
        return 2;
    }
    settings.dataDir = data.isEmpty() ? server::ServerSettings::defaultDataDir() : QDir(data).absolutePath();
    settings.load();
    if (!listen.isEmpty())
        settings.listenAddress = listen;
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p < 0 || p > 65535) {
            std::fputs("Fehler: ungültige Portnummer.\n", stderr);
            return 2;
        }
        settings.port = static_cast<quint16>(p);
    }

    if (args.isEmpty() || args.first() == QLatin1String("serve")) {
        if (!args.isEmpty())
            args.removeFirst();
        if (!args.isEmpty()) {
            std::fprintf(stderr, "Fehler: unbekanntes Argument %s\n", qPrintable(args.first()));
            return 2;
        }
        return serve(settings);
    }

    // Help, an unknown command or a missing subcommand: the usage text, and nothing is created.
    if (!server::isAdminCommand(args)) {
        std::fputs(server::adminUsage(), stderr);
        return 2;
    }
    // Every command but "init" works on an installation: it must not lay out an empty one where
    // the database was lost.
    if (args.first() != QLatin1String("init") && !QFile::exists(server::Storage::databaseFile(settings.dataDir))) {
        std::fprintf(stderr, "Fehler: Im Datenverzeichnis %s gibt es keine Datenbank (zuerst \"init\", oder die "
                             "letzte Sicherung zurückspielen).\n",
                     qPrintable(settings.dataDir));
        return 1;
    }
    server::log::setQuiet(true);
    server::ServerSettings::ensureDataDir(settings.dataDir);
    server::log::openFile(QDir(settings.dataDir).filePath(QStringLiteral("vazaduvizozid.log")));
    QTextStream in(stdin), out(stdout), err(stderr);
    server::AdminIo io{in, out, err, static_cast<bool>(::isatty(STDIN_FILENO))};
    const int rc = server::runAdmin(args, settings, io);
    out.flush();
    err.flush();
    return rc;
}
