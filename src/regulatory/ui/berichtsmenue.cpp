#include "regulatory/ui/berichtsmenue.h"

#include "regulatory/ui/eigenueberwachung.h"
#include "regulatory/ui/ekvo.h"
#include "session/ui/hauptfenster.h"

#include <QComboBox>

void Eigenkontrolle_anschliessen(Hauptfenster& w)
{
    w.connectItem(QStringLiteral("Berichte/Eigenkontrollverordnung/Hessen"), [&w] {
        fensterZeigen(w.prompt(), [&] {
            const QString anlage = w.lb_Subanlage ? w.lb_Subanlage->currentText() : QString();
            ekvoBerichtZeigen(w, anlage, &w);
        });
    });
    const auto online = [&w] { fensterZeigen(w.prompt(), [&] { eigenueberwachungZeigen(w, &w); }); };
    w.connectItem(QStringLiteral("Berichte/Eigenkontrollverordnung/Rheinland-Pfalz"), online);
    w.connectItem(QStringLiteral("Berichte/Eigenüberwachung Online"), online);
    w.connectItem(QStringLiteral("Einstellungen/Berichte/Eigenkontrollbericht/Hessen"),
                  [&w] { fensterZeigen(w.prompt(), [&] { ekvoEinstellen(w, &w); }); });
}
