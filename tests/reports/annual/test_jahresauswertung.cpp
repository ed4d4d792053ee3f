// The annual evaluation on small synthetic years: day classification, exceedances, dirty and
// foreign water, running and partial years, and the year record it leaves for storing.
#include "annual_fixture.h"

#include "model/helpers.h"

#include <gtest/gtest.h>

namespace {

// 2025 is not a leap year: February has 28 days and the year 365.
constexpr int kJahr = 2025;
const QDate kJan1(kJahr, 1, 1);
const QDate kDec31(kJahr, 12, 31);

// The cases fix the dry-day rule by the key's whole-number part: 1 and 2.9 count as dry, while 3,
// 7.5, 8, the missing marker -999 and 0.5 do not.
TEST(Jahresauswertung, WeatherKeyWholeNumberPartDecidesDryDays)
{
    struct Case {
        double key;
        int dryDaysInJanuary;
    } cases[] = {{1, 31}, {2.9, 31}, {3, 0}, {7.5, 0}, {8, 0}, {-999, 0}, {0.5, 0}};
    AnnualPlant plant;
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        // Only January gets the case's key; every other month keeps the fixture's key 1.
        auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31, [&](const QDate& d, DayRecord& r) {
            if (d.month() == 1)
                r.setParam(1, c.key);
        }));
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        ASSERT_FALSE(a.fehlgeschlagen) << c.key;
        EXPECT_EQ(a.monate[0].twAnzahl, c.dryDaysInJanuary) << c.key;
        // Slot 187 counts the same dry days as twAnzahl.
        EXPECT_EQ(a.monate[0].stat.slot(187).count, c.dryDaysInJanuary) << c.key;
    }
}

// The report limits override the catalogue warnings. Parameter 36 has warnings 0 … 1, yet only 25
// counts, against BSB limit 20. NH4-N 15 is above limit 10, but whether it counts depends on
// ueberZeit: with it true the month decides (April no, May yes); with it false the temperature
// decides (13 yes, 11 no). Parameter 50 counts both sides of its 10 … 20 band.
TEST(Jahresauswertung, ExceedancesUseReportLimitsAndMonitoringWindow)
{
    struct Case {
        const char* name;
        int param;
        int month;
        double value;
        double temperature;
        bool ueberZeit;
        int exceedances;
    } cases[] = {
        {"BSB above BSB-Limit", 36, 3, 25, -999, true, 1},
        {"BSB above its warning limit only", 36, 3, 5, -999, true, 0},
        {"NH4 in April outside the month window", 42, 4, 15, -999, true, 0},
        {"NH4 in May inside the month window", 42, 5, 15, -999, true, 1},
        {"NH4 in April on a warm day", 42, 4, 15, 13, false, 1},
        {"NH4 in July on a cold day", 42, 7, 15, 11, false, 0},
        {"ordinary above upper warning", 50, 2, 25, -999, true, 1},
        {"ordinary below lower warning", 50, 2, 5, -999, true, 1},
        {"ordinary inside warning", 50, 2, 15, -999, true, 0},
    };
    AnnualPlant plant;
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31, [&](const QDate& d, DayRecord& r) {
            // Only the 10th of the case's month gets the value and the temperature; -999 marks the
            // temperature as missing in the cases decided by month.
            if (d == QDate(kJahr, c.month, 10)) {
                r.setParam(c.param, c.value);
                r.setParam(5, c.temperature);
            }
        }));
        in.grenzen.ueberZeit = c.ueberZeit;
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        EXPECT_EQ(a.monate[c.month - 1].stat.slot(c.param).exceedances, c.exceedances) << c.name;
        // With a single value in the whole year, the year's exceedance count equals the month's.
        EXPECT_EQ(a.summen.slot(c.param).exceedances, c.exceedances) << c.name;
    }
}

TEST(Jahresauswertung, EqualMinimumAndMaximumKeepTheFirstDay)
{
    AnnualPlant plant;
    ScriptedPrompt prompt;
    // The ties 12 on the 3rd and 7th and 18 on the 9th and 20th give minDay 3 and maxDay 9. The
    // mean is (12+12+18+18+15) / 5 = 15.
    const auto values = std::map<int, double>{{3, 12}, {7, 12}, {9, 18}, {20, 18}, {25, 15}};
    auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31, [&](const QDate& d, DayRecord& r) {
        if (d.month() == 1 && values.count(d.day()))
            r.setParam(50, values.at(d.day()));
    }));
    const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
    const ParamStat& jan = a.monate[0].stat.slot(50);
    EXPECT_EQ(jan.minDay, 3);
    EXPECT_EQ(jan.maxDay, 9);
    EXPECT_EQ(jan.count, 5);
    EXPECT_DOUBLE_EQ(jan.mean, 15.0);
    EXPECT_DOUBLE_EQ(a.summen.slot(50).minimum, 12.0);
    EXPECT_DOUBLE_EQ(a.summen.slot(50).maximum, 18.0);
    // A month without a value keeps the empty markers; the year ignores it.
    EXPECT_EQ(a.monate[1].stat.slot(50), ParamStat{});
}

// Meter readings lie far above the empty record's 99999: month and year take them as they are.
TEST(Jahresauswertung, LargeValuesBoundMonthAndYear)
{
    AnnualPlant plant;
    ScriptedPrompt prompt;
    auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31, [&](const QDate& d, DayRecord& r) {
        if (d.month() <= 2)
            r.setParam(50, 2000000.0 + d.dayOfYear() * 100.0);
    }));
    const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
    const ParamStat& jan = a.monate[0].stat.slot(50);
    EXPECT_DOUBLE_EQ(jan.minimum, 2000100.0);
    EXPECT_EQ(jan.minDay, 1);
    EXPECT_DOUBLE_EQ(jan.maximum, 2003100.0);
    EXPECT_DOUBLE_EQ(a.summen.slot(50).minimum, 2000100.0);
    EXPECT_DOUBLE_EQ(a.summen.slot(50).maximum, 2000000.0 + QDate(kJahr, 2, 28).dayOfYear() * 100.0); // 2025: no 29th
    // The year count is 31 + 28 = 59.
    EXPECT_EQ(a.summen.slot(50).count, a.monate[0].stat.slot(50).count + a.monate[1].stat.slot(50).count);
}

TEST(Jahresauswertung, RunningYearStopsAtTheLastDataDay)
{
    AnnualPlant plant;
    ScriptedPrompt prompt;
    // Days run only to 15 June, and letzterTag says the same, so the year is treated as still
    // running.
    auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, QDate(kJahr, 6, 15)));
    in.letzterTag = QDate(kJahr, 6, 15);
    const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
    ASSERT_FALSE(a.fehlgeschlagen);
    EXPECT_EQ(a.letzterMonat, 6);
    EXPECT_EQ(a.monate.size(), 6);
    EXPECT_EQ(a.monate[5].twAnzahl, 15);
    // June holds 15 dry days at 100 m³, so 15 × 100 = 1500. The year figure stays 0 because the
    // year is incomplete.
    EXPECT_DOUBLE_EQ(a.monate[5].schmutzwasser, 1500.0); // projected on the 15 days held
    EXPECT_DOUBLE_EQ(a.jahresschmutzwasser, 0.0);
    EXPECT_TRUE(enthaelt(prompt.messages, QStringLiteral("Monatsdaten 6/2025 nicht vollständig")));
    EXPECT_TRUE(enthaelt(prompt.messages, QStringLiteral("Jahresschmutzwasserberechnung wird nicht durchgeführt")));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Temporärer Jahresbericht erzeugt. Letzter Monat=6")));
    // Months after the last data day cannot have monthly results and are not asked for.
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Fremdwasserwerte : Monatsdatei für Monat(e) 1,2,3,4,5,6, fehlt!")));
}

TEST(Jahresauswertung, LogbookStartingWithinTheYearOrWithAGapIsEvaluated)
{
    struct Case {
        const char* name;
        QDate first;
        int skipMonth; // 0: none
        int daysHeld;
    } cases[] = {
        {"first year from 15 March", QDate(kJahr, 3, 15), 0, 292},
        {"July missing", kJan1, 7, 365 - 31},
    };
    AnnualPlant plant;
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        QVector<DayRecord> days;
        for (const DayRecord& r : AnnualPlant::tage(c.first, kDec31))
            if (r.date()->month() != c.skipMonth)
                days.append(r);
        auto in = plant.eingaben(kJahr, days);
        in.ersterTag = c.first;
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        ASSERT_FALSE(a.fehlgeschlagen) << c.name;
        EXPECT_EQ(a.letzterMonat, 12) << c.name;
        EXPECT_EQ(a.summen.slot(11).count, c.daysHeld) << c.name;
        // At 100 m³ per dry day, the annual dirty water is 100 × days held.
        EXPECT_DOUBLE_EQ(a.jahresschmutzwasser, 100.0 * c.daysHeld) << c.name;
        EXPECT_EQ(a.summen.slot(181).count, c.daysHeld) << c.name;
    }
    ScriptedPrompt prompt;
    auto in = plant.eingaben(kJahr, AnnualPlant::tage(QDate(kJahr, 3, 15), kDec31));
    in.ersterTag = QDate(kJahr, 3, 15);
    const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
    // 15 … 31 March is 17 days × 100 = 1700.
    EXPECT_DOUBLE_EQ(a.monate[2].schmutzwasser, 1700.0); // the 17 days of March held
    EXPECT_DOUBLE_EQ(a.monate[0].schmutzwasser, 0.0);
}

TEST(Jahresauswertung, DamagedOrMissingYearFileFailsWithItsOwnMessage)
{
    AnnualPlant plant;
    struct Case {
        const char* name;
        std::function<void(JahresEingaben&)> damage;
        QString message;
    } cases[] = {
        {"no year file", [](JahresEingaben& in) { in.jahresdateiVorhanden = false; in.jahresdateiPfad = QStringLiteral("/x/JAHRDAT.ZZZ"); },
         QStringLiteral("Jahr_berechnen : Jahresdatei /x/JAHRDAT.ZZZ nicht gefunden !")},
        {"day twice", [](JahresEingaben& in) { in.tage.insert(40, in.tage.at(40)); },
         QStringLiteral("Jahr_berechnen : Jahresdatei ist nicht kontinuierlich !")},
        {"year after the logbook", [](JahresEingaben& in) { in.letzterTag = QDate(kJahr - 1, 12, 31); },
         QStringLiteral("Für 2025 enthält das Tagebuch keine Tage !")},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31));
        c.damage(in);
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        EXPECT_TRUE(a.fehlgeschlagen) << c.name;
        EXPECT_EQ(a.letzterMonat, 0) << c.name;
        EXPECT_TRUE(prompt.messages.contains(c.message)) << c.name << ": " << prompt.messages.join('|').toStdString();
        // A failed year stops before any month is read, so no month read error follows the
        // message.
        EXPECT_FALSE(enthaelt(prompt.messages, QStringLiteral("Fehler beim Lesen von Monat"))) << c.name;
    }
}

// February is all wet (key 4), and March is dry but has no inflow value. February's dirty water
// comes from the monthly result (5000, flagged as taken from it); without a monthly result it is 0
// and the message asks for the monthly report.
TEST(Jahresauswertung, DirtyWaterOfWetAndInflowlessMonths)
{
    AnnualPlant plant;
    MonthResult feb;
    feb.monatsschmutzwasser = 5000;
    feb.twMaxZulauf3 = 300;
    struct Case {
        const char* name;
        std::optional<MonthResult> februaryResult;
        double dirtyWater;
        bool fromMonthlyReport;
        QString message;
    } cases[] = {
        {"all wet, monthly result", feb, 5000, true, {}},
        {"all wet, no monthly result", std::nullopt, 0, false,
         QStringLiteral("Jahresbericht, Schmutzwasserberechnung : Keine TW-Tage !\r\nMonatsdatei für Monat Februar fehlt!\r\n"
                        "Bitte erst einen Monatsbericht erstellen.")},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31, [](const QDate& d, DayRecord& r) {
            if (d.month() == 2)
                r.setParam(1, 4);
            if (d.month() == 3)
                r.setParam(11, kMissing); // dry days without inflow
        }));
        in.monatsergebnis[1] = c.februaryResult;
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        EXPECT_DOUBLE_EQ(a.monate[1].schmutzwasser, c.dirtyWater) << c.name;
        EXPECT_EQ(a.swAusMonatsbericht[1], c.fromMonthlyReport) << c.name;
        if (!c.message.isEmpty())
            EXPECT_TRUE(prompt.messages.contains(c.message)) << c.name;
        EXPECT_DOUBLE_EQ(a.monate[2].schmutzwasser, 0.0) << c.name;
        ParamStat zero;
        zero.minimum = zero.maximum = 0.0;
        // A dry month without inflow records 0 as both minimum and maximum in slot 187, not the
        // empty markers.
        EXPECT_EQ(a.monate[2].stat.slot(187), zero) << c.name;
    }
}

// The share is weighted by the monthly amounts over the inflow figures: (300 + 100) / (1000 +
// 1000) = 20 %. The cases also cover 3000 / 1000 = 300 %, which gives 0 with a message, no monthly
// results, which gives 0 with a message, and a pumping station, which gives 0 and no foreign-water
// messages at all.
TEST(Jahresauswertung, ForeignWaterShareIsWeightedByTheDayInflows)
{
    AnnualPlant plant;
    struct Case {
        const char* name;
        bool pumpstation;
        double menge1, zulauf1, menge2, zulauf2;
        double share;
        bool message;
    } cases[] = {
        {"two months", false, 300, 1000, 100, 1000, 20.0, false},
        {"share above 100", false, 3000, 1000, 0, 0, 0.0, true},
        {"no monthly result", false, -1, 0, -1, 0, 0.0, true},
        {"pumping station", true, 300, 1000, 100, 1000, 0.0, false},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31));
        in.pumpstation = c.pumpstation;
        for (int m = 0; m < 12; ++m) {
            // A negative menge1 marks the case with no monthly results: the loop stops before
            // setting any month.
            if (c.menge1 < 0)
                break;
            MonthResult r;
            r.fremdwasserProzent = 10.0 + m;
            // Only January and February carry an amount and an inflow. Every other month has 0 for
            // both, so it adds nothing, whatever its fremdwasserProzent.
            r.fremdwasserMenge = m == 0 ? c.menge1 : m == 1 ? c.menge2 : 0.0;
            r.zulaufAmMinimumTag = m == 0 ? c.zulauf1 : m == 1 ? c.zulauf2 : 0.0;
            in.monatsergebnis[m] = r;
        }
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        EXPECT_DOUBLE_EQ(a.jahresfremdwasser, c.share) << c.name;
        EXPECT_DOUBLE_EQ(a.summen.slot(185).mean, c.share) << c.name;
        EXPECT_EQ(enthaelt(prompt.messages, QStringLiteral("Das Jahresfremdwasser")), c.message) << c.name;
        if (c.pumpstation)
            EXPECT_FALSE(enthaelt(prompt.messages, QStringLiteral("Fremdwasserwerte"))) << c.name;
    }
}

// The record stored with "WJ" is complete when the evaluation ends: the derived year figures
// do not wait for a page to draw their column.
TEST(Jahresauswertung, YearRecordCarriesDerivedFiguresForEveryColumn)
{
    // April (30 days) is wet, and parameter 60 is negative all year.
    AnnualPlant plant;
    ScriptedPrompt prompt;
    auto in = plant.eingaben(kJahr, AnnualPlant::tage(kJan1, kDec31, [](const QDate& d, DayRecord& r) {
        if (d.month() == 4)
            r.setParam(1, 5); // April wet: no dry-weather inflow, left out of the daily mean
        r.setParam(60, d.month() == 1 ? -50.0 : -1.0);
    }));
    const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
    const YearStatistics& y = a.summen;
    // Slot 183 holds the annual dirty water, 365 × 100, even with April wet.
    EXPECT_DOUBLE_EQ(y.slot(183).sum, a.jahresschmutzwasser);
    EXPECT_DOUBLE_EQ(a.jahresschmutzwasser, 365 * 100.0);
    EXPECT_EQ(a.monateOhneTwDaten, 1);
    // Eleven months of 100 m³/d each; the sum of the monthly values stays in the sum field.
    EXPECT_DOUBLE_EQ(y.slot(186).sum, 1100.0);
    EXPECT_DOUBLE_EQ(y.slot(186).mean, 100.0);
    EXPECT_DOUBLE_EQ(y.slot(182).sum, 365 * 100.0);
    // Slot 181 counts 365 − 30 = 335 dry days, and slot 182 sums the full inflow.
    EXPECT_EQ(y.slot(181).count, 365 - 30);
    EXPECT_DOUBLE_EQ(y.slot(184).maximum, 100.0);
    EXPECT_DOUBLE_EQ(y.slot(60).mean, 0.0); // Abbau4: a negative mean is no efficiency
    // A slot the evaluation never fills stays the empty ParamStat; the bytes must then read back
    // equal to the whole record.
    EXPECT_EQ(y.slot(250), ParamStat{});
    const auto back = YearStatistics::fromBytes(y.toBytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, y);
}

TEST(Jahresauswertung, MonthStatisticsRecordRoundTrip)
{
    MonthStatistics m;
    m.stat.slot(11).sum = 1234.5;
    m.twAnzahl = 17;
    m.zulaufSumme = 3100;
    m.schmutzwasser = 2900.25;
    m.maxTwZulauf = 130;
    const QByteArray b = m.toBytes();
    ASSERT_EQ(b.size(), MonthStatistics::kSize);
    // twAnzahl 17 is expected at byte offset 11132 of the record.
    EXPECT_EQ(static_cast<uint8_t>(b.at(11132)), 17);
    EXPECT_EQ(MonthStatistics::fromBytes(b), m);
    // A truncated buffer must be rejected.
    EXPECT_FALSE(MonthStatistics::fromBytes(b.left(11156)));
}

} // namespace
