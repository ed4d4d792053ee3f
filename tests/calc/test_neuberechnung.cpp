// Recomputing and checking a stretch of the logbook, as the data server runs them.
#include "calc/Neuberechnung.h"

#include <gtest/gtest.h>

using namespace formel;

// As in the other tests, this lets gtest print QString values in its failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

// 1 meter reading, 2 daily amount from the meter (reset-aware), 3 monthly total of 2,
// 5 concentration, 4 load = amount × concentration / 1000.
FormulaSet anlage()
{
    FormulaSet s;
    // Parameters 1 and 5 have no formula: they are entered values that the formulas read.
    s.setParameter(1, QString(), false);
    s.setParameter(5, QString(), false);
    s.setParameter(3, QStringLiteral("$FS00002*1$"), false); // before its source: needs a second pass
    s.setParameter(2, QStringLiteral("$FD00001*1$"), false);
    s.setParameter(4, QStringLiteral("$FW00002*W00005/1000$"), false);
    // Parameter 3 is listed before parameter 2, and parameter 5 before 4.
    s.reihenfolge = {1, 3, 2, 5, 4};
    return s;
}

DayRecord tag(QDate d, double zaehler, double konz)
{
    // The day holds only the meter reading and the concentration; the computed parameters start
    // unset.
    DayRecord r;
    r.setDate(d);
    r.setParam(1, zaehler);
    r.setParam(5, konz);
    return r;
}

} // namespace

TEST(Neuberechnung, ChainsDaysAndReportsOnlyChangedOnes)
{
    const FormulaSet f = anlage();
    // The previous day gives the first day in the list a meter reading and a total to build on:
    // 1000 and 500.
    DayRecord vortag = tag(QDate(2024, 3, 29), 1000, 10);
    vortag.setParam(3, 500);
    std::vector<DayRecord> tage = {
        tag(QDate(2024, 3, 30), 1100, 20), tag(QDate(2024, 3, 31), 1250, 30), tag(QDate(2024, 4, 1), 1300, 40),
        tag(QDate(2024, 4, 2), 20, 50), // meter replaced
        tag(QDate(2024, 4, 4), 70, 60), // 3 April is not in the logbook
    };
    // Every day is new, so all five indices come back as changed.
    auto e = neuberechnen(tage, &vortag, f);
    EXPECT_EQ(e.geaendert, (std::vector<int>{0, 1, 2, 3, 4}));
    struct Soll {
        double menge, summe, fracht;
    };
    // Traced: 30 March: 1100−1000 = 100, total 600, load 100·20/1000 = 2. 31 March: 150, 750, 4.5.
    // 1 April: a new month, so 50, 50, 2. 2 April: the reading 20 is below 1300, so the amount is
    // 20 and the total 70. 4 April follows a gap, and all three values are 0.
    const Soll soll[] = {{100, 600, 2}, {150, 750, 4.5}, {50, 50, 2}, {20, 70, 1}, {0, 0, 0}};
    for (size_t i = 0; i < tage.size(); ++i) {
        EXPECT_DOUBLE_EQ(tage[i].param(2), soll[i].menge) << i;
        EXPECT_DOUBLE_EQ(tage[i].param(3), soll[i].summe) << i;
        EXPECT_DOUBLE_EQ(tage[i].param(4), soll[i].fracht) << i;
    }

    // A second run finds nothing to write.
    e = neuberechnen(tage, &vortag, f);
    EXPECT_TRUE(e.geaendert.empty());

    // An entered value changes: that day and the running totals after it are written again.
    tage[1].setParam(1, 1260);
    e = neuberechnen(tage, &vortag, f);
    // Day 4 does not appear because the gap before it cuts it off from the earlier days.
    EXPECT_EQ(e.geaendert, (std::vector<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(tage[1].param(3), 760);
    // 1300 − 1260 = 40.
    EXPECT_DOUBLE_EQ(tage[2].param(2), 40); // 1 April starts a new month total
    EXPECT_DOUBLE_EQ(tage[2].param(3), 40);
    EXPECT_DOUBLE_EQ(tage[3].param(3), 60);
}

TEST(Neuberechnung, LockedDaysKeepTheirValuesButServeAsPreviousDay)
{
    const FormulaSet f = anlage();
    std::vector<DayRecord> tage = {tag(QDate(2024, 5, 1), 100, 1), tag(QDate(2024, 5, 2), 150, 1),
                                   tag(QDate(2024, 5, 3), 170, 1)};
    // Marking the lock element locks the day; the 999 is set by hand to see whether the lock keeps
    // it.
    tage[1].v[DayRecord::kLockElement] = DayRecord::kLockMarker;
    tage[1].setParam(3, 999);
    const DayRecord gesperrt = tage[1];
    const auto e = neuberechnen(tage, nullptr, f);
    EXPECT_EQ(e.gesperrt, 1);
    EXPECT_EQ(e.geaendert, (std::vector<int>{0, 2}));
    EXPECT_EQ(tage[1], gesperrt);
    // The locked day is not recomputed, yet it is the next day's previous day: 999 plus 170 − 150
    // = 20.
    EXPECT_DOUBLE_EQ(tage[2].param(3), 999 + 20);

    NeuberechnungOptionen alle;
    alle.gesperrteAuslassen = false;
    neuberechnen(tage, nullptr, f, alle);
    // Without skipping, the locked day is recomputed: the first day has no previous day and its
    // total is 0, so the total is 150 − 100 = 50.
    EXPECT_DOUBLE_EQ(tage[1].param(3), 50);
}

TEST(Neuberechnung, MessagesAreCollectedOncePerParameter)
{
    FormulaSet f;
    // W00300 reads outside the values of a day; formula 8 has a comparison part that cannot be
    // used.
    f.setParameter(7, QStringLiteral("$FW00300+1$"), false);
    f.setParameter(8, QStringLiteral("$FV00001*1|2$"), false);
    f.reihenfolge = {7, 8};
    std::vector<DayRecord> tage = {tag(QDate(2024, 5, 1), 1, 1), tag(QDate(2024, 5, 2), 1, 1)};
    // Both formulas fail on each of the two days, yet each parameter's message appears only once.
    const auto e = neuberechnen(tage, nullptr, f);
    EXPECT_EQ(e.meldungen, (QStringList{QStringLiteral("Wert 7: Index für Berechnung überschreitet Feldgröße !"),
                                        QStringLiteral("Wert 8: Fehlerhafter Vergleichsstring in Vergleichsberechnung !")}));
}

TEST(Pruefung, ListsLimitViolationsAndStaleComputedValues)
{
    const FormulaSet f = anlage();
    GrenzwertTabelle g;
    // The third and fourth numbers are the limits and the last two the warning limits, as the
    // messages below show.
    g.setzen(1, QStringLiteral("Zählerstand"), 0, 100000, 0, 100000);
    // The trailing spaces of the name do not appear in the message.
    g.setzen(5, QStringLiteral("CSB Zulauf  "), 0, 1000, 5, 800);
    g.setzen(4, QString(), 0, 10, 0, 10);

    std::vector<DayRecord> tage = {tag(QDate(2024, 6, 1), 100, 2), tag(QDate(2024, 6, 2), 200, 1200.5)};
    neuberechnen(tage, nullptr, f);
    // 900 is within the limits 0 to 1000 but above the warning limit 800, so it gives a warning
    // message only.
    tage[0].setParam(5, 900);
    tage[1].setParam(3, 12);          // stale running total
    tage[1].setParam(5, kMissing);    // missing is never outside a limit
    tage[1].setParam(4, 0.5);         // stale load

    const auto e = pruefen(tage, nullptr, f, g);
    // Numbers are printed with a decimal comma. The stored total 12 differs from the recomputed 0
    // + 200 − 100 = 100. The load cannot be recomputed without a concentration, so it is shown as
    // missing.
    EXPECT_EQ(e.befunde,
              (QStringList{
                  QStringLiteral("01.06.2024  Wert 5 (CSB Zulauf) = 900 liegt außerhalb der Warngrenzen von 5 bis 800 !"),
                  QStringLiteral("02.06.2024  Wert 3: gespeichert 12, neu berechnet 100"),
                  QStringLiteral("02.06.2024  Wert 4: gespeichert 0,5, neu berechnet fehlt"),
              }));

    tage[1].setParam(5, 1000.5);
    const auto h = pruefen(tage, nullptr, f, g);
    // 1000.5 breaks the limit itself. The load becomes 100 · 1000.5 / 1000 = 100.05.
    EXPECT_TRUE(h.befunde.contains(
        QStringLiteral("02.06.2024  Wert 5 (CSB Zulauf) = 1000,5 liegt nicht innerhalb der Grenzen von 0 bis 1000 !")));
    EXPECT_TRUE(h.befunde.contains(QStringLiteral("02.06.2024  Wert 4: gespeichert 0,5, neu berechnet 100,05")));
}

TEST(Pruefung, ACleanLogbookHasNoFindings)
{
    const FormulaSet f = anlage();
    GrenzwertTabelle g;
    g.setzen(5, QStringLiteral("CSB"), 0, 1000, 0, 1000);
    std::vector<DayRecord> tage;
    // The 40 days cross the end of January, so the month change of the total is checked as well.
    for (int i = 0; i < 40; ++i)
        tage.push_back(tag(QDate(2024, 1, 1).addDays(i), 1000 + i * 13.7, 300 + i));
    neuberechnen(tage, nullptr, f);
    EXPECT_TRUE(pruefen(tage, nullptr, f, g).befunde.isEmpty());
}
