#include "comparison/ui/vergleichsmenue.h"

#include "comparison/ui/leistung.h"
#include "session/ui/hauptfenster.h"

void Vergleich_anschliessen(Hauptfenster& w)
{
    const QString lv = QStringLiteral("Berichte/Leistungsvergleich KA-Nachbarschaften/");
    w.connectItem(lv + QStringLiteral("Alte Version (nur Ausdruck)"), [&w] {
        fensterZeigen(w.prompt(), [&] {
            TFo_Leist dlg(w, &w);
            dlg.exec();
        });
    });
    w.connectItem(lv + QStringLiteral("Neue Version mit Voransicht"), [&w] {
        fensterZeigen(w.prompt(), [&] {
            TFo_Leistung_LL dlg(w, &w);
            dlg.exec();
        });
    });
}
