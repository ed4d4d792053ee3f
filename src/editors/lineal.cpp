/*
 * Converts the indents of a paragraph between the text control's margins, the ruler's whole-point
 * indents and the marker pixel positions.
 */
#include "editors/lineal.h"

#include <cmath>

namespace lineal {

Marken marken(const Einzuege& e, int breite)
{
    // Example: erste 30, links 15 and rechts 0 at width 500 give markers at 42, 62 and 486.
    // Converted back, (42−2)·3/4 gives 30, (62−2)·3/4−30 gives 15, and (500−6−486)·3/4−6 gives 0.
    return Marken{e.erste * 4 / 3 + 2, (e.links + e.erste) * 4 / 3 + 2, breite - 6 - (e.rechts + 6) * 4 / 3};
}

Einzuege einzuege(const Marken& m, int breite)
{
    Einzuege e;
    e.erste = (m.erste - 2) * 3 / 4;
    e.links = (m.links - 2) * 3 / 4 - e.erste;
    e.rechts = (breite - 6 - m.rechts) * 3 / 4 - 6;
    return e;
}

Einzuege ausAbsatz(double linkerRand, double ersteZeile, double rechterRand)
{
    Einzuege e;
    e.erste = int(std::lround(linkerRand + ersteZeile));
    e.links = int(std::lround(-ersteZeile));
    e.rechts = int(std::lround(rechterRand));
    return e;
}

void inAbsatz(const Einzuege& e, double& linkerRand, double& ersteZeile, double& rechterRand)
{
    linkerRand = e.erste + e.links;
    ersteZeile = -e.links;
    rechterRand = e.rechts;
}

} // namespace lineal
