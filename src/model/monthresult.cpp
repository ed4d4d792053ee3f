/*
 * Converts a month's evaluation record to and from its fixed 11,881-byte layout and builds the
 * month text file from it. toBytes and fromBytes walk the fields in the same order through
 * ByteWriter and ByteReader, so a field added or moved must change both alike and keep the header
 * offsets; the asserts in toBytes catch a drift. The monatsbericht functions name the cache and
 * text files, read and write the cache, and turn the per-parameter statistics into the
 * tab-separated month text.
 */
#include "model/monthresult.h"
#include "model/atomicfile.h"

#include "model/binio.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/roleindices.h"
#include "model/workdir.h"

#include <QFile>
#include <algorithm>
#include <cmath>

// Writes the 44 bytes in header offset order; read must mirror it field for field.
void ParamStat::write(ByteWriter& w) const
{
    w.f64(minimum);
    w.u8(minDay);
    w.u8(minMonth);
    w.f64(maximum);
    w.u8(maxDay);
    w.u8(maxMonth);
    w.f64(sum);
    w.f64(mean);
    w.i32(count);
    w.i32(exceedances);
}

void ParamStat::read(ByteReader& r)
{
    minimum = r.f64();
    minDay = r.u8();
    minMonth = r.u8();
    maximum = r.f64();
    maxDay = r.u8();
    maxMonth = r.u8();
    sum = r.f64();
    mean = r.f64();
    count = r.i32();
    exceedances = r.i32();
}

namespace {

// These helpers write or read each array element in index order with the matching fixed-size call,
// so an array of N doubles takes 8 × N bytes.
template <size_t N>
void putBytes(ByteWriter& w, const std::array<uint8_t, N>& a)
{
    for (uint8_t b : a)
        w.u8(b);
}
template <size_t N>
void getBytes(ByteReader& r, std::array<uint8_t, N>& a)
{
    for (uint8_t& b : a)
        b = r.u8();
}
template <size_t N>
void putDoubles(ByteWriter& w, const std::array<double, N>& a)
{
    for (double v : a)
        w.f64(v);
}
template <size_t N>
void getDoubles(ByteReader& r, std::array<double, N>& a)
{
    for (double& v : a)
        v = r.f64();
}
template <size_t N>
void putInts(ByteWriter& w, const std::array<int32_t, N>& a)
{
    for (int32_t v : a)
        w.i32(v);
}
template <size_t N>
void getInts(ByteReader& r, std::array<int32_t, N>& a)
{
    for (int32_t& v : a)
        v = r.i32();
}

} // namespace

QByteArray MonthResult::toBytes() const
{
    ByteWriter w(kSize);
    w.i32(twTage);
    w.f64(twTagesMittel);
    w.f64(twMaxZulauf2);
    w.f64(twMaxZulauf3);
    w.f64(twMinimum);
    w.f64(summeZulauf3);
    w.f64(monatsschmutzwasser);
    w.f64(fremdwasserProzent);
    w.f64(nachtzufluss);
    w.f64(einwohnerwerte);
    w.f64(auslastung);
    w.i32(twTageMitZulauf3);
    w.i32(anzahlFraZul1Bsb);
    w.u8(tagTwMaxZulauf2);
    w.u8(tagTwMaxZulauf3);
    w.u8(tagTwMinimum);
    w.f64(mittelFraZul1);
    w.f64(mittelFraZulBio1);
    w.i32(anzahlFraZul1);
    w.i32(anzahlFraZulBio1);
    putDoubles(w, vergleichMittel);
    putInts(w, vergleichAnzahl);
    putBytes(w, reserve191);
    putInts(w, anzahlAbl);
    putDoubles(w, maxAbl);
    putDoubles(w, mittelAbl);
    putBytes(w, reserve338);
    putInts(w, ueberschreitungenAbl);
    putBytes(w, reserve422);
    w.f64(mittelFraAbl1);
    w.f64(mittelFraAbl3);
    w.f64(mittelFraAbl4);
    w.i32(anzahlFraAbl1);
    w.i32(anzahlFraAbl3);
    w.i32(anzahlFraAbl4);
    putDoubles(w, mittelAbbau);
    putInts(w, anzahlAbbau);
    w.f64(fremdwasserMenge);
    w.f64(zulaufAmMinimumTag);
    w.f64(twSummeZulauf3);
    putDoubles(w, zulaufAmMaxTagAbl);
    putBytes(w, reserve593);
    w.i32(tageGelesen);
    w.i32(tagMinimumWochentag);
    putBytes(w, reserve641);
    // The asserts pin the layout: after 693 bytes of scalars and arrays, 253 × 44 = 11,132 bytes
    // of ParamStat end at 11,825, and the four sb and three nb doubles add 56 more to reach
    // 11,881.
    Q_ASSERT(w.size() == kParamOffset);
    for (const ParamStat& p : param)
        p.write(w);
    Q_ASSERT(w.size() == kStageOffset);
    putDoubles(w, sb);
    putDoubles(w, nb);
    Q_ASSERT(w.size() == kSize);
    return w.take();
}

bool MonthResult::allFinite() const
{
    // Only doubles are checked; the integer and byte fields cannot hold a non-finite value.
    auto fin = [](double v) { return std::isfinite(v); };
    for (double v : {twTagesMittel, twMaxZulauf2, twMaxZulauf3, twMinimum, summeZulauf3, monatsschmutzwasser,
                     fremdwasserProzent, nachtzufluss, einwohnerwerte, auslastung, mittelFraZul1, mittelFraZulBio1,
                     mittelFraAbl1, mittelFraAbl3, mittelFraAbl4, fremdwasserMenge, zulaufAmMinimumTag, twSummeZulauf3})
        if (!fin(v))
            return false;
    auto all = [&](const auto& a) { return std::all_of(a.begin(), a.end(), fin); };
    if (!all(vergleichMittel) || !all(maxAbl) || !all(mittelAbl) || !all(mittelAbbau) || !all(zulaufAmMaxTagAbl)
        || !all(sb) || !all(nb))
        return false;
    return std::all_of(param.begin(), param.end(), [&](const ParamStat& p) {
        return fin(p.minimum) && fin(p.maximum) && fin(p.sum) && fin(p.mean);
    });
}

std::optional<MonthResult> MonthResult::fromBytes(const QByteArray& data)
{
    // A wrong size is rejected before reading, so a truncated or padded buffer never yields a
    // partial record.
    if (data.size() != kSize)
        return std::nullopt;
    MonthResult m;
    ByteReader r(data);
    m.twTage = r.i32();
    m.twTagesMittel = r.f64();
    m.twMaxZulauf2 = r.f64();
    m.twMaxZulauf3 = r.f64();
    m.twMinimum = r.f64();
    m.summeZulauf3 = r.f64();
    m.monatsschmutzwasser = r.f64();
    m.fremdwasserProzent = r.f64();
    m.nachtzufluss = r.f64();
    m.einwohnerwerte = r.f64();
    m.auslastung = r.f64();
    m.twTageMitZulauf3 = r.i32();
    m.anzahlFraZul1Bsb = r.i32();
    m.tagTwMaxZulauf2 = r.u8();
    m.tagTwMaxZulauf3 = r.u8();
    m.tagTwMinimum = r.u8();
    m.mittelFraZul1 = r.f64();
    m.mittelFraZulBio1 = r.f64();
    m.anzahlFraZul1 = r.i32();
    m.anzahlFraZulBio1 = r.i32();
    getDoubles(r, m.vergleichMittel);
    getInts(r, m.vergleichAnzahl);
    getBytes(r, m.reserve191);
    getInts(r, m.anzahlAbl);
    getDoubles(r, m.maxAbl);
    getDoubles(r, m.mittelAbl);
    getBytes(r, m.reserve338);
    getInts(r, m.ueberschreitungenAbl);
    getBytes(r, m.reserve422);
    m.mittelFraAbl1 = r.f64();
    m.mittelFraAbl3 = r.f64();
    m.mittelFraAbl4 = r.f64();
    m.anzahlFraAbl1 = r.i32();
    m.anzahlFraAbl3 = r.i32();
    m.anzahlFraAbl4 = r.i32();
    getDoubles(r, m.mittelAbbau);
    getInts(r, m.anzahlAbbau);
    m.fremdwasserMenge = r.f64();
    m.zulaufAmMinimumTag = r.f64();
    m.twSummeZulauf3 = r.f64();
    getDoubles(r, m.zulaufAmMaxTagAbl);
    getBytes(r, m.reserve593);
    m.tageGelesen = r.i32();
    m.tagMinimumWochentag = r.i32();
    getBytes(r, m.reserve641);
    for (ParamStat& p : m.param)
        p.read(r);
    getDoubles(r, m.sb);
    getDoubles(r, m.nb);
    // The final check also rejects a reader that ran out of data or stopped short of the end.
    if (r.failed() || r.pos() != kSize)
        return std::nullopt;
    return m;
}

namespace monatsbericht {

QString leistDatei(int month, int year)
{
    // The month is not padded and the year is padded to four digits: month 3 of 2026 gives
    // LEIST_3_2026.zzz, and of year 987 gives LEIST_3_0987.zzz.
    return WorkDir::file(QStringLiteral("LEIST_%1_%2.zzz").arg(month).arg(year, 4, 10, QLatin1Char('0')));
}

QString motxtName(int month, int year)
{
    return QStringLiteral("MOTXT_%1_%2.txt").arg(month).arg(year, 4, 10, QLatin1Char('0'));
}

bool lesen(int month, int year, MonthResult& out, QString* error)
{
    // Cleared first so that a missing file can be told apart from a failed read by the empty
    // error.
    if (error)
        error->clear();
    const QString path = leistDatei(month, year);
    QFile f(path);
    if (!f.exists())
        return false;
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("%1 konnte nicht gelesen werden !").arg(path);
        return false;
    };
    if (!f.open(QIODevice::ReadOnly))
        return fail();
    // A file of several records is read as its first one; a shorter file holds no record.
    const QByteArray data = f.read(MonthResult::kSize);
    const auto r = MonthResult::fromBytes(data);
    if (!r)
        return fail();
    out = *r;
    return true;
}

bool schreiben(int month, int year, const MonthResult& r)
{
    // The working copy of what the server holds: no disk sync (see atomicfile.h).
    QString error;
    // The reason text from the write is dropped; callers see only the result.
    return writeFileWhole(leistDatei(month, year), r.toBytes(), error, Sync::Nein);
}

namespace {

QString mittelText(double v)
{
    // Non-finite means print as zero. Below 1e12 in magnitude a mean such as 7.5 becomes 7,50,
    // while larger ones use scientific notation with eleven decimals; in either case the point is
    // turned into a comma.
    if (!std::isfinite(v))
        return QStringLiteral("0,00");
    QString t = std::fabs(v) < 1e12 ? QString::number(v, 'f', 2) : QString::number(v, 'E', 11);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

const ParamStat* statOf(const MonthResult& r, int index)
{
    // Index 0 or any index past 253 gives no statistics, which the line builders print as 0 for
    // both index and value.
    return index >= 1 && index <= MonthResult::kParams ? &r.param[index - 1] : nullptr;
}

QString mittelZeile(const QString& title, const MonthResult& r, const std::array<int, 12>& roles)
{
    QString line = title;
    // Only the first seven of the twelve role slots are written, each as a tab, the parameter
    // index, a tab and its mean.
    for (int k = 0; k < 7; ++k) {
        const ParamStat* p = statOf(r, roles[k]);
        if (!p)
            line += QStringLiteral("\t0\t0");
        else
            line += QStringLiteral("\t%1\t%2").arg(roles[k]).arg(mittelText(p->mean));
    }
    return line + QStringLiteral("\r\n");
}

QString anzahlZeile(const QString& title, const MonthResult& r, const std::array<int, 12>& roles)
{
    QString line = title;
    // Same layout as mittelZeile, with the value count instead of the mean.
    for (int k = 0; k < 7; ++k) {
        const ParamStat* p = statOf(r, roles[k]);
        if (!p)
            line += QStringLiteral("\t0\t0");
        else
            line += QStringLiteral("\t%1\t%2").arg(roles[k]).arg(p->count);
    }
    return line + QStringLiteral("\r\n");
}

} // namespace

// Five role lines plus the inflow count line give the six lines, converted to Windows-1252 at the
// end.
QByteArray motxtText(const MonthResult& r, const RoleIndices& roles)
{
    QString t;
    t += mittelZeile(QStringLiteral("Zulauf-Mittel_[mg/l]"), r, roles.mesZul);
    t += mittelZeile(QStringLiteral("Zulauf_Bio-Mittel_[mg/l]"), r, roles.mesZulBio);
    t += mittelZeile(QStringLiteral("Ablauf-Mittel_[mg/l]"), r, roles.mesAbl);
    t += anzahlZeile(QStringLiteral("Zulauf-Anzahl"), r, roles.mesZul);
    t += anzahlZeile(QStringLiteral("Zulauf_Bio-Anzahl"), r, roles.mesZulBio);
    // Days with a total inflow value: the count of the Zulauf3 statistics.
    const ParamStat* z3 = statOf(r, roles.zulauf[RoleIndices::ZulaufGesamt - 1]);
    t += QStringLiteral("Zulauf-Messungen\t%1\r\n").arg(z3 ? z3->count : 0);
    return cp1252::encode(t);
}

bool motxtSchreiben(int month, int year, const QByteArray& text, QString* error)
{
    // On success error is left as it was; only a failure writes the reason into it.
    QString why;
    if (writeFileWhole(WorkDir::file(motxtName(month, year)), text, why, Sync::Nein))
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace monatsbericht
