// Round trip of one "DR" request over loopback: through the workstation's ServerLink against the
// real data server and against a canned responder, and as a raw TCP exchange of the same sizes
// (93 bytes out, 93 + 2024 back) as the floor they are measured against. The canned responder
// runs in its own thread with blocking sockets, like a separate server. The real server is
// started by the benchmark itself, also once for a plain socket, to show what it adds alone.
#include "model/dayrecord.h"
#include "protocol/requestcodes.h"
#include "model/workdir.h"
#include "protocol/TCP_Defs.h"
#include "serverlink/serverlink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Built on first call; the benchmarks that use ServerLink or QProcess call it before touching Qt
// objects.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_roundtrip";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Loops until all n bytes are in; a recv of 0 (peer closed) or an error returns false, leaving
// what was read in buf.
bool readExactly(int fd, char* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, buf + got, n - got, 0);
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that would
// end the whole run.
bool writeAll(int fd, const char* buf, size_t n)
{
    size_t sent = 0;
    while (sent < n) {
        const ssize_t r = ::send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        sent += static_cast<size_t>(r);
    }
    return true;
}

// Switches off Nagle's algorithm so each small frame is sent at once instead of waiting for the
// previous one's acknowledgement.
void noDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Answers every request frame with the same reply, on 127.0.0.1, one connection at a time.
class Responder {
public:
    // Binding port 0 lets the kernel choose a free port, and getsockname reads it back. The thread
    // starts only after m_port is known.
    explicit Responder(QByteArray reply)
        : m_reply(std::move(reply))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    // Shutting down the listening socket wakes the blocked accept, which then fails and ends run.
    // A connection still open keeps the thread in its read loop until the peer closes it, so
    // clients must close first.
    ~Responder()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    // Handles one connection at a time: each request's payload length comes from its header, the
    // payload is read and discarded, and the fixed reply goes back whatever the command was. When
    // the peer closes, the socket is closed and the next connection accepted.
    void run()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            noDelay(fd);
            char header[WireHeader::kSize];
            while (readExactly(fd, header, sizeof header)) {
                const WireHeader h = WireHeader::decode(QByteArray(header, sizeof header));
                QByteArray payload(h.sizeValue(), '\0');
                // A header announcing no payload skips the read, since reading zero bytes would
                // succeed anyway.
                if (!payload.isEmpty() && !readExactly(fd, payload.data(), payload.size()))
                    break;
                if (!writeAll(fd, m_reply.constData(), m_reply.size()))
                    break;
            }
            ::close(fd);
        }
    }

    QByteArray m_reply;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Fills every parameter with i * 1.25 (v[4] is 5.0) and dates the record 7 March 2004, then wraps
// it as a successful DR reply for @_ANL1.
QByteArray dayReply()
{
    DayRecord r;
    for (int i = 0; i < DayRecord::kParameters; ++i)
        r.v[i] = i * 1.25;
    r.setDate(QDate(2004, 3, 7));
    return wire::buildReply(QString::fromLatin1(req::kDayRead), QStringLiteral("@_ANL1"), true, r.toBytes(), QStringLiteral("66"));
}

// The floor: per iteration one raw write of the request and one read of exactly the reply's size,
// with no parsing. Because the responder sends exactly reply.size() bytes, the stream stays
// aligned for the next iteration.
void BM_RawTcpRoundTrip(benchmark::State& state)
{
    const QByteArray reply = dayReply();
    Responder responder(reply);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(responder.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    noDelay(fd);
    const QByteArray request = wire::buildRequest(QString::fromLatin1(req::kDayRead), QStringLiteral("@_ANL1"), QDate(2004, 3, 7));
    QByteArray in(reply.size(), '\0');
    for (auto _ : state) {
        if (!writeAll(fd, request.constData(), request.size()) || !readExactly(fd, in.data(), in.size())) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(in.data());
    }
    ::close(fd);
}
// Wall time is used because most of each round trip is spent waiting on the responder thread,
// which the benchmark thread's CPU time would not show.
BENCHMARK(BM_RawTcpRoundTrip)->UseRealTime();

// The same DR through ServerLink, answered by the canned responder. The work directory is set
// before the link is created, and the notice timer is off so each iteration carries only the day
// read.
void BM_ServerLinkDayRoundTrip(benchmark::State& state)
{
    app();
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    Responder responder(dayReply());
    ServerLink link;
    link.setNoticeTimerEnabled(false);
    TcpIpSettings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = responder.port();
    link.setSettings(s);
    link.setPlant(QStringLiteral("@_ANL1"));
    // 2004 is a leap year, hence 366 days from 1 January to 31 December.
    link.setDateRange(QDate(2004, 1, 1), QDate(2004, 12, 31), 366);
    for (auto _ : state) {
        const Ergebnis<Tagessatz> e = link.tagLesen(QDate(2004, 3, 7));
        if (!e.ok) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(e.wert.satz.v.data());
    }
    link.close();
}
BENCHMARK(BM_ServerLinkDayRoundTrip)->UseRealTime();

// The environment variable wins over the build-time definition. An empty result makes
// startRealServer skip the benchmark.
QString serverBinary()
{
    const QString env = qEnvironmentVariable("TAROLOG_SERVER_BIN");
    if (!env.isEmpty())
        return env;
#ifdef TAROLOG_SERVER_BIN
    return QStringLiteral(TAROLOG_SERVER_BIN);
#else
    return {};
#endif
}

// Starts the data server on a free loopback port with a fresh data directory (it lays out its
// demonstration installation) and waits until the port accepts.
bool startRealServer(QProcess& server, const QTemporaryDir& data, quint16& port, benchmark::State& state)
{
    const QString bin = serverBinary();
    if (bin.isEmpty() || !QFileInfo::exists(bin)) {
        state.SkipWithError("no data server binary (TAROLOG_SERVER_BIN)");
        return false;
    }
    {
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port = probe.serverPort();
    }
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(bin, {QStringLiteral("serve"), QStringLiteral("--data"), data.path(), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)});
    QElapsedTimer t;
    t.start();
    bool up = false;
    // Polls with a 200 ms connect attempt plus 100 ms pause for up to 60 s, and stops early if the
    // process has already exited.
    while (!up && t.elapsed() < 60000 && server.state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        up = probe.waitForConnected(200);
        if (!up)
            QThread::msleep(100);
    }
    if (!up)
        state.SkipWithError("data server did not come up");
    return up;
}

// Asks the server to terminate, waits 5 s, and only then kills it and waits another 2 s.
void stopRealServer(QProcess& server)
{
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(2000);
    }
}

// The same request answered by the real data server from its demonstration installation.
void BM_RealServerDayRoundTrip(benchmark::State& state)
{
    app();
    QTemporaryDir data, work;
    QProcess server;
    quint16 port = 0;
    if (!startRealServer(server, data, port, state))
        return;
    WorkDir::set(work.path());
    {
        ServerLink link;
        link.setNoticeTimerEnabled(false);
        TcpIpSettings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = port;
        link.setSettings(s);
        link.setPlant(QStringLiteral("@_ANL1"));
        // The link must refresh its data first: lastDay comes from the server, and the read
        // targets the day before it.
        link.Aktualisiere_DATA();
        const QDate day = link.lastDay().addDays(-1);
        for (auto _ : state) {
            const Ergebnis<Tagessatz> e = link.tagLesen(day);
            if (!e.ok) {
                state.SkipWithError("request failed");
                break;
            }
            benchmark::DoNotOptimize(e.wert.satz.v.data());
        }
        link.close();
    }
    stopRealServer(server);
}
BENCHMARK(BM_RealServerDayRoundTrip)->UseRealTime();

// The real server's share alone: the same "DR" frame from a plain blocking socket.
void BM_RealServerRawDayRoundTrip(benchmark::State& state)
{
    app();
    QTemporaryDir data;
    QProcess server;
    quint16 port = 0;
    if (!startRealServer(server, data, port, state))
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("connect failed");
        stopRealServer(server);
        return;
    }
    noDelay(fd);
    // The request is built once and sent unchanged on every iteration.
    const QDate day = QDate::currentDate().addDays(-1);
    const QByteArray request = wire::buildRequest(QString::fromLatin1(req::kDayRead), QStringLiteral("@_ANL1"), day);
    char header[WireHeader::kSize];
    QByteArray payload;
    for (auto _ : state) {
        if (!writeAll(fd, request.constData(), request.size()) || !readExactly(fd, header, sizeof header)) {
            state.SkipWithError("exchange failed");
            break;
        }
        const WireHeader h = WireHeader::decode(QByteArray(header, sizeof header));
        payload.resize(h.sizeValue());
        // A reply counts only if it is a DR whose payload is exactly one day record. Its payload
        // is then read fully so the next header starts at the right byte.
        if (h.command != QLatin1String(req::kDayRead) || payload.size() != DayRecord::kSize
            || !readExactly(fd, payload.data(), payload.size())) {
            state.SkipWithError("unexpected reply");
            break;
        }
        benchmark::DoNotOptimize(payload.data());
    }
    ::close(fd);
    stopRealServer(server);
}
BENCHMARK(BM_RealServerRawDayRoundTrip)->UseRealTime();

} // namespace
