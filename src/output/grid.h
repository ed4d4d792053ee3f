#pragma once
// A grid of cell texts as the result windows hold them in their string grids: row 0 is usually
// the heading row, column 0 the heading column. The windows copy their QTableWidget into a Grid
// (src/output/ui/gridtable.h) and hand it to the writers here, so nothing in this folder needs a
// widget.
//
// Delimited grid files: one line per grid row, cells joined by the caller's separator (tab in
// most windows, ";" for the online self-monitoring file), CR LF line ends, Windows-1252 text, no
// quoting. A cell holding the separator is written unchanged and so reads back as two cells.
#include <QString>
#include <QVector>

class Prompt;

class Grid {
public:
    Grid() = default;
    Grid(int rows, int cols) { resize(rows, cols); }

    int rowCount() const { return m_rows; }
    int colCount() const { return m_cols; }
    // Keeps the cells that stay inside; new cells are empty.
    void resize(int rows, int cols);
    void setRowCount(int rows) { resize(rows, m_cols); }
    void setColCount(int cols) { resize(m_rows, cols); }

    // Reading outside gives an empty text; writing outside is ignored.
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    // Convenience for building a grid row by row; grows the column count to fit.
    void appendRow(const QStringList& cells);

private:
    int m_rows = 0;
    int m_cols = 0;
    QVector<QString> m_cells; // row-major
};

// The largest grid a delimited file is read into: the spreadsheet limits of 16-bit rows and
// columns. A file beyond them is refused with the read error instead of eating the memory.
inline constexpr int kGridMaxRows = 65536;
inline constexpr int kGridMaxCols = 65536;

// Writers: nothing is written when the grid holds no row past its heading row. The file is
// written under a temporary name and renamed when complete; on failure the message
// "Kann Daten nicht in >{file}< speichern !" is shown and false returned.
//
// Rows 1 … last, every column.
bool Grid_speichern(const Grid& grid, const QString& file, QChar separator, Prompt& prompt);
// Rows from firstRow on, cells from firstCol on.
bool Grid_speichern_ab(const Grid& grid, const QString& file, QChar separator, int firstRow, int firstCol,
                       Prompt& prompt);
// Like Grid_speichern_ab, but a row with an empty or blank cell from firstCol on is left out.
bool Grid_speichern_vollstaendig(const Grid& grid, const QString& file, QChar separator, int firstRow,
                                 int firstCol, Prompt& prompt);

// Readers: a file that does not exist is no error (nothing happens, true). A file written in UTF-8
// is read as UTF-8 (umlauts survive); any other file is Windows-1252. A file that cannot be read,
// or that has more lines or cells than kGridMaxRows/kGridMaxCols, shows
// "Kann Daten nicht aus >{file}< lesen !" and leaves the grid as it was (false).
//
// Rows 1, 2, … of the grid, every column; the row count stays. Lines beyond the last row are not
// read. Nothing happens when the grid has only its heading row or column.
bool Grid_laden(Grid& grid, const QString& file, QChar separator, Prompt& prompt);
// Rows from firstRow on, cells from firstCol on; the row count stays.
bool Grid_laden_ab(Grid& grid, const QString& file, QChar separator, int firstRow, int firstCol, Prompt& prompt);
// byColumns false: each line fills one row, the column count grows to the longest line;
// byColumns true: each line fills one column from firstRow down, the row count grows to the
// longest line. At the end the row count (false) or column count (true) becomes
// first row/column + number of lines read.
bool Grid_laden_quer(Grid& grid, const QString& file, QChar separator, bool byColumns, int firstRow, int firstCol,
                     Prompt& prompt);
