/*
 * Wires the main window's "Tagebuch/Export (.TXT)" entry to a check-then-dialog flow. A click
 * counts the export columns of the current selection. With none, it sends the operator to the
 * selection page; otherwise it asks for a period and shows the export dialog for it. Both operator
 * steps run through the replaceable function members set in the constructor.
 */
#include "export/ui/exportmenue.h"

#include "export/textexport.h"
#include "export/ui/exp.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/datu.h"
#include "session/auswahl.h"
#include "session/ui/hauptfenster.h"

ExportMenue::ExportMenue(Hauptfenster& w) : QObject(w.fenster()), m_w(w)
{
    // von() finds the instance by this exact name, as a direct child of the window.
    setObjectName(QStringLiteral("ExportMenue"));
    zeitraumWaehlen = [&w] { return zeitraumAbfragen(w.foDatum()); };
    zeigen = [](QDialog& d) { d.exec(); };
    w.anschliessen(QStringLiteral("Tagebuch/Export (.TXT)"), [this] { Export1Click(); });
}

ExportMenue* ExportMenue::von(QObject* window)
{
    return window ? window->findChild<ExportMenue*>(QStringLiteral("ExportMenue"), Qt::FindDirectChildrenOnly) : nullptr;
}

void ExportMenue::Export1Click()
{
    try {
        Arbeitsstand& stand = m_w.stand();
        Prompt& prompt = stand.prompt();
        // Only the page "Auswahl" shows which values are selected for the export.
        int anzahl = 0;
        // While the selection page is hidden the count stays 0, so the click ends in the hint and
        // opens that page.
        if (m_w.auswahlGezeigt())
            anzahl = int(exportSpalten(stand.katalog(), stand.auswahl()).size());
        if (anzahl == 0) {
            prompt.message(QStringLiteral("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !\r\n") +
                           auswahl::hinweisOhneAuswahl(stand.auswahl().gespeicherteNamen(Auswahl::Art::Export)));
            m_w.auswahlZeigen(Auswahl::Art::Export);
            return;
        }
        prompt.message(QStringLiteral("%1 Werte werden exportiert.\r\nWählen Sie im nächsten Dialog den Zeitraum.")
                           .arg(anzahl));
        const std::optional<Zeitraum> z = zeitraumWaehlen();
        if (!z)
            return;
        TFo_Export dlg(stand, z->start(), z->end(), m_w.fenster());
        zeigen(dlg);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Export1Click"));
    }
}

ExportMenue* Export_anschliessen(Hauptfenster& w)
{
    return new ExportMenue(w);
}
