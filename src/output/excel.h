#pragma once
// Spreadsheet files for the plants' spreadsheet programs, in two formats:
//
//  - BIFF ("MS-Excel", .XLS): the minimal worksheet stream older plant tools expect — one
//    beginning-of-file record, LABEL/NUMBER/RK cell records in the order written, one
//    end-of-file record; every record a 4-byte header (type, data length; little-endian) and its
//    data; texts one byte per character in Windows-1252; XF always 0. No dimension, font or
//    workbook records.
//  - Office Open XML (.xlsx, through libxlsxwriter): numbers as numbers, dates as dates, the
//    first row frozen.
//
// Use:
//   auto w = makeSheetWriter(SheetFormat::Xlsx);          // or Xls
//   if (!w->open(path)) …;  w->text(0, 0, "Datum"); w->number(1, 1, 12.5); w->date(1, 0, d);
//   if (!w->finish()) …;    // the file appears under its name only when finish() succeeds
// or for a whole grid: Grid_nach_XLS(grid, path, prompt) / Grid_nach_XLSX(grid, path, prompt).
//
// Cells go row by row, left to right (the xlsx writer streams rows and refuses to go back).
// Rows and columns count from 0 and are 16-bit in BIFF: 0 … 65535; a cell outside fails.
#include "output/grid.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;
class Prompt;

// ---- BIFF records, one call per record; false when the device refused the bytes or a
// ---- row/column/text does not fit the record.
bool XLS_BOF(QIODevice& out, quint16 build = 0);
bool XLS_EOF(QIODevice& out);
bool XLS_Label(QIODevice& out, int col, int row, const QString& text);
bool XLS_Number(QIODevice& out, int col, int row, double value);
// Whole numbers in −536,870,912 … 536,870,911 (the 30 bits of an RK value).
bool XLS_RK(QIODevice& out, int col, int row, qint32 value);
inline constexpr qint32 kRkMin = -536870912;
inline constexpr qint32 kRkMax = 536870911;

// ---- Cell-by-cell writers ----------------------------------------------------------------------
enum class SheetFormat { Xls, Xlsx };

class SheetWriter {
public:
    virtual ~SheetWriter() = default;
    // Starts the file under a temporary name beside `file`; an old file of that name stays until
    // finish() replaces it.
    virtual bool open(const QString& file) = 0;
    virtual bool text(int row, int col, const QString& text) = 0;
    virtual bool number(int row, int col, double value) = 0;
    // A whole number: an RK cell in BIFF when it fits 30 bits, else a number cell.
    virtual bool whole(int row, int col, qint64 value) = 0;
    // BIFF has no date cells without format records: a text cell "d.m.yyyy" there.
    virtual bool date(int row, int col, QDate date) = 0;
    // Completes the file and moves it to its name. After a failure nothing is left under the
    // name (an old file stays as it was) and the temporary file is removed.
    virtual bool finish() = 0;
    // Drops a started file; the old file under the name stays.
    virtual void cancel() = 0;
    // German description of the last failure, for the log.
    QString errorString() const { return m_error; }

protected:
    QString m_error;
};

std::unique_ptr<SheetWriter> makeSheetWriter(SheetFormat format);
// ".XLS" / ".xlsx"
QString sheetSuffix(SheetFormat format);

// ---- Grid cells -----------------------------------------------------------------------------
// How a grid cell goes into a spreadsheet: a text with the decimal comma is a decimal number,
// a number text without it a whole number (truncated, "1E3" → 1000), anything else stays text
// ("12.5" too: the point is no decimal separator here). Empty cells are empty texts.
struct GridCellValue {
    enum Kind { Text, Decimal, Whole } kind = Text;
    double value = 0.0;
};
GridCellValue classifyGridCell(const QString& text);
// "d.m.yyyy" or "dd.mm.yyyy" that names a real day; the xlsx grid writer writes such cells as
// dates.
std::optional<QDate> gridCellDate(const QString& text);

// Writes every cell of the grid, heading rows and columns included, and shows
// "Datei  > {file} < wurde geschrieben." or "Fehler beim Schreiben der MS-Excel Datei !".
bool Grid_nach_XLS(const Grid& grid, const QString& file, Prompt& prompt);
bool Grid_nach_XLSX(const Grid& grid, const QString& file, Prompt& prompt);
// Both formats through one call, without the messages; errorString receives the failure.
bool writeGridSheet(const Grid& grid, const QString& file, SheetFormat format, QString* errorString = nullptr);
