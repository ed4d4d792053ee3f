#pragma once
// The online self-monitoring file of Rhineland-Palatinate: a yearly table whose rows are the
// authority's items and whose columns 0 … 11 are the months, kept per plant and year on the
// server, and a binding file that ties table rows to internal variables. The window and
// `tarolog-report online` share these steps:
//
//   EigenTabelle t;  eigenueb::tabelleLaden(t, path, prompt);  eigenueb::bindungLaden(t, …);
//   eigenueb::einfuegen(t, month, monatsVariablen(…), decimals, ueberschreiben, prompt);
//   eigenueb::speichern(t, tabellenPfad, bindungsPfad, prompt);   // then "WX" for both
//   Grid_speichern_ab(t.grid, "EIGENUEBER_{year}.CSV", ';', 0, 0, prompt);   // upload file
#include "output/grid.h"
#include "calc/monatsvariablen.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

class Arbeitsstand;

class IniFile;
class Prompt;
class ServerLink;
template <typename T>
struct Ergebnis;
using Dateiergebnis = Ergebnis<QByteArray>;

struct Bindung {
    QString text;        // column 15 of the row
    QString nummer1, nummer2;
    int variable = 0;    // 0 = row not bound
    QString name;
};

struct EigenTabelle {
    static constexpr int kZeilen = 101;
    static constexpr int kSpalten = 27;
    Grid grid{kZeilen, kSpalten};
    std::array<Bindung, kZeilen> bindung; // rows 1 … 100
    bool geaendert = false;
};

namespace eigenueb {

struct Dateinamen {
    QString stamm = QStringLiteral("EigUebOnline");
    QString bindung = QStringLiteral("EIGENUEB_BINDUNG.VMR");
    QString variablen = QStringLiteral("TAROLOG_VARIABLE.VMR");
    QString tabelle(int jahr) const { return QStringLiteral("%1%2.TXT").arg(stamm).arg(jahr); }
};
inline constexpr const char* kVorlage = "EigUebOnline_neu.TXT";
// [Dateien] of SERVER.INI.
Dateinamen dateinamen(const IniFile& serverIni);

// Reads a table file (tab or the given separator) into the grid from row 0. A file with more
// lines or columns than the table holds is refused with a clear message and leaves the table
// as it was; a missing file returns false without message.
bool tabelleLaden(EigenTabelle& t, const QString& path, QChar trenner, Prompt& prompt);
// Reads the binding file: "Zuordnung noch nicht vorhanden !" when missing; a variable number
// outside 0 … 100 leaves its row unbound and is named in one message.
bool bindungLaden(EigenTabelle& t, const QString& path, Prompt& prompt);
QByteArray bindungText(const EigenTabelle& t);

// Fills the month's column (1 … 12) from the variables of the bound rows. All or nothing: when
// a bound row's cell already holds text and overwriting is off, "Alte Werte vorhanden !
// (Überschreiben=AUS)" is shown and no cell changes. decimals(n) gives a variable's decimals.
bool einfuegen(EigenTabelle& t, int monat, const MonatsVariablen& werte, const std::function<int(int)>& decimals,
               bool ueberschreiben, Prompt& prompt);

// One month of the table from its stored monthly result, the one way the window's "Berichtswerte
// einfügen" and tarolog-report's "online" both take: the result fetched from the server, the
// installation's internal variables loaded where this working state has not yet (their decimals
// round the cells), then einfuegen. grund: why nothing was inserted, for the caller to show.
enum class Einfuegung { Eingefuegt, Unveraendert, KeinBericht, OhneVariablen };
Einfuegung monatEinfuegen(Arbeitsstand& stand, EigenTabelle& t, int jahr, int monat, bool ueberschreiben,
                          QString& grund);

// Writes the table (tab, from row 0) and the binding file; "Kann Einstellungen nicht in >{file}<
// speichern !" on failure.
bool speichern(const EigenTabelle& t, const QString& tabellenPfad, const QString& bindungsPfad, Prompt& prompt);
// The upload file: the grid from row 0 and column 0, ";" separated.
bool hochladeDateiSchreiben(const EigenTabelle& t, const QString& path, Prompt& prompt);

// Server transfer of a file of the current plant (plant "@_ANL0" for the template): the fetched
// file lands in the working directory; the local copy goes back and counts only when confirmed.
Dateiergebnis holen(ServerLink& link, const QString& name, const QString& plant);
Dateiergebnis senden(ServerLink& link, const QString& name);

} // namespace eigenueb
