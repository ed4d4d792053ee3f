// The annual report: the evaluation of a full demo year from its year file (goal: under 20 ms)
// and "tarolog-report jahr --pdf" against a local server (goal: under 1 s).
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"
#include "reports/annual/jahresauswertung.h"
#include "model/monthresult.h"
#include "support/server_process.h"
#include "model/monthresult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#ifndef TAROLOG_SERVER_BIN
// Defined only when the build does not supply it; reportBin() looks for tarolog-report in the same
// directory as this binary.
#define TAROLOG_SERVER_BIN "vazaduvizozid"
#endif

namespace {

// Reuses an existing application instance or creates one QCoreApplication on first call; argc and
// argv are static because Qt needs them to stay valid for the application's lifetime.
QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_annual";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
    return a;
}

QString reportBin()
{
    return QFileInfo(QStringLiteral(TAROLOG_SERVER_BIN)).dir().filePath(QStringLiteral("tarolog-report"));
}

// The demo installation on a server of its own, and one headless run that leaves the year
// file and the plant files of the last full year in a working directory.
struct DemoServer {
    QTemporaryDir tmp;
    ServerProcess srv;
    quint16 port = 0;
    // The last full calendar year, e.g. 2025 when run during 2026.
    int jahr = QDate::currentDate().year() - 1;
    QString work;
    // True only once the server has started and the first headless run has exited with code 0;
    // both benchmarks skip otherwise.
    bool ok = false;

    DemoServer()
    {
        app();
        // The demo as a plant's machine lays it out, its months closed in the background.
        srv.setDemoAbschluss(true);
        // On failure ok stays false and work stays empty.
        if (!srv.start())
            return;
        port = srv.port();
        work = tmp.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        // This first run leaves LIMITS.INI, XNAM32.VMR and JAHRDAT.ZZZ in work, which the
        // in-process benchmark reads.
        ok = run({QStringLiteral("--workdir"), work, QStringLiteral("jahr"), QString::number(jahr)}) == 0;
    }
    // Prepends --port so every call reaches this object's server, and discards the output. Waits
    // up to 60 s and returns the exit code, or -1 if the process did not exit normally.
    int run(const QStringList& args) const
    {
        QProcess p;
        p.setStandardErrorFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(reportBin(), QStringList{QStringLiteral("--port"), QString::number(port)} + args);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

DemoServer& demo()
{
    // Function-local static: the server starts once, on first use by either benchmark, and both
    // share it.
    static DemoServer d;
    return d;
}

void BM_AnnualEvaluationOfDemoYear(benchmark::State& state)
{
    DemoServer& d = demo();
    if (!d.ok) {
        state.SkipWithError("demo server or tarolog-report not available");
        return;
    }
    const QDir work(d.work);
    // The catalogue and role indices are built once outside the loop, so only the year-file read
    // and the evaluation are timed.
    ParameterCatalogue katalog;
    IniFile limits(work.filePath(QStringLiteral("LIMITS.INI")));
    katalog.readXnam(work.filePath(QStringLiteral("XNAM32.VMR")), &limits, 30);
    RoleIndices rollen;
    roles::Indizes_lesen(limits, rollen);
    const QString yearFile = work.filePath(QStringLiteral("JAHRDAT.ZZZ"));
    for (auto _ : state) {
        JahresEingaben in;
        in.jahr = d.jahr;
        in.jahresdateiPfad = yearFile;
        QString error;
        // The year file is read again on every iteration, so its parse counts toward the 20 ms
        // goal.
        in.jahresdateiVorhanden = jahresbericht::jahresdateiLesen(yearFile, in.tage, error);
        in.katalog = &katalog;
        in.rollen = &rollen;
        in.letzterTag = QDate::currentDate().addDays(-1);
        in.ersterTag = QDate(d.jahr, 1, 1);
        ScriptedPrompt prompt;
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        // A full year has 365 or 366 days; fewer days read means the year file was incomplete.
        if (a.fehlgeschlagen || in.tage.size() < 365)
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(a.summen.param[10].sum);
    }
}
BENCHMARK(BM_AnnualEvaluationOfDemoYear)->Unit(benchmark::kMillisecond);

void BM_TarologReportJahrPdf(benchmark::State& state)
{
    DemoServer& d = demo();
    if (!d.ok) {
        state.SkipWithError("demo server or tarolog-report not available");
        return;
    }
    const QString pdf = d.tmp.filePath(QStringLiteral("jahr.pdf"));
    for (auto _ : state) {
        // Each iteration includes the process start, the fetch from the server and the PDF write,
        // and overwrites the same file.
        if (d.run({QStringLiteral("jahr"), QString::number(d.jahr), QStringLiteral("--pdf"), pdf}) != 0)
            state.SkipWithError("tarolog-report jahr failed");
    }
}
// Real time because the work runs in a child process whose CPU time this process would not count;
// five iterations bound the run length.
BENCHMARK(BM_TarologReportJahrPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
