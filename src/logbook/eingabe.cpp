/*
 * Splits alias keys at '|', maps stored numbers onto their texts, and lists the texts as numbered
 * key values.
 */
#include "logbook/eingabe.h"

#include <cmath>

namespace eingabe {

QStringList aliasTexte(const QString& key)
{
    if (key.isEmpty())
        return {};
    return key.split(QLatin1Char('|'));
}

QString aliasAnzeige(const QStringList& texte, double v)
{
    if (texte.isEmpty() || !std::isfinite(v))
        return QString();
    // Fractions are cut toward zero: 1.9 shows text 1, and -0.5 becomes -0.0, which is not below
    // zero, so it shows the first text.
    const double n = std::trunc(v);
    if (n < 0)
        return QString();
    if (n >= texte.size())
        return texte.last();
    return texte[static_cast<int>(n)];
}

QStringList schluesselwerte(const QStringList& texte)
{
    QStringList out;
    for (int k = 0; k < texte.size() && k <= 10; ++k)
        out.append(QStringLiteral("%1=%2").arg(k).arg(texte[k]));
    return out;
}

} // namespace eingabe
