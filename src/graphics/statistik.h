#pragma once
// Statistics of one day series as the graphics and the period statistics compute them: the basic
// figures (count, minimum, maximum, sum, mean, mean absolute deviation), the single-value
// graphic's head with its dry-weather figures, and the cumulative-frequency table with the value
// below which a given share of the values lies.
#include <QVector>

namespace statistik {

struct Grundwerte {
    int anzahl = 0;
    // With no values these stay at the starting values 30000 / -9999, so max < min tells "empty".
    double minimum = 30000.0;
    double maximum = -9999.0;
    double summe = 0.0;
    double mittel = 0.0;
    double mittlereAbweichung = 0.0;
    // Σ(v − minimum) when the minimum is negative, else the sum.
    double summeVerschoben = 0.0;
    bool leer() const { return anzahl == 0; }
};

// Values equal to −999.0 are skipped; so are values that are not finite numbers.
Grundwerte Statistik(const QVector<double>& werte);

// Weather key of a day: the whole-number part of parameter 1; outside 0 … 7 counts as 0.
int wetterschluessel(double parameter1);
inline bool trockenwetter(int key) { return key == 1 || key == 2; }
inline bool regenwetter(int key) { return key >= 3 && key <= 7; }

// Head of the single-value graphic: the curve's figures and those of its dry-weather days.
struct Kopfwerte {
    Grundwerte gesamt;
    int twAnzahl = 0;
    double twMaximum = 0.0; // 0 when there is no dry-weather value
    double twMinimum = 0.0;
    double twMittel = 0.0;
};
// wetter[i] is the weather key of day i (missing entries count as 0).
Kopfwerte kopfwerte(const QVector<double>& werte, const QVector<int>& wetter);

// Cumulative frequency over K equal intervals between the minimum and the maximum.
struct SummenTabelle {
    Grundwerte stat;
    QVector<double> grenze;   // upper bound of interval k (0 … K−1)
    QVector<int> anzahl;      // values counted into interval k
    QVector<int> summe;       // cumulative count
    QVector<double> prozent;  // cumulative percent
    double wertBeiGrenze = 0.0; // value below which G percent of the values lie (0 = not found)
    double p50 = 0.0;
    int gezaehlt = 0;
};
SummenTabelle SumHauf(const QVector<double>& werte, int intervalle, double grenzeProzent);
// The value at p percent on the polyline (prozent, grenze); 0 when no pair of neighbours encloses
// p or the enclosing pair has equal percents.
double percentil(const SummenTabelle& t, double p);

} // namespace statistik
