#include "logbook/eingabe.h"

#include <QLocale>
#include <cmath>

namespace eingabe {

std::optional<double> zahlAusEingabe(const QString& text)
{
    QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t[dot] = QLatin1Char(',');
    // A comma is the only decimal separator; no thousands separators.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.count(QLatin1Char('.')) > 1 || t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString kurzeZahl(double v)
{
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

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
