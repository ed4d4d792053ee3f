// Online data acquisition against the real server binary:
//  - DayFileToAktu: a day's file of 200 measuring points × 96 readings renamed into the drop
//    folder of a running server, timed until a connected workstation has the "XX" "AKTU"
//    notice; beside it, as anchor, the round trip of one "DW" (a day written with full sync).
//  - YearImport: a year of such readings (7,008,000 rows, long format) imported by
//    "vazaduvizozid online" (the command's progress line shows on a terminal), wall time and the
//    command's peak memory, beside a month's file for the memory comparison.
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "protocol/TCP_Defs.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kPlant = QStringLiteral("@_ANL1");
constexpr int kPunkte = 200;
const QDate kHeute(2026, 12, 31);
const QDate kErster(2026, 1, 1);

QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_online";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
    return a;
}

void schreibe(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        std::abort();
}

// A plant of 200 measured parameters and five computed loads, its mapping and its source.
void installiere(ServerProcess& proc, const QString& tmp)
{
    proc.setToday(kHeute);
    proc.runAdmin({QStringLiteral("init")});
    QList<ParameterDef> defs;
    for (int i = 1; i <= kPunkte + 5; ++i) {
        ParameterDef d;
        d.index = static_cast<uint16_t>(i);
        d.group = static_cast<uint16_t>((i - 1) / 40 + 1); // a group holds at most 50
        d.name = QStringLiteral("Messung %1").arg(i);
        d.unit = QStringLiteral("-");
        d.lowerLimit = -1e6;
        d.upperLimit = 1e6;
        d.lowerWarn = 0;
        d.upperWarn = 1e5;
        d.precision = 10;
        if (i > kPunkte)
            d.formula = QStringLiteral("W%1*W%2/1000").arg(i - kPunkte, 5, 10, QLatin1Char('0')).arg(i - kPunkte + 5, 5, 10, QLatin1Char('0'));
        defs << d;
    }
    schreibe(tmp + "/c", xnam::encodeFile(defs));
    QList<GroupDef> gruppen;
    for (int g = 1; g <= 6; ++g)
        gruppen << GroupDef{static_cast<uint16_t>(g), QStringLiteral("Werte %1").arg(g), {}};
    schreibe(tmp + "/g", xgrup::encodeFile(gruppen));
    schreibe(tmp + "/l", "[Anlage]\r\n");
    proc.runAdmin({"plant", "add", "Bench", "--catalogue", tmp + "/c", "--groups", tmp + "/g", "--limits", tmp + "/l",
                   "--from", wire::formatDate(kErster)});
    const char* bildung[] = {"Mittel", "Summe", "Minimum", "Maximum", "letzter Wert"};
    QByteArray map = "Messstelle;Parameter;Bildung\r\n";
    for (int i = 1; i <= kPunkte; ++i)
        map += QStringLiteral("P%1;%2;%3\r\n").arg(i, 3, 10, QLatin1Char('0')).arg(i).arg(QLatin1String(bildung[i % 5])).toLatin1();
    schreibe(proc.dataDir() + "/zuordnung.csv", map);
    QFile ini(proc.dataDir() + "/vazaduvizozid.ini");
    if (!ini.open(QIODevice::Append))
        std::abort();
    ini.write("\r\n[Online Anlage1 ONDAX]\r\nOrdner=ablage\r\nZuordnung=zuordnung.csv\r\n");
}

QString zeit(const QDate& d, int viertel)
{
    return QStringLiteral("%1 %2:%3")
        .arg(d.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(viertel / 4, 2, 10, QLatin1Char('0'))
        .arg(viertel % 4 * 15, 2, 10, QLatin1Char('0'));
}

double wert(int punkt, int viertel, int tag) { return 10 + punkt + (viertel * 7 + tag * 3) % 50 * 0.37; }

QByteArray tagesdatei(const QDate& d, int tag)
{
    QByteArray out = "Zeitstempel";
    for (int p = 1; p <= kPunkte; ++p)
        out += QStringLiteral(";P%1").arg(p, 3, 10, QLatin1Char('0')).toLatin1();
    out += "\r\n";
    for (int v = 0; v < 96; ++v) {
        out += zeit(d, v).toLatin1();
        for (int p = 1; p <= kPunkte; ++p)
            out += ';' + QByteArray::number(wert(p, v, tag), 'f', 2).replace('.', ',');
        out += "\r\n";
    }
    return out;
}

// Long format, written as it is generated: the file is far larger than what is worth holding.
void langeDatei(const QString& path, const QDate& von, int tage)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write("Zeitstempel;Messstelle;Wert\r\n");
    QByteArray block;
    for (int t = 0; t < tage; ++t) {
        const QDate d = von.addDays(t);
        for (int v = 0; v < 96; ++v) {
            const QByteArray z = zeit(d, v).toLatin1();
            for (int p = 1; p <= kPunkte; ++p)
                block += z + QStringLiteral(";P%1;").arg(p, 3, 10, QLatin1Char('0')).toLatin1() +
                         QByteArray::number(wert(p, v, t), 'f', 2).replace('.', ',') + "\r\n";
        }
        f.write(block);
        block.clear();
    }
}

void DayFileToAktu(benchmark::State& state)
{
    app();
    QTemporaryDir tmp;
    ServerProcess proc;
    installiere(proc, tmp.path());
    if (!proc.start(60000)) {
        state.SkipWithError("server did not start");
        return;
    }
    const QString ordner = proc.dataDir() + "/ablage";
    QDir().mkpath(ordner);
    ServerClient ws;
    if (!ws.connectTo(proc.port()) || ws.logon(QStringLiteral("agrclrv"), QStringLiteral("kiwam")) != 1) {
        state.SkipWithError("no connection");
        return;
    }
    int tag = 0;
    double anker = 0;
    for (auto _ : state) {
        const QDate d = kErster.addDays(tag % 300);
        const QString name = QStringLiteral("tag%1.csv").arg(tag);
        schreibe(ordner + "/." + name, tagesdatei(d, tag));
        ++tag;
        QElapsedTimer t;
        t.start();
        QFile::rename(ordner + "/." + name, ordner + "/" + name);
        std::optional<wire::Frame> f;
        while ((f = ws.nextFrame(10000)) && f->header.name != QLatin1String("AKTU")) {
        }
        const double s = t.nsecsElapsed() / 1e9;
        if (!f) {
            std::fprintf(stderr, "%s\n", qPrintable(proc.log().right(3000)));
            state.SkipWithError("no AKTU");
            return;
        }
        state.SetIterationTime(s);
        // The anchor: one day written and committed with full sync, in the same run.
        DayRecord r;
        r.setDate(kHeute.addDays(-1));
        r.setParam(1, tag);
        QElapsedTimer a;
        a.start();
        ws.request(QStringLiteral("DW"), kPlant, kHeute.addDays(-1), r.toBytes());
        anker += a.nsecsElapsed() / 1e6;
    }
    state.counters["DW_anker_ms"] = anker / static_cast<double>(state.iterations());
    state.counters["zeilen"] = 96;
    state.counters["messstellen"] = kPunkte;
}
BENCHMARK(DayFileToAktu)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The peak memory (VmHWM, MB) of the process whose command line holds `merkmal`, sampled
// while `fertig` is false.
double spitzenspeicher(const QByteArray& merkmal, const std::atomic<bool>& fertig)
{
    double mb = 0;
    while (!fertig) {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!cmd.open(QIODevice::ReadOnly) || !cmd.readAll().contains(merkmal))
                continue;
            QFile st(QStringLiteral("/proc/%1/status").arg(pid));
            if (!st.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& l : st.readAll().split('\n'))
                if (l.startsWith("VmHWM:"))
                    mb = std::max(mb, l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return mb;
}

// Runs "vazaduvizozid online" on the file; wall seconds and the command's peak memory in MB.
std::pair<double, double> importiere(int tage)
{
    app();
    QTemporaryDir tmp;
    ServerProcess proc;
    installiere(proc, tmp.path());
    const QString ordner = proc.dataDir() + "/ablage";
    QDir().mkpath(ordner);
    langeDatei(ordner + "/daten.csv", kErster, tage);
    std::atomic<bool> fertig{false};
    double mb = 0;
    std::thread messer([&] { mb = spitzenspeicher(proc.dataDir().toLocal8Bit(), fertig); });
    QElapsedTimer t;
    t.start();
    // After the data's last day: the command takes the waiting file, and its re-fetch reads nothing.
    const auto r = proc.runAdmin({"online", "--plant", "1", "--from", wire::formatDate(kErster.addDays(tage))}, {}, 600000);
    const double s = t.nsecsElapsed() / 1e9;
    fertig = true;
    messer.join();
    if (r.exitCode != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(r.err));
        return {-1, -1};
    }
    return {s, mb};
}

void YearImport(benchmark::State& state)
{
    const int tage = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto [s, mb] = importiere(tage);
        if (s < 0) {
            state.SkipWithError("import failed");
            return;
        }
        state.SetIterationTime(s);
        state.counters["zeilen"] = static_cast<double>(tage) * 96 * kPunkte;
        state.counters["max_RSS_MB"] = mb;
    }
}
BENCHMARK(YearImport)->Arg(31)->Arg(365)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
