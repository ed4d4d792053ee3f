#include "editors/ui/editoren.h"
#include "editors/ui/aqs.h"
#include "editors/ui/bemerkungen.h"
#include "editors/ui/gangwerte.h"
#include "editors/ui/qgri.h"
#include "session/ui/hauptfenster.h"
#include "model/meldungen.h"
#include "model/prompt.h"

void Editoren_anschliessen(Hauptfenster& w)
{
    // The remarks editor lives as long as the main window and is reused for every showing.
    auto* bemerkungen = new TFo_Bemerkungen(w, &w);
    w.connectButton(w.bt_Bemerkung, [&w, bemerkungen] { BitBtnBemerkClick(w, *bemerkungen, w.modus() != Modus::Lesen); });
    w.connectItem(QStringLiteral("Berichte/Jahresübersicht der Bemerkungen"), [&w, bemerkungen] { Jahr1Click(w, *bemerkungen); });
    w.connectItem(QStringLiteral("Tagebuch/AQS-Werte eingeben"), [&w] { AQS_oeffnen(w, &w); });
    w.connectItem(QStringLiteral("Tagebuch/Schnelleingabe"), [&w] { Schnelleingabe_oeffnen(w, &w); });
    w.connectItem(QStringLiteral("Tagebuch/Ganglinien eingeben"), [&w] {
        const int index = w.currentIndex();
        if (index < 1) {
            w.prompt().message(QStringLiteral("Bitte wählen Sie zuerst einen Parameter in der Liste aus !"));
            return;
        }
        Ganglinien_eingeben(w, index, &w);
    });
    w.connectItem(QStringLiteral("Grafik/Ganglinie"), [&w] { StartGanglinie(w, &w); });
}
