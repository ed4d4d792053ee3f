/*
 * Connects the main window's commands for statistics, daily protocol and blank forms to handlers
 * that ask for dates, run the reports and show or print them. The object is a child of the main
 * window's widget, so von finds it again and it is destroyed with the window. The constructor
 * fills function members with the interactive steps for choosing dates, showing a dialog and
 * printing forms. The handlers go only through these members. Each handler catches any exception
 * and reports it with its own fixed message.
 */
#include "reports/period/ui/periodenmenue.h"

#include "session/arbeitsstand.h"
#include "session/auswahl.h"
#include "session/ui/hauptfenster.h"
#include "model/catalogue.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/datu.h"
#include "model/ui/sdat.h"
#include "output/ui/reportwindow.h"
#include "reports/period/periodpdf.h"
#include "reports/period/ui/stat.h"
#include "reports/period/ui/taprt.h"
#include "serverlink/serverlink.h"
#include "model/ui/wartecursor.h"

#include <QPrintDialog>
#include <QPrinter>

PeriodenMenue::PeriodenMenue(Hauptfenster& w) : QObject(w.fenster()), m_w(w), m_stand(w.stand())
{
    setObjectName(QStringLiteral("PeriodenMenue"));
    zeitraumWaehlen = [&w] { return zeitraumAbfragen(w.foDatum()); };
    // Yields the start date and the number of days, or nothing when the dialog is missing or was
    // cancelled.
    startdatumWaehlen = [&w]() -> std::optional<std::pair<QDate, int>> {
        TFo_SDat* d = w.foSDat();
        if (!d)
            return std::nullopt;
        d->showPrintPanel(true);
        d->exec();
        if (d->cancelled())
            return std::nullopt;
        return std::make_pair(d->zeitraum().start(), d->days());
    };
    zeigen = [](QDialog& d) { d.exec(); };
    formulareDrucken = [this](const PageRoutine& seite, int seiten, int fontSize) -> QString {
        QPrinter& pr = ReportWindowBase::printer();
        pr.setPageOrientation(QPageLayout::Landscape);
        QPrintDialog dlg(&pr, m_w.fenster());
        dlg.setWindowTitle(QStringLiteral("Tagesformulare drucken"));
        // Cancelling the print dialog returns an empty string, the same as success, so the caller
        // shows no message.
        if (dlg.exec() != QDialog::Accepted)
            return QString();
        CanvasSetup setup;
        setup.fontSize = fontSize;
        return renderPages(pr, 1, seiten, seite, setup);
    };

    // Each button and its menu entry run the same handler.
    w.anschliessen(Hauptfenster::kKnopfStatistik, [this] { StatistikClick(); });
    w.anschliessen(QStringLiteral("Berichte/Statistik"), [this] { StatistikClick(); });
    w.anschliessen(Hauptfenster::kKnopfTagesprotokoll, [this] { M_Tagesprotokoll1Click(); });
    w.anschliessen(QStringLiteral("Berichte/Tagesprotokoll"), [this] { M_Tagesprotokoll1Click(); });
    w.anschliessen(QStringLiteral("Vordrucke/Tagesprotokoll"), [this] { VordruckClick(); });
}

PeriodenMenue* PeriodenMenue::von(QObject* window)
{
    // Only direct children are searched, which is where the constructor places the object; a null
    // window gives null.
    return window ? window->findChild<PeriodenMenue*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void PeriodenMenue::StatistikClick()
{
    try {
        const std::optional<Zeitraum> z = zeitraumWaehlen();
        if (!z)
            return;
        const QDate von = z->start(), bis = z->end();
        // The busy cursor is also switched off in the catch block, so an exception during the run
        // does not leave it on.
        helpers::busyCursorOn();
        StatistikLauf l = statistikErstellen(m_stand, von, bis);
        helpers::busyCursorOff();
        if (l.linkFehler < 0) {
            m_stand.prompt().message(QStringLiteral("Monate_Lesen : Fehler = %1").arg(l.linkFehler), QString(),
                                     Prompt::Icon::Warning);
            return;
        }
        if (l.ergebnis.zeilen.isEmpty()) {
            m_stand.prompt().message(QStringLiteral("Sie haben keine Parameter ausgewählt !"));
            return;
        }
        // The result is moved into the window, so l.ergebnis is not used after this line.
        TFo_Stat w(m_stand, std::move(l.ergebnis), l.einstellungen, anlagenZeile(m_stand), m_w.fenster());
        zeigen(w);
    } catch (...) {
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! Statistik1Click"));
    }
}

void PeriodenMenue::M_Tagesprotokoll1Click()
{
    try {
        TFo_TaPrt w(m_stand, m_w.tagesdaten(), m_stand.workingDate(), anlagenZeile(m_stand), m_w.fenster());
        zeigen(w);
        // After the window closes, the focus goes back to the main window's day list.
        m_w.tageslisteFokussieren();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! M_Tagesprotokoll1Click"));
    }
}

void PeriodenMenue::VordruckClick()
{
    try {
        Prompt& prompt = m_stand.prompt();
        prompt.message(QStringLiteral("Leere Tagesformulare werden für Sie gedruckt.\r\nWählen Sie im nächsten Dialog "
                                      "das Startdatum und die Anzahl."));
        const auto wahl = startdatumWaehlen();
        // A cancelled dialog or a count below one prints nothing.
        if (!wahl || wahl->second < 1)
            return;
        const QList<StatZeile> items = Statistik_Anzahl(m_stand.katalog(), m_stand.auswahl().marks);
        if (items.isEmpty()) {
            prompt.message(QStringLiteral("Sie haben keine Parameter ausgewählt !"));
            return;
        }
        // Fewer rows than visible parameters means a partial selection, which the user has to
        // confirm.
        if (items.size() < m_stand.katalog().visibleCount() &&
            !prompt.question(QStringLiteral("Sie haben nicht alle Parameter ausgewählt. Trotzdem drucken ?")))
            return;
        const VordruckEinstellungen einst = VordruckEinstellungen::read(m_stand.tarologIni());
        // The settings are written straight back, so the INI keeps the clamped values that this
        // print uses.
        einst.write(m_stand.tarologIni());
        const QList<VdEintrag> layout = vordruckLayout(items, einst);
        // This is at least 1, since every layout has its title on page 0, so the division and
        // remainder below are defined.
        const int proFormular = vordruckSeitenzahl(layout);
        const QDate start = wahl->first;
        const QString zeile = anlagenZeile(m_stand);
        const ParameterCatalogue& katalog = m_stand.katalog();
        const QString err = formulareDrucken(
            [&](PageCanvas& c, int p) {
                Vordruck_zeichnen(c, layout, (p - 1) % proFormular, items, katalog,
                                  start.addDays((p - 1) / proFormular), zeile, einst);
            },
            wahl->second * proFormular, einst.druckgroesse);
        // A failure is passed to MeldungInfo and also shown through the prompt.
        if (!err.isEmpty()) {
            MeldungInfo(err);
            prompt.message(err, QString(), Prompt::Icon::Warning);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Vordruck1Click"));
    }
}

PeriodenMenue* Perioden_anschliessen(Hauptfenster& w)
{
    // The constructor makes the main window's widget the parent, and that widget owns the object.
    return new PeriodenMenue(w);
}
