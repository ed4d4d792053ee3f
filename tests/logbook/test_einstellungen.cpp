// The settings items of the main window against the real data server: plant values, role
// dialogs, network values, the selection page after a catalogue load.
#include "calc/InterneVariablen.h"
#include "protocol/rechte.h"
#include "logbook/ui/U1.h"
#include "session/ui/auswahlseite.h"
#include "logbook/ui/einstellungen.h"
#include "graphics/ui/Grafikeinstellungen.h"
#include <QRadioButton>
#include "logbook/workstation_fixture.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "model/ui/ind.h"
#include "model/ui/ini2.h"
#include "support/printers.h"
#include "graphics/ui/grafikmenue.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// The main window's state as far as the settings need it.
struct Fenster {
    // The constructor and limitsHolen call activate() on this workstation before they touch its
    // link or the work files.
    Workstation& ws;
    TForm1Layout w;
    std::unique_ptr<IniFile> tarolog;
    ParameterCatalogue katalog;
    RoleIndices rollen;
    TarologSettings settings;
    InterneVariablen variablen;
    VariablenGrid grid, eigenGrid;
    Einstellungen* e = nullptr;

    // The order is fixed: activate, fetch the limits file, fetch the parameter names and groups
    // files, read the catalogue from them, and only then build the context and connect the
    // settings to the layout w.
    explicit Fenster(Workstation& station) : ws(station)
    {
        ws.activate();
        tarolog = std::make_unique<IniFile>(settings::tarologIniPath());
        limitsHolen();
        // These fetches leave XNAM32.VMR and XGRUP.VMR in the work folder, where the two read
        // calls below look for them.
        ws.link.DateiHolen(Dateiart::Parameternamen, {});
        ws.link.DateiHolen(Dateiart::Parametergruppen, {});
        // limitsHolen removed the old copy before fetching, so the catalogue never reads limits
        // left over from an earlier run.
        const IniFile limits(settings::limitsIniPath());
        katalog.readXnam(WorkDir::file("XNAM32.VMR"), &limits, 30);
        katalog.readXgrup(WorkDir::file("XGRUP.VMR"));
        EinstellungenKontext ctx{ws.link, *tarolog, katalog, rollen, settings, ws.prompt, variablen, grid, eigenGrid};
        // Grants a right only to a logged-on user whose rights allow it at the current level.
        // Otherwise it shows the refusal message and returns false, and the item then opens no
        // dialog.
        ctx.rechtPruefen = [this](int right) {
            if (ws.link.loggedIn() && ws.link.rights.allows(right, ws.link.rightsLevel()))
                return true;
            static_cast<Prompt&>(ws.prompt).message(QStringLiteral("Sie haben keine ausreichenden Rechte !"));
            return false;
        };
        ctx.limitsHolen = [this] { return limitsHolen(); };
        e = Einstellungen_anschliessen(w, std::move(ctx));
        // The page "Auswahl" opens the graphic settings as the program connects them.
        e->auswahlSeite().grafikDialog = grafikDialog(e->auswahl(), katalog, ws.prompt, &w);
    }
    // Removing the local copy first keeps a failed fetch from leaving an old file that would pass
    // the exists check. The result is true only when the server reports success and the file is
    // then present.
    bool limitsHolen()
    {
        ws.activate();
        QFile::remove(settings::limitsIniPath());
        return ws.link.DateiHolen(settings::kLimitsIni).ok && QFile::exists(settings::limitsIniPath());
    }
};

} // namespace

class EinstellungenTest : public WorkstationTest {};

// An enabled action is taken as a connected one. Items handled by the main window itself or by
// other windows are skipped by their paths.
TEST_F(EinstellungenTest, EveryItemOfTheMenuIsConnected)
{
    Fenster f(workstation());
    for (const QString& path : f.w.actionPaths()) {
        if (!path.startsWith("Einstellungen/") || path.contains("Passwort ändern") ||
            path.contains("Rechte Maustaste") || path.contains("Beenden ohne Rückfrage") ||
            path.contains("Eigenkontrollbericht") || path.endsWith("Berichte/Monatsbericht"))
            continue; // the main window's own items and the report options of other windows
        EXPECT_TRUE(f.w.action(path)->isEnabled()) << path.toStdString();
    }
}

TEST_F(EinstellungenTest, PlantValuesNeedTheRightAndCheckInOrder)
{
    Workstation& ws = workstation();
    Fenster f(ws);
    QAction* item = f.w.action("Einstellungen/KA-Parameter/Fremdwasser / Ablaufwerte / Betriebsparameter");
    item->trigger(); // nobody logged on: refused, no dialog
    EXPECT_EQ(ws.prompt.messages, QStringList{"Sie haben keine ausreichenden Rechte !"});

    ASSERT_TRUE(logon(ws, "agrclrv", "kiwam"));
    // Cleared after the logon so the expected list below holds only the dialog's messages.
    ws.prompt.messages.clear();
    QStringList seen;
    // Runs on the TFo_ini2 dialog that the trigger below opens, and starts it with five faults: a
    // non-numeric Nachtzufluss, an end index 2 before the start index 5, zero inhabitants, zero
    // design size and a non-numeric BSB limit.
    amDialog<TFo_ini2>([&](TFo_ini2* d) {
        d->edNachtzufluss->setText("x");
        d->CB_UebStart->setCurrentIndex(5);
        d->CB_UebEnde->setCurrentIndex(2);
        d->edEinwohner->setText("0");
        d->edAusbaugroesse->setText("0");
        d->edBSB->setText("viel");
        // Each fault is reported alone, the first one first; mending it shows the next.
        const std::function<void()> mend[] = {
            [d] { d->edNachtzufluss->setText("12"); },
            [d] { d->CB_UebEnde->setCurrentIndex(9); },
            [d] { d->edEinwohner->setText("8000"); },
            [d] { d->edAusbaugroesse->setText("10000"); },
            [d] { d->edBSB->setText("15"); },
        };
        // Each pass saves with one fault still in front and then mends it, so five clicks give the
        // five messages in order. The click after the loop finds no fault and saves.
        for (const auto& m : mend) {
            d->btSpeichern->click();
            m();
        }
        d->btSpeichern->click();
    });
    item->trigger();
    EXPECT_EQ(ws.prompt.messages, (QStringList{"Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !",
                                               "Falscher Zeitraum für Ablaufwerte !", "Einwohnerzahl fehlerhaft !",
                                               "Ausbaugrösse fehlerhaft !",
                                               "Fehlerhafte Grenzwerte (BSB/CSB/N/P) !"}));
    // The saved values land in the limits file on disk: inhabitants as typed, and the end combo's
    // index 9 as the number 10.
    const IniFile limits(settings::limitsIniPath());
    EXPECT_EQ(limits.readString("Anlage", "Einwohner"), QStringLiteral("8000"));
    EXPECT_EQ(limits.readInteger("Jahresbericht", "UebEnde", 0), 10);
}

// The logon comes before the window is built here, so the rights check passes when the role dialog
// is opened.
TEST_F(EinstellungenTest, RoleChangeRefuses185AndReachesTheServer)
{
    Workstation& ws = workstation();
    ASSERT_TRUE(logon(ws, "agrclrv", "kiwam"));
    Fenster f(ws);
    const int chosen = f.katalog.indexAtDisplay(3);
    ASSERT_GT(chosen, 0);
    // 185 lies in the reserved range 181..189, so the first save is refused and the dialog stays
    // visible. The second save uses the chosen catalogue index.
    amDialog<TFo_IndBase>([&](TFo_IndBase* d) {
        d->btAendern->click();
        d->edits[0]->setText("185");
        d->btSpeichern->click();
        EXPECT_TRUE(d->isVisible());
        d->edits[0]->setText(QString::number(chosen));
        d->btSpeichern->click();
    });
    f.w.action("Einstellungen/Indizes einstellen/Messungen")->trigger();
    EXPECT_EQ(ws.prompt.messages.first(), QStringLiteral("Indizes 181..189 sind reserviert !"));

    // Another workstation reloads the plant's settings and sees the new role.
    Workstation& other = workstation();
    // The plant's limits file on the server must not be empty. The role is then read back with
    // Indizes_lesen into a fresh RoleIndices, whose first measurement role must be the chosen
    // index.
    const QByteArray limits = serverFile(other, other.link.plant(), settings::kLimitsIni);
    ASSERT_FALSE(limits.isEmpty());
    const IniFile ini(settings::limitsIniPath());
    RoleIndices back;
    roles::Indizes_lesen(ini, back);
    EXPECT_EQ(back.mesZul[0], chosen);
}

TEST_F(EinstellungenTest, NetworkValuesGoToTheSettingsFile)
{
    Workstation& ws = workstation();
    Fenster f(ws);
    // "abc" is refused with a message and the question repeats. 28200 then goes to TCP/IP Port in
    // TAROLOG.INI, while the running link's settings are left alone.
    ws.prompt.textAnswers = {QStringLiteral("abc"), QStringLiteral("28200")};
    f.w.action("Einstellungen/Netzwerk/Server-Port")->trigger();
    EXPECT_TRUE(ws.prompt.messages.contains("Fehlerhafte Eingabe !"));
    EXPECT_EQ(f.tarolog->readInteger("TCP/IP", "Port", 0), 28200);
    EXPECT_EQ(ws.link.settings().port, server->port()) << "the running connection keeps its port";

    // The timeout, unlike the port, reaches both the file and the running link.
    ws.prompt.textAnswers = {QStringLiteral("45")};
    f.w.action("Einstellungen/Netzwerk/Max. Wartezeit")->trigger();
    EXPECT_EQ(f.tarolog->readInteger("TCP/IP", "TimeOut", 0), 45);
    EXPECT_EQ(ws.link.settings().timeoutSeconds, 45);
}

TEST_F(EinstellungenTest, CatalogueLoadFillsTheSelectionPage)
{
    Workstation& ws = workstation();
    Fenster f(ws);
    // Clearing one mark before the load checks that nachKatalogLaden resets the marks and does not
    // only refill the list.
    f.e->auswahl().marks[f.katalog.indexAtDisplay(1)] = 0;
    f.e->nachKatalogLaden();
    AuswahlSeite& page = f.e->auswahlSeite();
    ASSERT_EQ(page.LB_Auswahl->count(), f.katalog.visibleCount());
    EXPECT_EQ(page.LB_Auswahl->selectedItems().size(), f.katalog.visibleCount()) << "marks reset to 1";
    EXPECT_EQ(page.LB_Auswahl->item(0)->data(Qt::UserRole).toInt(), f.katalog.indexAtDisplay(1));
    EXPECT_EQ(page.CB_Auswahl->currentText(), QStringLiteral("Alle"));
    EXPECT_TRUE(page.lb_wahlgraf->selectedItems().isEmpty());
}

TEST_F(EinstellungenTest, GraphicSelectionThroughTheSettingsDialog)
{
    Workstation& ws = workstation();
    Fenster f(ws);
    f.e->nachKatalogLaden();
    AuswahlSeite& page = f.e->auswahlSeite();
    // The second option is checked and its click handler is called directly, which fills
    // lb_wahlgraf. Rows 0 and 2 are then selected, and the mouse-up handler is called as a release
    // of the mouse would call it.
    page.rbWahl[1]->setChecked(true);
    page.RgWahlClick();
    page.lb_wahlgraf->item(0)->setSelected(true);
    page.lb_wahlgraf->item(2)->setSelected(true);
    page.lb_wahlgrafMouseUp();
    const int first = page.lb_wahlgraf->item(0)->data(Qt::UserRole).toInt();
    const int third = page.lb_wahlgraf->item(2)->data(Qt::UserRole).toInt();

    // The dialog opens during the save below, with no group name and the two selected values. Only
    // the third row's value gets mode 2, limits 80 and 5 and step 15. It is saved before the name
    // is typed and the dialog is left with Back.
    amDialog<TFo_Grafikeinstellungen>([&](TFo_Grafikeinstellungen* d) {
        EXPECT_TRUE(d->ed_Gruppe->text().isEmpty());
        EXPECT_EQ(d->lb_Werte->count(), 2);
        for (int row = 0; row < d->lb_Werte->count(); ++row)
            if (d->lb_Werte->item(row)->data(Qt::UserRole).toInt() == third)
                d->lb_Werte->setCurrentRow(row);
        d->rbModus[2]->click();
        d->ed_GrOben->setText("80");
        d->ed_Grunten->setText("5");
        d->ed_Step->setText("15");
        d->btSpeichern->click();
        d->ed_Gruppe->setText("Nachklaerung");
        d->btBack->click();
    });
    ASSERT_TRUE(logon(ws, "agrclrv", "kiwam")); // the server stores selections of logged-on users
    page.Bt_SpeichernClick();
    EXPECT_EQ(ws.prompt.messages, QStringList{"Auswahl als Datei Nachklaerung.CxG gespeichert."});

    // "Gruppe bearbeiten" opens the dialog with the chosen name and stores under what it returns.
    ws.prompt.messages.clear();
    // With the stored name chosen in the combo, bt_bearbClick opens the dialog with that name, and
    // Back stores the selection again under it.
    page.CB_Auswahl->setCurrentIndex(page.CB_Auswahl->findText("Nachklaerung"));
    amDialog<TFo_Grafikeinstellungen>([&](TFo_Grafikeinstellungen* d) {
        EXPECT_EQ(d->ed_Gruppe->text(), QStringLiteral("Nachklaerung"));
        d->btBack->click();
    });
    page.bt_bearbClick();
    EXPECT_EQ(ws.prompt.messages, QStringList{"Auswahl als Datei Nachklaerung.CxG gespeichert."});

    auswahl::GraphicSettings stored{};
    // Fetched through another workstation and decoded: the first value kept the zero setting, and
    // the third holds mode 2, lower 5, upper 80 and step 15, in that order.
    ASSERT_TRUE(auswahl::decodeGraphic(serverFile(workstation(), ws.link.plant(), "Nachklaerung.CxG"), stored));
    EXPECT_EQ(stored[first], (GraphicSetting{0, 0, 0, 0}));
    EXPECT_EQ(stored[third], (GraphicSetting{2, 5, 80, 15}));
}
