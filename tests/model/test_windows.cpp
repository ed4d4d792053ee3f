/*
 * Tests the smaller windows: TFo_Datum, which picks a period with two date panels clamped to the
 * logbook range; TFo_SDat, which picks a start day and a day count; TFo_Meldungen, which shows the
 * Meldungen singleton's lines and flushes them to TAROLOG_LOG.TXT; TFo_Msg, with its font taken
 * from the settings; and saving and restoring form positions in TAROLOG.INI. The dialog tests
 * always set the logbook range, then the working date, then show. A ScriptedPrompt records each
 * message the date dialog raises.
 */
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "model/ui/datepanel.h"
#include "model/ui/datu.h"
#include "model/ui/fo_meldungen.h"
#include "model/ui/msg.h"
#include "model/ui/sdat.h"
#include "model/workdir.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// First and last day of the logbook, shared by the date tests.
const QDate kFirst(2019, 3, 15);
const QDate kLast(2026, 12, 12);

} // namespace

TEST(TFo_Datum, StartPanelClampsToFirstLogbookDay)
{
    ScriptedPrompt prompt;
    TFo_Datum dlg(nullptr, &prompt);
    dlg.setLogbookRange(kFirst, kLast);
    dlg.setWorkingDate(QDate(2019, 6, 1));
    dlg.show();
    // The start panel opens at 2019-01-01 of the working year, which lies before kFirst and so is
    // clamped to 2019-03-15.
    EXPECT_EQ(dlg.panelVon->date(), kFirst);
    // January 2019 would be before kFirst, so the date snaps back and the month combo returns to
    // index 2 (March).
    dlg.panelVon->CB_Monat->setCurrentIndex(0); // January, before the logbook starts
    EXPECT_EQ(dlg.panelVon->date(), kFirst);
    EXPECT_EQ(dlg.panelVon->CB_Monat->currentIndex(), 2);
    EXPECT_EQ(dlg.panelVon->Kalender->selectedDate(), kFirst);
    dlg.panelVon->CB_Monat->setCurrentIndex(4);
    // An in-range month gives its first day: index 4 is 2019-05-01.
    EXPECT_EQ(dlg.panelVon->date(), QDate(2019, 5, 1));
    dlg.panelBis->spJahr->setValue(2030);
    // Year 2030 is past kLast, so the date becomes kLast and the spin box goes back to 2026.
    EXPECT_EQ(dlg.panelBis->date(), kLast);
    EXPECT_EQ(dlg.panelBis->spJahr->value(), 2026);
}

TEST(TFo_Datum, EqualDatesAreRefusedAndTheDialogStays)
{
    ScriptedPrompt prompt;
    TFo_Datum dlg(nullptr, &prompt);
    dlg.setLogbookRange(kFirst, kLast);
    dlg.setWorkingDate(QDate(2025, 7, 1));
    dlg.show();
    // Both panels open on the same day, 2025-01-01.
    EXPECT_EQ(dlg.panelVon->date(), dlg.panelBis->date());
    dlg.btAusgewaehlt->click();
    EXPECT_EQ(prompt.messages, QStringList{"Datumsauswahl ist nicht korrekt !"});
    EXPECT_TRUE(dlg.isVisible());
    // The close box runs the same check, adding a second message.
    dlg.close(); // the close box checks the same way
    EXPECT_EQ(prompt.messages.size(), 2);
    EXPECT_TRUE(dlg.isVisible());

    dlg.panelBis->Kalender->setSelectedDate(QDate(2025, 3, 31));
    dlg.btAusgewaehlt->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.cancelled());
    // The start stays at 2025-01-01, where the start panel opened.
    EXPECT_EQ(dlg.zeitraum().start(), QDate(2025, 1, 1));
    EXPECT_EQ(dlg.zeitraum().end(), QDate(2025, 3, 31));
}

TEST(TFo_Datum, APeriodCutToTheLogbookIsNamed)
{
    struct Fall {
        const char* was;
        QDate von, bis;           // clicked in the calendars
        QDate erwartetVon, erwartetBis;
        QStringList meldungen;
    } const faelle[] = {
        {"December to its end", QDate(2026, 12, 1), QDate(2026, 12, 31), QDate(2026, 12, 1), kLast,
         {"Das Tagebuch reicht nur bis zum 12.12.2026.\r\nDer Zeitraum wurde deshalb bis zum 12.12.2026 gekürzt."}},
        {"inside the logbook", QDate(2025, 3, 1), QDate(2025, 3, 31), QDate(2025, 3, 1), QDate(2025, 3, 31), {}},
        {"from before its start", QDate(2019, 1, 1), QDate(2019, 5, 31), kFirst, QDate(2019, 5, 31),
         {"Das Tagebuch beginnt erst am 15.03.2019.\r\nDer Zeitraum beginnt deshalb am 15.03.2019."}},
    };
    for (const Fall& f : faelle) {
        ScriptedPrompt prompt;
        TFo_Datum dlg(nullptr, &prompt);
        dlg.setLogbookRange(kFirst, kLast);
        // The working date is set to the clicked start so the panels open on its year.
        dlg.setWorkingDate(f.von);
        dlg.show();
        dlg.panelVon->Kalender->setSelectedDate(f.von);
        dlg.panelBis->Kalender->setSelectedDate(f.bis);
        dlg.btAusgewaehlt->click();
        EXPECT_FALSE(dlg.isVisible()) << f.was;
        EXPECT_EQ(prompt.messages, f.meldungen) << f.was;
        EXPECT_EQ(dlg.zeitraum().start(), f.erwartetVon) << f.was;
        EXPECT_EQ(dlg.zeitraum().end(), f.erwartetBis) << f.was;
    }
}

TEST(TFo_Datum, CancelLeavesThePeriodUnchanged)
{
    ScriptedPrompt prompt;
    TFo_Datum dlg(nullptr, &prompt);
    dlg.setLogbookRange(kFirst, kLast);
    dlg.setWorkingDate(QDate(2025, 7, 1));
    dlg.show();
    dlg.panelBis->Kalender->setSelectedDate(QDate(2025, 3, 31));
    dlg.btAbbrechen->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.cancelled());
    EXPECT_TRUE(prompt.messages.isEmpty());
    // Cancelling leaves the period unset, with startYear still 0.
    EXPECT_EQ(dlg.zeitraum().startYear, 0);
}

TEST(TFo_SDat, OkAndAbbruch)
{
    TFo_SDat dlg;
    dlg.setLogbookRange(kFirst, kLast);
    dlg.setWorkingDate(QDate(2026, 3, 10));
    dlg.showPrintPanel(true);
    dlg.show();
    EXPECT_TRUE(dlg.pDrucke->isVisible());
    EXPECT_EQ(dlg.panelVom->date(), QDate(2026, 3, 10));
    // Three days counted from 2026-03-10 include that day: 10, 11 and 12.
    dlg.spTage->setValue(3);
    dlg.btOk->click();
    EXPECT_FALSE(dlg.cancelled());
    // OK hides the print panel again.
    EXPECT_FALSE(dlg.pDrucke->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.zeitraum().start(), QDate(2026, 3, 10));
    EXPECT_EQ(dlg.zeitraum().end(), QDate(2026, 3, 12));

    dlg.setWorkingDate(QDate(2030, 1, 1)); // after the logbook: clamped to its last day
    dlg.show();
    EXPECT_EQ(dlg.panelVom->date(), kLast);
    dlg.btAbbruch->click();
    EXPECT_TRUE(dlg.cancelled());
    // Cancel sets the day count to 0.
    EXPECT_EQ(dlg.days(), 0); // a blank-forms caller prints nothing
    EXPECT_EQ(dlg.zeitraum().end(), kLast);
}

TEST(TFo_Meldungen, ShowsLinesAndFlushes)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    // Flushing first empties the singleton of lines left by earlier tests.
    Meldungen::instance().flush();
    MeldungInfo("vorher");
    const QString log = QDir(dir.path()).filePath("TAROLOG_LOG.TXT");
    {
        TFo_Meldungen w;
        // Info lines get the "*Info* : " prefix; in the next check the error line carries none.
        EXPECT_EQ(w.MemF->toPlainText(), QStringLiteral("*Info* : vorher"));
        MeldungFehler("danach");
        // The open window picks up a new line at once.
        EXPECT_EQ(w.MemF->toPlainText(), QStringLiteral("*Info* : vorher\ndanach"));
        // Löschen clears the view and writes the lines to the log with CRLF.
        w.btLoeschen->click();
        EXPECT_TRUE(w.MemF->toPlainText().isEmpty());
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("*Info* : vorher\r\ndanach\r\n"));
        MeldungInfo("zum Schluss");
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("*Info* : zum Schluss\r\n"));
}

TEST(TFo_Msg, TakesFontFromSettingsAndTellsWhenShown)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    QFile ini(QDir(dir.path()).filePath("TAROLOG.INI"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Programm]\r\nSchriftart=Liberation Mono\r\nSchriftgroesse=11\r\nFormprozent=150\r\n");
    ini.close();
    TFo_Msg w;
    // Kept on top with no close box.
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    w.setText(QStringLiteral("Seite 3 wird gedruckt"));
    // shownFlag follows show and hide, not setText.
    EXPECT_FALSE(w.shownFlag());
    w.show();
    EXPECT_TRUE(w.shownFlag());
    EXPECT_EQ(w.font().family(), QStringLiteral("Liberation Mono"));
    // Size 14 is the program's font; 11 is that font made smaller in proportion.
    EXPECT_NEAR(w.font().pointSizeF(), QApplication::font().pointSizeF() * 11 / 14.0, 0.01);
    // The test expects a width of 480 with Formprozent=150 set.
    EXPECT_EQ(w.width(), 480);
    EXPECT_EQ(w.lb_Msg->text(), QStringLiteral("Seite 3 wird gedruckt"));
    w.hide();
    EXPECT_FALSE(w.shownFlag());
}

#include "model/inifile.h"
#include "model/ui/formpos.h"

TEST(FormPosition, SavedPlaceComesBack)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    QWidget w;
    w.resize(300, 200);
    // No position is saved yet.
    restoreFormPosition(&w, "Fo_Test"); // nothing saved: 5/5 and the current size
    EXPECT_EQ(w.pos(), QPoint(5, 5));
    EXPECT_EQ(w.size(), QSize(300, 200));
    w.move(40, 60);
    w.resize(420, 310);
    saveFormPosition(&w, "Fo_Test");
    const IniFile ini(QDir(dir.path()).filePath("TAROLOG.INI"));
    // Keys are the form name plus a suffix in [Formen]: _w holds the width (420), _l the left edge
    // (40).
    EXPECT_EQ(ini.readInteger("Formen", "Fo_Test_w", 0), 420);
    EXPECT_EQ(ini.readInteger("Formen", "Fo_Test_l", 0), 40);

    QWidget other;
    other.resize(10, 10);
    restoreFormPosition(&other, "Fo_Test");
    // A second widget under the same name gets the saved place and size.
    EXPECT_EQ(other.pos(), QPoint(40, 60));
    EXPECT_EQ(other.size(), QSize(420, 310));
}
