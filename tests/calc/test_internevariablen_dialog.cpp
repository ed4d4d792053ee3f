// The internal variables dialog: rights before editing, storing and sending to the server.
#include "calc/InterneVariablen.h"
#include "calc/ui/InterneVariablenDialog.h"
#include "logbook/workstation_fixture.h"
#include "support/printers.h"

#include <QCheckBox>
#include <QTableWidget>

namespace {
// The name is given to the dialog, and the same name is used to find the saved copy in the work
// directory.
const QString kFile = QStringLiteral("TAROLOG_VARIABLE.VMR");

// setItem is not called, so the cells must already exist: the tests call gridAnzeigen before using
// this.
void setRow(QTableWidget* g, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        g->item(row, c)->setText(cells[c]);
}
} // namespace

// The base fixture supplies the workstations, their prompts and server links, logon and access to
// server files.
class InterneVariablenDialogTest : public WorkstationTest {
protected:
    InterneVariablen table;
    VariablenGrid grid;
};

// With the right refused, clicking the edit box asks exactly once, the box stays unchecked and the
// table stays read-only.
TEST_F(InterneVariablenDialogTest, EditingNeedsTheRight)
{
    Workstation& ws = workstation();
    TFo_InterneVariablen dlg(table, grid, kFile, ws.prompt);
    int checks = 0;
    dlg.rechtPruefen = [&] {
        ++checks;
        return false;
    };
    dlg.gridAnzeigen();
    dlg.cb1->click();
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(dlg.cb1->isChecked());
    EXPECT_EQ(dlg.grIntVar->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(InterneVariablenDialogTest, StoredGridReachesTheServerForTheInstallation)
{
    Workstation& ws = workstation();
    // This workstation logs on first, so the server accepts the upload that follows.
    ASSERT_TRUE(logon(ws, "agrclrv", "kiwam"));
    TFo_InterneVariablen dlg(table, grid, kFile, ws.prompt);
    dlg.rechtPruefen = [] { return true; };
    QString reloaded;
    dlg.eigenueberwachungNeuLaden = [&](const QString& p) { reloaded = p; };
    dlg.senden = [&](const QString& name) {
        return ws.link.ArbeitsdateiSenden(name, QStringLiteral("@_ANL0")).ok;
    };
    dlg.gridAnzeigen();

    // The first click of cb1 enters edit mode after the right is checked; the second click applies
    // the edit, saves the file and sends it.
    dlg.cb1->click();
    ASSERT_TRUE(dlg.cb1->isChecked());
    EXPECT_NE(dlg.grIntVar->editTriggers(), QAbstractItemView::NoEditTriggers);
    setRow(dlg.grIntVar, 1, {"Zulauf Tag", "m³/d", "1", "0"});
    setRow(dlg.grIntVar, 2, {"Schlamm", "t", "", ""});
    dlg.cbInit->setChecked(true);
    dlg.cb1->click();

    EXPECT_FALSE(dlg.cb1->isChecked());
    EXPECT_TRUE(ws.prompt.messages.isEmpty()) << ws.prompt.messages.join('\n').toStdString();
    // After saving, the reload hook gets the work-directory path of the file.
    EXPECT_EQ(reloaded, WorkDir::file(kFile));
    EXPECT_EQ(table[1].name, QStringLiteral("Zulauf Tag"));
    EXPECT_EQ(table[1].decimals, 0);
    // Row 2 was given no index, so initialising gives it its row number, 2; row 1 keeps its typed
    // index 1 and decimals 0.
    EXPECT_EQ(table[2].name, QStringLiteral("Schlamm")) << "initialised: its row number";
    EXPECT_EQ(dlg.grIntVar->item(2, 2)->text(), QStringLiteral("2"));

    // A second workstation, not logged on, reads what the installation now holds.
    Workstation& other = workstation(2);
    const QByteArray stored = serverFile(other, "@_ANL0", kFile);
    VariablenGrid back;
    // The second workstation's fetch must return a non-empty file.
    ASSERT_FALSE(stored.isEmpty());
    // Reading the file from the work directory gives back the cells edited on the first
    // workstation.
    ASSERT_EQ(back.laden(WorkDir::file(kFile)), VariablenGrid::Laden::Gelesen);
    EXPECT_EQ(back.zelle(1, VariablenGrid::Name), QStringLiteral("Zulauf Tag"));
    EXPECT_EQ(back.zelle(1, VariablenGrid::Einheit), QStringLiteral("m³/d"));
    EXPECT_EQ(back.zelle(2, VariablenGrid::Index), QStringLiteral("2"));
}

TEST_F(InterneVariablenDialogTest, BadIndexBlocksSavingAndServerRefusesWithoutLogon)
{
    // This workstation never logs on, so the server refuses the upload.
    Workstation& ws = workstation();
    TFo_InterneVariablen dlg(table, grid, kFile, ws.prompt);
    dlg.rechtPruefen = [] { return true; }; // the server's own check is what this test reaches
    int sent = 0;
    // Counting the calls shows whether a refused edit ever reached the send step.
    dlg.senden = [&](const QString& name) {
        ++sent;
        return ws.link.ArbeitsdateiSenden(name, QStringLiteral("@_ANL0")).ok;
    };
    dlg.gridAnzeigen();
    dlg.cbInit->setChecked(true); // empty rows get their row number; 101 is kept and refused
    dlg.cb1->click();
    setRow(dlg.grIntVar, 1, {"Zu hoch", "-", "101", "1"});
    dlg.cb1->click();
    EXPECT_EQ(ws.prompt.messages, QStringList{"Die Indexnummern sind fehlerhaft (1..100 erlaubt) !"});
    // The index 101 was refused before sending: the cell shows "0" and senden was never called.
    EXPECT_EQ(dlg.grIntVar->item(1, 2)->text(), QStringLiteral("0"));
    EXPECT_EQ(sent, 0);

    ws.prompt.messages.clear();
    // After the refusal the test clicks again to edit, enters a valid row, then applies it.
    dlg.cb1->click();
    setRow(dlg.grIntVar, 1, {"Passt", "-", "1", "1"});
    dlg.cb1->click();
    EXPECT_EQ(sent, 1);
    // With a valid index the file is sent once; the server refuses because there was no logon, and
    // the message names the file.
    EXPECT_EQ(ws.prompt.messages, QStringList{"Datei TAROLOG_VARIABLE.VMR konnte nicht übertragen werden !"});
}

// The row labels are the grid's row numbers, which "Initialisieren" gives as index.
TEST_F(InterneVariablenDialogTest, RowLabelsShowTheIndexInitialisingGives)
{
    Workstation& ws = workstation();
    TFo_InterneVariablen dlg(table, grid, kFile, ws.prompt);
    dlg.rechtPruefen = [] { return true; };
    dlg.gridAnzeigen();
    dlg.cbInit->setChecked(true);
    dlg.cb1->click();
    setRow(dlg.grIntVar, 4, {"Vierte", "m", "", ""});
    dlg.cb1->click();
    // These rows include the first and the last one; each label and each initialised index must
    // equal the row number.
    for (int row : {1, 3, 4, 100}) {
        const QString label = dlg.grIntVar->model()->headerData(row, Qt::Vertical).toString();
        EXPECT_EQ(label, QString::number(row)) << row;
        EXPECT_EQ(dlg.grIntVar->item(row, 2)->text(), label) << row;
    }
    // The row given only a name and unit becomes variable 4, its row number.
    EXPECT_EQ(table[4].name, QStringLiteral("Vierte"));
}
