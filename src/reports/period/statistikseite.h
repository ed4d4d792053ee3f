#pragma once
// One page of the period statistics, drawn on a PageCanvas (0.1 mm, y upwards) for the preview,
// the printer and PDF alike; and how the rows fall onto screen and printed pages.
#include "reports/period/statistik.h"

#include <utility>

class PageCanvas;

struct StatistikSeitenKopf {
    bool drucken = false;      // printer/PDF layout: plant line and page number
    QString anlagenZeile;      // "{Klaerwerk} / {Landkreis} -- Teilanlage : {sub-plant}"
    int seite = 1;
    int seiten = 0;            // > 0: "Seite {p} von {total}"
    int grenze = 90;           // the upper percentile's title "P{G}"
};

// Rows first … first + count − 1 (1-based) of the result. Returns an empty string, or the message
// the caller shows instead of a page ("Sie haben keine Parameter ausgewählt !", "Statistik :
// Fehler 1 !").
QString Statistik_anzeigen(PageCanvas& canvas, const StatistikErgebnis& e, const ParameterCatalogue& catalogue,
                           int ersteZeile, int anzahl, const StatistikSeitenKopf& kopf);

// Screen page p (1-based) with `bildzeilen` rows each: its first and last row; the last page is
// filled up from earlier rows, so every page shows a full screen where there are enough rows.
std::pair<int, int> statistikBildseite(int seite, int zeilen, int bildzeilen);
// Number of printed pages: ⌈rows ÷ druckzeilen⌉.
int statistikDruckseiten(int zeilen, int druckzeilen);
