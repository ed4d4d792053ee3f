/*
 * Registers the monthly report actions with the main window. The button and "Einzelner Monat"
 * share one handler that opens a single-month report, "Tabelle" runs the year-table window
 * modally, and the settings item goes through monatsberichtEinstellen. All lambdas capture stand
 * by reference, so the Arbeitsstand must outlive these hooks.
 */
#include "reports/monthly/ui/monatsmenue.h"

#include "session/ui/hauptfenster.h"
#include "reports/monthly/ui/monatsberichte.h"
#include "reports/monthly/ui/monbereinstell.h"
#include "reports/monthly/ui/moprt.h"
#include "reports/monthly/monatsoptionen.h"

void Monatsbericht_anschliessen(Hauptfenster& w)
{
    Arbeitsstand& stand = w.stand();
    QWidget* parent = w.fenster();
    auto bericht = [&stand, parent] { Monatsbericht_oeffnen(stand, parent); };
    w.anschliessen(Hauptfenster::kKnopfMonatsbericht, bericht);
    w.anschliessen(QStringLiteral("Berichte/Monatsbericht/Einzelner Monat"), bericht);
    w.anschliessen(QStringLiteral("Berichte/Monatsbericht/Tabelle"), [&stand, parent] {
        TFo_Monatsberichte dlg(stand, parent);
        dlg.exec();
    });
    w.anschliessen(QStringLiteral("Einstellungen/Berichte/Monatsbericht"), [&stand, parent] {
        // The settings dialog is built only when monatsberichtEinstellen calls this inner lambda.
        monatsberichtEinstellen(stand, [&] {
            TFo_MonBerEinstell dlg(stand.katalog(), stand.rollen(), stand.limitsIni(), parent, &stand.prompt());
            dlg.exec();
        });
    });
}
