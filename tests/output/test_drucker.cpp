// Printer selection over an injected printer list.
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "output/ui/Drucker.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each dialog gets its printer list and its printer setter injected, so no system printer is
// touched. The setter records every name it receives and always succeeds.
struct DruckerFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<IniFile> ini;
    ScriptedPrompt prompt;
    QStringList chosen; // every printer name set, "" = default
    // Four installed names, then the text that lbStandard shows, then a third value.
    Druckerliste list{{"Kyocera Buero", "FAX Brother", "Faxgerät Fax", "Laser fax-fähig"}, "Kyocera Buero,Kyocera FS", "Kyocera Buero"};

    // The INI file lives in the temporary folder, so its writes do not outlast the test.
    void SetUp() override { ini = std::make_unique<IniFile>(dir.filePath("TAROLOG.INI")); }
    std::unique_ptr<TFo_Drucker> dialog(const Druckerliste& l)
    {
        auto d = std::make_unique<TFo_Drucker>(*ini, prompt);
        // The list is captured by value, so the dialog does not depend on the argument it was
        // built from.
        d->druckerQuelle = [l] { return l; };
        d->druckerSetzen = [this](const QString& n) {
            chosen << n;
            return true;
        };
        // vorbereiten runs only after both hooks are set, because it reads the injected list.
        d->vorbereiten();
        return d;
    }
};

} // namespace

TEST_F(DruckerFixture, FaxDevicesAreRefusedOthersStored)
{
    struct Case {
        int row;
        bool accepted;
    };
    // Rows 1 and 2 are refused as fax devices; rows 0 and 3 are accepted, row 3 even though its
    // name contains "fax".
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        // 99 marks the stored index, so it can be seen that a refusal leaves it untouched.
        ini->writeInteger("Programm", "Drucker", 99);
        prompt.messages.clear();
        chosen.clear();
        auto d = dialog(list);
        EXPECT_EQ(d->lbStandard->text(), QStringLiteral("Kyocera Buero,Kyocera FS"));
        d->lbDrucker->setCurrentRow(c.row);
        d->OKClick();
        const QString name = list.names[c.row];
        if (c.accepted) {
            EXPECT_TRUE(prompt.messages.isEmpty()) << name.toStdString();
            EXPECT_EQ(ini->readInteger("Programm", "Drucker", -5), c.row);
            EXPECT_EQ(ini->readString("Programm", "Druckername"), name);
            EXPECT_EQ(chosen, QStringList{name});
        } else {
            EXPECT_EQ(prompt.messages, QStringList{"Das Fax ist als Drucker nicht zugelassen !"}) << name.toStdString();
            // -2 is the selection after a refusal, the same as when no printer is present.
            EXPECT_EQ(d->selectedIndex(), -2);
            EXPECT_EQ(ini->readInteger("Programm", "Drucker", -5), 99);
            EXPECT_TRUE(chosen.isEmpty());
        }
    }
}

TEST_F(DruckerFixture, StoredIndexPreselectsAndOkWithoutChoiceJustCloses)
{
    ini->writeInteger("Programm", "Drucker", 3);
    auto d = dialog(list);
    EXPECT_EQ(d->lbDrucker->currentRow(), 3);

    ini->writeInteger("Programm", "Drucker", 7); // beyond the list: ignored silently
    auto e = dialog(list);
    // An index past the list selects no row. OK then sets nothing, shows nothing and leaves the
    // stored 7 in place.
    EXPECT_EQ(e->lbDrucker->currentRow(), -1);
    e->OKClick();
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(ini->readInteger("Programm", "Drucker", -5), 7);
}

TEST_F(DruckerFixture, NoPrinterInstalled)
{
    auto d = dialog(Druckerliste{});
    EXPECT_EQ(prompt.messages, QStringList{"Es ist kein Drucker vorhanden !"});
    EXPECT_EQ(d->selectedIndex(), -2);
    EXPECT_EQ(d->lbStandard->text(), QStringLiteral("Kein Drucker angeschlossen"));
    EXPECT_EQ(d->lbDrucker->count(), 0);
    d->OKClick();
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(DruckerFixture, StartAppliesTheStoredIndex)
{
    struct Case {
        int stored;
        QStringList chosen;
        QStringList messages;
    };
    // -1 sets nothing. An index in range sets that name, even a fax device. An index past the list
    // sets the system default "" and shows a message naming the INI section.
    const Case cases[] = {
        {-1, {}, {}},
        {1, {"FAX Brother"}, {}},
        {4, {""}, {"Fehler ! Sektion \"[Programm] Drucker\" in TAROLOG.INI überprüfen."}},
    };
    for (const Case& c : cases) {
        ini->writeInteger("Programm", "Drucker", c.stored);
        chosen.clear();
        prompt.messages.clear();
        Drucker_beim_Start(*ini, list, prompt, [this](const QString& n) {
            chosen << n;
            return true;
        });
        EXPECT_EQ(chosen, c.chosen) << c.stored;
        EXPECT_EQ(prompt.messages, c.messages) << c.stored;
    }
    // A printer the system will not take falls back to the default with the message.
    chosen.clear();
    prompt.messages.clear();
    // The setter takes only "". Setting printer 0 therefore fails, the default is tried next, one
    // message is shown and the result is false.
    EXPECT_FALSE(Drucker_anwenden(0, list, [this](const QString& n) { chosen << n; return n.isEmpty(); }, prompt));
    EXPECT_EQ(chosen, (QStringList{"Kyocera Buero", ""}));
    EXPECT_EQ(prompt.messages.size(), 1);
}
