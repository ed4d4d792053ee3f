#pragma once
// The report "Überwachungswerte {Jahr}": per parameter its permit value, each official result of
// the year with its verdict and the results the 4-of-5 rule looked at, the self-monitoring values
// above the permit value per month, and the year's summary. One page routine and one PDF writer
// for the window, tarolog-report and the month-end closing.
#include "calc/ueberwachung.h"
#include "output/pagewriter.h"

#include <QString>
#include <vector>

class Prompt;
struct RoleIndices;

namespace ueberwachung {

inline constexpr PaperSize kSeitenflaeche{190.0, 277.0};

struct BerichtEingaben {
    int jahr = 0;
    QString anlage;
    Grenzwerte grenzwerte;
    std::vector<Befund> ergebnisse;       // every stored one: the rule looks back three years
    std::vector<Ueberschreitung> eigenwerte; // the year's self-monitoring values above their permit value
};

// The self-monitoring values above their permit value in a period file (day records back to back,
// as the month cache joins them), of the given year only. False when the file cannot be read.
bool eigenwerteLesen(const QString& periodendatei, int jahr, const RoleIndices& roles, const Grenzwerte& g,
                     int temperaturIndex, std::vector<Ueberschreitung>& out);

// One printed line of the report.
struct Zeile {
    enum class Art { Ueberschrift, Kopf, Befund, Detail, Text, Summe };
    Art art = Art::Text;
    QStringList spalten; // Befund/Kopf: Datum, Wert, Probenart, Urteil, Überschreitung; else one text
};

std::vector<Zeile> berichtZeilen(const BerichtEingaben& e);
// Counts of the year's verdicts over all parameters.
struct Summe {
    int ergebnisse = 0, eingehalten = 0, nach4aus5 = 0, nichtEingehalten = 0, nichtBewertet = 0, eigenwerte = 0;
};
Summe summe(const BerichtEingaben& e);

int seitenzahl(const std::vector<Zeile>& zeilen);
void seiteZeichnen(PageCanvas& c, const BerichtEingaben& e, const std::vector<Zeile>& zeilen, int seite);
// Writes every page to path; empty on success, otherwise the German reason (the old file stays).
QString pdfSchreiben(const QString& path, const BerichtEingaben& e, Prompt* prompt);
QString titel(int jahr); // "Überwachungswerte {Jahr}"

} // namespace ueberwachung
