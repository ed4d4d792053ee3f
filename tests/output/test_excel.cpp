// Spreadsheet files: the exact BIFF records, how grid cells are classified, and what LibreOffice
// Calc reads from the BIFF and xlsx files.
#include "output/excel.h"
#include "support/scripted_prompt.h"
#include "output/excel.h"
#include "support/calc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Adjacent string literals join, so the fields of a record can be written as separate hex groups.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Writes one record into a memory buffer and returns its bytes. A false result fails the test, but
// the bytes written so far are still returned.
QByteArray record(const std::function<bool(QIODevice&)>& write)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(b));
    return b.data();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each record is a 2-byte type and a 2-byte length, little-endian, followed by its fields; the
// cell records hold row, column and format index in that order. XLS_Label(d, 2, 1) writes row 1,
// column 2, so the writers take the column first. In "Zulauf €ä" the length 0x11 = 17 is 8 bytes
// of fields plus 9 single-byte characters, with € as 0x80 and ä as 0xE4. 12.5 is the double
// 0x4029000000000000. An RK integer n is stored as n * 4 + 2, so 12 gives 50 and -1 gives
// 0xFFFFFFFE.
TEST(BiffRecords, BytesOfEveryRecordKind)
{
    struct Case {
        const char* what;
        std::function<bool(QIODevice&)> write;
        const char* bytes;
    } cases[] = {
        {"BOF", [](QIODevice& d) { return XLS_BOF(d, 0); }, "090808000000100000000000"},
        {"EOF", [](QIODevice& d) { return XLS_EOF(d); }, "0a000000"},
        {"empty label", [](QIODevice& d) { return XLS_Label(d, 2, 1, QString()); }, "04020800" "0100" "0200" "0000" "0000"},
        {"label in Windows-1252", [](QIODevice& d) { return XLS_Label(d, 0, 0, QStringLiteral("Zulauf €ä")); },
         "04021100" "0000" "0000" "0000" "0900" "5a756c61756620" "80e4"},
        {"number 12.5", [](QIODevice& d) { return XLS_Number(d, 1, 3, 12.5); },
         "03020e00" "0300" "0100" "0000" "0000000000002940"},
        {"RK 12 = 50", [](QIODevice& d) { return XLS_RK(d, 0, 1, 12); }, "7e020a00" "0100" "0000" "0000" "32000000"},
        {"RK -1", [](QIODevice& d) { return XLS_RK(d, 0, 0, -1); }, "7e020a00" "0000" "0000" "0000" "feffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record(c.write).toHex(), hex(c.bytes).toHex()) << c.what;
    // mid(10) skips the 4-byte header and the three 2-byte fields, leaving the 4-byte RK value.
    const QByteArray largest = record([](QIODevice& d) { return XLS_RK(d, 0, 0, kRkMax); });
    EXPECT_EQ(largest.mid(10).toHex(), QByteArray("feffff7f")) << "536870911 * 4 + 2 = 0x7FFFFFFE";
}

TEST(BiffRecords, RefusesWhatDoesNotFitTheRecord)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // kRkMax and kRkMin bound the integers an RK value can hold; one past either bound is refused.
    EXPECT_FALSE(XLS_RK(b, 0, 0, kRkMax + 1));
    EXPECT_FALSE(XLS_RK(b, 0, 0, kRkMin - 1));
    // Indices above 65535 do not fit the 16-bit row and column fields, and 70000 characters exceed
    // what the 16-bit length can count.
    EXPECT_FALSE(XLS_Number(b, 0, 65536, 1.0));
    EXPECT_FALSE(XLS_Label(b, 65536, 0, QStringLiteral("x")));
    EXPECT_FALSE(XLS_Label(b, 0, 0, QString(70000, QLatin1Char('x'))));
    EXPECT_TRUE(b.data().isEmpty()) << "nothing half-written";
    // 65535 is the largest row and column index that still fits.
    EXPECT_TRUE(XLS_Number(b, 65535, 65535, 1.0));
}

// The comma is the decimal separator, so "12.5" stays text. The kind follows the written form: a
// comma makes it Decimal even when the value is whole, as 1,5E2 = 150 shows, while "1E3" is Whole.
// inf and nan are text.
TEST(GridCells, Classification)
{
    struct Case {
        QString text;
        GridCellValue::Kind kind;
        double value;
    } cases[] = {
        {"12,5", GridCellValue::Decimal, 12.5},
        {"-0,25", GridCellValue::Decimal, -0.25},
        {"12", GridCellValue::Whole, 12},
        {"1E3", GridCellValue::Whole, 1000},
        {"12.5", GridCellValue::Text, 0},
        {"abc", GridCellValue::Text, 0},
        {"", GridCellValue::Text, 0},
        {"5.3.2004", GridCellValue::Text, 0},
        {"1,5E2", GridCellValue::Decimal, 150},
        {"inf", GridCellValue::Text, 0},
        {"nan", GridCellValue::Text, 0},
    };
    for (const Case& c : cases) {
        const GridCellValue v = classifyGridCell(c.text);
        EXPECT_EQ(v.kind, c.kind) << c.text.toStdString();
        if (c.kind != GridCellValue::Text) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << c.text.toStdString();
        }
    }
    // Dates are day.month.year. An impossible day such as 31 February gives no date.
    EXPECT_EQ(gridCellDate(QStringLiteral("5.3.2004")), QDate(2004, 3, 5));
    EXPECT_EQ(gridCellDate(QStringLiteral("31.12.2023")), QDate(2023, 12, 31));
    EXPECT_FALSE(gridCellDate(QStringLiteral("31.2.2023")));
    EXPECT_FALSE(gridCellDate(QStringLiteral("12,5")));
}

TEST(GridToXls, TwoByThreeGridGivesRecordsRowByRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.xls"));
    Grid g;
    g.appendRow({QStringLiteral("Name"), QStringLiteral("12"), QStringLiteral("12,5")});
    g.appendRow({QString(), QStringLiteral("12.5"), QStringLiteral("99999999999")});
    ScriptedPrompt prompt;
    ASSERT_TRUE(Grid_nach_XLS(g, path, prompt));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Datei  > %1 < wurde geschrieben.").arg(path)});
    QByteArray expected = hex("090808000000100000000000");
    // Cells go row by row and column by column. "Name" is a label of 4 single-byte characters,
    // giving 12 = 8 + 4 bytes; "12" is an RK value of 50; "12,5" is a number cell of 12.5.
    expected += hex("04020c00" "0000" "0000" "0000" "0400") + "Name";
    expected += hex("7e020a00" "0000" "0100" "0000" "32000000");
    expected += hex("03020e00" "0000" "0200" "0000" "0000000000002940");
    // An empty cell is still written, as a label of length 0.
    expected += hex("04020800" "0100" "0000" "0000" "0000");
    // A dot is not a decimal separator, so "12.5" is written as a label.
    expected += hex("04020c00" "0100" "0100" "0000" "0400") + "12.5";
    // Beyond the 30 bits of an RK value a whole number stays exact in a number cell.
    QByteArray big(8, 0);
    const double v = 99999999999.0;
    std::memcpy(big.data(), &v, 8);
    expected += hex("03020e00" "0100" "0200" "0000") + big;
    expected += hex("0a000000");
    EXPECT_EQ(readAll(path).toHex(), expected.toHex());
}

TEST(GridToXls, UnwritableFolderShowsTheMessageAndLeavesNoFile)
{
    QTemporaryDir dir;
    // The folder "fehlt" does not exist, so opening the file fails for both formats.
    Grid g(2, 2);
    for (SheetFormat f : {SheetFormat::Xls, SheetFormat::Xlsx}) {
        ScriptedPrompt prompt;
        const QString path = dir.filePath(QStringLiteral("fehlt/x") + sheetSuffix(f));
        EXPECT_FALSE(f == SheetFormat::Xls ? Grid_nach_XLS(g, path, prompt) : Grid_nach_XLSX(g, path, prompt));
        EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Fehler beim Schreiben der MS-Excel Datei !")});
    }
    // Neither writer left a file or a temporary behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SheetWriter, FailedFileKeepsTheOldOneAndNoTemporary)
{
    for (SheetFormat f : {SheetFormat::Xls, SheetFormat::Xlsx}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alt") + sheetSuffix(f));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("alt");
        }
        auto w = makeSheetWriter(f);
        ASSERT_TRUE(w->open(path));
        EXPECT_TRUE(w->text(0, 0, QStringLiteral("a")));
        // A NaN cannot be stored, so number() fails, and finish() then refuses to replace the old
        // file.
        EXPECT_FALSE(w->number(1, 0, std::nan("")));
        EXPECT_FALSE(w->finish()) << "a file with a lost cell is not complete";
        EXPECT_EQ(readAll(path), QByteArray("alt")) << int(f);
        // Only the old file remains; nothing the writer created is left in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << int(f);

        // A row past the BIFF limit fails the cell; the xlsx writer refuses to go back a row.
        auto w2 = makeSheetWriter(f);
        ASSERT_TRUE(w2->open(path));
        if (f == SheetFormat::Xls) {
            EXPECT_FALSE(w2->text(65536, 0, QStringLiteral("x")));
        } else {
            EXPECT_TRUE(w2->text(5, 0, QStringLiteral("x")));
            // The xlsx writer needs rows in ascending order: after row 5, row 4 is refused.
            EXPECT_FALSE(w2->text(4, 0, QStringLiteral("x")));
        }
        EXPECT_FALSE(w2->errorString().isEmpty());
        // cancel() drops the unfinished output, and the old file keeps its content.
        w2->cancel();
        EXPECT_EQ(readAll(path), QByteArray("alt")) << int(f);
    }
}

TEST(XlsxWriter, HeadingRowIsFrozen)
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.xlsx"));
    QString error;
    Grid g;
    g.appendRow({QStringLiteral("Datum"), QStringLiteral("61")});
    g.appendRow({QStringLiteral("1.1.2025"), QStringLiteral("12,5")});
    ASSERT_TRUE(writeGridSheet(g, path, SheetFormat::Xlsx, &error)) << error.toStdString();
    QProcess p;
    p.start(unzip, {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray xml = p.readAllStandardOutput();
    // A pane with ySplit 1 in the frozen state keeps the first row in view while scrolling.
    EXPECT_TRUE(xml.contains("ySplit=\"1\"") && xml.contains("state=\"frozen\"")) << xml.toStdString();
}

// ---- LibreOffice --------------------------------------------------------------------------------
class CalcOpens : public ::testing::TestWithParam<SheetFormat> {};

TEST_P(CalcOpens, GridCellsArriveWithTheirKind)
{
    // Both formats are written from the same grid and read back through LibreOffice Calc. Each
    // Cell holds the text Calc shows and whether Calc took it as text.
    if (!calc::available())
        GTEST_SKIP() << "soffice (LibreOffice Calc) is not installed";
    const SheetFormat format = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tabelle") + sheetSuffix(format));
    Grid g;
    g.appendRow({QStringLiteral("Datum"), QStringLiteral("Zulauf Kläranlage"), QStringLiteral("NH4-N"),
                 QStringLiteral("Größe")});
    g.appendRow({QStringLiteral("5.3.2004"), QStringLiteral("1234,5"), QStringLiteral("12"), QStringLiteral("ä; ö")});
    g.appendRow({QStringLiteral("6.3.2004"), QString(), QStringLiteral("-3"), QStringLiteral("12.5")});
    ScriptedPrompt prompt;
    ASSERT_TRUE(format == SheetFormat::Xls ? Grid_nach_XLS(g, path, prompt) : Grid_nach_XLSX(g, path, prompt));
    QString log;
    const calc::Sheet s = calc::open(path, &log);
    ASSERT_EQ(s.size(), 3) << log.toStdString();
    EXPECT_EQ(calc::at(s, 0, 1), (calc::Cell{QStringLiteral("Zulauf Kläranlage"), true}));
    EXPECT_EQ(calc::at(s, 0, 3), (calc::Cell{QStringLiteral("Größe"), true}));
    // Calc shows the decimal value with a dot, and as a number.
    EXPECT_EQ(calc::at(s, 1, 1), (calc::Cell{QStringLiteral("1234.5"), false}));
    EXPECT_EQ(calc::at(s, 1, 2), (calc::Cell{QStringLiteral("12"), false}));
    EXPECT_EQ(calc::at(s, 1, 3), (calc::Cell{QStringLiteral("ä; ö"), true}));
    // The empty cell is compared by its text only.
    EXPECT_EQ(calc::at(s, 2, 1).text, QString());
    EXPECT_EQ(calc::at(s, 2, 2), (calc::Cell{QStringLiteral("-3"), false}));
    EXPECT_EQ(calc::at(s, 2, 3), (calc::Cell{QStringLiteral("12.5"), true}));
    // BIFF keeps the date as the text it was; xlsx makes it a date shown as d.m.yyyy.
    EXPECT_EQ(calc::at(s, 1, 0), (calc::Cell{QStringLiteral("5.3.2004"), format == SheetFormat::Xls}));
}

// The name function gives the suffixes Biff and Xlsx to the two runs.
INSTANTIATE_TEST_SUITE_P(Formats, CalcOpens, ::testing::Values(SheetFormat::Xls, SheetFormat::Xlsx),
                         [](const auto& info) { return info.param == SheetFormat::Xls ? "Biff" : "Xlsx"; });

} // namespace
