// Official inspection results judged as the water authority does: the 4-of-5 rule, the limit's
// significant digits, COD through the TOC, the nitrogen window; and the effluent values a day
// holds above their permit value.
#include "calc/ueberwachung.h"
#include "model/inifile.h"
#include "model/roleindices.h"

#include <gtest/gtest.h>

using namespace ueberwachung;

namespace {

// TOC gets no limit here, which the cases with TOC rely on.
Grenzwerte limits()
{
    Grenzwerte g;
    g.limit[int(Parameter::BSB5)] = 18.0;
    g.limit[int(Parameter::CSB)] = 90.0;
    g.limit[int(Parameter::NH4N)] = 10.0;
    g.limit[int(Parameter::NGes)] = 18.0;
    g.limit[int(Parameter::PGes)] = 2.0;
    return g;
}

// Results of one parameter, newest last, two months apart ending on 1 July 2026.
std::vector<Befund> series(Parameter p, std::initializer_list<double> values)
{
    std::vector<Befund> out;
    // Five values, for example, start on 1 July 2025; the ids count up from 1.
    QDate d = QDate(2026, 7, 1).addMonths(-2 * int(values.size() - 1));
    for (double v : values) {
        // The temperature is left empty and no extra data is given.
        out.push_back({qint64(out.size() + 1), d, p, v, Probenart::QualifizierteStichprobe, std::nullopt, {}});
        d = d.addMonths(2);
    }
    return out;
}

} // namespace

TEST(Ueberwachung, FourOfFiveRuleOnTheNewestResult)
{
    struct Case {
        const char* name;
        std::vector<Befund> results;
        Urteil expected;
        double percent;
    };
    auto oldFirst = series(Parameter::BSB5, {12, 14, 15, 20});
    // This result is more than three years older than the newest one, 1 July 2026, so it does not
    // count; only three earlier results remain.
    oldFirst.insert(oldFirst.begin(), {9, QDate(2023, 6, 30), Parameter::BSB5, 12, Probenart::QualifizierteStichprobe, {}, {}});
    auto onlyOneEarlier = series(Parameter::BSB5, {14, 20});
    // The result from 2020 is too old, which leaves a single earlier result.
    onlyOneEarlier.insert(onlyOneEarlier.begin(), {9, QDate(2020, 1, 1), Parameter::BSB5, 12, Probenart::QualifizierteStichprobe, {}, {}});
    const Case cases[] = {
        {"four within, one above", series(Parameter::BSB5, {12, 14, 15, 16, 20}), Urteil::EingehaltenNach4aus5, 0},
        {"exactly 100 % over", series(Parameter::BSB5, {12, 14, 15, 16, 36}), Urteil::EingehaltenNach4aus5, 0},
        {"more than 100 % over", series(Parameter::BSB5, {12, 14, 15, 16, 37}), Urteil::NichtEingehalten, 105.5556},
        {"two of five above", series(Parameter::BSB5, {12, 14, 15, 19, 20}), Urteil::NichtEingehalten, 11.1111},
        {"only one earlier result within three years", onlyOneEarlier, Urteil::NichtEingehalten, 11.1111},
        {"result older than three years ignored", oldFirst, Urteil::NichtEingehalten, 11.1111},
        {"18,4 meets 18 at two significant digits", series(Parameter::BSB5, {18.4}), Urteil::Eingehalten, 0},
        {"18,5 rounds to 19", series(Parameter::BSB5, {18.5}), Urteil::NichtEingehalten, 5.5556},
        {"P limit 2 keeps one decimal: 2,04 meets", series(Parameter::PGes, {2.04}), Urteil::Eingehalten, 0},
        {"P limit 2 keeps one decimal: 2,05 misses", series(Parameter::PGes, {2.05}), Urteil::NichtEingehalten, 5},
        {"NH4-N in March not assessed", {{1, QDate(2026, 3, 10), Parameter::NH4N, 25, Probenart::Mischprobe2h, 15.0, {}}},
         Urteil::NichtBewertet, 0},
        {"NH4-N in June assessed", {{1, QDate(2026, 6, 10), Parameter::NH4N, 25, Probenart::Mischprobe2h, 15.0, {}}},
         Urteil::NichtEingehalten, 150},
        {"TOC alone has no limit", series(Parameter::TOC, {40}), Urteil::NichtBewertet, 0},
    };
    for (const Case& c : cases) {
        // One judgement comes back for each result.
        const auto b = bewerten(c.results, limits());
        ASSERT_EQ(b.size(), c.results.size()) << c.name;
        EXPECT_EQ(b.back().urteil, c.expected) << c.name;
        EXPECT_NEAR(b.back().ueberschreitungProzent, c.percent, 1e-3) << c.name;
    }
}

TEST(Ueberwachung, RuleNamesTheResultsItLookedAt)
{
    // The newest value, 20, is above 18, and six results span ten months.
    auto r = series(Parameter::BSB5, {11, 12, 14, 15, 16, 20});
    std::reverse(r.begin(), r.end()); // the input order does not matter, the dates do
    const auto b = bewerten(r, limits());
    EXPECT_EQ(b.front().urteil, Urteil::EingehaltenNach4aus5);
    // The numbers are positions in the reversed input, not ids: 4, 3, 2, 1 hold 12, 14, 15, 16.
    // The oldest result, 11, is not needed.
    EXPECT_EQ(b.front().betrachtet, (std::vector<int>{4, 3, 2, 1})); // 12, 14, 15, 16, oldest first
    for (size_t i = 1; i < b.size(); ++i)
        EXPECT_EQ(b[i].urteil, Urteil::Eingehalten);
}

TEST(Ueberwachung, NitrogenWindowByTemperature)
{
    Grenzwerte g = limits();
    g.nachMonaten = false;
    // Here the temperature decides instead of the month: nitrogen is assessed only at 12 °C and
    // above.
    g.temperatur = 12.0;
    const std::vector<Befund> r = {
        {1, QDate(2026, 7, 1), Parameter::NH4N, 25, Probenart::Mischprobe2h, 10.0, {}},
        {2, QDate(2026, 1, 5), Parameter::NH4N, 25, Probenart::Mischprobe2h, 12.0, {}},
        {3, QDate(2026, 1, 6), Parameter::NGes, 25, Probenart::Mischprobe2h, std::nullopt, {}},
        {4, QDate(2026, 1, 7), Parameter::CSB, 95, Probenart::Mischprobe2h, 5.0, {}},
    };
    const auto b = bewerten(r, g);
    EXPECT_EQ(b[0].urteil, Urteil::NichtBewertet) << "10 °C";
    EXPECT_EQ(b[1].urteil, Urteil::NichtEingehalten) << "at the threshold";
    EXPECT_EQ(b[2].urteil, Urteil::NichtEingehalten) << "temperature unknown: the limit counts";
    EXPECT_EQ(b[3].urteil, Urteil::NichtEingehalten) << "temperature is for nitrogen only";
}

TEST(Ueberwachung, CodMetThroughTocOfTheSameSample)
{
    const QDate d(2026, 4, 2);
    auto sample = [&](Parameter p, double v, Probenart k, QDate day) {
        // The id is 0 and no temperature is set; the tests here look only at the day and the
        // sample kind.
        return Befund{0, day, p, v, k, std::nullopt, {}};
    };
    struct Case {
        const char* name;
        std::vector<Befund> results;
        Urteil expected;
    };
    const Case cases[] = {
        {"COD 95 with TOC 22", {sample(Parameter::CSB, 95, Probenart::Mischprobe2h, d), sample(Parameter::TOC, 22, Probenart::Mischprobe2h, d)},
         Urteil::Eingehalten},
        {"TOC 23 does not help", {sample(Parameter::CSB, 95, Probenart::Mischprobe2h, d), sample(Parameter::TOC, 23, Probenart::Mischprobe2h, d)},
         Urteil::NichtEingehalten},
        {"TOC of another day", {sample(Parameter::CSB, 95, Probenart::Mischprobe2h, d), sample(Parameter::TOC, 22, Probenart::Mischprobe2h, d.addDays(1))},
         Urteil::NichtEingehalten},
        {"TOC of another sample", {sample(Parameter::CSB, 95, Probenart::Mischprobe2h, d), sample(Parameter::TOC, 22, Probenart::Mischprobe24h, d)},
         Urteil::NichtEingehalten},
    };
    for (const Case& c : cases) {
        const auto b = bewerten(c.results, limits());
        EXPECT_EQ(b[0].urteil, c.expected) << c.name;
        // ueberToc is set only when the COD was met through the TOC.
        EXPECT_EQ(b[0].ueberToc, c.expected == Urteil::Eingehalten) << c.name;
    }
}

TEST(Ueberwachung, SignificantDigitsOfTheLimit)
{
    // The number of decimals kept for each limit: 18 and 100 keep none, 2 and 1.5 keep one, 0.5
    // keeps two, 0.05 keeps three.
    const std::tuple<double, int> cases[] = {{18, 0}, {90, 0}, {2, 1}, {0.5, 2}, {1.5, 1}, {100, 0}, {0.05, 3}};
    for (const auto& [limit, decimals] : cases)
        EXPECT_EQ(stellen(limit), decimals) << limit;
    EXPECT_DOUBLE_EQ(gerundet(0.504, 0.5), 0.5);
    // At the limit 0.5, values round to two decimals: 0.504 → 0.5 and 0.505 → 0.51.
    EXPECT_DOUBLE_EQ(gerundet(0.505, 0.5), 0.51);
}

TEST(Ueberwachung, EffluentValuesOfADayAboveTheirPermitValue)
{
    RoleIndices roles;
    // Every role is set to 0 first; only the concentrations of CSB and NH4-N and the CSB load are
    // mapped to day parameters.
    roles.fillAll(0);
    roles.mesAbl[RoleIndices::CSB - 1] = 36;
    roles.mesAbl[RoleIndices::NH4N - 1] = 42;
    roles.fraAbl[RoleIndices::FraCSB - 1] = 143;
    const int tempIndex = 5;
    DayRecord day;
    day.setDate(QDate(2026, 12, 12));
    day.setParam(36, 97.0);
    day.setParam(42, 20.0);  // December: outside the nitrogen months
    day.setParam(143, 500.0); // a load is never compared with a permit value
    // In December with assessment by month, only CSB 97 above 90 counts; the message shows the
    // limit, the value and the date.
    auto found = ueberschreitungen(day, roles, limits(), tempIndex);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text(), QStringLiteral("Überwachungswert CSB 90 mg/l überschritten: 97 mg/l am 12.12.2026"));

    Grenzwerte byTemperature = limits();
    byTemperature.nachMonaten = false;
    day.setParam(tempIndex, 13.0);
    // At 13 °C the nitrogen window is open, so NH4-N 20 above 10 is reported too.
    EXPECT_EQ(ueberschreitungen(day, roles, byTemperature, tempIndex).size(), 2u);
    // With 42 as the last argument, one finding is left.
    EXPECT_EQ(ueberschreitungen(day, roles, byTemperature, tempIndex, 42).size(), 1u);
    day.setParam(tempIndex, 10.0);
    // At 10 °C nitrogen is not assessed again, which leaves only the CSB finding.
    EXPECT_EQ(ueberschreitungen(day, roles, byTemperature, tempIndex).size(), 1u);
    // 90.4 rounds to 90 at zero decimals, so there is no finding.
    day.setParam(36, 90.4); // meets 90 at its digits
    EXPECT_TRUE(ueberschreitungen(day, roles, byTemperature, tempIndex).empty());
}

TEST(Ueberwachung, LimitsFromTheSettingsFile)
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    // NH4-Limit and UeberTemp use a decimal comma; UeberZeit=0 turns assessment by month off.
    ini.loadData("[Jahresbericht]\r\nCSB-Limit=75\r\nBSB-Limit=9999\r\nNH4-Limit=5,5\r\nUeberZeit=0\r\nUeberTemp=11,5\r\n");
    const Grenzwerte g = Grenzwerte::fromLimits(ini);
    EXPECT_EQ(g.of(Parameter::CSB), 75.0);
    EXPECT_EQ(g.of(Parameter::NH4N), 5.5);
    // A limit of 9999 means no limit; a key that is missing, as for P-Ges, also gives no limit.
    EXPECT_FALSE(g.of(Parameter::BSB5)) << "9999 is no limit";
    EXPECT_FALSE(g.of(Parameter::PGes));
    EXPECT_FALSE(g.nachMonaten);
    EXPECT_DOUBLE_EQ(g.temperatur, 11.5);
}

TEST(Ueberwachung, NamesAsLabsWriteThem)
{
    // Lab spellings with other case, hyphens or spaces are accepted; a name with no match, such as
    // AFS, gives no parameter.
    EXPECT_EQ(parameterFromName(QStringLiteral("N-ges")), Parameter::NGes);
    EXPECT_EQ(parameterFromName(QStringLiteral("BSB 5")), Parameter::BSB5);
    EXPECT_EQ(parameterFromName(QStringLiteral("NH4-N")), Parameter::NH4N);
    EXPECT_FALSE(parameterFromName(QStringLiteral("AFS")));
    EXPECT_EQ(probenartFromName(QStringLiteral("24-h-Mischprobe")), Probenart::Mischprobe24h);
    EXPECT_EQ(probenartFromName(QStringLiteral("qualifizierte Stichprobe")), Probenart::QualifizierteStichprobe);
    // For each value, the name produced maps back to that same value, for parameters and sample
    // kinds alike.
    for (int k = 0; k < kParameterCount; ++k)
        EXPECT_EQ(parameterFromName(parameterName(Parameter(k))), Parameter(k));
    for (int k = 0; k < kProbenartCount; ++k)
        EXPECT_EQ(probenartFromName(probenartName(Probenart(k))), Probenart(k));
}
