#pragma once
// The month and year runs that "monat", "jahr" and "abschluss" share: the fixed answers, the
// evaluation, the pages as PDF and the annual files. Each is computed one way only, by the same
// routines the windows call.
#include "app/report/cli.h"
#include "reports/monthly/monatsauswertung.h"

#include <optional>

namespace report {

struct MonatsLauf {
    bool useStored = false;  // "Wollen Sie die alte Übersicht anzeigen ?" → Ja
    bool projection = false; // incomplete total inflow projected onto the month
};

// Fetches the month file and the stored results of the previous and the current month, answers
// the questions by the fixed rules and runs the monthly evaluation (the pump evaluation for a
// pumping station). nullopt, with the reason printed, when it did not run through.
std::optional<MonatsAuswertung> monatAuswerten(Session& s, int month, int year, const MonatsLauf& lauf);

// Overview and detail pages as the report window prints them with "Alles drucken"; zeile: the
// line "PDF: …" on stdout.
bool monatsPdf(const QString& path, Session& s, const MonatsAuswertung& a, int month, int year, bool zeile = true);

struct JahresAusgaben {
    std::optional<QString> pdf, xls, xlsx, result;
    bool store = false; // store the year's statistics, replacing a stored one
    bool zeilen = true; // the lines on stdout naming the files written and the store
};

// The annual report of a year: preparation, evaluation, table; the files asked for and the
// store. Fertig or Fehlgeschlagen, the reason printed.
int jahrBerichten(Session& s, int year, const JahresAusgaben& out);

} // namespace report
