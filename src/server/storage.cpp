#include "server/storage.h"
#include "model/inifile.h"
#include "server/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace server {

namespace {

const char* kSchema = R"SQL(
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
)SQL";

qint64 jd(const QDate& d) { return d.toJulianDay(); }
QDate fromJd(qint64 n) { return QDate::fromJulianDay(n); }

DayRecord emptyDay(const QDate& d)
{
    DayRecord r;
    r.setDate(d);
    return r;
}

} // namespace

// ---- Stmt ----------------------------------------------------------------------------------

Stmt::Stmt(sqlite3* db, const char* sql) : m_db(db) { prepare(sql); }

Stmt::Stmt(Storage& storage, const char* sql) : m_db(storage.m_db)
{
    Storage::CachedStatement& c = storage.m_statements[sql];
    if (c.inUse) {
        // The same query again while an outer caller still steps through it.
        prepare(sql);
        return;
    }
    if (!c.st) {
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &c.st, nullptr) != SQLITE_OK) {
            c.st = nullptr;
            throw StorageError(std::string("SQL: ") + sqlite3_errmsg(m_db));
        }
    }
    c.inUse = true;
    m_st = c.st;
    m_inUse = &c.inUse;
}

void Stmt::prepare(const char* sql)
{
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_st, nullptr) != SQLITE_OK)
        throw StorageError(std::string("SQL: ") + sqlite3_errmsg(m_db));
}

Stmt::~Stmt()
{
    if (!m_inUse) {
        sqlite3_finalize(m_st);
        return;
    }
    // Reset at once: a read left half-way would keep its snapshot of the database open.
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
    *m_inUse = false;
}

Stmt& Stmt::bind(int i, qint64 v)
{
    sqlite3_bind_int64(m_st, i, v);
    return *this;
}

Stmt& Stmt::bind(int i, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(m_st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bind(int i, const QByteArray& blob)
{
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(m_st, i, blob.isEmpty() ? "" : blob.constData(), static_cast<int>(blob.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bindReal(int i, double v)
{
    sqlite3_bind_double(m_st, i, v);
    return *this;
}

bool Stmt::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw StorageError(std::string("SQL: ") + sqlite3_errmsg(m_db));
}

void Stmt::reset()
{
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
}

void Stmt::run()
{
    while (step()) {
    }
}

qint64 Stmt::i64(int col) { return sqlite3_column_int64(m_st, col); }
double Stmt::real(int col) { return sqlite3_column_double(m_st, col); }
bool Stmt::isNull(int col) { return sqlite3_column_type(m_st, col) == SQLITE_NULL; }

QString Stmt::text(int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, col)) : QString();
}

QByteArray Stmt::blob(int col)
{
    const void* p = sqlite3_column_blob(m_st, col);
    const int n = sqlite3_column_bytes(m_st, col);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

// ---- Storage -------------------------------------------------------------------------------

Storage::~Storage() { close(); }

QString Storage::databaseFile(const QString& dir) { return QDir(dir).filePath(QStringLiteral("tarolog.db")); }

void Storage::restrictToOwner(const QString& dbFile)
{
    // SQLite gives its journal files the mode of the database file, so a database created 0600
    // keeps them private as well; files of an older installation are narrowed here.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::exists(dbFile)) {
        QFile f(dbFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.close();
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (QFile::exists(dbFile + QLatin1String(suffix)))
            QFile::setPermissions(dbFile + QLatin1String(suffix), mode);
}

void Storage::open(const QString& dir)
{
    close();
    if (!ServerSettings::ensureDataDir(dir))
        throw StorageError("Datenverzeichnis kann nicht angelegt werden: " + dir.toStdString());
    restrictToOwner(databaseFile(dir));
    const QByteArray path = QFile::encodeName(databaseFile(dir));
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        close();
        throw StorageError("Datenbank kann nicht geöffnet werden: " + msg);
    }
    // Admin commands and the running server share the file: wait for each other's writes.
    sqlite3_busy_timeout(m_db, 10000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
    exec(kSchema);
    createHistorySchema();
}

void Storage::close()
{
    for (auto& [sql, c] : m_statements)
        sqlite3_finalize(c.st);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_txDepth = 0;
}

void Storage::fail(const char* what)
{
    throw StorageError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : ""));
}

void Storage::exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw StorageError("SQL: " + msg);
    }
}

// An inner transaction is a savepoint: when it fails, its own changes go and the outer one
// goes on without them (a day's history rows must never be committed without the day).
void Storage::begin()
{
    if (m_txDepth == 0)
        exec("BEGIN IMMEDIATE");
    else
        exec("SAVEPOINT inner");
    ++m_txDepth;
}

void Storage::commit()
{
    if (m_txDepth == 0)
        return;
    if (m_txDepth > 1) {
        --m_txDepth;
        exec("RELEASE inner");
        return;
    }
    m_txDepth = 0;
    try {
        exec("COMMIT");
    } catch (...) {
        // A commit that failed may leave the transaction open; nothing of it counts.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Storage::rollback()
{
    if (m_txDepth == 0)
        return;
    if (--m_txDepth == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(m_db, "ROLLBACK TO inner; RELEASE inner", nullptr, nullptr, nullptr);
}

bool Storage::isEmpty()
{
    Stmt s(*this, "SELECT (SELECT count(*) FROM plants) + (SELECT count(*) FROM files)");
    s.step();
    return s.i64(0) == 0;
}

QString Storage::quickCheck()
{
    QStringList findings;
    try {
        Stmt s(m_db, "PRAGMA quick_check(5)");
        while (s.step())
            findings << s.text(0);
    } catch (const StorageError& e) {
        return QString::fromUtf8(e.what());
    }
    if (findings == QStringList{QStringLiteral("ok")})
        return {};
    return findings.join(QStringLiteral("; "));
}

// ---- plants --------------------------------------------------------------------------------

std::vector<PlantInfo> Storage::plants()
{
    std::vector<PlantInfo> out;
    Stmt s(*this, "SELECT id, name, first_day, last_day, locked_until FROM plants ORDER BY id");
    while (s.step()) {
        PlantInfo p;
        p.id = static_cast<int>(s.i64(0));
        p.name = s.text(1);
        p.firstDay = fromJd(s.i64(2));
        p.lastDay = fromJd(s.i64(3));
        if (s.i64(4) > 0)
            p.lockedUntil = fromJd(s.i64(4));
        out.push_back(p);
    }
    return out;
}

std::optional<PlantInfo> Storage::plant(int id)
{
    Stmt s(*this, "SELECT id, name, first_day, last_day, locked_until FROM plants WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    PlantInfo p;
    p.id = id;
    p.name = s.text(1);
    p.firstDay = fromJd(s.i64(2));
    p.lastDay = fromJd(s.i64(3));
    if (s.i64(4) > 0)
        p.lockedUntil = fromJd(s.i64(4));
    return p;
}

void Storage::ensureDays(int plant, const QDate& from, const QDate& to)
{
    Stmt s(*this, "INSERT OR IGNORE INTO days(plant, day, record) VALUES(?, ?, ?)");
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        s.bind(1, plant).bind(2, jd(d)).bind(3, emptyDay(d).toBytes());
        s.run();
        s.reset();
    }
}

int Storage::addPlant(const QString& name, const QDate& firstDay, const QDate& lastDay)
{
    int id = 0;
    transaction([&] {
        Stmt next(*this, "SELECT coalesce(max(id), 0) + 1 FROM plants");
        next.step();
        id = static_cast<int>(next.i64(0));
        if (id > kMaxPlants)
            throw StorageError("Es sind bereits 20 Anlagen eingetragen.");
        Stmt s(*this, "INSERT INTO plants(id, name, first_day, last_day) VALUES(?, ?, ?, ?)");
        s.bind(1, id).bind(2, name).bind(3, jd(firstDay)).bind(4, jd(lastDay));
        s.run();
        ensureDays(id, firstDay, lastDay);
        syncServerIni();
    });
    return id;
}

std::vector<int> Storage::extendTo(const QDate& today)
{
    std::vector<int> changed;
    transaction([&] {
        for (const PlantInfo& p : plants()) {
            if (p.lastDay >= today)
                continue;
            ensureDays(p.id, p.lastDay.addDays(1), today);
            Stmt s(*this, "UPDATE plants SET last_day = ? WHERE id = ?");
            s.bind(1, jd(today)).bind(2, p.id);
            s.run();
            changed.push_back(p.id);
        }
    });
    return changed;
}

void Storage::extendBack(int plant, const QDate& firstDay)
{
    transaction([&] {
        const auto p = this->plant(plant);
        if (!p || p->firstDay <= firstDay)
            return;
        ensureDays(plant, firstDay, p->firstDay.addDays(-1));
        Stmt s(*this, "UPDATE plants SET first_day = ? WHERE id = ?");
        s.bind(1, jd(firstDay)).bind(2, plant);
        s.run();
    });
}

int Storage::setLockedUntil(int plant, const QDate& until)
{
    int changed = 0;
    transaction([&] {
        const auto p = this->plant(plant);
        if (!p)
            throw StorageError("Anlage existiert nicht.");
        Stmt s(*this, "UPDATE plants SET locked_until = ? WHERE id = ?");
        s.bind(1, until.isValid() ? jd(until) : 0).bind(2, plant);
        s.run();
        // The lock marker travels inside each record, where the workstation reads it.
        for (QDate d = p->firstDay; d <= p->lastDay; d = d.addDays(1)) {
            auto rec = day(plant, d);
            if (!rec)
                continue;
            const double marker = (until.isValid() && d <= until) ? DayRecord::kLockMarker : kMissing;
            if (rec->v[DayRecord::kLockElement] == marker)
                continue;
            rec->v[DayRecord::kLockElement] = marker;
            putDay(plant, d, *rec);
            ++changed;
        }
    });
    return changed;
}

void Storage::syncServerIni()
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    if (const auto content = file(kInstallation, QStringLiteral("SERVER.INI")))
        ini.loadData(*content);
    ini.deleteSection(QStringLiteral("Multi"));
    for (const PlantInfo& p : plants())
        ini.writeString(QStringLiteral("Multi"), QStringLiteral("Anlage%1").arg(p.id), p.name);
    putFile(kInstallation, QStringLiteral("SERVER.INI"), ini.serialize());
}

// ---- days ----------------------------------------------------------------------------------

std::optional<DayRecord> Storage::day(int plant, const QDate& date)
{
    Stmt s(*this, "SELECT record FROM days WHERE plant = ? AND day = ?");
    s.bind(1, plant).bind(2, jd(date));
    if (!s.step())
        return std::nullopt;
    DayRecord r;
    if (!r.fromBytes(s.blob(0)))
        return std::nullopt;
    return r;
}

std::optional<QByteArray> Storage::dayBytes(int plant, const QDate& date)
{
    Stmt s(*this, "SELECT record FROM days WHERE plant = ? AND day = ?");
    s.bind(1, plant).bind(2, jd(date));
    if (!s.step())
        return std::nullopt;
    QByteArray bytes = s.blob(0);
    if (bytes.size() != DayRecord::kSize)
        return std::nullopt;
    return bytes;
}

std::vector<DayRecord> Storage::days(int plant, const QDate& from, const QDate& to)
{
    std::vector<DayRecord> out;
    Stmt s(*this, "SELECT record FROM days WHERE plant = ? AND day BETWEEN ? AND ? ORDER BY day");
    s.bind(1, plant).bind(2, jd(from)).bind(3, jd(to));
    while (s.step()) {
        DayRecord r;
        if (r.fromBytes(s.blob(0)))
            out.push_back(r);
    }
    return out;
}

void Storage::putDay(int plant, const QDate& date, const DayRecord& rec)
{
    transaction([&] {
        Stmt s(*this, "INSERT OR REPLACE INTO days(plant, day, record) VALUES(?, ?, ?)");
        s.bind(1, plant).bind(2, jd(date)).bind(3, rec.toBytes());
        s.run();
    });
}

// ---- files ---------------------------------------------------------------------------------

std::optional<QByteArray> Storage::file(int plant, const QString& name)
{
    Stmt s(*this, "SELECT content FROM files WHERE plant = ? AND name = ?");
    s.bind(1, plant).bind(2, name);
    if (!s.step())
        return std::nullopt;
    return s.blob(0);
}

void Storage::putFile(int plant, const QString& name, const QByteArray& content)
{
    ++m_localSettingsChanges;
    transaction([&] {
        // Replacing keeps the name's first spelling; the workstation compares names without case.
        Stmt s(*this, "INSERT INTO files(plant, name, content, mtime) VALUES(?, ?, ?, ?) "
                     "ON CONFLICT(plant, name) DO UPDATE SET content = excluded.content, mtime = excluded.mtime");
        s.bind(1, plant).bind(2, name).bind(3, content).bind(4, QDateTime::currentSecsSinceEpoch());
        s.run();
    });
}

void Storage::deleteFile(int plant, const QString& name)
{
    ++m_localSettingsChanges;
    transaction([&] {
        Stmt s(*this, "DELETE FROM files WHERE plant = ? AND name = ?");
        s.bind(1, plant).bind(2, name);
        s.run();
    });
}

QStringList Storage::fileNames(int plant)
{
    QStringList out;
    Stmt s(*this, "SELECT name FROM files WHERE plant = ? ORDER BY name COLLATE NOCASE");
    s.bind(1, plant);
    while (s.step())
        out << s.text(0);
    return out;
}

// ---- results -------------------------------------------------------------------------------

std::optional<QByteArray> Storage::monthResult(int plant, int year, int month)
{
    Stmt s(*this, "SELECT record FROM month_results WHERE plant = ? AND year = ? AND month = ?");
    s.bind(1, plant).bind(2, year).bind(3, month);
    if (!s.step())
        return std::nullopt;
    return s.blob(0);
}

void Storage::putMonthResult(int plant, int year, int month, const QByteArray& record)
{
    transaction([&] {
        Stmt s(*this, "INSERT OR REPLACE INTO month_results(plant, year, month, record) VALUES(?, ?, ?, ?)");
        s.bind(1, plant).bind(2, year).bind(3, month).bind(4, record);
        s.run();
    });
}

std::optional<QByteArray> Storage::annualRecord(int plant, int year)
{
    Stmt s(*this, "SELECT record FROM annual_records WHERE plant = ? AND year = ?");
    s.bind(1, plant).bind(2, year);
    if (!s.step())
        return std::nullopt;
    return s.blob(0);
}

void Storage::putAnnualRecord(int plant, int year, const QByteArray& record)
{
    transaction([&] {
        Stmt s(*this, "INSERT OR REPLACE INTO annual_records(plant, year, record) VALUES(?, ?, ?)");
        s.bind(1, plant).bind(2, year).bind(3, record);
        s.run();
    });
}

// ---- users ---------------------------------------------------------------------------------

std::vector<UserInfo> Storage::users()
{
    std::vector<UserInfo> out;
    Stmt s(*this, "SELECT name, level FROM users ORDER BY name");
    while (s.step())
        out.push_back({s.text(0), static_cast<int>(s.i64(1))});
    return out;
}

std::optional<UserInfo> Storage::user(const QString& name)
{
    Stmt s(*this, "SELECT name, level FROM users WHERE name = ?");
    s.bind(1, name);
    if (!s.step())
        return std::nullopt;
    return UserInfo{s.text(0), static_cast<int>(s.i64(1))};
}

std::optional<QByteArray> Storage::userHash(const QString& name)
{
    Stmt s(*this, "SELECT hash FROM users WHERE name = ?");
    s.bind(1, name);
    if (!s.step())
        return std::nullopt;
    return s.text(0).toLatin1();
}

void Storage::putUser(const QString& name, int level, const QByteArray& hash)
{
    ++m_localSettingsChanges;
    transaction([&] {
        Stmt s(*this, "INSERT INTO users(name, level, hash) VALUES(?, ?, ?) "
                     "ON CONFLICT(name) DO UPDATE SET level = excluded.level, hash = excluded.hash");
        s.bind(1, name).bind(2, level).bind(3, QString::fromLatin1(hash));
        s.run();
    });
}

void Storage::setUserHash(const QString& name, const QByteArray& hash)
{
    ++m_localSettingsChanges;
    transaction([&] {
        Stmt s(*this, "UPDATE users SET hash = ? WHERE name = ?");
        s.bind(1, QString::fromLatin1(hash)).bind(2, name);
        s.run();
    });
}

bool Storage::deleteUser(const QString& name)
{
    ++m_localSettingsChanges;
    bool found = false;
    transaction([&] {
        Stmt s(*this, "DELETE FROM users WHERE name = ?");
        s.bind(1, name);
        s.run();
        found = sqlite3_changes(m_db) > 0;
    });
    return found;
}

// ---- notices -------------------------------------------------------------------------------

qint64 Storage::addNotice(const QString& kind, const QString& text)
{
    qint64 id = 0;
    transaction([&] {
        Stmt s(*this, "INSERT INTO notices(kind, text, created) VALUES(?, ?, ?)");
        s.bind(1, kind).bind(2, text).bind(3, QDateTime::currentSecsSinceEpoch());
        s.run();
        id = sqlite3_last_insert_rowid(m_db);
        // Notices are only of use to a server that runs now; keep a day's worth.
        Stmt old(*this, "DELETE FROM notices WHERE created < ?");
        old.bind(1, QDateTime::currentSecsSinceEpoch() - 86400);
        old.run();
    });
    return id;
}

std::vector<Notice> Storage::noticesAfter(qint64 id)
{
    std::vector<Notice> out;
    Stmt s(*this, "SELECT id, kind, text FROM notices WHERE id > ? ORDER BY id");
    s.bind(1, id);
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.text(2)});
    return out;
}

quint64 Storage::settingsStamp()
{
    // data_version moves with every commit of another connection, not with our own.
    Stmt s(*this, "PRAGMA data_version");
    s.step();
    return (static_cast<quint64>(s.i64(0)) << 32) ^ m_localSettingsChanges;
}

qint64 Storage::lastNoticeId()
{
    Stmt s(*this, "SELECT coalesce(max(id), 0) FROM notices");
    s.step();
    return s.i64(0);
}

void Storage::backupTo(const QString& target)
{
    QFile::remove(target);
    restrictToOwner(target);
    sqlite3* dst = nullptr;
    const QByteArray path = QFile::encodeName(target);
    if (sqlite3_open(path.constData(), &dst) != SQLITE_OK) {
        sqlite3_close(dst);
        throw StorageError("Sicherungsdatei kann nicht angelegt werden.");
    }
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", m_db, "main");
    if (!b) {
        const std::string msg = sqlite3_errmsg(dst);
        sqlite3_close(dst);
        throw StorageError("Sicherung fehlgeschlagen: " + msg);
    }
    // All pages in one step: the copy is one consistent snapshot, whatever writes meanwhile.
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    const int rc2 = sqlite3_errcode(dst);
    sqlite3_close(dst);
    if (rc != SQLITE_DONE || rc2 != SQLITE_OK)
        throw StorageError("Sicherung fehlgeschlagen.");
}

} // namespace server
