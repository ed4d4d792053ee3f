#pragma once
// Statistics over a period of days for the selected parameters: count, mean, minimum, maximum,
// sum, median and the upper percentile, with the number of dry- and wet-weather days. Reads the
// period file STATDAT.ZZZ (the month files of the period joined, first month first); the window
// TFo_Stat and `tarolog-report statistik` draw and write what Statistik_berechnen returns.
#include "session/auswahl.h"
#include "calc/sumhauf.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class Arbeitsstand;
class IniFile;
class ParameterCatalogue;
class Prompt;

// [Statistik] of TAROLOG.INI and the two [Multigrafik] keys of the percentile.
struct StatistikEinstellungen {
    int druckzeilen = 50;    // rows per printed page
    int bildzeilen = 20;     // rows per screen page
    int schriftgroesse = 8;  // screen font size
    int druckgroesse = 4;    // printer font size
    int summenIntervalle = 16;
    int summenGrenze = 90;   // the upper percentile in percent

    static StatistikEinstellungen read(const IniFile& tarolog);
};

// What the period yields for one parameter.
struct StatWert {
    int anzahl = 0;
    double mittel = 0.0;
    double minimum = 0.0;
    int minTag = 0, minMonat = 0;
    double maximum = 0.0;
    int maxTag = 0, maxMonat = 0;
    double summe = 0.0;
    double p50 = 0.0;
    double pOben = 0.0;
};

struct StatZeile {
    int gruppe = 0;
    int index = 0;
};

struct StatistikErgebnis {
    QDate von, bis;
    int trockenTage = 0;  // weather key 1 or 2
    int nasseTage = 0;    // weather key 3 … 7
    int tageGelesen = 0;
    bool gestoppt = false; // nothing could be read: the window shows nothing
    bool wetterGewaehlt = false;
    std::array<StatWert, 254> werte{};      // by parameter index
    std::array<QVector<double>, 254> reihen; // day series of the selected parameters
    QList<StatZeile> zeilen;                 // rows in group order
    int gruppen = 0;                         // groups with a selected parameter
};

// The whole evaluation: reads the period file at `statdat`, fills values, series and the
// percentiles, and builds the rows. Problems with the file are shown through `prompt` with the
// program's messages; reading stops at the first missing or out-of-order day and the statistics
// cover the days read so far.
StatistikErgebnis Statistik_berechnen(const QString& statdat, QDate von, QDate bis,
                                      const auswahl::ReportMarks& marks, const ParameterCatalogue& catalogue,
                                      const StatistikEinstellungen& einstellungen, Prompt& prompt);
// The same on the file's bytes (benchmarks, tests).
StatistikErgebnis Statistik_berechnen(const QByteArray& statdat, QDate von, QDate bis,
                                      const auswahl::ReportMarks& marks, const ParameterCatalogue& catalogue,
                                      const StatistikEinstellungen& einstellungen, Prompt& prompt);

// The row list: for each group in display order with a selected parameter, its selected
// parameters in the group's order.
QList<StatZeile> Statistik_Anzahl(const ParameterCatalogue& catalogue, const auswahl::ReportMarks& marks,
                                  int* gruppen = nullptr);

// The seven cells of a row as the page shows them: "Anz.", "Mit.", "Min.", "Max.", "Sum.", "P50",
// "P{G}". Without values the six after the count read "    ----  ". The sum is shown only for
// parameters whose summary rows include the sum.
QStringList statistikZellen(const StatWert& w, const ParameterCatalogue& catalogue, int index);
QStringList statistikSpaltentitel(int grenze);

// The table as semicolon-separated lines (see statistikAlsText), without line ends.
QStringList statistikText(const StatistikErgebnis& e, const ParameterCatalogue& catalogue, int grenze);
// Writes the table as a semicolon-separated text (Windows-1252, CR LF): "Gruppe;Parameter;
// Einheit;Anz.;…", one line per row, numbers as on the page. Written under a temporary name;
// empty string or the German reason.
QString statistikAlsText(const StatistikErgebnis& e, const ParameterCatalogue& catalogue, int grenze,
                         const QString& path);

// The statistics of a period as the window and tarolog-report both make them: the period's
// months fetched into STATDAT.ZZZ, the settings from TAROLOG.INI, the marks of the report
// selection, then Statistik_berechnen. linkFehler < 0: the months could not be fetched (nothing
// computed).
struct StatistikLauf {
    StatistikEinstellungen einstellungen;
    StatistikErgebnis ergebnis;
    int linkFehler = 0;
};
StatistikLauf statistikErstellen(Arbeitsstand& stand, QDate von, QDate bis);
