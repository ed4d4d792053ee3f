#pragma once
// The multi graphic: up to seven parameters as stacked bands over a month or a year, each band
// with its own scale (the parameter's graphic setting) and its minimum, maximum, mean and count;
// or, in cumulative-frequency mode, each band the curve's cumulative percents over its intervals.
#include "graphics/grafikdaten.h"
#include "graphics/statistik.h"

#include <QColor>
#include <QStringList>

class PageCanvas;

namespace multigrafik {

// Scale state shared by all bands: the standard scale, or the user's lower limit and step
// ("Skala ändern"). Drawing with the standard scale leaves the last band's values here, so the
// input boxes propose them.
struct Skalenzustand {
    bool standard = true;
    double untereGrenze = 0.0;
    double schritt = 1.0;
    int modus = 0;
    int tickAbstand = 50; // y-tick spacing in 0.1 mm ("y-Skala Abstand")
};

// One band's geometry and scale, as computed for drawing.
struct Band {
    int links = 0, oben = 0, rechts = 0, unten = 0; // distances from the page's top left, 0.1 mm
    double minimum = 0.0, maximum = 0.0;
    double spanne = 1.0;
    double faktor = 1.0;
    int nullLage = 0;  // distance of the value 0 below the page top
    int modus = 0;
    // y on the page (negative downwards) of a value.
    int y(double v) const;
};

// Band rectangles for n curves on a page W x H (0.1 mm): height (H − 200 − 100 n) div n.
QList<Band> baender(int n, int W, int H);

// The scale of one band for a curve's minimum and maximum.
void skalieren(Band& b, const GraphicSetting& setting, bool summenModus, const Skalenzustand& z);

// The curves shown: either the day series, or after summenhaeufigkeit() the cumulative percents.
struct Bild {
    grafik::Daten daten;
    QString anlage;  // plant text of the main window
    bool summenModus = false;
    int intervalle = 16;
    double grenze = 90.0;
    QList<statistik::SummenTabelle> tabellen;      // per curve, in cumulative-frequency mode
    QList<statistik::Grundwerte> gemerkt;         // figures kept when the mode was entered
};

// Switches to cumulative-frequency mode with K intervals and the G-percent limit.
void summenhaeufigkeit(Bild& b, int intervalle, double grenze);

// Draws the page. The scale state may be updated (standard scale).
void zeichnen(PageCanvas& c, const Bild& b, Skalenzustand& z);

// Number texts of the band head: fixed notation, 2 decimals, decimal comma.
QString zahl2(double v);

} // namespace multigrafik
