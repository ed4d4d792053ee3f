// The one writer every output goes through: a failure at any step keeps the previous file byte
// for byte and leaves no temporary file behind; a success replaces it whole with the usual mode.
#include "model/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads a whole file; a file that cannot be opened gives an empty array, so a missing file never
// matches non-empty expected content.
QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets TAROLOG_SCHREIBFEHLER to a "step:name" spec for its lifetime and removes it on destruction,
// so an injected fault cannot leak into the next loop round or the next test.
struct Fehlerstelle {
    ~Fehlerstelle() { qunsetenv("TAROLOG_SCHREIBFEHLER"); }
    explicit Fehlerstelle(const QByteArray& spec) { qputenv("TAROLOG_SCHREIBFEHLER", spec); }
};

} // namespace

TEST(AtomicFile, AFailureAtAnyStepKeepsTheOldFileAndNamesIt)
{
    const QByteArray alt = "alte Zeile 1\r\nalte Zeile 2\r\n";
    // Each step gets a fresh directory: the old content is first written successfully, then the
    // overwrite fails at that step.
    for (const char* step : {"write", "flush", "close", "rename"}) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Monatstabelle_2026.TXT"));
        QString error;
        ASSERT_TRUE(writeFileWhole(path, alt, error)) << error.toStdString();
        const Fehlerstelle fault(QByteArray(step) + ":Monatstabelle");
        // Large enough that Qt's buffer is written out before the flush.
        EXPECT_FALSE(writeFileWhole(path, QByteArray(100000, 'x'), error));
        EXPECT_EQ(lies(path), alt);
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // The injected fault is reported as a full disk, so the message must name both the path
        // and the out-of-space text.
        EXPECT_TRUE(error.contains(QStringLiteral("kein Platz mehr"))) << error.toStdString();
        // Hidden entries are counted too, so a leftover temporary is found whatever its name; only
        // the original file may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left behind";
    }
}

TEST(AtomicFile, TheFaultSeamHitsOnlyTheNamedFile)
{
    QTemporaryDir dir;
    // The spec names "Luecken", so the PDF write succeeds while Luecken.txt fails and no file of
    // that name appears.
    const Fehlerstelle fault("flush:Luecken");
    QString error;
    EXPECT_TRUE(writeFileWhole(dir.filePath(QStringLiteral("Monatsbericht_2026_03.pdf")), "%PDF-1.4", error));
    EXPECT_FALSE(writeFileWhole(dir.filePath(QStringLiteral("Luecken.txt")), "Monat 03.2026", error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Luecken.txt"))));
}

TEST(AtomicFile, ANewFileGetsTheUsualModeAndTheDeviceWriterCommitsWhole)
{
    QTemporaryDir dir;
    // The mask is fixed at 022 so that the expected 0644 holds whatever mask the process started
    // with; the old mask is restored after the second block.
    const mode_t maske = ::umask(022);
    const QString path = dir.filePath(QStringLiteral("Jahresbericht_2025.xlsx"));
    {
        AtomicFile f(path, Sync::Nein);
        ASSERT_TRUE(f.open()) << f.errorString().toStdString();
        f.device().write("PK\x03\x04");
        // Writes go elsewhere until the commit, so the target path must not exist yet.
        EXPECT_FALSE(QFile::exists(path)) << "visible before the commit";
        ASSERT_TRUE(f.commit()) << f.errorString().toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(lies(path), QByteArray("PK\x03\x04"));
    // Abandoned without a commit: nothing changes and nothing stays behind.
    {
        AtomicFile f(path);
        ASSERT_TRUE(f.open());
        f.device().write("halb");
    }
    ::umask(maske);
    EXPECT_EQ(lies(path), QByteArray("PK\x03\x04"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AtomicFile, AMissingDirectoryIsNamedNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fehlt/Luecken.txt"));
    QString error;
    // The directory "fehlt" does not exist; the write fails instead of creating it, and the error
    // text names the missing directory.
    EXPECT_FALSE(writeFileWhole(path, "x", error));
    EXPECT_TRUE(error.contains(QStringLiteral("das Verzeichnis fehlt"))) << error.toStdString();
}
