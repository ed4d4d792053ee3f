// Appearance settings: start values from TAROLOG.INI, the colour items, size and export folder.
#include "logbook/erscheinung.h"
#include "logbook/ui/U1.h"
#include "logbook/ui/erscheinungui.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Each test gets a fresh temporary folder as the work folder and an empty TAROLOG.INI in it. The
// scripted prompt records messages and serves prepared answers.
struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<IniFile> ini;
    ScriptedPrompt prompt;
    void SetUp() override
    {
        // Set before the IniFile is created, so the INI and any file the code writes land in the
        // temporary folder.
        WorkDir::set(dir.path());
        ini = std::make_unique<IniFile>(dir.filePath("TAROLOG.INI"));
    }
};
} // namespace

using ErscheinungTest = IniFixture;

TEST_F(ErscheinungTest, StartValuesScaleFactorAndFirstStartReduction)
{
    struct Case {
        bool firstStart;
        double computedScale;
        int screenWidth;
        QString skalierung;
        int expectProzent;
        double expectScale;
        bool expectNotice;
    };
    // Reading the table: only a first start with a computed scale below 1 reduces the form, to 80
    // per cent with a notice. Skalierung "0,9" and "1.25" both replace the scale on a 1280 screen.
    // On a 1024 screen or with "x" the scale stays 1.0, and "Keine" keeps the computed 0.8.
    const Case cases[] = {
        {true, 0.8, 1280, "Keine", 80, 0.8, true},
        {true, 1.0, 1280, "Keine", 100, 1.0, false},
        {false, 0.8, 1280, "Keine", 100, 0.8, false},
        {false, 1.0, 1280, "0,9", 100, 0.9, false},
        {false, 1.0, 1280, "1.25", 100, 1.25, false},
        {false, 1.0, 1024, "0,9", 100, 1.0, false},
        {false, 1.0, 1280, "x", 100, 1.0, false},
    };
    for (const Case& c : cases) {
        // Removing the file and reloading gives every case an empty INI, apart from the Skalierung
        // written next.
        QFile::remove(ini->path());
        ini->reload();
        ini->writeString("Programm", "Skalierung", c.skalierung);
        prompt.messages.clear();
        const Erscheinung e = Init_Vars_3(*ini, c.firstStart, c.screenWidth, c.computedScale, prompt);
        const std::string what = c.skalierung.toStdString() + " " + std::to_string(c.screenWidth);
        EXPECT_EQ(e.formprozent, c.expectProzent) << what;
        EXPECT_DOUBLE_EQ(e.screenScale, c.expectScale) << what;
        EXPECT_EQ(prompt.messages.contains("Erster Start. Formular wird automatisch verkleinert."), c.expectNotice)
            << what;
        // The per-cent value is written back to the INI in every case, including the unreduced
        // 100.
        EXPECT_EQ(ini->readInteger("Programm", "Formprozent", 100), c.expectProzent) << what;
        // A missing ListboxZeilen is stored as 14, while the returned value is one more, 15. A
        // stored 22 gives 23 in the same way.
        EXPECT_EQ(ini->readInteger("Hauptform", "ListboxZeilen", -1), 14) << "stored when missing";
        EXPECT_EQ(e.listboxZeilen, 15);
    }
    ini->writeInteger("Hauptform", "ListboxZeilen", 22);
    EXPECT_EQ(Init_Vars_3(*ini, false, 1280, 1.0, prompt).listboxZeilen, 23);
}

TEST(ErscheinungGroesse, ScaledSizeOnA1024PixelScreen)
{
    // At 100 per cent on a 1024 screen the size is kept. At 80 per cent on 1280 it is only scaled,
    // from 1000 x 700 to 800 x 560.
    EXPECT_EQ(skalierteGroesse(QSize(1000, 700), 100, 1024), QSize(1000, 700));
    EXPECT_EQ(skalierteGroesse(QSize(1000, 700), 80, 1280), QSize(800, 560));
    // Scaled first (800 x 560), then (x div 10) * 8 + 30.
    EXPECT_EQ(skalierteGroesse(QSize(1000, 700), 80, 1024), QSize(670, 478));
    // At 75 per cent, 1013 x 707 scales to 759.75 x 530.25. The expected 75 and 53 are 759 and 530
    // divided by 10 with the fractions dropped, each times 7 plus 30, giving 555 x 401.
    EXPECT_EQ(skalierteGroesse(QSize(1013, 707), 75, 1024), QSize(75 * 7 + 30, 53 * 7 + 30));
}

TEST_F(ErscheinungTest, ColourItemsWriteTheirKeys)
{
    TForm1Layout w;
    ErscheinungMenue menu(w, *ini, prompt);
    QList<QString> titles;
    // The colour dialog is replaced by a function that records each title and returns next, so the
    // test chooses each item's outcome. The second field of next marks a confirmed or a cancelled
    // dialog.
    ErscheinungMenue::Farbwahl next{QColor(10, 20, 30), true};
    menu.farbDialog = [&](const QColor&, const QString& title) {
        titles << title;
        return next;
    };
    menu.anschliessen();

    menu.farbe("Hauptfenster");
    // The key holds red in the low byte, green in the next byte and blue above them: 10 + 20 * 256
    // + 30 * 65536 = 1971210.
    EXPECT_EQ(ini->readInteger("Hauptform", "FarbeP5", -1), 10 | 20 << 8 | 30 << 16);
    EXPECT_EQ(menu.highlight(), QColor(10, 20, 30));
    EXPECT_EQ(w.Panel5->palette().color(QPalette::Window), QColor(10, 20, 30));

    // A cancelled dialog still writes the colour it showed for the window areas …
    next = {QColor(1, 2, 3), false};
    menu.farbe("Formular");
    EXPECT_EQ(ini->readInteger("Hauptform", "Farbe", -1), 1 | 2 << 8 | 3 << 16);
    // … but not for the list blocks.
    menu.farbe("Liste Block1");
    EXPECT_FALSE(ini->hasKey("Farben", "Block1"));
    next = {QColor(200, 0, 0), true};
    menu.farbe("Liste Block2");
    // Red 200, with green and blue at 0, is stored as plain 200.
    EXPECT_EQ(ini->readInteger("Farben", "Block2", -1), 200);
    EXPECT_EQ(w.MessnamPainter->block2, QColor(200, 0, 0));

    const struct {
        const char* item;
        const char* key;
    } keys[] = {{"Obere Leiste", "FarbeP4"}, {"Mittlere Leiste", "FarbeP3"}, {"Klärwerk", "FarbeLabel"},
                {"Schrift", "FarbeSchrift"}};
    // Each of these items writes its own Hauptform key. Blue 99 alone is stored as 99 << 16 =
    // 6488064.
    for (const auto& k : keys) {
        next = {QColor(0, 0, 99), true};
        menu.farbe(QString::fromUtf8(k.item));
        EXPECT_EQ(ini->readInteger("Hauptform", k.key, -1), 99 << 16) << k.key;
    }

    // The menu itself reaches the handler.
    titles.clear();
    // Triggering the action, rather than calling farbe, shows that anschliessen connected the menu
    // item to the same handler.
    w.action("Einstellungen/Darstellung/Farbe/Obere Leiste")->trigger();
    EXPECT_EQ(titles, QStringList{"Obere Leiste"});
}

TEST_F(ErscheinungTest, ScrollBarsAndWhiteBackgroundToggle)
{
    TForm1Layout w;
    ErscheinungMenue menu(w, *ini, prompt);
    menu.anschliessen();
    QList<bool> white;
    menu.grafikWeissGeaendert = [&](bool on) { white << on; };
    QAction* lauf = w.action("Einstellungen/Darstellung/Laufleisten");
    // On from the start: a window smaller than its work area scrolls.
    auto* area = qobject_cast<QScrollArea*>(w.centralWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(lauf->isChecked());
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    lauf->trigger();
    EXPECT_FALSE(lauf->isChecked());
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    lauf->trigger();
    EXPECT_TRUE(lauf->isChecked());
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_NE(area->widget(), nullptr) << "the work area stays inside";

    w.action("Einstellungen/Darstellung/Grafikhintergrund weiß")->trigger();
    w.action("Einstellungen/Darstellung/Grafikhintergrund weiß")->trigger();
    // Each trigger flips the state and reports it through grafikWeissGeaendert, so two triggers
    // give true and then false and leave the background off.
    EXPECT_EQ(white, (QList<bool>{true, false}));
    EXPECT_FALSE(menu.grafikWeiss());
}

TEST_F(ErscheinungTest, SizeQuestionRepeatsUntilAWholeNumber)
{
    ini->writeInteger("Programm", "Formprozent", 90);
    // "groß" is no whole number, so the question repeats. 170 is then stored although it lies
    // outside the 50..150 the question names, and the restart notice follows.
    prompt.textAnswers = {QStringLiteral("groß"), QStringLiteral("170")};
    EXPECT_TRUE(Groesse1Click(*ini, prompt));
    EXPECT_EQ(prompt.log, (QStringList{"Neue Größe in Prozent (50..150) ?", "Fehlerhafte Eingabe !",
                                       "Neue Größe in Prozent (50..150) ?",
                                       "Eine Änderung wird erst nach dem Neustart von Tarolog wirksam !"}));
    EXPECT_EQ(ini->readInteger("Programm", "Formprozent", 0), 170) << "the range is advice only";
    prompt.log.clear();
    // With no scripted answer left, the call returns false and the stored 170 stays.
    EXPECT_FALSE(Groesse1Click(*ini, prompt));
    EXPECT_EQ(ini->readInteger("Programm", "Formprozent", 0), 170);
}

TEST_F(ErscheinungTest, ExportFolderIsCreatedAndStored)
{
    QString current = QStringLiteral("/tmp/alt/");
    const QString wanted = dir.filePath("neu/export");
    // The chosen folder is created on disk, together with its missing parent neu, and is stored
    // and returned with a trailing slash.
    prompt.textAnswers = {wanted};
    EXPECT_TRUE(Exportverzeichnis_waehlen(*ini, current, prompt));
    EXPECT_EQ(current, wanted + "/");
    EXPECT_TRUE(QDir(wanted).exists());
    EXPECT_EQ(ini->readString("Programm", "Exportverzeichnis"), wanted + "/");

    // A folder that cannot be made is used for this run only.
    QFile blocker(dir.filePath("datei"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = dir.filePath("datei/unter");
    prompt.textAnswers = {bad};
    EXPECT_FALSE(Exportverzeichnis_waehlen(*ini, current, prompt));
    EXPECT_EQ(current, bad + "/");
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Verzeichnis  > %1/ <  kann nicht erstellt werden !").arg(bad)});
    EXPECT_EQ(ini->readString("Programm", "Exportverzeichnis"), wanted + "/");
}

TEST(ErscheinungSchrift, FontColourLeavesDisabledTextGreyed)
{
    TForm1Layout w;
    Erscheinung e;
    e.farbeSchrift = 0x0000FF; // red, stored as 0x00BBGGRR
    Erscheinung_anwenden(w, e, 1280);
    const QPalette p = w.BitBt_Spei->palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
    // Only the active text colour is set. The disabled colour must differ from red, so greyed-out
    // buttons still look disabled.
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::red));
}

// One rule for every Schriftgroesse: 14 keeps the window's font, smaller numbers give a smaller
// font and larger ones a larger font, in proportion.
TEST(ErscheinungSchrift, SizeScalesTheFontInProportionTo14)
{
    // The font a fresh layout starts with. Each case then builds its own new layout, so the
    // scaling cannot compound.
    const double start = TForm1Layout().font().pointSizeF();
    ASSERT_GT(start, 0.0);
    struct Case {
        int schriftgroesse;
        double factor;
    };
    // 7 gives half and 28 twice the start size, while 0 and -3 leave the font as it is.
    const Case cases[] = {{14, 1.0}, {12, 12.0 / 14}, {7, 0.5}, {16, 16.0 / 14}, {28, 2.0}, {0, 1.0}, {-3, 1.0}};
    for (const Case& c : cases) {
        TForm1Layout w;
        Erscheinung e;
        e.schriftgroesse = c.schriftgroesse;
        Erscheinung_anwenden(w, e, 1280);
        // Both the window and a child button must carry the scaled size.
        EXPECT_NEAR(w.font().pointSizeF(), start * c.factor, 0.01) << c.schriftgroesse;
        EXPECT_NEAR(w.bt_Lesen->font().pointSizeF(), start * c.factor, 0.01) << c.schriftgroesse;
    }
}
