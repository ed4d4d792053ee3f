#pragma once
// The annual report as a grid for the spreadsheet export: the texts of the drawn report placed
// cell by cell (column, row from 0): title (0,0), plant lines in column 0 of rows 1 … 3, labels
// in column 2, one column per annual column from column 3 on, headings in rows 1 … 4, months in
// rows 5 … 16, statistic kind 17, year 18, previous year 19, difference 20, footnotes in rows
// 21 … 23, the effluent table from row 25 with its labels in column 1.
#include "output/grid.h"
#include "reports/annual/jahrestabelle.h"

namespace jahresexport {

inline constexpr int kErsteSpalte = 3;

// Column count: annual columns + 7 (wide enough for the seven effluent columns).
Grid gridBauen(const JahresTabelle& t, const JahresKopf& kopf);

// "{export folder}JAHRESBERICHT_{year}.XLS"
QString dateiname(const QString& exportverzeichnis, int jahr);

} // namespace jahresexport
