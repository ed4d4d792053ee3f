#pragma once
// The annual report page: landscape, one column per configured parameter, the month rows, the
// statistics, the previous year and the difference; on page 1 the signatories and footnotes,
// on page 2 of a plant the table of important effluent values. The same routine draws the
// preview sheet, the printer page and PDF.
#include "reports/annual/jahrestabelle.h"

#include <QString>

class IniFile;
class PageCanvas;
class FontSlotTable;

// [Jahresbericht] of TAROLOG.INI.
struct JahresFormat {
    int druckspalten = 13;
    int bildspalten = 8;
    int druckgroesse = 4;
    int schriftgroesse = 8;
    double skalierung = 1.0;

    static JahresFormat lesen(const IniFile& tarolog);
    // Screen canvas font size: Schriftgroesse ÷ Skalierung, rounded, at least 1.
    int bildschirmGroesse() const;
};

namespace jahresbericht {

// Pages needed for `spalten` columns at `proSeite` per page (at least 1).
int seitenzahl(int spalten, int proSeite);
// First and last column (1-based) of page p: the last page is always full.
std::pair<int, int> spaltenbereich(int seite, int proSeite, int spalten);

// Builds the report's 100 fonts for a canvas font size: 4 size groups of the 8 style positions.
void schriftenBauen(FontSlotTable& table, const QString& face, int canvasFontSize);

struct SeitenAuftrag {
    int seite = 1;
    int gesamt = 1;          // pages of the run ("Seite p von n")
    int spaltenProSeite = 13;
    bool drucken = true;     // printer and PDF; false for the preview sheet
    double skalierung = 1.0; // screen only
    int ersteSpalte = 0;     // > 0: the page starts at this column (the screen page's first,
                             // printed as it is shown); 0: the page's own columns
};

// Draws one page. The canvas carries the slot table built by schriftenBauen. Nothing is drawn
// (and "Kein Jahresbericht möglich !" shown once by the caller) when no month was evaluated.
void seiteZeichnen(PageCanvas& canvas, const JahresTabelle& t, const JahresKopf& kopf, const SeitenAuftrag& auftrag);

} // namespace jahresbericht
