#pragma once
// The bridge between a window's string grid (QTableWidget) and the grid writers and readers of
// src/output/grid.h: row 0 / column 0 of a Grid are the table's horizontal / vertical header
// when `withHeaders` is set, else the table's first row / column.
#include "output/grid.h"

class QTableWidget;

Grid gridFromTable(const QTableWidget& table, bool withHeaders = false);
// Resizes the table to the grid and fills every cell (and the headers with `withHeaders`).
void gridToTable(const Grid& grid, QTableWidget& table, bool withHeaders = false);
