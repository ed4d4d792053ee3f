// The settings connected into the program's main window: the selection page follows the plant
// chosen in the plant box, and the printer item.
#include "model/cp1252.h"
#include "protocol/rechte.h"
#include "session/ui/auswahlseite.h"
#include "logbook/ui/einstellungen.h"
#include "logbook/ui/erscheinungui.h"
#include "model/ui/systemparameter.h"
#include <QCheckBox>
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "support/main_window.h"
#include "model/inifile.h"
#include "output/ui/Drucker.h"
#include "support/printers.h"
#include "app/menues.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

class HauptfensterEinstellungen : public WorkstationTest {
protected:
    QTemporaryDir work;
    ScriptedPrompt prompt;

    // Opens the main window on a fresh work folder. startServer is off and the options carry the
    // fixture server's port, so the window talks to the server that is already running.
    std::unique_ptr<TForm1> open()
    {
        prepareWorkDir(work.path(), true);
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.startServer = false;
        return openMainWindow(o);
    }
    // As the operator picks a plant in the box.
    static void choosePlant(TForm1& w, int row)
    {
        // Setting the index alone does not emit activated, which Qt sends only for user choices,
        // so the signal is emitted by hand as the operator's pick would emit it.
        w.lb_Subanlage->setCurrentIndex(row);
        emit w.lb_Subanlage->activated(row);
    }
    // The report selection names the server holds for a plant id.
    QStringList storedNames(const QString& plant)
    {
        // A separate client asks the server with request C1 for the plant and today's date. Each
        // non-empty trimmed line of the answer is one name, read as Latin-1, and a failed request
        // gives an empty list.
        ServerClient c;
        EXPECT_TRUE(c.connectTo(server->port()));
        const auto r = c.request(QStringLiteral("C1"), plant, QDate::currentDate());
        if (!r)
            return {};
        QStringList names;
        for (const QByteArray& l : r->payload.split('\n'))
            if (!l.trimmed().isEmpty())
                names << QString::fromLatin1(l.trimmed());
        return names;
    }
};

TEST_F(HauptfensterEinstellungen, SelectionsFollowThePlantBox)
{
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    Einstellungen* e = Einstellungen::von(w.get());
    ASSERT_NE(e, nullptr);
    AuswahlSeite& page = e->auswahlSeite();
    const int musterCount = w->katalog().visibleCount();
    EXPECT_EQ(page.LB_Auswahl->count(), musterCount);

    // The server stores selections of logged-on users.
    ASSERT_TRUE(w->link().anmelden(QStringLiteral("AGRCLRV"), rechte::scramble(cp1252::encode(QStringLiteral("KIWAM")))).ok);
    prompt.textAnswers = {QStringLiteral("NurMuster")};
    page.Bt_SpeichernClick();
    EXPECT_TRUE(prompt.messages.contains("Auswahl als Datei NurMuster.CxP gespeichert."));

    // Row 1 of the plant box is @_ANL2 here. The selection page must then show that plant's
    // catalogue and none of the first plant's saved names.
    choosePlant(*w, 1);
    ASSERT_EQ(w->link().plant(), QStringLiteral("@_ANL2"));
    EXPECT_EQ(page.LB_Auswahl->count(), w->katalog().visibleCount());
    EXPECT_NE(w->katalog().visibleCount(), musterCount) << "the pumping station has its own catalogue";
    EXPECT_EQ(page.CB_Auswahl->findText("NurMuster"), -1);
    prompt.textAnswers = {QStringLiteral("NurPumpwerk")};
    page.Bt_SpeichernClick();

    // Back on @_ANL1, the first plant's names and catalogue return, and the second plant's name is
    // not offered.
    choosePlant(*w, 0);
    ASSERT_EQ(w->link().plant(), QStringLiteral("@_ANL1"));
    EXPECT_GE(page.CB_Auswahl->findText("NurMuster"), 0);
    EXPECT_EQ(page.CB_Auswahl->findText("NurPumpwerk"), -1);
    EXPECT_EQ(page.LB_Auswahl->count(), musterCount);

    // The server itself keeps each name only under the plant it was saved for.
    EXPECT_TRUE(storedNames("@_ANL1").contains("NurMuster"));
    EXPECT_FALSE(storedNames("@_ANL1").contains("NurPumpwerk"));
    EXPECT_TRUE(storedNames("@_ANL2").contains("NurPumpwerk"));
    EXPECT_FALSE(storedNames("@_ANL2").contains("NurMuster"));
}

TEST_F(HauptfensterEinstellungen, PrinterItemStoresTheChoice)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    Einstellungen* e = Einstellungen::von(w.get());
    ASSERT_NE(e, nullptr);
    QStringList chosen;
    // Both the printer list and the setting of the printer are replaced, so no real printer is
    // touched and the chosen name is recorded.
    e->drucker().druckerQuelle = [] { return Druckerliste{{"Buero", "Werkstatt"}, "Buero", "Buero"}; };
    e->drucker().druckerSetzen = [&](const QString& n) {
        chosen << n;
        return true;
    };
    amDialog<TFo_Drucker>([](TFo_Drucker* d) {
        d->lbDrucker->setCurrentRow(1);
        d->btOK->click();
    });
    e->druckerWaehlen(false);
    EXPECT_EQ(chosen, QStringList{"Werkstatt"});
    // The INI keeps the row index of the chosen printer, 1, and its name.
    EXPECT_EQ(w->tarologIni().readInteger("Programm", "Drucker", -1), 1);
    EXPECT_EQ(w->tarologIni().readString("Programm", "Druckername"), QStringLiteral("Werkstatt"));
}

TEST_F(HauptfensterEinstellungen, WarningsAndHighlightReachTheWindow)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    Einstellungen* e = Einstellungen::von(w.get());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->systemSeite()->cbWarn->isChecked());
    // Unchecking the warnings box on the system page switches the window's warnings off at once.
    e->systemSeite()->cbWarn->setChecked(false);
    EXPECT_FALSE(w->warnungen());

    e->erscheinung().farbDialog = [](const QColor&, const QString&) {
        return ErscheinungMenue::Farbwahl{QColor(0x11, 0x22, 0x33), true};
    };
    w->action("Einstellungen/Darstellung/Farbe/Hauptfenster")->trigger();
    // The colour 0x11, 0x22, 0x33 is stored with red in the low byte, as 0x332211, both for the
    // main window and for list block 1, while MessnamPainter gets the QColor itself.
    EXPECT_EQ(w->einstellungen().hauptform.farbeP5, 0x332211);
    w->action("Einstellungen/Darstellung/Farbe/Liste Block1")->trigger();
    EXPECT_EQ(w->einstellungen().farben.block1, 0x332211);
    EXPECT_EQ(w->MessnamPainter->block1, QColor(0x11, 0x22, 0x33));
}
