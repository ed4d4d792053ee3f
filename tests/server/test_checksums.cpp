// A bit that flips in a stored day, result or file is caught by its checksum: the server refuses
// to hand it out and names it, logs it at start, and `check` names the last values the change
// history holds — whether the bit flipped on the disk or a row was changed behind the server.
#include "model/dayrecord.h"
#include "server/storage.h"
#include "support/server_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>

using server::Storage;

namespace {

// Plant name sent with every client request in this file; the expected refusal reasons and the
// `check --plant 1` calls all speak of plant 1.
const QString P1 = QStringLiteral("@_ANL1");
// The one stored day that carries kDayMarker; `damage` also binds its Julian day number to the day
// statements.
const QDate kDay(2030, 3, 12);
// First day of the month whose stored result carries kMonthMarker; the RM request is sent with
// this date.
const QDate kMonth(2030, 2, 1);

// Builds the 8-byte little-endian form of a double, which is the byte pattern `damage` searches
// for and asserts it finds in the stored record or the database file.
QByteArray leDouble(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Markers that occur once in the database file, each inside the record it stands for.
const QByteArray kDayMarker = leDouble(4242.125);
// SetUp copies this into the month result at byte 800, so it lies inside that record's stored
// bytes.
const QByteArray kMonthMarker = leDouble(9876.0625);
// SetUp writes this into a comment line of LIMITS.INI, so the file's stored content contains it
// exactly once.
const QByteArray kFileMarker = "MARKER-ZEILE-FUER-DEN-TEST";

// The enumerator values 0, 1 and 2 index the `select` and `update` tables in `damage`, so their
// order must match those tables.
enum class Target { Day, Month, File };
enum class How { RawUpdate, DiskBit };

// One parameterised case: which record is damaged, how, which read must then be refused, and the
// exact texts expected in the reply and in the `check` output.
struct Case {
    const char* name;
    Target target;
    How how;
    QString command;  // the read that must be refused
    QString reason;   // its "NO" reason
    QString checkLine; // what `check` says
};

QByteArray marker(Target t) { return t == Target::Day ? kDayMarker : t == Target::Month ? kMonthMarker : kFileMarker; }

// Changes one bit of the stored bytes past the server: an UPDATE that leaves the checksum as
// it was, or a bit flipped in the database file itself.
void damage(const QString& dbFile, Target t, How how)
{
    // Reads the whole file, requires the marker exactly once so the flipped bit lands in the
    // intended record, and writes the file back in place at the same size.
    if (how == How::DiskBit) {
        QFile f(dbFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        const qsizetype at = all.indexOf(marker(t));
        ASSERT_GE(at, 0);
        ASSERT_EQ(all.indexOf(marker(t), at + 1), -1) << "the marker must be unique";
        // XOR with 0x04 toggles one bit of the marker's second byte; for example 0x40 becomes
        // 0x44.
        all[at + 1] = static_cast<char>(all[at + 1] ^ 0x04);
        // readAll left the position at the end; without this seek the write would append a second
        // copy instead of overwriting.
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(all), all.size());
        return;
    }
    // Every statement is prepared and bound with ?1 set to the day, but only the day statements
    // contain ?1, so month and file rows are found by their fixed year, month or name alone.
    static const char* select[] = {"SELECT record FROM days WHERE plant = 1 AND day = ?1",
                                   "SELECT record FROM month_results WHERE plant = 1 AND year = 2030 AND month = 2",
                                   "SELECT content FROM files WHERE plant = 1 AND name = 'LIMITS.INI'"};
    static const char* update[] = {"UPDATE days SET record = ?2 WHERE plant = 1 AND day = ?1",
                                   "UPDATE month_results SET record = ?2 WHERE plant = 1 AND year = 2030 AND month = 2",
                                   "UPDATE files SET content = ?2 WHERE plant = 1 AND name = 'LIMITS.INI'"};
    const int i = static_cast<int>(t);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbFile).constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, select[i], -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int64(st, 1, kDay.toJulianDay());
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The blob is copied out here because the pointer from sqlite3_column_blob is no longer valid
    // after sqlite3_finalize.
    QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    const qsizetype at = bytes.indexOf(marker(t));
    ASSERT_GE(at, 0);
    // Only the record bytes change, while the checksum stored beside them stays the same, so the
    // server's next check finds a mismatch.
    bytes[at + 1] = static_cast<char>(bytes[at + 1] ^ 0x04);
    ASSERT_EQ(sqlite3_prepare_v2(db, update[i], -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int64(st, 1, kDay.toJulianDay());
    // SQLITE_TRANSIENT makes SQLite copy the buffer before the call returns.
    sqlite3_bind_blob(st, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// SetUp builds each case's data directory before the server starts. It runs the admin `init`, then
// writes directly through Storage one day, one month result and one file, each holding its marker.
class FlippedBit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
        Storage db;
        db.open(srv.dataDir());
        // `damage` addresses rows with `plant = 1`, so this plant is expected to be the first one
        // after `init`.
        const int plant = db.addPlant(QStringLiteral("Testwerk"), QDate(2030, 1, 1), QDate(2030, 3, 31));
        DayRecord r;
        r.setDate(kDay);
        r.setParam(1, 4242.125);
        // Written with a change record so that the history holds 4242.125 as value 1, which the
        // day cases expect `check` to report as the last known value.
        db.putDayRecorded(plant, kDay, r, {QStringLiteral("CHEF"), QStringLiteral("127.0.0.1"), QStringLiteral("DW")});
        // An all-zero month result of the size the storage expects, with the marker placed at
        // bytes 800 to 807.
        QByteArray result(server::kMonthResultSize, '\0');
        result.replace(800, 8, kMonthMarker);
        db.putMonthResult(plant, kMonth.year(), kMonth.month(), result);
        db.putFile(plant, QStringLiteral("LIMITS.INI"), "[Grenzwerte]\r\n; " + kFileMarker + "\r\n");
    }

    ServerProcess srv;
};

TEST_P(FlippedBit, IsRefusedNamedLoggedAndReportedByCheck)
{
    const Case& c = GetParam();
    srv.setToday(QDate(2030, 3, 31));
    // The damage is done while the server is down, so the start-up check is the first to see it.
    damage(Storage::databaseFile(srv.dataDir()), c.target, c.how);

    ASSERT_TRUE(srv.start()) << srv.log().toStdString();
    // Words 1 and 2 of the check line are what the start-up log must contain; for "Beschädigt: Tag
    // 12.03.2030 (…" that is "Tag 12.03.2030".
    EXPECT_NE(srv.log().indexOf(c.checkLine.section(QLatin1Char(' '), 1, 2)), -1)
        << "the start-up check names it: " << srv.log().toStdString();
    ServerClient client;
    ASSERT_TRUE(client.connectTo(srv.port()));
    const QDate date = c.target == Target::Month ? kMonth : kDay;
    // Only the CX read of a file passes a file name; day and month reads pass an empty name.
    const auto reply = client.request(c.command, P1, date, {}, c.target == Target::File ? QStringLiteral("LIMITS.INI") : QString());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.status, QStringLiteral("NO"));
    EXPECT_EQ(reply->header.name, c.reason);
    EXPECT_TRUE(reply->payload.isEmpty()) << "nothing of the damaged bytes goes out";
    EXPECT_NE(srv.log().indexOf(QStringLiteral("Fehler ! ") + c.command), -1) << srv.log().toStdString();

    // The rest of the logbook is served as before.
    const auto other = client.request(QStringLiteral("DR"), P1, kDay.addDays(1));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->header.status, QStringLiteral("OK"));

    // The check run exits with code 1 here because it found damage.
    const auto check = srv.runAdmin({"check", "--plant", "1"});
    EXPECT_EQ(check.exitCode, 1) << check.err.toStdString();
    EXPECT_NE(check.out.indexOf(c.checkLine), -1) << check.out.toStdString();
}

// Each case's `name` becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Storage, FlippedBit,
    ::testing::Values(
        Case{"DayRawUpdate", Target::Day, How::RawUpdate, "DR", "Tag 12.03.2030 der Anlage 1 beschädigt.",
             "Beschädigt: Tag 12.03.2030 (Prüfsumme passt nicht); letzte Werte laut Änderungsverlauf: Wert 1 = 4242,125"},
        Case{"DayOnDisk", Target::Day, How::DiskBit, "DR", "Tag 12.03.2030 der Anlage 1 beschädigt.",
             "Beschädigt: Tag 12.03.2030 (Prüfsumme passt nicht); letzte Werte laut Änderungsverlauf: Wert 1 = 4242,125"},
        Case{"MonthRawUpdate", Target::Month, How::RawUpdate, "RM", "Monat 02/2030 der Anlage 1 beschädigt.",
             "Beschädigt: Monatsergebnis 02/2030 (Prüfsumme passt nicht); aus der letzten Sicherung"},
        Case{"MonthOnDisk", Target::Month, How::DiskBit, "RM", "Monat 02/2030 der Anlage 1 beschädigt.",
             "Beschädigt: Monatsergebnis 02/2030 (Prüfsumme passt nicht); aus der letzten Sicherung"},
        Case{"FileRawUpdate", Target::File, How::RawUpdate, "CX", "Datei LIMITS.INI beschädigt.",
             "Beschädigt: Datei LIMITS.INI (Prüfsumme passt nicht); aus der letzten Sicherung"},
        Case{"FileOnDisk", Target::File, How::DiskBit, "CX", "Datei LIMITS.INI beschädigt.",
             "Beschädigt: Datei LIMITS.INI (Prüfsumme passt nicht); aus der letzten Sicherung"}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole day written over a damaged one repairs it; the history keeps what was stored.
TEST(Checksums, AWriteOverADamagedDayStoresItAfresh)
{
    // Runs Storage in-process without a server, so the damaged state is seen directly through its
    // API.
    QTemporaryDir dir;
    Storage db;
    db.open(dir.path());
    const int plant = db.addPlant(QStringLiteral("Testwerk"), kDay, kDay);
    DayRecord r;
    r.setDate(kDay);
    r.setParam(1, 4242.125);
    db.putDay(plant, kDay, r);
    // Closed before `damage` opens its own SQLite connection to the same file, then reopened so
    // the stored checksum is checked again.
    db.close();
    damage(Storage::databaseFile(dir.path()), Target::Day, How::RawUpdate);
    db.open(dir.path());
    // Reading the damaged day throws, and the storage then lists exactly one damaged record.
    EXPECT_THROW(db.day(plant, kDay), server::DamagedRecord);
    ASSERT_EQ(db.damagedRecords().size(), 1u);
    // A full day written over the damaged row stores a fresh checksum and clears the damaged list.
    db.putDayRecorded(plant, kDay, r, {QStringLiteral("CHEF"), QStringLiteral("127.0.0.1"), QStringLiteral("DW")});
    EXPECT_EQ(db.day(plant, kDay)->param(1), 4242.125);
    EXPECT_TRUE(db.damagedRecords().empty());
}

} // namespace
