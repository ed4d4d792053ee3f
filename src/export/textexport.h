#pragma once
// The export of day values of the export selection over a period: VMR_EXP.TXT (semicolons,
// decimal comma), VMR_EXP.XLS (BIFF) or VMR_EXP.xlsx in the export folder. The days come one by
// one through a reader ("DR" in the program and tarolog-report, a table in tests), the file is
// written as they arrive, and it appears under its name only when the last day is in.
#include "output/excel.h"
#include "model/dayrecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Auswahl;
class ParameterCatalogue;
class Prompt;
class ServerLink;

enum class ExportFormat { Text = 0, Xls = 1, Xlsx = 2 };

struct ExportOptionen {
    bool parameterNamen = false; // heading: catalogue names; else the parameter numbers
    bool mitDatum = false;       // date in the first column
    bool fehlendNull = false;    // missing values as 0 (always so in a BIFF file)
    ExportFormat format = ExportFormat::Text;
};

// The exported parameters: numbers 1 … 249 that exist in the catalogue and are marked in the
// export selection, ascending.
QList<int> exportSpalten(const ParameterCatalogue& catalogue, const Auswahl& auswahl);
// "VMR_EXP.TXT", "VMR_EXP.XLS", "VMR_EXP.xlsx"
QString exportDateiname(ExportFormat format);
// A value as the text file writes it: two decimals, decimal comma, at most 10 significant digits,
// exponent notation beyond ("12,50", "-999,00", "1,234567890E+10").
QString exportZahl(double value);

// nullopt = the day could not be read.
using TagLeser = std::function<std::optional<DayRecord>(const QDate&)>;
// Reads each day from the server through the link.
TagLeser linkTagLeser(ServerLink& link);

struct ExportErgebnis {
    bool geschrieben = false;
    QString datei;  // full path of the file
    int tage = 0;   // days written
};

// Writes the export into `ordner` (ending in "/") and shows the program's messages: the
// completion message, "Monat_Auswerten : Fehler beim Lesen der Tageswerte !" when a day cannot
// be read (then no file is left under the name), or the write errors.
ExportErgebnis Export_schreiben(const QString& ordner, QDate von, QDate bis, const QList<int>& spalten,
                                const ParameterCatalogue& catalogue, const ExportOptionen& optionen,
                                const TagLeser& leser, Prompt& prompt);
// The same into a file of the caller's choosing (tarolog-report --txt/--xls/--xlsx FILE).
ExportErgebnis Export_schreiben_nach(const QString& pfad, QDate von, QDate bis, const QList<int>& spalten,
                                     const ParameterCatalogue& catalogue, const ExportOptionen& optionen,
                                     const TagLeser& leser, Prompt& prompt);
