/*
 * Turns the Skalierung text into a positive factor (1.0 when unusable) and divides the screen font
 * size keys by it.
 */
#include "output/reportformat.h"

#include <cmath>

double ReportFormat::scaling() const
{
    QString t = Skalierung.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !(v > 0.0) || !std::isfinite(v))
        return 1.0;
    return v;
}

int ReportFormat::screenFontSize(bool tablePage, bool* ok) const
{
    const int size = tablePage ? Schriftgroesse2 : Schriftgroesse;
    // Example: Schriftgroesse 7 and Skalierung "2,0" give round(3.5) = 4.
    const double scaled = std::round(size / scaling());
    if (scaled < 1.0 || scaled > 100.0) {
        if (ok)
            *ok = false;
        return size;
    }
    if (ok)
        *ok = true;
    return static_cast<int>(scaled);
}
