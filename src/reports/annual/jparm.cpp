#include "reports/annual/jparm.h"

#include "model/binio.h"
#include "model/meldungen.h"
#include "model/prompt.h"

#include <QFile>

void AnnualColumnDef::read(ByteReader& r)
{
    heading1 = r.shortString(10);
    heading2 = r.shortString(10);
    heading3 = r.shortString(10);
    unit = r.shortString(8);
    index = r.u16();
    kind = r.shortString(8);
}

void AnnualColumnDef::write(ByteWriter& w) const
{
    w.shortString(heading1, 10);
    w.shortString(heading2, 10);
    w.shortString(heading3, 10);
    w.shortString(unit, 8);
    w.u16(index);
    w.shortString(kind, 8);
}

namespace jparm {

bool lesenAus(const QByteArray& data, QVector<AnnualColumnDef>& out, Prompt& prompt)
{
    out.clear();
    if (data.size() % AnnualColumnDef::kSize != 0) {
        prompt.message(QStringLiteral("Veraltetes Format von  JPARM32.VMR  !"));
        return false;
    }
    int records = static_cast<int>(data.size() / AnnualColumnDef::kSize);
    if (records > kMaxSpalten) {
        prompt.message(QStringLiteral("Fehler : JPARM32.VMR enthält mehr als %1 Parameter !").arg(kMaxSpalten));
        records = kMaxSpalten;
    }
    ByteReader r(data);
    for (int i = 0; i < records; ++i) {
        r.seek(qsizetype(i) * AnnualColumnDef::kSize);
        AnnualColumnDef c;
        c.read(r);
        if (r.failed()) {
            prompt.message(QStringLiteral("Kann Datei  JPARM32.VMR  nicht lesen !"));
            out.clear();
            return false;
        }
        if (c.index < 1 || c.index > 253) {
            MeldungZeit(QStringLiteral("JPARM32.VMR : Spalte %1 mit Parameter %2 übergangen").arg(i + 1).arg(c.index));
            continue;
        }
        out.append(c);
    }
    return true;
}

bool lesen(const QString& path, QVector<AnnualColumnDef>& out, Prompt& prompt)
{
    out.clear();
    QFile f(path);
    if (!f.exists()) {
        prompt.message(QStringLiteral("Kann die Datei  JPARM32.VMR  nicht finden !"));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        prompt.message(QStringLiteral("Kann Datei  JPARM32.VMR  nicht öffnen !"));
        return false;
    }
    // A column list is a few kilobytes; anything far beyond 200 records is read only as far as used.
    const qint64 size = f.size();
    const qint64 wanted = std::min<qint64>(size, qint64(kMaxSpalten + 1) * AnnualColumnDef::kSize);
    QByteArray data = f.read(wanted);
    if (data.size() != wanted) {
        prompt.message(QStringLiteral("Kann Datei  JPARM32.VMR  nicht lesen !"));
        return false;
    }
    if (size % AnnualColumnDef::kSize != 0) {
        prompt.message(QStringLiteral("Veraltetes Format von  JPARM32.VMR  !"));
        return false;
    }
    return lesenAus(data, out, prompt);
}

QByteArray encode(const QVector<AnnualColumnDef>& columns)
{
    ByteWriter w;
    for (const auto& c : columns)
        c.write(w);
    return w.take();
}

} // namespace jparm
