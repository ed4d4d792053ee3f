/*
 * Encodes and decodes the fixed 178-byte XNAM32.VMR records field by field, in the same order on
 * both sides, and writes XNAM32.VMR and XGRUP.VMR whole through QSaveFile. A compile-time layout
 * sum ties the field list to kRecordSize. decodeRecord checks the remaining length before reading
 * and the consumed length after it. The XGRUP encoding produces the "number,name" CR LF lines that
 * readXgrupData parses.
 */
#include "model/binio.h"
#include "model/catalogue.h"
#include "model/cp1252.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace xnam {

namespace {
// Each string field counts one byte beyond its cap; 11 and 2 are the reserved blocks, 4 × 8 the
// four limits, and 4 the flag, precision, decimals and summary bytes.
constexpr int kFieldSizes = 2 + 2 + (1 + kNameCap) + (1 + kUnitCap) + 3 * (1 + kHeadCap) + 11 + 4 * 8 + 4 + 2 +
                            (1 + kFormulaCap);
static_assert(kFieldSizes == kRecordSize, "XNAM32.VMR record layout must be 178 bytes");
} // namespace

QByteArray encodeRecord(const ParameterDef& d)
{
    ByteWriter w(kRecordSize);
    w.u16(d.index);
    w.u16(d.group);
    w.shortString(d.name, kNameCap);
    w.shortString(d.unit, kUnitCap);
    w.shortString(d.headA, kHeadCap);
    w.shortString(d.headB, kHeadCap);
    w.shortString(d.headTop, kHeadCap);
    // By the layout sum these 11 bytes start at byte 77 and the 2 below at byte 124; they are
    // written back exactly as decoded.
    for (uint8_t b : d.reserved77)
        w.u8(b);
    w.f64(d.lowerLimit);
    w.f64(d.upperLimit);
    w.f64(d.lowerWarn);
    w.f64(d.upperWarn);
    // Only true is written as 1, and decodeRecord reads only 1 as true, so any other stored byte
    // comes back as 0 on rewrite.
    w.u8(d.missingAsZero ? 1 : 0);
    w.u8(d.precision);
    w.u8(d.decimals);
    w.u8(d.summaryRows);
    for (uint8_t b : d.reserved124)
        w.u8(b);
    w.shortString(d.formula, kFormulaCap);
    Q_ASSERT(w.size() == kRecordSize);
    return w.take();
}

std::optional<ParameterDef> decodeRecord(const QByteArray& data, qsizetype offset)
{
    // A negative offset or fewer than 178 remaining bytes gives nullopt before the reader starts.
    if (offset < 0 || data.size() - offset < kRecordSize)
        return std::nullopt;
    ByteReader r(data, offset);
    ParameterDef d;
    d.index = r.u16();
    d.group = r.u16();
    d.name = r.shortString(kNameCap);
    d.unit = r.shortString(kUnitCap);
    d.headA = r.shortString(kHeadCap);
    d.headB = r.shortString(kHeadCap);
    d.headTop = r.shortString(kHeadCap);
    for (uint8_t& b : d.reserved77)
        b = r.u8();
    d.lowerLimit = r.f64();
    d.upperLimit = r.f64();
    d.lowerWarn = r.f64();
    d.upperWarn = r.f64();
    d.missingAsZero = r.u8() == 1;
    d.precision = r.u8();
    d.decimals = r.u8();
    d.summaryRows = r.u8();
    for (uint8_t& b : d.reserved124)
        b = r.u8();
    d.formula = r.shortString(kFormulaCap);
    // A reader failure or a consumed length other than 178 also rejects the record.
    if (r.failed() || r.pos() - offset != kRecordSize)
        return std::nullopt;
    return d;
}

QByteArray encodeFile(const QList<ParameterDef>& defs)
{
    QByteArray out;
    out.reserve(defs.size() * kRecordSize);
    for (const ParameterDef& d : defs)
        out += encodeRecord(d);
    return out;
}

std::optional<QList<ParameterDef>> decodeFile(const QByteArray& data)
{
    // Sizes that are not a multiple of 178 are rejected whole; an empty input gives an empty list.
    if (data.size() % kRecordSize != 0)
        return std::nullopt;
    QList<ParameterDef> defs;
    defs.reserve(data.size() / kRecordSize);
    for (qsizetype off = 0; off < data.size(); off += kRecordSize)
        defs.append(*decodeRecord(data, off));
    return defs;
}

} // namespace xnam

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves an existing file untouched; the error text comes from QSaveFile.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

namespace xgrup {

QByteArray encodeFile(const QList<GroupDef>& groups)
{
    QByteArray out;
    for (const GroupDef& g : groups) {
        // One "number,name" line with CR LF per group, the form readXgrupData splits at the first
        // comma.
        out += QByteArray::number(g.number);
        out += ',';
        out += cp1252::encode(g.name);
        out += "\r\n";
    }
    return out;
}

bool writeFile(const QString& path, const QList<GroupDef>& groups, QString* error)
{
    return writeWhole(path, encodeFile(groups), error);
}

} // namespace xgrup

bool xnam::writeFile(const QString& path, const QList<ParameterDef>& defs, QString* error)
{
    return writeWhole(path, encodeFile(defs), error);
}

bool writeCatalogueFiles(const QString& dir, const QList<ParameterDef>& defs, const QList<GroupDef>& groups,
                         QString* error)
{
    const QDir d(dir);
    // XGRUP is written only when XNAM succeeded; error holds the message of whichever write
    // failed.
    return xnam::writeFile(d.filePath(QStringLiteral("XNAM32.VMR")), defs, error) &&
           xgrup::writeFile(d.filePath(QStringLiteral("XGRUP.VMR")), groups, error);
}
