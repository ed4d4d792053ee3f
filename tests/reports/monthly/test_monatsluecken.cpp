// What a month lacks before it is closed: the days without the values the evaluation reads, the
// lab values without a single measurement, and the short line and the list the closing writes.
#include "calc/Formel.h"
#include "model/catalogue.h"
#include "model/roleindices.h"
#include "reports/monthly/monatsluecken.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kZulauf3 = 61, kBsbAblauf = 36;

// February 2026 (28 days): weather key 1, inflow and BSB outflow on every day unless changed.
std::vector<DayRecord> monat(const std::function<void(int day, DayRecord&)>& aendern = {})
{
    std::vector<DayRecord> out;
    for (int d = 1; d <= 28; ++d) {
        DayRecord r;
        r.setDate(QDate(2026, 2, d));
        r.setParam(1, 1);
        r.setParam(kZulauf3, 5000);
        r.setParam(kBsbAblauf, 4.5);
        if (aendern)
            aendern(d, r);
        out.push_back(r);
    }
    return out;
}

RoleIndices rollen()
{
    RoleIndices r;
    r.zulauf[2] = kZulauf3;
    r.mesAbl[0] = kBsbAblauf;
    return r;
}

} // namespace

TEST(MonatsLuecken, DaysWithoutWhatTheEvaluationReads)
{
    const ParameterCatalogue katalog;
    const formel::FormulaSet formeln;
    struct Case {
        const char* name;
        std::function<void(int, DayRecord&)> aendern;
        QList<int> ohneWetter, ohneZulauf;
        QString kurz;
    } cases[] = {
        {"complete", {}, {}, {}, QString()},
        // The evaluation takes the integer part: 2.7 is dry weather, 8 and a missing key are none.
        {"weather keys",
         [](int d, DayRecord& r) {
             if (d == 3)
                 r.setParam(1, 2.7);
             if (d == 4)
                 r.setParam(1, 8);
             if (d == 5)
                 r.setParam(1, kMissing);
         },
         {4, 5},
         {},
         QStringLiteral("2 Tage ohne Wetterschlüssel")},
        {"one day without inflow", [](int d, DayRecord& r) { if (d == 28) r.setParam(kZulauf3, kMissing); }, {}, {28},
         QStringLiteral("1 Tag ohne Zulaufmenge")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MonatsLuecken l = monatsLuecken(monat(c.aendern), nullptr, 2, 2026, rollen(), katalog, formeln);
        EXPECT_EQ(l.ohneWetter, c.ohneWetter);
        EXPECT_EQ(l.ohneZulauf, c.ohneZulauf);
        EXPECT_EQ(l.kurz(), c.kurz);
        EXPECT_EQ(l.leer(), c.kurz.isEmpty());
    }
}

TEST(MonatsLuecken, MissingDaysAndLabValuesWithoutAnyMeasurement)
{
    const ParameterCatalogue katalog;
    const formel::FormulaSet formeln;
    std::vector<DayRecord> tage = monat([](int, DayRecord& r) { r.setParam(kBsbAblauf, kMissing); });
    tage.erase(tage.begin() + 9, tage.begin() + 11); // 10 and 11 February are not in the file
    const MonatsLuecken l = monatsLuecken(tage, nullptr, 2, 2026, rollen(), katalog, formeln);
    EXPECT_EQ(l.ohneTag, (QList<int>{10, 11}));
    EXPECT_EQ(l.ohneLaborwerte.size(), 1);
    EXPECT_EQ(l.kurz(), QStringLiteral("2 Tage fehlen im Tagebuch, 1 Laborwert ohne Messung"));
    EXPECT_EQ(l.zeilen(2, 2026).first(), QStringLiteral("Tage ohne Datensatz: 10.02.2026, 11.02.2026"));
}

TEST(MonatsLuecken, MonthFileKeepsOnlyTheDaysOfItsMonth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("monat.zzz"));
    QByteArray bytes;
    for (const QDate& d : {QDate(2026, 1, 31), QDate(2026, 2, 1), QDate(2026, 2, 2), QDate(2026, 3, 1)}) {
        DayRecord r;
        r.setDate(d);
        bytes += r.toBytes();
    }
    bytes += QByteArray(100, '\0'); // a torn last record is no day
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const std::vector<DayRecord> tage = monatsdateiTage(path, 2, 2026);
    ASSERT_EQ(tage.size(), 2u);
    EXPECT_EQ(tage[0].date(), QDate(2026, 2, 1));
    EXPECT_TRUE(monatsdateiTage(dir.filePath(QStringLiteral("fehlt.zzz")), 2, 2026).empty());
}
