// Delimited grid files: what the writers put on disk, how the readers cut lines into cells, and
// the files they refuse.
#include "output/grid.h"
#include "support/scripted_prompt.h"
#include "output/grid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// equal to no bytes at all.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// A failed open ends only this helper, because ASSERT_TRUE returns from the void function it sits
// in; the calling test still runs its later checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Walks every column up to colCount(), so trailing empty cells are part of the result and each
// comparison also pins the grid's width.
QStringList row(const Grid& g, int r)
{
    QStringList out;
    for (int c = 0; c < g.colCount(); ++c)
        out << g.cell(r, c);
    return out;
}

// Row 0 is the heading row that writers skip. Row 2 holds a cell of one space and row 3 a cell
// containing the separator ';', which the blank-row and separator tests rely on.
Grid sample()
{
    Grid g;
    g.appendRow({"Kopf", "A", "B"});
    g.appendRow({"1", "Zulauf", "12,5"});
    g.appendRow({"2", " ", "Ölverbrauch"});
    g.appendRow({"3", "x;y", "7"});
    return g;
}

// Every writer drops row 0, ends each line with CR LF, joins cells with the given separator and
// quotes nothing, so the ';' inside "x;y" lands unmarked in the file.
TEST(GridFiles, WritersPickRowsAndColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.txt");
    // Worked: Grid_speichern_ab with '\t', row 2 and column 1 gives " " TAB Ölverbrauch and "x;y"
    // TAB "7". Grid_speichern_vollstaendig from row 1, column 1 keeps rows 1 and 3 only, because
    // row 2's cell holds just a space.
    struct Case {
        const char* what;
        std::function<bool(Prompt&)> write;
        QByteArray bytes;
    } cases[] = {
        {"speichern: rows 1.., all columns", [&](Prompt& p) { return Grid_speichern(sample(), path, ';', p); },
         "1;Zulauf;12,5\r\n2; ;\xD6lverbrauch\r\n3;x;y;7\r\n"},
        {"speichern_ab from row 2, column 1", [&](Prompt& p) { return Grid_speichern_ab(sample(), path, '\t', 2, 1, p); },
         " \t\xD6lverbrauch\r\nx;y\t7\r\n"},
        {"vollstaendig leaves out a blank cell's row",
         [&](Prompt& p) { return Grid_speichern_vollstaendig(sample(), path, ';', 1, 1, p); },
         "Zulauf;12,5\r\nx;y;7\r\n"},
    };
    // All cases write to the same path, and the second expected file is shorter than the first, so
    // a writer that appended or left old bytes behind would not match.
    for (const Case& c : cases) {
        ScriptedPrompt p;
        ASSERT_TRUE(c.write(p)) << c.what;
        EXPECT_EQ(readAll(path), c.bytes) << c.what;
        // A successful write shows no message at all.
        EXPECT_TRUE(p.messages.isEmpty()) << c.what;
    }
}

// A grid with only its heading row reports success yet creates no file.
TEST(GridFiles, OnlyAHeadingRowWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.txt");
    Grid g;
    g.appendRow({"Kopf", "A"});
    ScriptedPrompt p;
    EXPECT_TRUE(Grid_speichern(g, path, ';', p));
    EXPECT_FALSE(QFile::exists(path));
}

// The folder "fehlt" does not exist inside the temporary directory, so the open fails and the
// writer returns false with exactly one message.
TEST(GridFiles, UnwritableFileShowsTheMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fehlt/g.txt");
    ScriptedPrompt p;
    EXPECT_FALSE(Grid_speichern(sample(), path, ';', p));
    // The message names the file, then on a line of its own why it could not be written.
    ASSERT_EQ(p.messages.size(), 1);
    EXPECT_TRUE(p.messages.first().startsWith(QStringLiteral("Kann Daten nicht in >%1< speichern !\n").arg(path)))
        << p.messages.first().toStdString();
    // Only the presence of a reason after the first line is checked, not its wording.
    EXPECT_GT(p.messages.first().section(QLatin1Char('\n'), 1).trimmed().size(), 0);
}

// Each file is read into a 3 x 3 grid whose row 0 is a heading. The reader fills rows 1 and 2,
// keeps the grid's size, drops lines past the last row and folds surplus cells into the last
// column, so "a;b;c;d" gives "a", "b", "c;d". The encoding is settled per file: Windows-1252 bytes
// and UTF-8, with or without a byte-order mark, each read back as the letters listed.
TEST(GridFiles, ReaderCutsLinesIntoCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.txt");
    struct Case {
        const char* what;
        QByteArray file;
        QList<QStringList> rows; // grid rows 1, 2 after reading
    } cases[] = {
        {"CR LF and Windows-1252", "a;b;c\r\n\xD6l;2;3\r\n", {{"a", "b", "c"}, {"Öl", "2", "3"}}},
        {"a short line leaves the other cells empty", "a\r\nx;y\r\n", {{"a", "", ""}, {"x", "y", ""}}},
        {"the last cell takes the rest", "a;b;c;d\r\n", {{"a", "b", "c;d"}, {"", "", ""}}},
        {"LF only", "1;2;3\n4;5;6\n", {{"1", "2", "3"}, {"4", "5", "6"}}},
        {"UTF-8 from another tool", "Größe;ä;ü\r\n", {{"Größe", "ä", "ü"}, {"", "", ""}}},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBFNH4;\xC3\xB6;1\r\n", {{"NH4", "ö", "1"}, {"", "", ""}}},
        {"more lines than rows", "1\r\n2\r\n3\r\n4\r\n", {{"1", "", ""}, {"2", "", ""}}},
    };
    for (const Case& c : cases) {
        writeFile(path, c.file);
        // Three rows leave two data rows under the heading, which is why the four-line file keeps
        // only "1" and "2".
        Grid g(3, 3);
        g.setCell(0, 0, "Kopf");
        ScriptedPrompt p;
        ASSERT_TRUE(Grid_laden(g, path, ';', p)) << c.what;
        EXPECT_EQ(g.rowCount(), 3) << c.what;
        EXPECT_EQ(g.cell(0, 0), "Kopf") << c.what;
        EXPECT_EQ(row(g, 1), c.rows[0]) << c.what;
        EXPECT_EQ(row(g, 2), c.rows[1]) << c.what;
        EXPECT_TRUE(p.messages.isEmpty()) << c.what;
    }
}

// Because the writer does not quote, row 3 goes out as "3;x;y;7" and reads back into three columns
// as "3", "x", "y;7". The one-space cell in row 2 comes back unchanged, so the reader does not
// trim.
TEST(GridFiles, SeparatorInsideACellReadsBackAsTwoCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.txt");
    ScriptedPrompt p;
    ASSERT_TRUE(Grid_speichern(sample(), path, ';', p));
    Grid g(4, 3);
    ASSERT_TRUE(Grid_laden(g, path, ';', p));
    EXPECT_EQ(row(g, 3), (QStringList{"3", "x", "y;7"}));
    EXPECT_EQ(row(g, 2), (QStringList{"2", " ", "Ölverbrauch"}));
}

// Starting at row 1, column 1 leaves the month names in column 0 and puts each line's cells from
// column 1 on.
TEST(GridFiles, ReadingFromARowAndColumnKeepsTheHeadings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.txt");
    writeFile(path, "10\t20\r\n30\t40\r\n");
    Grid g(3, 3);
    g.setCell(1, 0, "Jan");
    g.setCell(2, 0, "Feb");
    ScriptedPrompt p;
    ASSERT_TRUE(Grid_laden_ab(g, path, '\t', 1, 1, p));
    EXPECT_EQ(row(g, 1), (QStringList{"Jan", "10", "20"}));
    EXPECT_EQ(row(g, 2), (QStringList{"Feb", "30", "40"}));
}

// A missing file is not an error for either reader: both return true, show no message and leave
// the grid's cell and size alone. A path that exists but cannot be read is reported instead, as
// the last test shows.
TEST(GridFiles, MissingFileChangesNothingAndSaysNothing)
{
    QTemporaryDir dir;
    Grid g(3, 3);
    g.setCell(1, 1, "bleibt");
    ScriptedPrompt p;
    EXPECT_TRUE(Grid_laden(g, dir.filePath("nichtda.txt"), ';', p));
    EXPECT_TRUE(Grid_laden_quer(g, dir.filePath("nichtda.txt"), ';', false, 1, 0, p));
    EXPECT_EQ(g.cell(1, 1), "bleibt");
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_TRUE(p.messages.isEmpty());
}

// Unlike Grid_laden, this reader resizes the grid to fit the file.
TEST(GridFiles, CrosswiseReaderGrowsTheGrid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.txt");
    writeFile(path, "a;b;c;d\r\ne\r\n");
    {
        // Across, from row 1: the two lines give 1 + 2 = 3 rows, and the longest line, with four
        // cells, gives 4 columns; the short line is padded with empty cells.
        Grid g(5, 2);
        ScriptedPrompt p;
        ASSERT_TRUE(Grid_laden_quer(g, path, ';', false, 1, 0, p));
        EXPECT_EQ(g.rowCount(), 3) << "first row + lines read";
        EXPECT_EQ(g.colCount(), 4) << "longest line";
        EXPECT_EQ(row(g, 1), (QStringList{"a", "b", "c", "d"}));
        EXPECT_EQ(row(g, 2), (QStringList{"e", "", "", ""}));
    }
    {
        // With byColumns true, each line becomes a column from column 1, giving 1 + 2 = 3 columns.
        // The four cells of "a;b;c;d" run down from row 1, giving 1 + 4 = 5 rows with "d" in row
        // 4.
        Grid g(2, 7);
        ScriptedPrompt p;
        ASSERT_TRUE(Grid_laden_quer(g, path, ';', true, 1, 1, p));
        EXPECT_EQ(g.colCount(), 3) << "first column + lines read";
        EXPECT_EQ(g.rowCount(), 5) << "first row + longest line";
        EXPECT_EQ(g.cell(4, 1), "d");
        EXPECT_EQ(g.cell(1, 2), "e");
        EXPECT_EQ(g.cell(2, 2), "");
    }
}

// Each case passes one limit: kGridMaxRows + 1 lines; kGridMaxCols separators, which make
// kGridMaxCols + 1 cells; kGridMaxCols + 1 lines read as columns; and 1000 lines of 10001 cells
// each, over ten million cells in all.
TEST(GridFiles, FilesBeyondTheLimitsAreRefusedWithTheMessage)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray file;
        bool byColumns;
    } cases[] = {
        {"too many lines", QByteArray("1\n").repeated(kGridMaxRows + 1), false},
        {"too many cells in a line", QByteArray(";").repeated(kGridMaxCols) + "\n", false},
        {"too many lines as columns", QByteArray("1\n").repeated(kGridMaxCols + 1), true},
        {"too many cells altogether", QByteArray(";").repeated(10000).append('\n').repeated(1000), false},
    };
    // After every refusal the grid keeps its size and its cell, so the limits are checked before
    // the grid is resized or filled. Each refusal shows exactly the read message.
    for (const Case& c : cases) {
        const QString path = dir.filePath("gross.txt");
        writeFile(path, c.file);
        Grid g(2, 2);
        g.setCell(1, 1, "bleibt");
        ScriptedPrompt p;
        EXPECT_FALSE(Grid_laden_quer(g, path, ';', c.byColumns, 1, 0, p)) << c.what;
        EXPECT_EQ(p.messages, QStringList{QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(path)}) << c.what;
        EXPECT_EQ(g.rowCount(), 2) << c.what;
        EXPECT_EQ(g.cell(1, 1), "bleibt") << c.what;
    }
}

TEST(GridFiles, UnreadableFileShowsTheMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ordner");
    QDir().mkpath(path); // exists, but a folder cannot be read as a file
    Grid g(3, 3);
    ScriptedPrompt p;
    // The path exists, so unlike a missing file this one is reported: the reader returns false
    // with the read message.
    EXPECT_FALSE(Grid_laden(g, path, ';', p));
    EXPECT_EQ(p.messages, QStringList{QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(path)});
}

} // namespace
