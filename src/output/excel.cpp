/*
 * Writes spreadsheet files cell by cell through SheetWriter. Each XLS_ function appends one
 * little-endian BIFF record to a device, using cellHeader for cell records. BiffWriter drives
 * these functions over an AtomicFile, so nothing appears under the target name before finish
 * commits; makeSheetWriter picks it or the xlsx writer. writeGridSheet sorts each grid cell into
 * date, text, decimal or whole through gridCellDate and classifyGridCell, and the Grid_nach_
 * functions add the log line and the message box.
 */
#include "output/excel.h"

#include "output/xlsxwriter_p.h"
#include "model/atomicfile.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/numtext.h"
#include "model/prompt.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

// Record types, written into the first two bytes of each record header.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kEof = 0x000A;
// The record length is 16 bits and the LABEL data holds 8 bytes before the text.
constexpr int kMaxLabelBytes = 0xFFFF - 8;

void put16(char* p, quint16 v) { qToLittleEndian(v, p); }
void put32(char* p, quint32 v) { qToLittleEndian(v, p); }

// Rows and columns are stored as unsigned 16-bit fields, so a negative or larger value is refused
// rather than wrapped.
bool fits16(int v) { return v >= 0 && v <= 0xFFFF; }

bool writeAll(QIODevice& out, const char* data, qint64 len)
{
    return out.write(data, len) == len;
}

// Fills the 10 bytes every cell record starts with: type and data length (excluding these 4 header
// bytes), then row before column, then XF. The callers pass the column first, so the order swaps
// here.
bool cellHeader(char* p, quint16 type, quint16 length, int col, int row)
{
    if (!fits16(row) || !fits16(col))
        return false;
    put16(p, type);
    put16(p + 2, length);
    put16(p + 4, quint16(row));
    put16(p + 6, quint16(col));
    put16(p + 8, 0); // XF
    return true;
}

} // namespace

bool XLS_BOF(QIODevice& out, quint16 build)
{
    char rec[12];
    put16(rec, kBof);
    put16(rec + 2, 8);
    put16(rec + 4, 0x0000);  // version
    put16(rec + 6, 0x0010);  // worksheet
    put16(rec + 8, build);
    put16(rec + 10, 0x0000); // year
    return writeAll(out, rec, sizeof rec);
}

bool XLS_EOF(QIODevice& out)
{
    char rec[4];
    put16(rec, kEof);
    put16(rec + 2, 0);
    return writeAll(out, rec, sizeof rec);
}

bool XLS_Label(QIODevice& out, int col, int row, const QString& text)
{
    const QByteArray bytes = cp1252::encode(text);
    // Checked before anything is written, so an overlong text leaves the device untouched.
    if (bytes.size() > kMaxLabelBytes)
        return false;
    char rec[12];
    if (!cellHeader(rec, kLabel, quint16(8 + bytes.size()), col, row))
        return false;
    // The data are row, column, XF and this byte count (8 bytes) plus the text: "abc" gives a
    // length of 11 and 15 bytes in all.
    put16(rec + 10, quint16(bytes.size()));
    return writeAll(out, rec, sizeof rec) && writeAll(out, bytes.constData(), bytes.size());
}

bool XLS_Number(QIODevice& out, int col, int row, double value)
{
    char rec[18];
    if (!cellHeader(rec, kNumber, 14, col, row))
        return false;
    quint64 bits;
    static_assert(sizeof bits == sizeof value);
    // The double's bits go out unchanged in little-endian order; memcpy copies them without
    // breaking aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, rec + 10);
    return writeAll(out, rec, sizeof rec);
}

bool XLS_RK(QIODevice& out, int col, int row, qint32 value)
{
    // Outside 30 bits the shift below would lose the top bits, so such values are refused.
    if (value < kRkMin || value > kRkMax)
        return false;
    char rec[14];
    if (!cellHeader(rec, kRk, 10, col, row))
        return false;
    // The value moves up two bits and the low bits take 2: 5 is stored as 22, and -1 wraps in
    // 32-bit arithmetic to 0xFFFFFFFE.
    put32(rec + 10, quint32(value) * 4u + 2u);
    return writeAll(out, rec, sizeof rec);
}

// ---- BIFF writer --------------------------------------------------------------------------------
namespace {

// m_file is null whenever no file is open, including after any failure, so every later cell call
// returns false; m_error keeps the first failure.
class BiffWriter final : public SheetWriter {
public:
    ~BiffWriter() override { cancel(); }

    bool open(const QString& file) override
    {
        // Drops any file still being written, so reopening never mixes two files.
        cancel();
        m_error.clear();
        m_file = std::make_unique<AtomicFile>(file);
        if (!m_file->open()) {
            m_error = m_file->errorString();
            m_file.reset();
            return false;
        }
        return check(XLS_BOF(m_file->device(), 0), 0, 0);
    }
    bool text(int row, int col, const QString& text) override
    {
        return m_file && check(XLS_Label(m_file->device(), col, row, text), row, col);
    }
    bool number(int row, int col, double value) override
    {
        // The file stays open, but the error set here makes finish cancel it.
        if (!std::isfinite(value)) {
            m_error = QStringLiteral("Zelle Zeile %1, Spalte %2: keine Zahl").arg(row).arg(col);
            return false;
        }
        return m_file && check(XLS_Number(m_file->device(), col, row, value), row, col);
    }
    bool whole(int row, int col, qint64 value) override
    {
        // Values outside the RK range become NUMBER cells, where values beyond 2^53 may be
        // rounded.
        if (value < kRkMin || value > kRkMax)
            return number(row, col, double(value));
        return m_file && check(XLS_RK(m_file->device(), col, row, qint32(value)), row, col);
    }
    bool date(int row, int col, QDate date) override
    {
        // An invalid date gives an empty label; day and month are written without leading zeros.
        return text(row, col, date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString());
    }
    bool finish() override
    {
        if (!m_file)
            return false;
        // Checked before the EOF record, so a file that lost a cell is never committed.
        if (!m_error.isEmpty()) { // a cell was lost: the file is not complete
            cancel();
            return false;
        }
        if (!check(XLS_EOF(m_file->device()), 0, 0)) {
            m_file.reset();
            return false;
        }
        // Only this moves the temporary file to its name; m_file is dropped whether it succeeds or
        // not.
        const bool ok = m_file->commit();
        if (!ok)
            m_error = m_file->errorString();
        m_file.reset();
        return ok;
    }
    void cancel() override
    {
        m_file.reset(); // removes the temporary file
    }

private:
    // Tells an out-of-range cell from a refused write by testing the coordinates again. The BOF
    // write passes 0, 0 and so always reports as a write failure.
    bool check(bool ok, int row, int col)
    {
        if (!ok && m_error.isEmpty()) {
            if (!fits16(row) || !fits16(col))
                m_error = QStringLiteral("Zelle Zeile %1, Spalte %2 liegt außerhalb der Tabelle (höchstens 65536 "
                                         "Zeilen und Spalten)").arg(row).arg(col);
            else
                m_error = QStringLiteral("Datei %1 konnte nicht geschrieben werden: %2")
                              .arg(m_file ? m_file->target() : QString(),
                                   m_file ? m_file->device().errorString() : QString());
        }
        // Any failure drops the file, so no record can follow a gap.
        if (!ok)
            m_file.reset();
        return ok;
    }
    std::unique_ptr<AtomicFile> m_file;
};

} // namespace

std::unique_ptr<SheetWriter> makeSheetWriter(SheetFormat format)
{
    if (format == SheetFormat::Xlsx)
        return makeXlsxWriter();
    return std::make_unique<BiffWriter>();
}

QString sheetSuffix(SheetFormat format)
{
    return format == SheetFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".XLS");
}

// ---- Grids ------------------------------------------------------------------------------------
GridCellValue classifyGridCell(const QString& text)
{
    GridCellValue v;
    // A point anywhere keeps the cell as text, so "12.5" and dates stay texts.
    if (text.isEmpty() || text.contains(QLatin1Char('.')))
        return v;
    const std::optional<double> d = numtext::parseDecimal(text);
    if (!d || !std::isfinite(*d))
        return v;
    v.value = *d;
    // Without a comma the number is truncated toward zero: a parsed -2.5 becomes -2.
    if (text.contains(QLatin1Char(','))) {
        v.kind = GridCellValue::Decimal;
    } else {
        v.kind = GridCellValue::Whole;
        v.value = std::trunc(*d);
    }
    return v;
}

std::optional<QDate> gridCellDate(const QString& text)
{
    // Compiled once. Blanks around the date are allowed, and the year needs exactly four digits.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

bool writeGridSheet(const Grid& grid, const QString& file, SheetFormat format, QString* errorString)
{
    std::unique_ptr<SheetWriter> w = makeSheetWriter(format);
    bool ok = w->open(file);
    // ok stops both loops at the first cell a writer refuses.
    for (int r = 0; ok && r < grid.rowCount(); ++r) {
        for (int c = 0; ok && c < grid.colCount(); ++c) {
            const QString t = grid.cell(r, c);
            // Only xlsx looks for dates; in BIFF a date text contains points and so becomes a
            // label anyway.
            if (format == SheetFormat::Xlsx) {
                if (const auto d = gridCellDate(t)) {
                    ok = w->date(r, c, *d);
                    continue;
                }
            }
            const GridCellValue v = classifyGridCell(t);
            switch (v.kind) {
            case GridCellValue::Text:
                ok = w->text(r, c, t);
                break;
            case GridCellValue::Decimal:
                ok = w->number(r, c, v.value);
                break;
            case GridCellValue::Whole:
                // Beyond 64 bits a whole number can only be kept as a number cell.
                if (std::fabs(v.value) < 9.0e18)
                    ok = w->whole(r, c, qint64(v.value));
                else
                    ok = w->number(r, c, v.value);
                break;
            }
        }
    }
    ok = ok && w->finish();
    if (!ok) {
        if (errorString)
            *errorString = w->errorString();
        w->cancel();
    }
    return ok;
}

namespace {
bool gridToSheetWithMessages(const Grid& grid, const QString& file, SheetFormat format, Prompt& prompt)
{
    QString error;
    if (!writeGridSheet(grid, file, format, &error)) {
        // The log gets the writer's reason and the user only a general message; success is
        // announced too.
        MeldungFehler(QStringLiteral("Grid_nach_XLS : %1").arg(error));
        prompt.message(QStringLiteral("Fehler beim Schreiben der MS-Excel Datei !"), QString(), Prompt::Icon::Critical);
        return false;
    }
    prompt.message(QStringLiteral("Datei  > %1 < wurde geschrieben.").arg(file));
    return true;
}
} // namespace

bool Grid_nach_XLS(const Grid& grid, const QString& file, Prompt& prompt)
{
    return gridToSheetWithMessages(grid, file, SheetFormat::Xls, prompt);
}

bool Grid_nach_XLSX(const Grid& grid, const QString& file, Prompt& prompt)
{
    return gridToSheetWithMessages(grid, file, SheetFormat::Xlsx, prompt);
}
