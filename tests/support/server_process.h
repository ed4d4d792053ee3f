#pragma once
// Runs the real data server binary for a test: a temporary data directory, a free loopback
// port, start and wait until it accepts, SIGTERM or SIGKILL at the end.
//
// A first start on an empty data directory gets the demo installation. Laying it out takes the
// server seconds, so the test run makes it once (the ctest fixture "demo_installation") and each
// such start copies it; without that copy (a test binary run by hand before any test run, one
// made on another day) the server lays out its own, as on a plant's first start.
//
//   ServerProcess srv;                       // empty data directory: first start installs the demo
//   srv.runAdmin({"init"});                  // … or a bare installation (admin user only)
//   ASSERT_TRUE(srv.start());
//   ServerClient c;  ASSERT_TRUE(c.connectTo(srv.port()));
//   auto r = c.request("DI", "@_ANL1", QDate::currentDate());
//   srv.runAdmin({"user", "add", "MEIER", "3"}, "geheim\n");
#include "protocol/TCP_Defs.h"

#include <QByteArray>
#include <QDate>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess(); // stops a running server (SIGTERM, then SIGKILL)

    // Starts the server on a free port; true once the port accepts (at most timeoutMs).
    bool start(int timeoutMs = 60000);
    // Starts it again on the port of the previous run, as a restarted plant server would.
    bool restart(int timeoutMs = 60000);
    // SIGTERM and wait; true when it ended by itself with exit code 0.
    bool stop(int timeoutMs = 10000);
    // SIGKILL: the process gets no chance to clean up.
    void kill();
    // SIGSTOP until resume(): what clients send meanwhile waits in the kernel, so the server
    // finds requests of several connections there at the same instant.
    void pause();
    void resume();
    bool running() const;
    // The running server's process id (0 when none): benchmarks read its CPU time.
    qint64 pid() const;

    quint16 port() const { return m_port; }
    QString dataDir() const;
    // Everything the server wrote to stderr so far (all its runs in this data directory).
    QString log();

    struct AdminResult {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs "vazaduvizozid ARGS --data DIR" with stdinText on its standard input.
    AdminResult runAdmin(const QStringList& args, const QByteArray& stdinText = {}, int timeoutMs = 60000);

    // The next start that lays out a new demo also closes its months, as on a plant's machine
    // (tests otherwise get a demo with every month open).
    void setDemoAbschluss(bool on) { m_demoAbschluss = on; }

    // The server's idea of today (takes effect within about a second while it runs).
    void setToday(const QDate& d);

    // A bare installation before the first start: the given lines of [Server] settings, one plant
    // whose logbook began on the 20th of the month before last (returned; invalid when a step
    // failed), and the users CHEF, SCHICHT and LESER of levels 1, 3 and 4 with the password
    // "pw123456".
    QDate installTestPlant(const QByteArray& serverSettings);

    static QString binary();
    static quint16 freePort();
    // The data directory of the demo installation made for this test run, or empty when there
    // is none made today.
    static QString preparedDemo();

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<QProcess> m_proc;
    quint16 m_port = 0;
    bool m_keepPort = false;
    bool m_demoAbschluss = false;
};

// A blocking workstation stand-in speaking frames through the project's own codec.
class ServerClient {
public:
    // from: the local address to connect from ("127.0.0.2" …), empty for the usual one.
    bool connectTo(quint16 port, int timeoutMs = 5000, const QString& from = {});
    void close() { m_sock.abort(); }
    QTcpSocket& socket() { return m_sock; }

    // Sends a request and returns its reply (nullopt on time-out). Notices ("XX") arriving
    // before it are kept in notices().
    std::optional<wire::Frame> request(const QString& command, const QString& plant, const QDate& date,
                                       const QByteArray& payload = {}, const QString& name = {},
                                       int timeoutMs = 10000);
    void sendRaw(const QByteArray& bytes);
    // The reply to what was sent last (nullopt on time-out); notices before it go to notices().
    std::optional<wire::Frame> reply(int timeoutMs = 10000);
    // Next frame from the server, notices included, or nullopt after timeoutMs.
    std::optional<wire::Frame> nextFrame(int timeoutMs = 5000);
    // The next notice ("XX") of that name; other frames and notices on the way are skipped.
    std::optional<wire::Frame> nextNotice(const char* name, int timeoutMs = 5000);
    // True when the server closed the connection within timeoutMs.
    bool waitClosed(int timeoutMs = 5000);
    std::vector<wire::Frame>& notices() { return m_notices; }
    // Logs on as the workstation does: a one-time value ("AN"), then the sealed log-on ("PV")
    // with the scrambled password; returns the level or 0.
    int logon(const QString& user, const QString& password, const QString& plant = QStringLiteral("@_ANL1"));
    // The sealed log-on with any "PP" payload (a password change: old, 0xFF, new); `sent`
    // receives the frame as it went out, for a replay.
    std::optional<wire::Frame> sealedLogon(const QString& user, const QByteArray& logonPayload,
                                           const QString& plant = QStringLiteral("@_ANL1"), QByteArray* sent = nullptr);
    // Fetches a one-time value and returns the sealed log-on frame without sending it.
    std::optional<QByteArray> sealedLogonFrame(const QString& user, const QByteArray& logonPayload,
                                               const QString& plant = QStringLiteral("@_ANL1"));

private:
    QTcpSocket m_sock;
    wire::FrameDecoder m_decoder{wire::kMaxReplyPayload};
    std::vector<wire::Frame> m_ready;
    std::vector<wire::Frame> m_notices;
};
