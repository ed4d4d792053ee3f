// The demonstration installation a new user meets: fetched over the wire like a workstation
// does, its catalogue, settings and data must fit together.
#include "protocol/rechte.h"
#include "model/binio.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "calc/InterneVariablen.h"
#include "calc/Neuberechnung.h"
#include "regulatory/ekvo.h"
#include "model/inifile.h"
#include "model/jparm.h"
#include "model/roleindices.h"
#include "support/server_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {



// Fixed date for the demo server; DayDataIsPlausible expects the data to run from 1 January of the
// previous year up to this day.
const QDate kToday(2026, 3, 18);

// All tests in this suite share one server and one client, created once. Starting the server on an
// empty data directory installs the demo.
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
    // Sends one request dated kToday and records a non-fatal failure unless the reply is OK. If
    // there is no reply it returns empty bytes; a reply that is not OK still returns its payload.
    static QByteArray fetch(const char* cmd, const QString& plant, const QString& name = {})
    {
        const auto r = client->request(cmd, plant, kToday, {}, name);
        EXPECT_TRUE(r && r->header.status == "OK") << cmd << " " << name.toStdString();
        return r ? r->payload : QByteArray();
    }
    // Collects every day record with one RX request per month, from 1 January of the previous year
    // through kToday's month. For 18.03.2026 that is 15 requests, January 2025 to March 2026. The
    // payload is cut into DayRecord::kSize chunks, and a trailing partial chunk or a missing reply
    // adds nothing.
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

// The decoded parameter definitions in file order, the same definitions keyed by index, and the
// raw LIMITS.INI bytes for role checks.
struct Catalogue {
    QList<ParameterDef> defs;
    std::map<int, ParameterDef> byIndex;
    QByteArray limits;
};

// If decoding fails, `defs` stays empty and a failure is recorded. In `byIndex`, a later
// definition with the same index replaces the earlier one, so a map smaller than `defs` reveals
// duplicates.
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
    // Empty path and autosave off: the INI is parsed only from the fetched bytes and is never
    // written anywhere.
    IniFile ini{QString()};
    ini.setAutoSave(false);
    // Server-wide settings are fetched under the plant name @_ANL0, as the rights file below also
    // is.
    ini.loadData(fetch("CA", "@_ANL0"));
    EXPECT_EQ(ini.readString("Multi", "Anlage1"), "Musterstadt");
    EXPECT_EQ(ini.readString("Multi", "Anlage2"), "Pumpwerk Nord");
    EXPECT_FALSE(ini.hasKey("Multi", "Anlage3"));
    EXPECT_EQ(ini.readString("Anlage", "Klaerwerk"), "Musterstadt");
    EXPECT_FALSE(ini.readString("Anlage", "Landkreis").isEmpty());
    EXPECT_FALSE(ini.readString("Personen", "Betriebsleiter").isEmpty());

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
    // Each non-blank CG line is "number,text"; for example "3,Zulauf" gives lines[3] = "Zulauf". A
    // repeated number keeps its last text.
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
    // At least nine different groups must be in use across the catalogue.
    EXPECT_GE(used.size(), 9u);
    for (int i = 181; i <= 187; ++i)
        EXPECT_TRUE(c.byIndex.count(i)) << i;

    IniFile ini{QString()};
    ini.setAutoSave(false);
    ini.loadData(c.limits);
    EXPECT_FALSE(ini.readString("Textausgabe", "Alias_1").isEmpty()) << "weather key without texts";
    struct Role {
        const char* section;
        const char* key;
        int count;
    };
    // Each entry is a key prefix with its count of numbered keys; "MesZul" with 12 requires
    // MesZul1 to MesZul12 in the section Messungen.
    const Role roles[] = {{"Messungen", "MesZul", 12},   {"Messungen", "MesZulBio", 12}, {"Messungen", "MesAbl", 12},
                          {"Frachten", "FraZul", 4},     {"Frachten", "FraZulBio", 4},   {"Frachten", "FraAbl", 4},
                          {"Zulaufmengen", "Zulauf", 3}, {"Abbauleistung", "Abbau", 4},  {"Auslastung", "Auslast", 2}};
    for (const Role& r : roles) {
        for (int k = 1; k <= r.count; ++k) {
            const QString key = QString::fromLatin1(r.key) + QString::number(k);
            ASSERT_TRUE(ini.hasKey(r.section, key)) << key.toStdString();
            // A value of 0 is accepted without a catalogue lookup; a positive value must be a
            // catalogue index outside 181 to 189.
            const int idx = ini.readString(r.section, key).toInt();
            EXPECT_GE(idx, 0);
            EXPECT_FALSE(idx >= 181 && idx <= 189) << key.toStdString();
            if (idx > 0) {
                EXPECT_TRUE(c.byIndex.count(idx)) << key.toStdString() << " = " << idx;
            }
        }
    }
    EXPECT_TRUE(c.byIndex.count(ini.readString("Jahresbericht", "TempIndex").toInt()));
    // Each stage list must have exactly four '|' separators, that is five fields.
    for (const char* k : {"BSBStufen", "CSBStufen", "NH4Stufen"})
        EXPECT_EQ(ini.readString("Sauerstoffbedarf", k).count('|'), 4);

    const QByteArray jp = fetch("CJ", "@_ANL1");
    // CJ data consists of 53-byte rows, at least 18 of them. Each row's little-endian u16 at byte
    // 42 must be an index from the catalogue.
    ASSERT_EQ(jp.size() % 53, 0);
    EXPECT_GE(jp.size() / 53, 18);
    for (qsizetype off = 0; off < jp.size(); off += 53) {
        ByteReader r(jp, off + 42);
        const int idx = r.u16();
        EXPECT_TRUE(c.byIndex.count(idx)) << "JPARM32 column names parameter " << idx;
    }
}

// The workstation's own code must accept the demo as it is: the catalogue load, the role check
// and the formula engine.
TEST_F(Demo, WorkstationCodeLoadsTheCatalogueAndEveryFormulaEvaluates)
{
    // Formula kinds and whether any formula uses brackets are collected over both plants and
    // checked only after the loop.
    std::set<formel::FormelArt> kinds;
    bool brackets = false;
    for (const char* name : {"@_ANL1", "@_ANL2"}) {
        SCOPED_TRACE(name);
        const QString plant = QString::fromLatin1(name);
        IniFile limits{QString()};
        limits.setAutoSave(false);
        limits.loadData(fetch("CX", plant, "LIMITS.INI"));
        ParameterCatalogue cat;
        const auto x = cat.readXnamData(fetch("CN", plant), &limits, 30);
        EXPECT_FALSE(x.unexpectedError);
        EXPECT_EQ(x.status, CatalogueStatus::Loaded);
        EXPECT_TRUE(x.messages.isEmpty()) << x.messages.join(" | ").toStdString();
        const auto g = cat.readXgrupData(fetch("CG", plant));
        EXPECT_EQ(g.status, CatalogueStatus::Loaded);
        // Every catalogue position must also appear in the display order.
        EXPECT_EQ(cat.displayOrder().size(), cat.positionCount()) << "a parameter the day view does not show";

        RoleIndices roles;
        // Both role functions return 0 when nothing is missing.
        EXPECT_EQ(roles::Indizes_lesen(limits, roles), 0) << "a role key is missing";
        EXPECT_EQ(roles::catalogueCheck(roles, cat), 0) << "a role names a parameter the catalogue lacks";

        // A weekday with laboratory values, and the day before it.
        QDate d = kToday.addDays(-7);
        // Moves forward to the first Wednesday (dayOfWeek 3) from a week ago. For 18.03.2026,
        // which is itself a Wednesday, d is 11.03.2026 and the loop does not run.
        while (d.dayOfWeek() != 3)
            d = d.addDays(1);
        DayRecord day, prev;
        // The reply's optional is dereferenced without a check, so a missing reply ends the test
        // abnormally rather than failing the assertion.
        ASSERT_TRUE(day.fromBytes(client->request("DR", plant, d)->payload));
        ASSERT_TRUE(prev.fromBytes(client->request("DR", plant, d.addDays(-1))->payload));
        // Recomputes each computed parameter alone, using a formula set that holds only its
        // formula, on a copy of the day. The result must raise no messages, be neither missing nor
        // the arithmetic-error value, and equal the stored value exactly.
        for (int p = 1; p <= cat.positionCount(); ++p) {
            const ParameterDef& def = cat.atPosition(p);
            if (!def.isComputed())
                continue;
            const QString body = formel::rumpfAusSlot(def.formula);
            kinds.insert(formel::artDesRumpfs(body));
            brackets = brackets || body.contains('(');
            formel::SammelMelder melder;
            DayRecord again = day;
            formel::FormulaSet one;
            one.setParameter(def.index, def.formula, def.missingAsZero);
            formel::Berechnung(again, prev, one, def.index, melder);
            const double v = again.param(def.index);
            EXPECT_TRUE(melder.zeilen().isEmpty()) << def.index << " " << melder.zeilen().join(" | ").toStdString();
            EXPECT_FALSE(isMissing(v)) << def.index << " " << body.toStdString();
            EXPECT_NE(v, formel::kArithmetikFehler) << def.index << " " << body.toStdString();
            EXPECT_EQ(v, day.param(def.index)) << def.index << " " << body.toStdString();
        }
    }
    // Across both plants, every one of these five formula kinds must occur at least once.
    for (auto k : {formel::FormelArt::Arithmetik, formel::FormelArt::Differenz, formel::FormelArt::Summe,
                   formel::FormelArt::Vergleich, formel::FormelArt::Logik})
        EXPECT_TRUE(kinds.count(k)) << "no formula of kind " << static_cast<int>(k);
    EXPECT_TRUE(brackets);
}

// What the server's own check finds in the demo: exceedances are meant to be there, a computed
// value that a recompute would change is not.
TEST_F(Demo, CheckFindsNoComputedValueToCorrectAndRecomputeChangesNothing)
{
    // Exit codes 0 and 1 are both accepted for each plant, but no output line may report a
    // recomputed value or a faulty formula.
    for (const char* plant : {"1", "2"}) {
        const auto c = srv->runAdmin({"check", "--plant", plant});
        ASSERT_TRUE(c.exitCode == 0 || c.exitCode == 1) << c.err.toStdString();
        for (const QString& line : c.out.split('\n', Qt::SkipEmptyParts)) {
            EXPECT_FALSE(line.contains("neu berechnet")) << plant << ": " << line.toStdString();
            EXPECT_FALSE(line.startsWith("Formel fehlerhaft")) << plant << ": " << line.toStdString();
        }
        const auto r = srv->runAdmin({"recompute", "--plant", plant});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Recompute output must begin with "0 von", meaning no stored value changed.
        EXPECT_TRUE(r.out.startsWith("0 von ")) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Plant 1 alone must exit with 1 and report values outside the warning limits.
    const auto c = srv->runAdmin({"check", "--plant", "1"});
    EXPECT_EQ(c.exitCode, 1) << "the demo's few exceedances must show";
    EXPECT_TRUE(c.out.contains("außerhalb der Warngrenzen"));
}

TEST_F(Demo, DayDataIsPlausible)
{
    const auto info = wire::DataInfo::decode(fetch("DI", "@_ANL1"));
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.firstDay), QDate(kToday.year() - 1, 1, 1));
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.lastDay), kToday);

    const auto all = days("@_ANL1");
    // The day count reported by DI must equal the number of records the monthly RX reads return.
    ASSERT_EQ(static_cast<qint64>(all.size()), info.count);
    DayRecord today = all.back();
    EXPECT_EQ(today.date(), kToday);
    // The last record is today's, and every parameter from 1 to 249 must be missing in it.
    for (int p = 1; p <= 249; ++p)
        ASSERT_TRUE(isMissing(today.param(p))) << "today must be empty, parameter " << p;

    int dry = 0, wet = 0, lab = 0, csbOver = 0, missing = 0;
    double qDry = 0, qWet = 0, csbDry = 0, csbWet = 0;
    int csbDryN = 0, csbWetN = 0;
    // Every day except the last one, today, is examined.
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const DayRecord& r = all[i];
        const int key = static_cast<int>(r.param(1));
        const double q = r.param(61);
        ASSERT_FALSE(isMissing(q));
        if (i > 0) {
            // Compared with exact equality: inflow must be precisely the difference between this
            // day's and the previous day's parameter 58, checked from the second day on.
            ASSERT_EQ(q, r.param(58) - all[i - 1].param(58)) << "meter and inflow disagree on day " << i;
        }
        // Parameter 1, truncated to int, decides the class: the values 1 and 2 count as dry, and
        // anything else counts as wet.
        const bool isDry = key == 1 || key == 2;
        (isDry ? dry : wet)++;
        (isDry ? qDry : qWet) += q;
        if (!isMissing(r.param(37))) {
            (isDry ? csbDry : csbWet) += r.param(37);
            (isDry ? csbDryN : csbWetN)++;
        }
        if (!isMissing(r.param(39))) {
            ++lab;
            // Counts lab days whose parameter 39 is above 90.
            csbOver += r.param(39) > 90 ? 1 : 0;
        }
        for (int p : {3, 10, 13, 34, 39})
            missing += isMissing(r.param(p)) ? 1 : 0;
    }
    // Example: 300 dry and 140 wet days pass, since 300 > 70 and 140 > 60.
    EXPECT_GT(dry, wet / 2);
    EXPECT_GT(wet, dry / 5);
    // The mean inflow on wet days must exceed the mean on dry days by more than 10 percent.
    EXPECT_GT(qWet / wet, qDry / dry * 1.1) << "rain must raise the inflow";
    EXPECT_LT(csbWet / csbWetN, csbDry / csbDryN) << "rain must dilute the inflow";
    EXPECT_GT(lab, static_cast<int>(all.size()) / 2);
    EXPECT_GE(csbOver, 1) << "a few exceedances";
    // Integer division is used, so with 300 lab days at most 14 exceedances pass.
    EXPECT_LT(csbOver, lab / 20) << "mostly within limits";
    EXPECT_GT(missing, 10);
}

TEST_F(Demo, PumpingStationIsSmallerAndMarkedAsSuch)
{
    const Catalogue c = loadCatalogue(fetch("CN", "@_ANL2"), fetch("CX", "@_ANL2", "LIMITS.INI"));
    EXPECT_GE(c.defs.size(), 8);
    EXPECT_LT(c.defs.size(), 40);
    IniFile ini{QString()};
    ini.setAutoSave(false);
    ini.loadData(c.limits);
    EXPECT_EQ(ini.readString("Anlage", "Pumpstation"), "1");
    const auto all = days("@_ANL2");
    // The second-to-last record is yesterday, the last day with data, since today's record is
    // empty.
    ASSERT_GT(all.size(), 400u);
    const DayRecord& r = all[all.size() - 2];
    EXPECT_FALSE(isMissing(r.param(11)));
    EXPECT_FALSE(isMissing(r.param(31)));

    // Its annual report has columns of its own: what was pumped, how long the pumps ran, the
    // energy it took, each naming a parameter of its catalogue with a statistic it knows.
    const AnnualColumns jp = readAnnualColumnsData(fetch("CJ", "@_ANL2"));
    ASSERT_FALSE(jp.failed);
    EXPECT_TRUE(jp.messages.isEmpty());
    std::set<std::pair<int, QString>> columns;
    for (const AnnualColumnDef& col : jp.columns) {
        EXPECT_TRUE(c.byIndex.count(col.index)) << "column names parameter " << col.index;
        EXPECT_TRUE(QStringList({"Ueb", "Sum", "Mit", "Max", "Min", "Anz"}).contains(col.kind)) << col.index;
        EXPECT_FALSE(col.heading1.isEmpty()) << col.index;
        columns.insert({col.index, col.kind});
    }
    // Each of these (parameter, statistic) pairs must appear among the annual-report columns.
    for (const auto& need : {std::pair{11, "Sum"}, {20, "Sum"}, {21, "Sum"}, {31, "Sum"}})
        EXPECT_TRUE(columns.count({need.first, QString::fromLatin1(need.second)}))
            << "no column " << need.second << " of " << need.first;
}

// Two independent data directories initialised for the same date must export byte-identical CSV
// files of more than 100000 bytes for the same date range.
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

// The settings a plant makes once are there and load without complaint: every variable number in
// one row only, the named monthly figures, the selections in their lists, the report mapping.
TEST_F(Demo, SettingsBesideTheDaysLoadCleanly)
{
    // VariablenGrid::laden reads from a path, so the fetched bytes are written to a file first;
    // the inner scope closes the QFile so that all bytes are on disk before the load.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TAROLOG_VARIABLE.VMR"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fetch("CX", "@_ANL0", QStringLiteral("TAROLOG_VARIABLE.VMR")));
    }
    VariablenGrid grid;
    ASSERT_EQ(grid.laden(path), VariablenGrid::Laden::Gelesen);
    InterneVariablen v;
    // Filling the variables from the grid must report no error and no variable number that appears
    // in more than one row.
    const InterneVariablen::Fuellung f = v.fuellen(grid);
    EXPECT_FALSE(f.fehlerhaft);
    EXPECT_TRUE(f.mehrfach.isEmpty());
    EXPECT_EQ(v[9].name, QStringLiteral("Fremdwasseranteil"));
    EXPECT_EQ(v[92].name, QStringLiteral("Erfasste Tage"));

    // C1 and C2 must both deliver the same two CRLF-terminated lines.
    for (const char* list : {"C1", "C2"}) // CxP.TXT, CxG.TXT
        EXPECT_EQ(cp1252::decode(fetch(list, "@_ANL1")),
                  QStringLiteral("Energie und Schlamm\r\nZulauf und Reinigung\r\n"))
            << list;
    // Starts from the built-in defaults and overlays the fetched file; reading must succeed, and
    // row 13 must then carry index "36".
    EkvoKonfiguration k = ekvo::voreinstellung();
    ASSERT_TRUE(ekvo::lesen(fetch("CX", "@_ANL1", QStringLiteral("EKVO_Hessen.VMR")), k));
    EXPECT_EQ(k.zeile(13).index1, QStringLiteral("36")); // BSB5 outflow
}
