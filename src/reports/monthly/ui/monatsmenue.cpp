#include "reports/monthly/ui/monatsmenue.h"

#include "logbook/ui/tform1.h"
#include "reports/monthly/ui/monatsberichte.h"
#include "reports/monthly/ui/moprt.h"

void Monatsbericht_anschliessen(TForm1& w)
{
    auto bericht = [&w] { Monatsbericht_oeffnen(w, &w); };
    w.connectButton(w.bt_Monatsbericht, bericht);
    w.connectItem(QStringLiteral("Berichte/Monatsbericht/Einzelner Monat"), bericht);
    w.connectItem(QStringLiteral("Berichte/Monatsbericht/Tabelle"), [&w] {
        TFo_Monatsberichte dlg(w, &w);
        dlg.exec();
    });
}
