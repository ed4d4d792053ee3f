// Recomputing and checking a logbook on the server: a small plant whose formulas form a chain
// (meter → daily difference → running sum and load → a hidden doubling), stored out of order so
// that only the settling passes get it right.
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "server/recompute.h"
#include "server/storage.h"
#include "support/parameter.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using server::Storage;

// The plant covers five days from this date, and only the first four are ever stored, so day index
// 4 is the empty day.
const QDate kFirst(2025, 3, 1); // five days, the last one nobody has entered yet

ParameterDef param(int index, int group, const char* name, const char* formula, double lo = 0, double hi = 1e7,
                   double wlo = 0, double whi = 1e7)
{
    return testParameter(index, group, name, formula, lo, hi, wlo, whi);
}

// The expected values below match D00001 as the day difference of the meter, S00002 as the running
// sum of parameter 2, and W as a value of the same day. For example, day 2: 15*150/1000 = 2.25 and
// then doubled to 4.5.
QByteArray catalogueFile()
{
    // Catalogue order puts every formula before what it uses.
    return xnam::encodeFile({param(1, 1, "Zähler", ""), param(4, 1, "Fracht", "W00002*W00005/1000"),
                             param(3, 1, "Summe", "S00002"), param(2, 1, "Menge", "D00001"),
                             param(5, 1, "Konzentration", "", 0, 100, 0, 50),
                             param(6, 9, "Verdoppelt", "W00004*2")}); // group 9 has no line: not in the day view
}

QByteArray groupFile() { return xgrup::encodeFile({GroupDef{1, QStringLiteral("Zulauf"), {}}}); }

QByteArray limitsFile() { return "[Differenzberechnung]\r\nPar_2=1\r\n[Summenberechnung]\r\nPar_3=0\r\n"; }

// Only the meter and the concentration are entered. All computed parameters stay missing until a
// recompute fills them.
DayRecord entered(const QDate& d, double meter, double conc)
{
    DayRecord r;
    r.setDate(d);
    r.setParam(1, meter);
    r.setParam(5, conc);
    return r;
}

// Each test gets a fresh temporary storage with one plant, its catalogue, groups and limits, and
// four entered days.
class Recompute : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.path());
        // The range from kFirst to kFirst+4 gives the five days that recompute and check count.
        plant = db.addPlant(QStringLiteral("Testwerk"), kFirst, kFirst.addDays(4));
        db.putFile(plant, QStringLiteral("XNAM32.VMR"), catalogueFile());
        db.putFile(plant, QStringLiteral("XGRUP.VMR"), groupFile());
        db.putFile(plant, QStringLiteral("LIMITS.INI"), limitsFile());
        // Day 2's concentration of 150 breaks the 0..100 limit, and day 1's 60 breaks only the
        // 0..50 warning band.
        const double meter[] = {1000, 1010, 1025, 1045}, conc[] = {40, 60, 150, 20};
        for (int i = 0; i < 4; ++i)
            db.putDay(plant, kFirst.addDays(i), entered(kFirst.addDays(i), meter[i], conc[i]));
    }
    DayRecord day(int i) { return *db.day(plant, kFirst.addDays(i)); }
    // Rewrites the whole stored record with one parameter replaced, to simulate a wrong or
    // hand-corrected value.
    void store(int i, int index, double v)
    {
        DayRecord r = day(i);
        r.setParam(index, v);
        db.putDay(plant, kFirst.addDays(i), r);
    }

    QTemporaryDir dir;
    Storage db;
    int plant = 0;
};

TEST_F(Recompute, ComputesTheChainFromEachPreviousDayAndLeavesTheEmptyDay)
{
    // Only notices after this id count, so notices from SetUp do not disturb the count.
    const qint64 mark = db.lastNoticeId();
    const auto r = server::recompute(db, plant);
    // Of five days, four are written and the unentered fifth is counted as empty.
    EXPECT_EQ(r.days, 5);
    EXPECT_EQ(r.written, 4);
    EXPECT_EQ(r.empty, 1);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(" | ").toStdString();

    struct Expect {
        double menge, summe, fracht, doppelt;
    };
    // The first day has no previous day: its difference is 0, as on the workstation.
    const Expect want[] = {{0, 0, 0, 0}, {10, 10, 0.6, 1.2}, {15, 25, 2.25, 4.5}, {20, 45, 0.4, 0.8}};
    for (int i = 0; i < 4; ++i) {
        const DayRecord d = day(i);
        EXPECT_EQ(d.param(2), want[i].menge) << "day " << i;
        EXPECT_EQ(d.param(3), want[i].summe) << "day " << i;
        EXPECT_EQ(d.param(4), want[i].fracht) << "day " << i;
        EXPECT_EQ(d.param(6), want[i].doppelt) << "day " << i;
    }
    for (int n = 1; n <= DayRecord::kParameters; ++n)
        ASSERT_TRUE(isMissing(day(4).param(n))) << "the day nobody entered must stay empty, parameter " << n;

    const auto notes = db.noticesAfter(mark);
    // One AKTU notice covers the whole run, not one per written day.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, "AKTU");

    // Nothing left to change: nothing written, nobody disturbed.
    const auto again = server::recompute(db, plant);
    // An unchanged run writes nothing and posts no further notice.
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(db.noticesAfter(mark).size(), 1u);

    // One wrong stored value: only its day is written again.
    store(2, 2, 99);
    // The recomputed Menge is again 15, so the running sums of later days do not change and only
    // day 2 counts as written.
    EXPECT_EQ(server::recompute(db, plant).written, 1);
    EXPECT_EQ(day(2).param(2), 15);
}

TEST_F(Recompute, StartsFromTheStoredDayBeforeAndRespectsLocks)
{
    // Fills all computed values first, so the hand edits below are the only deviations.
    server::recompute(db, plant);
    store(1, 3, 1000); // a running sum someone corrected by hand before the stretch
    // Day 3's bogus sum must be overwritten by the partial run.
    store(3, 3, -1);

    // The start day builds on the stored sum of day 1: 1000+15 = 1015, then 1015+20 = 1035.
    const auto r = server::recompute(db, plant, kFirst.addDays(2));
    EXPECT_EQ(r.from, kFirst.addDays(2));
    EXPECT_EQ(day(1).param(3), 1000) << "a day before --from must not change";
    EXPECT_EQ(day(2).param(3), 1015);
    EXPECT_EQ(day(3).param(3), 1035);

    // The plant's lock moves the start behind it: the locked days keep what they hold and the
    // last of them is the previous day of the first recomputed one.
    store(1, 3, 7);
    store(2, 3, 500);
    // Locking through day 2 forces the start to day 3, even without an explicit from.
    db.setLockedUntil(plant, kFirst.addDays(2));
    const auto l = server::recompute(db, plant);
    EXPECT_EQ(l.lockedUntil, kFirst.addDays(2));
    EXPECT_EQ(l.from, kFirst.addDays(3));
    EXPECT_EQ(day(1).param(3), 7);
    EXPECT_EQ(day(2).param(3), 500);
    // The locked day 2's stored 500 is the base: 500+20 = 520.
    EXPECT_EQ(day(3).param(3), 520);
}

TEST_F(Recompute, CheckListsLimitsWarningsAndDifferingValuesWithoutChangingAnything)
{
    // Recomputes first, so the findings show only limits and the one injected value.
    server::recompute(db, plant);
    // The stored 99 differs from the recomputed running sum of 45.
    store(3, 3, 99);
    // The raw bytes are kept to prove that check writes nothing.
    const QByteArray before = day(3).toBytes();

    const auto c = server::check(db, plant);
    EXPECT_EQ(c.days, 5);
    const QStringList want = {
        "02.03.2025  Wert 5 (Konzentration) = 60 liegt außerhalb der Warngrenzen von 0 bis 50 !",
        "03.03.2025  Wert 5 (Konzentration) = 150 liegt nicht innerhalb der Grenzen von 0 bis 100 !",
        "04.03.2025  Wert 3 (Summe): gespeichert 99, neu berechnet 45",
    };
    EXPECT_EQ(c.findings, want);
    EXPECT_EQ(day(3).toBytes(), before);

    // Both bounds are inclusive: days 0 and 1 are checked, and only day 1's warning falls inside.
    const auto part = server::check(db, plant, kFirst, kFirst.addDays(1));
    EXPECT_EQ(part.findings, QStringList{want[0]});
    // A from date after the to date yields no findings rather than an error.
    EXPECT_TRUE(server::check(db, plant, kFirst.addDays(3), kFirst.addDays(2)).findings.isEmpty());
}

TEST_F(Recompute, BadFormulasAndCataloguesAreReportedNotFatal)
{
    // Starts from the valid catalogue, so only the added entries are faulty.
    QList<ParameterDef> defs = *xnam::decodeFile(catalogueFile());
    // Index 300 is an unknown reference and the other formula has an unbalanced parenthesis. Each
    // is reported under its own index.
    defs << param(7, 1, "Kaputt", "W00300+1") << param(8, 1, "Klammer", "(W00001+1");
    db.putFile(plant, QStringLiteral("XNAM32.VMR"), xnam::encodeFile(defs));
    const auto r = server::recompute(db, plant);
    // The faulty formulas do not stop the four good days from being written.
    EXPECT_EQ(r.written, 4);
    EXPECT_FALSE(r.messages.isEmpty());
    for (const QString& m : r.messages)
        EXPECT_TRUE(m.startsWith("Wert 7: ") || m.startsWith("Wert 8: ")) << m.toStdString();
    const auto c = server::check(db, plant);
    // Check reports the same faults as findings.
    EXPECT_TRUE(std::any_of(c.findings.begin(), c.findings.end(),
                            [](const QString& l) { return l.startsWith("Formel fehlerhaft: Wert 7"); }));

    // A second definition of index 2 makes the whole catalogue unusable, so recompute throws
    // instead of reporting.
    defs << param(2, 1, "Doppelt", "");
    db.putFile(plant, QStringLiteral("XNAM32.VMR"), xnam::encodeFile(defs));
    try {
        server::recompute(db, plant);
        FAIL() << "a catalogue with a doubled index must not be used";
    } catch (const server::RecomputeError& e) {
        EXPECT_TRUE(e.text().contains("Index ist doppelt vorhanden")) << e.text().toStdString();
    }
    // An unknown plant also throws.
    EXPECT_THROW(server::check(db, 99), server::RecomputeError);
}

// The commands as an administrator runs them, beside a running server whose workstations learn
// of the new values.
TEST(RecomputeCommand, ExitStatusAndNoticeToConnectedWorkstations)
{
    ServerProcess srv;
    // Fixing "today" at the fifth day keeps the plant's range at the five days reported below.
    srv.setToday(kFirst.addDays(4));
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    const QString d = srv.dataDir();
    // The plant definition files are written into the data directory so that the admin command can
    // read them by path.
    const std::pair<const char*, QByteArray> files[] = {
        {"/c", catalogueFile()}, {"/g", groupFile()}, {"/l", limitsFile()}};
    for (const auto& [n, bytes] : files) {
        QFile f(d + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_EQ(srv.runAdmin({"plant", "add", "Testwerk", "--catalogue", d + "/c", "--groups", d + "/g", "--limits",
                            d + "/l", "--from", "01.03.2025"})
                  .exitCode,
              0);
    QFile csv(d + "/w.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // Two days with only parameters 1 and 5, imported without recomputation, so Menge is stored as
    // missing.
    csv.write("Datum;1;5\r\n01.03.2025;1000;40\r\n02.03.2025;1010;30\r\n");
    csv.close();
    // Restored as an old logbook: nothing recomputed yet.
    ASSERT_EQ(srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", d + "/w.csv"}).exitCode, 0);

    ASSERT_TRUE(srv.start());
    ServerClient ws;
    ASSERT_TRUE(ws.connectTo(srv.port()));
    // The workstation connection stays open so it can receive the notice posted by the later
    // recompute.
    ASSERT_TRUE(ws.request("DI", "@_ANL1", kFirst));

    // Findings make check exit with 1.
    auto c = srv.runAdmin({"check", "--plant", "1"});
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_TRUE(c.out.contains("02.03.2025  Wert 2 (Menge): gespeichert fehlt, neu berechnet 10")) << c.out.toStdString();

    const auto r = srv.runAdmin({"recompute", "--plant", "1", "--from", "01.03.2025"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two of the five days are written, since the three days without data stay empty.
    EXPECT_TRUE(r.out.startsWith("2 von 5 Tagen")) << r.out.toStdString();
    std::optional<wire::Frame> note;
    // Frames are skipped until an AKTU arrives or a 5000 ms wait yields nothing.
    while ((note = ws.nextFrame(5000)) && note->header.name != "AKTU") {
    }
    ASSERT_TRUE(note) << "no AKTU after the recompute";
    EXPECT_EQ(note->header.command, "XX");

    // The workstation reads day 2 through the running server and sees the recomputed Menge of 10.
    const auto dr = ws.request("DR", "@_ANL1", kFirst.addDays(1));
    ASSERT_TRUE(dr);
    DayRecord rec;
    ASSERT_TRUE(rec.fromBytes(dr->payload));
    EXPECT_EQ(rec.param(2), 10);

    c = srv.runAdmin({"check", "--plant", "1"});
    // After the recompute nothing differs, so check exits 0 with no output.
    EXPECT_EQ(c.exitCode, 0) << c.out.toStdString();
    EXPECT_TRUE(c.out.isEmpty());
    // An unknown plant or an impossible date makes check exit 2, while recompute on an unknown
    // plant exits 1.
    EXPECT_EQ(srv.runAdmin({"check", "--plant", "7"}).exitCode, 2);
    EXPECT_EQ(srv.runAdmin({"check", "--plant", "1", "--from", "31.02.2025"}).exitCode, 2);
    EXPECT_EQ(srv.runAdmin({"recompute", "--plant", "7"}).exitCode, 1);
}

} // namespace
