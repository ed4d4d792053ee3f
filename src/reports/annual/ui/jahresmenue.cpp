/*
 * Connects the annual report entries of the main window to three runs and carries them out. The
 * report and export runs first prepare the working date's year under a busy cursor, then open
 * their window modally, and after it closes they may store the year's statistics; a failed store
 * is reported through the prompt. The overview run only hands the working year and the report
 * engine to its dialog. In the report and export runs any exception turns the busy cursor off and
 * shows a fixed error text instead of leaving the menu handler.
 */
#include "reports/annual/ui/jahresmenue.h"

#include "reports/annual/ui/jahrexport.h"
#include "session/ui/hauptfenster.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "output/ui/reporthost.h"
#include "reports/annual/ui/jahrdruckll.h"
#include "reports/annual/ui/prt4.h"

namespace jahresbericht {

namespace {

// Only the Fehlgeschlagen result shows the error text; every other result of speichern passes
// without a message.
void speichernMitMeldung(Arbeitsstand& stand, int jahr, const YearStatistics& s)
{
    QString error;
    if (speichern(stand, jahr, s, &error) == SpeichernErgebnis::Fehlgeschlagen)
        stand.prompt().message(error);
}

} // namespace

void berichtOeffnen(Arbeitsstand& stand, QWidget* parent)
{
    try {
        const int jahr = stand.workingDate().year();
        helpers::busyCursorOn();
        // The replace question is passed into the preparation, so v.speichernBestaetigt can
        // already hold the operator's consent by the time the window closes.
        const Vorbereitung v = Jahresbericht_vorbereiten(stand, jahr, stand.prompt(), jahresbericht::ersetzenFragen(stand.prompt()));
        helpers::busyCursorOff();
        // Without a usable year file the report window does not open at all, whereas the export
        // run opens its window anyway so that another year can be chosen there.
        if (!v.jahresdateiOk)
            return;
        TFo_PRT4 dlg(stand, parent);
        dlg.setFaceName(stand.einstellungen().programm.schriftart);
        // The window is shown even when the evaluation failed, but ok then keeps the year from
        // being stored.
        const bool ok = dlg.vorbereiten(jahr, v);
        dlg.exec();
        // Storing a new year may need a log-on: the operator is asked first, as in the export
        // window, instead of meeting the log-on dialog unannounced. Replacing a stored year was
        // agreed (with the log-on) before the window opened.
        if (ok && v.speichernErlaubt
            && (v.speichernBestaetigt || stand.prompt().question(QStringLiteral("Bericht jetzt speichern?"))))
            speichernMitMeldung(stand, jahr, dlg.auswertung().summen);
    } catch (...) {
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! Jahresbericht1Click"));
    }
}

void exportOeffnen(Arbeitsstand& stand, QWidget* parent)
{
    try {
        const int jahr = stand.workingDate().year();
        helpers::busyCursorOn();
        const Vorbereitung v = Jahresbericht_vorbereiten(stand, jahr, stand.prompt(), jahresbericht::ersetzenFragen(stand.prompt()));
        helpers::busyCursorOff();
        TFo_JahrExport dlg(stand, parent);
        dlg.setVorbereitung(jahr, v);
        dlg.exec();
        // The statistics exist only after "Bericht erstellen" succeeded in the window, and they
        // are stored under dlg.jahr() and with the window's last preparation, which differ from
        // the working year when the operator picked another year.
        const auto& s = dlg.jahresstatistik();
        if (s && dlg.vorbereitung().speichernErlaubt && stand.prompt().question(QStringLiteral("Bericht jetzt speichern?"))) {
            MeldungInfo(QStringLiteral("Jahresbericht wird gespeichert."));
            speichernMitMeldung(stand, dlg.jahr(), *s);
        }
    } catch (...) {
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! JahresberichtalsExcelExport1Click"));
    }
}

void uebersichtOeffnen(Arbeitsstand& stand, QWidget* parent)
{
    TFo_JahrDruckLL dlg(stand, reportEngine(), parent);
    dlg.setJahr(stand.workingDate().year());
    dlg.exec();
}

} // namespace jahresbericht

void Jahresbericht_anschliessen(Hauptfenster& w)
{
    Arbeitsstand& stand = w.stand();
    QWidget* parent = w.fenster();
    // stand is captured by reference, so it must outlive every entry connected here; the same
    // lambda serves the menu item and the button, so both start the identical run.
    const auto bericht = [&stand, parent] { jahresbericht::berichtOeffnen(stand, parent); };
    w.anschliessen(QStringLiteral("Berichte/Jahresbericht"), bericht);
    w.anschliessen(Hauptfenster::kKnopfJahresbericht, bericht);
    w.anschliessen(QStringLiteral("Berichte/Jahresbericht als Excel-Export"),
                   [&stand, parent] { jahresbericht::exportOeffnen(stand, parent); });
    w.anschliessen(Hauptfenster::kKnopfJahresuebersicht, [&stand, parent] { jahresbericht::uebersichtOeffnen(stand, parent); });
}
