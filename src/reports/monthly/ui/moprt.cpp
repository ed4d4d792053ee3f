/*
 * Runs the monthly report window on top of the base report window. The constructor adds a page
 * combo box and speed buttons to the base's tool panel. auswerten evaluates the month and fills
 * the box. The navigation slots change m_seite (0 is the overview, 1 to p are screen pages of
 * bildspalten columns) and m_modus, then call ansicht, which picks the matching printed page as
 * the current one and repaints. The base calls drawPage both for the screen sheet and for
 * printing. Monatsbericht_oeffnen sets the order: fetch the data, construct the window, run
 * auswerten before showing it, then offer to store the result.
 */
#include "reports/monthly/ui/moprt.h"

#include "reports/monthly/ui/fremd.h"

#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "reports/monthly/monatsluecken.h"
#include "serverlink/serverlink.h"
#include "session/monatsergebnis.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>

// Reads the month format and the pumping-station flag before any widget needs them. No evaluation
// runs here, so drawPage draws nothing until auswerten sets m_ausgewertet.
TFo_MoPrt::TFo_MoPrt(Arbeitsstand& stand, int month, int year, QWidget* parent)
    : ReportWindowBase(QStringLiteral("Monatsbericht"), parent), m_stand(stand), m_month(month), m_year(year)
{
    setObjectName(QStringLiteral("TFo_MoPrt"));
    setWindowTitle(QStringLiteral("Monatsbericht für %1 %2").arg(helpers::monthName(month)).arg(year));
    setPrompt(&stand.prompt());
    setFaceName(stand.einstellungen().programm.schriftart);
    // m_f is read once here; for each overview drawing, ansicht overwrites its two font sizes from
    // the same ini section.
    m_f = MonatsFormat::lesen(stand.tarologIni());
    m_pumpe = stand.anlagenwerte().pumpstation;

    // This window pages with its own combo box; the base's page buttons count printed pages.
    setOwnPaging(true);
    // Only the menu whose text is exactly "&Seite" is touched, and its entries stay disabled for
    // the window's lifetime.
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Seite"))
            for (QAction* sub : a->menu()->actions())
                sub->setEnabled(false);

    auto* label = new QLabel(QStringLiteral("Seite"), toolPanel());
    CB_Gruppe = new QComboBox(toolPanel());
    CB_Gruppe->setObjectName(QStringLiteral("CB_Gruppe"));
    CB_Gruppe->setToolTip(QStringLiteral("Wählen Sie \"Alle\", um den gesamten Monatsbericht zu drucken"));
    CB_Gruppe->setMinimumContentsLength(10);
    // Each button is parented to the tool panel, so Qt deletes it with the panel. Its object name
    // is what name lookups match, as the btDrucken loop below does.
    auto mk = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, toolPanel());
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // Speed buttons: the arrow on the button, the name in the tooltip, so the panel fits 1024 px.
    QPushButton* vor = mk(QStringLiteral("<"), "btVorherige");
    vor->setToolTip(QStringLiteral("Vorherige Seite"));
    QPushButton* nach = mk(QStringLiteral(">"), "btNaechste");
    nach->setToolTip(QStringLiteral("Nächste Seite"));
    for (QPushButton* b : {vor, nach})
        b->setFixedWidth(40);
    QPushButton* stat = mk(QStringLiteral("Statistik"), "btStatistik");
    QPushButton* einz = mk(QStringLiteral("Einzelwerte"), "btEinzelwerte");
    bt_Ansicht = mk(QStringLiteral("Ansicht"), "btAnsicht");
    QPushButton* alles = mk(QStringLiteral("Alles drucken"), "btAllesDrucken");
    QPushButton* zurueck = mk(QStringLiteral(" &Zurück"), "btZurueck");
    // The new widgets go into the base's horizontal row from position 2, in the listed order, and
    // the back button is appended at the end. If the panel's layout is not a QHBoxLayout, none of
    // them is placed in a layout.
    if (auto* row = qobject_cast<QHBoxLayout*>(toolPanel()->layout())) {
        int at = 2;
        for (QWidget* w : std::initializer_list<QWidget*>{label, CB_Gruppe, vor, nach, stat, einz, bt_Ansicht, alles})
            row->insertWidget(at++, w);
        row->addWidget(zurueck);
    }
    closeButton()->hide(); // " &Zurück" is this window's one close button
    connect(CB_Gruppe, &QComboBox::activated, this, &TFo_MoPrt::CB_GruppeChange);
    connect(vor, &QPushButton::clicked, this, &TFo_MoPrt::vorherigeSeite);
    connect(nach, &QPushButton::clicked, this, &TFo_MoPrt::naechsteSeite);
    connect(stat, &QPushButton::clicked, this, &TFo_MoPrt::statistik);
    connect(einz, &QPushButton::clicked, this, &TFo_MoPrt::einzelwerte);
    connect(bt_Ansicht, &QPushButton::clicked, this, &TFo_MoPrt::ansicht);
    connect(zurueck, &QPushButton::clicked, this, &QDialog::close);
    connect(alles, &QPushButton::clicked, this, &TFo_MoPrt::allesDrucken);
    // Only the base's button named btDrucken gets the tooltip saying it prints just the current
    // page.
    for (QPushButton* b : toolPanel()->findChildren<QPushButton*>())
        if (b->objectName() == QStringLiteral("btDrucken"))
            b->setToolTip(QStringLiteral("Nur die aktuelle Seite, sonst wählen Sie \"Alles\""));
    // The pages are laid out for landscape; a printer that cannot turn prints nothing of them.
    printer().setPageOrientation(QPageLayout::Landscape);
    // The orientation is checked after setting it; if the printer did not keep landscape, only the
    // whole-report button is disabled.
    if (printer().pageLayout().orientation() != QPageLayout::Landscape)
        alles->setEnabled(false);
    // Kept so that CB_GruppeChange can disable the button during a whole-report print run and
    // enable it again afterwards.
    m_alles = alles;

    // The stored place applies only when both stored sizes are positive; otherwise the window
    // keeps its default geometry. done() writes it back.
    const WindowPlace place = WindowPlace::read(stand.tarologIni(), objectName(), size());
    if (place.width > 0 && place.height > 0)
        setGeometry(place.left, place.top, place.width, place.height);

    ReportFormat rf;
    rf.schriftgroesse = m_f.schriftgroesse;
    rf.schriftgroesse2 = m_f.schriftgroesse2;
    rf.druckgroesse = m_f.druckgroesse;
    rf.skalierung = QString::number(m_f.skalierung);
    setReportFormat(rf);
}

// The order matters. The prompted decisions and the foreign selection feed monatAuswerten, its
// result m_a feeds MonatsSeiten::aus, and m_log is cleared first so it holds only this run's
// messages. Only after that does m_ausgewertet let drawPage draw.
void TFo_MoPrt::auswerten()
{
    MonatsEntscheidungen e = MonatsEntscheidungen::fragen(m_stand.prompt(), &m_stand.limitsIni(), Fenster::Monatsbericht,
                                                          m_month, m_year);
    e.fremdAuswahl = TFo_Fremd::auswahl(this);
    m_a = monatAuswerten(m_stand, m_month, m_year, Fenster::Monatsbericht, e);
    m_log.clear();
    m_s = MonatsSeiten::aus(m_stand, m_a, m_month, m_year, true, &m_log);
    m_s.skalierung = m_f.skalierung;
    m_ausgewertet = true;

    // "Übersicht" is listed only when the plant is not a pumping station; "Alle" and the page
    // numbers 1 to p are listed only when parameters are selected. A pumping station with no
    // selected parameters leaves the box empty.
    CB_Gruppe->clear();
    if (!m_pumpe)
        CB_Gruppe->addItem(QStringLiteral("Übersicht"));
    const int p = bildseiten();
    if (!m_s.auswahl.isEmpty()) {
        CB_Gruppe->addItem(QStringLiteral("Alle"));
        for (int k = 1; k <= p; ++k)
            CB_Gruppe->addItem(QString::number(k));
    }
    // m_seite starts on the overview. If a pumping station has no detail pages, it stays at 0, and
    // ansicht then shows an empty sheet, since drawPage skips the overview for pumps.
    CB_Gruppe->setCurrentIndex(0);
    m_seite = 0;
    // A pumping station has no overview: it opens on page 1.
    if (m_pumpe && p > 0)
        zeigeSeite(1);
    else
        ansicht();
}

// Below 1, the print size falls back to 4, the same default that ansicht uses for the overview.
int TFo_MoPrt::screenFontSize() const
{
    // The sheet is the paper page scaled: with the screen sizes the texts were twice as large on
    // the same geometry and ran into each other or off the sheet.
    return m_f.druckgroesse >= 1 ? m_f.druckgroesse : 4;
}

// Returns true and tells the user when nothing is selected; every navigation slot stops on true.
bool TFo_MoPrt::keineParameter()
{
    if (!m_s.auswahl.isEmpty())
        return false;
    m_stand.prompt().message(QStringLiteral("Sie haben keine Parameter ausgewählt !"));
    return true;
}

// Returns true and tells the user when the evaluation allows only the overview.
bool TFo_MoPrt::nurUebersicht()
{
    if (!m_a.nurUebersicht)
        return false;
    m_stand.prompt().message(QStringLiteral("Sie können nur die Übersicht anschauen !"));
    return true;
}

// When the wanted entry is absent (for example "Übersicht" for a pumping station), the box keeps
// its current selection.
void TFo_MoPrt::zeigeSeitenEintrag()
{
    const QString item = m_seite == 0 ? QStringLiteral("Übersicht") : QString::number(m_seite);
    const int i = CB_Gruppe->findText(item);
    if (i >= 0)
        CB_Gruppe->setCurrentIndex(i);
}

// Always resets the mode to single values, so paging away from the statistics view returns to
// Einzelwerte.
void TFo_MoPrt::zeigeSeite(int k)
{
    m_seite = k;
    m_modus = DetailModus::Einzelwerte;
    zeigeSeitenEintrag();
    ansicht();
}

// "Übersicht" passes even when only the overview may be shown; every other entry must first pass
// nurUebersicht.
void TFo_MoPrt::CB_GruppeChange(int item)
{
    const QString t = CB_Gruppe->itemText(item);
    if (t == QStringLiteral("Übersicht")) {
        m_seite = 0;
        ansicht();
        return;
    }
    if (nurUebersicht()) {
        // The box goes back to the page still shown.
        zeigeSeitenEintrag();
        return;
    }
    if (t == QStringLiteral("Alle")) {
        if (m_s.auswahl.isEmpty()) {
            m_stand.prompt().message(QStringLiteral("Keine Werte ausgewählt !"));
            return;
        }
        // The question counts the printed detail pages plus one overview page, except at a pumping
        // station. For example, q = 3 at a plant gives "4 Seiten".
        const int q = seitenAnzahl(int(m_s.auswahl.size()), m_f.druckspalten);
        if (!m_stand.prompt().question(QStringLiteral("Der gesamte Monatsbericht wird jetzt gedruckt.\r\n%1 Seiten mit %2 "
                                                      "Werten/Seite ?")
                                           .arg(q + (m_pumpe ? 0 : 1))
                                           .arg(m_f.druckspalten)))
            return;
        // The print run is synchronous; while it lasts, printerBusy reports busy and the
        // whole-report button stays disabled.
        m_drucken = true;
        if (m_alles)
            m_alles->setEnabled(false);
        // When the plant has an overview, printed page 1 is that overview, so printed page 3
        // reports "Seite 2 wird gedruckt.". At a pumping station, printed and detail numbers are
        // equal.
        const QString err = printPagesWithStatus(printer(), 1, pageCount(), [this](int page) {
            const int detail = m_pumpe ? page : page - 1;
            return detail == 0 ? QStringLiteral("Übersicht wird gedruckt.")
                               : QStringLiteral("Seite %1 wird gedruckt.").arg(detail);
        });
        m_drucken = false;
        if (m_alles)
            m_alles->setEnabled(true);
        if (!err.isEmpty())
            m_stand.prompt().message(QStringLiteral("Fehler beim Druckbefehl !"));
        return;
    }
    // Any other entry is taken as a page number. toInt gives 0 for text that is not a number,
    // which fails the range check and disables "Ansicht".
    const int k = t.toInt();
    if (m_s.auswahl.isEmpty())
        return;
    const bool gueltig = k >= 1 && k <= bildseiten();
    bt_Ansicht->setEnabled(gueltig);
    if (gueltig)
        zeigeSeite(k);
}

// True, with a message, only while CB_GruppeChange prints the whole report.
bool TFo_MoPrt::printerBusy() const
{
    if (m_drucken)
        m_stand.prompt().message(QStringLiteral("Drucker belegt !"));
    return m_drucken;
}

// Goes through the combo path, so "Alles drucken" gets the same question and print run as choosing
// "Alle". When "Alle" is missing, the message says which of the two reasons applies.
void TFo_MoPrt::allesDrucken()
{
    const int i = CB_Gruppe->findText(QStringLiteral("Alle"));
    if (i < 0) {
        m_stand.prompt().message(m_a.nurUebersicht ? QStringLiteral("Sie können nur die Übersicht anschauen !")
                                                   : QStringLiteral("Keine Werte ausgewählt !"));
        return;
    }
    CB_Gruppe->setCurrentIndex(i);
    CB_GruppeChange(i);
}

// Pages 2 to p step back by one; the overview, page 1 and any out-of-range page go to 1. With p =
// 3: 3→2, 1→1, 0→1.
void TFo_MoPrt::vorherigeSeite()
{
    if (keineParameter() || nurUebersicht())
        return;
    const int p = bildseiten();
    zeigeSeite(m_seite >= 2 && m_seite <= p ? m_seite - 1 : 1);
}

// Pages 0 to p-1 step forward and page p wraps to 1. With p = 3: 0→1, 2→3, 3→1.
void TFo_MoPrt::naechsteSeite()
{
    if (keineParameter() || nurUebersicht())
        return;
    const int p = bildseiten();
    zeigeSeite(m_seite >= 0 && m_seite < p ? m_seite + 1 : 1);
}

// Keeps the current detail page and only switches the mode; from the overview it goes to page 1.
void TFo_MoPrt::statistik()
{
    if (keineParameter() || nurUebersicht())
        return;
    m_modus = DetailModus::Statistik;
    if (m_seite == 0)
        m_seite = 1;
    zeigeSeitenEintrag();
    ansicht();
}

// Same as statistik, but switches to single values.
void TFo_MoPrt::einzelwerte()
{
    if (keineParameter() || nurUebersicht())
        return;
    m_modus = DetailModus::Einzelwerte;
    if (m_seite == 0)
        m_seite = 1;
    zeigeSeitenEintrag();
    ansicht();
}

void TFo_MoPrt::ansicht()
{
    if (m_seite == 0) {
        // Each drawing of the overview takes the two sizes afresh, with the overview's own
        // defaults; the window goes on with them.
        const IniFile& ini = m_stand.tarologIni();
        const auto groesse = [&](const char* key, int def) {
            const int v = ini.readInteger(QStringLiteral("Monatsbericht"), QString::fromLatin1(key), def);
            // Values outside 1 to 255 take the default, so a stored 0 or 300 for Schriftgroesse
            // gives 8.
            return v >= 1 && v <= 255 ? v : def;
        };
        m_f.schriftgroesse = groesse("Schriftgroesse", 8);
        m_f.druckgroesse = groesse("Druckgroesse", 4);
        ReportFormat rf = reportFormat();
        rf.schriftgroesse = m_f.schriftgroesse;
        rf.druckgroesse = m_f.druckgroesse;
        setReportFormat(rf);
    }
    // The printed page that starts with the current screen page's first column is the page
    // "Drucken" and "Als PDF speichern" offer as the current one.
    if (m_seite >= 1) {
        // Example: bildspalten 10, druckspalten 25, screen page 3. The first column is 21, the
        // printed detail page is 20/25+1 = 1, and the overview adds one, giving printed page 2.
        const int first = m_f.bildspalten * (m_seite - 1) + 1;
        setCurrentPage((first - 1) / m_f.druckspalten + 1 + (m_pumpe ? 0 : 1));
    } else {
        setCurrentPage(1);
    }
    // Before the sheet exists, nothing is repainted.
    if (sheet())
        sheet()->update();
}

// Covers three cases: printing the page on screen (the page argument is not used), printing a
// numbered page through gedruckteSeiteZeichnen, and drawing the screen sheet.
void TFo_MoPrt::drawPage(PageCanvas& canvas, int page, bool printing)
{
    if (!m_ausgewertet)
        return;
    // Copied into the page data on every call, so both the screen and paper follow the base's
    // current background setting.
    m_s.weisserHintergrund = whiteBackground();
    if (printing && printingCurrentPage()) {
        // The page on screen on paper: the overview, or a printed page of "Druckspalten"
        // columns from the screen page's first column, in mode both.
        if (m_seite == 0) {
            if (!m_pumpe)
                gedruckteSeiteZeichnen(canvas, 1, m_s, m_f, false);
            return;
        }
        const int first = m_f.bildspalten * (m_seite - 1) + 1;
        // On paper, the screen page's first column starts a block of druckspalten columns, drawn
        // in mode Beide whatever m_modus is.
        Details_2(canvas, true, m_s, first, first + m_f.druckspalten - 1, DetailModus::Beide, m_seite, bildseiten());
        return;
    }
    if (printing) {
        gedruckteSeiteZeichnen(canvas, page, m_s, m_f, m_pumpe);
        return;
    }
    // The sheet shows the paper layout: the overview and the screen page's columns as they print.
    if (m_seite == 0) {
        // An evaluation error leaves the window without an overview.
        if (!m_pumpe && !m_a.fehler)
            Monats_Uebersicht(canvas, true, m_s);
        return;
    }
    const int first = m_f.bildspalten * (m_seite - 1) + 1;
    // The message waits until the sheet is painted: a dialog inside a paint event paints again.
    if (!Details_2(canvas, true, m_s, first, first + m_f.bildspalten - 1, m_modus, m_seite, bildseiten()))
        QTimer::singleShot(0, this, [this] { m_stand.prompt().message(QStringLiteral("Monatsbericht : Fehler 1 !")); });
}

// Writes the current position and size under the window's object name before the base closes the
// dialog.
void TFo_MoPrt::done(int result)
{
    WindowPlace place;
    place.left = x();
    place.top = y();
    place.width = width();
    place.height = height();
    place.write(m_stand.tarologIni(), objectName());
    ReportWindowBase::done(result);
}

void TFo_MoPrt::keyPressEvent(QKeyEvent* e)
{
    // Page Up / Page Down page like the speed buttons, wherever the focus is in the panel.
    if (e->key() == Qt::Key_PageDown) {
        naechsteSeite();
        return;
    }
    if (e->key() == Qt::Key_PageUp) {
        vorherigeSeite();
        return;
    }
    // Every other key keeps the base's handling.
    ReportWindowBase::keyPressEvent(e);
}

// Returns false only when the user declines a running month or the month data cannot be fetched.
// Once the window has opened, it returns true whether or not anything was stored.
bool Monatsbericht_oeffnen(Arbeitsstand& stand, QWidget* parent, const std::function<void(TFo_MoPrt&)>& showWindow)
{
    const QDate tag = stand.workingDate();
    const int month = tag.month(), year = tag.year();
    ServerLink& link = stand.link();
    Prompt& prompt = stand.prompt();
    // A month whose days are still being entered would only be found incomplete.
    if (const QString laeuft = monatLaeuftNoch(month, year, QDate::currentDate());
        !laeuft.isEmpty() && !prompt.question(laeuft + QStringLiteral("\r\n\r\n") + kTrotzdemAuswerten))
        return false;
    // A non-empty text from monatsdatenHolen counts as failure. The result of zusatzparameterHolen
    // is not checked.
    if (!monatsdatenHolen(stand, month, year).isEmpty()) {
        prompt.message(QStringLiteral("Monatsdaten konnten nicht gelesen werden !"));
        return false;
    }
    zusatzparameterHolen(link);

    // The window lives on the stack, so its evaluation can be read after exec returns and before
    // it is destroyed.
    TFo_MoPrt w(stand, month, year, parent);
    w.auswerten();
    if (showWindow)
        showWindow(w);
    else
        w.exec();

    const MonatsAuswertung& a = w.auswertung();
    // Storing is offered only for a new, finished evaluation. On failure, a message is shown only
    // when the save returned error text.
    if (a.neu && a.beendet && prompt.question(QStringLiteral("Neuen Monatsbericht speichern ?"))) {
        QString error;
        const auto r = monatsbericht::speichern(stand, month, year, a.ergebnis, a.motxt, &error);
        if (r == monatsbericht::SpeichernErgebnis::Fehlgeschlagen && !error.isEmpty())
            prompt.message(error);
    }
    return true;
}
