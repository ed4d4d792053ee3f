/*
 * Tests numtext's number conversions and the IniFile reader and writer. numtext accepts a comma or
 * a dot as decimal mark and writes with a comma. IniFile reads Windows-1252 files with CRLF lines
 * into case-insensitive sections and keys, and returns the caller's default for absent or
 * unparsable values. Writes keep untouched lines. A change by another writer is reread before the
 * next write, except while an IniBatch holds writes back.
 */
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/numtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes raw bytes, so each test controls the exact encoding and line ends of the INI file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString p = QDir(dir.path()).filePath("TEST.INI");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
}

QByteArray readFile(const QString& p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(NumText, ParseInteger)
{
    struct Case { const char* text; std::optional<int> want; };
    const Case cases[] = {
        {"42", 42}, {"  -7 ", -7}, {"+3", 3}, {"$FF", 255}, {"0x10", 16}, {"$FFFFFFFF", -1},
        {"-2147483633", -2147483633}, {"2147483648", std::nullopt}, {"12a", std::nullopt},
        {"1,5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"Ja", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numtext::parseInteger(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(NumText, ParseDecimal)
{
    struct Case { const char* text; std::optional<double> want; };
    const Case cases[] = {
        {"1,5", 1.5}, {"1.5", 1.5}, {" 9999 ", 9999.0}, {"-0,25", -0.25}, {",5", 0.5}, {"2E3", 2000.0},
        {"1.234,5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1,5x", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numtext::parseDecimal(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(NumText, FormatDecimalReadsBack)
{
    EXPECT_EQ(numtext::formatDecimal(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(numtext::formatDecimal(9999), QStringLiteral("9999"));
    EXPECT_EQ(numtext::formatDecimal(0.1), QStringLiteral("0,1"));
    // Parsing the formatted text must return the identical double, including 0.1 + 0.2, which is
    // not exactly 0.3.
    for (double v : {0.1 + 0.2, 1e20, -3.0e-7, 123456.789})
        EXPECT_EQ(numtext::parseDecimal(numtext::formatDecimal(v)), v) << v;
}

TEST(IniFile, MissingFileReadsDefaults)
{
    QTemporaryDir dir;
    IniFile ini(QDir(dir.path()).filePath("NONE.INI"));
    EXPECT_FALSE(ini.fileExists());
    EXPECT_EQ(ini.readString("Programm", "Tips", "Ja"), QStringLiteral("Ja"));
    EXPECT_EQ(ini.readInteger("Programm", "MaxName", 30), 30);
    EXPECT_TRUE(ini.readBool("Programm", "Warnungen", true));
    EXPECT_EQ(ini.readFloat("Anlage", "Qmax", 33.0), 33.0);
}

TEST(IniFile, JunkLinesAndBadValuesGiveDefaults)
{
    QTemporaryDir dir;
    const QString p = writeFile(dir,
        "garbage without equals\r\n"
        "[Programm]\r\n"
        "=no key\r\n"
        "MaxName=zwölf\r\n"
        "Warnungen=vielleicht\r\n"
        "Drucker=\r\n"
        "\x01\x02\xff junk\r\n"
        "[kaputt\r\n"
        "Schriftgroesse = 12 \r\n"
        "[Anlage]\r\n"
        "Qmax=3,5,6\r\n"
        "Ort=\"  Bad Quellen \"\r\n"
        "Fax='0611'\r\n"
        "Tel=\"\r\n"
        "Einwohner=1.5\r\n");
    IniFile ini(p);
    EXPECT_EQ(ini.readInteger("Programm", "MaxName", 30), 30);
    EXPECT_TRUE(ini.readBool("Programm", "Warnungen", true));
    // An empty value parses as no integer and gives the default.
    EXPECT_EQ(ini.readInteger("Programm", "Drucker", -1), -1);
    EXPECT_EQ(ini.readString("Programm", "Drucker", "x"), QString()); // present but empty
    // "3,5,6" holds two commas and is no valid float.
    EXPECT_EQ(ini.readFloat("Anlage", "Qmax", 33.0), 33.0);
    // "1.5" is refused as an integer but accepted as a float.
    EXPECT_EQ(ini.readInteger("Anlage", "Einwohner", 19999), 19999);
    EXPECT_EQ(ini.readFloat("Anlage", "Einwohner", 0), 1.5);
    // Matching double or single quotes are stripped while the spaces inside stay; a lone unmatched
    // quote is kept as the value.
    EXPECT_EQ(ini.readString("Anlage", "Ort"), QStringLiteral("  Bad Quellen "));
    EXPECT_EQ(ini.readString("Anlage", "Fax"), QStringLiteral("0611"));
    EXPECT_EQ(ini.readString("Anlage", "Tel"), QStringLiteral("\""));
}

TEST(IniFile, NamesIgnoreCaseAndFirstDuplicateWins)
{
    QTemporaryDir dir;
    const QString p = writeFile(dir, "[TCP/IP]\r\nServer=10.0.0.1\r\nserver=10.0.0.2\r\n[tcp/ip]\r\nPORT=4711\r\n");
    IniFile ini(p);
    // Names match regardless of case, and of the two Server keys the first one is read. PORT is
    // still found under the section's second spelling.
    EXPECT_EQ(ini.readString("tcp/ip", "SERVER"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(ini.readInteger("TCP/IP", "Port", 28160), 4711);
    // The write uses yet another spelling; a fresh object reading the file sees the new value.
    ini.writeString("Tcp/Ip", "SeRvEr", "localhost");
    IniFile again(p);
    EXPECT_EQ(again.readString("TCP/IP", "Server"), QStringLiteral("localhost"));
    EXPECT_EQ(again.keys("TCP/IP").count(), 2);
}

TEST(IniFile, WritesWindows1252WithCrLfAndKeepsOtherLines)
{
    QTemporaryDir dir;
    const QString p = writeFile(dir, cp1252::encode(QStringLiteral("; Kommentar\r\n[Anlage]\r\nOrt=Großbüttel\r\n")));
    IniFile ini(p);
    EXPECT_EQ(ini.readString("Anlage", "Ort"), QStringLiteral("Großbüttel"));
    // The two writes differ only in case, including the non-ASCII Ä. The file then holds the first
    // spelling, with Ä stored as byte 0xC4.
    ini.writeString(QStringLiteral("Programm"), QStringLiteral("Ändern_Timeout"), "10");
    ini.writeString(QStringLiteral("PROGRAMM"), QStringLiteral("äNDERN_TIMEOUT"), "10");
    ini.writeFloat("Jahresbericht", "P-Limit", 1.5);
    ini.writeBool("Programm", "Warnungen", false);
    ini.writeString("Anlage", "Adresse", "Zeile1\r\nZeile2");

    const QByteArray bytes = readFile(p);
    EXPECT_TRUE(bytes.contains(cp1252::encode(QStringLiteral("Ort=Großbüttel\r\n"))));
    EXPECT_TRUE(bytes.contains("; Kommentar\r\n"));
    EXPECT_TRUE(bytes.contains("\xC4ndern_Timeout=10\r\n")) << bytes.toStdString();
    // Floats are written with a comma and false as 0. A value with CRLF reads back with the break
    // turned into two spaces.
    EXPECT_TRUE(bytes.contains("P-Limit=1,5\r\n"));
    EXPECT_TRUE(bytes.contains("Warnungen=0\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));

    IniFile back(p);
    EXPECT_EQ(back.readFloat("Jahresbericht", "P-Limit", 0), 1.5);
    EXPECT_FALSE(back.readBool("Programm", "Warnungen", true));
    EXPECT_EQ(back.readString("Anlage", "Adresse"), QStringLiteral("Zeile1  Zeile2"));
}

TEST(IniFile, SaveIntoMissingDirectoryFailsQuietly)
{
    IniFile ini(QStringLiteral("/nonexistent-dir-xyz/A.INI"));
    ini.writeInteger("A", "B", 1);
    // The failed save is only flagged, and the value stays readable from memory.
    EXPECT_TRUE(ini.lastSaveFailed());
    EXPECT_EQ(ini.readInteger("A", "B", 0), 1);
}

TEST(IniFile, OutsideChangeIsReadBeforeTheNextWriteUnlessWritesAreHeldBack)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("TAROLOG.INI");
    struct Case {
        const char* what;
        bool outside;  // another writer changes the file first
        bool batch;    // the holder has writes held back
        bool reloaded;
    } const cases[] = {
        {"unchanged", false, false, false},
        {"changed outside", true, false, true},
        {"changed outside during a batch", true, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so earlier cases leave nothing behind.
        QFile::remove(path);
        IniFile held(path);
        held.writeString("Formen", "Fo_TaPrt_l", "40");
        if (c.outside) {
            IniFile other(path);
            other.writeString("Hauptform", "Aussen", "1");
        }
        std::optional<IniBatch> batch;
        if (c.batch) {
            batch.emplace(held);
            held.writeString("Formen", "Fo_TaPrt_t", "60");
        }
        // A write by another IniFile on the same path counts as an outside change, so the check
        // reloads and Hauptform/Aussen appears while the held value stays. While an IniBatch is
        // active, the check does not reload, and the held-back write is kept.
        EXPECT_EQ(held.reloadIfChangedOnDisk(), c.reloaded) << c.what;
        EXPECT_EQ(held.readString("Formen", "Fo_TaPrt_l"), "40") << c.what;
        EXPECT_EQ(held.readString("Hauptform", "Aussen"), c.reloaded ? "1" : "") << c.what;
        if (c.batch)
            EXPECT_EQ(held.readString("Formen", "Fo_TaPrt_t"), "60") << c.what << ": held-back write kept";
        // Once read, the object's own writes do not count as outside changes.
        batch.reset();
        EXPECT_FALSE(held.reloadIfChangedOnDisk()) << c.what;
    }
}
