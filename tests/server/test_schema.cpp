// The database's schema version: a new database carries it, an older one is upgraded once after
// a backup, and a database this program does not know is left exactly as it was.
#include "model/dayrecord.h"
#include "server/demo.h"
#include "server/schema.h"
#include "server/storage.h"
#include "support/server_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using server::Storage;

namespace {

// Runs sql on the file through a connection of its own, as a hand or another program would.
qint64 raw(const QString& file, const char* sql)
{
    // Runs every statement in sql one after another, with tail pointing at the rest each time. It
    // returns the first column of the first row of the last statement that yields a row, or 0 if
    // none does.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    qint64 result = 0;
    sqlite3_stmt* st = nullptr;
    const char* tail = sql;
    while (tail && *tail) {
        EXPECT_EQ(sqlite3_prepare_v2(db, tail, -1, &st, &tail), SQLITE_OK) << sqlite3_errmsg(db);
        // prepare leaves st null for a remainder that holds no statement, such as trailing
        // whitespace, and the loop stops there.
        if (!st)
            break;
        if (sqlite3_step(st) == SQLITE_ROW)
            result = sqlite3_column_int64(st, 0);
        // Each statement is finalized before the next is prepared, so only one is open at a time.
        sqlite3_finalize(st);
    }
    // Closing here means the caller's Storage never meets this connection's locks.
    sqlite3_close(db);
    return result;
}

QByteArray fileHash(const QString& file)
{
    QFile f(file);
    // An unreadable file hashes to an empty array, so two missing files compare equal.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The reason the database in dir is refused; "geöffnet" when it was opened.
QString refusal(Storage& db, const QString& dir)
{
    // Only SchemaError becomes a reason; any other exception escapes to the test.
    try {
        db.open(dir);
    } catch (const server::SchemaError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("geöffnet");
}

QStringList migrationBackups(const QString& dir)
{
    // The backup an upgrade leaves beside the database, matched by its name pattern.
    return QDir(dir).entryList({QStringLiteral("tarolog-vor-schema*.db")}, QDir::Files);
}

TEST(Schema, ANewDatabaseCarriesTheLatestVersionAndOurApplicationId)
{
    QTemporaryDir dir;
    {
        Storage db;
        db.open(dir.path());
    }
    const QString file = Storage::databaseFile(dir.path());
    EXPECT_EQ(raw(file, "PRAGMA user_version"), server::schema::latestVersion());
    EXPECT_EQ(raw(file, "PRAGMA application_id"), server::schema::kApplicationId);
    // A new database has nothing to back up, so no backup file may exist.
    EXPECT_TRUE(migrationBackups(dir.path()).isEmpty()) << "nothing to keep of an empty database";
}

// The demo of two years as the first release stored it: days WITHOUT ROWID keyed by (plant,
// day), no checksums, no version. Made once from a new demo, copied for each test.
class FirstReleaseDemo : public ::testing::Test {
protected:
    // Built once for the whole suite. demoDir holds the demo in the current schema; oldDir gets
    // the same rows in the first schema, made by running only the first migration on a raw
    // connection.
    static void SetUpTestSuite()
    {
        demoDir = new QTemporaryDir;
        oldDir = new QTemporaryDir;
        {
            Storage demo;
            demo.open(demoDir->path());
            // A fixed date, so every run builds the same demo.
            server::installDemo(demo, QDate(2031, 5, 20));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Storage::databaseFile(oldDir->path())).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        server::schema::migrations().front().run(db);
        // The current demo is attached to the old file so its rows can be copied across with plain
        // SQL.
        const QByteArray attach = "ATTACH '" + QFile::encodeName(Storage::databaseFile(demoDir->path())) + "' AS d";
        // Everything is copied in one transaction. Tables copied with SELECT * must have the same
        // column count in both schemas. Days, files, month results and annual records name their
        // columns, leaving out the columns the first schema lacks. Days are inserted in plant and
        // day order.
        for (const char* sql :
             {attach.constData(), "BEGIN", "INSERT INTO plants SELECT * FROM d.plants",
              "INSERT INTO days(plant, day, record) SELECT plant, day, record FROM d.days ORDER BY plant, day",
              "INSERT INTO files(plant, name, content, mtime) SELECT plant, name, content, mtime FROM d.files",
              "INSERT INTO month_results(plant, year, month, record) SELECT plant, year, month, record FROM d.month_results",
              "INSERT INTO annual_records(plant, year, record) SELECT plant, year, record FROM d.annual_records",
              "INSERT INTO users SELECT * FROM d.users", "INSERT INTO history_writes SELECT * FROM d.history_writes",
              "INSERT INTO history_values SELECT * FROM d.history_values", "COMMIT", "DETACH d"})
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    static void TearDownTestSuite()
    {
        // Deleting each QTemporaryDir removes its directory with the files in it.
        delete demoDir;
        delete oldDir;
    }
    void SetUp() override
    {
        // Each test upgrades its own copy, so oldDir stays at the first schema for the next test.
        ASSERT_TRUE(QFile::copy(Storage::databaseFile(oldDir->path()), Storage::databaseFile(dir.path())));
    }

    static QTemporaryDir* demoDir; // the demo as this program stores it
    static QTemporaryDir* oldDir;  // the same as the first release stored it
    QTemporaryDir dir;             // the copy a test upgrades
};

QTemporaryDir* FirstReleaseDemo::demoDir = nullptr;
QTemporaryDir* FirstReleaseDemo::oldDir = nullptr;

TEST_F(FirstReleaseDemo, EveryDayResultAndFileIsTheSameAfterTheUpgrade)
{
    // The upgraded copy is opened beside the demo, and every record is compared byte for byte.
    Storage demo, upgraded;
    demo.open(demoDir->path());
    upgraded.open(dir.path());
    const auto plants = demo.plants();
    ASSERT_EQ(plants.size(), 2u);
    int days = 0;
    for (const server::PlantInfo& p : plants) {
        // The loop step also counts the days, and the backup is checked against that count later.
        for (QDate d = p.firstDay; d <= p.lastDay; d = d.addDays(1), ++days)
            ASSERT_EQ(upgraded.dayBytes(p.id, d), demo.dayBytes(p.id, d)) << p.id << " " << d.toString().toStdString();
        for (const QString& name : demo.fileNames(p.id))
            EXPECT_EQ(upgraded.file(p.id, name), demo.file(p.id, name)) << name.toStdString();
        for (int m = 1; m <= 12; ++m)
            EXPECT_EQ(upgraded.monthResult(p.id, 2030, m), demo.monthResult(p.id, 2030, m));
        EXPECT_EQ(upgraded.annualRecord(p.id, 2030), demo.annualRecord(p.id, 2030));
        EXPECT_EQ(upgraded.days(p.id, p.firstDay, p.lastDay).size(), static_cast<size_t>(p.firstDay.daysTo(p.lastDay) + 1));
    }
    // Two plants over two years give well over 1000 days, showing the walk really covered the
    // data.
    EXPECT_GT(days, 1000);
    EXPECT_TRUE(upgraded.damagedRecords().empty()) << "the upgrade gave every row its checksum";
    server::HistoryQuery q;
    q.plant = 1;
    EXPECT_EQ(upgraded.history(q).size(), demo.history(q).size());
    // Closed before raw inspects the file on its own connection.
    upgraded.close();

    const QString file = Storage::databaseFile(dir.path());
    // days_v1 must be gone after the upgrade, leaving only the new days table.
    EXPECT_EQ(raw(file, "SELECT count(*) FROM sqlite_master WHERE name = 'days_v1'"), 0);
    EXPECT_EQ(raw(file, "SELECT count(*) FROM days WHERE plant = 1"), plants[0].firstDay.daysTo(plants[0].lastDay) + 1)
        << "plant and day can still be read by hand";
    EXPECT_EQ(raw(file, "PRAGMA user_version"), server::schema::latestVersion());
    EXPECT_EQ(raw(file, "PRAGMA application_id"), server::schema::kApplicationId);
    const QStringList backups = migrationBackups(dir.path());
    ASSERT_EQ(backups.size(), 1);
    const QString backup = QDir(dir.path()).filePath(backups.first());
    // The backup holds every day the test walked while still at version 0, so it is the
    // pre-upgrade database.
    EXPECT_EQ(raw(backup, "SELECT count(*) FROM days"), days);
    EXPECT_EQ(raw(backup, "PRAGMA user_version"), 0) << "the copy is the database as it was";

    Storage again;
    again.open(dir.path());
    // Opening the database a second time finds it at the latest version and makes no second
    // backup.
    EXPECT_EQ(migrationBackups(dir.path()).size(), 1) << "an upgraded database is not upgraded again";
}

// A damaged page found before anything is rewritten: refused, the file as it was, no backup
// of the damage.
TEST_F(FirstReleaseDemo, ADamagedPageRefusesTheUpgradeAndLeavesTheFileAlone)
{
    const QString file = Storage::databaseFile(dir.path());
    // Damage is placed on the days table's root page. Pages are numbered from 1, so the byte
    // offset is (root - 1) * pageSize. Requiring root > 1 keeps page 1, with the file header,
    // intact.
    const qint64 root = raw(file, "SELECT rootpage FROM sqlite_master WHERE name = 'days'");
    const qint64 pageSize = raw(file, "PRAGMA page_size");
    ASSERT_GT(root, 1);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((root - 1) * pageSize));
        f.write(QByteArray(64, '\x7f')); // the page header and its first cell pointers
    }
    // The hash is taken after the damage, so the check shows that opening changed nothing further.
    const QByteArray before = fileHash(file);

    Storage db;
    const QString reason = refusal(db, dir.path());
    EXPECT_NE(reason.indexOf(QStringLiteral("beschädigt")), -1) << reason.toStdString();
    EXPECT_NE(reason.indexOf(QStringLiteral("bleibt unverändert")), -1) << reason.toStdString();
    EXPECT_EQ(fileHash(file), before);
    // A version still at 0 shows the refused open rewrote nothing.
    EXPECT_EQ(raw(file, "PRAGMA user_version"), 0);
    EXPECT_TRUE(migrationBackups(dir.path()).isEmpty());
}

struct Refusal {
    // Also used as the instance's test name.
    const char* name;
    const char* sql; // applied to a new database
    const char* reason;
};

class SchemaRefusal : public ::testing::TestWithParam<Refusal> {};

// Never opened for writing: the file, its journal and everything in it stay as they were.
TEST_P(SchemaRefusal, IsRefusedWithItsReasonAndLeftUntouched)
{
    QTemporaryDir dir;
    const QString file = Storage::databaseFile(dir.path());
    {
        Storage db;
        db.open(dir.path());
        // A real database with a plant, so the later changes alter a populated file.
        db.addPlant(QStringLiteral("Neuwerk"), QDate(2030, 1, 1), QDate(2030, 1, 9));
    }
    // One or more statements run through raw; the result is ignored.
    raw(file, GetParam().sql);
    const QByteArray before = fileHash(file);

    Storage db;
    const QString reason = refusal(db, dir.path());
    EXPECT_NE(reason.indexOf(QString::fromUtf8(GetParam().reason)), -1) << reason.toStdString();
    // A refused open must leave the Storage closed.
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(fileHash(file), before);
    EXPECT_TRUE(migrationBackups(dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Schema, SchemaRefusal,
    ::testing::Values(Refusal{"Newer", "PRAGMA user_version = 1000", "neueren Version von vazaduvizozid"},
                      Refusal{"ForeignApplicationId", "PRAGMA application_id = 1129465161", "keine TAROLOG-Datenbank"},
                      Refusal{"ForeignTablesWithoutId",
                              "PRAGMA application_id = 0; PRAGMA user_version = 0; DROP TABLE days; "
                              "CREATE TABLE kunden(id INTEGER)",
                              "keine TAROLOG-Datenbank"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same refusal, through the server binary and the admin tool instead of Storage directly.
TEST(Schema, TheServerRefusesANewerDatabaseWithItsReason)
{
    ServerProcess srv;
    // The admin tool's init creates the database the test then alters.
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    const QString file = Storage::databaseFile(srv.dataDir());
    raw(file, "PRAGMA user_version = 1000");
    const QByteArray before = fileHash(file);
    // Start must fail within 10 seconds instead of serving the newer database.
    EXPECT_FALSE(srv.start(10000));
    EXPECT_NE(srv.log().indexOf(QStringLiteral("neueren Version von vazaduvizozid")), -1) << srv.log().toStdString();
    EXPECT_EQ(srv.log().indexOf(QStringLiteral("beschädigt")), -1) << "a newer database is not damaged";
    const auto admin = srv.runAdmin({"user", "list"});
    // The admin tool is refused as well, with exit code 1 and the stored version in its error
    // text.
    EXPECT_EQ(admin.exitCode, 1);
    EXPECT_NE(admin.err.indexOf(QStringLiteral("Schemaversion 1000")), -1) << admin.err.toStdString();
    EXPECT_EQ(fileHash(file), before);
}

} // namespace
