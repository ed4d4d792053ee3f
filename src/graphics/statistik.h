#pragma once
// Statistics of the day series a graphic draws: the basic figures and cumulative frequency of the
// period statistics, the weather key of a day and the single-value graphic's head with its
// dry-weather figures.
#include "calc/sumhauf.h"

#include <QVector>

namespace statistik {

// The basic figures and the cumulative frequency are those of the period statistics, so a
// graphic and the statistics window never disagree about a parameter's percentile.
using Grundwerte = Grundstatistik;
using SummenTabelle = Summenhaeufigkeit;
inline Grundwerte Statistik(const QVector<double>& werte) { return ::Statistik(werte); }
inline SummenTabelle SumHauf(const QVector<double>& werte, int intervalle, double grenzeProzent)
{
    return ::SumHauf(werte, intervalle, grenzeProzent);
}
inline double percentil(const SummenTabelle& t, double p) { return perzentil(t, p); }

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

} // namespace statistik
