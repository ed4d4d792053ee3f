#pragma once
// Copies the write-ahead log back into the database on a thread of its own. SQLite does that by
// default inside the commit that finds the log long enough, so every few hundred writes one
// request waited for a thousand pages to be copied and the database file synced; with twenty
// workstations writing, those commits made the slowest replies. Now a commit only syncs the log;
// readers and writers go on while the copy runs (a passive checkpoint never blocks them).
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace server {

class Checkpointer {
public:
    // Takes over the checkpoints of db, a connection to file; false from started() when no
    // connection of its own could be opened (db then keeps copying in its commits).
    Checkpointer(sqlite3* db, const QString& file);
    ~Checkpointer(); // stops the thread; db must still be open
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    bool started() const { return m_own != nullptr; }

private:
    static int afterCommit(void* self, sqlite3* db, const char* name, int logPages);
    void run();

    sqlite3* m_db;
    sqlite3* m_own = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace server
