#include "calc/sumhauf.h"

#include "model/dayrecord.h"

#include <cmath>

Grundstatistik Statistik(const QVector<double>& werte)
{
    Grundstatistik s;
    for (double v : werte) {
        if (isMissing(v) || !std::isfinite(v))
            continue;
        // The first value sets both ends: the fixed start values would hide a series that lies
        // wholly above 30000 or below −9999.
        if (s.anzahl == 0 || v < s.minimum)
            s.minimum = v;
        if (s.anzahl == 0 || v > s.maximum)
            s.maximum = v;
        s.summe += v;
        ++s.anzahl;
    }
    if (s.anzahl == 0)
        return s;
    s.mittel = s.summe / s.anzahl;
    double abw = 0.0, verschoben = 0.0;
    for (double v : werte) {
        if (isMissing(v) || !std::isfinite(v))
            continue;
        abw += std::fabs(s.mittel - v);
        verschoben += v - s.minimum;
    }
    s.mittlereAbweichung = abw / s.anzahl;
    s.verschobeneSumme = s.minimum < 0.0 ? verschoben : s.summe;
    return s;
}

double perzentil(const Summenhaeufigkeit& t, double g)
{
    if (t.gezaehlt == 0 || t.prozent.isEmpty())
        return 0.0;
    // Point -1 of the polygon is (0 %, minimum): a percentile inside the first class lies between
    // the minimum and the first bound instead of being lost.
    auto punkt = [&](int k) -> std::pair<double, double> {
        if (k < 0)
            return {0.0, t.basis.minimum};
        return {t.prozent[k], t.obergrenze[k]};
    };
    double ergebnis = 0.0;
    bool gefunden = false;
    for (int k = -1; k + 1 < t.prozent.size(); ++k) {
        const auto [p0, x0] = punkt(k);
        const auto [p1, x1] = punkt(k + 1);
        if (!(p0 <= g && g <= p1))
            continue;
        // A flat stretch at exactly g: the percentile is where it was reached.
        ergebnis = p1 > p0 ? x0 + (g - p0) * (x1 - x0) / (p1 - p0) : x0;
        gefunden = true;
    }
    return gefunden ? ergebnis : 0.0;
}

Summenhaeufigkeit SumHauf(const QVector<double>& werte, int klassen, double grenze)
{
    Summenhaeufigkeit t;
    t.basis = Statistik(werte);
    klassen = std::max(klassen, 1);
    if (t.basis.anzahl == 0)
        return t;
    const double min = t.basis.minimum;
    const double max = t.basis.maximum;
    const double step = (max - min) / klassen;
    t.obergrenze.resize(klassen);
    t.anzahl.fill(0, klassen);
    for (int k = 0; k < klassen; ++k)
        t.obergrenze[k] = min + (k + 1) * step;
    t.obergrenze[klassen - 1] = max;
    for (double v : werte) {
        if (isMissing(v) || !std::isfinite(v))
            continue;
        int k = 0;
        while (k < klassen - 1 && t.obergrenze[k] < v)
            ++k;
        ++t.anzahl[k];
        ++t.gezaehlt;
    }
    t.kumuliert.resize(klassen);
    t.prozent.resize(klassen);
    int sum = 0;
    for (int k = 0; k < klassen; ++k) {
        sum += t.anzahl[k];
        t.kumuliert[k] = sum;
        t.prozent[k] = double(sum) / t.gezaehlt * 100.0;
    }
    t.p50 = perzentil(t, 50.0);
    t.pOben = perzentil(t, grenze);
    return t;
}
