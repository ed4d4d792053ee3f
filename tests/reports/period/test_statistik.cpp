// The period statistics over a period file: which days are read, what each row yields, the
// messages for a broken file, the cells as the page shows them, and the paging.
#include "reports/period/statistik.h"
#include "reports/period/statistikseite.h"
#include "support/scripted_prompt.h"
#include "output/pdftext.h"
#include "reports/period/periodpdf.h"
#include "period_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace periodfixture;

// Weather alternates 1, 2, 3 by day of month; inflow = 1000 + day; BSB missing on even days;
// NH4-N missing everywhere.
double sample(QDate d, int i)
{
    switch (i) {
    // The key depends on the day of the month only, so it restarts every month: 31 March gives 30
    // % 3 + 1 = 1, and 1 April gives 1 again.
    case 1: return (d.day() - 1) % 3 + 1;
    case 61: return 1000 + d.day();
    // Odd days give 10 times the day, even days are missing.
    case 34: return d.day() % 2 ? 10.0 * d.day() : kMissing;
    default: return kMissing;
    }
}

// From 10 March to 5 April inclusive: 22 days in March plus 5 in April make the 27 days read.
TEST(StatistikBerechnen, PeriodFromTheTenthSkipsTheFirstDays)
{
    const ParameterCatalogue cat = catalogue();
    const QByteArray file = period(QDate(2024, 3, 1), QDate(2024, 4, 30), sample);
    ScriptedPrompt p;
    const StatistikErgebnis e = Statistik_berechnen(file, QDate(2024, 3, 10), QDate(2024, 4, 5),
                                                    marks({1, 61, 34, 42}), cat, StatistikEinstellungen{}, p);
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(" | ").toStdString();
    EXPECT_EQ(e.tageGelesen, 27);
    const StatWert& q = e.werte[61];
    EXPECT_EQ(q.anzahl, 27);
    // Because inflow depends only on the day of the month, the smallest value falls in April, not
    // on the first day read.
    EXPECT_EQ(q.minimum, 1001); // 1 April
    EXPECT_EQ(q.minTag, 1);
    EXPECT_EQ(q.minMonat, 4);
    EXPECT_EQ(q.maximum, 1031);
    EXPECT_EQ(q.maxTag, 31);
    EXPECT_EQ(q.maxMonat, 3);
    double sum = 0;
    for (int d = 10; d <= 31; ++d)
        sum += 1000 + d;
    for (int d = 1; d <= 5; ++d)
        sum += 1000 + d;
    // 1010 + … + 1031 = 22451 plus 1001 + … + 1005 = 5015, so the sum is 27466 and the mean
    // 1017.26 (rounded).
    EXPECT_DOUBLE_EQ(q.summe, sum);
    EXPECT_DOUBLE_EQ(q.mittel, sum / 27);
    // BSB on the odd days 11 … 31 of March and 1, 3, 5 of April
    EXPECT_EQ(e.werte[34].anzahl, 11 + 3);
    // Index 42 is missing on every day, so it counts nothing.
    EXPECT_EQ(e.werte[42].anzahl, 0);
    EXPECT_EQ(e.reihen[61].size(), 27);
    // The series has one entry per day read, and its first entry is 10 March, hence 1010.
    EXPECT_EQ(e.reihen[61][0], 1010);
    // Weather: days 10 … 31 of March give keys 1 2 3 1 …; 1 … 5 April give 1 2 3 1 2.
    int trocken = 0, nass = 0;
    // Keys 1 and 2 count as dry, 3 as wet: March 10 to 31 gives eight 1s, seven 2s and seven 3s,
    // April 1 to 5 gives 1 2 3 1 2, so 19 dry and 8 wet days.
    for (QDate d(2024, 3, 10); d <= QDate(2024, 4, 5); d = d.addDays(1))
        (sample(d, 1) <= 2 ? trocken : nass)++;
    EXPECT_EQ(e.trockenTage, trocken);
    EXPECT_EQ(e.nasseTage, nass);
}

TEST(StatistikBerechnen, BrokenFilesGiveTheirMessages)
{
    const ParameterCatalogue cat = catalogue();
    const auto march = [](int from, int to) { return period(QDate(2024, 3, from), QDate(2024, 3, to), sample); };
    struct Case {
        const char* what;
        QByteArray file;
        QDate von, bis;
        QString message;
        int tage;
    } cases[] = {
        {"file without the day before the start", march(10, 31), QDate(2024, 3, 10), QDate(2024, 3, 20),
         "Statistik_berechnen : Startdatum wurde nicht gefunden !", 0},
        {"file ends before the end date", march(1, 15), QDate(2024, 3, 1), QDate(2024, 3, 31),
         "Monatsdaten sind nicht vollständig !", 15},
        {"a day missing in the middle", march(1, 9) + march(11, 31), QDate(2024, 3, 1), QDate(2024, 3, 31),
         "Falsches Datum in Statistikdatei !", 9},
        {"a torn last record", march(1, 5) + QByteArray(100, 'x'), QDate(2024, 3, 1), QDate(2024, 3, 6),
         "Monatsdaten sind nicht vollständig !", 5},
        {"empty file", QByteArray(), QDate(2024, 3, 1), QDate(2024, 3, 6), "Monatsdaten sind nicht vollständig !", 0},
    };
    // In each case the days before the fault are still counted: 15 when the file ends on the 15th,
    // 9 when the 10th is missing, 5 before the 100 stray bytes.
    for (const Case& c : cases) {
        ScriptedPrompt p;
        const StatistikErgebnis e =
            Statistik_berechnen(c.file, c.von, c.bis, marks({61}), cat, StatistikEinstellungen{}, p);
        EXPECT_EQ(p.messages, QStringList{c.message}) << c.what;
        EXPECT_EQ(e.tageGelesen, c.tage) << c.what;
        EXPECT_EQ(e.werte[61].anzahl, c.tage) << c.what;
        // gestoppt is expected exactly in the cases where not a single day was read.
        EXPECT_EQ(e.gestoppt, c.tage == 0) << c.what;
    }
}

TEST(StatistikBerechnen, MissingFileAndBrokenNumbers)
{
    const ParameterCatalogue cat = catalogue();
    QTemporaryDir dir;
    ScriptedPrompt p;
    const QString path = dir.filePath("STATDAT.ZZZ");
    // This call passes a path instead of the file's bytes, and a file that does not exist gives
    // its message and stops.
    StatistikErgebnis e = Statistik_berechnen(path, QDate(2024, 3, 1), QDate(2024, 3, 2), marks({61}), cat,
                                              StatistikEinstellungen{}, p);
    EXPECT_EQ(p.messages, QStringList{QStringLiteral("Statistikdatei %1 nicht gefunden !").arg(path)});
    EXPECT_TRUE(e.gestoppt);

    // A value that is no finite number counts as missing instead of poisoning minimum and sum.
    const QByteArray file = period(QDate(2024, 3, 1), QDate(2024, 3, 3), [](QDate d, int i) {
        return i == 61 ? (d.day() == 2 ? std::numeric_limits<double>::quiet_NaN() : 5.0 * d.day()) : kMissing;
    });
    ScriptedPrompt p2;
    e = Statistik_berechnen(file, QDate(2024, 3, 1), QDate(2024, 3, 3), marks({61}), cat, StatistikEinstellungen{}, p2);
    // Day 2's NaN is dropped, so only days 1 and 3 count and the sum is 5 + 15 = 20.
    EXPECT_EQ(e.werte[61].anzahl, 2);
    EXPECT_EQ(e.werte[61].summe, 20.0);
    // The series keeps the position of day 2 but stores kMissing there.
    EXPECT_EQ(e.reihen[61][1], kMissing);
}

TEST(StatistikBerechnen, OneDayAndSeveralYears)
{
    const ParameterCatalogue cat = catalogue();
    ScriptedPrompt p;
    const QByteArray jahre = period(QDate(2020, 1, 1), QDate(2023, 12, 31), sample);
    StatistikErgebnis e = Statistik_berechnen(jahre, QDate(2020, 1, 1), QDate(2023, 12, 31), marks({61}), cat,
                                              StatistikEinstellungen{}, p);
    // 2020 is a leap year: 366 + 3 × 365 = 1461 days.
    EXPECT_EQ(e.tageGelesen, 1461);
    EXPECT_EQ(e.werte[61].anzahl, 1461);
    // The same prompt is reused, so the final check covers both calls.
    e = Statistik_berechnen(jahre, QDate(2022, 2, 28), QDate(2022, 2, 28), marks({61}), cat, StatistikEinstellungen{},
                            p);
    EXPECT_EQ(e.tageGelesen, 1);
    // On 28 February the inflow is 1000 + 28.
    EXPECT_EQ(e.werte[61].mittel, 1028);
    EXPECT_EQ(e.werte[61].p50, 1028) << "a single value is its own median";
    EXPECT_TRUE(p.messages.isEmpty());
}

TEST(StatistikBerechnen, EveryParameterSelected)
{
    // A plant with all 249 parameters in five groups, every one selected.
    QList<ParameterDef> defs;
    for (int i = 1; i <= DayRecord::kParameters; ++i)
        defs << def(i, 1 + i % 5, QStringLiteral("P%1").arg(i), QStringLiteral("mg/l"), 1);
    ParameterCatalogue cat;
    cat.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    QList<GroupDef> groups;
    for (int g = 1; g <= 5; ++g)
        groups.append({g, QStringLiteral("G%1").arg(g), {}});
    cat.readXgrupData(xgrup::encodeFile(groups));
    auswahl::ReportMarks alle{};
    alle.fill(1);
    // Entry 0 is not a parameter index, so it is cleared after the fill.
    alle[0] = 0;
    // Each value is the day plus the index, so index 249 averages 16 (the mean of days 1 to 31)
    // plus 249.
    const QByteArray file = period(QDate(2024, 1, 1), QDate(2024, 1, 31), [](QDate d, int i) { return d.day() * 1.0 + i; });
    ScriptedPrompt p;
    const StatistikErgebnis e =
        Statistik_berechnen(file, QDate(2024, 1, 1), QDate(2024, 1, 31), alle, cat, StatistikEinstellungen{}, p);
    EXPECT_TRUE(p.messages.isEmpty());
    EXPECT_EQ(e.zeilen.size(), 240) << "181 … 189 are never shown";
    EXPECT_EQ(e.gruppen, 5);
    EXPECT_EQ(e.werte[249].anzahl, 31);
    EXPECT_DOUBLE_EQ(e.werte[249].mittel, 16.0 + 249);
    // 240 rows at 50 per page need 5 pages, the last one holding 40.
    EXPECT_EQ(statistikDruckseiten(int(e.zeilen.size()), 50), 5);
}

TEST(StatistikZeilen, GroupOrderAndCells)
{
    const ParameterCatalogue cat = catalogue();
    int gruppen = 0;
    // 200 is marked but not in the catalogue, so only three rows come back.
    const QList<StatZeile> z = Statistik_Anzahl(cat, marks({42, 34, 61, 200}), &gruppen);
    ASSERT_EQ(z.size(), 3) << "200 is not in the catalogue";
    EXPECT_EQ(gruppen, 2);
    EXPECT_EQ(z[0].gruppe, 2);
    // Within group 2, index 61 comes before 34, so rows follow the catalogue and not the index
    // order.
    EXPECT_EQ(z[0].index, 61);
    EXPECT_EQ(z[1].index, 34);
    EXPECT_EQ(z[2].gruppe, 4);

    StatWert w;
    w.anzahl = 3;
    w.mittel = 1234.5678;
    w.minimum = 1000;
    w.maximum = 1500.25;
    w.summe = 3703.7;
    w.p50 = 1200.125;
    w.pOben = 1450;
    // For 61 the mean, extremes and sum are shown without decimals (1234.5678 gives "1235"), while
    // both percentiles always get two decimals with a comma (1200.125 gives "1200,13").
    EXPECT_EQ(statistikZellen(w, cat, 61),
              (QStringList{"3", "1235", "1000", "1500", "3704", "1200,13", "1450,00"}));
    // Index 34 shows one decimal, and its sum cell stays empty.
    EXPECT_EQ(statistikZellen(w, cat, 34), (QStringList{"3", "1234,6", "1000,0", "1500,3", "", "1200,13", "1450,00"}))
        << "sum only where the summary rows hold the sum";
    // With a count of 0, every value cell is the dash placeholder.
    EXPECT_EQ(statistikZellen(StatWert{}, cat, 42),
              (QStringList{"0", "    ----  ", "    ----  ", "    ----  ", "    ----  ", "    ----  ", "    ----  "}));
    // The last title is named after the upper limit passed in.
    EXPECT_EQ(statistikSpaltentitel(95).last(), "P95");
}

TEST(StatistikSeiten, ScreenAndPrintedPages)
{
    struct Case {
        int seite, zeilen, bildzeilen, erste, letzte;
    } cases[] = {
        {1, 45, 20, 1, 20}, {2, 45, 20, 21, 40}, {3, 45, 20, 26, 45}, {8, 45, 20, 26, 45},
        {1, 5, 20, 1, 5},   {2, 5, 20, 1, 5},    {1, 20, 20, 1, 20},
    };
    // Page 3 of 45 rows would be 41 to 60, so it is pulled back to 26 to 45 to fill the screen;
    // pages past the end show the same last window, and 5 rows show 1 to 5 on any page.
    for (const Case& c : cases)
        EXPECT_EQ(statistikBildseite(c.seite, c.zeilen, c.bildzeilen), std::make_pair(c.erste, c.letzte))
            << c.seite << "/" << c.zeilen;
    // Print pages are rounded up: 45 rows need 3 pages of 20, and 0 rows need none.
    EXPECT_EQ(statistikDruckseiten(45, 20), 3);
    EXPECT_EQ(statistikDruckseiten(40, 20), 2);
    EXPECT_EQ(statistikDruckseiten(0, 50), 0);
}

TEST(StatistikText, TableAsSemicolonText)
{
    const ParameterCatalogue cat = catalogue();
    const QByteArray file = period(QDate(2024, 3, 1), QDate(2024, 3, 4), sample);
    ScriptedPrompt p;
    const StatistikErgebnis e =
        Statistik_berechnen(file, QDate(2024, 3, 1), QDate(2024, 3, 4), marks({61, 42}), cat, StatistikEinstellungen{}, p);
    QTemporaryDir dir;
    const QString path = dir.filePath("statistik.csv");
    ASSERT_EQ(statistikAlsText(e, cat, 90, path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // inflow 1001 … 1004: classes of 0.1875 between 1001 and 1004; P50 and P90 on the polygon
    const Summenhaeufigkeit t = SumHauf({1001, 1002, 1003, 1004}, 16, 90);
    // The text is Latin-1 with CRLF line ends (\xB3 is the cubed sign); the sum 4010 is 1001 + … +
    // 1004, the mean 1002.5 shows as 1003, and the row with no values shows ---- in all six value
    // cells.
    const QByteArray expected = "Gruppe;Parameter;Einheit;Anz.;Mit.;Min.;Max.;Sum.;P50;P90\r\n"
                                "Zulauf;Zulaufmenge;m\xB3/d;4;1003;1001;1004;4010;"
                                + formatValue(t.p50, 10, 2).toLatin1() + ";" + formatValue(t.pOben, 10, 2).toLatin1()
                                + "\r\n"
                                  "Ablauf;NH4-N Ablauf;mg/l;0;----;----;----;----;----;----\r\n";
    EXPECT_EQ(f.readAll(), expected);
    // A path into a directory that does not exist gives a non-empty error text.
    EXPECT_NE(statistikAlsText(e, cat, 90, dir.filePath("fehlt/x.csv")), QString());
}

TEST(StatistikPdf, PrintedPagesWithHeadAndWeather)
{
    const ParameterCatalogue cat = catalogue();
    const QByteArray file = period(QDate(2024, 3, 1), QDate(2024, 3, 4), sample);
    ScriptedPrompt p;
    StatistikEinstellungen einst;
    // Two rows per page with three rows (1, 61, 42) gives the two printed pages.
    einst.druckzeilen = 2;
    const StatistikErgebnis e =
        Statistik_berechnen(file, QDate(2024, 3, 1), QDate(2024, 3, 4), marks({1, 61, 42}), cat, einst, p);
    QTemporaryDir dir;
    const QString path = dir.filePath("statistik.pdf");
    ASSERT_EQ(statistikPdf(path, e, cat, einst, anlagenZeile("Musterstadt", "Kreis", "Nord")), QString());
    const pdftext::Document doc = pdftext::read(path);
    // The text is read with the external pdftotext program, and the test is skipped where it is
    // not installed.
    if (!doc.ok)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_LT(doc.pages[0].widthMm, doc.pages[0].heightMm) << "portrait";
    const QString eins = doc.texts(1).join(' ');
    EXPECT_TRUE(eins.contains("Statistik für den Zeitraum vom 1.3.2024 bis 4.3.2024")) << eins.toStdString();
    EXPECT_TRUE(eins.contains("Seite 1 von 2")) << eins.toStdString();
    // keys 1 2 3 1 over the four days
    EXPECT_TRUE(eins.contains("Zahl der Tage mit Wetter 1..2 : 3")) << eins.toStdString();
    EXPECT_TRUE(eins.contains("Zahl der Tage mit Wetter 3..7 : 1")) << eins.toStdString();
    EXPECT_TRUE(eins.contains("P90")) << eins.toStdString();
    const QString zwei = doc.texts(2).join(' ');
    EXPECT_TRUE(zwei.contains("Seite 2 von 2"));
    EXPECT_FALSE(zwei.contains("Wetter 1..2")) << "weather lines on the first page only";
    EXPECT_TRUE(zwei.contains("NH4-N Ablauf"));
    EXPECT_TRUE(zwei.contains("----"));
}

} // namespace
