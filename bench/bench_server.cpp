// Requests per second and latency percentiles of "DR" (read a day) and "DW" (write a day,
// committed with full sync before the reply) against the real server binary over loopback,
// with 1 and 20 concurrent clients.
#include "protocol/rechte.h"
#include "model/dayrecord.h"
#include "protocol/TCP_Defs.h"
#include "support/server_process.h"
#include "protocol/TCP_Defs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#ifndef TAROLOG_SERVER_BIN
#define TAROLOG_SERVER_BIN "vazaduvizozid"
#endif

namespace {

const QString kPlant = QStringLiteral("@_ANL1");
constexpr int kLogbookDays = 400;

QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_server";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
    return a;
}

// One server for the whole run: a bare installation with one plant of 400 days.
struct Server {
    QTemporaryDir tmp;
    ServerProcess proc;
    quint16 port = 0;

    Server()
    {
        app();
        proc.runAdmin({QStringLiteral("init")});
        for (const char* f : {"c", "g", "l"}) {
            QFile file(tmp.filePath(QString::fromLatin1(f)));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(f) == "c" ? QByteArray() : QByteArray("x"));
        }
        proc.runAdmin({QStringLiteral("plant"), QStringLiteral("add"), QStringLiteral("Bench"),
                       QStringLiteral("--catalogue"), tmp.filePath("c"), QStringLiteral("--groups"), tmp.filePath("g"),
                       QStringLiteral("--limits"), tmp.filePath("l"), QStringLiteral("--from"),
                       wire::formatDate(QDate::currentDate().addDays(-(kLogbookDays - 1)))});
        proc.start(30000);
        port = proc.port();
    }
};

Server& server()
{
    static Server s;
    return s;
}

// A blocking client living on its own thread.
class Client {
public:
    bool connectTo(quint16 port)
    {
        m_sock = std::make_unique<QTcpSocket>();
        m_sock->connectToHost(QHostAddress::LocalHost, port);
        return m_sock->waitForConnected(5000);
    }
    bool call(const QByteArray& request)
    {
        m_sock->write(request);
        if (!m_sock->waitForBytesWritten(10000))
            return false;
        for (;;) {
            for (auto& ev : m_decoder.feed(m_sock->readAll()))
                if (ev.kind == wire::FrameDecoder::Event::FrameReady && ev.frame.header.command != QLatin1String("XX"))
                    return ev.frame.header.status == QLatin1String("OK");
            if (!m_sock->waitForReadyRead(10000))
                return false;
        }
    }
    bool logon()
    {
        return call(wire::buildRequest(QStringLiteral("PP"), kPlant, QDate::currentDate(), rechte::scramble("KIWAM"),
                                       QStringLiteral("AGRCLRV")));
    }
    void close() { m_sock.reset(); }

private:
    std::unique_ptr<QTcpSocket> m_sock;
    wire::FrameDecoder m_decoder;
};

QByteArray request(bool write, int client, int i)
{
    const QDate d = QDate::currentDate().addDays(-((client * 37 + i) % kLogbookDays));
    if (!write)
        return wire::buildRequest(QStringLiteral("DR"), kPlant, d);
    DayRecord r;
    r.setDate(d);
    for (int p = 1; p <= 60; ++p)
        r.setParam(p, i * 0.5 + p);
    return wire::buildRequest(QStringLiteral("DW"), kPlant, d, r.toBytes());
}

void run(benchmark::State& state, bool write)
{
    const int clients = static_cast<int>(state.range(0));
    const int perClient = write ? 100 : 400;
    Server& srv = server();
    std::vector<double> latencies;
    long long failures = 0, total = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> lat(clients);
        std::vector<long long> fails(clients, 0);
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                Client cl;
                bool ok = cl.connectTo(srv.port) && (!write || cl.logon());
                ++ready;
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; ok && i < perClient; ++i) {
                    const QByteArray req = request(write, c, i);
                    const auto t0 = std::chrono::steady_clock::now();
                    if (!cl.call(req))
                        ++fails[c];
                    lat[c].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
                }
                if (!ok)
                    fails[c] = perClient;
                cl.close();
            });
        }
        while (ready < clients)
            std::this_thread::yield();
        const auto t0 = std::chrono::steady_clock::now();
        go = true;
        for (auto& t : threads)
            t.join();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        seconds += s;
        for (int c = 0; c < clients; ++c) {
            latencies.insert(latencies.end(), lat[c].begin(), lat[c].end());
            failures += fails[c];
            total += static_cast<long long>(lat[c].size());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * latencies.size()))];
    };
    state.counters["req_per_s"] = seconds > 0 ? total / seconds : 0;
    state.counters["p50_us"] = pct(0.50);
    state.counters["p90_us"] = pct(0.90);
    state.counters["p99_us"] = pct(0.99);
    state.counters["max_us"] = latencies.empty() ? 0 : latencies.back();
    state.counters["failed"] = static_cast<double>(failures);
}

void BM_DR(benchmark::State& state) { run(state, false); }
void BM_DW(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_DR)->Arg(1)->Arg(20)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DW)->Arg(1)->Arg(20)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
