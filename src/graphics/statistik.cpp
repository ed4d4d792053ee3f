#include "graphics/statistik.h"

#include "model/dayrecord.h"

#include <cmath>

namespace statistik {

namespace {
bool zaehlt(double v) { return v != kMissing && std::isfinite(v); }
}

Grundwerte Statistik(const QVector<double>& werte)
{
    Grundwerte g;
    // The first value sets minimum and maximum: an inflow of 40000 m³ must not report the
    // starting value 30000 as its minimum.
    for (double v : werte) {
        if (!zaehlt(v))
            continue;
        if (g.anzahl == 0) {
            g.minimum = v;
            g.maximum = v;
        } else {
            g.minimum = std::min(g.minimum, v);
            g.maximum = std::max(g.maximum, v);
        }
        ++g.anzahl;
        g.summe += v;
    }
    if (g.anzahl == 0)
        return g;
    g.mittel = g.summe / g.anzahl;
    double abw = 0.0;
    double versch = 0.0;
    for (double v : werte) {
        if (!zaehlt(v))
            continue;
        abw += std::fabs(g.mittel - v);
        versch += v - g.minimum;
    }
    g.mittlereAbweichung = abw / g.anzahl;
    g.summeVerschoben = g.minimum < 0 ? versch : g.summe;
    return g;
}

int wetterschluessel(double parameter1)
{
    if (!std::isfinite(parameter1) || parameter1 == kMissing)
        return 0;
    const double k = std::trunc(parameter1);
    return (k >= 0 && k <= 7) ? static_cast<int>(k) : 0;
}

Kopfwerte kopfwerte(const QVector<double>& werte, const QVector<int>& wetter)
{
    Kopfwerte k;
    k.gesamt = Statistik(werte);
    double summe = 0.0;
    for (qsizetype i = 0; i < werte.size(); ++i) {
        const double v = werte[i];
        if (!zaehlt(v) || !trockenwetter(i < wetter.size() ? wetter[i] : 0))
            continue;
        if (k.twAnzahl == 0) {
            k.twMaximum = v;
            k.twMinimum = v;
        } else {
            k.twMaximum = std::max(k.twMaximum, v);
            k.twMinimum = std::min(k.twMinimum, v);
        }
        ++k.twAnzahl;
        summe += v;
    }
    if (k.twAnzahl > 0)
        k.twMittel = summe / k.twAnzahl;
    return k;
}

double percentil(const SummenTabelle& t, double p)
{
    double r = 0.0;
    const qsizetype n = t.prozent.size();
    for (qsizetype k = 0; k + 1 < n; ++k) {
        const double p0 = t.prozent[k];
        const double p1 = t.prozent[k + 1];
        if (p0 <= p && p <= p1) {
            // A later enclosing pair replaces an earlier one; a flat pair gives 0.
            r = (p1 == p0) ? 0.0 : t.grenze[k] + (p - p0) * (t.grenze[k + 1] - t.grenze[k]) / (p1 - p0);
        }
    }
    return r;
}

SummenTabelle SumHauf(const QVector<double>& werte, int intervalle, double grenzeProzent)
{
    SummenTabelle t;
    const int K = std::max(1, intervalle);
    t.stat = Statistik(werte);
    t.grenze.fill(0.0, K);
    t.anzahl.fill(0, K);
    t.summe.fill(0, K);
    t.prozent.fill(0.0, K);
    if (t.stat.leer())
        return t;
    const double mn = t.stat.minimum;
    const double mx = t.stat.maximum;
    const double step = (mx - mn) / K;
    for (int k = 0; k < K; ++k)
        t.grenze[k] = mn + (k + 1) * step;
    t.grenze[K - 1] = mx; // no rounding may leave the maximum above the last bound
    for (double v : werte) {
        if (!zaehlt(v))
            continue;
        int k = 0;
        while (k < K - 1 && t.grenze[k] < v)
            ++k;
        ++t.anzahl[k];
        ++t.gezaehlt;
    }
    int s = 0;
    for (int k = 0; k < K; ++k) {
        s += t.anzahl[k];
        t.summe[k] = s;
        t.prozent[k] = 100.0 * s / t.gezaehlt;
    }
    t.wertBeiGrenze = percentil(t, grenzeProzent);
    t.p50 = percentil(t, 50.0);
    return t;
}

} // namespace statistik
