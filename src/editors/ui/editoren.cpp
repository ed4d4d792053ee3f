/*
 * Hooks the side editors into the main window's button and menu items. One remarks editor is
 * created here with the main window as its parent and shared by the remarks button and the yearly
 * overview. The AQS, quick-entry, hydrograph-values and hydrograph-viewer entries each capture the
 * state and parent and open their own window on each call.
 */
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
    Arbeitsstand& stand = w.stand();
    QWidget* parent = w.fenster();
    auto* bemerkungen = new TFo_Bemerkungen(stand, parent);
    // Editing is allowed in every main-window mode except read mode, checked anew at each click.
    w.anschliessen(Hauptfenster::kKnopfBemerkung,
                   [&w, &stand, bemerkungen] { BitBtnBemerkClick(stand, *bemerkungen, w.modus() != Modus::Lesen); });
    w.anschliessen(QStringLiteral("Berichte/Jahresübersicht der Bemerkungen"),
                   [&stand, bemerkungen] { Jahr1Click(stand, *bemerkungen); });
    w.anschliessen(QStringLiteral("Tagebuch/AQS-Werte eingeben"), [&stand, parent] { AQS_oeffnen(stand, parent); });
    w.anschliessen(QStringLiteral("Tagebuch/Schnelleingabe"), [&stand, parent] { Schnelleingabe_oeffnen(stand, parent); });
    w.anschliessen(QStringLiteral("Tagebuch/Ganglinien eingeben"), [&w, &stand, parent] {
        const int index = w.currentIndex();
        // An index below 1 means no parameter is chosen in the list, so the catalogue lookup is
        // only reached with index 1 or more.
        if (index < 1) {
            stand.prompt().message(QStringLiteral("Bitte wählen Sie zuerst einen Parameter in der Liste aus !"));
            return;
        }
        Ganglinien_eingeben(stand, index, parent);
    });
    w.anschliessen(QStringLiteral("Grafik/Ganglinie"), [&stand, parent] { StartGanglinie(stand, parent); });
}
