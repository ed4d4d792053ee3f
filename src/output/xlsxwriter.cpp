/*
 * Writes a table as an .xlsx workbook through libxlsxwriter into a temporary file reserved by
 * AtomicFile, which is renamed onto the target only when finish succeeds. open makes the workbook
 * with one worksheet, a frozen top row and a date format; text, number, whole and date each pass
 * place, which refuses cells outside the sheet or above the last row written, then hand the cell
 * to the library. finish closes the workbook and commits the file, while cancel closes it and
 * discards the temporary file. An error left in m_error by any cell makes finish discard the file
 * even when the library closed cleanly.
 */
#include "output/xlsxwriter_p.h"

#include "model/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

// Rows are streamed to disk as they are completed (constant-memory mode), so a year of values
// never sits in memory twice; the price is that a row once left cannot be written again.
class XlsxWriter final : public SheetWriter {
public:
    // Destroying an unfinished writer discards its temporary file, so no half-written workbook is
    // left behind.
    ~XlsxWriter() override { cancel(); }

    bool open(const QString& file) override
    {
        // Calling open again drops any workbook still in progress, so one writer can be used for
        // several files in turn.
        cancel();
        m_error.clear();
        m_target = QFileInfo(file).absoluteFilePath();
        // The library writes the zip by name into the file the atomic writer reserved; the
        // writer then syncs, checks and renames it like every other output.
        m_out = std::make_unique<AtomicFile>(m_target);
        if (!m_out->open()) {
            m_error = m_out->errorString();
            m_out.reset();
            return false;
        }
        m_temp = m_out->tempPath();
        const QByteArray tmpPath = QFile::encodeName(m_temp);
        // Zero-initialised options keep the library's defaults except for the two set below.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_FALSE;
        m_book = workbook_new_opt(tmpPath.constData(), &options);
        if (!m_book) {
            m_error = QStringLiteral("Datei %1 kann nicht angelegt werden").arg(file);
            m_out.reset();
            m_temp.clear();
            return false;
        }
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_dateFormat = workbook_add_format(m_book);
        // Date cells get this display format; without it a written datetime shows only as its
        // serial number.
        format_set_num_format(m_dateFormat, "d.m.yyyy");
        if (!m_sheet || !m_dateFormat) {
            m_error = QStringLiteral("Tabellenblatt kann nicht angelegt werden");
            cancel();
            return false;
        }
        // Keeps the first row visible while scrolling.
        worksheet_freeze_panes(m_sheet, 1, 0);
        m_lastRow = 0;
        return true;
    }

    bool text(int row, int col, const QString& text) override
    {
        if (!place(row, col))
            return false;
        if (text.isEmpty())
            return true; // an empty cell is no cell
        const QByteArray utf8 = text.toUtf8();
        return check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), nullptr));
    }
    bool number(int row, int col, double value) override
    {
        if (!place(row, col))
            return false;
        // NaN or infinity cannot be stored as a number, so the cell is refused with a message
        // naming its row and column.
        if (!std::isfinite(value)) {
            m_error = QStringLiteral("Zelle Zeile %1, Spalte %2: keine Zahl").arg(row).arg(col);
            return false;
        }
        return check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), value, nullptr));
    }
    bool whole(int row, int col, qint64 value) override { return number(row, col, double(value)); }
    bool date(int row, int col, QDate date) override
    {
        // An invalid date writes nothing, but it still goes through place's range and row-order
        // checks by way of text.
        if (!date.isValid())
            return text(row, col, QString());
        if (!place(row, col))
            return false;
        // Only the day counts: the time of day is midnight.
        lxw_datetime dt{date.year(), date.month(), date.day(), 0, 0, 0.0};
        return check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &dt, m_dateFormat));
    }

    bool finish() override
    {
        if (!m_book)
            return false;
        lxw_error err = workbook_close(m_book);
        // workbook_close frees the workbook whatever it returns, so the pointers are cleared
        // before cancel, which would otherwise close it a second time.
        m_book = nullptr;
        m_sheet = nullptr;
        if (err != LXW_NO_ERROR) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("Datei %1 konnte nicht geschrieben werden: %2")
                              .arg(m_target, QString::fromUtf8(lxw_strerror(err)));
            cancel();
            return false;
        }
        if (!m_error.isEmpty()) { // a cell failed before: the file is incomplete
            cancel();
            return false;
        }
        // The library has written and closed the file; only now is it renamed onto the target.
        const bool ok = m_out->commit();
        if (!ok)
            m_error = m_out->errorString();
        m_out.reset();
        m_temp.clear();
        return ok;
    }

    void cancel() override
    {
        if (m_book) {
            workbook_close(m_book);
            m_book = nullptr;
            m_sheet = nullptr;
        }
        m_out.reset(); // removes the temporary file
        m_temp.clear();
    }

private:
    bool place(int row, int col)
    {
        if (!m_sheet)
            return false;
        // Rows and columns must lie within the library's sheet limits.
        if (row < 0 || col < 0 || row >= int(LXW_ROW_MAX) || col >= int(LXW_COL_MAX)) {
            m_error = QStringLiteral("Zelle Zeile %1, Spalte %2 liegt außerhalb der Tabelle").arg(row).arg(col);
            return false;
        }
        // A row already left is refused, but the current row may take further cells: after row 5,
        // rows 5 and 6 pass and row 4 fails. m_lastRow moves only when a cell passes.
        if (row < m_lastRow) {
            m_error = QStringLiteral("Zeile %1 nach Zeile %2 geschrieben").arg(row).arg(m_lastRow);
            return false;
        }
        m_lastRow = row;
        return true;
    }
    bool check(lxw_error err)
    {
        if (err == LXW_NO_ERROR)
            return true;
        // The library's own error text is kept for the caller, replacing any earlier message.
        m_error = QStringLiteral("Zelle kann nicht geschrieben werden: %1").arg(QString::fromUtf8(lxw_strerror(err)));
        return false;
    }

    QString m_target;
    QString m_temp;
    std::unique_ptr<AtomicFile> m_out;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_dateFormat = nullptr;
    int m_lastRow = 0;
};

} // namespace

std::unique_ptr<SheetWriter> makeXlsxWriter()
{
    return std::make_unique<XlsxWriter>();
}
