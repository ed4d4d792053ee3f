/*
 * Moves SQLite's write-ahead-log checkpoints off the committing thread. A hook on the shared
 * connection sets a flag once the log reaches kLogPages, and a worker thread on a second
 * connection runs a passive checkpoint. The constructor opens that connection, starts the thread
 * and then installs the hook. m_mutex guards m_due and m_stop, which commits and the destructor
 * set and the thread reads.
 */
#include "server/checkpointer.h"
#include "server/serverlog.h"

#include <QFile>
#include <sqlite3.h>

namespace server {

namespace {

// As SQLite's own default: a checkpoint once the log holds about 4 MB.
constexpr int kLogPages = 1000;

} // namespace

Checkpointer::Checkpointer(sqlite3* db, const QString& file) : m_db(db)
{
    const QByteArray path = QFile::encodeName(file);
    if (sqlite3_open_v2(path.constData(), &m_own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even on failure, so it is closed; a null m_own makes
        // started() false and the destructor do nothing.
        sqlite3_close(m_own);
        m_own = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_own, 10000);
    sqlite3_exec(m_own, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    m_thread = std::thread([this] { run(); });
    // Replaces the automatic checkpoint, which is itself such a hook.
    sqlite3_wal_hook(m_db, &Checkpointer::afterCommit, this);
}

Checkpointer::~Checkpointer()
{
    if (!m_own)
        return;
    // Unhooked first, so no commit reaches afterCommit while the thread is being stopped.
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_close_v2(m_own);
}

int Checkpointer::afterCommit(void* self, sqlite3*, const char*, int logPages)
{
    if (logPages >= kLogPages) {
        auto* c = static_cast<Checkpointer*>(self);
        {
            std::lock_guard lock(c->m_mutex);
            c->m_due = true;
        }
        c->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void Checkpointer::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wakeups and a signal sent before this wait began.
            m_wake.wait(lock, [this] { return m_due || m_stop; });
            if (m_stop)
                return;
            // Cleared before checkpointing, so a commit during the copy sets it again and triggers
            // another round.
            m_due = false;
        }
        const int rc = sqlite3_wal_checkpoint_v2(m_own, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // Busy: another checkpoint runs (an administrator's command); the next commit asks again.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            log::line(QStringLiteral("Fehler: Übertrag des Schreibprotokolls in die Datenbank: %1")
                          .arg(QString::fromUtf8(sqlite3_errmsg(m_own))));
    }
}

} // namespace server
