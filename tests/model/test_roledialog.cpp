/*
 * Tests the role-index dialog in two layers. RoleDialogModel keeps one text per field for a plant
 * type (36 fields for type 1, 21 for type 2), fills them from RoleIndices or from proposals, lists
 * the indices a catalogue lacks and stores the texts back. The TFo_Ind dialogs show the model in
 * line edits that stay read-only until the Ändern button's permission callback agrees, and
 * runRoleDialog ties fetching LIMITS.INI, the modal dialog, writing and sending together.
 */
#include "model/catalogue.h"
#include "support/scripted_prompt.h"
#include "model/roledialogmodel.h"
#include "model/ui/ind.h"

#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Builds a catalogue that holds only the given indices, all in group 1, by encoding the
// definitions and reading them back.
ParameterCatalogue catalogueWith(std::initializer_list<int> indices)
{
    QList<ParameterDef> defs;
    for (int i : indices) {
        ParameterDef d;
        d.index = uint16_t(i);
        d.group = 1;
        defs.append(d);
    }
    ParameterCatalogue c;
    c.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    return c;
}

} // namespace

TEST(RoleDialogModel, NewPlantShowsProposalsAndListsWhatIsMissing)
{
    RoleDialogModel m = RoleDialogModel::forType(1);
    ASSERT_EQ(m.fields().size(), 36);
    RoleIndices r; // every role −1
    m.fillFrom(r);
    EXPECT_EQ(m.texts.mid(0, 8), (QStringList{"34", "37", "40", "43", "46", "49", "152", "0"}));
    EXPECT_EQ(m.texts[12], QStringLiteral("35"));
    EXPECT_EQ(m.texts[30], QStringLiteral("154"));

    const ParameterCatalogue c = catalogueWith({34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 152, 153});
    // With every proposal present except 154, only that field is listed, written as its label, " :
    // " and the index.
    EXPECT_EQ(m.missingLines(c), QStringList{"Mess. Ablauf N-Ges : 154"});

    RoleDialogModel m2 = RoleDialogModel::forType(2);
    ASSERT_EQ(m2.fields().size(), 21);
    m2.fillFrom(r);
    // An empty catalogue lists all 21 fields of type 2, in field order; field 12 is the first
    // inflow field.
    EXPECT_EQ(m2.missingLines(catalogueWith({})).size(), 21);
    EXPECT_EQ(m2.missingLines(catalogueWith({})).last(), QStringLiteral("Abbauleistung EW : 142"));
    EXPECT_EQ(m2.missingLines(catalogueWith({}))[12], QStringLiteral("Zulaufmenge Min. l/s : 56"));
}

TEST(RoleDialogModel, ExistingRolesReplaceProposals)
{
    RoleIndices r;
    r.fillAll(-1);
    r.fraZul = {0, 7, -1, 200};
    RoleDialogModel m = RoleDialogModel::forType(2);
    m.fillFrom(r);
    // 0, 7 and 200 are kept from the roles, while the −1 in position 2 is replaced by that field's
    // proposal, 148.
    EXPECT_EQ(m.texts.mid(0, 4), (QStringList{"0", "7", "148", "200"}));
}

TEST(RoleDialogModel, StoringChecksReservedAndZeroesMissing)
{
    const ParameterCatalogue c = catalogueWith({56, 57, 61});
    RoleDialogModel m = RoleDialogModel::forType(2);
    RoleIndices r;
    r.fillAll(0);
    m.fillFrom(r);
    m.texts[12] = "56";
    m.texts[13] = "abc";
    m.texts[14] = "185";
    // The reserved index in field 14 stops the whole store: the message is returned and r is left
    // as it was.
    EXPECT_EQ(m.store(r, c, false), QStringLiteral("Indizes 181..189 sind reserviert !"));
    EXPECT_EQ(r.zulauf[0], 0); // nothing taken over
    // With the zero box the reserved index counts as missing and becomes 0.
    m.texts[15] = "999";
    EXPECT_EQ(m.store(r, c, true), std::nullopt);
    // Traced with the zero box: "56" is in the catalogue and stays, "abc" becomes −1, and both 185
    // (reserved) and 999 (field 15, absent from the catalogue) become 0; the text of field 15 is
    // rewritten to "0" as well.
    EXPECT_EQ(r.zulauf, (std::array<int, 3>{56, -1, 0}));
    EXPECT_EQ(r.abbau[0], 0);
    EXPECT_EQ(m.texts[15], QStringLiteral("0"));
}

TEST(TFo_Ind, LockedUntilAendernAndReservedBlocksStoring)
{
    const ParameterCatalogue c = catalogueWith({34, 35});
    RoleIndices roles;
    roles.fillAll(0);
    ScriptedPrompt prompt;
    int asked = 0;
    bool grant = false;
    TFo_Ind1 dlg(roles, c, [&] { ++asked; return grant; }, nullptr, &prompt);
    dlg.show();
    ASSERT_EQ(dlg.edits.size(), 36);
    EXPECT_EQ(dlg.edits[0]->objectName(), QStringLiteral("Edit1"));
    EXPECT_TRUE(dlg.edits[0]->isReadOnly());
    // With every role 0 nothing is listed as missing, even though 0 is not in the catalogue.
    EXPECT_EQ(dlg.lb_fehlen->count(), 0);

    dlg.btAendern->click(); // refused
    EXPECT_TRUE(dlg.edits[0]->isReadOnly());
    grant = true;
    dlg.btAendern->click();
    EXPECT_FALSE(dlg.edits[0]->isReadOnly());
    // Both clicks reached the callback, so a refusal is not remembered and the user can be asked
    // again.
    EXPECT_EQ(asked, 2);

    dlg.edits[0]->setText("185");
    dlg.btSpeichern->click();
    EXPECT_EQ(prompt.messages, QStringList{"Indizes 181..189 sind reserviert !"});
    // The reserved index is shown through the prompt and the dialog stays open with nothing
    // stored.
    EXPECT_TRUE(dlg.isVisible());

    dlg.edits[0]->setText("34");
    dlg.edits[12]->setText("35");
    dlg.btSpeichern->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.unlocked());
    EXPECT_EQ(roles.mesZul[0], 34);
    EXPECT_EQ(roles.mesZulBio[0], 35);
}

TEST(TFo_Ind, SpeichernWithoutUnlockClosesWithoutStoring)
{
    const ParameterCatalogue c = catalogueWith({});
    RoleIndices roles;
    roles.fillAll(5);
    ScriptedPrompt prompt;
    TFo_Ind2 dlg(roles, c, [] { return false; }, nullptr, &prompt);
    dlg.show();
    // The edit names of type 2 jump: field 12 is Edit31 and field 20 is Edit39.
    EXPECT_EQ(dlg.edits[12]->objectName(), QStringLiteral("Edit31"));
    EXPECT_EQ(dlg.edits[20]->objectName(), QStringLiteral("Edit39"));
    EXPECT_EQ(dlg.lb_fehlen->count(), 21);
    dlg.btSpeichern->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.unlocked());
    // Speichern on a locked dialog closes it without writing; every role keeps its 5.
    EXPECT_EQ(roles.abbau[0], 5);
}

TEST(TFo_Ind, ClosingUnlockedAsksToSave)
{
    const ParameterCatalogue c = catalogueWith({141});
    RoleIndices roles;
    roles.fillAll(0);
    ScriptedPrompt prompt;
    prompt.yesNoAnswers = {true};
    TFo_Ind2 dlg(roles, c, [] { return true; }, nullptr, &prompt);
    dlg.show();
    dlg.btAendern->click();
    dlg.edits[19]->setText("141");
    dlg.close();
    // Closing an unlocked dialog asks whether to save; the scripted yes stores field 19 into
    // auslast[0].
    EXPECT_EQ(prompt.questions, QStringList{"Änderungen speichern ?"});
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(roles.auslast[0], 141);
}

#include "model/inifile.h"
#include "model/workdir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

TEST(RunRoleDialog, UnlockedDialogWritesAndSendsLimits)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    const QString limits = QDir(dir.path()).filePath("LIMITS.INI");
    {
        QFile f(limits);
        f.open(QIODevice::WriteOnly);
        f.write("[Anlage]\r\nEinwohner=5000\r\n");
    }
    const ParameterCatalogue c = catalogueWith({56, 57, 61});
    RoleIndices roles;
    ScriptedPrompt prompt;
    int fetched = 0, sent = 0;
    // The single shot fires once runRoleDialog's modal loop is running and drives the active
    // dialog: unlock, set field 12 to 56 and save.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TFo_IndBase*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->btAendern->click();
        dlg->edits[12]->setText("56");
        dlg->btSpeichern->click();
    });
    RoleDialogRun run{2, roles, c, prompt, [] { return true; },
                      [&] { ++fetched; return LimitsFetchResult::Ok; }, [&] { ++sent; }};
    EXPECT_TRUE(runRoleDialog(run));
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(sent, 1);
    const IniFile back(limits);
    EXPECT_EQ(back.readInteger("Zulaufmengen", "Zulauf1", 0), 56);
    // Fields left alone are written with the proposal they showed, the Messungen groups, which
    // type 2 has no fields for, are not written, and the [Anlage] section already in the file
    // survives.
    EXPECT_EQ(back.readInteger("Frachten", "FraZul1", 0), 138); // the proposal, stored as shown
    EXPECT_FALSE(back.hasSection("Messungen"));
    EXPECT_EQ(back.readInteger("Anlage", "Einwohner", 0), 5000);

    // A plant the server does not know: no dialog, nothing sent.
    RoleDialogRun unknown{1, roles, c, prompt, [] { return true; }, [] { return LimitsFetchResult::PlantUnknown; },
                          [&] { ++sent; }};
    // PlantUnknown ends the run with false before any dialog opens or anything is sent, so sent
    // stays at 1.
    EXPECT_FALSE(runRoleDialog(unknown));
    EXPECT_EQ(sent, 1);
}
