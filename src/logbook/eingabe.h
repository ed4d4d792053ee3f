#pragma once
// Text conversions of value entry: the decimal comma, limits in shortest form, alias texts.
#include <QString>
#include <QStringList>
#include <optional>

namespace eingabe {

// The entry field's text: the first "." counts as the decimal comma; nullopt when no number.
std::optional<double> zahlAusEingabe(const QString& text);
// A limit in the shortest decimal form with a decimal comma ("0", "12,5", "1000000").
QString kurzeZahl(double v);
// The texts of an alias key ("trocken|Regen|Schnee"); an empty key gives none.
QStringList aliasTexte(const QString& key);
// Display of a stored value through its alias texts: empty for negative values (missing
// included), the last text when the value's number lies beyond the list.
QString aliasAnzeige(const QStringList& texte, double v);
// The lines "{k}={text}" of the key value list, at most 11.
QStringList schluesselwerte(const QStringList& texte);

} // namespace eingabe
