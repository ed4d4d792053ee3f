// The day view of the logbook window: fetching and showing a day, modes, navigation, entry.
#include "logbook/eingabe.h"
#include "model/numtext.h"
#include "logbook/ui/tform1.h"
#include "calc/ueberwachung.h"
#include "model/meldungen.h"
#include "model/prompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {
const QString kSpeichernFrage = QStringLiteral("Änderungen speichern ?");
} // namespace

// ------------------------------------------------------------------------------------------------
// Lines and labels

QStringList TForm1::aliasTexte(int index) const
{
    // The alias texts come from one LIMITS.INI entry per index, [Textausgabe] Alias_{index}, and
    // eingabe::aliasTexte turns that single string into the list.
    return eingabe::aliasTexte(
        m_limitsIni->readString(QStringLiteral("Textausgabe"), QStringLiteral("Alias_%1").arg(index)));
}

// Builds one day-list line as name, three spaces, the value right-justified to 14 characters,
// three spaces and the unit. The value is an alias text when the parameter has aliases, otherwise
// the catalogue's display text.
QString TForm1::zeile(int index, double value) const
{
    const ParameterDef& d = m_catalogue.byIndex(index);
    QString text;
    // The alias entry is read only for parameters flagged hasAlias. An empty alias list falls back
    // to the catalogue's ordinary number formatting.
    const QStringList alias = d.hasAlias ? aliasTexte(index) : QStringList();
    if (!alias.isEmpty())
        text = eingabe::aliasAnzeige(alias, value);
    else
        text = m_catalogue.displayValue(index, value);
    // An empty value text, such as a missing value, becomes ten spaces, so the unit still lines up
    // after the right-justified field.
    if (text.isEmpty())
        text = QString(10, QLatin1Char(' '));
    return d.name + QStringLiteral("   ") + text.rightJustified(14) + QStringLiteral("   ") + d.unit;
}

// Derives the current index and group from m_row and updates the group combo and the two panels.
// Display positions are 1-based, so row 0 is display position 1.
void TForm1::Refresh_Anzeige()
{
    try {
        m_index = m_catalogue.indexAtDisplay(m_row + 1);
        m_group = m_catalogue.groupOf(m_index);
        const int item = Such_LGrInd();
        // Such_LGrInd returns 0 when the group is not in the combo's order, and the combo is then
        // left unchanged. The signal blocker keeps the change from reaching CB_GruppeChange, which
        // would move the row again.
        if (item > 0) {
            const QSignalBlocker block(CB_Gruppe);
            CB_Gruppe->setCurrentIndex(item - 1);
        }
        Panel_Gruppe->setText(QStringLiteral("Gruppe %1").arg(m_group));
        Panel_Index->setText(QStringLiteral("Wert %1").arg(m_index));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Refresh_Anzeige"));
    }
}

// Returns the group's 1-based place in the catalogue's group order, or 0 when it is absent. For
// example, with order {4, 7, 9} and group 7, indexOf gives 1 and the result is 2.
int TForm1::Such_LGrInd() const
{
    const QList<int>& order = m_catalogue.groupOrder();
    const int k = order.indexOf(m_group);
    return k < 0 ? 0 : k + 1;
}

// Finds the first display position (1-based) whose parameter belongs to m_group. When no visible
// parameter is in that group, the result is 1, the top of the list.
int TForm1::Such_Linx() const
{
    for (int p = 1; p <= m_catalogue.visibleCount(); ++p)
        if (m_catalogue.groupOf(m_catalogue.indexAtDisplay(p)) == m_group)
            return p;
    return 1;
}

// Every programmatic row change goes through here. The row is clamped into the list, the list's
// own selection signal is blocked, and the index, group and panels follow through Refresh_Anzeige.
// An empty list leaves everything untouched.
void TForm1::selectRow(int row)
{
    if (Messnam->count() == 0)
        return;
    row = std::clamp(row, 0, Messnam->count() - 1);
    m_row = row;
    const QSignalBlocker block(Messnam);
    Messnam->setCurrentRow(row);
    Refresh_Anzeige();
}

// ------------------------------------------------------------------------------------------------
// Fetching and building the list

void TForm1::Lies_und_aktualisiere_ListBox()
{
    try {
        // A positive m_position selects that display position as the new row. KalenderClick sets
        // m_position to 0, so the row the operator was on is kept across the change of day.
        if (m_position > 0) {
            m_index = m_catalogue.indexAtDisplay(m_position);
            m_group = m_catalogue.groupOf(m_index);
            m_row = m_position - 1;
        }
        Messnam->clear();
        // The link is told the day first; the record and the day before it, which the formulas
        // need, are then read together.
        m_link.setCurrentDay(m_date);
        // The day before the first one is not in the logbook; the formulas then see it as missing.
        const Ergebnis<TagMitVortag> gelesen = m_link.tagMitVortagLesen(m_date);
        // When the read fails the list stays empty and m_tag, m_vortag and the record number keep
        // the previous day's contents. Only the panels show question marks.
        if (!gelesen.ok) {
            Panel_Date->setText(QStringLiteral("?????????"));
            Panel_Satz->setText(QStringLiteral("?"));
            m_prompt->message(QStringLiteral("Fehler in der Datenkontinuität !\r\nKeinen Datensatz mit diesem Datum gefunden."),
                              QStringLiteral("Suche nach Datensatz"), Prompt::Icon::Warning);
            return;
        }
        m_tag = gelesen.wert.tag;
        m_vortag = gelesen.wert.vortag;
        m_satznummer = gelesen.wert.nummer;
        Panel_Satz->setText(QStringLiteral("Datensatz Nr.%1").arg(m_satznummer));
        const std::optional<QDate> d = m_tag.date();
        if (d && d->isValid())
            Panel_Date->setText(QLocale(QLocale::German, QLocale::Germany).toString(*d, QStringLiteral("dd. MMMM yyyy")));
        else
            Panel_Date->setText(QStringLiteral("Fehlerhaftes Datumsformat in den Daten !"));

        // A locked day shows GESPERRT in blue whatever the mode is. For an unlocked day, the label
        // set by setModus is restored from m_modusText and m_modusColor, or from the mode itself
        // if these were never set.
        if (m_tag.isLocked()) {
            setModusLabel(QStringLiteral("Modus : GESPERRT"), QColor(Qt::blue));
            m_locked = true;
        } else {
            setModusLabel(m_modusText.isEmpty() ? modusText(m_modus) : m_modusText,
                          m_modusColor.isValid() ? m_modusColor : modusColor(m_modus));
            m_locked = false;
        }
        Display_New();
        selectRow(m_row);
        TabbedNotebook1->setCurrentWidget(Panel5);
        selectRow(m_row);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Lies_und_aktualisiere_ListBox"));
    }
}

// Rebuilds the whole list from m_tag, keeping the selected row and the scroll position. In a
// change or new-entry mode the formulas are evaluated into m_tag first, so calculated rows show
// current values.
void TForm1::Display_New()
{
    try {
        const int row = m_row;
        // The rows stay where the operator sees them: a click that took a typed value over lands
        // on the row it was aimed at.
        const int oben = Messnam->verticalScrollBar()->value();
        Messnam->clear();
        DayRecord& heute = m_tag;
        const bool rechnen = m_modus != Modus::Lesen;
        if (rechnen)
            formel::berechneTag(heute, m_vortag, m_formeln, m_prompt, 3);
        const QList<int>& order = m_catalogue.groupOrder();
        for (int p = 1; p <= m_catalogue.visibleCount(); ++p) {
            const int index = m_catalogue.indexAtDisplay(p);
            if (rechnen)
                formel::Berechnung(heute, m_vortag, m_formeln, index, m_prompt);
            auto* item = new QListWidgetItem(zeile(index, heute.param(index)));
            const int k = order.indexOf(m_catalogue.groupOf(index));
            // BlockRole is the group's 1-based place in the group order, used by the list's
            // delegate. A group missing from the order is drawn as block 1.
            item->setData(MessnamDelegate::BlockRole, k < 0 ? 1 : k + 1);
            Messnam->addItem(item);
        }
        // The layout is forced before the scroll bar is set back, so the old value applies to the
        // new rows rather than to an empty list.
        Messnam->doItemsLayout();
        Messnam->verticalScrollBar()->setValue(oben);
        selectRow(row);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Display_New"));
    }
}

// Restarts on the first display position and row 0, then fetches the day when the link is
// initialised. The panel, the row-count setting and the enabled state are updated even when the
// day is not fetched.
void TForm1::Lies_und_Init()
{
    try {
        m_position = 1;
        m_row = 0;
        if (m_catalogue.visibleCount() > 0) {
            m_index = m_catalogue.indexAtDisplay(1);
            m_group = m_catalogue.groupOf(m_index);
        }
        if (m_link.initialised())
            Lies_und_aktualisiere_ListBox();
        Panel2->setVisible(true);
        Refresh_Anzeige();
        listboxZeilenMerken();
        setEnabledForMode();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Lies_und_Init"));
    }
}

void TForm1::setEnabledForMode()
{
    // Any mode other than Lesen counts as editing. The right-mouse popup works only in Lesen and
    // only when its settings action exists and is checked.
    const bool editing = m_modus != Modus::Lesen;
    setEditState(editing);
    QAction* rm = action(QStringLiteral("Einstellungen/Grundeinstellungen/Rechte Maustaste benutzen"));
    PopupFenster->setEnabled(!editing && rm && rm->isChecked());
}

// ------------------------------------------------------------------------------------------------
// Modes

bool TForm1::speichern()
{
    // Only what the operator sees is sent: the current day's record as it stands.
    if (!m_link.tagSchreiben(m_tag, m_date).ok) {
        // On a refused write the operator is told the date, and the caller gets false. m_changed
        // is left as it was, so callers can keep the values and offer the save again.
        m_prompt->message(QStringLiteral("Der Datensatz vom %1 wurde nicht gespeichert !")
                              .arg(m_date.toString(QStringLiteral("dd.MM.yyyy"))),
                          QString(), Prompt::Icon::Critical);
        return false;
    }
    return true;
}

// When the day is locked, unchanged, or the operator answers no, the changes are dropped and
// m_changed is cleared. Only an accepted offer whose save fails returns false and leaves m_changed
// set.
bool TForm1::aenderungenAnbieten()
{
    if (!m_locked && m_changed && m_prompt->question(kSpeichernFrage)) {
        if (!speichern())
            return false; // stays marked so the next offer asks again
    }
    m_changed = false;
    return true;
}

// Stores the mode's text and colour beside the mode, so a later day fetch can restore the label
// after a locked day has shown GESPERRT.
void TForm1::setModus(Modus m)
{
    m_modus = m;
    m_modusText = modusText(m);
    m_modusColor = modusColor(m);
    setModusLabel(m_modusText, m_modusColor);
}

// Returns to read mode: pending changes are saved or offered, the inactivity count and timer are
// reset, the buttons are set for reading, and the day is fetched anew from the first row.
void TForm1::Lesen1Click()
{
    try {
        TabbedNotebook1->setEnabled(true);
        // Chosen from the menu the field keeps the focus: a value typed there is taken first.
        // Not by the inactivity switch: nobody is there to read a refusal.
        if (!m_autoSwitch && !getipptenWertNehmen())
            return;
        // On the inactivity switch the save happens without a question. m_autoSwitch is cleared
        // before the save, so a refused save leaves the mode, and the next timer tick sets it
        // again and retries.
        if (m_changed) {
            // A save the server refused keeps the mode and the values; the operator (or the next
            // timer round) tries again instead of the day being fetched anew over them.
            if (m_autoSwitch) {
                m_autoSwitch = false;
                if (!speichern())
                    return;
                MeldungZeit(QStringLiteral("Automatische Umschaltung in den Lesen-Modus !"));
            } else if (m_prompt->question(kSpeichernFrage)) {
                if (!speichern())
                    return;
            }
        }
        // From here the day is replaced by Lies_und_Init. Any change not saved above, including
        // one the operator declined, is discarded.
        m_changed = false;
        Timer_Modus->stop();
        m_count = 0;
        m_autoSwitch = false;
        lbcnt->setText(QStringLiteral("0"));
        Messnam->setToolTip(QString());
        T_Messwert->setEnabled(false);
        bt_Lesen->setEnabled(false);
        bt_Aendern->setEnabled(true);
        bt_Neueingabe->setEnabled(true);
        m_neueingabe = false;
        setModus(Modus::Lesen);
        Lies_und_Init();
        if (TabbedNotebook1->currentWidget() == Panel5)
            Messnam->setFocus();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Lesen1Click"));
    }
}

// Aendern1Click and Neueingabe1Click only wrap bearbeitenBeginnen so that an exception ends in a
// message instead of leaving the handler.
void TForm1::Aendern1Click()
{
    try {
        bearbeitenBeginnen(Modus::Aendern);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Aendern1Click"));
    }
}

void TForm1::Neueingabe1Click()
{
    try {
        bearbeitenBeginnen(Modus::Neueingabe);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Neueingabe1Click"));
    }
}

// Change and new entry start alike; new entry proposes "0", starts on the first row and keeps
// " Ändern" available instead of " Neueingabe".
void TForm1::bearbeitenBeginnen(Modus modus)
{
    // The order matters: pending changes are offered before the right is checked, and the mode
    // changes only when a user is logged in. Without a log-on, the mode, buttons and timer stay as
    // they were.
    const bool neu = modus == Modus::Neueingabe;
    m_count = 0;
    if (neu)
        T_Messwert->setText(QStringLiteral("0"));
    TabbedNotebook1->setEnabled(true);
    if (!aenderungenAnbieten())
        return;
    if (!rechtPruefen(rechte::MesswerteEingeben))
        return;
    m_changed = false;
    if (!neu)
        m_neueingabe = false;
    // In new entry the " Ändern" button stays enabled and " Neueingabe" is disabled; in change
    // mode it is the other way round. Lesen is enabled in both.
    if (m_link.loggedIn()) {
        bt_Lesen->setEnabled(true);
        bt_Aendern->setEnabled(neu);
        bt_Neueingabe->setEnabled(!neu);
        if (neu)
            m_neueingabe = true;
        Messnam->setToolTip(QStringLiteral(
            "Doppel-Klick mit der Maustaste oder <Eingabe>-Taste, um in das Eingabefeld zu gelangen .."));
        setModus(modus);
        T_Messwert->setEnabled(true);
        Lies_und_Init();
        if (neu)
            selectRow(0);
        // The inactivity timer starts counting toward the automatic switch back to Lesen, which
        // Timer_ModusTimer performs.
        Timer_Modus->start();
    }
    if (TabbedNotebook1->currentWidget() == Panel5)
        Messnam->setFocus();
}

void TForm1::BitBt_SpeiClick()
{
    try {
        // The question is asked even when nothing changed; then nothing is sent. A locked day is
        // never saved from here. A refused save keeps m_changed so the values can be saved later.
        if (!m_locked && m_prompt->question(kSpeichernFrage)) {
            if (m_changed && !speichern()) {
                Messnam->setFocus();
                return;
            }
        }
        m_changed = false;
        Messnam->setFocus();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! BitBt_SpeiClick"));
    }
}

// Each tick counts one unit of inactivity. Every handler that sees operator activity resets
// m_count to 0. For example, with aendernTimeout 5 the sixth quiet tick switches to Lesen.
void TForm1::Timer_ModusTimer()
{
    // While a request waits for its reply the switch could neither save nor read the day: the
    // entry would be thrown away. This tick is left out; the next one acts.
    if (m_link.busy())
        return;
    try {
        ++m_count;
        lbcnt->setText(QString::number(m_count));
        if (m_count > m_settings.programm.aendernTimeout) {
            // Not while a question is open either: the handler waiting for its answer would go on
            // with a day that was saved and fetched anew under its feet. The next tick tries again.
            if (QApplication::activeModalWidget())
                return;
            // The count is reset and the switch is marked as automatic before Lesen1Click, which
            // then saves without asking and skips taking a typed value.
            m_count = 0;
            m_autoSwitch = true;
            Lesen1Click();
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Timer_ModusTimer"));
    }
}

// ------------------------------------------------------------------------------------------------
// Navigation

void TForm1::SpeedButton1Click()
{
    try {
        // Moving back from the first day of the logbook stays on that day and says so. The
        // calendar's signal is blocked so that KalenderClick runs exactly once, below.
        QDate d = m_date.addDays(-1);
        if (m_link.firstDay().isValid() && d < m_link.firstDay()) {
            d = m_link.firstDay();
            m_prompt->message(QStringLiteral("Erster Datensatz."), QStringLiteral("Daten lesen"), Prompt::Icon::Information);
        }
        {
            const QSignalBlocker block(Kalender);
            Kalender->setSelectedDate(d);
        }
        KalenderClick();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! SpeedButton1Click"));
    }
}

void TForm1::SpeedButton2Click()
{
    try {
        // Moving forward is clamped to the last day without a message. An invalid lastDay means no
        // upper limit is applied.
        QDate d = m_date.addDays(1);
        if (m_link.lastDay().isValid() && d > m_link.lastDay())
            d = m_link.lastDay();
        {
            const QSignalBlocker block(Kalender);
            Kalender->setSelectedDate(d);
        }
        KalenderClick();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! SpeedButton2Click"));
    }
}

// Changes the shown day to the calendar's date. A typed but unconfirmed value is taken first,
// pending changes are offered, the date is clamped to the logbook range, and the day is fetched
// keeping the current row.
void TForm1::KalenderClick()
{
    try {
        // "<", ">" and the menu take no focus from the entry field: a value typed there and not
        // confirmed goes with its day instead of being emptied away.
        if (Kalender->selectedDate() != m_date && !getipptenWertNehmen()) {
            const QSignalBlocker block(Kalender);
            Kalender->setSelectedDate(m_date);
            return;
        }
        // The field is emptied even when the date is unchanged, so a click on the same day
        // discards any text that was not taken.
        T_Messwert->clear();
        T_Messwert->setModified(false);
        QDate d = Kalender->selectedDate();
        if (d == m_date)
            return;
        m_count = 0;
        const int row = m_row;
        // The row is saved before the offer because the offer's dialogs and save could move it. It
        // is written back after the date is set.
        if (!aenderungenAnbieten()) {
            // The operator's values are still unsaved: stay on their day.
            const QSignalBlocker block(Kalender);
            Kalender->setSelectedDate(m_date);
            return;
        }
        // Clamping happens after the offer, so the calendar is corrected to the day actually
        // fetched. For example, a date before firstDay fetches firstDay.
        if (m_link.firstDay().isValid() && d < m_link.firstDay())
            d = m_link.firstDay();
        if (m_link.lastDay().isValid() && d > m_link.lastDay())
            d = m_link.lastDay();
        {
            const QSignalBlocker block(Kalender);
            Kalender->setSelectedDate(d);
        }
        m_date = d;
        m_row = row;
        // With m_position at 0, Lies_und_aktualisiere_ListBox keeps m_row instead of resetting it
        // to a display position.
        m_position = 0; // keep the row the operator is on
        if (m_link.initialised())
            Lies_und_aktualisiere_ListBox();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler im Kalender. Bitte benachrichtigen Sie Venmarel Systems !"));
    }
}

// Removes the calendar panel's highlight, then treats leaving the calendar like a click on it.
void TForm1::KalenderExit()
{
    entmarkieren(Panel2);
    KalenderClick();
    // A day the operator did not leave (unsaved values kept) must not stay selected beside them.
    if (Kalender->selectedDate() != m_date) {
        const QSignalBlocker block(Kalender);
        Kalender->setSelectedDate(m_date);
    }
}

// Combo items are 0-based while groupAtCombo counts from 1. The row jumps to the group's first
// parameter; Such_Linx is 1-based, so 1 is subtracted.
void TForm1::CB_GruppeChange(int item)
{
    try {
        m_count = 0;
        m_group = m_catalogue.groupAtCombo(item + 1);
        selectRow(Such_Linx() - 1);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CB_GruppeChange"));
    }
}

// Handles navigation keys in the day list. Each key counts as activity. Enter opens the row for
// editing outside Lesen, and Left and Right change the day while keeping the row number.
void TForm1::MessnamKeyDown(int key)
{
    try {
        m_count = 0;
        // A page is what the list shows now; the window may have been resized since the count was stored.
        const int seite = sichtbareZeilen();
        const int vorher = m_row;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_modus != Modus::Lesen)
                openRowForEditing();
            break;
        case Qt::Key_PageUp:
            selectRow(std::max(0, m_row - seite));
            break;
        case Qt::Key_PageDown:
            selectRow(std::min(Messnam->count() - 1, m_row + seite));
            break;
        case Qt::Key_Up:
            selectRow(m_row - 1);
            break;
        case Qt::Key_Down:
            selectRow(m_row + 1);
            break;
        case Qt::Key_Home:
            selectRow(0);
            break;
        case Qt::Key_End:
            selectRow(Messnam->count() - 1);
            break;
        // The row is remembered because a change of day rebuilds the list; it is selected again
        // afterwards. selectRow clamps it if the new list is shorter.
        case Qt::Key_Left: {
            const int row = m_row;
            SpeedButton1Click();
            selectRow(row);
            break;
        }
        case Qt::Key_Right: {
            const int row = m_row;
            SpeedButton2Click();
            selectRow(row);
            break;
        }
        default:
            break;
        }
        // Only vertical moves that actually changed the row refill the entry field. A change of
        // day or Enter leaves the field as those paths set it.
        if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Return && key != Qt::Key_Enter
            && m_row != vorher)
            feldZurZeile();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! MessnamKeyDown"));
    }
}

// A click takes the list's current row, or row 0 when none is selected, and refills the entry
// field for it.
void TForm1::MessnamClick()
{
    try {
        m_count = 0;
        m_row = std::max(0, Messnam->currentRow());
        Refresh_Anzeige();
        feldZurZeile();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! MessnamClick"));
    }
}

// The entry field and the key values belong to the highlighted row: whatever moved the row (a
// click, a key, typing a name), a following Enter stores the field into that row's parameter.
void TForm1::feldZurZeile()
{
    // Outside Lesen, a row with a formula shows the formula's body instead of its value, so the
    // operator sees why it cannot be typed.
    lb_Alias->setVisible(false);
    T_Messwert->clear();
    if (Messnam->count() == 0)
        return;
    if (m_modus != Modus::Lesen && m_formeln.hatFormel(m_index))
        T_Messwert->setText(m_formeln.rumpf(m_index));
    else
        T_Messwert->setText(m_catalogue.displayValue(m_index, m_tag.param(m_index)));
}

// Falls back to the stored [Hauptform] ListboxZeilen while the list is hidden or has no rows to
// measure. Both results are at least 1.
int TForm1::sichtbareZeilen() const
{
    const int rowHeight = Messnam->count() > 0 ? Messnam->sizeHintForRow(0) : 0;
    if (!Messnam->isVisible() || rowHeight <= 0)
        return std::max(1, m_settings.hauptform.listboxZeilen);
    return std::max(1, Messnam->viewport()->height() / rowHeight);
}

// Writes the setting only when the list is shown with rows and the count differs from the stored
// one, so an unchanged size causes no file write.
void TForm1::listboxZeilenMerken()
{
    if (!Messnam->isVisible() || Messnam->count() == 0)
        return;
    const int zeilen = sichtbareZeilen();
    if (zeilen == m_settings.hauptform.listboxZeilen)
        return;
    m_settings.hauptform.listboxZeilen = zeilen;
    m_tarologIni->writeInteger(QStringLiteral("Hauptform"), QStringLiteral("ListboxZeilen"), zeilen);
}

// A double click shows the key values of an alias row in any mode, and opens the row for entry
// only outside Lesen.
void TForm1::MessnamDblClick()
{
    try {
        lb_Alias->setVisible(false);
        m_row = std::max(0, Messnam->currentRow());
        Refresh_Anzeige();
        schluesselwerteZeigen();
        m_count = 0;
        if (m_modus != Modus::Lesen)
            openRowForEditing();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! MessnamDblClick"));
    }
}

// ------------------------------------------------------------------------------------------------
// Entry

void TForm1::schluesselwerteZeigen()
{
    // Fills lb_Alias with the key values of the current parameter's aliases, or hides it when
    // there are none. Exceptions here are swallowed without a message.
    try {
        const QStringList texte = m_catalogue.byIndex(m_index).hasAlias ? aliasTexte(m_index) : QStringList();
        if (texte.isEmpty()) {
            lb_Alias->setVisible(false);
            return;
        }
        lb_Alias->clear();
        lb_Alias->addItems(eingabe::schluesselwerte(texte));
        lb_Alias->setVisible(true);
    } catch (...) {
    }
}

// Puts the stored value, never the formula body, into the field, moves the focus there, highlights
// it in the colour [Hauptform] farbeP5, and selects the text so typing replaces it.
void TForm1::openRowForEditing()
{
    lb_Alias->setVisible(false);
    T_Messwert->setText(m_catalogue.displayValue(m_index, m_tag.param(m_index)));
    T_Messwert->setFocus();
    markieren(T_Messwert, QPalette::Base, colorFromRef(quint32(m_settings.hauptform.farbeP5)));
    T_Messwert->selectAll();
    schluesselwerteZeigen();
}

// At the last row the same row is selected and opened again, so new entry stays on the last row.
void TForm1::nextRowForEntry()
{
    selectRow(std::min(m_row + 1, Messnam->count() - 1));
    openRowForEditing();
}

// A click on key value row n enters the number n and confirms it as Enter would. For example, row
// 2 enters "2". A disabled field or no row does nothing.
void TForm1::lb_AliasClick(int row)
{
    if (!T_Messwert->isEnabled() || row < 0)
        return;
    T_Messwert->setText(QString::number(row));
    T_MesswertKeyPress(Qt::Key_Return);
}

// Esc drops the highlight and clears the modified flag, so the typed text is not taken when the
// day or the mode changes. Confirmation is only accepted on an unlocked day outside Lesen with a
// row to store into.
void TForm1::T_MesswertKeyPress(int key)
{
    try {
        if (key == Qt::Key_Escape) {
            entmarkieren(T_Messwert);
            T_Messwert->setModified(false);
            Messnam->setFocus();
            return;
        }
        if (m_modus == Modus::Lesen || m_locked)
            return;
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || m_row < 0 || Messnam->count() == 0)
            return;
        wertUebernehmen(false);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! T_MesswertKeyPress"));
    }
}

// Returns true at once when there is nothing to take: no edit, a disabled field, Lesen or a locked
// day. After the attempt, a field still marked modified means the value was refused.
bool TForm1::getipptenWertNehmen()
{
    if (!T_Messwert->isModified() || !T_Messwert->isEnabled() || m_modus == Modus::Lesen || m_locked)
        return true;
    wertUebernehmen(true);
    return !T_Messwert->isModified();
}

// Takes the field's text into the current row. beimVerlassen distinguishes leaving the field,
// which keeps focus and row where they went, from Enter, which moves on in new entry or returns to
// the list in change mode.
void TForm1::wertUebernehmen(bool beimVerlassen)
{
    try {
        if (m_modus == Modus::Lesen || m_locked || m_row < 0 || Messnam->count() == 0)
            return;
        m_count = 0;
        const int index = m_index;
        // Calculated rows take no input. New entry just skips past them, while change mode refuses
        // and lets the operator switch the formula off until restart or a change of plant.
        if (m_formeln.hatFormel(index)) {
            T_Messwert->setModified(false);
            if (m_modus == Modus::Neueingabe) {
                if (!beimVerlassen)
                    nextRowForEntry();
            } else {
                m_prompt->message(QStringLiteral("Dieser Wert wird berechnet .\r\nKeine Eingabe erlaubt !"));
                if (!m_prompt->question(QStringLiteral("Eingabe weiterhin blockieren ?"), QString(), Prompt::Icon::Warning)) {
                    m_formeln.formelAbschalten(index);
                    m_prompt->message(QStringLiteral("Formel wird erst nach Neustart oder Wechsel der Anlage wieder aktiviert."));
                }
            }
            return;
        }
        const ParameterDef& d = m_catalogue.byIndex(index);
        QString text = T_Messwert->text();
        double value = kMissing;
        bool loeschen = false;
        // A non-empty text must parse as a decimal. An empty text means missing, in new entry
        // without a question, in change mode only after the delete question is confirmed.
        if (!text.isEmpty()) {
            const std::optional<double> v = numtext::parseDecimal(text);
            if (!v) {
                m_prompt->message(QStringLiteral("Ungültiger Wert !"), QStringLiteral("Dateneingabe"), Prompt::Icon::Warning);
                // The text stays for correcting; leaving the field again asks again.
                if (beimVerlassen)
                    T_Messwert->setFocus();
                return;
            }
            value = *v;
        } else if (m_modus == Modus::Neueingabe) {
            // Walking past an empty row changes nothing; emptying a stored value must reach the server.
            if (!isMissing(m_tag.param(index)))
                m_changed = true;
            m_tag.setParam(index, kMissing);
            T_Messwert->setModified(false);
            Display_New();
            if (!beimVerlassen)
                nextRowForEntry();
            return;
        } else {
            if (!m_prompt->question(QStringLiteral("Wert wirklich löschen ?"))) {
                if (beimVerlassen)
                    feldZurZeile();
                else
                    openRowForEditing();
                return;
            }
            loeschen = true;
        }
        // The limit check is skipped for a deletion. Otherwise, a value outside lowerLimit to
        // upperLimit is refused and the row is reopened for correction.
        if (!loeschen && (value < d.lowerLimit || value > d.upperLimit)) {
            m_prompt->message(QStringLiteral("Wert liegt nicht innerhalb der Grenzen\r\n    von %1 bis %2  !")
                                  .arg(numtext::formatDecimal(d.lowerLimit), numtext::formatDecimal(d.upperLimit)),
                              QString(), Prompt::Icon::Critical);
            openRowForEditing();
            return;
        }
        // The warning limits only produce a message; the value is stored all the same. For
        // example, with warning limits 10 to 20, a value of 25 is kept after a warning.
        if (m_settings.programm.warnungen && value != kMissing && (value < d.lowerWarn || value > d.upperWarn))
            m_prompt->message(QStringLiteral("Wert liegt außerhalb der Warngrenzen\r\n    von %1 bis %2  !")
                                  .arg(numtext::formatDecimal(d.lowerWarn), numtext::formatDecimal(d.upperWarn)),
                              QString(), Prompt::Icon::Warning);
        // The day is marked changed before the hints are gathered, because
        // ueberwachung::hinweiseBeiEingabe reads the new value from m_tag.
        m_changed = true;
        m_tag.setParam(index, value);
        // Stored all the same: the measurement is what it is; the operator learns of it at once.
        for (const QString& hinweis : ueberwachung::hinweiseBeiEingabe(m_tag, index, *m_limitsIni, m_roles)) {
            MeldungInfo(hinweis);
            statusBar()->showMessage(hinweis);
        }
        // The modified flag is cleared before the list is rebuilt, which tells getipptenWertNehmen
        // that the value was taken.
        T_Messwert->setModified(false);
        Display_New();
        if (beimVerlassen) {
            selectRow(m_row);
        } else if (m_modus == Modus::Neueingabe) {
            nextRowForEntry();
        } else {
            selectRow(m_row);
            entmarkieren(T_Messwert);
            Messnam->setFocus();
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! T_MesswertKeyPress"));
    }
}
