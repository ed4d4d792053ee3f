#include "server/schema.h"
#include "server/serverlog.h"
#include "server/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace server {

namespace {

void execAll(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw StorageError("SQL: " + msg);
    }
}

qint64 single(sqlite3* db, const char* sql)
{
    Stmt s(db, sql);
    return s.step() ? s.i64(0) : 0;
}

// The layout of the first release, which kept no version. Databases of that release already
// have these tables; a new database gets them here and goes on through the later migrations.
void baseLayout(sqlite3* db)
{
    execAll(db, R"SQL(
CREATE TABLE IF NOT EXISTS plants(
  id INTEGER PRIMARY KEY CHECK(id BETWEEN 1 AND 20),
  name TEXT NOT NULL,
  first_day INTEGER NOT NULL,
  last_day INTEGER NOT NULL,
  locked_until INTEGER NOT NULL DEFAULT 0,
  CHECK(first_day <= last_day));
CREATE TABLE IF NOT EXISTS days(
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  day INTEGER NOT NULL,
  record BLOB NOT NULL CHECK(length(record) = 2024),
  PRIMARY KEY(plant, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS files(
  plant INTEGER NOT NULL CHECK(plant BETWEEN 0 AND 20),
  name TEXT NOT NULL COLLATE NOCASE,
  content BLOB NOT NULL,
  mtime INTEGER NOT NULL,
  PRIMARY KEY(plant, name));
CREATE TABLE IF NOT EXISTS month_results(
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  year INTEGER NOT NULL, month INTEGER NOT NULL CHECK(month BETWEEN 1 AND 12),
  record BLOB NOT NULL CHECK(length(record) = 11881),
  PRIMARY KEY(plant, year, month));
CREATE TABLE IF NOT EXISTS annual_records(
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  year INTEGER NOT NULL,
  record BLOB NOT NULL CHECK(length(record) = 11132),
  PRIMARY KEY(plant, year));
CREATE TABLE IF NOT EXISTS users(
  name TEXT PRIMARY KEY COLLATE NOCASE,
  level INTEGER NOT NULL CHECK(level BETWEEN 1 AND 4),
  hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notices(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  text TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS history_writes(
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  plant INTEGER NOT NULL,
  day INTEGER NOT NULL,
  user TEXT NOT NULL,
  address TEXT NOT NULL,
  command TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS history_writes_day ON history_writes(plant, day);
CREATE TABLE IF NOT EXISTS history_values(
  write INTEGER NOT NULL REFERENCES history_writes(id),
  param INTEGER NOT NULL CHECK(param BETWEEN 1 AND 253),
  old REAL,
  new REAL,
  PRIMARY KEY(write, param)) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS history_writes_no_update BEFORE UPDATE ON history_writes
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht geändert werden.'); END;
CREATE TRIGGER IF NOT EXISTS history_writes_no_delete BEFORE DELETE ON history_writes
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht gelöscht werden.'); END;
CREATE TRIGGER IF NOT EXISTS history_values_no_update BEFORE UPDATE ON history_values
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht geändert werden.'); END;
CREATE TRIGGER IF NOT EXISTS history_values_no_delete BEFORE DELETE ON history_values
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht gelöscht werden.'); END;
CREATE TRIGGER IF NOT EXISTS history_writes_no_replace BEFORE INSERT ON history_writes
  WHEN EXISTS (SELECT 1 FROM history_writes WHERE id = NEW.id)
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht überschrieben werden.'); END;
CREATE TRIGGER IF NOT EXISTS history_values_no_replace BEFORE INSERT ON history_values
  WHEN EXISTS (SELECT 1 FROM history_values WHERE write = NEW.write AND param = NEW.param)
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht überschrieben werden.'); END;
)SQL");
}

// The first release kept days WITHOUT ROWID keyed by (plant, day): every key comparison in its
// B-tree read the 2 KB record's overflow pages, and half of every page stayed empty. Now the
// key is the row id (plant in the high half, Julian day in the low one) and two records share a
// page, so a lookup reads the key pages and one leaf. plant and day stay as columns computed
// from the id (not stored) for whoever reads the file by hand. Every day, result and file gets
// the checksum it is read against from now on (src/server/checksum.h).
void rowidDaysAndChecksums(sqlite3* db)
{
    execAll(db, R"SQL(
ALTER TABLE days RENAME TO days_v1;
CREATE TABLE days(
  id INTEGER PRIMARY KEY,
  record BLOB NOT NULL CHECK(length(record) = 2024),
  sum INTEGER NOT NULL,
  plant INTEGER GENERATED ALWAYS AS (id >> 32) VIRTUAL,
  day INTEGER GENERATED ALWAYS AS (id & 4294967295) VIRTUAL);
INSERT INTO days(id, record, sum)
  SELECT (plant << 32) | day, record, tarolog_pruefsumme(record) FROM days_v1 ORDER BY plant, day;
ALTER TABLE files ADD COLUMN sum INTEGER NOT NULL DEFAULT 0;
UPDATE files SET sum = tarolog_pruefsumme(content);
ALTER TABLE month_results ADD COLUMN sum INTEGER NOT NULL DEFAULT 0;
UPDATE month_results SET sum = tarolog_pruefsumme(record);
ALTER TABLE annual_records ADD COLUMN sum INTEGER NOT NULL DEFAULT 0;
UPDATE annual_records SET sum = tarolog_pruefsumme(record);
)SQL");
    // Row for row before the old table goes: the same days, each with the same bytes.
    const qint64 before = single(db, "SELECT count(*) FROM days_v1");
    const qint64 after = single(db, "SELECT count(*) FROM days");
    const qint64 differing = single(db, "SELECT count(*) FROM days_v1 o LEFT JOIN days n ON n.id = (o.plant << 32) | o.day "
                                        "WHERE n.record IS NOT o.record OR o.plant NOT BETWEEN 1 AND 20 "
                                        "OR o.day NOT BETWEEN 0 AND 4294967295");
    if (before != after || differing != 0)
        throw StorageError(QStringLiteral("Die umgestellte Tagestabelle weicht von der alten ab (%1 Tage vorher, %2 "
                                          "nachher, %3 verschieden)")
                               .arg(before)
                               .arg(after)
                               .arg(differing)
                               .toStdString());
    execAll(db, "DROP TABLE days_v1");
}

// The water authority's inspection results of each plant, and what was changed in them: a write
// row of the history (day = the inspection's date) with the result's line before and after.
// Notices may now be meant for the workstations of one plant (0: every workstation).
void inspections(sqlite3* db)
{
    execAll(db, R"SQL(
CREATE TABLE inspections(
  id INTEGER PRIMARY KEY,
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  day INTEGER NOT NULL,
  parameter INTEGER NOT NULL CHECK(parameter BETWEEN 0 AND 5),
  value REAL NOT NULL,
  sample INTEGER NOT NULL CHECK(sample BETWEEN 0 AND 2),
  temperature REAL,
  remark TEXT NOT NULL DEFAULT '');
CREATE INDEX inspections_plant ON inspections(plant, day);
ALTER TABLE notices ADD COLUMN plant INTEGER NOT NULL DEFAULT 0;
CREATE TABLE history_inspections(
  write INTEGER PRIMARY KEY REFERENCES history_writes(id),
  inspection INTEGER NOT NULL,
  old TEXT,
  new TEXT);
CREATE TRIGGER history_inspections_no_update BEFORE UPDATE ON history_inspections
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht geändert werden.'); END;
CREATE TRIGGER history_inspections_no_delete BEFORE DELETE ON history_inspections
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht gelöscht werden.'); END;
CREATE TRIGGER history_inspections_no_replace BEFORE INSERT ON history_inspections
  WHEN EXISTS (SELECT 1 FROM history_inspections WHERE write = NEW.write)
  BEGIN SELECT RAISE(ABORT, 'Der Änderungsverlauf kann nicht überschrieben werden.'); END;
)SQL");
}

// Online data acquisition (src/server/onlineimport.h): the files each source imported, the
// readings of each plant day per parameter (so that a day spread over several files is formed
// from all of them), and the value an import stored last for each element (a stored value is the
// import's only while it still equals it; otherwise an operator typed it).
void onlineTables(sqlite3* db)
{
    execAll(db, R"SQL(
CREATE TABLE online_files(
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  source TEXT NOT NULL, hash BLOB NOT NULL, name TEXT NOT NULL, archived TEXT NOT NULL,
  first_day INTEGER NOT NULL, last_day INTEGER NOT NULL, imported INTEGER NOT NULL,
  PRIMARY KEY(plant, source, hash));
CREATE TABLE online_readings(
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  source TEXT NOT NULL, day INTEGER NOT NULL, param INTEGER NOT NULL,
  n INTEGER NOT NULL, sum REAL NOT NULL, min REAL NOT NULL, max REAL NOT NULL,
  last_time INTEGER NOT NULL, last REAL NOT NULL, over INTEGER NOT NULL,
  PRIMARY KEY(plant, source, day, param)) WITHOUT ROWID;
CREATE TABLE online_values(
  plant INTEGER NOT NULL REFERENCES plants(id) ON DELETE CASCADE,
  day INTEGER NOT NULL, param INTEGER NOT NULL, value REAL NOT NULL, source TEXT NOT NULL,
  PRIMARY KEY(plant, day, param)) WITHOUT ROWID;
)SQL");
}

// What a database file holds before anything is written to it.
struct Probe {
    qint64 applicationId = 0;
    qint64 version = 0;
    bool hasTables = false;
    bool hasLogbook = false; // the tables plants and days: a database of the first release
};

Probe probe(sqlite3* db)
{
    Probe p;
    p.applicationId = single(db, "PRAGMA application_id");
    p.version = single(db, "PRAGMA user_version");
    p.hasTables = single(db, "SELECT count(*) FROM sqlite_master") > 0;
    p.hasLogbook = single(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('plants', 'days')") == 2;
    return p;
}

} // namespace

namespace schema {

const std::vector<Migration>& migrations()
{
    static const std::vector<Migration> list = {
        {1, "Grundschema", baseLayout},
        {2, "Tage mit Schlüssel als Zeilennummer, Prüfsummen", rowidDaysAndChecksums},
        {3, "Behördliche Überwachung", inspections},
        {4, "Online-Datenerfassung", onlineTables},
    };
    return list;
}

int latestVersion() { return migrations().back().version; }

} // namespace schema

void Storage::refuseForeignOrNewer(const QString& dbFile)
{
    // Looked at through a read-only connection: a database this program must not open is left
    // exactly as it was (a connection that may write would check the journal into it on close).
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(dbFile);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StorageError("Datenbank kann nicht geöffnet werden: " + msg);
    }
    sqlite3_busy_timeout(db, 10000);
    Probe p;
    try {
        p = probe(db);
    } catch (const StorageError&) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    if (p.applicationId != schema::kApplicationId && (p.applicationId != 0 || (p.hasTables && !p.hasLogbook)))
        throw SchemaError(QStringLiteral("Die Datei %1 ist keine TAROLOG-Datenbank. Der Server öffnet sie nicht.")
                              .arg(dbFile)
                              .toStdString());
    if (p.version > schema::latestVersion())
        throw SchemaError(QStringLiteral("Die Datenbank %1 hat die Schemaversion %2; dieses Programm kennt nur "
                                         "Versionen bis %3. Sie stammt von einer neueren Version von vazaduvizozid "
                                         "und wird nicht geöffnet; verwenden Sie diese neuere Version.")
                              .arg(dbFile)
                              .arg(p.version)
                              .arg(schema::latestVersion())
                              .toStdString());
}

QString Storage::migrationBackupName(const QString& dir, int fromVersion)
{
    return QDir(dir).filePath(QStringLiteral("tarolog-vor-schema%1-%2.db")
                                  .arg(fromVersion + 1)
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
}

void Storage::migrate(const QString& dir)
{
    const Probe before = probe(m_db);
    if (before.version >= schema::latestVersion())
        return;
    QString backup;
    if (before.hasTables) {
        // An upgrade rewrites tables; a database that is already damaged would carry the damage
        // into them, and the backup would hold it as well.
        if (const QString damage = quickCheck(); !damage.isEmpty())
            throw SchemaError(QStringLiteral("Die Datenbank %1 ist beschädigt (%2) und kann nicht auf die Schemaversion "
                                             "%3 umgestellt werden. Sie bleibt unverändert; spielen Sie die letzte "
                                             "Sicherung zurück.")
                                  .arg(databaseFile(dir), damage)
                                  .arg(schema::latestVersion())
                                  .toStdString());
        backup = migrationBackupName(dir, static_cast<int>(before.version));
        try {
            backupTo(backup);
        } catch (const StorageError& e) {
            throw SchemaError(QStringLiteral("Vor der Umstellung der Datenbank auf die Schemaversion %1 konnte keine "
                                             "Sicherung angelegt werden (%2). Die Datenbank bleibt unverändert.")
                                  .arg(schema::latestVersion())
                                  .arg(QString::fromUtf8(e.what()))
                                  .toStdString());
        }
        log::line(QStringLiteral("Datenbank wird von Schemaversion %1 auf %2 umgestellt; Sicherung vorher: %3")
                      .arg(before.version)
                      .arg(schema::latestVersion())
                      .arg(backup));
    }
    try {
        transaction([&] {
            // Another process (an administrator's command beside the server) may have upgraded
            // the file while this one waited for the write lock.
            const qint64 from = single(m_db, "PRAGMA user_version");
            for (const schema::Migration& m : schema::migrations()) {
                if (m.version <= from)
                    continue;
                m.run(m_db);
                const QByteArray v = "PRAGMA user_version = " + QByteArray::number(m.version);
                exec(v.constData());
            }
            const QByteArray id = "PRAGMA application_id = " + QByteArray::number(schema::kApplicationId);
            exec(id.constData());
        });
    } catch (const StorageError& e) {
        if (backup.isEmpty())
            throw;
        throw SchemaError(QStringLiteral("Die Datenbank %1 konnte nicht auf die Schemaversion %2 umgestellt werden "
                                         "(%3). Sie bleibt unverändert; die Sicherung vor der Umstellung liegt in %4.")
                              .arg(databaseFile(dir))
                              .arg(schema::latestVersion())
                              .arg(QString::fromUtf8(e.what()), backup)
                              .toStdString());
    }
    if (!before.hasTables)
        return;
    log::line(QStringLiteral("Datenbank auf Schemaversion %1 umgestellt.").arg(schema::latestVersion()));
    // A rebuilt table leaves the old one's pages free; giving them back halves the file. Not
    // needed for the upgrade itself, so a failure (no room for the copy) is only logged.
    try {
        exec("VACUUM");
    } catch (const StorageError& e) {
        log::line(QStringLiteral("Hinweis: Die Datenbank konnte nach der Umstellung nicht verkleinert werden (%1).")
                      .arg(QString::fromUtf8(e.what())));
    }
}

} // namespace server
