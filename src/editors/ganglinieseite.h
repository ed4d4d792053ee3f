#pragma once
// The page of the hydrograph viewer: one series, value over time, on the logical page.
#include "editors/gangwerte.h"

class PageCanvas;

namespace ganglinie {

void Ganglinie_Seite(PageCanvas& canvas, const Reihe& reihe, const QString& dateiname);

} // namespace ganglinie
