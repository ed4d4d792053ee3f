/*
 * Keeps the server's data in one SQLite file: plants, one checksummed record per plant and day,
 * monthly and annual results, stored files, users and short-lived notices. Stmt wraps a prepared
 * statement. Built from a Storage, it borrows a statement cached by its SQL text and hands it back
 * reset, so repeated queries are prepared once. Writes are wrapped in transaction(), and
 * begin/commit/rollback nest with inner levels as savepoints. Each read of a stored record
 * compares its bytes with the saved checksum and throws DamagedRecord on a mismatch instead of
 * returning them. damagedRecords() runs the same check over whole tables through an SQL function
 * registered in open().
 */
#include "server/storage.h"
#include "model/inifile.h"
#include "server/checkpointer.h"
#include "server/checksum.h"
#include "server/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <limits>
#include <sqlite3.h>

namespace server {

namespace {

qint64 jd(const QDate& d) { return d.toJulianDay(); }
QDate fromJd(qint64 n) { return QDate::fromJulianDay(n); }

// A day's row id: the plant in the high half, the Julian day in the low one. A lookup walks the
// table's own key pages to the one leaf that holds the record (src/server/schema.cpp).
qint64 dayKey(int plant, const QDate& d) { return (qint64(plant) << 32) | jd(d); }
// The low 32 bits hold the Julian day and the bits above them the plant. For example, key (2 <<
// 32) | 2460000 gives plant 2 and day 2460000.
QDate keyDay(qint64 key) { return fromJd(key & 0xFFFFFFFF); }
int keyPlant(qint64 key) { return static_cast<int>(key >> 32); }

// True when the checksum of exactly these bytes equals the value saved beside them in the row.
bool sumMatches(const void* data, int size, qint64 stored)
{
    return storedChecksum(data, static_cast<std::size_t>(size)) == stored;
}

// tarolog_pruefsumme(blob): the stored checksum, for the upgrade and the scan of the whole file.
void sqlChecksum(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite gives no pointer for a NULL or zero-length blob, so "" is passed instead and the
    // checksum reads zero bytes.
    const void* p = sqlite3_value_blob(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int64(ctx, storedChecksum(p ? p : "", static_cast<std::size_t>(n)));
}

// A default DayRecord with only its date set. ensureDays stores its bytes for days that have no
// row yet.
DayRecord emptyDay(const QDate& d)
{
    DayRecord r;
    r.setDate(d);
    return r;
}

} // namespace

// ---- Stmt ----------------------------------------------------------------------------------

Stmt::Stmt(sqlite3* db, const char* sql) : m_db(db) { prepare(sql); }

// Looks up the cache entry for this SQL text, creating an empty entry on first use. The first use
// prepares it with SQLITE_PREPARE_PERSISTENT, and later uses reuse it.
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
            // The entry is cleared so that a failed prepare leaves nothing half-made, and the next
            // use tries again.
            c.st = nullptr;
            throw StorageError(std::string("SQL: ") + sqlite3_errmsg(m_db));
        }
    }
    // The flag stays set until the destructor clears it, so a nested Stmt with the same SQL gets
    // its own copy meanwhile.
    c.inUse = true;
    m_st = c.st;
    m_inUse = &c.inUse;
}

// Prepares a statement owned by this Stmt alone; the destructor finalizes it.
void Stmt::prepare(const char* sql)
{
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_st, nullptr) != SQLITE_OK)
        throw StorageError(std::string("SQL: ") + sqlite3_errmsg(m_db));
}

Stmt::~Stmt()
{
    // A private statement is finalized. A borrowed one is reset and returned to the cache.
    if (!m_inUse) {
        sqlite3_finalize(m_st);
        return;
    }
    // Reset at once: a read left half-way would keep its snapshot of the database open.
    sqlite3_reset(m_st);
    // Bindings are cleared so the next borrower starts with every parameter NULL.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed when the method
    // returns.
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

// A row gives true and completion gives false. Any other code, including SQLITE_BUSY once the busy
// timeout has passed, throws.
bool Stmt::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw StorageError(std::string("SQL: ") + sqlite3_errmsg(m_db));
}

// Needed between runs of the same statement, as in ensureDays' loop, to rebind and step it again.
void Stmt::reset()
{
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
}

// Steps until done and discards any rows; used for INSERT, UPDATE and DELETE.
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
    // The byte count is asked for after the text pointer, so it is the UTF-8 length of that text.
    // A NULL column gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, col)) : QString();
}

QByteArray Stmt::blob(int col)
{
    const void* p = sqlite3_column_blob(m_st, col);
    const int n = sqlite3_column_bytes(m_st, col);
    // NULL and zero-length blobs both give a null QByteArray, because SQLite returns no pointer
    // for either.
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

// ---- Storage -------------------------------------------------------------------------------

Storage::Storage() = default;
Storage::~Storage() { close(); }

void Storage::checkpointInBackground()
{
    // Starts at most one Checkpointer per open connection. If it does not start, it is dropped and
    // no background work runs.
    if (m_db && !m_checkpointer) {
        m_checkpointer = std::make_unique<Checkpointer>(m_db, m_file);
        if (!m_checkpointer->started())
            m_checkpointer.reset();
    }
}

QString Storage::databaseFile(const QString& dir) { return QDir(dir).filePath(QStringLiteral("tarolog.db")); }

void Storage::restrictToOwner(const QString& dbFile)
{
    // SQLite gives its journal files the mode of the database file, so a database created 0600
    // keeps them private as well; files of an older installation are narrowed here.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // NewOnly never truncates an existing file. Creating the file empty lets the loop below set
    // its mode before SQLite writes into it.
    if (!QFile::exists(dbFile)) {
        QFile f(dbFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.close();
    }
    // The empty suffix is the database itself. The others are SQLite's write-ahead log,
    // shared-memory and rollback-journal files.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (QFile::exists(dbFile + QLatin1String(suffix)))
            QFile::setPermissions(dbFile + QLatin1String(suffix), mode);
}

void Storage::open(const QString& dir)
{
    // Reopening first drops any previous connection together with its cached statements.
    close();
    if (!ServerSettings::ensureDataDir(dir))
        throw StorageError("Datenverzeichnis kann nicht angelegt werden: " + dir.toStdString());
    restrictToOwner(databaseFile(dir));
    refuseForeignOrNewer(databaseFile(dir));
    m_file = databaseFile(dir);
    const QByteArray path = QFile::encodeName(m_file);
    // FULLMUTEX lets the connection be used from more than one thread. The same handle is also
    // handed to the Checkpointer.
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 usually returns a handle even on failure, and its message is copied
        // before close() frees it. No handle at all means SQLite could not allocate one.
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        close();
        throw StorageError("Datenbank kann nicht geöffnet werden: " + msg);
    }
    // Admin commands and the running server share the file: wait for each other's writes.
    sqlite3_busy_timeout(m_db, 10000);
    // Registered before migrate() runs. DETERMINISTIC tells SQLite that the same blob always gives
    // the same result.
    sqlite3_create_function_v2(m_db, "tarolog_pruefsumme", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlChecksum,
                               nullptr, nullptr, nullptr);
    // WAL lets readers continue while one writer commits. synchronous=FULL syncs the log at each
    // commit, so a committed change survives a power loss.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    try {
        migrate(dir);
    } catch (...) {
        close();
        throw;
    }
    // Only now: an upgrade may rebuild tables that others refer to.
    exec("PRAGMA foreign_keys=ON");
}

void Storage::close()
{
    // The checkpointer and every cached statement go before the connection. Otherwise
    // sqlite3_close_v2 could only defer closing a handle that still has statements.
    m_checkpointer.reset();
    for (auto& [sql, c] : m_statements)
        sqlite3_finalize(c.st);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // An open transaction ends with its connection, so the nesting depth starts again from 0.
    m_txDepth = 0;
}

void Storage::fail(const char* what)
{
    // The message comes from the connection's last error. Without a connection only the prefix and
    // ": " remain.
    throw StorageError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : ""));
}

void Storage::exec(const char* sql)
{
    char* err = nullptr;
    // sqlite3_exec may run several statements. SQLite's error text is copied before sqlite3_free
    // releases it.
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
    // Without an open transaction a commit does nothing.
    if (m_txDepth == 0)
        return;
    if (m_txDepth > 1) {
        --m_txDepth;
        exec("RELEASE inner");
        return;
    }
    // The depth is set to 0 before COMMIT, so the Storage is at depth 0 whether or not the commit
    // throws.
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
    // Leaving the outermost level rolls back everything, including inner levels that were already
    // released.
    if (--m_txDepth == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(m_db, "ROLLBACK TO inner; RELEASE inner", nullptr, nullptr, nullptr);
}

bool Storage::isEmpty()
{
    // Empty means no plants and no stored files; users and notices don't count.
    Stmt s(*this, "SELECT (SELECT count(*) FROM plants) + (SELECT count(*) FROM files)");
    s.step();
    return s.i64(0) == 0;
}

QString Storage::quickCheck()
{
    QStringList findings;
    try {
        // quick_check(5) returns at most five problem rows, or the single row "ok". An error while
        // preparing or stepping is itself returned as the finding.
        Stmt s(m_db, "PRAGMA quick_check(5)");
        while (s.step())
            findings << s.text(0);
    } catch (const StorageError& e) {
        return QString::fromUtf8(e.what());
    }
    // An empty string means the check passed. Otherwise the findings are joined by "; ".
    if (findings == QStringList{QStringLiteral("ok")})
        return {};
    return findings.join(QStringLiteral("; "));
}

// ---- plants --------------------------------------------------------------------------------

std::vector<PlantInfo> Storage::plants()
{
    std::vector<PlantInfo> out;
    // locked_until 0 means no lock, because setLockedUntil stores 0 for an invalid date.
    // lockedUntil then stays a null QDate.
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
    // INSERT OR IGNORE keeps any day that already has a row, so filling a range never overwrites
    // entered data. The range is inclusive and is empty when from is later than to.
    Stmt s(*this, "INSERT OR IGNORE INTO days(id, record, sum) VALUES(?, ?, ?)");
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const QByteArray bytes = emptyDay(d).toBytes();
        // Each new row gets the checksum of its own bytes, so later reads accept it.
        s.bind(1, dayKey(plant, d)).bind(2, bytes).bind(3, storedChecksum(bytes));
        s.run();
        s.reset();
    }
}

int Storage::addPlant(const QString& name, const QDate& firstDay, const QDate& lastDay)
{
    int id = 0;
    transaction([&] {
        // The new id follows the largest one, so a gap below it is never filled. An id beyond
        // kMaxPlants throws out of the transaction.
        Stmt next(*this, "SELECT coalesce(max(id), 0) + 1 FROM plants");
        next.step();
        id = static_cast<int>(next.i64(0));
        if (id > kMaxPlants)
            throw StorageError("Es sind bereits 20 Anlagen eingetragen.");
        Stmt s(*this, "INSERT INTO plants(id, name, first_day, last_day) VALUES(?, ?, ?, ?)");
        s.bind(1, id).bind(2, name).bind(3, jd(firstDay)).bind(4, jd(lastDay));
        s.run();
        // The days and the SERVER.INI listing are written in the same transaction as the plant
        // row.
        ensureDays(id, firstDay, lastDay);
        syncServerIni();
    });
    return id;
}

// For every plant whose last day is before today, fills the days up to today and returns that
// plant's id. For example, a last day of the 3rd and today the 6th adds the 4th to the 6th.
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

// Only moves the first day earlier. An unknown plant, or a date on or after the current first day,
// changes nothing.
void Storage::extendBack(int plant, const QDate& firstDay)
{
    transaction([&] {
        const auto p = this->plant(plant);
        if (!p || p->firstDay <= firstDay)
            return;
        // Adds exactly the missing days: from firstDay up to the day before the old first day.
        ensureDays(plant, firstDay, p->firstDay.addDays(-1));
        Stmt s(*this, "UPDATE plants SET first_day = ? WHERE id = ?");
        s.bind(1, jd(firstDay)).bind(2, plant);
        s.run();
    });
}

// Returns how many day records had their marker changed. An invalid date removes the lock from
// every day.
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
            // day() throws on a checksum mismatch. It yields nothing for a record of the wrong
            // size or unreadable bytes, and such a day is skipped.
            auto rec = day(plant, d);
            if (!rec)
                continue;
            // Days up to and including until get the marker, and later days get kMissing. For
            // example, until the 10th of a plant starting on the 1st marks the 1st to the 10th.
            const double marker = (until.isValid() && d <= until) ? DayRecord::kLockMarker : kMissing;
            // Records that already carry the right value are not rewritten, so the count covers
            // real changes only.
            if (rec->v[DayRecord::kLockElement] == marker)
                continue;
            rec->v[DayRecord::kLockElement] = marker;
            putDay(plant, d, *rec);
            ++changed;
        }
    });
    return changed;
}

// Rebuilds the Multi section of the installation's SERVER.INI from the plants table and keeps its
// other sections. Called inside addPlant's transaction, so the new plant is already listed.
void Storage::syncServerIni()
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    // Without the file the INI starts empty. A damaged file makes file() throw here.
    if (const auto content = file(kInstallation, QStringLiteral("SERVER.INI")))
        ini.loadData(*content);
    // The old section is deleted first, so plants no longer in the table are not listed.
    ini.deleteSection(QStringLiteral("Multi"));
    for (const PlantInfo& p : plants())
        ini.writeString(QStringLiteral("Multi"), QStringLiteral("Anlage%1").arg(p.id), p.name);
    putFile(kInstallation, QStringLiteral("SERVER.INI"), ini.serialize());
}

// ---- days ----------------------------------------------------------------------------------

void Storage::damaged(int plant, const QString& reason, const QString& what)
{
    // Always throws DamagedRecord, which carries the short reason and a message naming the record
    // and where it belongs. A plant of 0 or below names the installation, and a known plant adds
    // its name.
    QString name;
    if (plant > 0)
        if (const auto p = this->plant(plant))
            name = QStringLiteral(" (%1)").arg(p->name);
    const QString where = plant > 0 ? QStringLiteral("der Anlage %1%2").arg(plant).arg(name)
                                    : QStringLiteral("der Installation");
    throw DamagedRecord(reason, QStringLiteral("%1 %2 ist beschädigt (die Prüfsumme passt nicht zu den gespeicherten "
                                               "Bytes) und wird nicht ausgeliefert. \"vazaduvizozid check\" nennt die "
                                               "letzten Werte aus dem Änderungsverlauf; sonst hilft die letzte Sicherung.")
                                    .arg(what, where));
}

namespace {

QString dayReason(int plant, const QDate& d)
{
    return QStringLiteral("Tag %1 der Anlage %2 beschädigt.").arg(d.toString(QStringLiteral("dd.MM.yyyy"))).arg(plant);
}

QString dayWhat(const QDate& d) { return QStringLiteral("Tag %1").arg(d.toString(QStringLiteral("dd.MM.yyyy"))); }

} // namespace

std::optional<DayRecord> Storage::day(int plant, const QDate& date)
{
    // A missing row, a record of the wrong size or bytes that fromBytes rejects all give nullopt.
    // A checksum mismatch throws.
    const auto bytes = dayBytes(plant, date);
    if (!bytes)
        return std::nullopt;
    DayRecord r;
    if (!r.fromBytes(*bytes))
        return std::nullopt;
    return r;
}

std::optional<DayRecord> Storage::storedDay(int plant, const QDate& date)
{
    // Unlike day(), this does not compare the checksum, so a damaged record is still returned if
    // it parses.
    Stmt s(*this, "SELECT record FROM days WHERE id = ?");
    s.bind(1, dayKey(plant, date));
    if (!s.step())
        return std::nullopt;
    DayRecord r;
    if (!r.fromBytes(s.blob(0)))
        return std::nullopt;
    return r;
}

std::optional<QByteArray> Storage::dayBytes(int plant, const QDate& date)
{
    Stmt s(*this, "SELECT record, sum FROM days WHERE id = ?");
    s.bind(1, dayKey(plant, date));
    if (!s.step())
        return std::nullopt;
    QByteArray bytes = s.blob(0);
    // The checksum is checked before the size, so a damaged row throws even when its length is
    // also wrong.
    if (!sumMatches(bytes.constData(), static_cast<int>(bytes.size()), s.i64(1)))
        damaged(plant, dayReason(plant, date), QStringLiteral("Der ") + dayWhat(date));
    // A record of another length has a matching checksum but is not a day record, so it is treated
    // as absent.
    if (bytes.size() != DayRecord::kSize)
        return std::nullopt;
    return bytes;
}

std::vector<DayRecord> Storage::days(int plant, const QDate& from, const QDate& to)
{
    std::vector<DayRecord> out;
    // One plant's keys are contiguous and ordered by day, so BETWEEN the two keys walks from the
    // first date to the last, both included, in date order.
    Stmt s(*this, "SELECT id, record, sum FROM days WHERE id BETWEEN ? AND ? ORDER BY id");
    s.bind(1, dayKey(plant, from)).bind(2, dayKey(plant, to));
    while (s.step()) {
        const QByteArray bytes = s.blob(1);
        if (!sumMatches(bytes.constData(), static_cast<int>(bytes.size()), s.i64(2))) {
            const QDate d = keyDay(s.i64(0));
            // A single damaged day throws, and no day of the range is returned.
            damaged(plant, dayReason(plant, d), QStringLiteral("Der ") + dayWhat(d));
        }
        DayRecord r;
        // Rows that fromBytes rejects are left out, so the result can hold fewer days than the
        // range.
        if (r.fromBytes(bytes))
            out.push_back(r);
    }
    return out;
}

void Storage::putDay(int plant, const QDate& date, const DayRecord& rec)
{
    transaction([&] {
        const QByteArray bytes = rec.toBytes();
        // Upsert: a new day is inserted, and an existing one is replaced together with its
        // checksum.
        Stmt s(*this, "INSERT INTO days(id, record, sum) VALUES(?, ?, ?) "
                     "ON CONFLICT(id) DO UPDATE SET record = excluded.record, sum = excluded.sum");
        s.bind(1, dayKey(plant, date)).bind(2, bytes).bind(3, storedChecksum(bytes));
        s.run();
    });
}

std::vector<Damage> Storage::damagedRecords(int plant)
{
    std::vector<Damage> out;
    // A negative plant covers every key. Otherwise the range runs from this plant's Julian day 0
    // to just below the next plant's. For example, plant 2 gives lo = 2 << 32 and hi = (3 << 32) -
    // 1.
    const qint64 lo = plant < 0 ? 0 : dayKey(plant, fromJd(0));
    const qint64 hi = plant < 0 ? std::numeric_limits<qint64>::max() : dayKey(plant + 1, fromJd(0)) - 1;
    // tarolog_pruefsumme recomputes each checksum in SQL, so only mismatching rows come back.
    // Every row in the range is read to do so.
    Stmt d(*this, "SELECT id FROM days WHERE id BETWEEN ? AND ? AND tarolog_pruefsumme(record) <> sum ORDER BY id");
    d.bind(1, lo).bind(2, hi);
    while (d.step()) {
        const QDate day = keyDay(d.i64(0));
        out.push_back({keyPlant(d.i64(0)), day, dayWhat(day)});
    }
    // ?1 appears twice. A negative plant matches every row, as in the day range above.
    Stmt m(*this, "SELECT plant, year, month FROM month_results WHERE (?1 < 0 OR plant = ?1) "
                 "AND tarolog_pruefsumme(record) <> sum ORDER BY plant, year, month");
    m.bind(1, plant);
    while (m.step())
        out.push_back({static_cast<int>(m.i64(0)), {},
                       QStringLiteral("Monatsergebnis %1/%2").arg(m.i64(2), 2, 10, QLatin1Char('0')).arg(m.i64(1))});
    Stmt y(*this, "SELECT plant, year FROM annual_records WHERE (?1 < 0 OR plant = ?1) "
                 "AND tarolog_pruefsumme(record) <> sum ORDER BY plant, year");
    y.bind(1, plant);
    while (y.step())
        out.push_back({static_cast<int>(y.i64(0)), {}, QStringLiteral("Jahresergebnis %1").arg(y.i64(1))});
    Stmt f(*this, "SELECT plant, name FROM files WHERE (?1 < 0 OR plant = ?1) "
                 "AND tarolog_pruefsumme(content) <> sum ORDER BY plant, name");
    f.bind(1, plant);
    while (f.step())
        out.push_back({static_cast<int>(f.i64(0)), {}, QStringLiteral("Datei %1").arg(f.text(1))});
    return out;
}

// ---- files ---------------------------------------------------------------------------------

std::optional<QByteArray> Storage::file(int plant, const QString& name)
{
    Stmt s(*this, "SELECT content, sum, name FROM files WHERE plant = ? AND name = ?");
    s.bind(1, plant).bind(2, name);
    if (!s.step())
        return std::nullopt;
    QByteArray content = s.blob(0);
    // The content is returned only when its checksum matches. The name in the message is the
    // stored spelling.
    if (!sumMatches(content.constData(), static_cast<int>(content.size()), s.i64(1)))
        damaged(plant, QStringLiteral("Datei %1 beschädigt.").arg(s.text(2)), QStringLiteral("Die Datei %1").arg(s.text(2)));
    return content;
}

void Storage::putFile(int plant, const QString& name, const QByteArray& content)
{
    // Counted before the transaction, so a failed write still moves settingsStamp().
    ++m_localSettingsChanges;
    transaction([&] {
        // Replacing keeps the name's first spelling; the workstation compares names without case.
        Stmt s(*this, "INSERT INTO files(plant, name, content, mtime, sum) VALUES(?, ?, ?, ?, ?) "
                     "ON CONFLICT(plant, name) DO UPDATE SET content = excluded.content, mtime = excluded.mtime, "
                     "sum = excluded.sum");
        // mtime is the server's clock in seconds since the epoch at the time of writing.
        s.bind(1, plant).bind(2, name).bind(3, content).bind(4, QDateTime::currentSecsSinceEpoch()).bind(5, storedChecksum(content));
        s.run();
    });
}

void Storage::deleteFile(int plant, const QString& name)
{
    ++m_localSettingsChanges;
    transaction([&] {
        // Deleting a name that is not stored is no error.
        Stmt s(*this, "DELETE FROM files WHERE plant = ? AND name = ?");
        s.bind(1, plant).bind(2, name);
        s.run();
    });
}

QStringList Storage::fileNames(int plant)
{
    QStringList out;
    // NOCASE applies only to the ordering and folds ASCII letters alone.
    Stmt s(*this, "SELECT name FROM files WHERE plant = ? ORDER BY name COLLATE NOCASE");
    s.bind(1, plant);
    while (s.step())
        out << s.text(0);
    return out;
}

// Rows changed by this connection since it was opened; 0 without a connection.
qint64 Storage::totalChanges() const { return m_db ? sqlite3_total_changes64(m_db) : 0; }

Storage::FileUsage Storage::fileUsage(int plant, const QString& except)
{
    // Counts the plant's other files, leaving out the one named. For example, three files of 10,
    // 20 and 30 bytes, with the 20-byte one excepted, give count 2 and 40 bytes.
    Stmt s(*this, "SELECT count(*), coalesce(sum(length(content)), 0) FROM files WHERE plant = ? AND name <> ?");
    s.bind(1, plant).bind(2, except);
    FileUsage u;
    if (s.step()) {
        u.count = s.i64(0);
        u.bytes = s.i64(1);
    }
    return u;
}

// ---- results -------------------------------------------------------------------------------

std::optional<QByteArray> Storage::monthResult(int plant, int year, int month)
{
    // The stored bytes are returned whatever their length, unlike dayBytes. A checksum mismatch
    // throws.
    Stmt s(*this, "SELECT record, sum FROM month_results WHERE plant = ? AND year = ? AND month = ?");
    s.bind(1, plant).bind(2, year).bind(3, month);
    if (!s.step())
        return std::nullopt;
    QByteArray record = s.blob(0);
    if (!sumMatches(record.constData(), static_cast<int>(record.size()), s.i64(1))) {
        // The month is padded to two digits before the year, so month 3 gives "03/" followed by
        // the year.
        const QString period = QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
        damaged(plant, QStringLiteral("Monat %1 der Anlage %2 beschädigt.").arg(period).arg(plant),
                QStringLiteral("Das Monatsergebnis %1").arg(period));
    }
    return record;
}

void Storage::putMonthResult(int plant, int year, int month, const QByteArray& record)
{
    transaction([&] {
        // INSERT OR REPLACE removes a conflicting row and inserts the new one, writing record and
        // checksum together.
        Stmt s(*this, "INSERT OR REPLACE INTO month_results(plant, year, month, record, sum) VALUES(?, ?, ?, ?, ?)");
        s.bind(1, plant).bind(2, year).bind(3, month).bind(4, record).bind(5, storedChecksum(record));
        s.run();
    });
}

std::optional<QByteArray> Storage::annualRecord(int plant, int year)
{
    Stmt s(*this, "SELECT record, sum FROM annual_records WHERE plant = ? AND year = ?");
    s.bind(1, plant).bind(2, year);
    if (!s.step())
        return std::nullopt;
    QByteArray record = s.blob(0);
    // Same check as for a month; the record's length is not checked.
    if (!sumMatches(record.constData(), static_cast<int>(record.size()), s.i64(1)))
        damaged(plant, QStringLiteral("Jahr %1 der Anlage %2 beschädigt.").arg(year).arg(plant),
                QStringLiteral("Das Jahresergebnis %1").arg(year));
    return record;
}

void Storage::putAnnualRecord(int plant, int year, const QByteArray& record)
{
    transaction([&] {
        Stmt s(*this, "INSERT OR REPLACE INTO annual_records(plant, year, record, sum) VALUES(?, ?, ?, ?)");
        s.bind(1, plant).bind(2, year).bind(3, record).bind(4, storedChecksum(record));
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
    // The hash is kept as text and handed back as Latin-1 bytes, the same way putUser stores it.
    return s.text(0).toLatin1();
}

void Storage::putUser(const QString& name, int level, const QByteArray& hash)
{
    ++m_localSettingsChanges;
    transaction([&] {
        // Upsert keyed on the name: an existing user gets the new level and hash.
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
        // An unknown name updates no row and raises no error.
        Stmt s(*this, "UPDATE users SET hash = ? WHERE name = ?");
        s.bind(1, QString::fromLatin1(hash)).bind(2, name);
        s.run();
    });
}

bool Storage::deleteUser(const QString& name)
{
    // The counter moves even when no such user exists.
    ++m_localSettingsChanges;
    bool found = false;
    transaction([&] {
        Stmt s(*this, "DELETE FROM users WHERE name = ?");
        s.bind(1, name);
        s.run();
        // sqlite3_changes counts the rows removed by this DELETE, so false means the user was not
        // found.
        found = sqlite3_changes(m_db) > 0;
    });
    return found;
}

// ---- notices -------------------------------------------------------------------------------

qint64 Storage::addNotice(const QString& kind, const QString& text, int plant)
{
    qint64 id = 0;
    transaction([&] {
        Stmt s(*this, "INSERT INTO notices(kind, text, created, plant) VALUES(?, ?, ?, ?)");
        s.bind(1, kind).bind(2, text).bind(3, QDateTime::currentSecsSinceEpoch()).bind(4, plant);
        s.run();
        // Read right after the insert on this connection, so it is this notice's id.
        id = sqlite3_last_insert_rowid(m_db);
        // Notices are only of use to a server that runs now; keep a day's worth.
        Stmt old(*this, "DELETE FROM notices WHERE created < ?");
        // 86400 seconds: each new notice deletes the notices created more than one day earlier.
        old.bind(1, QDateTime::currentSecsSinceEpoch() - 86400);
        old.run();
    });
    return id;
}

std::vector<Notice> Storage::noticesAfter(qint64 id)
{
    std::vector<Notice> out;
    // Notices after the given id, in insertion order. Passing lastNoticeId() returns only notices
    // added later.
    Stmt s(*this, "SELECT id, kind, text, plant FROM notices WHERE id > ? ORDER BY id");
    s.bind(1, id);
    while (s.step())
        out.push_back({s.i64(0), s.text(1), s.text(2), static_cast<int>(s.i64(3))});
    return out;
}

quint64 Storage::settingsStamp()
{
    // data_version moves with every commit of another connection, not with our own.
    Stmt s(*this, "PRAGMA data_version");
    s.step();
    // Other connections' commits move the high 32 bits, and this connection's setting changes move
    // the low ones. For example, data_version 5 with 3 local changes gives (5 << 32) ^ 3.
    return (static_cast<quint64>(s.i64(0)) << 32) ^ m_localSettingsChanges;
}

qint64 Storage::lastNoticeId()
{
    // 0 when there are no notices, so noticesAfter(0) returns all of them.
    Stmt s(*this, "SELECT coalesce(max(id), 0) FROM notices");
    s.step();
    return s.i64(0);
}

void Storage::backupTo(const QString& target)
{
    // The target is replaced: it is removed, then created empty with owner-only mode before SQLite
    // opens it.
    QFile::remove(target);
    restrictToOwner(target);
    sqlite3* dst = nullptr;
    const QByteArray path = QFile::encodeName(target);
    if (sqlite3_open(path.constData(), &dst) != SQLITE_OK) {
        // sqlite3_open can return a handle even on failure, so it is closed either way.
        sqlite3_close(dst);
        throw StorageError("Sicherungsdatei kann nicht angelegt werden.");
    }
    // Copies this connection's main database into the target's main database.
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", m_db, "main");
    if (!b) {
        const std::string msg = sqlite3_errmsg(dst);
        sqlite3_close(dst);
        throw StorageError("Sicherung fehlgeschlagen: " + msg);
    }
    // All pages in one step: the copy is one consistent snapshot, whatever writes meanwhile.
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    // After sqlite3_backup_finish, the target connection's error code shows whether writing the
    // copy failed.
    const int rc2 = sqlite3_errcode(dst);
    sqlite3_close(dst);
    if (rc != SQLITE_DONE || rc2 != SQLITE_OK)
        throw StorageError("Sicherung fehlgeschlagen.");
}

} // namespace server
