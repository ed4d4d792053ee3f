// Report output: how long a long report takes to lay out and to write as PDF.
#include "output/pdfoutput.h"
#include "output/reportdocument.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The platform is forced to offscreen only when QT_QPA_PLATFORM is unset, and the check runs
// before the static QGuiApplication is first built, so the benchmarks need no display while an
// explicit setting is kept.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_output";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication a(argc, argv);
    return a;
}

// Builds one document whose table "t2" holds `rows` rows of four values: the name is flagged false
// and the three numbers true. Row 3, for example, carries T2_Stufe "3", T2_Grenzwert "3.75" and
// T2_Prozent "0.15".
ReportDocument longDocument(int rows)
{
    ReportDocument doc;
    doc.project = defaultProject(QStringLiteral("Summenhäufigkeit.lst"), {}, {});
    doc.variables.insert(QStringLiteral("Zeitraum"), {QStringLiteral("2024"), false});
    QList<ReportValues> list;
    for (int i = 0; i < rows; ++i)
        list.append({{QStringLiteral("ParamName"), {QStringLiteral("CSB Zulauf"), false}},
                     {QStringLiteral("T2_Stufe"), {QString::number(i), true}},
                     {QStringLiteral("T2_Grenzwert"), {QString::number(i * 1.25), true}},
                     {QStringLiteral("T2_Prozent"), {QString::number(i * 0.05), true}}});
    doc.rows.insert(QStringLiteral("t2"), list);
    return doc;
}

void BM_PageOfTextOnScreen(benchmark::State& state)
{
    app();
    // The image outlives the loop, so each iteration pays only for a fresh painter, canvas and the
    // 1000 texts.
    QImage img(1200, 840, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        PageCanvas c(p, QRectF(0, 0, 1200, 840), kFallbackPaper);
        // Places 1000 texts in 8 columns 330 apart, going downward 15 per row: i = 9 lands at x
        // 430, y -115.
        for (int i = 0; i < 1000; ++i)
            DC_Textausgabe(c, 100 + (i % 8) * 330, -100 - (i / 8) * 15, QStringLiteral("1234,56"), 30, true, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PageOfTextOnScreen)->Unit(benchmark::kMillisecond);

void BM_LongReportToPdf(benchmark::State& state)
{
    app();
    QTemporaryDir dir;
    const ReportDocument doc = longDocument(int(state.range(0)));
    PdfJob job;
    job.path = dir.filePath(QStringLiteral("lang.pdf"));
    job.paper = doc.project.paper();
    for (auto _ : state) {
        // Each iteration writes pages 1 to pageCount into the same file again, and the callback
        // draws each page from the shared document.
        const QString err = writePdf(job, 1, doc.pageCount(), [&doc](PageCanvas& c, int page) { doc.drawPage(c, page); });
        if (!err.isEmpty())
            state.SkipWithError(err.toStdString().c_str());
    }
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(BM_LongReportToPdf)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
