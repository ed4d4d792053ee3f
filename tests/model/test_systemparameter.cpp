/*
 * Tests SystemparameterPage, which shows TAROLOG.INI in a read-only text field and lets it be
 * edited only when a rights callback agrees. Edits are saved by leavePage, which also ends edit
 * mode, and switching to LIMITS.INI is refused while editing. The page also shows counts from a
 * ParameterCatalogue and the screen scale.
 */
#include "model/catalogue.h"
#include "support/scripted_prompt.h"
#include "model/ui/systemparameter.h"
#include "model/workdir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array if the file cannot be opened.
QByteArray readAll(const QString& p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(SystemparameterPage, EditingNeedsTheRightAndSavesOnLeaving)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    const QString tarolog = QDir(dir.path()).filePath("TAROLOG.INI");
    {
        QFile f(tarolog);
        f.open(QIODevice::WriteOnly);
        // A Latin-1 byte with a CRLF line end; the page is expected to show it decoded, with LF.
        f.write("[Programm]\r\nOrt=G\xF6ttingen\r\n");
    }
    ScriptedPrompt prompt;
    bool grant = false;
    // The lambda captures grant by reference, so setting it later changes the page's answer.
    SystemparameterPage page([&] { return grant; }, nullptr, &prompt);
    page.reloadFile();
    EXPECT_EQ(page.MemoIni->toPlainText(), QStringLiteral("[Programm]\nOrt=Göttingen\n"));
    EXPECT_TRUE(page.MemoIni->isReadOnly());

    // The callback returns false, so the tick is taken back.
    page.cbAendern->setChecked(true); // refused
    EXPECT_FALSE(page.cbAendern->isChecked());
    EXPECT_TRUE(page.MemoIni->isReadOnly());

    grant = true;
    page.cbAendern->setChecked(true);
    EXPECT_FALSE(page.MemoIni->isReadOnly());
    page.MemoIni->setPlainText(QStringLiteral("[Programm]\nOrt=Gießen"));

    // Switching files while editing is refused with a message, and rbGrund stays checked.
    page.rbGrenz->setChecked(true); // refused while editing
    EXPECT_EQ(prompt.messages.last(),
              QStringLiteral("Speichern Sie erst Ihre Änderungen, indem Sie \r\ndie Karteikarte >Systemparameter< verlassen."));
    EXPECT_TRUE(page.rbGrund->isChecked());

    // Saving turns LF into CRLF, encodes ß back to a Latin-1 byte, and ends the last line with
    // CRLF.
    page.leavePage();
    EXPECT_FALSE(page.cbAendern->isChecked());
    EXPECT_TRUE(page.MemoIni->isReadOnly());
    EXPECT_EQ(readAll(tarolog), QByteArray("[Programm]\r\nOrt=Gie\xDF" "en\r\n"));

    // LIMITS.INI is missing and may not be edited here.
    page.rbGrenz->setChecked(true);
    // The message carries the path between "Datei  " and the file name.
    EXPECT_TRUE(prompt.messages.last().startsWith("Datei  "));
    EXPECT_TRUE(prompt.messages.last().endsWith("LIMITS.INI  nicht gefunden !"));
    EXPECT_FALSE(page.cbAendern->isEnabled());
}

TEST(SystemparameterPage, ShowsCatalogueCounts)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    ScriptedPrompt prompt;
    SystemparameterPage page([] { return false; }, nullptr, &prompt);
    QList<ParameterDef> defs;
    // The test expects these five indices to give the counts 2, 1, 2 and 0 below.
    for (int i : {0, 1, 2, 185, 186}) {
        ParameterDef d;
        d.index = uint16_t(i);
        d.group = 1;
        defs.append(d);
    }
    ParameterCatalogue c;
    c.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    page.showCounts(c);
    page.setScreenScale(0.8);
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(page.lb_werte->text(), QStringLiteral("2"));
    EXPECT_EQ(page.lb_inv2->text(), QStringLiteral("1"));
    EXPECT_EQ(page.lb_inv3->text(), QStringLiteral("2"));
    EXPECT_EQ(page.lb_online->text(), QStringLiteral("0"));
    // The 0.8 scale is shown with two decimals and a decimal comma.
    EXPECT_EQ(page.lb_ScrSca->text(), QStringLiteral("0,80"));
}
