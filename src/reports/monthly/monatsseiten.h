#pragma once
// The pages of the monthly report: the overview ("Monatsübersicht") and the detail pages (the day
// values and the month statistics of the parameters selected for reports). Each page is drawn
// once through PageCanvas, for the preview sheet, the printer and PDF alike; the report window
// and tarolog-report call the same routines with the same data.
//
//   MonatsSeiten s = MonatsSeiten::aus(stand, auswertung, 3, 2026);
//   Monats_Uebersicht(canvas, true, s);                      // page 0
//   Details_2(canvas, true, s, 1, 13, DetailModus::Beide, 1, 2); // columns 1 … 13 of the selection
#include "model/roleindices.h"
#include "reports/monthly/monatsoptionen.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class Arbeitsstand;
class IniFile;
class PageCanvas;
class ParameterCatalogue;
struct MonatsAuswertung;

// Layout keys of TAROLOG.INI [Monatsbericht], logical units.
struct MonatsLayout {
    int tAbstand2 = 240;
    int tLinkerRand1 = 650;
    int tLinkerRand2 = 1400;
    int dLinkerRandKA = 200;
    int dAbstand2 = 180;
    int dLinkerRand1 = 650;
    int dLinkerRand2 = 1500;
    // Reads the seven keys and writes each back with the value read, so they appear in the file.
    static MonatsLayout lesen(IniFile& tarolog);
};

// Column and page settings of TAROLOG.INI [Monatsbericht] the window reads when it opens.
struct MonatsFormat {
    int druckspalten = 13;
    int bildspalten = 10;
    int schriftgroesse = 7;
    int schriftgroesse2 = 8;
    int druckgroesse = 4;
    double skalierung = 1.0;
    // Byte keys out of 1 … 255 fall back to their defaults: a zero column count would divide by
    // zero and a zero font size draws nothing.
    static MonatsFormat lesen(const IniFile& tarolog);
};

enum class DetailModus { Einzelwerte, Statistik, Beide };

// Everything the two page routines read. The evaluation must outlive it.
struct MonatsSeiten {
    const MonatsAuswertung* auswertung = nullptr;
    int month = 0;
    int year = 0;
    const ParameterCatalogue* katalog = nullptr;
    RoleIndices rollen;
    QString klaerwerk;
    QString landkreis; // empty when "----"
    QString teilanlage; // empty: the plant has no sub-plants
    QString abgabenummer;
    double einwohner = 0.0;
    double ausbaugroesse = 0.0;
    MonatsOptionen optionen;
    MonatsLayout layout;
    QStringList zusatzparameter;   // entries of Monat_Opt_1.vmr
    const IniFile* limits = nullptr; // [Textausgabe] aliases; may be null
    QList<int> auswahl;            // parameter indices of the detail columns, in order
    bool weisserHintergrund = true;
    double skalierung = 1.0;       // "Skalierung": divides the preview's detail-page geometry
    QStringList* log = nullptr;    // "Fehler bei Berechnung mit Zusatzparametern !" …

    // From the working state: plant texts, roles, options, layout (written back), additional
    // parameters from the working directory, and the report selection without the excluded
    // groups of LIMITS.INI [Monatsbericht] ("unsichtbare_Gruppe1", and "…2" when both is true).
    static MonatsSeiten aus(Arbeitsstand& stand, const MonatsAuswertung& a, int month, int year,
                            bool beideGruppen = true, QStringList* log = nullptr);
};

// The parameters selected for reports in the order of the group list and, inside a group, of
// the group's parameters; the two excluded groups (0 = none) are skipped, each skip logged as
// "Unsichtbare Gruppe {group}". At most 253 entries.
QList<int> berichtsAuswahl(const ParameterCatalogue& katalog, const std::array<uint8_t, 254>& marks, int gruppe1,
                           int gruppe2, QStringList* log = nullptr);

// ⌈n ÷ columns⌉, 0 for no columns.
int seitenAnzahl(int n, int spalten);

// A cell text centred to n characters: blanks at both ends removed (blanks only give "-"), half
// the shortfall in front (rounded up when surplusInFront), blanks behind up to n; a longer text
// is cut to its first n characters. An empty text stays empty.
QString zentrieren(const QString& text, int n, bool surplusInFront = false);

// Item of an alias list for a value: the integer part counts from 0, past the end the last
// item; a negative value or an empty list gives an empty text.
QString aliasText(const QStringList& items, double value);

// The overview page. Pumping stations have none; the caller does not call it for them.
void Monats_Uebersicht(PageCanvas& canvas, bool printing, const MonatsSeiten& s);

// One detail page with columns first … last (1-based, last lowered to the selection's size).
// page/pages: "Seite {page}" or "Seite {page} von {pages}" in the printed header. False (and
// nothing drawn) when first lies beyond the selection; the caller shows "Monatsbericht : Fehler 1 !".
bool Details_2(PageCanvas& canvas, bool printing, const MonatsSeiten& s, int first, int last, DetailModus modus,
               int page, int pages);

// The whole printed report: the overview (not for pumping stations), then ⌈n ÷ "Druckspalten"⌉
// detail pages with the day values and the statistics.
int gedruckteSeiten(const MonatsSeiten& s, const MonatsFormat& f, bool pumpstation);
// Draws printed page k (1-based) of the whole report on a printer or PDF canvas.
void gedruckteSeiteZeichnen(PageCanvas& canvas, int k, const MonatsSeiten& s, const MonatsFormat& f, bool pumpstation);
// Writes the whole printed report as one PDF (A4 landscape, canvas font face and "Druckgroesse").
// Empty string, or the German reason.
QString monatsberichtPdf(const QString& path, const MonatsSeiten& s, const MonatsFormat& f, bool pumpstation,
                         const QString& face = QStringLiteral("Arial"));

class ServerLink;
// Opening the report: the local Monat_Opt_1.vmr is removed and fetched afresh ("CX"), so the
// overview shows the plant's list as the server holds it.
void zusatzparameterHolen(ServerLink& link);
