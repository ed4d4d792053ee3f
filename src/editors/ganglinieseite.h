#pragma once
// The page of the hydrograph viewer: one series, value over time, on the logical page.
#include "editors/gangwerte.h"

class PageCanvas;

namespace ganglinie {

// The marks of the time axis from t0 to t1: the step is chosen from the span (5 minutes … 6 hours
// within three days, whole days beyond) so that a short series gets labels too, marks lie on
// whole multiples of the step and inside the span. `uhrzeit` tells whether they are labelled with
// the time of day or with the date.
struct Zeitmarken {
    QList<QDateTime> marken;
    qint64 schrittSekunden = 0;
    bool uhrzeit = true;
};
Zeitmarken zeitmarken(const QDateTime& t0, const QDateTime& t1);

void Ganglinie_Seite(PageCanvas& canvas, const Reihe& reihe, const QString& dateiname);

} // namespace ganglinie
