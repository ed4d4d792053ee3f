// Graphics: the multi graphic of seven parameters over a leap year drawn on a screen-sized sheet
// once the data are in memory (goal: under 50 ms), the same in cumulative-frequency mode, and the
// single-value graphic of seven curves over the year.
#include "graphics/einzelgrafik.h"
#include "graphics/multigrafik.h"
#include "model/dayrecord.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// The offscreen platform is set only when none is chosen and before the application is
// constructed, since the platform is fixed at construction.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_graphics";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication a(argc, argv);
    return a;
}

// Builds a leap year of data. Weather is 5 on days where t*7 % 11 == 0 and otherwise alternates
// 2/1, e.g. t=0 → 5, t=1 → 2, t=2 → 1.
grafik::Daten jahr()
{
    grafik::Daten d;
    d.monat = grafik::kJahr;
    d.jahr = 2024; // 366 days
    const int n = d.tage();
    for (int t = 0; t < n; ++t)
        d.wetter << 1 + (t * 7 % 11 == 0 ? 4 : t % 2);
    // Curve k oscillates by ±80 around 100·(k+1), faster for higher k; curve k==6 is shifted down
    // by 150. Every 37th day starting at day 5 is missing, and scale modes cycle through 0, 1, 2.
    for (int k = 0; k < grafik::kMaxKurven; ++k) {
        grafik::Kurve c;
        c.index = 2 + k;
        c.name = QStringLiteral("Parameter %1").arg(k + 1);
        c.einheit = QStringLiteral("mg/l");
        c.skala.mode = k % 3;
        c.skala.lower = 0;
        c.skala.upper = 5000;
        for (int t = 0; t < n; ++t)
            c.werte << ((t % 37 == 5) ? kMissing : 100 * (k + 1) + 80 * std::sin(t * 0.1 * (k + 1)) - (k == 6 ? 150 : 0));
        d.kurven << c;
    }
    return d;
}

// A maximised preview sheet of landscape A4 on a full-HD screen.
constexpr int kW = 1840, kH = 1290;

// Data, the optional cumulative-frequency conversion and the font table are prepared once; each
// iteration repaints the same image. The painter is ended before the pixels are read.
void multi(benchmark::State& state, bool summen)
{
    app();
    multigrafik::Bild b;
    b.daten = jahr();
    b.anlage = QStringLiteral("Musterstadt");
    if (summen)
        multigrafik::summenhaeufigkeit(b, 16, 90);
    FontSlotTable fonts(FontSlotTable::Kind::Multigrafik);
    fonts.buildMultiGraphic(QStringLiteral("Arial"), 5);
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        PageCanvas c(p, QRectF(0, 0, kW, kH), kFallbackPaper);
        c.setCanvasFont(QStringLiteral("Arial"), 5);
        c.setSlotTable(&fonts);
        // A fresh scale state on every iteration, so no state carries over between draws.
        multigrafik::Skalenzustand z;
        multigrafik::zeichnen(c, b, z);
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
}

void BM_MultiGrafikSiebenKurvenJahr(benchmark::State& state) { multi(state, false); }
BENCHMARK(BM_MultiGrafikSiebenKurvenJahr)->Unit(benchmark::kMillisecond);

void BM_MultiGrafikSummenhaeufigkeit(benchmark::State& state) { multi(state, true); }
BENCHMARK(BM_MultiGrafikSummenhaeufigkeit)->Unit(benchmark::kMillisecond);

// Same data and sheet size as the multi graphic, but with no font slot table.
void BM_EinzelgrafikSiebenKurvenJahr(benchmark::State& state)
{
    app();
    const grafik::Daten d = jahr();
    QImage img(kW, kH, QImage::Format_RGB32);
    einzelgrafik::Optionen o;
    for (auto _ : state) {
        QPainter p(&img);
        PageCanvas c(p, QRectF(0, 0, kW, kH), kFallbackPaper);
        c.setCanvasFont(QStringLiteral("Arial"), 6);
        einzelgrafik::zeichnen(c, d, o);
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_EinzelgrafikSiebenKurvenJahr)->Unit(benchmark::kMillisecond);

} // namespace
