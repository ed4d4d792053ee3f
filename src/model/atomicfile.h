#pragma once
// The one way a file for people (archive, PDF, spreadsheet, text, --result) and a copy of a
// server file reach the disk: whole or not at all. The bytes go to a temporary file beside the
// target; every write, the final flush and the close are checked, and only then is the temporary
// file renamed over the target. On any failure the previous file stays byte for byte as it was
// and the error names the file and the reason.
//
// QSaveFile is not used on purpose: Qt 6.4's commit() ignores a failed final flush and renames a
// cut file over a good one when the disk is full.
//
// Files are created with mode 0666 less the process's umask (0644 under the usual umask, 0640
// under the closing service's), whatever the format.
//
// Fault seam for tests: TAROLOG_SCHREIBFEHLER="STEP:TEXT" makes STEP (write, flush, close or
// rename) fail with "No space left on device" for every target whose file name contains TEXT.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

enum class Sync {
    Ja,  // the user's own data or a file handed to the authority: synced before the rename
    Nein // a cached copy of a server file: the rename alone (a crash loses a cache, not data)
};

class AtomicFile {
public:
    explicit AtomicFile(QString target, Sync sync = Sync::Ja);
    ~AtomicFile(); // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with errorString() set when it cannot be created.
    bool open();
    // The temporary file, for writers that need a QIODevice (QPdfWriter, zip writers).
    QFile& device();
    QString tempPath() const;
    bool write(const QByteArray& data);
    // Flush, sync, close and rename, each checked. False leaves the target untouched.
    bool commit();
    void cancel();

    const QString& target() const { return m_target; }
    // "Datei {path} konnte nicht geschrieben werden: {reason}"
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& reason);
    bool injected(const char* step) const;

    QString m_target;
    Sync m_sync;
    std::unique_ptr<QFile> m_temp;
    QString m_tempPath;
    QString m_error;
};

// Writes data as the whole new content of path; error gets the German reason on failure.
bool writeFileWhole(const QString& path, const QByteArray& data, QString& error, Sync sync = Sync::Ja);
