/*
 * Keeps the table of required levels per function, converts it to and from the 32-byte RECHTE.VMR
 * records, and scrambles passwords reversibly. A new table starts from the built-in names with
 * every level 1; readFile then overwrites entries in file order.
 */
#include "protocol/rechte.h"
#include "model/binio.h"

namespace rechte {

RightsTable::RightsTable()
{
    for (int i = 0; i < kEntries; ++i)
        entries[i] = Entry{RightsTable::builtInName(i + 1), 1};
}

QString RightsTable::builtInName(int entry)
{
    switch (entry) {
    case 1: return QStringLiteral("Monatsprotokoll speichern");
    case 2: return QStringLiteral("Jahresbericht speichern");
    case 3: return QStringLiteral("Grenzwerte ändern");
    case 4: return QStringLiteral("Monatsprotokoll einstellen");
    case 5: return QStringLiteral("Parameter-Indizes einstellen");
    case 6: return QStringLiteral("Messwerte eingeben");
    case 7: return QStringLiteral("Schnelleingabe");
    case 8: return QStringLiteral("AQS-Werte eingeben");
    case 9: return QStringLiteral("Mit externen Servern verbinden");
    case 10: return QStringLiteral("Online-Daten abrufen");
    default: return QString();
    }
}

void RightsTable::setAllLevels(quint8 level)
{
    for (auto& e : entries)
        e.level = level;
}

QByteArray RightsTable::toFile() const
{
    ByteWriter w(kEntries * kRecordSize);
    for (const auto& e : entries) {
        w.shortString(e.name, kNameCapacity);
        w.u8(e.level);
    }
    return w.take();
}

ReadResult readFile(const QByteArray& content, RightsTable& table)
{
    ReadResult res;
    ByteReader r(content);
    // Stops after 20 records or when fewer than 32 bytes remain, so a trailing partial record is
    // ignored.
    for (int i = 0; i < kEntries && r.remaining() >= kRecordSize; ++i) {
        table.entries[i].name = r.shortString(kNameCapacity);
        table.entries[i].level = r.u8();
        ++res.records;
        // Only entry 1 is tested, already after the first record, so a foreign file returns with
        // slot 0 overwritten, records = 1 and ok still false.
        if (table.entries[0].name != QLatin1String("Monatsprotokoll speichern"))
            return res;
    }
    res.ok = res.records > 0;
    return res;
}

QByteArray scramble(const QByteArray& plain)
{
    QByteArray out = plain;
    for (int i = 0; i < out.size() && i < 30; ++i)
        out[i] = static_cast<char>((static_cast<unsigned char>(out[i]) - 18 + (i + 1)) & 0xFF);
    return out;
}

QByteArray unscramble(const QByteArray& scrambled)
{
    QByteArray out = scrambled;
    for (int i = 0; i < out.size() && i < 30; ++i)
        out[i] = static_cast<char>((static_cast<unsigned char>(out[i]) - (i + 1) + 18) & 0xFF);
    return out;
}

} // namespace rechte
