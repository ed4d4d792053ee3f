/*
 * Hooks every feature into the main window by calling each feature's own hook-up function, in
 * turn, on the same window.
 */
#include "app/menues.h"

#include "comparison/ui/vergleichsmenue.h"
#include "editors/ui/editoren.h"
#include "export/ui/exportmenue.h"
#include "graphics/ui/grafikmenue.h"
#include "regulatory/ui/berichtsmenue.h"
#include "reports/annual/ui/jahresmenue.h"
#include "reports/monthly/ui/monatsmenue.h"
#include "reports/period/ui/periodenmenue.h"
#include "session/ui/hauptfenster.h"

void menuesAnschliessen(Hauptfenster& w)
{
    // If one of these calls throws, the calls after it do not run, so the features listed later
    // stay unhooked.
    Monatsbericht_anschliessen(w);
    Perioden_anschliessen(w);
    Export_anschliessen(w);
    Jahresbericht_anschliessen(w);
    Grafik_anschliessen(w);
    Editoren_anschliessen(w);
    Vergleich_anschliessen(w);
    Eigenkontrolle_anschliessen(w);
}
