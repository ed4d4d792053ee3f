// vazaduvizozid: the TAROLOG data server, and its administration commands.
#include "server/admin.h"
#include "server/dataserver.h"
#include "server/serverlog.h"
#include "server/settings.h"
#include "server/storage.h"
#include "serverlink/serverlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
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
// program, run once beside this binary as an ordinary client after the days are laid out. It
// starts a little later and at low priority, so the workstation that started this server gets
// its first window first.
void demoAbschlussStarten(const server::ServerSettings& settings, quint16 port)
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
    p->setArguments({QStringLiteral("--server"), host, QStringLiteral("--port"), QString::number(port), QStringLiteral("--user"),
                     settings.defaultAdminName, QStringLiteral("abschluss"), QStringLiteral("--seit"),
                     QStringLiteral("01.%1").arg(today().year() - 1), QStringLiteral("--alle-anlagen")});
    p->setStandardOutputFile(QDir(settings.dataDir).filePath(QStringLiteral("demo-abschluss.log")));
    p->setStandardErrorFile(QDir(settings.dataDir).filePath(QStringLiteral("demo-abschluss.log")), QIODevice::Append);
    p->setChildProcessModifier([] { [[maybe_unused]] const int n = ::nice(10); });
    QObject::connect(p, &QProcess::finished, p, [p](int code, QProcess::ExitStatus status) {
        log::line(status == QProcess::NormalExit && code == 0
                      ? QStringLiteral("Demo: Monatsabschluss beendet.")
                      : QStringLiteral("Demo: Monatsabschluss mit Fehlern beendet (Status %1), siehe demo-abschluss.log.").arg(code));
        p->deleteLater();
    });
    // The demo account's password, which this server has just set, goes through a pipe, never
    // onto a command line.
    const QByteArray password = settings.defaultAdminPassword.toUtf8() + '\n';
    QTimer::singleShot(2000, p, [p, password] {
        log::line(QStringLiteral("Demo: Monatsabschluss läuft im Hintergrund."));
        p->start();
        p->write(password);
        p->closeWriteChannel();
    });
}

int serve(server::ServerSettings& settings)
{
    using namespace server;
    const bool fresh = dirIsEmpty(settings.dataDir) || !QFile::exists(Storage::databaseFile(settings.dataDir));
    if (!ServerSettings::ensureDataDir(settings.dataDir)) {
        log::line(QStringLiteral("Fehler: Datenverzeichnis %1 kann nicht angelegt werden.").arg(settings.dataDir));
        return 1;
    }
    log::openFile(QDir(settings.dataDir).filePath(QStringLiteral("vazaduvizozid.log")));

    QLockFile lock(serverlock::path(settings.port));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        log::line(QStringLiteral("Auf Port %1 läuft bereits ein Server.").arg(settings.port));
        return 1;
    }
    Storage db;
    bool demoAngelegt = false;
    try {
        db.open(settings.dataDir);
        if (fresh && db.isEmpty()) {
            log::line(QStringLiteral("Neues Datenverzeichnis %1: Demo-Installation wird angelegt.").arg(settings.dataDir));
            initInstallation(db, settings, true);
            demoAngelegt = true;
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("Fehler: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }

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
    if (demoAngelegt)
        demoAbschlussStarten(settings, srv.port());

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
    const int rc = QCoreApplication::exec();
    log::line(QStringLiteral("vazaduvizozid beendet."));
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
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
