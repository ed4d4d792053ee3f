// The internal variables: their grid file, filling the table with its index checks, and the
// messages at start and when an edit is applied.
#include "calc/InterneVariablen.h"
#include "model/cp1252.h"
#include "support/scripted_prompt.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Declaring PrintTo inside Qt's namespace lets gtest find it by argument-dependent lookup, so
// failed QString comparisons print readable text instead of bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

// Each test gets a fresh temporary directory, an empty table of internal variables, two grids and
// a prompt that records every message instead of showing it.
class InterneVariablenTest : public ::testing::Test {
protected:
    // With no argument this is the standard file inside the temporary directory; other names give
    // paths beside it, including a subdirectory or a path whose directory does not exist.
    QString datei(const QString& name = InterneVariablen::standardDateiname()) const { return dir.filePath(name); }

    void schreibe(const QByteArray& inhalt)
    {
        QFile f(datei());
        // A failed ASSERT in a void helper returns only from this helper, so the calling test goes
        // on and fails later at the load.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }

    // A complete file: row r holds variable r.
    static QByteArray vollstaendig()
    {
        QByteArray b;
        for (int r = 1; r <= 100; ++r)
            b += cp1252::encode(QStringLiteral("Var%1\tm³/d\t%1\t2\r\n").arg(r));
        return b;
    }

    QTemporaryDir tmp;
    // Members are built in declaration order, so tmp must stay above dir, whose initialiser reads
    // tmp's path.
    QDir dir{tmp.path()};
    InterneVariablen tabelle;
    VariablenGrid dialog, eu;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(InterneVariablenTest, FileRoundTripKeepsCellsAndEncoding)
{
    // The second line has only a name, and the third has six tab-separated fields for four
    // columns, so it tests how the surplus fields are kept.
    schreibe(cp1252::encode(QStringLiteral("Zulauf Ø\tm³\t1\t3\r\nNur Name\r\nA\tB\t3\t1\tRest\tmit Tab\r\n")));
    ASSERT_EQ(dialog.laden(datei()), VariablenGrid::Laden::Gelesen);
    EXPECT_EQ(dialog.zelle(1, VariablenGrid::Name), QStringLiteral("Zulauf Ø"));
    EXPECT_EQ(dialog.zelle(1, VariablenGrid::Einheit), QStringLiteral("m³"));
    EXPECT_EQ(dialog.zelle(2, VariablenGrid::Name), QStringLiteral("Nur Name"));
    EXPECT_EQ(dialog.zelle(2, VariablenGrid::Index), QString());
    EXPECT_EQ(dialog.zelle(3, VariablenGrid::NK), QStringLiteral("1\tRest\tmit Tab")); // last column takes the rest

    const QString kopie = datei(QStringLiteral("kopie.vmr"));
    ASSERT_TRUE(dialog.speichern(kopie));
    QFile f(kopie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray inhalt = f.readAll();
    // Saving writes every row as four cells, so the name-only row comes back with three empty
    // tab-separated cells.
    EXPECT_TRUE(inhalt.startsWith(cp1252::encode(QStringLiteral("Zulauf Ø\tm³\t1\t3\r\nNur Name\t\t\t\r\n"))));
    // Only three lines were read, yet the saved file has 100 line ends: the grid always writes all
    // 100 rows.
    EXPECT_EQ(inhalt.count("\r\n"), 100);

    VariablenGrid zurueck;
    ASSERT_EQ(zurueck.laden(kopie), VariablenGrid::Laden::Gelesen);
    // Reloading the copy must reproduce every cell of every row and column, including the row
    // whose last column holds embedded tabs.
    for (int r = 1; r <= 100; ++r)
        for (int c = 0; c < VariablenGrid::kSpalten; ++c)
            EXPECT_EQ(zurueck.zelle(r, c), dialog.zelle(r, c)) << r << "/" << c;
}

// With all 100 rows valid, loading at start shows no message and fills each variable from the row
// whose index names it.
TEST_F(InterneVariablenTest, StartWithACompleteFileIsSilent)
{
    schreibe(vollstaendig());
    EXPECT_TRUE(tabelle.ladenBeimStart(datei(), dialog, eu, &prompt));
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(tabelle[42].name, QStringLiteral("Var42"));
    EXPECT_EQ(tabelle[42].unit, QStringLiteral("m³/d"));
    EXPECT_EQ(tabelle[42].decimals, 2);
}

TEST_F(InterneVariablenTest, StartReportsRepeatedAndInvalidIndices)
{
    QByteArray b = vollstaendig();
    // The search strings give the unit's superscript three as the raw byte 0xB3, because the file
    // content is CP1252 bytes, not UTF-8.
    b.replace("Var9\tm\xb3/d\t9\t", "Sieben\tkg\t7\t");       // row 9 uses index 7 again
    // This one row breaks two rules at once, an index above 100 and decimals that are not a
    // number, yet only one range message is expected for it.
    b.replace("Var20\tm\xb3/d\t20\t2", "Falsch\tkg\t101\tx"); // index 101, NK not a number
    schreibe(b);
    EXPECT_TRUE(tabelle.ladenBeimStart(datei(), dialog, eu, &prompt));
    // The duplicate message comes before the range message; both are shown, and loading still
    // returns true.
    EXPECT_EQ(prompt.messages,
              (QStringList{QStringLiteral("Interne Variable : Index 7 ist mehrfach belegt !"),
                           QStringLiteral("Die Indexnummern der internen Variablen\r\nsind fehlerhaft (nur 1..100 erlaubt) !")}));
    EXPECT_EQ(tabelle[7].name, QStringLiteral("Sieben")); // the later row wins
    EXPECT_EQ(tabelle[7].unit, QStringLiteral("kg"));
    // The corrected values appear in the second grid: the bad index shows as "0" and the
    // unreadable decimals as "1".
    EXPECT_EQ(eu.zelle(20, VariablenGrid::Index), QStringLiteral("0"));
    EXPECT_EQ(eu.zelle(20, VariablenGrid::NK), QStringLiteral("1"));
}

TEST_F(InterneVariablenTest, StartWithoutFileOrWithUnreadableFile)
{
    // A missing file is not an error: the load returns true without a message.
    EXPECT_TRUE(tabelle.ladenBeimStart(datei(), dialog, eu, &prompt));
    EXPECT_TRUE(prompt.messages.isEmpty());

    ASSERT_TRUE(dir.mkdir(QStringLiteral("verz")));
    // A directory in place of the file cannot be read, so the load returns false and the message
    // names the full path.
    EXPECT_FALSE(tabelle.ladenBeimStart(datei(QStringLiteral("verz")), dialog, eu, &prompt));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(datei(QStringLiteral("verz")))});
}

TEST_F(InterneVariablenTest, ApplyingAnEdit)
{
    // "Initialisieren" on an empty grid numbers every row and saves.
    dialog.setzeZelle(5, VariablenGrid::Name, QStringLiteral("Schlamm"));
    dialog.setzeZelle(5, VariablenGrid::NK, QStringLiteral("3"));
    EXPECT_EQ(tabelle.uebernehmen(dialog, true, datei(), &prompt), InterneVariablen::Uebernahme::Gespeichert);
    EXPECT_TRUE(prompt.messages.isEmpty());
    VariablenGrid gelesen;
    ASSERT_EQ(gelesen.laden(datei()), VariablenGrid::Laden::Gelesen);
    for (int r = 1; r <= 100; ++r) {
        EXPECT_EQ(gelesen.zelle(r, VariablenGrid::Index), QString::number(r));
        // The check covers row 5 too, so the "3" typed there does not survive initialising: every
        // row comes back with decimals "1".
        EXPECT_EQ(gelesen.zelle(r, VariablenGrid::NK), QStringLiteral("1"));
    }
    EXPECT_EQ(tabelle[5].name, QStringLiteral("Schlamm"));

    // An index of 101 shows as 0 and blocks saving; the file stays as it was.
    QFile alt(datei());
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    // The file's bytes are kept so the test can show that a refused edit does not touch the file.
    const QByteArray vorher = alt.readAll();
    alt.close();
    gelesen.setzeZelle(3, VariablenGrid::Index, QStringLiteral("101"));
    EXPECT_EQ(tabelle.uebernehmen(gelesen, false, datei(), &prompt), InterneVariablen::Uebernahme::IndexFehler);
    // The out-of-range index is rewritten to "0" in the grid that was passed in, so the dialog
    // shows the operator which cell is wrong.
    EXPECT_EQ(gelesen.zelle(3, VariablenGrid::Index), QStringLiteral("0"));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Die Indexnummern sind fehlerhaft (1..100 erlaubt) !")});
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    EXPECT_EQ(alt.readAll(), vorher);

    // A file that cannot be written.
    prompt.messages.clear();
    gelesen.setzeZelle(3, VariablenGrid::Index, QStringLiteral("3"));
    const QString unmoeglich = datei(QStringLiteral("fehlt/x.vmr"));
    // The path's directory does not exist, so writing fails; the index was restored first so that
    // only the write can cause the failure.
    EXPECT_EQ(tabelle.uebernehmen(gelesen, false, unmoeglich, &prompt), InterneVariablen::Uebernahme::SchreibFehler);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Kann Daten nicht in >%1< speichern !").arg(unmoeglich)});
}

TEST_F(InterneVariablenTest, DecimalsStayWithTheirVariableWhenRowAndIndexDiffer)
{
    QByteArray b = vollstaendig();
    // Rows 1 and 5 swap their indices here, so the row number and the variable number differ for
    // both.
    b.replace("Var1\tm\xb3/d\t1\t2", "Var1\tm\xb3/d\t5\t3"); // row 1 defines variable 5 with 3 decimals
    b.replace("Var5\tm\xb3/d\t5\t2", "Var5\tm\xb3/d\t1\t4"); // row 5 defines variable 1 with 4 decimals
    schreibe(b);
    ASSERT_EQ(dialog.laden(datei()), VariablenGrid::Laden::Gelesen);
    tabelle.fuellen(dialog);
    // The decimals follow the index, not the row: variable 5 takes the 3 from row 1 and variable 1
    // takes the 4 from row 5.
    EXPECT_EQ(tabelle[5].decimals, 3);
    EXPECT_EQ(tabelle[1].decimals, 4);
    // Filling writes nothing back to the wrong row: each row keeps the decimals typed into it.
    EXPECT_EQ(dialog.zelle(1, VariablenGrid::NK), QStringLiteral("3"));
    EXPECT_EQ(dialog.zelle(5, VariablenGrid::NK), QStringLiteral("4"));
    // Filling again from the same grid changes nothing.
    tabelle.fuellen(dialog);
    EXPECT_EQ(tabelle[5].decimals, 3);
    EXPECT_EQ(tabelle[1].decimals, 4);
}

// An operator fills in a few rows and leaves the rest empty; a typed index must never be handed
// out a second time, and a duplicate must not cost the earlier row its variable.
TEST_F(InterneVariablenTest, EmptyRowsAreSkippedAndDuplicatesRefusedNamingBothRows)
{
    // One row of input: the grid row, the name, and the index as typed, with an empty string
    // meaning no index.
    struct Row {
        int zeile;
        QString name, index;
    };
    struct Case {
        const char* what;
        QList<Row> rows;
        bool init;
        InterneVariablen::Uebernahme result;
        QStringList messages;
    };
    // Every duplicate message ends with this line, saying that nothing was saved.
    const QString nichts = QStringLiteral("\r\nNichts wurde gespeichert.");
    const Case cases[] = {
        {"a few rows, the rest empty", {{1, "Zulauf", "1"}, {2, "Ablauf", "7"}}, false,
         InterneVariablen::Uebernahme::Gespeichert, {}},
        {"a duplicate typed", {{2, "Zulauf", "7"}, {9, "Ablauf", "7"}}, false, InterneVariablen::Uebernahme::IndexDoppelt,
         {"Index 7 ist in Zeile 2 und in Zeile 9 vergeben !" + nichts}},
        {"a duplicate with initialising", {{3, "Zulauf", "7"}, {5, "Ablauf", "7"}}, true,
         InterneVariablen::Uebernahme::IndexDoppelt, {"Index 7 ist in Zeile 3 und in Zeile 5 vergeben !" + nichts}},
        {"a named row without index", {{4, "Ohne", ""}}, false, InterneVariablen::Uebernahme::IndexFehler,
         {"Die Indexnummern sind fehlerhaft (1..100 erlaubt) !"}},
        {"initialising around typed indices", {{1, "Sieben", "7"}, {7, "Leer", ""}, {3, "Drei", "3"}}, true,
         InterneVariablen::Uebernahme::Gespeichert, {}},
    };
    for (const Case& c : cases) {
        prompt.messages.clear();
        VariablenGrid grid;
        for (const Row& r : c.rows) {
            grid.setzeZelle(r.zeile, VariablenGrid::Name, r.name);
            grid.setzeZelle(r.zeile, VariablenGrid::Index, r.index);
        }
        // Each case saves to its own file, named after its description with spaces turned into
        // underscores, so the existence check below sees only that case's result.
        const QString pfad = datei(QString::fromLatin1(c.what).replace(' ', '_') + ".vmr");
        EXPECT_EQ(tabelle.uebernehmen(grid, c.init, pfad, &prompt), c.result) << c.what;
        EXPECT_EQ(prompt.messages, c.messages) << c.what;
        // A file exists only when the edit was saved; duplicates and index errors refuse before
        // anything is written.
        EXPECT_EQ(QFile::exists(pfad), c.result == InterneVariablen::Uebernahme::Gespeichert) << c.what;
        if (c.result != InterneVariablen::Uebernahme::Gespeichert)
            continue;
        // Every index once, and each typed row keeps its variable.
        QList<int> indices;
        // Empty rows are left out, so only rows that hold data must have distinct indices.
        for (int z = 1; z <= 100; ++z)
            if (!InterneVariablen::leereZeile(grid, z))
                indices << grid.zelle(z, VariablenGrid::Index).toInt();
        EXPECT_EQ(QSet<int>(indices.begin(), indices.end()).size(), indices.size()) << c.what;
        // A row whose index was typed must own that variable after saving, even when initialising
        // gives numbers to the other rows.
        for (const Row& r : c.rows)
            if (!r.index.isEmpty())
                EXPECT_EQ(tabelle[r.index.toInt()].name, r.name) << c.what;
    }
    // The last case: row 7's own number is taken by row 1, so it gets the lowest free index and
    // no other row is pushed off its number.
    EXPECT_EQ(tabelle[7].name, QStringLiteral("Sieben"));
    EXPECT_EQ(tabelle[3].name, QStringLiteral("Drei"));
    // Row 1 holds 7 and row 3 holds 3, so index 1 is the lowest free number and goes to row 7.
    EXPECT_EQ(tabelle[1].name, QStringLiteral("Leer"));
}

TEST_F(InterneVariablenTest, ARefusedEditLeavesTheVariablesAsTheyWere)
{
    schreibe(vollstaendig());
    ASSERT_TRUE(tabelle.ladenBeimStart(datei(), dialog, eu, &prompt));
    // Row 9 now claims index 7, which row 7 still holds from the loaded file.
    dialog.setzeZelle(9, VariablenGrid::Index, QStringLiteral("7"));
    dialog.setzeZelle(9, VariablenGrid::Name, QStringLiteral("Überschreibt"));
    EXPECT_EQ(tabelle.uebernehmen(dialog, false, datei(), &prompt), InterneVariablen::Uebernahme::IndexDoppelt);
    // The refusal happens before any variable is written, so both variables keep the values loaded
    // at start.
    EXPECT_EQ(tabelle[7].name, QStringLiteral("Var7"));
    EXPECT_EQ(tabelle[9].name, QStringLiteral("Var9"));
}
