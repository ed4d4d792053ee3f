#pragma once
// The database's layout and the way an older one is brought up to it. The layout is built only
// by migrations, in order, so a new database and one that has been upgraded through every
// release end up the same; `PRAGMA user_version` says how far a database has come, and
// `PRAGMA application_id` says that it is ours at all.
#include <vector>

struct sqlite3;

namespace server::schema {

inline constexpr int kApplicationId = 0x5441524F; // "TARO"

struct Migration {
    int version;      // user_version after it ran
    const char* what; // for the log
    // Runs inside the migration's transaction; throws StorageError when the database cannot be
    // brought up (nothing of it is then committed).
    void (*run)(sqlite3* db);
};

// Every migration in the order it runs; the last one's version is what this program writes.
const std::vector<Migration>& migrations();
int latestVersion();

} // namespace server::schema
