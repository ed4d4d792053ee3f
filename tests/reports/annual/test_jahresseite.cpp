// What the annual report prints: the texts per column, the effluent table, the column ranges of
// the pages, and the pages themselves read back from a PDF.
#include "annual_fixture.h"

#include "../../output/pdftext.h"
#include "model/inifile.h"
#include "output/fontslots.h"
#include "output/pdfoutput.h"
#include "reports/annual/jahresseite.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A non-leap year: the 365 days split into 12 first-of-month days and 353 others, and parameter 50
// has 365 − 28 = 337 values because February is left without them.
constexpr int kJahr = 2025;

// Builds a column that shows parameter index through the statistic named by kind; the tests repeat
// index 50 with several kinds to compare the texts each kind yields.
AnnualColumnDef spalte(int index, const char* kind)
{
    AnnualColumnDef c;
    c.heading1 = QStringLiteral("P%1").arg(index);
    c.unit = QStringLiteral("mg/l");
    c.index = uint16_t(index);
    c.kind = QString::fromLatin1(kind);
    return c;
}

// Evaluates one fixture year once, in the constructor; tabelle then builds any number of tables
// from that same evaluation, with or without a previous year's record.
struct Bericht {
    AnnualPlant plant;
    ScriptedPrompt prompt;
    IniFile limits{QString()};
    JahresEingaben in;
    JahresAuswertung a;

    explicit Bericht(bool pumpstation = false)
    {
        limits.setAutoSave(false);
        in = plant.eingaben(kJahr, AnnualPlant::tage(QDate(kJahr, 1, 1), QDate(kJahr, 12, 31), [](const QDate& d, DayRecord& r) {
            if (d.month() != 2)
                r.setParam(50, 10 + d.month()); // February: no value of 50
            r.setParam(36, d.day() == 1 ? 30 : 5);
        }));
        in.pumpstation = pumpstation;
        in.grenzen.csbLimit = 999;
        a = jahresbericht::Jahr_berechnen(in, prompt);
    }
    JahresTabelle tabelle(const QVector<AnnualColumnDef>& cols, const std::optional<YearStatistics>& vorjahr = {})
    {
        return jahresbericht::tabelleBauen(a, cols, vorjahr, plant.katalog, plant.rollen, in.grenzen, limits, prompt);
    }
};

TEST(Jahresseite, ColumnRangeOfAPage)
{
    // The last page is shifted back so it ends on the last column and stays full: page 3 at 8 per
    // page would be 17 … 24, so it shows 13 … 20; page 5 lies beyond the end and gets the same
    // range; page 2 at 13 per page with 21 columns shows 9 … 21.
    struct Case {
        int page, perPage, columns, first, last;
    } cases[] = {{1, 8, 20, 1, 8}, {3, 8, 20, 13, 20}, {5, 8, 20, 13, 20}, {1, 8, 5, 1, 5}, {2, 13, 21, 9, 21}};
    for (const Case& c : cases) {
        const auto [first, last] = jahresbericht::spaltenbereich(c.page, c.perPage, c.columns);
        EXPECT_EQ(first, c.first) << c.page << "/" << c.columns;
        EXPECT_EQ(last, c.last) << c.page << "/" << c.columns;
    }
    EXPECT_EQ(jahresbericht::seitenzahl(21, 13), 2);
    // Zero columns still make one page.
    EXPECT_EQ(jahresbericht::seitenzahl(0, 13), 1);
}

TEST(Jahresseite, ColumnTextsByStatisticKind)
{
    Bericht b;
    YearStatistics vorjahr;
    // Only a mean, a count of −3 and a sum are set for the previous year, so Max and Min show 0,0
    // there, Anz shows 0, and their differences equal the year's values.
    vorjahr.slot(50).mean = 10.0;
    vorjahr.slot(50).count = -3;
    vorjahr.slot(183).sum = 30000;
    const JahresTabelle t = b.tabelle({spalte(50, "Max"), spalte(50, "Min"), spalte(50, "Anz"), spalte(50, "Mit"),
                                       spalte(36, "Ueb"), spalte(183, "Sum"), spalte(185, "Mit")},
                                      vorjahr);
    ASSERT_EQ(t.spalten.size(), 7);
    // Worked values: Mit over the year is 5696 ÷ 337 = 16,9, minus 10,0 gives 6,9; Ueb counts one
    // per month, 12 in all; Sum holds 31 × 100, 28 × 100 and 365 × 100, and 36500 − 30000 = 6500;
    // February, without values, shows a padded 0.00 in Max and Min but 0 and 0,0 in Anz and Mit.
    struct Case {
        int column;
        QString january, february, kind, year, previous, difference;
    } cases[] = {
        {0, "11,0", "       0.00", "Max", "22,0", "0,0", "22,0"},
        {1, "11,0", "       0.00", "Min", "11,0", "0,0", "11,0"},
        {2, "31", "0", "Anz", "337", "0", "337"},
        {3, "11,0", "0,0", "Mit", "16,9", "10,0", "6,9"},
        {4, "1", "1", "Ueb", "12", "0", "12"},
        {5, "3100 ¹", "2800 ¹", " ", "36500 ²", "30000", "6500"},
        {6, "0,0", "0,0", " ", "0,0", "0,0", "0,0"},
    };
    for (const Case& c : cases) {
        const JahresSpalte& s = t.spalten[c.column];
        EXPECT_EQ(s.monate.value(0), c.january) << c.column;
        EXPECT_EQ(s.monate.value(1), c.february) << c.column;
        EXPECT_EQ(s.artText, c.kind) << c.column;
        EXPECT_EQ(s.jahr, c.year) << c.column;
        EXPECT_EQ(s.vorjahr, c.previous) << c.column;
        EXPECT_EQ(s.differenz, c.difference) << c.column;
    }
    // Without a previous year's record its row and the difference stay empty.
    const JahresTabelle ohne = b.tabelle({spalte(50, "Mit")});
    EXPECT_TRUE(ohne.spalten[0].vorjahr.isEmpty());
    EXPECT_TRUE(ohne.spalten[0].differenz.isEmpty());
}

TEST(Jahresseite, EffluentTableOnlyForPlants)
{
    Bericht plant;
    // A plant (pumpstation false) gets the effluent table with six rows: row 0 holds the means,
    // row 5 the limits.
    const JahresTabelle t = plant.tabelle({spalte(50, "Mit")});
    ASSERT_TRUE(t.ablaufTabelle);
    ASSERT_EQ(t.ablauf.size(), 6);
    EXPECT_EQ(t.ablauf[0].label, QStringLiteral("Mittelwerte <mg/l>"));
    EXPECT_EQ(t.ablauf[0].zellen[0], QStringLiteral("5,82")); // (12 × 30 + 353 × 5) ÷ 365
    EXPECT_EQ(t.ablauf[1].zellen[0], QStringLiteral("12"));
    EXPECT_TRUE(t.ablauf[1].zellen[3].isEmpty());
    const AblaufZeile& grenzen = t.ablauf[5];
    EXPECT_EQ(grenzen.zellen[0], QStringLiteral("20,0")); // decimals of the BSB effluent parameter
    EXPECT_TRUE(grenzen.zellen[1].isEmpty());              // 999: no limit
    EXPECT_EQ(grenzen.zellen[5], QStringLiteral("9999"));  // role not set: no decimals
    EXPECT_EQ(t.ablauf[2].zellen[0], QStringLiteral("2")); // 5,82 lies above the first BSB stage limit 5

    Bericht pump(true);
    // With pumpstation set, the same columns give no effluent table at all.
    EXPECT_FALSE(pump.tabelle({spalte(50, "Mit")}).ablaufTabelle);
}

TEST(Jahresseite, PagesReadBackFromPdf)
{
    // The pages are read back with the pdftotext tool; without it the test is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Twenty columns at 13 per page make two pages and five make one; the effluent table is
    // expected on page 2 only for a plant with two pages.
    struct Case {
        const char* name;
        int columns;
        bool pumpstation;
        int pages;
        bool effluentOnPage2;
    } cases[] = {{"two pages", 20, false, 2, true}, {"one page", 5, false, 1, false}, {"pumping station", 20, true, 2, false}};
    for (const Case& c : cases) {
        Bericht b(c.pumpstation);
        QVector<AnnualColumnDef> cols;
        for (int i = 0; i < c.columns; ++i)
            cols << spalte(50, "Mit");
        const JahresTabelle t = b.tabelle(cols);
        JahresKopf kopf;
        kopf.anlagenzeile = QStringLiteral("Musterstadt / Kreis -- Teilanlage : Nord");
        kopf.abgabe = QStringLiteral("Abgabe-Nr. 1");
        kopf.klaerwerk = QStringLiteral("Musterstadt");
        kopf.unterzeichner = {QStringLiteral("A  - B"), QStringLiteral("C  - D"), QStringLiteral("E  - Bürgermeister")};
        QTemporaryDir dir;
        FontSlotTable fonts(FontSlotTable::Kind::Jahresbericht);
        jahresbericht::schriftenBauen(fonts, QStringLiteral("Arial"), 4);
        PdfJob job;
        job.path = dir.filePath(QStringLiteral("j.pdf"));
        job.fontSize = 4;
        job.slotTable = &fonts;
        const int n = jahresbericht::seitenzahl(c.columns, 13);
        ASSERT_EQ(n, c.pages) << c.name;
        ASSERT_TRUE(writePdf(job, 1, n, [&](PageCanvas& canvas, int p) {
                        // Each page is drawn as page p of n at 13 columns per page, the same count
                        // seitenzahl divided by.
                        jahresbericht::seiteZeichnen(canvas, t, kopf, {p, n, 13, true, 1.0});
                    }).isEmpty());
        const pdftext::Document doc = pdftext::read(job.path);
        ASSERT_TRUE(doc.ok);
        ASSERT_EQ(int(doc.pages.size()), c.pages) << c.name;
        // The signatories and the month rows stand on page 1 in every case and the effluent table
        // never does; with two pages, page 1 carries the continuation note and page 2 has no
        // signatories.
        EXPECT_TRUE(doc.texts(1).contains(QStringLiteral("Unterzeichner"))) << c.name;
        EXPECT_TRUE(doc.texts(1).contains(QStringLiteral("Dezember"))) << c.name;
        EXPECT_FALSE(doc.texts(1).contains(QStringLiteral("Ablaufwerte"))) << c.name;
        EXPECT_EQ(doc.texts(2).contains(QStringLiteral("Ablaufwerte")), c.effluentOnPage2) << c.name;
        if (c.pages == 2) {
            EXPECT_TRUE(doc.texts(1).contains(QStringLiteral("Fortsetzung"))) << c.name;
            EXPECT_FALSE(doc.texts(2).contains(QStringLiteral("Unterzeichner"))) << c.name;
        }
    }
}

} // namespace
