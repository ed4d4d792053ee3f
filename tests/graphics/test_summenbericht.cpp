// The cumulative-frequency report through the report engine: the call order with the options
// dialog, the rows of the overview and of the chosen curve's intervals, the default project that
// is written on first use, and what the printed page shows.
#include "graphics/statistik.h"
#include "graphics/summenhaeufigkeit.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "output/pdfoutput.h"
#include "output/pdftext.h"
#include "output/reportengine.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the dialogs and printer: each printOptions call is logged as "title/mode",
// previews go to vorschau, printed documents to gedruckt, message texts to meldungen, and design
// keeps its title and path joined by '|' together with the sample field values.
class VorschauHost : public ReportEngineHost {
public:
    // Hands back the proposed project path, so no file dialog comes up and the default project
    // lands where the engine proposes it.
    std::optional<QString> selectProjectFile(QObject*, const QString&, const QString& p) override { return p; }
    void design(QObject*, const QString& title, const QString& path, const ReportValues& v, const ReportValues& f) override
    {
        entwurf = title + QLatin1Char('|') + path;
        entwurfFelder = f;
        (void)v;
    }
    std::optional<PrintDestination> printOptions(QObject*, const QString& title, int mode, const PrintDestination& p) override
    {
        // The mode is written in base 16, so the expected "Drucker einstellen/200" stands for mode
        // 0x200.
        optionen << QStringLiteral("%1/%2").arg(title).arg(mode, 0, 16);
        // With abbrechen set, the empty answer makes drucken return ll::kErrUserAborted, and
        // nothing is previewed or printed.
        if (abbrechen)
            return std::nullopt;
        return p;
    }
    QString print(const ReportDocument& doc, const PrintDestination&) override
    {
        gedruckt << doc;
        return {};
    }
    void preview(QObject*, const ReportDocument& doc) override { vorschau << doc; }
    void message(const QString& text) override { meldungen << text; }

    bool abbrechen = false;
    QStringList optionen, meldungen;
    QString entwurf;
    ReportValues entwurfFelder;
    QList<ReportDocument> gedruckt, vorschau;
};

// Two curves with 5 intervals and limit 90: Zulaufmenge over the ten values 1 … 10, and CSB Ablauf
// over three values.
summenhaeufigkeit::Tabellen beispiel()
{
    summenhaeufigkeit::Tabellen t;
    t.intervalle = 5;
    t.grenze = 90;
    t.zeitraum = QStringLiteral("2025");
    t.betreiber = QStringLiteral("Musterstadt / Musterkreis");
    t.kurven << summenhaeufigkeit::Kurve{QStringLiteral("Zulaufmenge"), statistik::SumHauf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, 90)};
    t.kurven << summenhaeufigkeit::Kurve{QStringLiteral("CSB Ablauf"), statistik::SumHauf({20, 30, 40}, 5, 90)};
    return t;
}

} // namespace

TEST(SummenBericht, OverviewAndIntervalRowsInTheDefaultProject)
{
    QTemporaryDir work;
    WorkDir::set(work.path());
    VorschauHost host;
    LlEngine ll(&host);
    ScriptedPrompt prompt;
    // With 0 as the fourth argument the document is sent to preview rather than print, and the
    // first curve, Zulaufmenge, becomes AktParam.
    ASSERT_EQ(summenhaeufigkeit::drucken(ll, nullptr, beispiel(), 0, prompt), 0);
    EXPECT_EQ(host.optionen, QStringList{QStringLiteral("Drucker einstellen/200")});
    ASSERT_EQ(host.vorschau.size(), 1);
    const ReportDocument& doc = host.vorschau.first();
    // The default project is written into the work directory set above, because none was there
    // before.
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("Summenhäufigkeit.lst"))));
    EXPECT_EQ(doc.variables.value(QStringLiteral("Zeitraum")).text, QStringLiteral("2025"));
    EXPECT_EQ(doc.variables.value(QStringLiteral("AktParam")).text, QStringLiteral("Zulaufmenge"));
    EXPECT_EQ(doc.variables.value(QStringLiteral("Betreiber_Klärwerk")).text, QStringLiteral("Musterstadt / Musterkreis"));
    const QList<ReportValues> ueb = doc.rows.value(QStringLiteral("t_uebersicht"));
    ASSERT_EQ(ueb.size(), 2);
    EXPECT_EQ(ueb[1].value(QStringLiteral("ParamName")).text, QStringLiteral("CSB Ablauf"));
    // The numeric flag lets the page format the value as a number; it prints as "9,10" below.
    EXPECT_TRUE(ueb[0].value(QStringLiteral("Percentil")).numeric);
    EXPECT_DOUBLE_EQ(ueb[0].value(QStringLiteral("Percentil")).text.toDouble(), 9.1);
    const QList<ReportValues> t2 = doc.rows.value(QStringLiteral("t2"));
    // t_uebersicht has one row per curve, but t2 holds only AktParam's intervals, which is 5 and
    // not 5 + 5.
    ASSERT_EQ(t2.size(), 5); // the chosen curve's intervals only
    EXPECT_EQ(t2[4].value(QStringLiteral("T2_Stufe")).text, QStringLiteral("5"));
    // 2.8 matches the lowest value plus one interval width: 1 + (10 − 1) / 5 = 2.8.
    EXPECT_DOUBLE_EQ(t2[0].value(QStringLiteral("T2_Grenzwert")).text.toDouble(), 2.8);
    // The last interval reaches the highest value, so 100 % of the values lie at or below it.
    EXPECT_DOUBLE_EQ(t2[4].value(QStringLiteral("T2_Prozent")).text.toDouble(), 100);

    // The text of the printed page is read back with pdftotext; without that tool only the PDF
    // check is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    PdfJob job;
    job.path = work.filePath(QStringLiteral("s.pdf"));
    job.paper = doc.project.paper();
    // Draws every page from 1 to pageCount; an empty string means the PDF was written.
    ASSERT_EQ(writePdf(job, 1, doc.pageCount(), [&](PageCanvas& c, int p) { doc.drawPage(c, p); }), QString());
    const pdftext::Document pdf = pdftext::read(job.path);
    ASSERT_TRUE(pdf.ok);
    // The numbers are searched in the page's German form with a decimal comma.
    for (const char* w : {"Summenhäufigkeit", "2025", "Zulaufmenge", "9,10", "Grenzwert", "2,8", "100,0"})
        EXPECT_TRUE(pdf.find(QString::fromUtf8(w))) << w;
}

TEST(SummenBericht, CancelledOptionsPrintNothingAndDesignHasSamples)
{
    QTemporaryDir work;
    WorkDir::set(work.path());
    VorschauHost host;
    host.abbrechen = true;
    LlEngine ll(&host);
    ScriptedPrompt prompt;
    // Cancelled options give ll::kErrUserAborted here with the fourth argument 1 as well.
    EXPECT_EQ(summenhaeufigkeit::drucken(ll, nullptr, beispiel(), 1, prompt), ll::kErrUserAborted);
    EXPECT_TRUE(host.vorschau.isEmpty());
    EXPECT_TRUE(host.gedruckt.isEmpty());

    // The design call gets sample fields, such as Lufttemperatur and 96.3, that are not taken from
    // beispiel().
    summenhaeufigkeit::entwerfen(ll, nullptr, prompt);
    EXPECT_TRUE(host.entwurf.startsWith(QStringLiteral("Summenhäufigkeit|")));
    EXPECT_EQ(host.entwurfFelder.value(QStringLiteral("ParamName")).text, QStringLiteral("Lufttemperatur"));
    EXPECT_DOUBLE_EQ(host.entwurfFelder.value(QStringLiteral("T2_Prozent")).text.toDouble(), 96.3);
}
