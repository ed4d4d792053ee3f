/*
 * Window-free rules of the graphic settings dialog: reading and showing scale fields with a
 * decimal comma, and the texts that reject unusable limits or group names.
 */
#include "graphics/grafikeinstellungen.h"

#include "session/auswahl.h"

#include "model/numtext.h"

#include <QLocale>
#include <cmath>

namespace grafikeinstellungen {

double readField(const QString& text, double fallback)
{
    // Any text numtext::parseDecimal cannot read, an empty field included, yields the fallback.
    return numtext::parseDecimal(text).value_or(fallback);
}

QString showField(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

std::optional<QString> checkLimits(double lower, double upper, double step)
{
    if (lower >= upper)
        return QStringLiteral("Die untere Grenze (%1) muss kleiner als die obere Grenze (%2) sein !").arg(showField(lower), showField(upper));
    // Written as !(step > 0) so that a NaN step is rejected as well.
    if (!(step > 0))
        return QStringLiteral("Die Schrittweite muss größer als 0 sein !");
    return std::nullopt;
}

std::optional<QString> checkGroupName(const QString& name)
{
    if (name.size() < 2)
        return QStringLiteral("Name soll mind. 2 Zeichen haben !");
    if (const QChar c = auswahl::verbotenesZeichen(name); !c.isNull())
        return QStringLiteral("Name mit %1 nicht erlaubt !").arg(c);
    return std::nullopt;
}

} // namespace grafikeinstellungen
