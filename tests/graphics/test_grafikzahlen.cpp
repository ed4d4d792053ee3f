// The numbers behind the graphics: basic statistics, the single-value head with its dry-weather
// figures, cumulative-frequency tables and percentiles, and the scales of both graphics, each
// against values worked out by hand.
#include "graphics/einzelgrafik.h"
#include "graphics/grafikdaten.h"
#include "graphics/multigrafik.h"
#include "graphics/statistik.h"
#include "graphics/summenhaeufigkeit.h"
#include "model/dayrecord.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// Marker for a missing value, used in the value lists below.
constexpr double M = kMissing;
}

// Missing and NaN values are skipped. mittlereAbweichung is the mean distance from the mean: for
// 1, 3, 8 the mean is 4, and the distances 3, 1, 4 give 8/3. verschobeneSumme equals the sum
// unless the minimum is negative; then each value is counted from the minimum, so -4, 2 gives 0 +
// 6 = 6.
TEST(GrafikStatistik, BasicFiguresSkipMissingValues)
{
    const struct {
        const char* name;
        QVector<double> werte;
        int anzahl;
        double minimum, maximum, summe, mittel, abw, verschoben;
    } cases[] = {
        {"several", {1, M, 3, 8}, 3, 1, 8, 12, 4, 8.0 / 3, 12},
        {"single", {M, 5, M}, 1, 5, 5, 5, 5, 0, 5},
        {"negative", {-4, 2}, 2, -4, 2, -2, -1, 3, 6},
        // The starting values 30000 / -9999 must not leak into a real minimum or maximum.
        {"above start values", {40000, 50000}, 2, 40000, 50000, 90000, 45000, 5000, 90000},
        {"below start values", {-20000, -10000}, 2, -20000, -10000, -30000, -15000, 5000, 10000},
        {"not a number skipped", {2, std::numeric_limits<double>::quiet_NaN(), 4}, 2, 2, 4, 6, 3, 1, 6},
    };
    for (const auto& c : cases) {
        const statistik::Grundwerte g = statistik::Statistik(c.werte);
        EXPECT_EQ(g.anzahl, c.anzahl) << c.name;
        EXPECT_DOUBLE_EQ(g.minimum, c.minimum) << c.name;
        EXPECT_DOUBLE_EQ(g.maximum, c.maximum) << c.name;
        EXPECT_DOUBLE_EQ(g.summe, c.summe) << c.name;
        EXPECT_DOUBLE_EQ(g.mittel, c.mittel) << c.name;
        EXPECT_DOUBLE_EQ(g.mittlereAbweichung, c.abw) << c.name;
        EXPECT_DOUBLE_EQ(g.verschobeneSumme, c.verschoben) << c.name;
    }
    // With no value at all the starting values stay, so the maximum lies below the minimum.
    const statistik::Grundwerte leer = statistik::Statistik({M, M, M});
    EXPECT_EQ(leer.anzahl, 0);
    EXPECT_LT(leer.maximum, leer.minimum);
}

// Values are cut to their whole part. Values of 8 and above, negatives, missing values and
// anything below 1 give key 0.
TEST(GrafikStatistik, WeatherKeyIsTheWholePartWithinZeroToSeven)
{
    const struct {
        double v;
        int key;
    } cases[] = {{1.0, 1}, {2.9, 2}, {3.0, 3}, {7.99, 7}, {8.0, 0}, {-1, 0}, {M, 0}, {0.5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(statistik::wetterschluessel(c.v), c.key) << c.v;
}

// In these cases only days with weather key 1 or 2 count as dry (keys 0, 3, 4 and 5 do not), and a
// dry day with a missing value is not counted. With no counted day every figure is 0.
TEST(GrafikStatistik, HeadCountsDryWeatherDaysOnly)
{
    const struct {
        const char* name;
        QVector<double> werte;
        QVector<int> wetter;
        int twAnzahl;
        double twMax, twMin, twMit;
    } cases[] = {
        {"mixed", {10, 20, 30, M}, {1, 3, 2, 1}, 2, 30, 10, 20},
        {"no dry day shows zeros", {10, 20}, {3, 0}, 0, 0, 0, 0},
        {"dry day without value", {M, 4}, {1, 4}, 0, 0, 0, 0},
        {"negative dry values", {-6, -2, 9}, {2, 2, 5}, 2, -2, -6, -4},
    };
    for (const auto& c : cases) {
        const statistik::Kopfwerte k = statistik::kopfwerte(c.werte, c.wetter);
        EXPECT_EQ(k.twAnzahl, c.twAnzahl) << c.name;
        EXPECT_DOUBLE_EQ(k.twMaximum, c.twMax) << c.name;
        EXPECT_DOUBLE_EQ(k.twMinimum, c.twMin) << c.name;
        EXPECT_DOUBLE_EQ(k.twMittel, c.twMit) << c.name;
    }
    const statistik::Kopfwerte k = statistik::kopfwerte({10, 20, 30, M}, {1, 3, 2, 1});
    // Four texts over all values (3 present, the missing one skipped) come first, then four for
    // the dry days, each with one decimal and a comma.
    EXPECT_EQ(einzelgrafik::kopfTexte(k),
              (QStringList{"Max.: 30,0", "Min.: 10,0", "Mit.: 20,0", "Ges.Zahl: 3", "Max.: 30,0", "Min.: 10,0",
                           "Mit.: 20,0", "TW-Mes. : 2"}));
}

TEST(GrafikStatistik, CumulativeFrequencyTables)
{
    // 100 values from 0 to 16, so each of the 16 intervals is 1 wide. The first interval holds the
    // 84 values of 0.5 and the 0, 85 %. Up to bound 11, three more make 88 %; up to bound 12,
    // seven more make 95 %.
    QVector<double> schief; // 85 % in the first interval, the 90 % step inside interval 12
    for (int i = 0; i < 84; ++i)
        schief << 0.5;
    schief << 0;
    for (int i = 0; i < 3; ++i)
        schief << 11;
    for (int i = 0; i < 7; ++i)
        schief << 12;
    for (int i = 0; i < 5; ++i)
        schief << 16;
    // Bounds rise from the minimum in steps of (max − min) / K, a value on a bound counts into the
    // interval below it, and percentiles interpolate linearly. For 1..10 with K 5 the step is 1.8,
    // and 90 % lies halfway from 8.2 (80 %) to 10 (100 %), giving 9.1.
    const struct {
        const char* name;
        QVector<double> werte;
        int K;
        double G;
        QVector<double> grenze;
        QVector<int> anzahl;
        QVector<double> prozent;
        double wertBeiG, p50;
    } cases[] = {
        {"one to ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, M}, 5, 90, {2.8, 4.6, 6.4, 8.2, 10}, {2, 2, 2, 2, 2},
         {20, 40, 60, 80, 100}, 9.1, 5.5},
        {"negative values", {-10, -5, 0, 5, 10}, 4, 90, {-5, 0, 5, 10}, {2, 1, 1, 1}, {40, 60, 80, 100}, 7.5, -2.5},
        // Every value equal: zero-width intervals, every percentile is that value.
        {"all equal: zero-width intervals", {5, 5, 5}, 4, 90, {5, 5, 5, 5}, {3, 0, 0, 0}, {100, 100, 100, 100}, 5, 5},
        {"single value", {M, 7}, 3, 90, {7, 7, 7}, {1, 0, 0}, {100, 100, 100}, 7, 7},
        {"all missing", {M, M}, 3, 90, {}, {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const statistik::SummenTabelle t = statistik::SumHauf(c.werte, c.K, c.G);
        ASSERT_EQ(t.obergrenze.size(), c.grenze.size()) << c.name;
        // Bounds are sums of fractional steps, hence the tolerance.
        for (int k = 0; k < c.grenze.size(); ++k) {
            EXPECT_NEAR(t.obergrenze[k], c.grenze[k], 1e-9) << c.name << " k=" << k;
            EXPECT_EQ(t.anzahl[k], c.anzahl[k]) << c.name << " k=" << k;
            EXPECT_NEAR(t.prozent[k], c.prozent[k], 1e-9) << c.name << " k=" << k;
        }
        EXPECT_NEAR(t.pOben, c.wertBeiG, 1e-9) << c.name;
        EXPECT_NEAR(t.p50, c.p50, 1e-9) << c.name;
    }

    const statistik::SummenTabelle t = statistik::SumHauf(schief, 16, 90);
    // prozent[10] belongs to bound 11 and prozent[11] to bound 12, so 90 % lies 2/7 of the way
    // between them.
    EXPECT_NEAR(t.prozent[10], 88, 1e-9);
    EXPECT_NEAR(t.prozent[11], 95, 1e-9);
    EXPECT_NEAR(t.pOben, 11 + 2.0 / 7, 1e-9); // between the bounds of intervals 11 and 12
    EXPECT_NEAR(t.p50, 50.0 / 85, 1e-9);       // inside the first interval, from the minimum 0 to its bound 1
    EXPECT_EQ(t.kumuliert.last(), 100);
}

// Percentages at the bounds 1 to 4 rise from a minimum of 0 at 0 %. 70 % lies between 1 (50 %) and
// 2 (90 %), 20 of 40 along, giving 1.5. 40 % lies between 0 and 1, giving 0.8. 90 % is reached at
// 2 and again at 3, and the result is 3.
TEST(GrafikStatistik, PercentileTakesTheLastEnclosingSegmentFromTheMinimumOn)
{
    statistik::SummenTabelle t;
    t.basis.minimum = 0;
    t.gezaehlt = 10;
    t.obergrenze = {1, 2, 3, 4};
    t.prozent = {50, 90, 90, 100};
    const struct {
        double p, expect;
    } cases[] = {{90, 3}, {95, 3.5}, {50, 1}, {70, 1.5}, {40, 0.8}, {100, 4}};
    for (const auto& c : cases)
        EXPECT_NEAR(statistik::percentil(t, c.p), c.expect, 1e-9) << c.p;
    // Here the last segment holding 90 is the flat one from 3 to 4, and its lower end 3 is
    // expected.
    t.prozent = {50, 90, 90, 90};
    EXPECT_EQ(statistik::percentil(t, 90), 3); // a flat stretch: where it was reached last
}

// The expected numbers fit bereich = 1.2 × (maximum − min(minimum, 0)), schritte = bereich /
// schritt cut to a whole number, faktor = 1500 / bereich, and nullLage = 100 + faktor × the depth
// of a negative minimum. For -5..20 this gives 1.2 × 25 = 30, faktor 50, and zero at 100 + 5 × 50
// = 350. The maximum becomes 0 when every value is negative, and 7 for the weather key.
TEST(Einzelgrafik, ScaleRangeStepsAndZeroLine)
{
    const struct {
        const char* name;
        double mn, mx;
        bool wetter;
        double bereich, schritt;
        int schritte;
        double nullLage, maximum;
    } cases[] = {
        {"R 12 gives step 1", 0, 10, false, 12, 1, 12, 100, 10},
        {"R 250 gives step 20", 0, 250 / 1.2, false, 250, 20, 12, 100, 250 / 1.2},
        {"step above 100 cut to hundreds", 0, 1500, false, 1800, 100, 18, 100, 1500},
        {"step above 1000 cut to thousands", 0, 12000, false, 14400, 1000, 14, 100, 12000},
        {"between -5 and 20", -5, 20, false, 30, 3, 10, 5 * 50.0 + 100, 20},
        {"between -8 and -2", -8, -2, false, 9.6, 1, 9, 1350, 0},
        {"constant negative", -3, -3, false, 3.6, 1, 3, 1350, 0},
        {"weather key 1 to 7", 2, 3, true, 8.4, 1, 8, 100, 7},
        {"small values step at least 1", 0, 0.5, false, 0.6, 1, 0, 100, 0.5},
    };
    for (const auto& c : cases) {
        const einzelgrafik::Skala s = einzelgrafik::skala(c.mn, c.mx, c.wetter);
        EXPECT_NEAR(s.bereich, c.bereich, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(s.schritt, c.schritt) << c.name;
        EXPECT_EQ(s.schritte, c.schritte) << c.name;
        EXPECT_NEAR(s.nullLage, c.nullLage, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(s.maximum, c.maximum) << c.name;
        EXPECT_NEAR(s.faktor, 1500 / c.bereich, 1e-9) << c.name;
    }
    const einzelgrafik::Skala s = einzelgrafik::skala(-8, -2, false);
    // hoehe is nullLage plus value × faktor: 1350 − 8 × 156.25 = 100.
    EXPECT_EQ(einzelgrafik::hoehe(s, -8), 100); // the minimum sits on the plot's usual base
    EXPECT_EQ(einzelgrafik::hoehe(s, 0), 1350);
    // Kept out of the table above, whose faktor check divides by bereich.
    EXPECT_EQ(einzelgrafik::skala(0, 0, false).bereich, 0); // every value zero: nothing to scale
}

// The expected numbers fit a pitch of (1990 − 200) / n cut to whole units, less a 100-unit gap.
// 1790 / 7 gives 255 and bands 155 high; a single band is 1690 high. The sides keep 100 on the
// left and 200 on the right.
TEST(Multigrafik, BandsFillThePage)
{
    const QList<multigrafik::Band> sieben = multigrafik::baender(7, 2840, 1990);
    ASSERT_EQ(sieben.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(sieben[i].unten - sieben[i].oben, 155) << i;
        EXPECT_EQ(sieben[i].oben, 100 + i * 255) << i;
        EXPECT_EQ(sieben[i].links, 100);
        EXPECT_EQ(sieben[i].rechts, 2640);
    }
    const QList<multigrafik::Band> eins = multigrafik::baender(1, 2840, 1990);
    EXPECT_EQ(eins[0].unten - eins[0].oben, 1690);
    EXPECT_TRUE(multigrafik::baender(0, 2840, 1990).isEmpty());
}

// spanne is the range shown, stretched by 1.1 except in mode 2 and for cumulative frequencies, and
// faktor is 155 / spanne for a band 155 high. Mode 0 spans from zero, so 10..20 gives 1.1 × 20 =
// 22. Mode 2 uses its limits only while the values stay inside them and the lower limit is below
// the upper; otherwise it uses minimum to maximum unstretched. A user lower limit replaces the
// minimum: 1.1 × (20 − 5).
TEST(Multigrafik, BandScaleByModeSettingAndUserScale)
{
    multigrafik::Skalenzustand standard;
    multigrafik::Skalenzustand user;
    user.standard = false;
    user.untereGrenze = 5;
    user.modus = 1;
    const struct {
        const char* name;
        double mn, mx;
        GraphicSetting setting;
        bool summen;
        const multigrafik::Skalenzustand* zustand;
        double scaleMin, scaleMax, spanne;
    } cases[] = {
        {"constant positive starts at zero", 5, 5, {0, 0, 0, 0}, false, &standard, 0, 5, 5.5},
        {"mode 0 above zero spans the maximum", 10, 20, {0, 0, 0, 0}, false, &standard, 10, 20, 22},
        {"mode 1 spans minimum to maximum", 10, 20, {1, 0, 0, 0}, false, &standard, 10, 20, 11},
        {"mode 2 inside its limits", 10, 20, {2, 0, 100, 10}, false, &standard, 0, 100, 100},
        // Mode 2 keeps its unstretched span even when the values leave its limits.
        {"mode 2 outside its limits", -10, 20, {2, 0, 100, 10}, false, &standard, -10, 20, 30},
        {"mode 2 with lower above upper", 10, 20, {2, 100, 0, 10}, false, &standard, 10, 20, 10},
        {"all zero", 0, 0, {1, 0, 0, 0}, false, &standard, 0, 1, 1.1},
        {"constant negative", -4, -4, {1, 0, 0, 0}, false, &standard, -4, 0, 4.4},
        {"cumulative frequency", 3, 9, {1, 0, 0, 0}, true, &standard, 0, 100, 100},
        {"user lower limit", 1, 20, {0, 0, 0, 0}, false, &user, 5, 20, 15 * 1.1},
    };
    for (const auto& c : cases) {
        multigrafik::Band b = multigrafik::baender(7, 2840, 1990).first();
        b.minimum = c.mn;
        b.maximum = c.mx;
        multigrafik::skalieren(b, c.setting, c.summen, *c.zustand);
        EXPECT_DOUBLE_EQ(b.minimum, c.scaleMin) << c.name;
        EXPECT_DOUBLE_EQ(b.maximum, c.scaleMax) << c.name;
        EXPECT_NEAR(b.spanne, c.spanne, 1e-9) << c.name;
        EXPECT_NEAR(b.faktor, 155 / c.spanne, 1e-9) << c.name;
    }

    // Constant positive value: zero lies 5 % of the band above its bottom.
    multigrafik::Band b = multigrafik::baender(7, 2840, 1990).first();
    b.minimum = b.maximum = 5;
    multigrafik::skalieren(b, {0, 0, 0, 0}, false, standard);
    EXPECT_EQ(b.nullLage, b.unten - 8); // 0.05 x 155 = 7.75
    EXPECT_EQ(b.y(0), -b.unten + 8);
    // Mode 1: the minimum sits 5 % above the bottom as well.
    b.minimum = 10;
    b.maximum = 20;
    multigrafik::skalieren(b, {1, 0, 0, 0}, false, standard);
    // Within 1 because of rounding. 10 × 155 / 11 ≈ 140.9 is the height between the values 10 and
    // 20.
    EXPECT_NEAR(b.y(10), -b.unten + 8, 1);
    EXPECT_NEAR(b.y(20), -b.unten + 8 + 155 / 1.1, 1);
    // Cumulative frequency: 0 % on the bottom, 100 % on the top.
    multigrafik::skalieren(b, {1, 0, 0, 0}, true, standard);
    EXPECT_EQ(b.y(0), -b.unten);
    EXPECT_EQ(b.y(100), -b.oben);
}

// Mode -1 marks an unselected parameter in this test.
TEST(Grafikdaten, CurvesAreTheFirstSevenSelectedOrTheCurrentParameter)
{
    auswahl::GraphicSettings g{};
    for (auto& s : g)
        s.mode = -1;
    for (int i : {3, 9, 12, 20, 21, 40, 41, 42, 100})
        g[i].mode = 0;
    // With true, the first seven selected indices come in ascending order, dropping 42 and 100.
    // With false, only the current index 5 is returned, and none for 0 or 250.
    EXPECT_EQ(grafik::kurvenWaehlen(g, true, 5), (QList<int>{3, 9, 12, 20, 21, 40, 41}));
    EXPECT_EQ(grafik::kurvenWaehlen(g, false, 5), (QList<int>{5}));
    EXPECT_TRUE(grafik::kurvenWaehlen(g, false, 0).isEmpty());
    EXPECT_TRUE(grafik::kurvenWaehlen(g, false, 250).isEmpty());
}

TEST(Grafikdaten, DaysOfThePeriodFromDayRecords)
{
    grafik::Daten d;
    // kJahr selects the whole year: 2024 is a leap year, so it has 366 days, and February has 29.
    d.monat = grafik::kJahr;
    d.jahr = 2024;
    EXPECT_EQ(d.tage(), 366);
    EXPECT_EQ(d.titel(), QStringLiteral("2024"));
    d.monat = 2;
    EXPECT_EQ(d.tage(), 29);
    EXPECT_EQ(d.titel(), QStringLiteral("Februar 2024"));
    // Weather keys and the curve's values start as one entry per day, with every value missing.
    d.wetter.fill(0, 29);
    grafik::Kurve k;
    k.index = 12;
    k.werte.fill(M, 29);
    d.kurven << k;

    // Days 1, 2 and 4 present (the 4th written before the 2nd), a record of March ignored.
    QByteArray file;
    // Appends one raw record per day, with the weather value in parameter 1 and the curve value in
    // parameter 12.
    auto tag = [&](int day, int month, double wetter, double wert) {
        DayRecord r;
        r.setDate(QDate(2024, month, day));
        r.setParam(1, wetter);
        r.setParam(12, wert);
        file += r.toBytes();
    };
    tag(1, 2, 1, 10);
    tag(4, 2, 3.5, 40);
    tag(2, 2, 9, -2);
    tag(1, 3, 1, 99);
    // Records land by their date, not their position, and missing days up to the server's last
    // day, 10 February, bring the message. Weather values become keys the way wetterschluessel
    // cuts them: 9 gives 0 and 3.5 gives 3.
    const QStringList m = grafik::werteEintragen(d, file, QDate(2024, 2, 10));
    EXPECT_EQ(m, QStringList{QStringLiteral("Monatsdaten sind nicht vollständig !")});
    EXPECT_EQ(d.kurven[0].werte.mid(0, 5), (QVector<double>{10, -2, M, 40, M}));
    EXPECT_EQ(d.wetter.mid(0, 5), (QVector<int>{1, 0, 0, 3, 0}));

    // Days after the server's last day are simply missing.
    grafik::Daten e = d;
    // Refilled, so the copy starts without the values of the first run. With 1 February as the
    // last day, nothing is reported missing.
    e.kurven[0].werte.fill(M, 29);
    EXPECT_TRUE(grafik::werteEintragen(e, file.left(2 * DayRecord::kSize), QDate(2024, 2, 1)).isEmpty());
    // A truncated record at the end is ignored, not read past the end.
    grafik::Daten f = d;
    // One full record plus 100 bytes of the next: only the first is read, and no message results.
    EXPECT_EQ(grafik::werteEintragen(f, file.left(DayRecord::kSize + 100), QDate(2024, 2, 1)).size(), 0);
}

// uebersicht gives a header and one row per curve, the empty curve included. stufen gives a header
// and one row per interval of the chosen curve, with the running count as Summe.
TEST(Summenhaeufigkeit, GridsAndExportBlocks)
{
    summenhaeufigkeit::Tabellen t;
    t.intervalle = 5;
    t.grenze = 90;
    t.kurven << summenhaeufigkeit::Kurve{QStringLiteral("Zulauf"), statistik::SumHauf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, 90)};
    t.kurven << summenhaeufigkeit::Kurve{QStringLiteral("Leer"), statistik::SumHauf({M}, 5, 90)};
    const QList<QStringList> u = summenhaeufigkeit::uebersicht(t);
    ASSERT_EQ(u.size(), 3);
    EXPECT_EQ(u[0], (QStringList{"", "Min.", "Max.", "Mit.", "Anz.", "90 % - Wert"}));
    EXPECT_EQ(u[1], (QStringList{"Zulauf", "1,00", "10,00", "5,50", "10,00", "9,10"}));
    EXPECT_EQ(u[2][0], QStringLiteral("Leer"));
    const QList<QStringList> s = summenhaeufigkeit::stufen(t, 0);
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[0], (QStringList{"Stufe #", "Grenzwert", "Anzahl", "Summe", " % "}));
    EXPECT_EQ(s[1], (QStringList{"1", "2,8", "2", "2,0", "20,0"}));
    EXPECT_EQ(s[5], (QStringList{"5", "10,0", "2", "10,0", "100,0"}));

    // Gives 300 rows of 7 columns here. Each curve takes a block of K + 3 rows: the overview
    // header, the curve's overview row, the step header and K step rows, with the step table
    // shifted one column right.
    const QList<QStringList> g = summenhaeufigkeit::exportGrid(t);
    ASSERT_EQ(g.size(), 300);
    EXPECT_EQ(g[0].size(), 7);
    EXPECT_EQ(g[1][0], QStringLiteral("Zulauf"));
    EXPECT_EQ(g[2][1], QStringLiteral("Stufe #"));
    EXPECT_EQ(g[3][2], QStringLiteral("2,8"));
    EXPECT_EQ(g[7][5], QStringLiteral("100,0"));
    EXPECT_EQ(g[8][0], QStringLiteral("")); // block 2 starts at K + 3 = 8
    EXPECT_EQ(g[8][5], QStringLiteral("90 % - Wert"));
    EXPECT_EQ(g[9][0], QStringLiteral("Leer"));

    // Seven curves of 30 intervals fit the 300 rows: the last block ends at row 7 x 33 − 1.
    summenhaeufigkeit::Tabellen gross;
    gross.intervalle = 30;
    for (int i = 0; i < 7; ++i)
        gross.kurven << summenhaeufigkeit::Kurve{QStringLiteral("P%1").arg(i), statistik::SumHauf({1, 2, 3}, 30, 90)};
    const QList<QStringList> gg = summenhaeufigkeit::exportGrid(gross);
    // Block 7 starts at row 6 × 33, and its name row follows. Its last step row shows step 30 in
    // column 1.
    EXPECT_EQ(gg[6 * 33 + 1][0], QStringLiteral("P6"));
    EXPECT_EQ(gg[6 * 33 + 32][1], QStringLiteral("30"));
}
