/*
 * Runs the data server binary as a child process and talks to it over loopback. ServerProcess
 * keeps one temporary directory that holds the data directory, the stderr log and the today file.
 * start() may first copy the prepared demo into that data directory, then retries on fresh ports
 * until a probe connects and the log shows a new readiness line. runAdmin() runs one-shot commands
 * against the same data directory, and installTestPlant() chains several of them. ServerClient
 * decodes frames into a ready queue; reply() and sealedLogon() move notices that come first into
 * m_notices, and nextNotice() searches that list before it reads the socket.
 */
#include "support/server_process.h"
#include "protocol/anmeldung.h"
#include "protocol/rechte.h"
#include "protocol/requestcodes.h"
#include "model/cp1252.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <csignal>

#ifndef TAROLOG_SERVER_BIN
// With no binary configured, binary() gives an empty program name, so start() and runAdmin() give
// up at waitForStarted.
#define TAROLOG_SERVER_BIN ""
#endif

ServerProcess::ServerProcess() = default;

namespace {

// A missing directory counts as empty, and hidden entries count as content, so a directory holding
// only a dotfile is not empty.
bool isEmptyDir(const QString& dir)
{
    const QDir d(dir);
    return !d.exists() || d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Copies the tree `from` into the new directory `to`, owner-only as the server keeps it; false
// (and nothing left behind) on any failure.
bool copyTree(const QString& from, const QString& to)
{
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    bool ok = QDir().mkpath(to) && QFile::setPermissions(to, ownerOnly);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString src = it.next();
        // Keeps the path below `from`: a file at from/sub/x.db goes to to/sub/x.db.
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        ok = it.fileInfo().isDir() ? QDir().mkpath(dst) && QFile::setPermissions(dst, ownerOnly) : QFile::copy(src, dst);
    }
    if (!ok)
        QDir(to).removeRecursively();
    return ok;
}

} // namespace

ServerProcess::~ServerProcess()
{
    // stop() also returns false when the server exits with a nonzero code; kill() then finds
    // nothing running and returns at once.
    if (running() && !stop(5000))
        kill();
}

QString ServerProcess::binary() { return QStringLiteral(TAROLOG_SERVER_BIN); }

QString ServerProcess::preparedDemo()
{
#ifdef TAROLOG_TEST_DEMO
    // The demo's days run up to yesterday: one made before midnight is not today's demo.
    QFile madeOn(QStringLiteral(TAROLOG_TEST_DEMO "/made-on"));
    const QString data = QStringLiteral(TAROLOG_TEST_DEMO "/data");
    // The file's trimmed text must equal today's ISO date, and the database file must exist,
    // before the copy is used.
    if (madeOn.open(QIODevice::ReadOnly) && QString::fromLatin1(madeOn.readAll()).trimmed() == QDate::currentDate().toString(Qt::ISODate)
        && QFile::exists(data + QStringLiteral("/tarolog.db")))
        return data;
#endif
    return {};
}

QString ServerProcess::dataDir() const { return m_tmp.filePath(QStringLiteral("data")); }

quint16 ServerProcess::freePort()
{
    QTcpServer probe;
    // Returns 0 when the loopback listen fails. The probe closes on return, so the port is free
    // again but may be taken before the server binds it; start() retries for that case.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

static QProcessEnvironment serverEnv(const QTemporaryDir& tmp, bool demoAbschluss = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This path is always passed, even before setToday() has written the file.
    env.insert(QStringLiteral("VAZADUVIZOZID_TODAY_FILE"), tmp.filePath(QStringLiteral("today.txt")));
    env.insert(QStringLiteral("VAZADUVIZOZID_DEMO_ABSCHLUSS"), demoAbschluss ? QStringLiteral("1") : QStringLiteral("0"));
    return env;
}

bool ServerProcess::start(int timeoutMs)
{
    if (running())
        return false;
    // Only where the server would lay out today's demo without its month-end closing; a copy
    // that fails leaves the directory empty, and the server makes its own.
    if (!m_demoAbschluss && !QFile::exists(m_tmp.filePath(QStringLiteral("today.txt"))) && isEmptyDir(dataDir()))
        if (const QString demo = preparedDemo(); !demo.isEmpty())
            copyTree(demo, dataDir());
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessEnvironment(serverEnv(m_tmp, m_demoAbschluss));
    m_proc->setStandardOutputFile(QProcess::nullDevice());
    // A file, not a pipe: a test that never reads the log must not stall a talkative server.
    m_proc->setStandardErrorFile(m_tmp.filePath(QStringLiteral("stderr.txt")), QIODevice::Append);
    QDeadlineTimer deadline(timeoutMs);
    // The log is opened in Append mode and keeps lines from earlier runs, so only a readiness line
    // beyond this count proves that this run is ready.
    const qsizetype readyBefore = log().count(QLatin1String("bereit auf"));
    for (int attempt = 0; attempt < 5 && !deadline.hasExpired(); ++attempt) {
        // restart() keeps the previous port unless no port has been chosen yet.
        if (!m_keepPort || m_port == 0)
            m_port = freePort();
        m_proc->start(binary(), {QStringLiteral("serve"), QStringLiteral("--data"), dataDir(), QStringLiteral("--listen"),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(m_port)});
        // A process that fails to start is not retried: start() returns false at once.
        if (!m_proc->waitForStarted(5000))
            return false;
        while (!deadline.hasExpired() && m_proc->state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            // Both conditions are needed: a connection alone could reach some other listener on
            // the port, and the log line alone does not show that this port accepts.
            if (probe.waitForConnected(200) && log().count(QLatin1String("bereit auf")) > readyBefore) {
                probe.abort();
                return true;
            }
            probe.abort();
            // Short: every test that starts a server waits here, and the server is usually ready
            // within a few tens of milliseconds.
            m_proc->waitForFinished(20);
        }
        // Lost the port to somebody else between probing and binding: try another one.
        m_proc->waitForFinished(2000);
    }
    return false;
}

bool ServerProcess::restart(int timeoutMs)
{
    // Reset afterwards, so that a later start() picks a new free port again.
    m_keepPort = true;
    const bool ok = start(timeoutMs);
    m_keepPort = false;
    return ok;
}

QString ServerProcess::log()
{
    QFile f(m_tmp.filePath(QStringLiteral("stderr.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ServerProcess::running() const { return m_proc && m_proc->state() != QProcess::NotRunning; }

qint64 ServerProcess::pid() const { return running() ? m_proc->processId() : 0; }

bool ServerProcess::stop(int timeoutMs)
{
    if (!running())
        return false;
    ::kill(static_cast<pid_t>(m_proc->processId()), SIGTERM);
    if (!m_proc->waitForFinished(timeoutMs))
        return false;
    // A server that died from a signal counts as a failed stop, even though it is gone.
    return m_proc->exitStatus() == QProcess::NormalExit && m_proc->exitCode() == 0;
}

void ServerProcess::kill()
{
    if (!running())
        return;
    ::kill(static_cast<pid_t>(m_proc->processId()), SIGKILL);
    // Reaps the killed process so that running() turns false; the wait is capped at 10 s.
    m_proc->waitForFinished(10000);
}

void ServerProcess::pause()
{
    if (running())
        ::kill(static_cast<pid_t>(m_proc->processId()), SIGSTOP);
}

void ServerProcess::resume()
{
    if (running())
        ::kill(static_cast<pid_t>(m_proc->processId()), SIGCONT);
}

ServerProcess::AdminResult ServerProcess::runAdmin(const QStringList& args, const QByteArray& stdinText, int timeoutMs)
{
    QProcess p;
    // Admin runs always get the demo flag as "0", whatever setDemoAbschluss() chose.
    p.setProcessEnvironment(serverEnv(m_tmp));
    p.start(binary(), args + QStringList{QStringLiteral("--data"), dataDir()});
    AdminResult r;
    if (!p.waitForStarted(5000))
        return r;
    // Closing the write channel gives the command end-of-file, so a command reading a password
    // does not wait past the text given.
    p.write(stdinText);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    // A crash gives -1, the same value as the default returned on a failed start or a time-out.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void ServerProcess::setToday(const QDate& d)
{
    QFile f(m_tmp.filePath(QStringLiteral("today.txt")));
    // When the file cannot be opened, nothing is written and the call still returns normally.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(wire::formatDate(d).toLatin1());
}

// ---- ServerClient ------------------------------------------------------------------------------

QDate ServerProcess::installTestPlant(const QByteArray& serverSettings)
{
    // Also linked by the benchmarks, so no test assertions here: an invalid date says it failed.
    const QString d = dataDir();
    // True only when the whole content was written.
    auto put = [&](const char* name, const QByteArray& content) {
        QFile f(d + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    };
    auto failed = [](const QString& what) {
        qWarning("installTestPlant: %s", qPrintable(what));
        return QDate();
    };
    if (runAdmin({QStringLiteral("init")}).exitCode != 0)
        return failed(QStringLiteral("init"));
    // These files go into the data directory so that the "plant add" command below can take them
    // by path.
    if (!put("vazaduvizozid.ini", "[Server]\r\n" + serverSettings) || !put("cat.vmr", QByteArray(178, 'c')) ||
        !put("grp.vmr", QByteArray(40, 'g')) || !put("lim.ini", "[Anlage]\r\nEinwohner=30000\r\n"))
        return failed(QStringLiteral("files"));
    // Two months back, day 20. On the 31st, addMonths clamps to that month's last day, and the day
    // is then replaced by 20, which every month has.
    QDate first = QDate::currentDate().addMonths(-2);
    first = QDate(first.year(), first.month(), 20);
    const auto r = runAdmin({QStringLiteral("plant"), QStringLiteral("add"), QStringLiteral("Testwerk"),
                             QStringLiteral("--catalogue"), d + QStringLiteral("/cat.vmr"), QStringLiteral("--groups"),
                             d + QStringLiteral("/grp.vmr"), QStringLiteral("--limits"), d + QStringLiteral("/lim.ini"),
                             QStringLiteral("--from"), wire::formatDate(first)});
    if (r.exitCode != 0)
        return failed(r.err);
    // Users are added in order, and the first failure stops the chain; each password reaches the
    // command as one line on stdin.
    for (const auto& [name, level] : {std::pair{"CHEF", "1"}, {"SCHICHT", "3"}, {"LESER", "4"}})
        if (runAdmin({QStringLiteral("user"), QStringLiteral("add"), QLatin1String(name), QLatin1String(level)},
                     "pw123456\n")
                .exitCode != 0)
            return failed(QLatin1String(name));
    return first;
}

std::optional<wire::Frame> ServerClient::nextNotice(const char* name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Notices that reply() set aside are searched first, oldest first.
    for (auto it = m_notices.begin(); it != m_notices.end(); ++it)
        if (it->header.name == QLatin1String(name)) {
            wire::Frame f = std::move(*it);
            m_notices.erase(it);
            return f;
        }
    while (!deadline.hasExpired()) {
        auto f = nextFrame(static_cast<int>(deadline.remainingTime()));
        // Frames that do not match are dropped, replies included, so a reply read here is lost.
        if (f && f->header.command == QLatin1String("XX") && f->header.name == QLatin1String(name))
            return f;
    }
    return std::nullopt;
}

bool ServerClient::connectTo(quint16 port, int timeoutMs, const QString& from)
{
    // Any 127.x.y.z is this machine on Linux: a client bound to one looks to the server like a
    // workstation of its own address.
    if (!from.isEmpty() && !m_sock.bind(QHostAddress(from)))
        return false;
    m_sock.connectToHost(QHostAddress::LocalHost, port);
    return m_sock.waitForConnected(timeoutMs);
}

void ServerClient::sendRaw(const QByteArray& bytes)
{
    m_sock.write(bytes);
    // Waits at most 5 s; neither result is checked.
    m_sock.waitForBytesWritten(5000);
}

std::optional<wire::Frame> ServerClient::nextFrame(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // One read can decode several frames; the extra ones wait here for later calls.
        if (!m_ready.empty()) {
            wire::Frame f = std::move(m_ready.front());
            m_ready.erase(m_ready.begin());
            return f;
        }
        if (m_sock.bytesAvailable() == 0) {
            // A closed socket with nothing buffered ends the wait early, before the deadline runs
            // out.
            if (deadline.hasExpired() || m_sock.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            // The floor of 1 keeps the wait from being 0, and from being -1, which would mean
            // waiting without a limit.
            m_sock.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            if (m_sock.bytesAvailable() == 0)
                continue;
        }
        // At most 8000 bytes per pass; a frame cut off at the end stays in the decoder until more
        // bytes arrive.
        for (auto& ev : m_decoder.feed(m_sock.read(8000)))
            if (ev.kind == wire::FrameDecoder::Event::FrameReady)
                m_ready.push_back(std::move(ev.frame));
    }
}

std::optional<wire::Frame> ServerClient::request(const QString& command, const QString& plant, const QDate& date,
                                                 const QByteArray& payload, const QString& name, int timeoutMs)
{
    sendRaw(wire::buildRequest(command, plant, date, payload, name));
    // A client never sends "XX"; a test that does wants whatever comes back.
    return command == QLatin1String(req::kNotice) ? nextFrame(timeoutMs) : reply(timeoutMs);
}

std::optional<wire::Frame> ServerClient::reply(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // An expired deadline gives 0, so nextFrame() returns only frames that are already
        // buffered or readable.
        auto f = nextFrame(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        // A time-out or any frame that is not a notice ends the wait; notices are kept and the
        // loop goes on.
        if (!f || f->header.command != QLatin1String(req::kNotice))
            return f;
        m_notices.push_back(std::move(*f));
    }
}

bool ServerClient::waitClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Reading and discarding the incoming data lets the socket notice that the peer has closed.
    while (m_sock.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        m_sock.waitForReadyRead(50);
        m_sock.readAll();
    }
    return m_sock.state() != QAbstractSocket::ConnectedState;
}

std::optional<QByteArray> ServerClient::sealedLogonFrame(const QString& user, const QByteArray& logonPayload,
                                                         const QString& plant)
{
    // Sends the request with today's date; anything other than an "OK" status, or an undecodable
    // payload, gives nullopt.
    const auto challenge = request(QLatin1String(req::kLogonChallenge), plant, QDate::currentDate());
    if (!challenge || challenge->header.status != QLatin1String("OK"))
        return std::nullopt;
    const auto c = anmeldung::Challenge::decode(challenge->payload);
    if (!c)
        return std::nullopt;
    // The user name is uppercased both inside the seal and in the frame's name field.
    return wire::buildRequest(QLatin1String(req::kSealedLogon), plant, QDate::currentDate(),
                              anmeldung::seal(*c, user.toUpper(), logonPayload), user.toUpper());
}

std::optional<wire::Frame> ServerClient::sealedLogon(const QString& user, const QByteArray& logonPayload,
                                                     const QString& plant, QByteArray* sent)
{
    const auto frame = sealedLogonFrame(user, logonPayload, plant);
    if (!frame)
        return std::nullopt;
    if (sent)
        *sent = *frame;
    sendRaw(*frame);
    for (;;) {
        // Waits a fixed 30 s per frame; this method takes no time-out parameter.
        auto f = nextFrame(30000);
        if (!f || f->header.command != QLatin1String("XX"))
            return f;
        m_notices.push_back(std::move(*f));
    }
}

int ServerClient::logon(const QString& user, const QString& password, const QString& plant)
{
    // The password is uppercased, encoded as CP1252, then scrambled before sealing.
    const QByteArray pw = rechte::scramble(cp1252::encode(password.toUpper()));
    const auto r = sealedLogon(user, pw, plant);
    // The reply must be "OK" with exactly one payload byte, which is read unsigned as the level, 0
    // to 255.
    if (!r || r->header.status != QLatin1String("OK") || r->payload.size() != 1)
        return 0;
    return static_cast<unsigned char>(r->payload.at(0));
}
