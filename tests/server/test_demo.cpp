// The demonstration installation a new user meets: fetched over the wire like a workstation
// does, its catalogue, settings and data must fit together.
#include "logbook/rechte.h"
#include "model/binio.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "server/demo.h"
#include "server/inifile.h"
#include "support/server_process.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using server::IniFile;

const QDate kToday(2026, 3, 18);

class Demo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        srv = new ServerProcess;
        srv->setToday(kToday);
        ASSERT_TRUE(srv->start()); // an empty data directory: the first start installs the demo
        client = new ServerClient;
        ASSERT_TRUE(client->connectTo(srv->port()));
    }
    static void TearDownTestSuite()
    {
        delete client;
        delete srv;
    }
    static QByteArray fetch(const char* cmd, const QString& plant, const QString& name = {})
    {
        const auto r = client->request(cmd, plant, kToday, {}, name);
        EXPECT_TRUE(r && r->header.status == "OK") << cmd << " " << name.toStdString();
        return r ? r->payload : QByteArray();
    }
    static std::vector<DayRecord> days(const QString& plant)
    {
        std::vector<DayRecord> out;
        for (QDate m(kToday.year() - 1, 1, 1); m <= kToday; m = m.addMonths(1)) {
            const auto r = client->request("RX", plant, m);
            DayRecord rec;
            for (qsizetype off = 0; r && off + DayRecord::kSize <= r->payload.size(); off += DayRecord::kSize) {
                rec.fromBytes(r->payload, off);
                out.push_back(rec);
            }
        }
        return out;
    }

    static inline ServerProcess* srv = nullptr;
    static inline ServerClient* client = nullptr;
};

struct Catalogue {
    QList<ParameterDef> defs;
    std::map<int, ParameterDef> byIndex;
    QByteArray limits;
};

Catalogue loadCatalogue(const QByteArray& xnamBytes, const QByteArray& limits)
{
    Catalogue c;
    const auto defs = xnam::decodeFile(xnamBytes);
    EXPECT_TRUE(defs.has_value()) << "XNAM32.VMR size is no multiple of 178";
    if (defs)
        c.defs = *defs;
    for (const ParameterDef& d : c.defs)
        c.byIndex[d.index] = d;
    c.limits = limits;
    return c;
}

TEST_F(Demo, ServerIniNamesBothPlantsAndTheOperator)
{
    IniFile ini;
    ini.load(fetch("CA", "@_ANL0"));
    EXPECT_EQ(ini.get("Multi", "Anlage1"), "Musterstadt");
    EXPECT_EQ(ini.get("Multi", "Anlage2"), "Pumpwerk Nord");
    EXPECT_FALSE(ini.has("Multi", "Anlage3"));
    EXPECT_EQ(ini.get("Anlage", "Klaerwerk"), "Musterstadt");
    EXPECT_FALSE(ini.get("Anlage", "Landkreis").isEmpty());
    EXPECT_FALSE(ini.get("Personen", "Betriebsleiter").isEmpty());

    rechte::RightsTable t;
    ASSERT_TRUE(rechte::readFile(fetch("CX", "@_ANL0", "RECHTE.VMR"), t).ok);
    EXPECT_EQ(t.level(rechte::MesswerteEingeben), 3);
    EXPECT_EQ(t.level(rechte::ParameterIndizesEinstellen), 1);
    EXPECT_EQ(client->logon("agrclrv", "kiwam"), 1);
}

TEST_F(Demo, CatalogueIsConsistentWithItsSettings)
{
    const Catalogue c = loadCatalogue(fetch("CN", "@_ANL1"), fetch("CX", "@_ANL1", "LIMITS.INI"));
    EXPECT_GE(c.defs.size(), 80);
    EXPECT_LE(c.defs.size(), 120);
    EXPECT_EQ(c.byIndex.size(), static_cast<size_t>(c.defs.size())) << "duplicate index";

    // Group lines for every group in use, about ten of them.
    std::map<int, QString> lines;
    for (const QByteArray& l : fetch("CG", "@_ANL1").split('\n')) {
        const QString s = cp1252::decode(l).trimmed();
        if (!s.isEmpty())
            lines[s.section(',', 0, 0).toInt()] = s.section(',', 1);
    }
    std::set<int> used;
    for (const ParameterDef& d : c.defs) {
        used.insert(d.group);
        EXPECT_GE(d.group, 1);
        EXPECT_TRUE(lines.count(d.group)) << "group " << d.group << " has no line";
        EXPECT_FALSE(d.formula.contains('#'));
        EXPECT_FALSE(d.name.isEmpty());
        EXPECT_LE(d.lowerLimit, d.upperLimit) << d.index;
    }
    EXPECT_GE(used.size(), 9u);
    for (int i = 181; i <= 187; ++i)
        EXPECT_TRUE(c.byIndex.count(i)) << i;

    IniFile ini;
    ini.load(c.limits);
    EXPECT_FALSE(ini.get("Textausgabe", "Alias_1").isEmpty()) << "weather key without texts";
    struct Role {
        const char* section;
        const char* key;
        int count;
    };
    const Role roles[] = {{"Messungen", "MesZul", 12},   {"Messungen", "MesZulBio", 12}, {"Messungen", "MesAbl", 12},
                          {"Frachten", "FraZul", 4},     {"Frachten", "FraZulBio", 4},   {"Frachten", "FraAbl", 4},
                          {"Zulaufmengen", "Zulauf", 3}, {"Abbauleistung", "Abbau", 4},  {"Auslastung", "Auslast", 2}};
    for (const Role& r : roles) {
        for (int k = 1; k <= r.count; ++k) {
            const QString key = QString::fromLatin1(r.key) + QString::number(k);
            ASSERT_TRUE(ini.has(r.section, key)) << key.toStdString();
            const int idx = ini.get(r.section, key).toInt();
            EXPECT_GE(idx, 0);
            EXPECT_FALSE(idx >= 181 && idx <= 189) << key.toStdString();
            if (idx > 0) {
                EXPECT_TRUE(c.byIndex.count(idx)) << key.toStdString() << " = " << idx;
            }
        }
    }
    EXPECT_TRUE(c.byIndex.count(ini.get("Jahresbericht", "TempIndex").toInt()));
    for (const char* k : {"BSBStufen", "CSBStufen", "NH4Stufen"})
        EXPECT_EQ(ini.get("Sauerstoffbedarf", k).count('|'), 4);

    const QByteArray jp = fetch("CJ", "@_ANL1");
    ASSERT_EQ(jp.size() % 53, 0);
    EXPECT_GE(jp.size() / 53, 18);
    for (qsizetype off = 0; off < jp.size(); off += 53) {
        ByteReader r(jp, off + 42);
        const int idx = r.u16();
        EXPECT_TRUE(c.byIndex.count(idx)) << "JPARM32 column names parameter " << idx;
    }
}

TEST_F(Demo, EveryFormulaEvaluatesAndMatchesTheStoredDay)
{
    const Catalogue c = loadCatalogue(fetch("CN", "@_ANL1"), fetch("CX", "@_ANL1", "LIMITS.INI"));
    std::set<QChar> kinds;
    // A weekday with laboratory values, and the day before it.
    QDate d = kToday.addDays(-7);
    while (d.dayOfWeek() != 3)
        d = d.addDays(1);
    DayRecord day, prev;
    ASSERT_TRUE(day.fromBytes(client->request("DR", "@_ANL1", d)->payload));
    ASSERT_TRUE(prev.fromBytes(client->request("DR", "@_ANL1", d.addDays(-1))->payload));
    for (const ParameterDef& p : c.defs) {
        if (p.formula.isEmpty())
            continue;
        const QString body = server::demo::formulaBody(p.formula, p.index, c.limits);
        kinds.insert(body.at(0));
        const double v = server::demo::evaluate(body, day, prev, p.index, p.missingAsZero);
        EXPECT_FALSE(isMissing(v)) << p.index << " " << body.toStdString();
        EXPECT_NE(v, -9.999) << p.index << " " << body.toStdString();
        EXPECT_NEAR(v, day.param(p.index), 1e-6) << p.index << " " << body.toStdString();
    }
    for (QChar k : {QChar('W'), QChar('D'), QChar('S'), QChar('V'), QChar('J'), QChar('N'), QChar('(')})
        EXPECT_TRUE(kinds.count(k)) << "no formula of kind " << QString(k).toStdString();
}

TEST_F(Demo, DayDataIsPlausible)
{
    const auto info = wire::DataInfo::decode(fetch("DI", "@_ANL1"));
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.firstDay), QDate(kToday.year() - 1, 1, 1));
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.lastDay), kToday);

    const auto all = days("@_ANL1");
    ASSERT_EQ(static_cast<qint64>(all.size()), info.count);
    DayRecord today = all.back();
    EXPECT_EQ(today.date(), kToday);
    for (int p = 1; p <= 249; ++p)
        ASSERT_TRUE(isMissing(today.param(p))) << "today must be empty, parameter " << p;

    int dry = 0, wet = 0, lab = 0, csbOver = 0, missing = 0;
    double qDry = 0, qWet = 0, csbDry = 0, csbWet = 0;
    int csbDryN = 0, csbWetN = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const DayRecord& r = all[i];
        const int key = static_cast<int>(r.param(1));
        const double q = r.param(61);
        ASSERT_FALSE(isMissing(q));
        if (i > 0) {
            ASSERT_EQ(q, r.param(58) - all[i - 1].param(58)) << "meter and inflow disagree on day " << i;
        }
        const bool isDry = key == 1 || key == 2;
        (isDry ? dry : wet)++;
        (isDry ? qDry : qWet) += q;
        if (!isMissing(r.param(37))) {
            (isDry ? csbDry : csbWet) += r.param(37);
            (isDry ? csbDryN : csbWetN)++;
        }
        if (!isMissing(r.param(39))) {
            ++lab;
            csbOver += r.param(39) > 90 ? 1 : 0;
        }
        for (int p : {3, 10, 13, 34, 39})
            missing += isMissing(r.param(p)) ? 1 : 0;
    }
    EXPECT_GT(dry, wet / 2);
    EXPECT_GT(wet, dry / 5);
    EXPECT_GT(qWet / wet, qDry / dry * 1.1) << "rain must raise the inflow";
    EXPECT_LT(csbWet / csbWetN, csbDry / csbDryN) << "rain must dilute the inflow";
    EXPECT_GT(lab, static_cast<int>(all.size()) / 2);
    EXPECT_GE(csbOver, 1) << "a few exceedances";
    EXPECT_LT(csbOver, lab / 20) << "mostly within limits";
    EXPECT_GT(missing, 10);
}

TEST_F(Demo, PumpingStationIsSmallerAndMarkedAsSuch)
{
    const Catalogue c = loadCatalogue(fetch("CN", "@_ANL2"), fetch("CX", "@_ANL2", "LIMITS.INI"));
    EXPECT_GE(c.defs.size(), 8);
    EXPECT_LT(c.defs.size(), 40);
    IniFile ini;
    ini.load(c.limits);
    EXPECT_EQ(ini.get("Anlage", "Pumpstation"), "1");
    const auto all = days("@_ANL2");
    ASSERT_GT(all.size(), 400u);
    const DayRecord& r = all[all.size() - 2];
    EXPECT_FALSE(isMissing(r.param(11)));
    EXPECT_FALSE(isMissing(r.param(31)));
}

TEST(DemoInstallation, IsTheSameForTheSameDate)
{
    ServerProcess a, b;
    a.setToday(QDate(2026, 2, 3));
    b.setToday(QDate(2026, 2, 3));
    ASSERT_EQ(a.runAdmin({"init", "--demo"}).exitCode, 0);
    ASSERT_EQ(b.runAdmin({"init", "--demo"}).exitCode, 0);
    const QString fa = a.dataDir() + "/x.csv", fb = b.dataDir() + "/x.csv";
    ASSERT_EQ(a.runAdmin({"export", "--plant", "1", "--from", "01.01.2025", "--to", "03.02.2026", fa}).exitCode, 0);
    ASSERT_EQ(b.runAdmin({"export", "--plant", "1", "--from", "01.01.2025", "--to", "03.02.2026", fb}).exitCode, 0);
    QFile x(fa), y(fb);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
    const QByteArray ca = x.readAll();
    EXPECT_GT(ca.size(), 100000);
    EXPECT_EQ(ca, y.readAll());
}

} // namespace
