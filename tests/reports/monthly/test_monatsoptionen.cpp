// Monthly report options: LIMITS.INI [Monatsbericht] with its defaults, the list of additional
// parameters and its file, the dialog's rules, and the list's trip to and from the server.
#include "support/test_link.h"
#include "support/demo_server.h"

#include "protocol/rechte.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"
#include "model/workdir.h"
#include "reports/monthly/monatsauswertung.h"
#include "reports/monthly/monatsoptionen.h"
#include "reports/monthly/ui/monbereinstell.h"
#include "serverlink/serverlink.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

ParameterDef def(int index, const QString& name)
{
    ParameterDef d;
    d.index = static_cast<uint16_t>(index);
    d.group = 1;
    d.name = name;
    return d;
}

QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary directory as the work directory, a catalogue holding parameters
// 1, 5 and 7, and a LIMITS.INI path inside that directory, so no test sees files left by another.
class Optionen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The work directory is set before anything else resolves a file, so liste() and the files
        // the code under test writes land in the temporary directory.
        WorkDir::set(dir.path());
        katalog.readXnamData(xnam::encodeFile({def(1, QStringLiteral("Wetter")), def(5, QStringLiteral("Zulauf")),
                                               def(7, QStringLiteral("BSB Ablauf"))}),
                             nullptr, 30);
        // The file need not exist yet; the first test reads it before any write and expects the
        // defaults.
        limits = std::make_unique<IniFile>(dir.filePath(QStringLiteral("LIMITS.INI")));
    }
    QString liste() const { return WorkDir::file(QString::fromLatin1(zusatzparameter::kDatei)); }

    QTemporaryDir dir;
    ParameterCatalogue katalog;
    std::unique_ptr<IniFile> limits;
};

} // namespace

// Reading an empty file gives the defaults; unreadable text in RG14, RGM1, RGM2, CB1 and CB15 and
// the out-of-range RGM3 = 7 all fall back to them too; a changed set survives writing and
// rereading.
TEST_F(Optionen, KeysWithTheirDefaultsAndJunk)
{
    const MonatsOptionen leer = MonatsOptionen::lesen(*limits);
    EXPECT_EQ(leer, MonatsOptionen{});
    EXPECT_EQ(leer.rg14, 2); // all measurements, as the evaluation uses them
    EXPECT_EQ(leer.messungen, (std::array<int, 4>{0, 1, 1, 1}));

    for (const char* k : {"RG14", "RGM1", "RGM2", "CB1", "CB15"})
        limits->writeString(QStringLiteral("Monatsbericht"), QString::fromLatin1(k), QStringLiteral("§$x"));
    limits->writeInteger(QStringLiteral("Monatsbericht"), QStringLiteral("RGM3"), 7);
    EXPECT_EQ(MonatsOptionen::lesen(*limits), MonatsOptionen{});

    MonatsOptionen o;
    o.textzusatz = {QStringLiteral("Prüfer: Müller"), QString(), QStringLiteral("x")};
    o.anzeigen[3] = false;
    o.csbAbbau = true;
    o.rg14 = 0;
    o.cb16 = true;
    o.messungen = {1, 0, 0, 1};
    o.schreiben(*limits);
    // A second IniFile on the same path checks what schreiben left in the file itself.
    IniFile wieder(limits->path());
    EXPECT_EQ(MonatsOptionen::lesen(wieder), o);
    // RG14 is stored as the text of its number.
    EXPECT_EQ(wieder.readString(QStringLiteral("Monatsbericht"), QStringLiteral("RG14")), QStringLiteral("0"));
}

// The overview labels its concentrations ("<mg/l> (TW u.A.)" …) with the options the dialog
// reads; the evaluation must have used the very same choice.
TEST_F(Optionen, OverviewAndEvaluationAgreeOnTheMeasurementChoice)
{
    struct Case {
        const char* name;
        const char* rg14; // nullptr: no key
        int expected;
    };
    const Case cases[] = {
        {"no key", nullptr, 2}, {"dry weather only", "0", 0}, {"if any", "1", 1},
        {"all", "2", 2},        {"junk", "x7", 2},           {"out of range", "5", 2},
    };
    // Each case deletes the file first, so a key written by an earlier case cannot decide a later
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(limits->path());
        IniFile ini(limits->path());
        if (c.rg14)
            ini.writeString(QStringLiteral("Monatsbericht"), QStringLiteral("RG14"), QString::fromLatin1(c.rg14));
        EXPECT_EQ(MonatsOptionen::lesen(ini).rg14, c.expected);
        // Both readers must map every case alike, for example "x7" and "5" both to 2.
        EXPECT_EQ(MonatsEinstellungen::lesen(ini).rg14, c.expected);
    }
}

TEST_F(Optionen, ListFileEntriesAndFaults)
{
    // An entry reads "index=name" with an optional ";type"; the index must be a number, and 0 and
    // 300 are refused.
    const auto e = zusatzparameter::zerlegen(QStringLiteral("7=BSB Ablauf;4"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->index, 7);
    EXPECT_EQ(e->name, QStringLiteral("BSB Ablauf"));
    EXPECT_EQ(e->typ, 4);
    EXPECT_FALSE(zusatzparameter::zerlegen(QStringLiteral("7=Ohne Typ"))->typ.has_value());
    for (const char* bad : {"=x", "abc", "0=x", "300=x", "x=y"})
        EXPECT_FALSE(zusatzparameter::zerlegen(QString::fromLatin1(bad))) << bad;

    {
        QFile f(liste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four CRLF lines: two valid entries, one unreadable line and one empty line.
        f.write("5=Zulauf;1\r\nMüll\r\n\r\n7=BSB Ablauf;4\r\n");
    }
    QStringList meldungen;
    EXPECT_EQ(zusatzparameter::laden(&meldungen), (QStringList{QStringLiteral("5=Zulauf;1"), QStringLiteral("7=BSB Ablauf;4")}));
    // Only "Müll" is counted as faulty, so the empty line is skipped without a message.
    EXPECT_EQ(meldungen, QStringList{QStringLiteral("Monat_Opt_1.vmr: 1 fehlerhafte Zeilen wurden übergangen.")});

    {
        QFile f(liste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file one byte longer than kMaxBytes is refused as a whole: an empty list and a
        // different message.
        f.write(QByteArray(zusatzparameter::kMaxBytes + 1, 'x'));
    }
    meldungen.clear();
    EXPECT_TRUE(zusatzparameter::laden(&meldungen).isEmpty());
    EXPECT_EQ(meldungen, QStringList{QStringLiteral("Monat_Opt_1.vmr ist fehlerhaft und wird nicht gelesen !")});
}

TEST_F(Optionen, ListRulesOfTheDialog)
{
    MonBerEinstellModell m(katalog);
    // After zeigen the model starts at parameter 5 and its catalogue name.
    m.zeigen(*limits);
    EXPECT_EQ(m.parameterNr(), 5);
    EXPECT_EQ(m.parameterName(), QStringLiteral("Zulauf"));
    // Number 1 yields kNichtVorhanden just as 6, which the catalogue lacks, while 7 yields its
    // name.
    for (const auto& [nr, name] : {std::pair{1, MonBerEinstellModell::kNichtVorhanden},
                                   std::pair{6, MonBerEinstellModell::kNichtVorhanden},
                                   std::pair{7, QStringLiteral("BSB Ablauf")}}) {
        m.parameterGewaehlt(nr);
        EXPECT_EQ(m.parameterName(), name) << nr;
    }
    m.parameterGewaehlt(6);
    m.uebernehmen(); // not in the catalogue: nothing added
    EXPECT_TRUE(m.liste().isEmpty());
    EXPECT_FALSE(m.listeGeaendert());

    // The scripted prompt records every message, so each refusal can be checked by its text.
    ScriptedPrompt p;
    m.parameterGewaehlt(7);
    m.uebernehmen();
    EXPECT_EQ(m.liste(), QStringList{QStringLiteral("7=BSB Ablauf")});
    // While the list holds unsaved changes, saving the options is refused.
    EXPECT_FALSE(m.speichernUndEnde(*limits, p));
    EXPECT_EQ(p.messages.last(), QStringLiteral("Sichern Sie zuerst die Liste der Zusatzparameter !"));
    // Saving the list is refused while any entry lacks a type, and no file is written.
    EXPECT_FALSE(m.sichern(p));
    EXPECT_EQ(p.messages.last(), QStringLiteral("Einer der Parameter hat keinen Typ (min/max/mit/sum/anz) !"));
    EXPECT_FALSE(QFile::exists(liste()));

    m.eintragGewaehlt(0);
    EXPECT_FALSE(m.typ().has_value());
    m.typGewaehlt(zusatzparameter::Sum);
    // A second type overwrites the first in the selected entry, and the selection stays on that
    // entry.
    m.typGewaehlt(zusatzparameter::Max); // replaces, never appends a second type
    EXPECT_EQ(m.liste(), QStringList{QStringLiteral("7=BSB Ablauf;1")});
    EXPECT_EQ(m.gewaehlterEintrag(), 0);
    EXPECT_TRUE(m.sichern(p));
    EXPECT_EQ(p.messages.last(), QStringLiteral("Zusatzparameter gesichert."));
    // The list file ends each line with CRLF.
    EXPECT_EQ(lies(liste()), QByteArray("7=BSB Ablauf;1\r\n"));
    // Once the list is saved, saving the options succeeds and also writes RG14 with its default.
    EXPECT_TRUE(m.speichernUndEnde(*limits, p));
    EXPECT_TRUE(p.messages.last().startsWith(QStringLiteral("Achtung bei Veränderungen in <Tagesfrachten>")));
    EXPECT_EQ(limits->readString(QStringLiteral("Monatsbericht"), QStringLiteral("RG14")), QStringLiteral("2"));

    // Removing every entry and saving deletes the file.
    m.eintragGewaehlt(0);
    // Removing the only entry marks the list changed; saving an empty list deletes the file
    // instead of writing an empty one.
    m.entfernen();
    EXPECT_TRUE(m.listeGeaendert());
    EXPECT_TRUE(m.sichern(p));
    EXPECT_FALSE(QFile::exists(liste()));
}

TEST_F(Optionen, DialogWithMouseAndKeyboard)
{
    RoleIndices rollen;
    rollen.inflow = {10, 11, 12, 13, 14, 15};
    ScriptedPrompt p;
    // The dialog asks and reports through p, so its messages and questions can be checked.
    TFo_MonBerEinstell dlg(katalog, rollen, *limits, nullptr, &p);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(" Monatsbericht einstellen"));
    EXPECT_EQ(dlg.rg14->checkedId(), 2); // no key: all measurements, as the evaluation uses them
    EXPECT_TRUE(dlg.cb[0]->isChecked());
    EXPECT_FALSE(dlg.cb15->isChecked());
    EXPECT_EQ(dlg.parameterName->text(), QStringLiteral("Zulauf"));

    // The number typed with the keyboard, taken into the list, leaving refused.
    dlg.parameterNr->setFocus();
    // From 5, two steps up reach 7, whose name appears at once.
    QTest::keyClick(dlg.parameterNr, Qt::Key_Up);
    QTest::keyClick(dlg.parameterNr, Qt::Key_Up);
    EXPECT_EQ(dlg.parameterName->text(), QStringLiteral("BSB Ablauf"));
    QTest::mouseClick(dlg.btUebernehmen, Qt::LeftButton);
    ASSERT_EQ(dlg.liste->count(), 1);
    // "Speichern" is refused while the new entry is unsaved, and the dialog stays open.
    QTest::mouseClick(dlg.btSpeichern, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(p.messages.last(), QStringLiteral("Sichern Sie zuerst die Liste der Zusatzparameter !"));

    dlg.liste->setCurrentRow(0);
    // Clicking a type button changes the current row's text in place.
    dlg.typ->button(zusatzparameter::Mit)->click();
    EXPECT_EQ(dlg.liste->item(0)->text(), QStringLiteral("7=BSB Ablauf;4"));
    EXPECT_EQ(dlg.liste->currentRow(), 0);
    QTest::mouseClick(dlg.btSichern, Qt::LeftButton);
    dlg.cb16->setChecked(true);
    dlg.rg14->button(0)->click();
    // With the list saved, "Speichern" writes the options and closes the dialog as accepted.
    QTest::mouseClick(dlg.btSpeichern, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const MonatsOptionen o = MonatsOptionen::lesen(*limits);
    EXPECT_TRUE(o.cb16);
    EXPECT_EQ(o.rg14, 0);
    EXPECT_EQ(lies(liste()), QByteArray("7=BSB Ablauf;4\r\n"));

    // Shown again: the saved state; "Beenden ohne Sichern" writes nothing.
    TFo_MonBerEinstell zwei(katalog, rollen, *limits, nullptr, &p);
    zwei.show();
    EXPECT_EQ(zwei.liste->count(), 1);
    EXPECT_EQ(zwei.rg14->checkedId(), 0);
    zwei.cb16->setChecked(false);
    QTest::mouseClick(zwei.btBeenden, Qt::LeftButton);
    // A fresh IniFile reads the file itself, so CB16 still being true shows that "Beenden" wrote
    // nothing.
    EXPECT_TRUE(MonatsOptionen::lesen(IniFile(limits->path())).cb16);
}

// Escape and the frame's close box ask "Änderungen speichern ?" when an option or the list
// changed; Yes saves as "Speichern und Ende" does (refused while the list is unsaved).
TEST_F(Optionen, LeavingWithChangesAsks)
{
    RoleIndices rollen;
    struct Case {
        const char* name;
        bool changeOption;
        bool changeList;
        bool closeBox; // else Escape
        bool answer;
        bool asked;
        bool saved;   // CB16 in LIMITS.INI afterwards
        bool visible; // still open afterwards
    };
    const Case cases[] = {
        {"option, escape, yes", true, false, false, true, true, true, false},
        {"option, escape, no", true, false, false, false, true, false, false},
        {"option, close box, yes", true, false, true, true, true, true, false},
        {"list unsaved, escape, yes", false, true, false, true, true, false, true},
        {"nothing changed", false, false, false, true, false, false, false},
    };
    // Both files are removed and limits is recreated for each case, so one case's save cannot show
    // up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(limits->path());
        QFile::remove(liste());
        limits = std::make_unique<IniFile>(dir.filePath(QStringLiteral("LIMITS.INI")));
        ScriptedPrompt p;
        // defaultYes is the answer given to the question, if it is asked.
        p.defaultYes = c.answer;
        TFo_MonBerEinstell dlg(katalog, rollen, *limits, nullptr, &p);
        dlg.show();
        if (c.changeOption)
            dlg.cb16->setChecked(true);
        if (c.changeList)
            QTest::mouseClick(dlg.btUebernehmen, Qt::LeftButton);
        if (c.closeBox)
            dlg.close();
        else
            QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(p.questions.contains(QStringLiteral("Änderungen speichern ?")), c.asked);
        EXPECT_EQ(MonatsOptionen::lesen(IniFile(limits->path())).cb16, c.saved);
        EXPECT_EQ(dlg.isVisible(), c.visible);
    }
}

TEST_F(Optionen, ListTravelsToAndFromTheServer)
{
    // Without the server binary the test is skipped rather than failed.
    if (!QFileInfo::exists(ServerProcess::binary()))
        GTEST_SKIP() << "no data server binary";
    ServerProcess* srv = demoServer();
    ASSERT_TRUE(srv) << demoServerLog().toStdString();
    ScriptedPrompt prompt;
    ServerLink link;
    linkZumTestserver(link, srv->port(), &prompt);
    ASSERT_EQ(link.Verbindungsaufbau(), 0);
    link.Anlagen_eintragen();
    link.Anlage_wechseln(0);
    ASSERT_TRUE(link.anmelden(QStringLiteral("AGRCLRV"), rechte::scramble(cp1252::encode(QStringLiteral("KIWAM")))).ok);
    const QString serverCopy = dir.filePath(QStringLiteral("vom_server.vmr"));
    // Fetches the server's copy through the admin tool; std::nullopt means the tool failed, and an
    // empty QByteArray means the fetched file was empty or absent.
    const auto serverFile = [&]() -> std::optional<QByteArray> {
        QFile::remove(serverCopy);
        if (srv->runAdmin({"file", "get", "--plant", "1", QString::fromLatin1(zusatzparameter::kDatei), serverCopy}).exitCode != 0)
            return std::nullopt;
        return lies(serverCopy);
    };

    // Refused right: no dialog, nothing fetched.
    bool gezeigt = false;
    // When the right check says no, the function returns false and never runs its second callback.
    EXPECT_FALSE(monatsberichtEinstellen(link, prompt, [](int) { return false; }, [&] { gezeigt = true; }));
    EXPECT_FALSE(gezeigt);

    // Nothing on the server yet: the dialog starts without a file and sends the one it saved.
    int recht = 0;
    // The second callback runs where the dialog would be shown; here it writes the list file
    // directly, and the function then sends that file to the server.
    EXPECT_TRUE(monatsberichtEinstellen(
        link, prompt, [&](int r) { recht = r; return true; },
        [&] {
            EXPECT_FALSE(QFile::exists(liste()));
            zusatzparameter::schreiben({QStringLiteral("5=Zulauf;0")});
        }));
    // The right checked is the one for setting up the monthly report.
    EXPECT_EQ(recht, rechte::MonatsprotokollEinstellen);
    EXPECT_EQ(serverFile(), QByteArray("5=Zulauf;0\r\n"));

    // A stale local copy is replaced by the server's; an emptied list reaches the server empty.
    zusatzparameter::schreiben({QStringLiteral("7=Alt;1")});
    EXPECT_TRUE(monatsberichtEinstellen(
        link, prompt, [](int) { return true; },
        [&] {
            // Inside the callback the local file already holds the server's copy, so the fetch
            // happens before the callback runs.
            EXPECT_EQ(zusatzparameter::laden(), QStringList{QStringLiteral("5=Zulauf;0")});
            QFile::remove(liste());
        }));
    // Deleting the list in the callback leaves the server with an empty copy.
    EXPECT_EQ(serverFile(), QByteArray());
    link.close();

    // A list the server refuses (nobody logged on there) is said to be unsaved, and the server
    // keeps what it had.
    ServerLink gast;
    linkZumTestserver(gast, srv->port(), &prompt);
    ASSERT_EQ(gast.Verbindungsaufbau(), 0);
    gast.Anlagen_eintragen();
    gast.Anlage_wechseln(0);
    prompt.messages.clear();
    EXPECT_TRUE(monatsberichtEinstellen(
        gast, prompt, [](int) { return true; }, [] { zusatzparameter::schreiben({QStringLiteral("9=Neu;2")}); }));
    // The call still returns true, but a message says that the list was not saved on the server.
    EXPECT_TRUE(prompt.messages.contains(
        QStringLiteral("Die Zusatzparameter wurden nicht auf dem Server gespeichert !\r\nNicht angemeldet.")))
        << prompt.messages.join(QLatin1Char('|')).toStdString();
    // The server's copy remains the empty one from before.
    EXPECT_EQ(serverFile(), QByteArray());
    gast.close();
}
