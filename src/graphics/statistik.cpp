/*
 * Derives the weather key of a day and the single-value graphic's head: the curve's overall
 * figures plus the count, extremes and mean of its dry-weather days.
 */
#include "graphics/statistik.h"

#include "model/dayrecord.h"

#include <cmath>

namespace statistik {

namespace {
bool zaehlt(double v) { return v != kMissing && std::isfinite(v); }
}

int wetterschluessel(double parameter1)
{
    if (!std::isfinite(parameter1) || parameter1 == kMissing)
        return 0;
    // Truncation keeps the whole part: 2.9 gives 2 and −0.5 gives 0.
    const double k = std::trunc(parameter1);
    return (k >= 0 && k <= 7) ? static_cast<int>(k) : 0;
}

Kopfwerte kopfwerte(const QVector<double>& werte, const QVector<int>& wetter)
{
    Kopfwerte k;
    k.gesamt = ::Statistik(werte);
    double summe = 0.0;
    for (qsizetype i = 0; i < werte.size(); ++i) {
        const double v = werte[i];
        // Days beyond the end of wetter count as key 0, which is not dry.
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

} // namespace statistik
