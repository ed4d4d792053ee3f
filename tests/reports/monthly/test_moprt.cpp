// The monthly report window on the main window against the real data server: opened by the
// button, paged with the combo box and the keys, saved as PDF, closed with Escape, and the
// store question with and without the right "Monatsprotokoll speichern".
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "support/main_window.h"
#include "model/helpers.h"
#include "model/workdir.h"
#include "output/pagecheck.h"
#include "output/pdftext.h"
#include "model/monthresult.h"
#include "session/monatsergebnis.h"
#include "reports/monthly/ui/moprt.h"

#include "session/auswahl.h"
#include "app/menues.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <functional>

namespace {

// Collects the combo box entries in order, so that whole item lists can be compared in one check.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

class MoPrtTest : public WorkstationTest {
protected:
    // Prepares the work directory and opens the main window against the shared demo server. The
    // logon callback fills in user and password and returns false for an empty user, so
    // open(QString(), QString()) declines the logon.
    std::unique_ptr<TForm1> open(const QString& user, const QString& password)
    {
        prepareWorkDir(work.path());
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.logonInput = [user, password](QString& u, QString& p, QString&) {
            u = user;
            p = password;
            return !user.isEmpty();
        };
        return openMainWindow(o);
    }
    // A month well inside the demo logbook, with no stored result yet.
    static QDate monat(int back)
    {
        // Counts back from the first of the current month, so the result is always the first day
        // of a month; for example back = 3 in any May gives the first of February.
        const QDate t = QDate::currentDate();
        return QDate(t.year(), t.month(), 1).addMonths(-back);
    }
    static bool gespeichert(TForm1& w, const QDate& d)
    {
        // holen brings the local cache file in line with the server, writing it when a result is
        // stored and removing it when none is, so lesen afterwards tells whether the server holds
        // a result.
        monatsbericht::holen(w.link(), d.month(), d.year());
        MonthResult r;
        return monatsbericht::lesen(d.month(), d.year(), r);
    }

    QTemporaryDir work;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(MoPrtTest, ButtonOpensPagesByKeysSavesPdfAndStoresOnEscape)
{
    // This user holds the right to store the monthly result; the second test uses a user without
    // it.
    auto w = open(QStringLiteral("agrclrv"), QStringLiteral("kiwam"));
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    ASSERT_TRUE(w->bt_Monatsbericht->isEnabled());
    ASSERT_TRUE(w->action(QStringLiteral("Berichte/Monatsbericht/Einzelner Monat"))->isEnabled());
    ASSERT_TRUE(w->action(QStringLiteral("Berichte/Monatsbericht/Tabelle"))->isEnabled());
    const QDate m = monat(3);
    // Going to the tenth day of month m makes that month the one the button reports on.
    goTo(*w, m.addDays(9));
    prompt.textAnswers = {QStringLiteral("16")};
    // Keep the foreign-water value; do not print the whole report; store the new result.
    prompt.yesNoAnswers = {true, false, true};
    const QString pdf = work.filePath(QStringLiteral("mb.pdf"));
    bool shown = false;
    // amDialog runs the callback once the TFo_MoPrt window opens from the click below; shown
    // proves that the callback ran.
    amDialog<TFo_MoPrt>([&](TFo_MoPrt* d) {
        shown = true;
        EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Monatsbericht für "))) << d->windowTitle().toStdString();
        const int p = d->bildseiten();
        ASSERT_GE(p, 2);
        // Entry 0 is the overview and entry 1 is "Alle", followed by one entry per screen page, so
        // screen page k sits at combo index k + 1.
        QStringList expected{QStringLiteral("Übersicht"), QStringLiteral("Alle")};
        for (int k = 1; k <= p; ++k)
            expected << QString::number(k);
        EXPECT_EQ(items(d->seitenwahl()), expected);
        EXPECT_EQ(d->seite(), 0);
        // The sheet is the paper page scaled: at a small and a large window every text of the
        // overview and of a detail page stands on the sheet and clear of the others.
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            d->resize(size);
            for (int seite : {0, 1}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 page %3").arg(size.width()).arg(size.height()).arg(seite).toStdString());
                if (seite == 0)
                    d->CB_GruppeChange(0);
                else
                    d->naechsteSeite();
                ASSERT_EQ(d->seite(), seite);
                ASSERT_NE(d->sheet(), nullptr);
                // grab() paints the sheet, so its texts are laid out before they are collected and
                // checked against the paper size.
                d->sheet()->grab();
                EXPECT_GT(d->sheetTexts().size(), 30u);
                const PaperSize paper = d->sheetPaper();
                const QStringList fehler = pagecheck::problems(d->sheetTexts(), paper.widthMm, paper.heightMm);
                EXPECT_TRUE(fehler.isEmpty()) << fehler.join(QLatin1Char('\n')).toStdString();
            }
        }
        d->CB_GruppeChange(0);
        // Page Down walks the pages, past the last back to page 1; Page Up stops at page 1.
        QTest::keyClick(d, Qt::Key_PageDown);
        EXPECT_EQ(d->seite(), 1);
        EXPECT_EQ(d->seitenwahl()->currentText(), QStringLiteral("1"));
        for (int k = 2; k <= p; ++k)
            QTest::keyClick(d, Qt::Key_PageDown);
        EXPECT_EQ(d->seite(), p);
        QTest::keyClick(d, Qt::Key_PageDown);
        EXPECT_EQ(d->seite(), 1);
        QTest::keyClick(d, Qt::Key_PageUp);
        EXPECT_EQ(d->seite(), 1);
        // The combo box by keyboard: Home selects "Übersicht".
        d->seitenwahl()->setFocus();
        QTest::keyClick(d->seitenwahl(), Qt::Key_Home);
        EXPECT_EQ(d->seite(), 0);
        // Enter takes the page the box shows (and starts no print).
        d->seitenwahl()->setCurrentIndex(d->seitenwahl()->findText(QStringLiteral("2")));
        QTest::keyClick(d->seitenwahl(), Qt::Key_Return);
        EXPECT_EQ(d->seite(), 2);
        QTest::keyClick(d->seitenwahl(), Qt::Key_Home);
        // Switches the detail pages to statistics mode before the page-2 print check.
        d->statistik();
        EXPECT_EQ(d->modus(), DetailModus::Statistik);
        // "Drucken" prints the page on screen: screen page 2 from its own first column (not from
        // the first column of the printed page that holds it), numbered as on screen.
        d->naechsteSeite();
        ASSERT_EQ(d->seite(), 2);
        const QString aktuell = work.filePath(QStringLiteral("aktuell.pdf"));
        // savePdf with false writes only the page on screen; an empty string means no error.
        ASSERT_EQ(d->savePdf(aktuell, false), QString());
        // The text checks run only where pdftotext is installed; without it the PDF is written but
        // never read back.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            const pdftext::Document doc = pdftext::read(aktuell);
            ASSERT_EQ(doc.pages.size(), 1u);
            const QString text = doc.texts(1).join(QLatin1Char(' '));
            EXPECT_TRUE(text.contains(QStringLiteral("Seite 2 von %1").arg(p))) << text.toStdString();
            // auswahl lists the selected parameter columns. Screen page 2 starts after the
            // bildspalten columns of page 1; with 6 columns per screen page, for example, it
            // starts at auswahl[6].
            const QList<int>& auswahl = d->seiten().auswahl;
            const int erste = d->format().bildspalten; // 0-based: the first column of screen page 2
            ASSERT_LT(erste, auswahl.size());
            const QString kopf = d->seiten().katalog->byIndex(auswahl[erste]).headA.trimmed();
            // A parameter with an empty head text cannot be looked for in the PDF, so only a
            // non-empty head is checked.
            if (!kopf.isEmpty())
                EXPECT_TRUE(text.contains(kopf)) << kopf.toStdString() << " in " << text.toStdString();
        }
        // "Alles drucken" asks first; with 13 columns a printed page the count includes the overview.
        d->allesDrucken();
        // q counts the printed detail pages of druckspalten columns each; the question says q + 1
        // pages because the overview is printed too. The scripted answer to this question is no,
        // so nothing is printed, and savePdf writes the whole report instead.
        const int q = seitenAnzahl(int(d->seiten().auswahl.size()), d->format().druckspalten);
        EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Der gesamte Monatsbericht wird jetzt gedruckt.\r\n%1 "
                                                             "Seiten mit %2 Werten/Seite ?")
                                                  .arg(q + 1)
                                                  .arg(d->format().druckspalten)))
            << prompt.questions.join('|').toStdString();
        EXPECT_EQ(d->savePdf(pdf, true), QString());
        // Escape closes the window, which then asks whether to store the new result; the third
        // scripted answer says yes.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w->bt_Monatsbericht->click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Neuen Monatsbericht speichern ?")))
        << prompt.log.join('|').toStdString();
    EXPECT_TRUE(gespeichert(*w, m)) << prompt.log.join('|').toStdString();
    // The window's place is kept for the next opening.
    EXPECT_GT(w->tarologIni().readInteger(QStringLiteral("Formen"), QStringLiteral("TFo_MoPrt_w"), 0), 0);

    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const pdftext::Document doc = pdftext::read(pdf);
        ASSERT_TRUE(doc.ok);
        // Page 1 of the whole report is the overview and page 2 is the first detail page.
        EXPECT_NE(doc.find(QStringLiteral("Monatsübersicht"), 1), nullptr);
        EXPECT_NE(doc.find(QStringLiteral("Monatsbericht"), 2), nullptr);
    }

    // Opened again, the stored result can be shown instead: only the overview is available.
    prompt.questions.clear();
    prompt.messages.clear();
    prompt.yesNoAnswers = {true}; // "Wollen Sie die alte Übersicht anzeigen ?"
    amDialog<TFo_MoPrt>([&](TFo_MoPrt* d) {
        // With the old result shown, only the overview is evaluated, so every route to another
        // page below must fall back to page 0 with the same message.
        EXPECT_TRUE(d->auswertung().nurUebersicht) << prompt.log.join('|').toStdString();
        const auto knopf = [d](const char* name) {
            auto* b = d->findChild<QPushButton*>(QString::fromLatin1(name));
            EXPECT_NE(b, nullptr) << name;
            if (b)
                QTest::mouseClick(b, Qt::LeftButton);
        };
        // Each route is tried in turn; messages are cleared before each one so that the check sees
        // exactly the message that route produced.
        const std::pair<const char*, std::function<void()>> wege[] = {
            {"Page Down", [d] { QTest::keyClick(d, Qt::Key_PageDown); }},
            {"Page Up", [d] { QTest::keyClick(d, Qt::Key_PageUp); }},
            {"Statistik", [&] { knopf("btStatistik"); }},
            {"Einzelwerte", [&] { knopf("btEinzelwerte"); }},
            {"page box, last page", [d] {
                 d->seitenwahl()->setFocus();
                 QTest::keyClick(d->seitenwahl(), Qt::Key_End);
             }},
            {"page box, Alle", [d] {
                 d->seitenwahl()->setFocus();
                 QTest::keyClick(d->seitenwahl(), Qt::Key_Down);
             }},
        };
        for (const auto& [name, weg] : wege) {
            SCOPED_TRACE(name);
            prompt.messages.clear();
            weg();
            EXPECT_EQ(d->seite(), 0);
            EXPECT_EQ(d->seitenwahl()->currentText(), QStringLiteral("Übersicht"));
            EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Sie können nur die Übersicht anschauen !")});
        }
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w->action(QStringLiteral("Berichte/Monatsbericht/Einzelner Monat"))->trigger();
    // Showing the stored overview produces no new result, so closing the window does not ask to
    // store.
    EXPECT_FALSE(prompt.questions.contains(QStringLiteral("Neuen Monatsbericht speichern ?")));
}

TEST_F(MoPrtTest, StoreRefusedWithoutTheRightAndNoSelectionLeavesOnlyTheOverview)
{
    // A second user is created through the server's admin tool, with the password fed on standard
    // input; the refusal message below shows that this user lacks the store right.
    ASSERT_EQ(server->runAdmin({"user", "add", "NIEDRIG", "4"}, "pw123456\n").exitCode, 0);
    auto w = open(QStringLiteral("NIEDRIG"), QStringLiteral("pw123456"));
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    const QDate m = monat(4);
    goTo(*w, m.addDays(3));
    // Clearing all report marks leaves no parameter selected, so the combo box offers only the
    // overview, and both paging and printing report the empty selection.
    w->auswahl().marks.fill(0);
    prompt.textAnswers = {QStringLiteral("16")};
    // Both yes/no questions are answered yes, the store question included, so the refusal comes
    // from the rights check alone.
    prompt.yesNoAnswers = {true, true};
    amDialog<TFo_MoPrt>([&](TFo_MoPrt* d) {
        EXPECT_EQ(items(d->seitenwahl()), QStringList{QStringLiteral("Übersicht")});
        QTest::keyClick(d, Qt::Key_PageDown);
        EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Sie haben keine Parameter ausgewählt !")));
        EXPECT_EQ(d->seite(), 0);
        d->allesDrucken();
        EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Keine Werte ausgewählt !")));
        d->close();
    });
    w->bt_Monatsbericht->click();
    EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Neuen Monatsbericht speichern ?")))
        << prompt.log.join('|').toStdString();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Sie haben keine ausreichenden Rechte !")))
        << prompt.log.join('|').toStdString();
    // The server must still hold no result for the month.
    EXPECT_FALSE(gespeichert(*w, m));
}

TEST_F(MoPrtTest, RunningMonthSaysFromWhenTheReportCanBeMadeAndEvaluatesOnlyOnRequest)
{
    // No user and no password, so the logon callback returns false.
    auto w = open(QString(), QString());
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    const QDate heute = QDate::currentDate();
    goTo(*w, heute);
    // The expected question names the running month and, as the earliest day the report can be
    // made, the first day of the following month.
    const QString frage = QStringLiteral("Der Monat %1 %2 läuft noch.\r\nDer Monatsbericht kann ab dem %3 erstellt werden.\r\n\r\n"
                                         "Wollen Sie die bisher eingetragenen Tage trotzdem auswerten ?")
                              .arg(helpers::monthName(heute.month()))
                              .arg(heute.year())
                              .arg(QDate(heute.year(), heute.month(), 1).addMonths(1).toString(QStringLiteral("dd.MM.yyyy")));
    struct Case {
        bool trotzdem;
        bool geoeffnet;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trotzdem);
        prompt.questions.clear();
        prompt.yesNoAnswers = {c.trotzdem};
        bool shown = false;
        // Monatsbericht_oeffnen calls the callback only when it opens the window, so shown and the
        // return value agree in both cases.
        const bool ok = Monatsbericht_oeffnen(*w, w.get(), [&](TFo_MoPrt&) { shown = true; });
        EXPECT_EQ(prompt.questions.value(0), frage) << prompt.log.join('|').toStdString();
        EXPECT_EQ(ok, c.geoeffnet);
        EXPECT_EQ(shown, c.geoeffnet);
    }
}
