#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/prompt.h"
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
#include <gtest/gtest.h>

namespace {

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { WorkDir::set(dir.path()); }
    void write(const char* name, const QByteArray& text)
    {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    IniFile ini(const char* name) { return IniFile(QDir(dir.path()).filePath(QString::fromLatin1(name))); }
    QTemporaryDir dir;
};

ParameterCatalogue temperatureCatalogue()
{
    QList<ParameterDef> defs;
    for (auto [index, name] : {std::pair{1, "Wetter"}, {5, "Temperatur Zulauf Bio"}, {7, "Zulauf"}}) {
        ParameterDef d;
        d.index = uint16_t(index);
        d.group = 1;
        d.name = QString::fromLatin1(name);
        defs.append(d);
    }
    ParameterCatalogue c;
    c.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    return c;
}

} // namespace

TEST_F(SettingsDialogTest, FormateLoadsSectionAndWritesAllKeys)
{
    write("TAROLOG.INI", "[Statistik]\r\nSchriftgroesse=9\r\nDruckzeilen=60\r\n");
    TFo_Formate dlg;
    dlg.show();
    EXPECT_FALSE(dlg.btUebernehmen->isEnabled());
    dlg.rgAuswahl->button(1)->click();
    EXPECT_TRUE(dlg.btUebernehmen->isEnabled());
    EXPECT_EQ(dlg.spSchrift->value(), 9);
    EXPECT_EQ(dlg.spSchrift2->value(), 9);
    EXPECT_EQ(dlg.spDruckzeilen->value(), 60);
    EXPECT_EQ(dlg.edSkalierung->text(), QStringLiteral("1,0"));
    dlg.spSchrift2->setValue(4);
    dlg.edSkalierung->setText("0,9");
    dlg.btUebernehmen->click();
    EXPECT_TRUE(dlg.isVisible());
    const IniFile back = ini("TAROLOG.INI");
    const QStringList keys = back.keys("Statistik");
    EXPECT_EQ(keys.size(), 8);
    EXPECT_EQ(back.readInteger("Statistik", "Schriftgroesse2", 0), 4);
    EXPECT_EQ(back.readString("Statistik", "Skalierung"), QStringLiteral("0,9"));
    EXPECT_FALSE(back.hasSection("Tagesprotokoll"));
}

TEST_F(SettingsDialogTest, Ini2FillsConvertsAndChecks)
{
    write("LIMITS.INI", "[Jahresbericht]\r\nP-Limit*10=15\r\nUeberZeit=0\r\nTempIndex=5\r\n"
                        "[Monatsbericht]\r\nFremdwassertage=5\r\n[Anlage]\r\nEinwohner=5000\r\n");
    const ParameterCatalogue cat = temperatureCatalogue();
    ScriptedPrompt prompt;
    TFo_ini2 dlg(cat, nullptr, &prompt);
    dlg.show();
    EXPECT_EQ(dlg.edP->text(), QStringLiteral("1,5"));
    EXPECT_EQ(ini("LIMITS.INI").readString("Jahresbericht", "P-Limit"), QStringLiteral("1,5"));
    EXPECT_EQ(dlg.CB_Fremdwassertage->currentIndex(), 0);
    EXPECT_EQ(dlg.edQmax->text(), QStringLiteral("nicht angegeben"));
    EXPECT_TRUE(dlg.rbTemp->isChecked());
    EXPECT_EQ(dlg.lb_TempName->text(), QStringLiteral("(Temperatur Zulauf Bio)"));
    dlg.spTempIndex->setValue(3); // no such parameter
    EXPECT_EQ(dlg.lb_TempName->text(), QStringLiteral("NICHT VORHANDEN !"));

    dlg.btSpeichern->click(); // design size "nicht angegeben" is not checked before the index
    EXPECT_EQ(prompt.messages, QStringList{"Fehlerhafter Index für <Temperatur Zulauf Biologie> !"});
    EXPECT_TRUE(dlg.rbZeit->isChecked());
    EXPECT_TRUE(dlg.isVisible());

    dlg.btSpeichern->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("Ausbaugrösse fehlerhaft !"));
    dlg.edAusbaugroesse->setText("12000");
    dlg.edQmax->setText("40,5");
    dlg.CB_UebEnde->setCurrentIndex(8);
    dlg.btSpeichern->click();
    EXPECT_FALSE(dlg.isVisible());
    const IniFile back = ini("LIMITS.INI");
    EXPECT_EQ(back.readString("Anlage", "Ausbaugroesse"), QStringLiteral("12000"));
    EXPECT_EQ(back.readString("Anlage", "Qmax"), QStringLiteral("40,5"));
    EXPECT_EQ(back.readInteger("Jahresbericht", "UebEnde", 0), 9);
    EXPECT_TRUE(back.readBool("Jahresbericht", "UeberZeit", false));
    EXPECT_EQ(back.readInteger("Monatsbericht", "Fremdwassertage", -1), 0);
}
