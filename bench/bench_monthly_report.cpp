// The monthly report as the operator meets it: opening the report window on a demo month (fetch
// the month, the additional parameters and the stored results, evaluate, draw the overview onto
// the preview sheet), and the whole printed report of the demo plant written as PDF.
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "reports/monthly/monatsseiten.h"
#include "reports/monthly/ui/moprt.h"
#include "support/server_process.h"
#include "demo_monat.h"
#include "app/menues.h"

#include <QApplication>
#include <QCalendarWidget>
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

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "bench_monthly_report";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QApplication::instance());
}

struct Demo {
    QTemporaryDir work;
    ServerProcess server;
    quint16 port = 0;
    ScriptedPrompt prompt;
    std::unique_ptr<TForm1> w;
    QDate month = monat31();
    bool ok = false;

    Demo()
    {
        app();
        // The demo as a plant's machine lays it out, its months closed in the background.
        server.setDemoAbschluss(true);
        ok = server.start();
        port = server.port();
        if (!ok)
            return;
        WorkDir::set(work.path());
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"), QStringLiteral("Nein"));
        TForm1Options o;
        o.menues = menuesAnschliessen;
        o.workDir = work.path();
        o.server = QStringLiteral("127.0.0.1");
        o.port = port;
        o.startServer = false;
        o.prompt = &prompt;
        w = std::make_unique<TForm1>(o);
        ok = w->started();
        if (ok) {
            w->Kalender->setSelectedDate(month.addDays(14));
            w->KalenderClick();
        }
    }
    ~Demo()
    {
        w.reset();
    }
    // Night inflow from the settings, keep the foreign-water value, do not store.
    void antworten()
    {
        prompt.textAnswers = {QStringLiteral("16")};
        prompt.yesNoAnswers = {true, false};
    }
};

Demo& demo()
{
    static Demo d;
    return d;
}

void BM_MonatsberichtOeffnen(benchmark::State& state)
{
    Demo& d = demo();
    if (!d.ok) {
        state.SkipWithError("demo server not available");
        return;
    }
    for (auto _ : state) {
        d.antworten();
        Monatsbericht_oeffnen(*d.w, nullptr, [](TFo_MoPrt& m) {
            m.resize(1000, 760);
            m.show();
            benchmark::DoNotOptimize(m.sheet() ? m.sheet()->grab() : QPixmap());
            m.close();
        });
    }
}
BENCHMARK(BM_MonatsberichtOeffnen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MonatsberichtPdf(benchmark::State& state)
{
    Demo& d = demo();
    if (!d.ok) {
        state.SkipWithError("demo server not available");
        return;
    }
    d.antworten();
    Monatsbericht_oeffnen(*d.w, nullptr, [&](TFo_MoPrt& m) { m.close(); });
    // The evaluation once, as the window holds it; then only the pages.
    d.antworten();
    TFo_MoPrt m(*d.w, d.month.month(), d.month.year());
    m.auswerten();
    const QString path = d.work.filePath(QStringLiteral("monat.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const QString err = monatsberichtPdf(path, m.seiten(), m.format(), m.pumpstation());
        if (!err.isEmpty()) {
            state.SkipWithError(err.toStdString().c_str());
            return;
        }
        pages = gedruckteSeiten(m.seiten(), m.format(), m.pumpstation());
    }
    state.counters["Seiten"] = pages;
}
BENCHMARK(BM_MonatsberichtPdf)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
