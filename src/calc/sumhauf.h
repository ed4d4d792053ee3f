#pragma once
// Basic statistics of a day series and its median and upper percentile from the cumulative
// frequency. Shared by the period statistics, the graphics and the self-monitoring report.
//
// The percentile is read off the cumulative frequency polygon of K classes of equal width
// between the series' minimum and maximum: the polygon runs from (0 %, minimum) through
// (cumulative percent of class k, upper bound of class k) for k = 0 … K−1, and the G-percentile
// is where it reaches G percent, interpolated linearly within the segment. Where several
// segments reach G (G on a flat stretch), the last one counts.
#include <QVector>

// Values equal to the missing value are skipped.
struct Grundstatistik {
    int anzahl = 0;
    double minimum = 30000.0;
    double maximum = -9999.0;
    double summe = 0.0;
    double mittel = 0.0;
    double mittlereAbweichung = 0.0;  // Σ|mean − v| ÷ number
    double verschobeneSumme = 0.0;    // Σ(v − minimum) when the minimum is negative, else the sum
};
Grundstatistik Statistik(const QVector<double>& werte);

struct Summenhaeufigkeit {
    Grundstatistik basis;
    QVector<double> obergrenze;      // upper bound of class k
    QVector<int> anzahl;             // values in class k
    QVector<int> kumuliert;          // values in classes 0 … k
    QVector<double> prozent;         // kumuliert ÷ total × 100
    int gezaehlt = 0;                // values counted (not missing)
    double p50 = 0.0;
    double pOben = 0.0;              // the percentile at `grenze`
};
// klassen: number of classes K (at least 1); grenze: the upper percentile G in percent. With no
// values both percentiles are 0.
Summenhaeufigkeit SumHauf(const QVector<double>& werte, int klassen, double grenze);
// The percentile g of a table built by SumHauf.
double perzentil(const Summenhaeufigkeit& tabelle, double g);
