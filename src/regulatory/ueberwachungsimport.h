#pragma once
// A lab's file of official inspection results: one result a line, fields separated by ';'
//   Datum;Parameter;Wert;Probenart;Temperatur;Bemerkung
// (date as 12.03.2026, 12.3.2026 or 2026-03-12; value and temperature with decimal comma or point;
// temperature and remark may be empty or missing). A first line naming "Datum" is a heading.
// Windows-1252, or UTF-8 behind its byte order mark.
#include "calc/ueberwachung.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace ueberwachung {

struct Import {
    std::vector<Befund> ergebnisse;
    QStringList fehler; // "Zeile 4: Unbekannter Parameter AFS." — any of them: nothing is taken
};

Import importLesen(const QByteArray& datei);

} // namespace ueberwachung
