#pragma once
// Online data into the logbook: the readings of a source's files become day values and are
// written through the same day-write path and the same checks as a workstation's entry — hard
// limits refuse a value (the rest of the day is stored), warning limits store it with a note,
// computed values of every touched day are recomputed at once, the history names the source
// ("Online: {Datei}"), and an "AKTU" notice tells the workstations.
//
// A value an operator typed is never replaced: the server keeps every value an import stored
// (table online_values) and takes a stored value for imported only while it still equals that
// value. The readings of each plant day are kept per parameter (online_readings), so that a
// day spread over several files is formed from all of them; each file's content is recorded
// (online_files), so the same file imported again changes nothing.
#include "server/online.h"
#include "server/storage.h"

#include <functional>

namespace server::online {

using Fortschritt = std::function<void(const QString& datei, qint64 gelesen, qint64 gesamt)>;

struct Ergebnis {
    int dateien = 0;    // files read
    qint64 zeilen = 0;  // their rows
    int tage = 0;       // days whose stored values changed
    int werte = 0;      // values stored
    int abgelehnt = 0;  // values refused (hard limits, locked day, outside the logbook)
    int behalten = 0;   // typed values kept against a differing reading
    QStringList protokoll;  // lines for the import log, in German
    QStringList fehlerhaft; // files moved aside: "{Datei}: {Grund}"
};

// The plant's catalogue as the mapping needs it. Throws Fehler when the plant has none.
Katalog katalog(Storage& db, int plant);
// The source's mapping file, checked against the plant's catalogue. Throws Fehler.
std::vector<Zuordnung> ladeZuordnung(Storage& db, const Quelle& q);

// The files waiting in the drop folder, by name: hidden files (".name") and names ending in
// ".tmp", ".part" or "~" are still being written; symbolic links are never taken.
QStringList wartendeDateien(const Quelle& q);

// Imports files of the drop folder: each is read whole first; one that cannot be read is moved
// to "fehlerhaft/" with "{name}.grund.txt" and nothing of it is stored; the others are applied
// in one transaction and then moved to "eingelesen/". A file whose content was imported before
// is moved there without any change. Throws Fehler when the source cannot be used at all (no
// mapping), leaving every file where it is.
Ergebnis importiereDateien(Storage& db, const Quelle& q, const QStringList& pfade, const ChangeSource& who,
                           const Fortschritt& fortschritt = {});

// The explicit re-fetch ("DE", "DK", "vazaduvizozid online"): the readings of the plant days from
// `ab` on are formed anew from every imported file of the source that holds such days, and
// imported values replaced by them; typed values stay. Throws Fehler.
Ergebnis neuAbrufen(Storage& db, const Quelle& q, const QDate& ab, const ChangeSource& who,
                    const Fortschritt& fortschritt = {});

// Appends the result's lines to the data directory's import log "online-import.log" (and a
// summary to the server's log). Returns the summary line.
QString protokolliere(const QString& dataDir, const Quelle& q, const QString& anlass, const Ergebnis& e);

} // namespace server::online
