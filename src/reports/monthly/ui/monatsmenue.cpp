#include "reports/monthly/ui/monatsmenue.h"

#include "session/ui/hauptfenster.h"
#include "reports/monthly/ui/monatsberichte.h"
#include "reports/monthly/ui/monbereinstell.h"
#include "reports/monthly/ui/moprt.h"
#include "reports/monthly/monatsoptionen.h"

void Monatsbericht_anschliessen(Hauptfenster& w)
{
    auto bericht = [&w] { Monatsbericht_oeffnen(w, &w); };
    w.connectButton(w.bt_Monatsbericht, bericht);
    w.connectItem(QStringLiteral("Berichte/Monatsbericht/Einzelner Monat"), bericht);
    w.connectItem(QStringLiteral("Berichte/Monatsbericht/Tabelle"), [&w] {
        TFo_Monatsberichte dlg(w, &w);
        dlg.exec();
    });
    w.connectItem(QStringLiteral("Einstellungen/Berichte/Monatsbericht"), [&w] {
        monatsberichtEinstellen(w, [&] {
            TFo_MonBerEinstell dlg(w.katalog(), w.rollen(), w.limitsIni(), &w, &w.prompt());
            dlg.exec();
        });
    });
}
