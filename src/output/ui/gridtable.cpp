/*
 * Copies text between a QTableWidget and a Grid in both directions. With headers, every index is
 * shifted by one, so Grid row 0 and column 0 carry the header labels. gridFromTable sizes the grid
 * from the table, and gridToTable resizes the table from the grid. Both read a missing item as
 * empty text.
 */
#include "output/ui/gridtable.h"

#include <QTableWidget>

namespace {
QString itemText(const QTableWidgetItem* item) { return item ? item->text() : QString(); }

// Reuses the existing item, so its other attributes remain; a new item is created only for an
// empty cell.
void setItemText(QTableWidget& table, int row, int col, const QString& text)
{
    if (QTableWidgetItem* item = table.item(row, col))
        item->setText(text);
    else
        table.setItem(row, col, new QTableWidgetItem(text));
}
} // namespace

Grid gridFromTable(const QTableWidget& table, bool withHeaders)
{
    const int off = withHeaders ? 1 : 0;
    // With headers, a 3x2 table gives a 4x3 grid, and cell (0,0) is left unset.
    Grid g(table.rowCount() + off, table.columnCount() + off);
    if (withHeaders) {
        for (int c = 0; c < table.columnCount(); ++c)
            g.setCell(0, c + 1, itemText(table.horizontalHeaderItem(c)));
        for (int r = 0; r < table.rowCount(); ++r)
            g.setCell(r + 1, 0, itemText(table.verticalHeaderItem(r)));
    }
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            g.setCell(r + off, c + off, itemText(table.item(r, c)));
    return g;
}

void gridToTable(const Grid& grid, QTableWidget& table, bool withHeaders)
{
    const int off = withHeaders ? 1 : 0;
    // The max keeps an empty grid from giving a negative row or column count when headers are on.
    table.setRowCount(std::max(grid.rowCount() - off, 0));
    table.setColumnCount(std::max(grid.colCount() - off, 0));
    if (withHeaders) {
        for (int c = 1; c < grid.colCount(); ++c)
            table.setHorizontalHeaderItem(c - 1, new QTableWidgetItem(grid.cell(0, c)));
        for (int r = 1; r < grid.rowCount(); ++r)
            table.setVerticalHeaderItem(r - 1, new QTableWidgetItem(grid.cell(r, 0)));
    }
    for (int r = off; r < grid.rowCount(); ++r)
        for (int c = off; c < grid.colCount(); ++c)
            setItemText(table, r - off, c - off, grid.cell(r, c));
}
