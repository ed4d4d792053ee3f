#pragma once
// Month results travel between the working directory and the server: fetched into the local
// cache file before a report reads them, stored after the operator agreed.
//
//   monatsbericht::holen(link, 3, 2026);        // "RM" → LEIST_3_2026.zzz (old file removed first)
//   monatsbericht::speichern(stand, 3, 2026, r, motxt); // rights, "WM", then MOTXT_3_2026.txt by "WX"
#include "model/monthresult.h"
#include "serverlink/serverlink.h"

#include <QString>

class Arbeitsstand;

namespace monatsbericht {

// Fetch: removes the local file, asks the server ("RM") and writes what it sends as the new local
// file. ok with the result; fehlt when the server keeps none (no local file is left); otherwise
// the request failed or the file could not be written (the caller shows "Fehler beim Übertragen
// der Monatsberichte !" and goes on).
Ergebnis<MonthResult> holen(ServerLink& link, int month, int year);

enum class SpeichernErgebnis { Gespeichert, KeineRechte, Fehlgeschlagen };
// Store after the operator agreed: rights check (log-on, "Sie haben keine ausreichenden
// Rechte !"), "WM" with the record, then the month text by "WX" under MOTXT_{m}_{y}.txt. The
// text is written to the working directory first.
SpeichernErgebnis speichern(Arbeitsstand& stand, int month, int year, const MonthResult& r, const QByteArray& motxt,
                            QString* error = nullptr);

} // namespace monatsbericht
