/*
 * Tests the report-format dialog TFo_Formate and the limits dialog TFo_ini2 against INI files in a
 * temporary working directory. Each test writes its INI text through the fixture before building
 * the dialog, passes a ScriptedPrompt that records questions and messages and answers them with
 * defaultYes, drives the widgets directly, and then reads the files back through IniFile. The
 * fixture points WorkDir at a fresh temporary directory before each test body, so files the
 * dialogs read and write land there. temperatureCatalogue supplies three named parameters so the
 * temperature-index label can be resolved.
 */
#include "model/catalogue.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/ui/formate.h"
#include "model/ui/ini2.h"
#include "model/workdir.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class SettingsDialogTest : public ::testing::Test {
protected:
    // QTemporaryDir is a member and already exists here, so each test gets its own empty
    // directory, deleted with the fixture, and WorkDir points at it before any dialog is built.
    void SetUp() override { WorkDir::set(dir.path()); }
    void write(const char* name, const QByteArray& text)
    {
        // WriteOnly truncates, so the looped tests start every case from exactly the text given;
        // the bytes go out unchanged, CRLF line endings included.
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    // A new IniFile is built on each call rather than kept across the dialog's writes.
    IniFile ini(const char* name) { return IniFile(QDir(dir.path()).filePath(QString::fromLatin1(name))); }
    QTemporaryDir dir;
};

// Three group-1 parameters, indices 1, 5 and 7; index 5 is the one LIMITS.INI names as TempIndex
// below, and index 3 is deliberately absent.
ParameterCatalogue temperatureCatalogue()
{
    QList<ParameterDef> defs;
    // The first pair fixes the deduced type std::pair<int, const char*>, and the braced entries
    // after it convert to that type.
    for (auto [index, name] : {std::pair{1, "Wetter"}, {5, "Temperatur Zulauf Bio"}, {7, "Zulauf"}}) {
        ParameterDef d;
        d.index = uint16_t(index);
        d.group = 1;
        d.name = QString::fromLatin1(name);
        defs.append(d);
    }
    ParameterCatalogue c;
    // The definitions go through xnam::encodeFile and back through readXnamData, so the catalogue
    // is filled by its normal parse path.
    c.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    return c;
}

} // namespace

TEST_F(SettingsDialogTest, FormateLoadsSectionAndWritesAllKeys)
{
    write("TAROLOG.INI", "[Statistik]\r\nSchriftgroesse=9\r\nDruckzeilen=60\r\n");
    TFo_Formate dlg;
    dlg.show();
    // No report is chosen yet, so there is nothing to apply.
    EXPECT_FALSE(dlg.btUebernehmen->isEnabled());
    // Button 1 of the report group selects [Statistik].
    dlg.rgAuswahl->button(1)->click();
    EXPECT_TRUE(dlg.btUebernehmen->isEnabled());
    EXPECT_EQ(dlg.spSchrift->value(), 9);
    // The file has no second font size, and the test expects it to show the first size, 9.
    EXPECT_EQ(dlg.spSchrift2->value(), 9);
    EXPECT_EQ(dlg.spDruckzeilen->value(), 60);
    // Skalierung is missing from the file and is expected to show as 1,0, with a decimal comma.
    EXPECT_EQ(dlg.edSkalierung->text(), QStringLiteral("1,0"));
    dlg.spSchrift2->setValue(4);
    dlg.edSkalierung->setText("0,9");
    dlg.btUebernehmen->click();
    // Applying writes but leaves the dialog open.
    EXPECT_TRUE(dlg.isVisible());
    const IniFile back = ini("TAROLOG.INI");
    const QStringList keys = back.keys("Statistik");
    // The file held two keys; after applying, [Statistik] is expected to hold 8.
    EXPECT_EQ(keys.size(), 8);
    EXPECT_EQ(back.readInteger("Statistik", "Schriftgroesse2", 0), 4);
    EXPECT_EQ(back.readString("Statistik", "Skalierung"), QStringLiteral("0,9"));
    // Applying touches only the selected report's section.
    EXPECT_FALSE(back.hasSection("Tagesprotokoll"));
}

// Changed fields are offered for saving before they would be lost: on "Schließen", Escape,
// the close box, and on choosing another report; Yes writes them to the report they came from.
TEST_F(SettingsDialogTest, FormateAsksBeforeDroppingChanges)
{
    struct Case {
        const char* name;
        // The way the case leaves the current report.
        std::function<void(TFo_Formate&)> weg;
        bool answer;
        int statistik; // Schriftgroesse of [Statistik] afterwards (0: not written)
    };
    const Case cases[] = {
        {"Schließen, yes", [](TFo_Formate& d) { QTest::mouseClick(d.btSchliessen, Qt::LeftButton); }, true, 9},
        {"Escape, no", [](TFo_Formate& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, 0},
        {"close box, yes", [](TFo_Formate& d) { d.close(); }, true, 9},
        {"other report, yes", [](TFo_Formate& d) { d.rgAuswahl->button(2)->click(); }, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty file, so [Statistik] exists only if a Yes answer writes it.
        write("TAROLOG.INI", "");
        ScriptedPrompt prompt;
        prompt.defaultYes = c.answer;
        TFo_Formate dlg(nullptr, &prompt);
        dlg.show();
        dlg.rgAuswahl->button(1)->click(); // Statistik
        // Choosing a report on an unchanged dialog asks nothing.
        EXPECT_TRUE(prompt.questions.isEmpty());
        dlg.spSchrift->setValue(9);
        c.weg(dlg);
        EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Änderungen speichern ?")});
        // Yes writes 9 to the report the change came from; No leaves the key absent, so the
        // default 0 comes back.
        EXPECT_EQ(ini("TAROLOG.INI").readInteger("Statistik", "Schriftgroesse", 0), c.statistik);
        // No case creates [Monatsbericht], not even the case that switches to button 2.
        EXPECT_FALSE(ini("TAROLOG.INI").hasSection("Monatsbericht"));
    }
}

TEST_F(SettingsDialogTest, Ini2FillsConvertsAndChecks)
{
    // P-Limit is stored times ten: 15 is expected to show as 1,5. TempIndex=5 names a catalogue
    // entry; Qmax and Ausbaugroesse are absent.
    write("LIMITS.INI", "[Jahresbericht]\r\nP-Limit*10=15\r\nUeberZeit=0\r\nTempIndex=5\r\n"
                        "[Monatsbericht]\r\nFremdwassertage=5\r\n[Anlage]\r\nEinwohner=5000\r\n");
    const ParameterCatalogue cat = temperatureCatalogue();
    ScriptedPrompt prompt;
    TFo_ini2 dlg(cat, nullptr, &prompt);
    dlg.show();
    EXPECT_EQ(dlg.edP->text(), QStringLiteral("1,5"));
    // Right after show, the file already holds the converted plain P-Limit key.
    EXPECT_EQ(ini("LIMITS.INI").readString("Jahresbericht", "P-Limit"), QStringLiteral("1,5"));
    EXPECT_EQ(dlg.CB_Fremdwassertage->currentIndex(), 0);
    EXPECT_EQ(dlg.edQmax->text(), QStringLiteral("nicht angegeben"));
    EXPECT_TRUE(dlg.rbTemp->isChecked());
    EXPECT_EQ(dlg.lb_TempName->text(), QStringLiteral("(Temperatur Zulauf Bio)"));
    // The catalogue has 1, 5 and 7 only, so 3 turns the label into the warning.
    dlg.spTempIndex->setValue(3); // no such parameter
    EXPECT_EQ(dlg.lb_TempName->text(), QStringLiteral("NICHT VORHANDEN !"));

    // The failed check also switches the choice to rbZeit, as checked below.
    dlg.btSpeichern->click(); // design size "nicht angegeben" is not checked before the index
    EXPECT_EQ(prompt.messages, QStringList{"Fehlerhafter Index für <Temperatur Zulauf Biologie> !"});
    EXPECT_TRUE(dlg.rbZeit->isChecked());
    EXPECT_TRUE(dlg.isVisible());

    // With rbZeit now chosen, the index passes and the missing design size is reported.
    dlg.btSpeichern->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("Ausbaugrösse fehlerhaft !"));
    dlg.edAusbaugroesse->setText("12000");
    dlg.edQmax->setText("40,5");
    // Combo index 8 is expected to be stored as 9.
    dlg.CB_UebEnde->setCurrentIndex(8);
    dlg.btSpeichern->click();
    EXPECT_FALSE(dlg.isVisible());
    const IniFile back = ini("LIMITS.INI");
    EXPECT_EQ(back.readString("Anlage", "Ausbaugroesse"), QStringLiteral("12000"));
    EXPECT_EQ(back.readString("Anlage", "Qmax"), QStringLiteral("40,5"));
    EXPECT_EQ(back.readInteger("Jahresbericht", "UebEnde", 0), 9);
    // The rbZeit choice made by the first failed save is stored as UeberZeit.
    EXPECT_TRUE(back.readBool("Jahresbericht", "UeberZeit", false));
    // Combo index 0, read from Fremdwassertage=5, is written back as 0.
    EXPECT_EQ(back.readInteger("Monatsbericht", "Fremdwassertage", -1), 0);
}

// Escape and the frame's close box ask before dropping a change; the button that says it drops
// them does not ask, and an unchanged dialog closes without a question.
TEST_F(SettingsDialogTest, Ini2AsksBeforeDroppingChanges)
{
    struct Case {
        const char* name;
        bool edit;
        std::function<void(TFo_ini2&)> leave;
        bool answer;
        QStringList questions;
        QString einwohner; // in LIMITS.INI afterwards
    };
    // Escape goes to the focused widget when there is one, so the line edit's own key handling is
    // on the path.
    const auto escape = [](TFo_ini2& d) { QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape); };
    const auto closeBox = [](TFo_ini2& d) { d.close(); };
    // btBeenden drops the changes without asking.
    const auto beenden = [](TFo_ini2& d) { QTest::mouseClick(d.btBeenden, Qt::LeftButton); };
    const QStringList frage{QStringLiteral("Änderungen speichern ?")};
    const Case cases[] = {
        {"escape, yes", true, escape, true, frage, "7000"},
        {"escape, no", true, escape, false, frage, "5000"},
        {"close box, yes", true, closeBox, true, frage, "7000"},
        {"unchanged escape", false, escape, true, {}, "5000"},
        {"Beenden ohne Sichern", true, beenden, true, {}, "5000"},
    };
    const ParameterCatalogue cat = temperatureCatalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ausbaugroesse is filled in so that saving 7000 passes the checks.
        write("LIMITS.INI", "[Anlage]\r\nEinwohner=5000\r\nAusbaugroesse=9000\r\n");
        write("TAROLOG.INI", "");
        ScriptedPrompt prompt;
        prompt.defaultYes = c.answer;
        TFo_ini2 dlg(cat, nullptr, &prompt);
        dlg.show();
        // Focus is set before the edit so that Escape reaches edEinwohner.
        dlg.edEinwohner->setFocus();
        if (c.edit)
            dlg.edEinwohner->setText(QStringLiteral("7000"));
        c.leave(dlg);
        EXPECT_EQ(prompt.questions, c.questions);
        // Every case ends closed; on failure the prompt's log is printed.
        EXPECT_FALSE(dlg.isVisible()) << prompt.log.join('|').toStdString();
        // 7000 reaches the file only through a Yes after Escape or the close box.
        EXPECT_EQ(ini("LIMITS.INI").readString("Anlage", "Einwohner"), c.einwohner);
    }
}

TEST_F(SettingsDialogTest, Ini2RefusedSaveOnEscapeKeepsTheEdits)
{
    write("LIMITS.INI", "[Anlage]\r\nEinwohner=5000\r\nAusbaugroesse=9000\r\n");
    const ParameterCatalogue cat = temperatureCatalogue();
    ScriptedPrompt prompt;
    prompt.defaultYes = true;
    TFo_ini2 dlg(cat, nullptr, &prompt);
    dlg.show();
    // Zero inhabitants fails the save check.
    dlg.edEinwohner->setText(QStringLiteral("0"));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("Einwohnerzahl fehlerhaft !"));
    // The validation message stops the close, and the typed value is kept rather than reverted.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.edEinwohner->text(), QStringLiteral("0"));
}
