#include "export/ui/exportmenue.h"

#include "export/textexport.h"
#include "export/ui/exp.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/datu.h"
#include "session/auswahl.h"
#include "session/ui/auswahlseite.h"
#include "session/ui/hauptfenster.h"

#include <QRadioButton>
#include <QTabWidget>

ExportMenue::ExportMenue(Hauptfenster& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("ExportMenue"));
    zeitraumWaehlen = [&w] { return zeitraumAbfragen(w.foDatum()); };
    zeigen = [](QDialog& d) { d.exec(); };
    w.connectItem(QStringLiteral("Tagebuch/Export (.TXT)"), [this] { Export1Click(); });
}

ExportMenue* ExportMenue::von(QObject* window)
{
    return window ? window->findChild<ExportMenue*>(QStringLiteral("ExportMenue"), Qt::FindDirectChildrenOnly) : nullptr;
}

void ExportMenue::Export1Click()
{
    try {
        Prompt& prompt = m_w.prompt();
        // Only the page "Auswahl" shows which values are selected for the export.
        int anzahl = 0;
        if (m_w.TabbedNotebook1->currentWidget() == m_w.PageAuswahl)
            anzahl = int(exportSpalten(m_w.katalog(), m_w.auswahl()).size());
        if (anzahl == 0) {
            prompt.message(QStringLiteral("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !\r\n") +
                           auswahl::hinweisOhneAuswahl(m_w.auswahl().gespeicherteNamen(Auswahl::Art::Export)));
            m_w.TabbedNotebook1->setCurrentWidget(m_w.PageAuswahl);
            if (AuswahlSeite* seite = m_w.auswahlSeite()) {
                seite->rbWahl[int(Auswahl::Art::Export)]->setChecked(true);
                seite->RgWahlClick();
            }
            return;
        }
        prompt.message(QStringLiteral("%1 Werte werden exportiert.\r\nWählen Sie im nächsten Dialog den Zeitraum.")
                           .arg(anzahl));
        const std::optional<Zeitraum> z = zeitraumWaehlen();
        if (!z)
            return;
        TFo_Export dlg(m_w, z->start(), z->end(), &m_w);
        zeigen(dlg);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Export1Click"));
    }
}

ExportMenue* Export_anschliessen(Hauptfenster& w)
{
    return new ExportMenue(w);
}
