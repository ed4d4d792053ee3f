// Median and upper percentile from the cumulative frequency polygon, against values worked out
// by hand, and the basic statistics of a series.
#include "calc/sumhauf.h"

#include <gtest/gtest.h>

namespace {

// -999 marks a missing day; both functions skip it, as the cases with M show.
constexpr double M = -999.0;

TEST(SumHauf, PercentilesWorkedOutByHand)
{
    struct Case {
        const char* what;
        QVector<double> werte;
        int klassen;
        double grenze;
        double p50, pOben;
    } cases[] = {
        // bounds 2 3 4 5, counts 2 1 1 1, cumulative 40 60 80 100 %
        {"odd count", {1, 2, 3, 4, 5}, 4, 90, 2.5, 4.5},
        {"missing days are skipped", {1, M, 2, 3, M, 4, 5}, 4, 90, 2.5, 4.5},
        // bounds 2 3 4, cumulative 50 75 100 %: P50 exactly on a bound
        {"even count", {4, 3, 2, 1}, 3, 90, 2.0, 3.6},
        // bounds 6 … 10, cumulative 75 75 75 75 100 %: the median lies inside the first class,
        // between the minimum and its bound
        {"ties fill the first class", {5, 5, 5, 10}, 5, 90, 5.0 + 50.0 / 75.0, 9.6},
        {"a single value", {7}, 16, 90, 7.0, 7.0},
        {"all values equal", {3, 3, 3}, 16, 90, 3.0, 3.0},
        {"all missing", {M, M, M}, 16, 90, 0.0, 0.0},
        {"no days", {}, 16, 90, 0.0, 0.0},
        {"G = 100 is the maximum", {1, 2, 3, 4, 5}, 4, 100, 2.5, 5.0},
        // bounds -2 0 2 4 6: values -4 -2 0 6 fall into classes 0 0 1 4, cumulative 50 75 75 75 100 %
        {"negative values", {-4, -2, 0, 6}, 5, 80, -2.0, 4.4},
    };
    for (const Case& c : cases) {
        const Summenhaeufigkeit t = SumHauf(c.werte, c.klassen, c.grenze);
        EXPECT_NEAR(t.p50, c.p50, 1e-9) << c.what;
        EXPECT_NEAR(t.pOben, c.pOben, 1e-9) << c.what;
    }
}

TEST(SumHauf, ClassTable)
{
    const Summenhaeufigkeit t = SumHauf({1, 2, 3, 4, 5, M}, 4, 90);
    // gezaehlt counts the five values and leaves out the M.
    EXPECT_EQ(t.gezaehlt, 5);
    EXPECT_EQ(t.obergrenze, (QVector<double>{2, 3, 4, 5}));
    EXPECT_EQ(t.anzahl, (QVector<int>{2, 1, 1, 1}));
    EXPECT_EQ(t.kumuliert, (QVector<int>{2, 3, 4, 5}));
    EXPECT_EQ(t.prozent, (QVector<double>{40, 60, 80, 100}));
}

TEST(Statistik, BasicFigures)
{
    struct Case {
        const char* what;
        QVector<double> werte;
        int anzahl;
        double minimum, maximum, summe, mittel, abweichung, verschoben;
    } cases[] = {
        {"plain", {2, M, 4, 9}, 3, 2, 9, 15, 5, 8.0 / 3.0, 15},
        {"negative minimum shifts the sum", {-2, 4}, 2, -2, 4, 2, 1, 3, 6},
        {"values beyond the start values", {150000, 120000}, 2, 120000, 150000, 270000, 135000, 15000, 270000},
        {"deep negative values", {-20000, -15000}, 2, -20000, -15000, -35000, -17500, 2500, 5000},
    };
    for (const Case& c : cases) {
        const Grundstatistik s = Statistik(c.werte);
        EXPECT_EQ(s.anzahl, c.anzahl) << c.what;
        EXPECT_DOUBLE_EQ(s.minimum, c.minimum) << c.what;
        EXPECT_DOUBLE_EQ(s.maximum, c.maximum) << c.what;
        EXPECT_DOUBLE_EQ(s.summe, c.summe) << c.what;
        EXPECT_DOUBLE_EQ(s.mittel, c.mittel) << c.what;
        EXPECT_NEAR(s.mittlereAbweichung, c.abweichung, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(s.verschobeneSumme, c.verschoben) << c.what;
    }
    // With only missing values, count and sum stay at zero.
    const Grundstatistik leer = Statistik({M, M});
    EXPECT_EQ(leer.anzahl, 0);
    EXPECT_EQ(leer.summe, 0.0);
}

} // namespace
