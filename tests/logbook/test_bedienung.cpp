// The logbook window as an operator uses it on a 1024 x 768 screen, keyboard first: real key
// events to whatever has the focus, real clicks, against the real data server.
#include "logbook/ui/about.h"
#include "logbook/ui/hilfe.h"
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "model/dayrecord.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "support/bildschirm.h"
#include "support/demo_server.h"
#include "support/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace {

// The screen of a typical plant workstation.
const bool kBildschirm = offscreenBildschirm(QSize(1024, 768));

constexpr int kBsbZulauf = 34;     // entered, limits 0 … 1500, warnings 50 … 800
constexpr int kTempZulBio = 5;     // entered, limits 0 … 35, one decimal

class Bedienung : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
        ASSERT_TRUE(server) << demoServerLog().toStdString();
    }

    void SetUp() override
    {
        ASSERT_TRUE(kBildschirm);
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1024, 768));
        ASSERT_TRUE(server && server->running());
        ASSERT_TRUE(work.isValid());
        prepareWorkDir(work.path(), true);
    }

    // With `boxen` the questions come up as the message boxes the operator answers.
    std::unique_ptr<TForm1> open(TAboutBox* about = nullptr, bool boxen = false)
    {
        TForm1Options o = mainWindowOptions(work.path(), server->port(), boxen ? nullptr : &prompt);
        o.startServer = false;
        o.aboutBox = about;
        o.logonInput = logonAs();
        auto w = openMainWindow(o);
        if (w->started()) {
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        return w;
    }

    // A key as the operator presses it: it goes wherever the focus is.
    static void taste(Qt::Key key, Qt::KeyboardModifiers mod = {})
    {
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << "nothing has the keyboard focus";
        QTest::keyClick(f, key, mod);
    }
    static void tippen(const QString& text)
    {
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << "nothing has the keyboard focus";
        QTest::keyClicks(f, text);
    }
    static void clickRow(TForm1& w, int row)
    {
        w.Messnam->scrollToItem(w.Messnam->item(row));
        QTest::mouseClick(w.Messnam->viewport(), Qt::LeftButton, {}, w.Messnam->visualItemRect(w.Messnam->item(row)).center());
    }
    // A parameter's value for a day as the server holds it.
    static double serverValue(const QDate& day, int index)
    {
        ServerClient c;
        EXPECT_TRUE(c.connectTo(server->port()));
        const auto r = c.request(QStringLiteral("DR"), QStringLiteral("@_ANL1"), day);
        DayRecord rec;
        if (!r || !rec.fromBytes(r->payload))
            return kMissing - 1;
        return rec.param(index);
    }
    // Where a control sits in the window.
    static std::string platz(QWidget* w)
    {
        const QPoint p = w->mapTo(w->window(), QPoint(0, 0));
        return QStringLiteral("%1,%2 %3x%4").arg(p.x()).arg(p.y()).arg(w->width()).arg(w->height()).toStdString();
    }

    static ServerProcess* server;
    QTemporaryDir work;
    ScriptedPrompt prompt;
};

ServerProcess* Bedienung::server = nullptr;

// After a day change by ←/→, by the calendar or after "Änderungen speichern ?", the keyboard
// goes on where it was: the row moves, Enter opens the field, the value lands on the day and
// parameter shown, and the server has it.
TEST_F(Bedienung, KeyboardWorksAcrossDayChanges)
{
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    const int ziel = rowOf(*w, kBsbZulauf);
    ASSERT_GE(ziel, 2);
    struct Case {
        const char* name;
        bool lesenZuerst;       // walk the days in read mode, then " Ändern"
        bool offeneAenderung;   // a value is pending when the day is left ("Änderungen speichern ?" Ja)
        enum { Liste, Kalender, Knoepfe } weg; // days changed by keys in the list, in the calendar (← and
                                               // Enter) or by clicks on "<" and ">"
        QList<Qt::Key> tage;    // day keys
        int verschiebung;       // resulting day relative to the start day
    };
    const Case cases[] = {
        {"change mode, one day back", false, false, Case::Liste, {Qt::Key_Left}, -1},
        {"change mode, pending value saved on the day change", false, true, Case::Liste, {Qt::Key_Left}, -1},
        {"change mode, several day changes", false, false, Case::Liste, {Qt::Key_Left, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}, -2},
        {"read mode, then change mode", true, false, Case::Liste, {Qt::Key_Left, Qt::Key_Right, Qt::Key_Left}, -1},
        {"buttons < and >", false, false, Case::Knoepfe, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right}, -1},
        {"calendar", false, false, Case::Kalender, {Qt::Key_Left, Qt::Key_Left}, -2},
    };
    QDate start = w->link().lastDay().addDays(-30);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start = start.addDays(-5);
        const QString wert = QStringLiteral("%1,5").arg(300 + ++n);
        const QString vorher = QStringLiteral("%1").arg(600 + n);
        if (w->modus() != Modus::Lesen) {
            prompt.yesNoAnswers = {false};
            w->Lesen1Click();
        }
        goTo(*w, start);
        if (!c.lesenZuerst)
            QTest::mouseClick(w->bt_Aendern, Qt::LeftButton);
        // On the row two below the target, so that ↑ ↑ reaches it.
        clickRow(*w, ziel + 2);
        ASSERT_EQ(w->currentRow(), ziel + 2);
        if (c.offeneAenderung) {
            taste(Qt::Key_Up);
            taste(Qt::Key_Up);
            taste(Qt::Key_Return);
            ASSERT_TRUE(w->T_Messwert->hasFocus());
            w->T_Messwert->selectAll();
            tippen(vorher);
            taste(Qt::Key_Return);
            ASSERT_TRUE(w->changed());
            taste(Qt::Key_Down);
            taste(Qt::Key_Down);
            prompt.yesNoAnswers = {true};
        }
        if (c.weg == Case::Kalender) {
            auto* tage = w->Kalender->findChild<QAbstractItemView*>();
            ASSERT_NE(tage, nullptr);
            tage->setFocus(Qt::MouseFocusReason);
            for (Qt::Key k : c.tage) {
                taste(k);
                taste(Qt::Key_Return);
                EXPECT_TRUE(w->Kalender->isAncestorOf(QApplication::focusWidget())) << "the calendar lost the focus";
            }
            clickRow(*w, ziel + 2);
        } else {
            for (Qt::Key k : c.tage) {
                if (c.weg == Case::Knoepfe)
                    QTest::mouseClick(k == Qt::Key_Left ? w->SpeedButton1 : w->SpeedButton2, Qt::LeftButton);
                else
                    taste(k);
                // The list still takes ↓ and ↑ after the day was loaded.
                const int row = w->currentRow();
                taste(Qt::Key_Down);
                EXPECT_EQ(w->currentRow(), row + 1);
                taste(Qt::Key_Up);
                EXPECT_EQ(w->currentRow(), row);
            }
        }
        const QDate tag = start.addDays(c.verschiebung);
        ASSERT_EQ(w->workingDate(), tag);
        ASSERT_EQ(w->tagesdaten().date(), tag);
        if (c.lesenZuerst) {
            QTest::mouseClick(w->bt_Aendern, Qt::LeftButton);
            ASSERT_EQ(w->modus(), Modus::Aendern);
            clickRow(*w, ziel + 2);
        }
        ASSERT_EQ(w->currentRow(), ziel + 2);
        taste(Qt::Key_Up);
        taste(Qt::Key_Up);
        ASSERT_EQ(w->currentIndex(), kBsbZulauf);
        taste(Qt::Key_Return);
        ASSERT_TRUE(w->T_Messwert->hasFocus());
        w->T_Messwert->selectAll();
        tippen(wert);
        taste(Qt::Key_Return);
        EXPECT_TRUE(w->changed());
        prompt.yesNoAnswers = {true};
        QTest::mouseClick(w->BitBt_Spei, Qt::LeftButton);
        EXPECT_FALSE(w->changed());
        EXPECT_DOUBLE_EQ(serverValue(tag, kBsbZulauf), 300 + n + 0.5);
        if (c.offeneAenderung)
            EXPECT_DOUBLE_EQ(serverValue(start, kBsbZulauf), 600 + n);
    }
}

// A value typed but not confirmed is taken as Enter takes it when the field is left with Tab,
// Shift+Tab or a click elsewhere, with the same checks; never dropped without a word.
TEST_F(Bedienung, LeavingTheFieldTakesTheTypedValue)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    QTest::mouseClick(w->bt_Aendern, Qt::LeftButton);
    ASSERT_EQ(w->modus(), Modus::Aendern);
    struct Case {
        const char* name;
        QString text;
        std::function<void()> verlassen;
        bool genommen;
        QStringList meldungen;
        bool verlaesstTag = false; // the day (or the mode) changes with it, offering to save
    };
    const Case cases[] = {
        {"Tab", QStringLiteral("9,9"), [] { taste(Qt::Key_Tab); }, true, {}},
        {"Shift+Tab", QStringLiteral("9.8"), [] { taste(Qt::Key_Backtab, Qt::ShiftModifier); }, true, {}},
        {"click into the calendar", QStringLiteral("9,7"),
         [&] { QTest::mouseClick(w->Kalender->findChild<QAbstractItemView*>()->viewport(), Qt::LeftButton, {}, QPoint(1, 1)); },
         true, {}},
        {"click on another row", QStringLiteral("9,6"),
         [&] {
             clickRow(*w, rowOf(*w, kBsbZulauf));
             EXPECT_EQ(w->currentIndex(), kBsbZulauf) << "the click landed on another row";
         },
         true, {}},
        {"Tab with a value beyond the limits", QStringLiteral("99"), [] { taste(Qt::Key_Tab); }, false,
         {QStringLiteral("Wert liegt nicht innerhalb der Grenzen\r\n    von 0 bis 35  !")}},
        {"Tab with no number", QStringLiteral("9,9,9"), [] { taste(Qt::Key_Tab); }, false, {QStringLiteral("Ungültiger Wert !")}},
        // Buttons and menu items that leave the focus in the field.
        {"the button >", QStringLiteral("9,5"), [&] { QTest::mouseClick(w->SpeedButton2, Qt::LeftButton); }, true, {}, true},
        {"the menu item Lesen", QStringLiteral("9,4"), [&] { w->action(QStringLiteral("Tagebuch/Lesen"))->trigger(); }, true, {}, true},
        {"the button > with no number", QStringLiteral("9,9,9"), [&] { QTest::mouseClick(w->SpeedButton2, Qt::LeftButton); },
         false, {QStringLiteral("Ungültiger Wert !")}},
    };
    QDate tag = w->link().lastDay().addDays(-70);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag = tag.addDays(-3);
        prompt.yesNoAnswers = {true};
        goTo(*w, tag);
        if (w->modus() == Modus::Lesen)
            QTest::mouseClick(w->bt_Aendern, Qt::LeftButton);
        const double vorher = w->tagesdaten().param(kTempZulBio);
        clickRow(*w, rowOf(*w, kTempZulBio));
        taste(Qt::Key_Return);
        ASSERT_TRUE(w->T_Messwert->hasFocus());
        w->T_Messwert->selectAll();
        tippen(c.text);
        prompt.messages.clear();
        prompt.questions.clear();
        prompt.yesNoAnswers = {true};
        c.verlassen();
        EXPECT_EQ(prompt.messages.join('|').toStdString(), c.meldungen.join('|').toStdString());
        const double genommen = QString(c.text).replace(',', '.').toDouble();
        if (c.verlaesstTag) {
            EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Änderungen speichern ?")});
            EXPECT_FALSE(w->changed());
            EXPECT_DOUBLE_EQ(serverValue(tag, kTempZulBio), genommen);
        } else if (c.genommen) {
            EXPECT_DOUBLE_EQ(w->tagesdaten().param(kTempZulBio), genommen);
            EXPECT_TRUE(w->changed());
            prompt.yesNoAnswers = {true};
            QTest::mouseClick(w->BitBt_Spei, Qt::LeftButton);
            EXPECT_DOUBLE_EQ(serverValue(tag, kTempZulBio), genommen);
        } else {
            EXPECT_EQ(w->workingDate(), tag);
            EXPECT_EQ(w->tagesdaten().param(kTempZulBio), vorher);
            EXPECT_FALSE(w->changed());
        }
    }
}


// "Größe der Bedieneroberfläche" scales the whole window: fonts and the day list's rows, also
// when the window's place and size are restored from the last run.
TEST_F(Bedienung, FormprozentScalesFontsAndRows)
{
    struct Masse {
        double knopf, liste, kopf;
        int zeile;
    };
    const auto messen = [&](int prozent, bool platzGespeichert) {
        {
            IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
            ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Formprozent"), prozent);
            if (platzGespeichert)
                WindowPlace{5, 5, 1000, 700}.write(ini, QStringLiteral("Form1"));
        }
        auto w = open();
        EXPECT_TRUE(w->started());
        return Masse{w->bt_Lesen->font().pointSizeF(), w->Messnam->font().pointSizeF(), w->lb_kwerk->font().pointSizeF(),
                     w->Messnam->visualItemRect(w->Messnam->item(0)).height()};
    };
    const Masse basis = messen(100, false);
    ASSERT_GT(basis.zeile, 0);
    struct Case {
        int prozent;
        bool platzGespeichert;
    };
    for (const Case c : {Case{80, false}, Case{120, false}, Case{80, true}, Case{120, true}}) {
        SCOPED_TRACE(testing::Message() << c.prozent << " %" << (c.platzGespeichert ? ", place restored" : ""));
        const Masse m = messen(c.prozent, c.platzGespeichert);
        const double f = c.prozent / 100.0;
        EXPECT_NEAR(m.knopf, basis.knopf * f, 0.01);
        EXPECT_NEAR(m.liste, basis.liste * f, 0.01);
        EXPECT_NEAR(m.kopf, basis.kopf * f, 0.01);
        if (f < 1)
            EXPECT_LT(m.zeile, basis.zeile);
        else
            EXPECT_GT(m.zeile, basis.zeile);
    }
}


// Nothing moves under the mouse: the status bar is there from the start, and days of months with
// longer or shorter names leave the right column where it is. " Abmelden / Beenden" is clicked
// twice in a row to end the program, so it must stay put after the first click.
TEST_F(Bedienung, LayoutStaysWhereItIs)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    QCoreApplication::processEvents();
    const std::string beenden = platz(w->bt_Beenden), kalender = platz(w->Kalender), liste = platz(w->Messnam);
    struct Case {
        const char* name;
        std::function<void()> tun;
    };
    const Case cases[] = {
        {"log off with its status message",
         [&] {
             QTest::mouseClick(w->bt_Aendern, Qt::LeftButton);
             ASSERT_TRUE(w->link().loggedIn());
             prompt.yesNoAnswers = {false};
             QTest::mouseClick(w->bt_Beenden, Qt::LeftButton);
             ASSERT_FALSE(w->link().loggedIn());
             EXPECT_FALSE(w->statusBar()->currentMessage().isEmpty());
         }},
        {"a status message", [&] { w->statusBar()->showMessage(QStringLiteral("Einstellungen werden gesichert.")); }},
    };
    std::vector<Case> alle(std::begin(cases), std::end(cases));
    // A year back month by month in the calendar: into it with a click, Bild↑, Enter; while it
    // has the focus and after leaving it for the day list.
    auto* tage = w->Kalender->findChild<QAbstractItemView*>();
    ASSERT_NE(tage, nullptr);
    for (int m = 1; m <= 12; ++m) {
        alle.push_back({"calendar, a month back", [&] {
                            const QDate vorher = w->workingDate();
                            QTest::mouseClick(tage->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
                            taste(Qt::Key_PageUp);
                            taste(Qt::Key_Return);
                            ASSERT_EQ(w->workingDate(), vorher.addMonths(-1));
                        }});
        alle.push_back({"calendar left for the day list", [&] {
                            clickRow(*w, 5);
                            // The highlight follows the focus without a pixel moving.
                            EXPECT_TRUE(TForm1Layout::markiert(w->Panel5));
                            EXPECT_FALSE(TForm1Layout::markiert(w->Panel2));
                        }});
    }
    for (const Case& c : alle) {
        SCOPED_TRACE(c.name);
        c.tun();
        QCoreApplication::processEvents();
        EXPECT_EQ(platz(w->bt_Beenden), beenden);
        EXPECT_EQ(platz(w->Kalender), kalender);
        EXPECT_EQ(platz(w->Messnam), liste);
    }
}


// The tips of the first start name the size the interface has, and the start screen is gone
// before they come up.
TEST_F(Bedienung, FirstStartTipsNameTheSizeInUseAndTheStartScreenIsClosed)
{
    struct Case {
        std::optional<int> gespeichert;
        int prozent;
    };
    for (const Case c : {Case{std::nullopt, 100}, Case{90, 90}}) {
        SCOPED_TRACE(c.prozent);
        {
            IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
            ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"), QStringLiteral("Ja"));
            ini.deleteKey(QStringLiteral("Security"), QStringLiteral("PASS1"));
            if (c.gespeichert)
                ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Formprozent"), *c.gespeichert);
        }
        TAboutBox about;
        about.show();
        bool startSichtbar = true;
        QString tips;
        amDialog<TFo_Tips>([&](TFo_Tips* t) {
            startSichtbar = about.isVisible();
            tips = t->lbText->text();
            t->accept();
        });
        prompt.messages.clear();
        auto w = open(&about);
        ASSERT_TRUE(w->started());
        EXPECT_FALSE(startSichtbar) << "the start screen stayed behind the tips";
        EXPECT_TRUE(tips.contains(QStringLiteral("zurzeit sind es %1 %.").arg(c.prozent))) << tips.toStdString();
        EXPECT_FALSE(tips.contains(QStringLiteral("beim ersten Start sind es 80 %"))) << tips.toStdString();
        // What the size question proposes.
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        EXPECT_EQ(ini.readInteger(QStringLiteral("Programm"), QStringLiteral("Formprozent"), 100), c.prozent);
        EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
    }
}


// The day list shows whole rows at any window height, never the upper half of one.
TEST_F(Bedienung, DayListShowsWholeRowsOnly)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    for (int hoehe : {0, 740, 700, 655, 610, 577, 540}) {
        SCOPED_TRACE(hoehe);
        if (hoehe > 0)
            w->resize(w->width(), hoehe);
        QCoreApplication::processEvents();
        const QRect sicht = w->Messnam->viewport()->rect();
        int ganz = 0;
        for (int r = 0; r < w->Messnam->count(); ++r) {
            const QRect zeile = w->Messnam->visualItemRect(w->Messnam->item(r));
            if (!zeile.intersects(sicht))
                continue;
            EXPECT_TRUE(sicht.contains(zeile)) << "row " << r << " is cut: " << zeile.top() << ".." << zeile.bottom()
                                               << " of " << sicht.height();
            ++ganz;
        }
        EXPECT_GT(ganz, 5);
        // Each of those rows can be reached with the keys without the list moving half a row.
        w->Messnam->setFocus();
        w->selectRow(0);
        for (int i = 1; i < ganz; ++i)
            taste(Qt::Key_Down);
        EXPECT_EQ(w->Messnam->visualItemRect(w->Messnam->item(0)).top(), 0) << "the list scrolled before its last whole row";
    }
}


// The same with the real question box: answered with Ja, the day is saved, the next one loaded,
// and the keyboard goes on in the day list.
TEST_F(Bedienung, KeyboardWorksAfterTheSaveQuestionBox)
{
    auto w = open(nullptr, true);
    ASSERT_TRUE(w->started());
    const int ziel = rowOf(*w, kBsbZulauf);
    const QDate tag = w->link().lastDay().addDays(-90);
    goTo(*w, tag);
    QTest::mouseClick(w->bt_Aendern, Qt::LeftButton);
    ASSERT_EQ(w->modus(), Modus::Aendern);
    const auto eingeben = [&](const QString& text) {
        clickRow(*w, ziel + 2);
        taste(Qt::Key_Up);
        taste(Qt::Key_Up);
        ASSERT_EQ(w->currentIndex(), kBsbZulauf);
        taste(Qt::Key_Return);
        ASSERT_TRUE(w->T_Messwert->hasFocus());
        w->T_Messwert->selectAll();
        tippen(text);
        taste(Qt::Key_Return);
        ASSERT_TRUE(w->changed());
    };
    const auto ja = [] {
        amDialog<QMessageBox>([](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("Änderungen speichern ?"));
            box->button(QMessageBox::Yes)->click();
        });
    };
    eingeben(QStringLiteral("444"));
    ja();
    taste(Qt::Key_Left);
    ASSERT_EQ(w->workingDate(), tag.addDays(-1));
    // The window system hands the activation back when the box has gone; the offscreen one
    // leaves that to the program.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Without a click: the list has the keys again.
    ASSERT_EQ(w->currentIndex(), kBsbZulauf);
    taste(Qt::Key_Down);
    EXPECT_NE(w->currentIndex(), kBsbZulauf);
    taste(Qt::Key_Up);
    ASSERT_EQ(w->currentIndex(), kBsbZulauf);
    taste(Qt::Key_Return);
    ASSERT_TRUE(w->T_Messwert->hasFocus());
    w->T_Messwert->selectAll();
    tippen(QStringLiteral("445"));
    taste(Qt::Key_Return);
    ja();
    QTest::mouseClick(w->BitBt_Spei, Qt::LeftButton);
    EXPECT_FALSE(w->changed());
    EXPECT_DOUBLE_EQ(serverValue(tag, kBsbZulauf), 444.0);
    EXPECT_DOUBLE_EQ(serverValue(tag.addDays(-1), kBsbZulauf), 445.0);
    // Back to read mode without changes: no question.
    w->Lesen1Click();
}

} // namespace
