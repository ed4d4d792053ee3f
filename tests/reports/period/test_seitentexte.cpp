// Where the statistics, the daily protocol and the blank forms put their strings, on the preview
// sheet of a window and on paper: every string on the sheet, none on top of another, also with
// the long names and seven-digit meter readings a plant has.
#include "reports/period/periodpdf.h"
#include "reports/period/statistik.h"
#include "reports/period/statistikseite.h"
#include "reports/period/tagesprotokoll.h"
#include "support/scripted_prompt.h"
#include "output/pagecheck.h"
#include "output/pdfoutput.h"
#include "period_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace periodfixture;

// Forty parameters in three groups with the names and units of a real plant, long ones among them.
ParameterCatalogue grosserKatalog()
{
    // The five hand-written entries carry the long names and cubic-metre units; the longest, index
    // 63, tests whether a name runs into the value columns.
    QList<ParameterDef> defs = {
        def(1, 1, QStringLiteral("Wetterschlüssel"), QStringLiteral("-"), 0),
        def(2, 1, QStringLiteral("Niederschlag Monatssumme"), QStringLiteral("mm"), 1, SummarySumme | SummaryMittelwert),
        def(61, 2, QStringLiteral("Zählerstand Zulauf"), QStringLiteral("m³"), 2, SummarySumme | SummaryMittelwert),
        def(62, 2, QStringLiteral("Zählerstand Rücklaufschlamm Straße 2"), QStringLiteral("m³"), 2,
            SummarySumme | SummaryMittelwert),
        def(63, 2, QStringLiteral("Phosphor gesamt homogenisiert Zulauf Vorklärung"), QStringLiteral("mg/l P"), 3),
    };
    // Indices 100 to 134 are spread by 3 + i / 20, so i 0 to 19 land in group 3 and i 20 to 34 in
    // group 4: 20 plus 15 rows, and with the five above exactly the 40 rows the test asserts.
    for (int i = 0; i < 35; ++i)
        defs.append(def(100 + i, 3 + i / 20, QStringLiteral("Sauerstoffgehalt Belebungsbecken %1").arg(i + 1),
                        QStringLiteral("mg/l O2"), 2));
    ParameterCatalogue c;
    c.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    // Group 2's long heading checks that group titles fit their line too.
    c.readXgrupData(xgrup::encodeFile({{1, QStringLiteral("Wetter"), {}},
                                       {2, QStringLiteral("Zulauf Kläranlage und Schlammbehandlung"), {}},
                                       {3, QStringLiteral("Biologie"), {}},
                                       {4, QStringLiteral("Biologie Straße 2"), {}}}));
    return c;
}

// Indices 61 and 62 stay at seven digits over the whole period, e.g. on day 22 index 61 gives
// 5356777.25 + 154011 = 5510788.25 and index 62 gives 9898548.71. The generated indices get small
// values, e.g. 134 gives 1.25 + 1.34 = 2.59, and every other index is kMissing.
double wert(QDate d, int i)
{
    switch (i) {
    case 1: return d.day() % 3 + 1;
    case 2: return 12.5 * d.day();
    case 61: return 5356777.25 + 7000.5 * d.day();
    case 62: return 9876543.21 + 1000.25 * d.day();
    case 63: return 7.125;
    default: return i >= 100 && i < 135 ? 1.25 + i / 100.0 : kMissing;
    }
}

// m{} zeroes every entry first, so exactly the 40 catalogue indices are marked and nothing else.
auswahl::ReportMarks alle()
{
    auswahl::ReportMarks m{};
    for (int i : {1, 2, 61, 62, 63})
        m[i] = 1;
    for (int i = 100; i < 135; ++i)
        m[i] = 1;
    return m;
}

// One sheet to check: with papier set it is rendered through writePdf on paper, otherwise through
// pagecheck::screenPage in a window of the client size, and zeichnen draws its content either way.
struct Seite {
    const char* name;
    bool papier;   // false: the preview sheet of a window of clientWidth x clientHeight
    int clientWidth, clientHeight;
    PaperSize paper;
    int fontSize;
    std::function<void(PageCanvas&)> zeichnen;
};

TEST(SeitenTexte, EveryStringOnTheSheetAndNoneOnAnother)
{
    const ParameterCatalogue cat = grosserKatalog();
    const QDate von(2024, 3, 1), bis(2024, 3, 22);
    ScriptedPrompt prompt;
    const StatistikEinstellungen statEinst;
    // The file and the statistics cover 1 to 22 March, so every marked row has values except where
    // wert gives kMissing.
    const StatistikErgebnis stat = Statistik_berechnen(period(von, bis, wert), von, bis, alle(), cat, statEinst, prompt);
    ASSERT_EQ(stat.zeilen.size(), 40);
    const QString anlage = anlagenZeile(QStringLiteral("Gemeinschaftsklärwerk Musterstadt-Nord"),
                                        QStringLiteral("Landkreis Mittelsachsen"), QStringLiteral("Kläranlage 1"));

    // The inner closure outlives this call, so the page settings are copied into it, while stat,
    // cat and anlage are captured by reference and stay alive until the test ends.
    auto statistik = [&](bool drucken, int erste, int anzahl, int seiten) {
        return [&, drucken, erste, anzahl, seiten](PageCanvas& c) {
            StatistikSeitenKopf kopf;
            kopf.drucken = drucken;
            kopf.anlagenZeile = anlage;
            kopf.seite = 1;
            kopf.seiten = seiten;
            // An empty string means the page was drawn without an error.
            EXPECT_EQ(Statistik_anzeigen(c, stat, cat, erste, anzahl, kopf), QString());
        };
    };

    const QList<StatZeile> items = Statistik_Anzahl(cat, alle());
    DayRecord tag;
    const QDate tagDatum(2024, 3, 5);
    tag.setDate(tagDatum);
    // Every index up to kParameters is filled, and the unmarked ones get kMissing from the default
    // branch of wert.
    for (int i = 1; i <= DayRecord::kParameters; ++i)
        tag.setParam(i, wert(tagDatum, i));
    const TagesprotokollEinstellungen tpEinst;
    // Screen and print use their own lines and columns, and only the first page of each is drawn,
    // which the ASSERT_GE lines below guarantee exists.
    const QList<TpSeite> bildSeiten = tagesprotokollSeiten(items, tpEinst.bildzeilen, tpEinst.bildspalten);
    const QList<TpSeite> druckSeiten = tagesprotokollSeiten(items, tpEinst.druckzeilen, tpEinst.druckspalten);
    ASSERT_GE(bildSeiten.size(), 1);
    ASSERT_GE(druckSeiten.size(), 1);
    auto protokoll = [&](bool drucken) {
        return [&, drucken](PageCanvas& c) {
            TpKopf kopf;
            kopf.drucken = drucken;
            kopf.anlagenZeile = anlage;
            kopf.seiten = 2;
            kopf.bildspalten = tpEinst.bildspalten;
            // bildspalten always carries the screen value, while spalten switches to the print
            // columns when printing.
            kopf.spalten = drucken ? tpEinst.druckspalten : tpEinst.bildspalten;
            Tagesprotokoll_zeichnen(c, (drucken ? druckSeiten : bildSeiten)[0], items, cat, tag, tagDatum, kopf);
        };
    };

    auto formular = [&](int spalten) {
        // The layout is rebuilt for each column count, so the 2- and 3-column forms are checked
        // separately, each on its first page.
        return [&, spalten](PageCanvas& c) {
            VordruckEinstellungen e;
            e.druckspalten = spalten;
            const QList<VdEintrag> layout = vordruckLayout(items, e);
            Vordruck_zeichnen(c, layout, 0, items, cat, QDate(2024, 9, 25), anlage, e);
        };
    };

    // The 1920x1080 statistics sheet starts at row 21, so the second screen page of the 40 rows is
    // checked as well as the first.
    const Seite seiten[] = {
        {"statistics 1024x768", false, 1024, 768, kFallbackPaper, statEinst.schriftgroesse,
         statistik(false, 1, statEinst.bildzeilen, 0)},
        {"statistics 1920x1080", false, 1920, 1080, kFallbackPaper, statEinst.schriftgroesse,
         statistik(false, 21, statEinst.bildzeilen, 0)},
        {"statistics paper", true, 0, 0, kPortraitPaper, statEinst.druckgroesse, statistik(true, 1, statEinst.druckzeilen, 1)},
        {"daily protocol 1024x768", false, 1024, 768, kFallbackPaper, tpEinst.bildschriftgroesse(), protokoll(false)},
        {"daily protocol 1920x1080", false, 1920, 1080, kFallbackPaper, tpEinst.bildschriftgroesse(), protokoll(false)},
        {"daily protocol paper", true, 0, 0, kFallbackPaper, tpEinst.druckgroesse, protokoll(true)},
        {"blank form, 2 columns", true, 0, 0, kFallbackPaper, 5, formular(2)},
        {"blank form, 3 columns", true, 0, 0, kFallbackPaper, 5, formular(3)},
    };
    // One directory serves all sheets, and each paper sheet overwrites seite.pdf.
    QTemporaryDir dir;
    for (const Seite& s : seiten) {
        SCOPED_TRACE(s.name);
        std::vector<DrawnText> texte;
        if (s.papier) {
            PdfJob job;
            job.path = dir.filePath(QStringLiteral("seite.pdf"));
            job.paper = s.paper;
            job.fontSize = s.fontSize;
            ASSERT_EQ(writePdf(job, 1, 1, [&](PageCanvas& c, int) {
                          s.zeichnen(c);
                          // The texts are copied while the canvas is still alive inside the
                          // callback.
                          texte = c.drawnTexts();
                      }),
                      QString());
        } else {
            texte = pagecheck::screenPage(s.clientWidth, s.clientHeight, s.paper, s.fontSize, s.zeichnen);
        }
        // More than 20 strings rules out a sheet that draws almost nothing and so trivially passes
        // the overlap check.
        ASSERT_GT(texte.size(), 20u);
        // The bounds come from the paper size in millimetres, also for screen sheets, which use
        // kFallbackPaper.
        const QStringList fehler = pagecheck::problems(texte, s.paper.widthMm, s.paper.heightMm);
        EXPECT_TRUE(fehler.isEmpty()) << fehler.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
