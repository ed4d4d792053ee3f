// The monthly evaluation: one 31-day month of the demo plant evaluated from its month file, and
// "tarolog-report monat" against a local server from process start to the result file written.
// The demo installation is laid out by the real server on first start; tarolog-report fetches the
// plant's files into a working directory the in-process benchmark then reads.
#include "model/catalogue.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"
#include "model/workdir.h"
#include "reports/monthly/monatsauswertung.h"
#include "support/server_process.h"
#include "demo_monat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

#ifndef TAROLOG_SERVER_BIN
#define TAROLOG_SERVER_BIN "vazaduvizozid"
#endif
#ifndef TAROLOG_REPORT_BIN
#define TAROLOG_REPORT_BIN "tarolog-report"
#endif

namespace {

QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_monthly";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
    return a;
}

struct Demo {
    QTemporaryDir work;
    ServerProcess server;
    quint16 port = 0;
    QDate month = monat31();
    bool ok = false;

    Demo()
    {
        app();
        // The demo as a plant's machine lays it out, its months closed in the background.
        server.setDemoAbschluss(true);
        ok = server.start();
        port = server.port();
        // One run fills the working directory with the plant's files and the month file.
        ok = ok && runReport(work.path(), nullptr) == 0;
    }
    int runReport(const QString& workdir, const QString* result) const
    {
        QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--workdir"), workdir,
                         QStringLiteral("monat"), month.toString(QStringLiteral("MM.yyyy"))};
        if (result)
            args << QStringLiteral("--result") << *result;
        QProcess p;
        p.start(QStringLiteral(TAROLOG_REPORT_BIN), args);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

Demo& demo()
{
    static Demo d;
    return d;
}

void BM_MonatAuswerten(benchmark::State& state)
{
    Demo& d = demo();
    if (!d.ok) {
        state.SkipWithError("demo server or tarolog-report not available");
        return;
    }
    WorkDir::set(d.work.path());
    // No stored result of the month: every iteration is a full new evaluation.
    for (const QString& f : QDir(d.work.path()).entryList({QStringLiteral("LEIST_*")}))
        QFile::remove(d.work.filePath(f));
    IniFile limits(d.work.filePath(QStringLiteral("LIMITS.INI")));
    RoleIndices roles;
    roles::Indizes_lesen(limits, roles);
    roles.deriveInflowList();
    ParameterCatalogue cat;
    cat.readXnam(d.work.filePath(QStringLiteral("XNAM32.VMR")), &limits, 30);
    MonatsEingaben in;
    in.month = d.month.month();
    in.year = d.month.year();
    in.monatsdatei = d.work.filePath(
        QStringLiteral("localhost_@_ANL1_DATA_%1_%2.zzz").arg(d.month.month()).arg(d.month.year()));
    in.katalog = &cat;
    in.rollen = roles;
    in.limits = &limits;
    int days = 0;
    for (auto _ : state) {
        ScriptedPrompt p;
        p.defaultYes = true;
        p.textAnswers = {QStringLiteral("16")};
        const MonatsAuswertung a = Monat_Auswerten(in, p);
        days = a.tageGelesen;
        benchmark::DoNotOptimize(a.ergebnis.fremdwasserProzent);
    }
    if (days != 31)
        state.SkipWithError("the month was not evaluated in full");
}
BENCHMARK(BM_MonatAuswerten)->Unit(benchmark::kMicrosecond);

void BM_TarologReportMonat(benchmark::State& state)
{
    Demo& d = demo();
    if (!d.ok) {
        state.SkipWithError("demo server or tarolog-report not available");
        return;
    }
    QTemporaryDir out;
    const QString result = out.filePath(QStringLiteral("r.zzz"));
    for (auto _ : state) {
        QTemporaryDir work;
        if (d.runReport(work.path(), &result) != 0 || QFileInfo(result).size() != 11881) {
            state.SkipWithError("tarolog-report monat failed");
            return;
        }
    }
}
BENCHMARK(BM_TarologReportMonat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
