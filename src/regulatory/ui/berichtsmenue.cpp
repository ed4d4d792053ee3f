#include "regulatory/ui/berichtsmenue.h"

#include "comparison/ui/leistung.h"
#include "logbook/arbeitsstand.h"
#include "logbook/ui/U1.h"
#include "model/prompt.h"
#include "regulatory/ui/eigenueberwachung.h"
#include "regulatory/ui/ekvo.h"

#include <QComboBox>
#include <new>

namespace {

// A window that cannot be created is reported instead of taking the program down.
template <typename F>
void fenster(Arbeitsstand& stand, F&& zeigen)
{
    try {
        zeigen();
    } catch (const std::bad_alloc&) {
        stand.prompt().message(QStringLiteral("Kann das Fenster nicht erzeugen !\r\nBitte benachrichtigen Sie Venmarel Systems."),
                               QString(), Prompt::Icon::Critical);
    }
}

} // namespace

void vergleichUndEigenkontrolleAnschliessen(TForm1Layout& w, Arbeitsstand& stand)
{
    const QString lv = QStringLiteral("Berichte/Leistungsvergleich KA-Nachbarschaften/");
    w.connectItem(lv + QStringLiteral("Alte Version (nur Ausdruck)"), [&w, &stand] {
        fenster(stand, [&] {
            TFo_Leist dlg(stand, &w);
            dlg.exec();
        });
    });
    w.connectItem(lv + QStringLiteral("Neue Version mit Voransicht"), [&w, &stand] {
        fenster(stand, [&] {
            TFo_Leistung_LL dlg(stand, &w);
            dlg.exec();
        });
    });
    w.connectItem(QStringLiteral("Berichte/Eigenkontrollverordnung/Hessen"), [&w, &stand] {
        fenster(stand, [&] {
            const QString anlage = w.lb_Subanlage ? w.lb_Subanlage->currentText() : QString();
            ekvoBerichtZeigen(stand, anlage, &w);
        });
    });
    const auto online = [&w, &stand] { fenster(stand, [&] { eigenueberwachungZeigen(stand, &w); }); };
    w.connectItem(QStringLiteral("Berichte/Eigenkontrollverordnung/Rheinland-Pfalz"), online);
    w.connectItem(QStringLiteral("Berichte/Eigenüberwachung Online"), online);
    w.connectItem(QStringLiteral("Einstellungen/Berichte/Eigenkontrollbericht/Hessen"),
                  [&w, &stand] { fenster(stand, [&] { ekvoEinstellen(stand, &w); }); });
}
