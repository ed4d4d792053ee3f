// The data server against the real binary over loopback, each figure beside an anchor measured
// in the same run:
//   DR   server CPU per day read (all its threads, from the kernel's scheduler statistics) and
//        round-trip percentiles, reading random days of the 2-year demo plant and of a plant
//        with 20 years of values; anchor: a raw echo thread that answers the same request with
//        a frame of the same size (its CPU per answer);
//   DW   one changed value on every write (an unchanged day is answered without a commit and
//        would flatter), 1 and 20 writers, server CPU per write; anchor: one raw SQLite commit
//        (WAL, synchronous FULL) of a record of the same size in the same directory, measured
//        between the server's rounds;
//   size the day table's bytes per plant-year of the 20-year plant.
#include "model/dayrecord.h"
#include "protocol/requestcodes.h"
#include "protocol/TCP_Defs.h"
#include "protocol/anmeldung.h"
#include "protocol/rechte.h"
#include "server/storage.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kDemoPlant = 1;   // "Musterstadt", 1 January of last year to today
constexpr int kLongPlant = 3;   // 20 years
constexpr int kLongYears = 20;

QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_server";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
    return a;
}

QString plantId(int n) { return QStringLiteral("@_ANL%1").arg(n); }

DayRecord valuesOf(const QDate& d, double seed)
{
    DayRecord r;
    r.setDate(d);
    for (int p = 1; p <= 60; ++p)
        r.setParam(p, seed + p * 0.25);
    return r;
}

// One server for the whole run: the demo, and a third plant with 20 years of 60 values a day.
struct Server {
    ServerProcess proc;
    QDate longFirst;
    double longPlantYears = 0;
    qint64 dayTableBytes = 0;

    Server()
    {
        app();
        proc.runAdmin({QStringLiteral("init"), QStringLiteral("--demo")});
        const QDate today = QDate::currentDate();
        longFirst = today.addYears(-kLongYears);
        {
            server::Storage db;
            db.open(proc.dataDir());
            const int id = db.addPlant(QStringLiteral("Zwanzig Jahre"), longFirst, today);
            if (id != kLongPlant)
                qFatal("unexpected plant number %d", id);
            db.transaction([&] {
                for (QDate d = longFirst; d < today; d = d.addDays(1))
                    db.putDay(id, d, valuesOf(d, d.dayOfYear()));
            });
        }
        longPlantYears = longFirst.daysTo(today) / 365.25;
        dayTableBytes = tableBytes(kLongPlant);
        proc.start(60000);
    }

    // The day table's pages that hold this plant's rows, and its share of the key pages.
    qint64 tableBytes(int plant)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(server::Storage::databaseFile(proc.dataDir())).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        qint64 all = 0, rows = 0, mine = 0;
        if (sqlite3_prepare_v2(db, "SELECT sum(pgsize) FROM dbstat WHERE name = 'days'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            all = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "SELECT count(*), sum(plant = ?) FROM days", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, plant);
            if (sqlite3_step(st) == SQLITE_ROW) {
                rows = sqlite3_column_int64(st, 0);
                mine = sqlite3_column_int64(st, 1);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows > 0 ? all * mine / rows : 0;
    }
};

Server& server()
{
    static Server s;
    return s;
}

// CPU time of every thread of a process, in nanoseconds.
qint64 processCpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(t + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// A blocking client living on its own thread.
class Client {
public:
    bool connectTo(quint16 port)
    {
        m_sock = std::make_unique<QTcpSocket>();
        m_sock->connectToHost(QHostAddress::LocalHost, port);
        if (!m_sock->waitForConnected(5000))
            return false;
        m_sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    bool call(const QByteArray& request, int timeoutMs = 10000)
    {
        const auto reply = exchange(request, timeoutMs);
        return reply && reply->header.status == QLatin1String("OK");
    }
    std::optional<wire::Frame> exchange(const QByteArray& request, int timeoutMs = 10000)
    {
        m_sock->write(request);
        if (!m_sock->waitForBytesWritten(timeoutMs))
            return std::nullopt;
        for (;;) {
            for (auto& ev : m_decoder.feed(m_sock->readAll()))
                if (ev.kind == wire::FrameDecoder::Event::FrameReady && ev.frame.header.command != QLatin1String(req::kNotice))
                    return std::move(ev.frame);
            if (!m_sock->waitForReadyRead(timeoutMs))
                return std::nullopt;
        }
    }
    // Twenty log-ons at once queue for the password hashing, one after the other. The sealed
    // log-on, as a workstation sends it: a one-time value first.
    bool logon()
    {
        const QString plant = plantId(kLongPlant);
        const auto challenge =
            exchange(wire::buildRequest(QLatin1String(req::kLogonChallenge), plant, QDate::currentDate()));
        const auto c = challenge ? anmeldung::Challenge::decode(challenge->payload) : std::nullopt;
        return c && call(wire::buildRequest(QLatin1String(req::kSealedLogon), plant, QDate::currentDate(),
                                            anmeldung::seal(*c, QStringLiteral("AGRCLRV"), rechte::scramble("KIWAM")),
                                            QStringLiteral("AGRCLRV")),
                         120000);
    }
    void close() { m_sock.reset(); }

private:
    std::unique_ptr<QTcpSocket> m_sock{};
    wire::FrameDecoder m_decoder{wire::kMaxReplyPayload};
};

struct Latencies {
    std::vector<double> us;
    double pct(double p)
    {
        std::sort(us.begin(), us.end());
        return us.empty() ? 0.0 : us[std::min(us.size() - 1, static_cast<size_t>(p * us.size()))];
    }
};

// The echo's CPU per answer, for the ratio of the day reads that follow it in the same run.
double g_echoCpuUs = 0;

// ---- raw echo ----------------------------------------------------------------------------

// Reads each 93-byte request and answers it with a day reply of the real size, nothing else:
// the least any server must spend on a day read.
struct EchoServer {
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<qint64> cpuNs{0};
    std::atomic<long> answered{0};
    std::thread thread;

    EchoServer()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listenFd, 4);
        socklen_t len = sizeof a;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        const QByteArray reply = wire::buildReply(QString::fromLatin1(req::kDayRead), plantId(kDemoPlant), true,
                                                  valuesOf(QDate::currentDate(), 1).toBytes(), QStringLiteral("1"));
        thread = std::thread([this, reply] {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char head[WireHeader::kSize];
            timespec t0{}, t1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
            for (;;) {
                size_t got = 0;
                while (got < sizeof head) {
                    const ssize_t n = ::recv(fd, head + got, sizeof head - got, 0);
                    if (n <= 0)
                        goto done;
                    got += static_cast<size_t>(n);
                }
                if (::send(fd, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL) != reply.size())
                    break;
                ++answered;
            }
        done:
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
            cpuNs = (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
            ::close(fd);
        });
    }
    ~EchoServer()
    {
        thread.join();
        ::close(listenFd);
    }
};

QByteArray dayRead(int plant, const QDate& first, const QDate& last, QRandomGenerator& rng)
{
    const QDate d = first.addDays(rng.bounded(static_cast<int>(first.daysTo(last)) + 1));
    return wire::buildRequest(QString::fromLatin1(req::kDayRead), plantId(plant), d);
}

constexpr int kReads = 20000;

void BM_EchoAnchor(benchmark::State& state)
{
    server();
    QRandomGenerator rng(7);
    double cpuUs = 0;
    Latencies lat;
    for (auto _ : state) {
        EchoServer echo;
        Client c;
        if (!c.connectTo(echo.port)) {
            state.SkipWithError("echo: no connection");
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kReads; ++i) {
            const QByteArray req = dayRead(kDemoPlant, QDate::currentDate().addYears(-1), QDate::currentDate(), rng);
            const auto a = std::chrono::steady_clock::now();
            c.call(req);
            lat.us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        c.close();
        echo.thread.join();
        echo.thread = std::thread([] {});
        cpuUs += echo.cpuNs / 1000.0 / kReads;
    }
    g_echoCpuUs = cpuUs / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_req"] = g_echoCpuUs;
    state.counters["p50_us"] = lat.pct(0.5);
    state.counters["p99_us"] = lat.pct(0.99);
}

// Random days of one plant, one client: the server's CPU per read, beside the echo's.
void BM_DR(benchmark::State& state)
{
    Server& srv = server();
    const int plant = static_cast<int>(state.range(0));
    const QDate first = plant == kLongPlant ? srv.longFirst : QDate(QDate::currentDate().year() - 1, 1, 1);
    QRandomGenerator rng(11);
    Client c;
    if (!c.connectTo(srv.proc.port())) {
        state.SkipWithError("no connection");
        return;
    }
    for (int i = 0; i < 500; ++i) // connection and statement caches warm, as on a working day
        c.call(dayRead(plant, first, QDate::currentDate(), rng));
    double cpuUs = 0;
    long failed = 0;
    Latencies lat;
    for (auto _ : state) {
        std::vector<QByteArray> reqs;
        for (int i = 0; i < kReads; ++i)
            reqs.push_back(dayRead(plant, first, QDate::currentDate(), rng));
        const qint64 cpu0 = processCpuNs(srv.proc.pid());
        const auto t0 = std::chrono::steady_clock::now();
        for (const QByteArray& r : reqs) {
            const auto a = std::chrono::steady_clock::now();
            failed += c.call(r) ? 0 : 1;
            lat.us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpuUs += (processCpuNs(srv.proc.pid()) - cpu0) / 1000.0 / kReads;
    }
    const double perRead = cpuUs / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_DR"] = perRead;
    state.counters["x_echo"] = g_echoCpuUs > 0 ? perRead / g_echoCpuUs : 0;
    state.counters["p50_us"] = lat.pct(0.5);
    state.counters["p99_us"] = lat.pct(0.99);
    state.counters["failed"] = static_cast<double>(failed);
    if (plant == kLongPlant)
        state.counters["day_table_kb_per_plant_year"] = srv.dayTableBytes / 1024.0 / srv.longPlantYears;
}

// ---- writes --------------------------------------------------------------------------------

// One commit of a record of a day's size, in the server's directory, as the server makes it.
// The disk is shared with whatever else runs, so the anchor is measured between the server's
// rounds, not in a phase of its own.
class RawCommits {
public:
    explicit RawCommits(const QString& dir)
    {
        m_file = QDir(dir).filePath(QStringLiteral("anker.db"));
        QFile::remove(m_file);
        sqlite3_open(QFile::encodeName(m_file).constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                           "CREATE TABLE t(id INTEGER PRIMARY KEY, record BLOB, sum INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES(?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET record = ?2, sum = ?3", -1,
                           &m_st, nullptr);
        // As in the server's database, whose write-ahead log has long reached its size: a
        // commit then overwrites the log in place instead of growing the file (the first
        // commits of a new file each sync a new size as well, and are several times slower).
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 2000; ++i)
            put(1000 + i);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        Latencies warm;
        run(20, warm);
    }
    ~RawCommits()
    {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
        QFile::remove(m_file);
    }
    void run(int n, Latencies& lat)
    {
        for (int i = 0; i < n; ++i) {
            const auto a = std::chrono::steady_clock::now();
            sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            put(m_n++ % 365);
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            lat.us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
        }
    }

private:
    void put(int id)
    {
        const QByteArray rec = valuesOf(QDate::currentDate(), m_n).toBytes();
        sqlite3_bind_int(m_st, 1, id);
        sqlite3_bind_blob(m_st, 2, rec.constData(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_st, 3, m_n);
        sqlite3_step(m_st);
        sqlite3_reset(m_st);
    }
    QString m_file;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
    int m_n = 0;
};

void BM_DW(benchmark::State& state)
{
    Server& srv = server();
    const int clients = static_cast<int>(state.range(0));
    constexpr int perClient = 50;
    // Every write of the run carries values no earlier one had.
    static std::atomic<int> seed{1000};
    Latencies lat, raw;
    RawCommits anchor(srv.proc.dataDir());
    long long failures = 0, total = 0;
    double seconds = 0;
    qint64 cpuNs = 0;
    for (auto _ : state) {
        anchor.run(100, raw);
        std::vector<std::vector<double>> perThread(clients);
        std::vector<long long> fails(clients, 0);
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                Client cl;
                bool ok = cl.connectTo(srv.proc.port()) && cl.logon();
                std::vector<QByteArray> reqs;
                for (int i = 0; i < perClient; ++i) {
                    const QDate d = QDate::currentDate().addDays(-1 - (c * 37 + i) % 300);
                    // The stored day with one value corrected, as a user saves it.
                    DayRecord r = valuesOf(d, d.dayOfYear());
                    r.setParam(1, seed.fetch_add(1));
                    reqs.push_back(wire::buildRequest(QString::fromLatin1(req::kDayWrite), plantId(kLongPlant), d, r.toBytes()));
                }
                ++ready;
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; ok && i < perClient; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    if (!cl.call(reqs[i]))
                        ++fails[c];
                    perThread[c].push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
                }
                if (!ok)
                    fails[c] = perClient;
                cl.close();
            });
        }
        while (ready < clients)
            std::this_thread::yield();
        const qint64 cpu0 = processCpuNs(srv.proc.pid());
        const auto t0 = std::chrono::steady_clock::now();
        go = true;
        for (auto& t : threads)
            t.join();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuNs += processCpuNs(srv.proc.pid()) - cpu0;
        state.SetIterationTime(s);
        seconds += s;
        for (int c = 0; c < clients; ++c) {
            lat.us.insert(lat.us.end(), perThread[c].begin(), perThread[c].end());
            failures += fails[c];
            total += static_cast<long long>(perThread[c].size());
        }
    }
    const double p99 = lat.pct(0.99);
    state.counters["req_per_s"] = seconds > 0 ? total / seconds : 0;
    state.counters["cpu_us_per_DW"] = total > 0 ? cpuNs / 1000.0 / static_cast<double>(total) : 0;
    state.counters["p50_us"] = lat.pct(0.50);
    state.counters["p99_us"] = p99;
    const double rawP50 = raw.pct(0.5);
    state.counters["raw_commit_p50_us"] = rawP50;
    state.counters["raw_commit_p99_us"] = raw.pct(0.99);
    state.counters["p99_x_raw_commit"] = rawP50 > 0 ? p99 / rawP50 : 0;
    state.counters["failed"] = static_cast<double>(failures);
}

BENCHMARK(BM_EchoAnchor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DR)->Arg(kDemoPlant)->Arg(kLongPlant)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DW)->Arg(1)->Arg(20)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
