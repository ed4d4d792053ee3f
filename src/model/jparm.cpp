/*
 * Reads the fixed-size records of the annual-report column list and checks their parameter indices
 * against the catalogue. readAnnualColumns handles the file errors and hands the bytes to
 * readAnnualColumnsData, which cuts them into records for AnnualColumnDef::decode. CheckJPARM runs
 * that read and then adds one warning per column whose index the catalogue lacks, so every problem
 * ends up as an operator message rather than an exception.
 */
#include "model/jparm.h"
#include "model/binio.h"
#include "model/catalogue.h"

#include <QFile>

// The record layout must add up to kSize: each short string takes one byte more than its capacity,
// so three headings of 11 bytes, a 9-byte unit, a 2-byte index and a 9-byte kind give 33 + 9 + 2 +
// 9 = 53.
static_assert(3 * (1 + AnnualColumnDef::kCapHeading) + (1 + AnnualColumnDef::kCapUnit) + 2 +
                  (1 + AnnualColumnDef::kCapKind) ==
              AnnualColumnDef::kSize);

QByteArray AnnualColumnDef::encode() const
{
    ByteWriter w(kSize);
    w.shortString(heading1, kCapHeading);
    w.shortString(heading2, kCapHeading);
    w.shortString(heading3, kCapHeading);
    w.shortString(unit, kCapUnit);
    w.u16(index);
    w.shortString(kind, kCapKind);
    return w.take();
}

// Fields are read in the order encode writes them; offset lets one buffer hold many records,
// record i starting at i × 53.
AnnualColumnDef AnnualColumnDef::decode(const QByteArray& data, qsizetype offset)
{
    ByteReader r(data, offset);
    AnnualColumnDef c;
    c.heading1 = r.shortString(kCapHeading);
    c.heading2 = r.shortString(kCapHeading);
    c.heading3 = r.shortString(kCapHeading);
    c.unit = r.shortString(kCapUnit);
    c.index = r.u16();
    c.kind = r.shortString(kCapKind);
    return c;
}

namespace {
const QString kFile = QStringLiteral("JPARM32.VMR");
}

AnnualColumns readAnnualColumnsData(const QByteArray& data)
{
    AnnualColumns r;
    // A size that is not a whole number of records fails with no columns, while an empty buffer
    // passes and gives an empty list.
    if (data.size() % AnnualColumnDef::kSize != 0) {
        r.messages << QStringLiteral("Veraltetes Format von  %1  !").arg(kFile);
        r.failed = true;
        return r;
    }
    qsizetype count = data.size() / AnnualColumnDef::kSize;
    // Extra records are dropped but the read still succeeds: failed stays false, so CheckJPARM
    // goes on to check the first 200.
    if (count > AnnualColumns::kMaxColumns) {
        r.messages << QStringLiteral("Fehler : %1 enthält mehr als %2 Parameter !").arg(kFile).arg(AnnualColumns::kMaxColumns);
        count = AnnualColumns::kMaxColumns;
    }
    r.columns.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        r.columns.push_back(AnnualColumnDef::decode(data, i * AnnualColumnDef::kSize));
    return r;
}

AnnualColumns readAnnualColumns(const QString& path)
{
    QFile f(path);
    if (!f.exists()) {
        AnnualColumns r;
        r.messages << QStringLiteral("Kann die Datei  %1  nicht finden !").arg(kFile);
        r.failed = true;
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        AnnualColumns r;
        r.messages << QStringLiteral("Kann Datei  %1  nicht öffnen !").arg(kFile);
        r.failed = true;
        return r;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        AnnualColumns r;
        r.messages << QStringLiteral("Kann Datei  %1  nicht lesen !").arg(kFile);
        r.failed = true;
        return r;
    }
    return readAnnualColumnsData(data);
}

QStringList CheckJPARM(const QString& path, const ParameterCatalogue& catalogue, bool warnungen)
{
    AnnualColumns list = readAnnualColumns(path);
    QStringList messages = std::move(list.messages);
    // Read errors and a disabled warning switch both end here with only the read messages.
    if (list.failed || !warnungen)
        return messages;
    for (const AnnualColumnDef& c : list.columns) {
        // Indices 181 … 189 are never warned about, whether or not the catalogue holds them.
        if (c.index >= 181 && c.index <= 189)
            continue;
        // An index beyond the catalogue's range can never name a parameter: warned about as well.
        if (c.index > ParameterCatalogue::kMaxIndex || !catalogue.exists(c.index))
            messages << QStringLiteral("WERT %1 soll im Jahresbericht ausgegeben werden,\r\nist aber in den Stammdaten "
                                       "NICHT VORHANDEN !")
                            .arg(c.index);
    }
    return messages;
}
