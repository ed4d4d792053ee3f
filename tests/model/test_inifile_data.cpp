// Settings files that live in a database rather than on disk: loaded from bytes, changed and
// turned back into bytes without a file ever being written.
#include "model/cp1252.h"
#include "model/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(IniFileData, LoadsBytesReplacingEarlierContentAndWritesNothing)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("NIE.INI");
    IniFile ini(path);
    ini.setAutoSave(false);
    ini.loadData(cp1252::encode(QStringLiteral("[Alt]\r\nA=1\r\n")));
    ini.loadData(cp1252::encode(QStringLiteral("[Grenzwerte]\r\nMaß=2,5\r\nText=\"Zulauf Süd\"\0[Später]\r\nB=3\r\n")));
    EXPECT_FALSE(ini.hasSection("Alt")) << "a second load must not merge with the first";
    EXPECT_EQ(ini.readFloat("GRENZWERTE", "maß", 0), 2.5);
    EXPECT_EQ(ini.readString("grenzwerte", "Text"), QStringLiteral("Zulauf Süd"));
    EXPECT_EQ(ini.readInteger("Später", "B", 0), 3) << "a NUL byte must not end the parse";
    ini.writeString("Grenzwerte", "Neu", "x");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(IniFileData, DeleteSectionRemovesOnlyThatSectionCaseBlind)
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    ini.loadData("[Anlage]\r\nKlaerwerk=Nord\r\n[Multi]\r\nAnlage1=A\r\nAnlage2=B\r\n[Personen]\r\nName1=C\r\n");
    ini.deleteSection("MULTI");
    ini.writeString("Multi", "Anlage1", "Neu");
    IniFile back{QString()};
    back.setAutoSave(false);
    back.loadData(ini.serialize());
    EXPECT_EQ(back.keys("Multi"), QStringList{"Anlage1"});
    EXPECT_EQ(back.readString("Multi", "Anlage1"), "Neu");
    EXPECT_EQ(back.readString("Anlage", "Klaerwerk"), "Nord");
    EXPECT_EQ(back.readString("Personen", "Name1"), "C");
}

} // namespace

// Damaged lines must not carry the keys after them away: a section line without "]" ends at
// its line end, as Windows reads it, and a leading byte order mark is not part of the first key.
TEST(IniFileData, DamagedLinesKeepTheFollowingKeysWhenWrittenBack)
{
    struct Case {
        const char* what;
        QByteArray data;
        QString section, key, value;
    };
    const Case cases[] = {
        {"section without ]", "[Anlage\r\nEinwohner=30000\r\n[Dateien]\r\nX=1\r\n", "Anlage", "Einwohner", "30000"},
        {"the next section", "[Anlage\r\nEinwohner=30000\r\n[Dateien]\r\nX=1\r\n", "Dateien", "X", "1"},
        {"lone CR", "[Anlage\rEinwohner=30000\r[Dateien]\rX=1\r", "Dateien", "X", "1"},
        {"byte order mark", "\xEF\xBB\xBFKlaerwerk=Nord\r\n[A]\r\nB=2\r\n", "", "Klaerwerk", "Nord"},
        // Once written back, a line may start the file, where the parser drops the mark.
        {"byte order mark on a later line", "[A]\r\nB=2\r\n\xEF\xBB\xBF" "Nachtrag=3\r\n", "A", "Nachtrag", "3"},
        // The parser trims the blanks first; written back, the mark would start the line.
        {"byte order mark after blanks", "[A]\r\n  \xEF\xBB\xBF \t\xEF\xBB\xBF" "Nachtrag=3\r\n", "A", "Nachtrag", "3"},
    };
    for (const Case& k : cases) {
        IniFile first{QString()};
        first.setAutoSave(false);
        first.loadData(k.data);
        EXPECT_EQ(first.readString(k.section, k.key), k.value) << k.what;
        IniFile again{QString()};
        again.setAutoSave(false);
        again.loadData(first.serialize());
        EXPECT_EQ(again.readString(k.section, k.key), k.value) << k.what << ": " << first.serialize().toStdString();
    }
}
