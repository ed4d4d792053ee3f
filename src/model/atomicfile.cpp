/*
 * Writes a file all at once or not at all. open() creates a hidden temporary file next to the
 * target, and the caller fills it through write() or device(). commit() then checks for device
 * errors and flushes, optionally fsyncs, closes the file, and renames it over the target. Every
 * failure goes through fail(), which records a German message naming the file and removes the
 * temporary file. The destructor does the same cleanup for a file that was never committed. An
 * environment variable can force individual steps to fail with ENOSPC.
 */
#include "model/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns an errno value into a German reason, with a short message for common disk and permission
// errors. Any other code falls back to strerror, decoded as local 8-bit text.
QString grund(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("kein Platz mehr auf dem Datenträger");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Schreibrechte");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("das Verzeichnis fehlt");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

} // namespace

AtomicFile::AtomicFile(QString target, Sync sync) : m_target(std::move(target)), m_sync(sync) {}

AtomicFile::~AtomicFile() { cancel(); }

// The variable holds "STEP:TEXT". For example, "flush:bericht" makes injected("flush") true for a
// target such as /out/bericht.pdf. An empty TEXT matches every target, because contains("") is
// true.
bool AtomicFile::injected(const char* step) const
{
    const QByteArray spec = qgetenv("TAROLOG_SCHREIBFEHLER");
    if (spec.isEmpty())
        return false;
    const int colon = spec.indexOf(':');
    if (colon < 0 || spec.left(colon) != step)
        return false;
    return QFileInfo(m_target).fileName().contains(QString::fromUtf8(spec.mid(colon + 1)));
}

// Calls cancel() after recording the message, so the temporary file is gone on every error path.
// It returns false so that callers can write "return fail(...)".
bool AtomicFile::fail(const QString& reason)
{
    m_error = QStringLiteral("Datei %1 konnte nicht geschrieben werden: %2")
                  .arg(QDir::toNativeSeparators(m_target), reason);
    cancel();
    return false;
}

bool AtomicFile::open()
{
    // Opening again discards any temporary file left from an earlier open, and clears an earlier
    // error.
    cancel();
    m_error.clear();
    const QFileInfo fi(m_target);
    const QString dir = fi.absolutePath();
    // O_EXCL with a name of our own rather than mkstemp: mkstemp creates 0600, and an output must
    // get the same mode as every other file the process creates.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Builds a name like "/dir/.bericht.pdf.0000ab12.tmp". The random 32-bit value is written
        // as 8 zero-padded hex digits. The file sits in the target's directory so the later rename
        // does not cross file systems.
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(dir, fi.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(name);
        // O_EXCL never reuses an existing file. If the name is taken (EEXIST), the loop tries a
        // new random name, up to 100 times.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(grund(errno));
        }
        m_temp = std::make_unique<QFile>();
        m_tempPath = name; // a QFile opened on a descriptor has no name
        // With AutoCloseHandle the QFile owns fd from here on. If the open fails, the descriptor
        // and the file on disk are cleaned up by hand.
        if (!m_temp->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(path.constData());
            m_temp.reset();
            return fail(QStringLiteral("die temporäre Datei lässt sich nicht öffnen"));
        }
        return true;
    }
    return fail(QStringLiteral("keine freie temporäre Datei im Verzeichnis"));
}

QFile& AtomicFile::device() { return *m_temp; }

QString AtomicFile::tempPath() const { return m_temp ? m_tempPath : QString(); }

// Returns false without setting an error when open() has not succeeded.
bool AtomicFile::write(const QByteArray& data)
{
    if (!m_temp)
        return false;
    if (injected("write")) {
        errno = ENOSPC;
        return fail(grund(ENOSPC));
    }
    if (m_temp->write(data) != data.size())
        return fail(m_temp->errorString());
    return true;
}

bool AtomicFile::commit()
{
    // If open() already failed, its message is kept. Otherwise the missing open() is reported as
    // the error.
    if (!m_temp)
        return m_error.isEmpty() ? fail(QStringLiteral("die Datei wurde nicht geöffnet")) : false;
    // A device writer (QPdfWriter) reports its write errors only through the device.
    if (m_temp->error() != QFileDevice::NoError)
        return fail(m_temp->errorString());
    if (injected("flush") || !m_temp->flush())
        return fail(injected("flush") ? grund(ENOSPC) : m_temp->errorString());
    // Sync::Nein skips fsync, so only the rename orders the data on disk.
    if (m_sync == Sync::Ja && ::fsync(m_temp->handle()) != 0)
        return fail(grund(errno));
    const QString temp = m_tempPath;
    // QFile::close() swallows the result of close(2); a network or quota file system reports a
    // lost write only there, so the descriptor is closed here.
    const int fd = ::dup(m_temp->handle());
    m_temp->close();
    if (fd >= 0 && ::close(fd) != 0)
        return fail(grund(errno));
    if (injected("close"))
        return fail(grund(ENOSPC));
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (injected("rename") ||
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(injected("rename") ? grund(ENOSPC) : grund(errno));
    // Resetting here makes the destructor's cancel() a no-op after a successful commit.
    m_temp.reset();
    return true;
}

void AtomicFile::cancel()
{
    if (!m_temp)
        return;
    m_temp->close();
    m_temp.reset();
    QFile::remove(m_tempPath);
}

// The steps short-circuit, so error holds the message of the first step that failed. The
// destructor of f removes the temporary file.
bool writeFileWhole(const QString& path, const QByteArray& data, QString& error, Sync sync)
{
    AtomicFile f(path, sync);
    if (!f.open() || !f.write(data) || !f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}
