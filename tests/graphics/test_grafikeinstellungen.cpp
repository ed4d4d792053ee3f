// The graphic settings dialog: scale modes per parameter, the group name it closes with.
#include "graphics/grafikeinstellungen.h"
#include "graphics/ui/Grafikeinstellungen.h"
#include "support/scripted_prompt.h"
#include "support/printers.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

// readField accepts a comma or a dot as decimal separator and ignores surrounding blanks, so " -3
// " reads as -3. Text that is not one plain number, such as "x", "", "inf" or "1,2,3", is expected
// to give the fallback passed in. showField writes two decimals with a comma.
TEST(Grafikeinstellungen, FieldsReadEitherSeparatorAndFallBack)
{
    const struct {
        const char* text;
        double fallback;
        double expect;
    } cases[] = {{"12,5", 0, 12.5}, {"12.5", 0, 12.5}, {" -3 ", 0, -3}, {"x", 1000, 1000}, {"", 100, 100},
                 {"1,2,3", 0, 0}, {"inf", 7, 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(grafikeinstellungen::readField(QString::fromUtf8(c.text), c.fallback), c.expect) << c.text;
    EXPECT_EQ(grafikeinstellungen::showField(1000), QStringLiteral("1000,00"));
}

// checkGroupName returns no value for an acceptable name and the message to show otherwise. Fewer
// than two characters (the empty name included), a full stop and a backslash each have their own
// text, while a blank inside the name is accepted.
TEST(Grafikeinstellungen, GroupNameMustHaveTwoCharactersAndNoFullStop)
{
    const struct {
        const char* name;
        std::optional<QString> problem;
    } cases[] = {{"", "Name soll mind. 2 Zeichen haben !"},
                 {"A", "Name soll mind. 2 Zeichen haben !"},
                 {"A.B", "Name mit . nicht erlaubt !"},
                 {"A\\B", "Name mit \\ nicht erlaubt !"},
                 {"AB", std::nullopt},
                 {"Zulauf Bio", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(grafikeinstellungen::checkGroupName(QString::fromUtf8(c.name)), c.problem) << c.name;
}

// Each test gets a dialog working on the fixture's own table g, so a stored edit is checked by
// reading g afterwards. Messages and questions go to the scripted prompt instead of modal boxes.
class GrafikDialog : public ::testing::Test {
protected:
    auswahl::GraphicSettings g{};
    ScriptedPrompt prompt;
    std::unique_ptr<TFo_Grafikeinstellungen> dlg;
    // Index and name pairs, deliberately out of index order. Index 40 gets no setting in SetUp and
    // is expected to stay out of the list.
    const QList<std::pair<int, QString>> params{{30, "Zulauf"}, {5, "Regen"}, {12, "CSB"}, {40, "Fehlt"}};

    void SetUp() override
    {
        // Settings read as mode, lower limit, upper limit, step, as the expectations below show:
        // 12 has mode 2 with limits 10 and 250 and step 20.
        g[5] = {0, 0, 0, 0};
        g[12] = {2, 10, 250, 20};
        g[30] = {1, 0, 0, 0};
        g[77] = {0, 0, 0, 0}; // selected but not in the catalogue: not listed
        dlg = std::make_unique<TFo_Grafikeinstellungen>(g, nullptr, &prompt);
        dlg->vorbereiten(params, QStringLiteral("Alt"));
        // Shown, so that isVisible on the limits group reports the dialog's own choice and not a
        // hidden window.
        dlg->show();
    }
    // Rows follow index order: 0 is "Regen" (5), 1 "CSB" (12), 2 "Zulauf" (30).
    void choose(int row) { dlg->lb_Werte->setCurrentRow(row); }
};

TEST_F(GrafikDialog, ListsSelectedParametersInIndexOrderAndShowsTheirMode)
{
    ASSERT_EQ(dlg->lb_Werte->count(), 3);
    EXPECT_EQ(dlg->lb_Werte->item(0)->text(), QStringLiteral("Regen"));
    EXPECT_EQ(dlg->lb_Werte->item(2)->text(), QStringLiteral("Zulauf"));
    EXPECT_EQ(dlg->ed_Gruppe->text(), QStringLiteral("Alt"));
    choose(1);
    // Mode 2 checks the third radio button and shows the limits as showField writes them. Mode 1
    // at row 2 hides the limits.
    EXPECT_TRUE(dlg->rbModus[2]->isChecked());
    EXPECT_TRUE(dlg->gb_Grenzen->isVisible());
    EXPECT_EQ(dlg->ed_GrOben->text(), QStringLiteral("250,00"));
    EXPECT_EQ(dlg->ed_Grunten->text(), QStringLiteral("10,00"));
    EXPECT_FALSE(dlg->editing()) << "showing a parameter is no edit";
    choose(2);
    EXPECT_TRUE(dlg->rbModus[1]->isChecked());
    EXPECT_FALSE(dlg->gb_Grenzen->isVisible());
}

TEST_F(GrafikDialog, EditStoresOrCancels)
{
    choose(0); // "Regen", mode 0
    // Clicking a mode opens an edit, which locks the list and the back button until it is saved or
    // cancelled.
    dlg->rbModus[2]->click();
    EXPECT_TRUE(dlg->editing());
    EXPECT_FALSE(dlg->lb_Werte->isEnabled());
    EXPECT_FALSE(dlg->btBack->isEnabled());
    // The unreadable upper limit is stored as 1000. The lower limit is read with a dot and the
    // step with a comma.
    dlg->ed_GrOben->setText("x");
    dlg->ed_Grunten->setText("-5.5");
    dlg->ed_Step->setText("2,5");
    dlg->btSpeichern->click();
    EXPECT_FALSE(dlg->editing());
    EXPECT_EQ(g[5], (GraphicSetting{2, -5.5, 1000.0, 2.5}));

    choose(2); // "Zulauf", mode 1
    // A changed mode that is cancelled leaves g untouched and puts the radio buttons back to the
    // stored mode 1.
    dlg->rbModus[0]->click();
    dlg->btAbbrechen->click();
    EXPECT_EQ(g[30].mode, 1);
    EXPECT_TRUE(dlg->rbModus[1]->isChecked());
    EXPECT_TRUE(dlg->lb_Werte->isEnabled());
}

// Saving needs the lower limit strictly below the upper one and a step above zero. Each refusal
// shows exactly one message with the values at two decimals, keeps the edit open and leaves g
// unchanged.
TEST_F(GrafikDialog, LimitsTheWrongWayRoundAreRefused)
{
    struct Fall {
        const char* unten;
        const char* oben;
        const char* schritt;
        const char* meldung; // nullptr: stored
    } const faelle[] = {
        {"4000,5", "1000", "100", "Die untere Grenze (4000,50) muss kleiner als die obere Grenze (1000,00) sein !"},
        {"1000", "1000", "100", "Die untere Grenze (1000,00) muss kleiner als die obere Grenze (1000,00) sein !"},
        {"0", "1000", "0", "Die Schrittweite muss größer als 0 sein !"},
        {"0", "1000", "-5", "Die Schrittweite muss größer als 0 sein !"},
        {"-10", "1000", "250", nullptr},
    };
    for (const Fall& f : faelle) {
        choose(1); // "CSB", mode 2 with 10 … 250, step 20
        const GraphicSetting vorher = g[12];
        // Typed over the shown values, as the operator does.
        for (const auto& [feld, text] : {std::pair{dlg->ed_Grunten, f.unten}, std::pair{dlg->ed_GrOben, f.oben},
                                         std::pair{dlg->ed_Step, f.schritt}}) {
            // Selecting the text and typing replaces it key by key. This typing alone opens the
            // edit checked below; no mode button is clicked.
            feld->selectAll();
            QTest::keyClicks(feld, QString::fromUtf8(text));
        }
        ASSERT_TRUE(dlg->editing()) << f.unten;
        // Cleared, so the comparison sees only the messages of this save.
        prompt.messages.clear();
        dlg->btSpeichern->click();
        if (f.meldung) {
            EXPECT_EQ(prompt.messages, QStringList{QString::fromUtf8(f.meldung)}) << f.unten;
            EXPECT_TRUE(dlg->editing()) << f.unten << ": the edit stays open for the correction";
            EXPECT_EQ(g[12], vorher) << f.unten;
            // Cancelled, so the list is enabled again for the next case's choose.
            dlg->btAbbrechen->click();
        } else {
            EXPECT_TRUE(prompt.messages.isEmpty()) << f.unten;
            // The stored case keeps mode 2 and takes the typed -10, 1000 and 250.
            EXPECT_EQ(g[12], (GraphicSetting{2, -10, 1000, 250}));
        }
    }
}

TEST_F(GrafikDialog, ClosesOnlyWithAUsableName)
{
    // The back button refuses both names with one message each, and the dialog stays open.
    for (const char* bad : {"A", "Zu.lauf"}) {
        dlg->ed_Gruppe->setText(QString::fromUtf8(bad));
        dlg->btBack->click();
        EXPECT_TRUE(dlg->isVisible()) << bad;
    }
    // The field still holds "Zu.lauf", so this close adds a second full-stop message, three in
    // all.
    dlg->close(); // the window's own close button follows the same rule
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(prompt.messages, (QStringList{"Name soll mind. 2 Zeichen haben !", "Name mit . nicht erlaubt !",
                                            "Name mit . nicht erlaubt !"}));
    dlg->ed_Gruppe->setText("Zulauf");
    dlg->btBack->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->groupName(), QStringLiteral("Zulauf"));
}

// An entry still being edited when the window is left with Escape is offered for saving.
TEST_F(GrafikDialog, EscapeOffersTheOpenEdit)
{
    // Run twice: first declining the save question, then accepting it.
    for (const bool ja : {false, true}) {
        SCOPED_TRACE(ja ? "yes" : "no");
        // Reset and prepared again each round, since the round before closed the dialog and may
        // have stored mode 1 for index 5.
        g[5] = {0, 0, 0, 0};
        dlg->vorbereiten(params, QStringLiteral("Alt"));
        dlg->show();
        choose(0); // "Regen", mode 0
        dlg->rbModus[1]->click();
        ASSERT_TRUE(dlg->editing());
        prompt.questions.clear();
        prompt.defaultYes = ja;
        // Escape asks exactly one question and closes the dialog whatever the answer. Only a yes
        // stores the new mode 1.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Änderungen speichern ?")});
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(g[5].mode, ja ? 1 : 0);
    }
}
