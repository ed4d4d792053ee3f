#pragma once
// The administrator's import of day values ("vazaduvizozid import"): a ";"-separated file with a
// heading "Datum;Parameter;Parameter…" (numbers or the catalogue's names) and one row per day.
// By default it applies the checks of a workstation's entry — a value beyond the hard limits is
// refused and listed while the rest of its day is stored, one beyond the warning limits is
// stored and listed — and recomputes the computed values of every day from the first one it
// changed. An empty cell leaves the stored value alone.
#include <QDate>
#include <QString>
#include <QStringList>

namespace server {

class Storage;

namespace csvimport {

struct Optionen {
    bool erweitern = false;     // more than a year before the logbook's first day
    bool ohnePruefung = false;  // restoring an old logbook: no limits, no recompute
    bool leereLoeschen = false; // an empty cell deletes the stored value
};

struct Ergebnis {
    int tage = 0;            // days read
    int geschrieben = 0;     // days whose stored values changed
    int abgelehnt = 0;       // values refused
    int neuBerechnet = 0;    // days whose computed values changed
    QStringList meldungen;   // refused and warned values, detection limits, formula messages
};

// Throws online::Fehler with the German reason; nothing is stored then.
Ergebnis einlesen(Storage& db, int plant, const QString& path, const Optionen& optionen);

} // namespace csvimport
} // namespace server
