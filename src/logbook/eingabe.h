#pragma once
// Alias texts of value entry. Numbers are read and written with numtext (decimal comma).
#include <QString>
#include <QStringList>

namespace eingabe {

// The texts of an alias key ("trocken|Regen|Schnee"); an empty key gives none.
QStringList aliasTexte(const QString& key);
// Display of a stored value through its alias texts: empty for negative values (missing
// included), the last text when the value's number lies beyond the list.
QString aliasAnzeige(const QStringList& texte, double v);
// The lines "{k}={text}" of the key value list, at most 11.
QStringList schluesselwerte(const QStringList& texte);

} // namespace eingabe
