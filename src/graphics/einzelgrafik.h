#pragma once
// The single-value graphic ("Jahresgrafik"): the daily values of one parameter, or of up to seven,
// over a month or a year as points (and lines) on one page, headed by the curve's maximum,
// minimum, mean and count overall and on dry-weather days. One page routine draws the preview
// sheet, the printer page, PDF and images.
#include "graphics/grafikdaten.h"
#include "graphics/statistik.h"

#include <QColor>
#include <QStringList>

class PageCanvas;

namespace einzelgrafik {

// The y scale of one curve: the range, the tick step and where zero lies in the plot.
struct Skala {
    double minimum = 0.0;  // the scale's own copies; the head shows the curve's figures
    double maximum = 0.0;
    double bereich = 0.0;  // R after the factor 1.2
    int schritte = 0;      // N
    double schritt = 1.0;
    double faktor = 0.0;   // plot units per value unit
    double nullLage = 100.0; // height of the value 0 above the plot's bottom
};
constexpr double kPlotHoehe = 1500.0;

// minimum/maximum of the curve; wetterKurve = the weather key alone on the day view's page
// (scale 1 … 7 in 7 steps). bereich == 0 means nothing can be drawn (every value zero).
Skala skala(double minimum, double maximum, bool wetterKurve);
// Height above the plot's bottom, rounded.
int hoehe(const Skala& s, double wert);

struct Optionen {
    bool skalaEin = true;     // "Skala ein": grid lines
    bool linien = true;       // "Liniengrafik"
    int punktstaerke = 10;    // "Punktstärke" 2 … 50
    bool druck = false;       // printer layout (left 200 / top −200) instead of the screen's
    bool weiss = true;        // "Grafikhintergrund weiß": fill the page white first
    bool wetterSeite = true;  // the day view's "Messwerte" page is shown (weather-key scale)
};

// Colours of curves 1 … 7 and their legend names.
QColor kurvenfarbe(int k);
QString farbname(int k);
// The seven legend items of the window's popup menu.
QStringList legende(const grafik::Daten& d);

// Colour of a day's point of a single curve: blue on wet-weather days, lime on dry days, red
// without weather key.
QColor punktfarbe(int wetterschluessel);

// Draws the page. meldungen receives what the drawing has to tell the operator (a curve without
// values, every value zero, an overflow).
void zeichnen(PageCanvas& c, const grafik::Daten& d, const Optionen& o, QStringList* meldungen = nullptr);

// The head texts of a single curve, as drawn ("Max.: 12,3" …); for tests and the window's status.
QStringList kopfTexte(const statistik::Kopfwerte& k);

} // namespace einzelgrafik
