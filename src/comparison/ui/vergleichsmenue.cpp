/*
 * Adds two menu entries under the same report path: one opens the old printing window and the
 * other the preview window. Each runs through fensterZeigen as a modal dialog that lives on the
 * stack.
 */
#include "comparison/ui/vergleichsmenue.h"

#include "comparison/ui/leistung.h"
#include "session/ui/hauptfenster.h"

void Vergleich_anschliessen(Hauptfenster& w)
{
    const QString lv = QStringLiteral("Berichte/Leistungsvergleich KA-Nachbarschaften/");
    w.anschliessen(lv + QStringLiteral("Alte Version (nur Ausdruck)"), [&w] {
        fensterZeigen(w.stand().prompt(), [&] {
            TFo_Leist dlg(w.stand(), w.fenster());
            dlg.exec();
        });
    });
    w.anschliessen(lv + QStringLiteral("Neue Version mit Voransicht"), [&w] {
        fensterZeigen(w.stand().prompt(), [&] {
            TFo_Leistung_LL dlg(w.stand(), w.fenster());
            dlg.exec();
        });
    });
}
