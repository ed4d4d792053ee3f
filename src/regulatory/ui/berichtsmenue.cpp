/*
 * Registers the report and settings menu paths on the main window, and each handler opens its
 * window through fensterZeigen with the session prompt. The Rheinland-Pfalz item and
 * "Eigenüberwachung Online" share one handler. The lambdas hold w and stand by reference, so both
 * must outlive the connections.
 */
#include "regulatory/ui/berichtsmenue.h"

#include "regulatory/ui/eigenueberwachung.h"
#include "regulatory/ui/ekvo.h"
#include "session/ui/hauptfenster.h"

void Eigenkontrolle_anschliessen(Hauptfenster& w)
{
    Arbeitsstand& stand = w.stand();
    QWidget* parent = w.fenster();
    w.anschliessen(QStringLiteral("Berichte/Eigenkontrollverordnung/Hessen"), [&w, &stand, parent] {
        fensterZeigen(stand.prompt(), [&] { ekvoBerichtZeigen(stand, w.anlagenName(), parent); });
    });
    const auto online = [&stand, parent] { fensterZeigen(stand.prompt(), [&] { eigenueberwachungZeigen(stand, parent); }); };
    w.anschliessen(QStringLiteral("Berichte/Eigenkontrollverordnung/Rheinland-Pfalz"), online);
    w.anschliessen(QStringLiteral("Berichte/Eigenüberwachung Online"), online);
    w.anschliessen(QStringLiteral("Einstellungen/Berichte/Eigenkontrollbericht/Hessen"),
                   [&stand, parent] { fensterZeigen(stand.prompt(), [&] { ekvoEinstellen(stand, parent); }); });
}
