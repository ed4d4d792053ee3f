/*
 * Holds a table of strings row-major in one vector and moves it to and from separated text files.
 * Writing goes through writeRows, which encodes the chosen rows in Windows-1252 with CR LF and
 * commits an AtomicFile. Reading goes through readLines, which picks UTF-8 or Windows-1252 and
 * splits the text into lines; then either cutLine fills a grid of fixed size or Grid_laden_quer
 * resizes the grid to the file. Failures are logged with their reason and shown as a short message
 * through the Prompt.
 */
#include "output/grid.h"

#include "model/atomicfile.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/prompt.h"

#include <QFile>
#include <QStringDecoder>

// Negative sizes count as 0. Cells inside both the old and the new size keep their text; the rest
// are dropped or start empty. Going from 2x3 to 3x2 moves cell (1,1) from index 4 to index 3.
void Grid::resize(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (rows == m_rows && cols == m_cols)
        return;
    QVector<QString> cells(qsizetype(rows) * cols);
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[qsizetype(r) * cols + c] = std::move(m_cells[qsizetype(r) * m_cols + c]);
    m_cells = std::move(cells);
    m_rows = rows;
    m_cols = cols;
}

QString Grid::cell(int row, int col) const
{
    // Out of range gives an empty string, never an error.
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return QString();
    return m_cells[qsizetype(row) * m_cols + col];
}

void Grid::setCell(int row, int col, const QString& text)
{
    // Writes outside the grid are dropped silently.
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return;
    m_cells[qsizetype(row) * m_cols + col] = text;
}

void Grid::appendRow(const QStringList& cells)
{
    // The grid widens to the longest row so far, and a shorter row leaves its other cells empty.
    // Resizing first makes m_rows - 1 the new row.
    resize(m_rows + 1, std::max(m_cols, int(cells.size())));
    for (int c = 0; c < cells.size(); ++c)
        setCell(m_rows - 1, c, cells[c]);
}

// ---- Writing ------------------------------------------------------------------------------------
namespace {

bool writeRows(const Grid& grid, const QString& file, QChar separator, int firstRow, int firstCol, bool completeOnly,
               Prompt& prompt)
{
    // A grid of at most one row writes nothing, creates no file and counts as success.
    if (grid.rowCount() <= 1)
        return true;
    firstRow = std::max(firstRow, 0);
    firstCol = std::max(firstCol, 0);
    AtomicFile f(file);
    bool ok = f.open();
    const QByteArray sep = cp1252::encode(QString(separator));
    for (int r = firstRow; ok && r < grid.rowCount(); ++r) {
        // A row with any blank cell from firstCol on is skipped entirely.
        if (completeOnly) {
            bool blank = false;
            for (int c = firstCol; c < grid.colCount() && !blank; ++c)
                blank = grid.cell(r, c).trimmed().isEmpty();
            if (blank)
                continue;
        }
        QByteArray line;
        for (int c = firstCol; c < grid.colCount(); ++c) {
            if (c > firstCol)
                line += sep;
            line += cp1252::encode(grid.cell(r, c));
        }
        // No separator trails the last cell; each line ends with CR LF.
        line += "\r\n";
        ok = f.write(line);
    }
    ok = ok && f.commit();
    if (!ok) {
        MeldungFehler(QStringLiteral("Grid_speichern : %1").arg(f.errorString()));
        prompt.message(QStringLiteral("Kann Daten nicht in >%1< speichern !\n%2").arg(file, f.errorString()), QString(),
                       Prompt::Icon::Critical);
    }
    return ok;
}

} // namespace

bool Grid_speichern(const Grid& grid, const QString& file, QChar separator, Prompt& prompt)
{
    // Starts at row 1, so row 0 is left out of the file.
    return writeRows(grid, file, separator, 1, 0, false, prompt);
}

bool Grid_speichern_ab(const Grid& grid, const QString& file, QChar separator, int firstRow, int firstCol,
                       Prompt& prompt)
{
    return writeRows(grid, file, separator, firstRow, firstCol, false, prompt);
}

bool Grid_speichern_vollstaendig(const Grid& grid, const QString& file, QChar separator, int firstRow, int firstCol,
                                 Prompt& prompt)
{
    return writeRows(grid, file, separator, firstRow, firstCol, true, prompt);
}

// ---- Reading ------------------------------------------------------------------------------------
namespace {

// The memory a grid read from a file may take: far above any table of the program, far below
// what would bring the workstation down.
constexpr qsizetype kGridMaxCells = qsizetype(1) << 22;

enum class ReadResult { Missing, Ok, Failed };

// The file's lines. UTF-8 files (written by other tools) are recognised by being valid UTF-8 with
// at least one character beyond ASCII; a Windows-1252 text is practically never that.
ReadResult readLines(const QString& file, QStringList& lines, QString* why)
{
    QFile f(file);
    // Checked before opening, so a missing file is told apart from an unreadable one.
    if (!f.exists())
        return ReadResult::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return ReadResult::Failed;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *why = f.errorString();
        return ReadResult::Failed;
    }
    QString text;
    bool utf8 = false;
    // A byte-order mark decides for UTF-8 and is removed so it does not reach the first cell.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        utf8 = true;
    }
    bool beyondAscii = false;
    for (char ch : std::as_const(bytes))
        if (uchar(ch) >= 0x80) {
            beyondAscii = true;
            break;
        }
    // Without a mark, only text with a byte of 0x80 or above is tried as strict UTF-8. If that
    // decoding reports an error, or all bytes are ASCII, cp1252::decode is used.
    if (!utf8 && beyondAscii) {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString t = dec(bytes);
        if (!dec.hasError()) {
            text = t;
            utf8 = true;
        }
    } else if (utf8) {
        text = QString::fromUtf8(bytes);
    }
    if (!utf8)
        text = cp1252::decode(bytes);
    // CR LF as written; a lone LF from other tools reads the same.
    lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Drops the empty piece after a final line break: "a\r\nb\r\n" gives the lines "a" and "b",
    // not three lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > kGridMaxRows) {
        *why = QStringLiteral("%1 Zeilen, höchstens %2").arg(lines.size()).arg(kGridMaxRows);
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

void failedRead(const QString& file, const QString& why, Prompt& prompt)
{
    MeldungFehler(QStringLiteral("Grid_laden : %1 : %2").arg(file, why));
    prompt.message(QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(file), QString(), Prompt::Icon::Critical);
}

// The lines, or the reason reported. A missing file is no error: the grid keeps what it has.
ReadResult readLinesOrReport(const QString& file, QStringList& lines, Prompt& prompt)
{
    QString why;
    const ReadResult r = readLines(file, lines, &why);
    if (r == ReadResult::Failed)
        failedRead(file, why, prompt);
    return r;
}

// One line into `count` consecutive cells: every cell but the last takes the text up to the next
// separator; once no separator is left the rest goes into the current cell and the others stay
// empty; the last cell takes whatever is left, separators included.
QStringList cutLine(QString line, QChar separator, int count)
{
    QStringList cells(count);
    // With separator ';' and count 3, "a;b;c;d" gives "a", "b", "c;d", and "a" gives "a" and two
    // empty cells.
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype at = line.indexOf(separator);
        if (at < 0) {
            cells[i] = line;
            line.clear();
            break;
        }
        cells[i] = line.left(at);
        line.remove(0, at + 1);
    }
    // With count 1 the loop is skipped and the whole line lands in the single cell.
    if (count > 0 && !line.isEmpty())
        cells[count - 1] = line;
    return cells;
}

} // namespace

bool Grid_laden(Grid& grid, const QString& file, QChar separator, Prompt& prompt)
{
    return Grid_laden_ab(grid, file, separator, 1, 0, prompt);
}

bool Grid_laden_ab(Grid& grid, const QString& file, QChar separator, int firstRow, int firstCol, Prompt& prompt)
{
    // A grid smaller than 2x2 reads nothing and reports success. The grid is never resized here,
    // so its size comes from the caller.
    if (grid.rowCount() <= 1 || grid.colCount() <= 1)
        return true;
    firstRow = std::max(firstRow, 0);
    firstCol = std::max(firstCol, 0);
    QStringList lines;
    if (const ReadResult r = readLinesOrReport(file, lines, prompt); r != ReadResult::Ok)
        return r == ReadResult::Missing;
    const int count = grid.colCount() - firstCol;
    // Lines beyond the grid's last row are ignored. Every cell from firstCol on in a filled row is
    // overwritten, with an empty string where the line runs short.
    for (int i = 0; i < lines.size() && firstRow + i < grid.rowCount(); ++i) {
        const QStringList cells = cutLine(lines[i], separator, count);
        for (int c = 0; c < count; ++c)
            grid.setCell(firstRow + i, firstCol + c, cells[c]);
    }
    return true;
}

bool Grid_laden_quer(Grid& grid, const QString& file, QChar separator, bool byColumns, int firstRow, int firstCol,
                     Prompt& prompt)
{
    firstRow = std::max(firstRow, 0);
    firstCol = std::max(firstCol, 0);
    QStringList lines;
    if (const ReadResult r = readLinesOrReport(file, lines, prompt); r != ReadResult::Ok)
        return r == ReadResult::Missing;
    QList<QStringList> split;
    split.reserve(lines.size());
    qsizetype longest = 0;
    for (const QString& l : std::as_const(lines)) {
        // split keeps empty fields, so "a;;b" gives three cells.
        split.append(l.split(separator));
        longest = std::max(longest, split.last().size());
    }
    const qsizetype across = (byColumns ? firstRow : firstCol) + longest;
    const qsizetype along = (byColumns ? firstCol : firstRow) + lines.size();
    // Along the lines the size fits the file exactly; across them the grid only grows. Example,
    // not byColumns: with firstRow 1, firstCol 0, 3 lines of at most 4 fields and a 10x2 grid,
    // rows are 1 + 3 = 4 and columns max(4, 2) = 4.
    const qsizetype rows = byColumns ? std::max<qsizetype>(across, grid.rowCount()) : along;
    const qsizetype cols = byColumns ? along : std::max<qsizetype>(across, grid.colCount());
    // The limits are checked before resize, so a refused file leaves the grid as it was.
    if (rows > kGridMaxRows || cols > kGridMaxCols || rows * cols > kGridMaxCells) {
        failedRead(file, QStringLiteral("%1 Zeilen x %2 Spalten passen nicht in die Tabelle").arg(rows).arg(cols),
                   prompt);
        return false;
    }
    grid.resize(int(rows), int(cols));
    for (int i = 0; i < split.size(); ++i) {
        const QStringList& cells = split[i];
        // byColumns puts line i into column firstCol + i, its fields going down from firstRow;
        // otherwise line i goes into row firstRow + i. Cells past a short line are set empty.
        if (byColumns) {
            for (int r = firstRow; r < grid.rowCount(); ++r)
                grid.setCell(r, firstCol + i, r - firstRow < cells.size() ? cells[r - firstRow] : QString());
        } else {
            for (int c = firstCol; c < grid.colCount(); ++c)
                grid.setCell(firstRow + i, c, c - firstCol < cells.size() ? cells[c - firstCol] : QString());
        }
    }
    return true;
}
