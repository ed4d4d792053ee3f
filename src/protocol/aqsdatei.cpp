/*
 * Packs and unpacks the year record of plant-versus-laboratory comparisons and builds the server's
 * file names for it. toBytes and fromBytes walk the same layout in the same order: six dates,
 * padding, then 72 doubles.
 */
#include "protocol/aqsdatei.h"

#include "model/binio.h"
#include "model/cp1252.h"

namespace aqs {

namespace {
constexpr int kPadding = 6;
// Each date takes one byte besides its 10 characters of capacity, so 6 × 11 + 6 + 72 × 8 = 66 + 6
// + 576 = 648.
static_assert(kVergleiche * (1 + kDatumKapazitaet) + kPadding + kWerte * 8 == kRecordSize);
} // namespace

QByteArray Jahressatz::toBytes() const
{
    ByteWriter w;
    for (const QString& d : datum)
        w.shortString(d.left(kDatumKapazitaet), kDatumKapazitaet);
    w.zeros(kPadding);
    for (double v : werte)
        w.f64(v);
    return w.data();
}

std::optional<Jahressatz> Jahressatz::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() < kRecordSize)
        return std::nullopt;
    ByteReader r(bytes);
    Jahressatz s;
    for (QString& d : s.datum)
        d = r.shortString(kDatumKapazitaet);
    r.skip(kPadding);
    for (double& v : s.werte)
        v = r.f64();
    // Bytes past the first record are ignored; a read that runs short still ends in nullopt here.
    if (r.failed())
        return std::nullopt;
    return s;
}

QString jahresdatei(int year, bool text)
{
    return QStringLiteral("AQS32_%1.%2").arg(year).arg(text ? QStringLiteral("TXT") : QStringLiteral("VMR"));
}

QString bemerkungsdatei(int year, int k) { return QStringLiteral("AQS%1_%2.TXT").arg(year).arg(k); }

} // namespace aqs
