#pragma once
// Everything the data server keeps lives in one SQLite database: plants and their logbooks,
// plant and installation files, monthly and annual results, users and pending notices.
// Every write is one transaction committed with full sync, so an acknowledged write survives
// a crash of the process or the machine.
#include "model/dayrecord.h"
#include "model/monthresult.h"
#include "model/yearstatistics.h"
#include "calc/ueberwachung.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class Checkpointer;

// Plant 0 addresses what the whole installation shares ("@_ANL0").
inline constexpr int kInstallation = 0;
inline constexpr int kMaxPlants = 20;
inline constexpr int kMonthResultSize = MonthResult::kSize;
inline constexpr int kAnnualRecordSize = YearStatistics::kSize;

struct PlantInfo {
    int id = 0;
    QString name;
    QDate firstDay;
    QDate lastDay;
    QDate lockedUntil; // invalid: nothing locked
};

struct UserInfo {
    QString name;
    int level = 4;
};

// Who made a change to stored values, as the history keeps it.
struct ChangeSource {
    QString user;    // log-on name of the connection, or "import" / "recompute"
    QString address; // the workstation's address, or where the administrator's command ran
    QString command; // "DW", "DZ", "import", "recompute"
};

// An administrator's command on this machine: user = the command ("import", "recompute"),
// address = the system account and host it ran under.
ChangeSource adminSource(const QString& command);

// One changed element of one day.
struct HistoryEntry {
    qint64 id = 0;     // ascending in the order the changes were committed
    qint64 time = 0;   // seconds since the epoch, UTC
    QDate day;
    int index = 0;     // 1 … 253 (element index + 1, parameters are 1 … 249)
    double oldValue = -999.0;
    double newValue = -999.0;
    QString user;
    QString address;
    QString command;
};

struct HistoryQuery {
    int plant = 0;
    QDate from, to;     // logbook days; invalid = open end
    int index = 0;      // 0 = every element
    QString user;       // empty = every user; compared without case
    qint64 afterId = 0; // only entries with a larger id
    int limit = 0;      // 0 = no limit
};

struct Notice {
    qint64 id = 0;
    QString kind; // wire name of the "XX" frame
    QString text;
    int plant = 0; // 0: for every workstation, else for those working on this plant
};

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored day, result or file whose checksum no longer matches its bytes: it is never handed
// out. what() is the whole German description for the log; reason() fits a reply's name field.
class DamagedRecord : public StorageError {
public:
    DamagedRecord(const QString& reason, const QString& description)
        : StorageError(description.toStdString()), m_reason(reason)
    {
    }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// One record found damaged by a scan of the stored checksums.
struct Damage {
    int plant = 0;   // 0: a file of the installation
    QDate day;       // set for a day
    QString what;    // "Tag 12.03.2025", "Monatsergebnis 03/2025", "Jahresergebnis 2025", "Datei X"
};

// A database this program must not open as it is: another program's, a newer schema's, or one
// whose upgrade failed. The text is the whole German reason; the file was left as it was.
class SchemaError : public StorageError {
public:
    using StorageError::StorageError;
};

class Storage {
public:
    Storage();
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    static QString databaseFile(const QString& dir);
    // Creates the file when missing and narrows it and its journal files to the owner.
    static void restrictToOwner(const QString& dbFile);
    // Opens (creating when missing) the database in dir and brings an older one up to this
    // program's schema, after a backup copy beside it. Throws StorageError; SchemaError when
    // the database is not ours, is newer than this program, or could not be upgraded.
    void open(const QString& dir);
    bool isOpen() const { return m_db != nullptr; }
    void close();
    // For the long-running server: the write-ahead log is copied into the database on a thread
    // of its own (src/server/checkpointer.h), never inside the commit a request waits for.
    void checkpointInBackground();
    // True when the database holds no plant and no installation file yet.
    bool isEmpty();
    // SQLite's quick_check: empty when the file is sound, otherwise its first findings.
    QString quickCheck();
    // Every stored day, result and file whose checksum does not match (plant < 0: all plants
    // and the installation's files; otherwise that plant's records).
    std::vector<Damage> damagedRecords(int plant = -1);
    // The last value the change history holds for each element of a day ("Wert 1 = 4242,125;
    // …"); empty when it holds none.
    QString lastRecordedValues(int plant, const QDate& day);

    // Runs fn inside one write transaction; rolls back when it throws.
    template <class Fn>
    void transaction(Fn&& fn)
    {
        begin();
        try {
            fn();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    // Plants
    std::vector<PlantInfo> plants();
    std::optional<PlantInfo> plant(int id);
    // Creates the plant with its logbook from firstDay through lastDay, every day missing.
    // Keeps SERVER.INI [Multi] in step. Returns the new plant's number.
    int addPlant(const QString& name, const QDate& firstDay, const QDate& lastDay);
    // Extends every logbook to `today`; returns the plants whose range changed.
    std::vector<int> extendTo(const QDate& today);
    // Moves a logbook's first day earlier (import of older data).
    void extendBack(int plant, const QDate& firstDay);
    // Returns the number of days whose lock marker changed.
    int setLockedUntil(int plant, const QDate& until);
    // Rewrites SERVER.INI [Multi] from the plant table, keeping its other sections.
    void syncServerIni();

    // Days
    std::optional<DayRecord> day(int plant, const QDate& date);
    // The stored 2024 bytes of a day as they go out on the wire, without decoding them.
    std::optional<QByteArray> dayBytes(int plant, const QDate& date);
    std::vector<DayRecord> days(int plant, const QDate& from, const QDate& to);
    // Stores the record as given; the caller has checked it.
    void putDay(int plant, const QDate& date, const DayRecord& rec);
    // The same for a change that must be accountable (src/server/history.cpp): each element that
    // differs from the stored day gets a history entry, committed together with the day itself.
    // Nothing is written when nothing differs. Returns the number of changed elements.
    int putDayRecorded(int plant, const QDate& date, const DayRecord& rec, const ChangeSource& who);
    // History entries in the order they were committed.
    std::vector<HistoryEntry> history(const HistoryQuery& q);
    // Removes a plant with its logbook, results and files; its history stays, and a write row
    // records who removed it.
    void removePlant(int plant, const ChangeSource& who);
    // Removes the days before firstDay (a logbook extended by mistake); recorded like removePlant.
    // Returns the number of days removed.
    int dropDaysBefore(int plant, const QDate& firstDay, const ChangeSource& who);

    // Files
    std::optional<QByteArray> file(int plant, const QString& name);
    void putFile(int plant, const QString& name, const QByteArray& content);
    void deleteFile(int plant, const QString& name);
    QStringList fileNames(int plant);
    // How many files a plant holds and their bytes together, the named file left out (a write
    // that replaces it is measured against the rest).
    struct FileUsage {
        qint64 count = 0;
        qint64 bytes = 0;
    };
    FileUsage fileUsage(int plant, const QString& except);

    // Official inspection results (src/server/inspections.cpp), by date. A write records the
    // result's line before and after in the history, in the transaction that stores it.
    std::vector<ueberwachung::Befund> inspections(int plant);
    // Stores a new result (id 0) or replaces the one with its id; returns the id, or 0 when the
    // plant has no result with that id.
    qint64 putInspection(int plant, const ueberwachung::Befund& e, const ChangeSource& who);
    bool deleteInspection(int plant, qint64 id, const ChangeSource& who);
    // Lines "Nr;Zeit;TT.MM.JJJJ;Benutzer;Adresse;Befehl;alt;neu" (the result lines with ',' for
    // their ';'), oldest first.
    QStringList inspectionHistory(int plant);

    // Results
    std::optional<QByteArray> monthResult(int plant, int year, int month);
    void putMonthResult(int plant, int year, int month, const QByteArray& record);
    std::optional<QByteArray> annualRecord(int plant, int year);
    void putAnnualRecord(int plant, int year, const QByteArray& record);

    // Users (names kept upper-case, as the workstation sends them)
    std::vector<UserInfo> users();
    std::optional<UserInfo> user(const QString& name);
    std::optional<QByteArray> userHash(const QString& name);
    void putUser(const QString& name, int level, const QByteArray& hash);
    void setUserHash(const QString& name, const QByteArray& hash);
    bool deleteUser(const QString& name);

    // Notices for connected workstations
    qint64 addNotice(const QString& kind, const QString& text, int plant = 0);
    std::vector<Notice> noticesAfter(qint64 id);
    qint64 lastNoticeId();

    // A consistent copy of the whole database, also while others write.
    void backupTo(const QString& file);

    // Changes whenever users or files (rights table, settings) may have changed: through this
    // connection, or committed by any other one (an administrator's command). Whatever is
    // derived from them may be kept as long as this stays the same.
    quint64 settingsStamp();
    // Rows inserted, changed or deleted through this connection so far (also those rolled back).
    qint64 totalChanges() const;

private:
    friend class Stmt;
    struct CachedStatement {
        sqlite3_stmt* st = nullptr;
        bool inUse = false;
    };
    // Prepared once per connection and kept; keyed by the address of the statement's literal.
    std::unordered_map<const char*, CachedStatement> m_statements;
    quint64 m_localSettingsChanges = 0;

    void exec(const char* sql);
    void begin();
    void commit();
    void rollback();
    [[noreturn]] void fail(const char* what);
    void ensureDays(int plant, const QDate& from, const QDate& to);
    // The day as stored, checksum or not: what a write over it replaces.
    std::optional<DayRecord> storedDay(int plant, const QDate& date);
    [[noreturn]] void damaged(int plant, const QString& reason, const QString& what);
    // src/server/schema.cpp
    static void refuseForeignOrNewer(const QString& dbFile);
    static QString migrationBackupName(const QString& dir, int fromVersion);
    void migrate(const QString& dir);
    // A history write row without values (a change of the logbook as a whole).
    void recordWrite(int plant, const QDate& day, const ChangeSource& who);

    sqlite3* m_db = nullptr;
    std::unique_ptr<Checkpointer> m_checkpointer;
    QString m_file;
    int m_txDepth = 0;
};

// Prepared statement with bound parameters. Made from a Storage, it is taken from the
// connection's cache (sql must be a string literal) and only reset on scope exit; made from a
// bare connection, or while the cached one is in use further up the stack, it is prepared anew
// and finalized on scope exit.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql);
    Stmt(Storage& storage, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& bind(int i, qint64 v);
    Stmt& bind(int i, const QString& v);
    Stmt& bind(int i, const QByteArray& blob);
    Stmt& bindReal(int i, double v);
    bool step(); // true: a row is there
    void run();  // step to completion
    void reset(); // ready to run again with new bindings
    qint64 i64(int col);
    QString text(int col);
    QByteArray blob(int col);
    double real(int col);
    bool isNull(int col);

private:
    void prepare(const char* sql);
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
    bool* m_inUse = nullptr; // set: borrowed from a cache
};

} // namespace server
