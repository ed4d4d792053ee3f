/*
 * Names the monthly and yearly remarks files and builds the formatted heading a new remarks text
 * opens with.
 */
#include "protocol/bemerkungsdatei.h"

#include "model/helpers.h"

namespace bemerkungen {

QString monatsDatei(int month, int year, const QString& plant)
{
    // Month and year are zero-padded to two and four digits: month 9, year 45, plant "P" gives
    // B_090045P.VMR.
    return QStringLiteral("B_%1%2%3.VMR").arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0')).arg(plant);
}

QString jahresDatei(int year) { return QStringLiteral("B_%1.VMR").arg(year, 4, 10, QLatin1Char('0')); }

// Matches "B_" anywhere in the name, not only at its start.
bool istBemerkungsdatei(const QString& name) { return name.contains(QLatin1String("B_")); }

QString monatsTitel(const QDate& date)
{
    return QStringLiteral("Bemerkungen für %1 %2").arg(helpers::monthName(date.month())).arg(date.year());
}

rtf::Dokument ueberschrift(const QString& title)
{
    rtf::Dokument d;
    rtf::Absatz kopf;
    kopf.ausrichtung = rtf::Ausrichtung::Zentriert;
    rtf::Zeichenformat f;
    f.fett = true;
    f.unterstrichen = true;
    f.hatFarbe = true;
    f.farbe = rtf::Farbe{0, 0, 255};
    kopf.laeufe.append(rtf::Lauf{title, f});
    d.absaetze.append(kopf);
    // The trailing default paragraph gives text typed after the heading a paragraph of its own.
    d.absaetze.append(rtf::Absatz{});
    return d;
}

} // namespace bemerkungen
