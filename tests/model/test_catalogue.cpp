/*
 * Exercises ParameterCatalogue loading: parameter records from XNAM32.VMR with keys taken from
 * LIMITS.INI, group lines from XGRUP.VMR, annual columns from JPARM32.VMR, value formatting, and
 * the full Init_Names_und_Groups sequence driven through a recording CatalogueSource. The fixture
 * points the working directory at a fresh temporary directory for each test and flushes the
 * Meldungen log, and its helpers write the input files there for the loaders to find. Most
 * table-driven tests build a new catalogue for each case, so the only state passed between cases
 * is the files on disk.
 */
#include "model/catalogue.h"
#include "model/catalogueload.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/jparm.h"
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a record with fixed precision, decimals and limits; an empty name becomes "P<index>", so
// def(0, 1) is named "P0".
ParameterDef def(int index, int group, const QString& name = QString(), const QString& formula = QString(),
                 const QString& unit = QStringLiteral("mg/l"))
{
    ParameterDef d;
    d.index = uint16_t(index);
    d.group = uint16_t(group);
    d.name = name.isEmpty() ? QStringLiteral("P%1").arg(index) : name;
    d.unit = unit;
    d.formula = formula;
    d.precision = 6;
    d.decimals = 2;
    d.lowerLimit = 0;
    d.upperLimit = 1000;
    d.lowerWarn = 1;
    d.upperWarn = 900;
    return d;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Encodes one annual column entry; only the index and the kind vary between calls, and the kind
// defaults to "Mit".
QByteArray column(int index, const char* kind = "Mit")
{
    AnnualColumnDef c;
    c.heading1 = QStringLiteral("Spalte");
    c.unit = QStringLiteral("mg/l");
    c.index = quint16(index);
    c.kind = QString::fromLatin1(kind);
    return c.encode();
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before each test so that working-directory lookups land in this temporary directory;
        // the log is flushed so that lines from an earlier test cannot satisfy a contains() check
        // here.
        WorkDir::set(dir.path());
        Meldungen::instance().flush();
    }
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    // The UTF-8 source text is stored as CP1252, the encoding the loader reads.
    void limits(const QByteArray& text) { writeBytes(path("LIMITS.INI"), cp1252::encode(QString::fromUtf8(text))); }
    void files(const QList<ParameterDef>& defs, const QByteArray& groups)
    {
        ASSERT_TRUE(xnam::writeFile(path("XNAM32.VMR"), defs));
        writeBytes(path("XGRUP.VMR"), cp1252::encode(QString::fromUtf8(groups)));
    }
    // Reads LIMITS.INI as it is on disk at the time of the call; maxName is the length names are
    // cut to, 30 unless the test passes another value.
    ParameterCatalogue::LoadResult loadXnam(ParameterCatalogue& c, int maxName = 30)
    {
        IniFile ini(path("LIMITS.INI"));
        return c.readXnam(path("XNAM32.VMR"), &ini, maxName);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CatalogueTest, PositionsGroupsAndOrders)
{
    // Groups 1, 2 and 5 are used, XGRUP.VMR has lines for 1 and 5 only (and the annual group).
    files({def(3, 5, "Ablauf"), def(0, 1), def(1, 1, "Wetter", QString(), "-"), def(185, 9), def(7, 2, "Zwei"),
           def(2, 1, "Temperatur", QString(), QStringLiteral("°C")), def(20, 0, "Ohne Gruppe", QString(), "m³/d"),
           def(4, 5, "Abl2")},
          "1,Allgemein\r\n5,Ablauf der Anlage mit langem Namen\r\n9,Jahresbericht\r\n");
    // An empty LIMITS.INI leaves every key at its default.
    limits("");
    ParameterCatalogue c;
    auto r = loadXnam(c);
    ASSERT_EQ(r.status, CatalogueStatus::Loaded);
    EXPECT_TRUE(r.messages.isEmpty());
    c.padNamesAndUnits(30);
    r = c.readXgrup(path("XGRUP.VMR"));
    ASSERT_EQ(r.status, CatalogueStatus::Loaded);

    // Worked count: of the 8 records, index 0 and index 185 are invisible, which leaves 3, 1, 7,
    // 2, 20 and 4 as six positions; index 20 is in group 0, so five are visible.
    EXPECT_EQ(c.recordsRead(), 8);
    EXPECT_EQ(c.invisible0Count(), 1);
    EXPECT_EQ(c.invisible181Count(), 1);
    EXPECT_EQ(c.group0Count(), 1);
    EXPECT_EQ(c.visibleCount(), 5);
    EXPECT_EQ(c.positionCount(), 6);
    EXPECT_EQ(c.highestGroup(), 5);
    EXPECT_EQ(c.groupLineCount(), 2);

    // Positions in file order, skipping the invisible records.
    EXPECT_EQ(c.positionOf(3), 1);
    EXPECT_EQ(c.positionOf(1), 2);
    EXPECT_EQ(c.positionOf(7), 3);
    // Index 2 takes position 4, after 7, so index 20 comes fifth.
    EXPECT_EQ(c.positionOf(20), 5);
    EXPECT_EQ(c.positionOf(0), 0);
    EXPECT_EQ(c.positionOf(185), 0);
    EXPECT_FALSE(c.exists(185));
    EXPECT_EQ(c.groupOf(7), 2);

    EXPECT_EQ(c.groupOrder(), (QList<int>{1, 5}));
    // Combo entries follow groupOrder, so entry 2 is group 5 and entry 3, past the end, gives 0.
    EXPECT_EQ(c.groupAtCombo(2), 5);
    EXPECT_EQ(c.groupAtCombo(3), 0);
    // Group 2 has no line but its members still appear between groups 1 and 5; group 0 is left out.
    EXPECT_EQ(c.displayOrder(), (QList<int>{1, 2, 7, 3, 4}));
    EXPECT_EQ(c.indexAtDisplay(3), 7);
    EXPECT_EQ(c.members(5), (QList<int>{3, 4}));
    EXPECT_EQ(c.members(0), (QList<int>{20}));

    // Names padded to MaxName, units to the longest unit, group names to the longest (max 20).
    EXPECT_EQ(c.byIndex(1).name, QStringLiteral("Wetter").leftJustified(30));
    // The width is the longest unit, and both "mg/l" and "m³/d" have four characters, so "-" gets
    // three trailing blanks.
    EXPECT_EQ(c.unitWidth(), 4);
    EXPECT_EQ(c.byIndex(1).unit, QStringLiteral("-   "));
    EXPECT_EQ(c.byIndex(20).unit, QStringLiteral("m³/d"));
    // The 34-character group name is cut to its first 20 characters.
    EXPECT_EQ(c.groupName(5), QStringLiteral("Ablauf der Anlage mi"));
    EXPECT_EQ(c.groupName(1), QStringLiteral("Allgemein").leftJustified(20));
    // Group 9's line is kept as no group name, so the name comes back empty.
    EXPECT_EQ(c.groupName(9), QString());
    // Fields other than text pass through from the record unchanged.
    EXPECT_EQ(c.byIndex(7).upperWarn, 900);
}

TEST_F(CatalogueTest, FormulasAliasesAndNameLength)
{
    files({def(12, 1), def(13, 1), def(14, 1, "Summe", "w00012+w00013"), def(7, 1, "Differenz", "D00005"),
           def(31, 1, "Vergleich", "V00031"), def(32, 1, "Vergleich2", "v00012"), def(33, 1, "Summe2", "S00012"),
           def(34, 1, "Eingabe", "x"), def(35, 1, "Lang", QString(51, QLatin1Char('w'))),
           def(40, 1, "Ein sehr langer Parametername")},
          "1,A\r\n");
    limits("[Differenzberechnung]\r\nPar_7=1\r\n[Vergleichsberechnung]\r\nPar_32=0\r\n"
           "[Summenberechnung]\r\nPar_33=2,5\r\n[Textausgabe]\r\nAlias_12=Ja|Nein\r\nAlias_13=\r\n");
    ParameterCatalogue c;
    // Names are cut at 12 characters here, so "Ein sehr langer Parametername" becomes "Ein sehr
    // lan".
    ASSERT_EQ(loadXnam(c, 12).status, CatalogueStatus::Loaded);
    // A record with no formula text is an entered value, even when other formulas refer to it.
    EXPECT_EQ(c.byIndex(12).formula, QString());
    EXPECT_FALSE(c.byIndex(12).isComputed());
    // Formula text is upper-cased and wrapped in "$F" and "$".
    EXPECT_EQ(c.byIndex(14).formula, QStringLiteral("$FW00012+W00013$"));
    // Par_7=1 under [Differenzberechnung] appends "*1".
    EXPECT_EQ(c.byIndex(7).formula, QStringLiteral("$FD00005*1$"));
    // There is no [Vergleichsberechnung] key for 31, so the comparison default suffix is appended.
    EXPECT_EQ(c.byIndex(31).formula, QStringLiteral("$FV00031*-999,0|0,5:1/0$"));
    // Par_32=0 drops the comparison suffix entirely.
    EXPECT_EQ(c.byIndex(32).formula, QStringLiteral("$FV00012$"));
    EXPECT_EQ(c.byIndex(33).formula, QStringLiteral("$FS00012*2,5$"));
    // Like "W" in the slot table below, the bare "x" yields no formula.
    EXPECT_EQ(c.byIndex(34).formula, QString());
    // The 51 characters are cut to 50 before wrapping.
    EXPECT_EQ(c.byIndex(35).formula, QStringLiteral("$F") + QString(50, QLatin1Char('W')) + QStringLiteral("$"));
    EXPECT_TRUE(c.byIndex(12).hasAlias);
    // Alias_13 is present but empty, which does not count as an alias.
    EXPECT_FALSE(c.byIndex(13).hasAlias);
    EXPECT_EQ(c.byIndex(40).name, QStringLiteral("Ein sehr lan"));

    // Without LIMITS.INI every key takes its default.
    ParameterCatalogue d;
    ASSERT_EQ(d.readXnam(path("XNAM32.VMR"), nullptr, 30).status, CatalogueStatus::Loaded);
    // Without the file, Par_7 is absent, so the difference formula gets no suffix while the
    // comparison formula still gets its default.
    EXPECT_EQ(d.byIndex(7).formula, QStringLiteral("$FD00005$"));
    EXPECT_EQ(d.byIndex(31).formula, QStringLiteral("$FV00031*-999,0|0,5:1/0$"));
    EXPECT_FALSE(d.byIndex(12).hasAlias);
}

TEST(CatalogueFormulaSlot, FromFileTextAndLimitsKeys)
{
    // An IniFile with no path, filled from memory with autosave off, so nothing is written to
    // disk.
    IniFile limits{QString()};
    limits.setAutoSave(false);
    limits.loadData("[Differenzberechnung]\r\nPar_7=1\r\nPar_10=\r\nPar_11=  \r\n"
                    "[Summenberechnung]\r\nPar_8=0\r\nPar_10=\r\nPar_12=2,5\r\n"
                    "[Vergleichsberechnung]\r\nPar_8=0\r\nPar_10=\r\nPar_12=1|2:3/4\r\n");
    using K = ParameterCatalogue::FormulaSlot;
    struct Case {
        const char* text;
        int index;
        K::Kind kind;
        const char* slot;
    };
    // D and S formulas get "*<value>" only from a non-blank key. V formulas get the default suffix
    // when the key is missing, empty or blank, no suffix when it is 0, and the key's own text
    // otherwise.
    const Case cases[] = {
        {"w00012+w00013", 5, K::Formula, "$FW00012+W00013$"},
        {"D00005", 7, K::Formula, "$FD00005*1$"},
        {"D00005", 9, K::Formula, "$FD00005$"},    // no key: default 0
        {"D00005", 10, K::Formula, "$FD00005$"},   // empty key: default, not "*" and nothing
        {"D00005", 11, K::Formula, "$FD00005$"},   // blanks only
        {"S00005", 8, K::Formula, "$FS00005$"},
        {"S00005", 10, K::Formula, "$FS00005$"},
        {"S00005", 12, K::Formula, "$FS00005*2,5$"},
        {"V00031", 9, K::Formula, "$FV00031*-999,0|0,5:1/0$"},
        {"V00031", 10, K::Formula, "$FV00031*-999,0|0,5:1/0$"},
        {"V00031", 8, K::Formula, "$FV00031$"},
        {"V00031", 12, K::Formula, "$FV00031*1|2:3/4$"},
        {"W", 9, K::Entered, ""},
        {"", 9, K::Entered, ""},
        {"W00001#", 9, K::OldFormat, ""},
        {"W00001+W00002+W00003+W00004+W00005+W00006+W00007+W00008+W00009", 9, K::Formula,
         "$FW00001+W00002+W00003+W00004+W00005+W00006+W00007+W$"},
    };
    // Worked cut for the last case: the slot body keeps 50 characters, which is seven "W0000n+"
    // terms of seven characters each plus one "W".
    for (const Case& c : cases) {
        const K s = ParameterCatalogue::formulaSlot(QString::fromUtf8(c.text), c.index, &limits);
        EXPECT_EQ(s.kind, c.kind) << c.text << " " << c.index;
        EXPECT_EQ(s.slot, QString::fromUtf8(c.slot)) << c.text << " " << c.index;
    }
    // Without LIMITS.INI every key takes its default.
    EXPECT_EQ(ParameterCatalogue::formulaSlot("D00005", 7, nullptr).slot, "$FD00005$");
    EXPECT_EQ(ParameterCatalogue::formulaSlot("V00031", 8, nullptr).slot, "$FV00031*-999,0|0,5:1/0$");
}

TEST_F(CatalogueTest, XnamStatusesAndMessages)
{
    // One encoded record for index 1 in group 1, reused to build the wrong sizes and the
    // duplicate.
    const QByteArray one = xnam::encodeRecord(def(1, 1));
    struct Case {
        const char* name;
        std::optional<QByteArray> file; // nullopt: no file
        std::optional<CatalogueStatus> status;
        QStringList messages;
        int positions;
    };
    QByteArray many;
    // 244 distinct visible indices, five invisible records, and a 250th record that would be a
    // duplicate if it were read.
    for (int i = 1; i <= 244; ++i)
        many += xnam::encodeRecord(def(i <= 180 ? i : i + 9, 1 + (i - 1) / 50));
    for (int i = 0; i < 5; ++i)
        many += xnam::encodeRecord(def(0, 1));
    // As the 250th record it lies beyond the records that are read, so the load stays Loaded with
    // 244 positions.
    many += one;
    const Case cases[] = {
        {"missing", std::nullopt, CatalogueStatus::XnamMissing, {"Kann die Datei XNAM32.VMR  nicht finden !"}, 0},
        {"empty", QByteArray(), CatalogueStatus::Loaded, {}, 0},
        {"truncated", (one + one).left(300), CatalogueStatus::XnamWrongSize, {"Veraltetes Format von  XNAM32.VMR  !"}, 0},
        {"oversized", one + "x", CatalogueStatus::XnamWrongSize, {"Veraltetes Format von  XNAM32.VMR  !"}, 0},
        {"duplicate", one + xnam::encodeRecord(def(2, 1)) + one, CatalogueStatus::DuplicateIndex,
         {"Fehlerhafte Daten in XNAM32.VMR", "Index ist doppelt vorhanden."}, 2},
        {"old formula", one + xnam::encodeRecord(def(2, 1, "F", "W00001#2")), CatalogueStatus::OldFormulaFormat,
         {"Veraltetes Formelformat in XNAM32.VMR"}, 1},
        {"250 records", many, CatalogueStatus::Loaded, {}, 244},
    };
    for (const Case& c : cases) {
        // Removing the file first lets the "missing" case find no file and stops a previous case's
        // file from being read again.
        QFile::remove(path("XNAM32.VMR"));
        if (c.file)
            writeBytes(path("XNAM32.VMR"), *c.file);
        ParameterCatalogue cat;
        const auto r = cat.readXnam(path("XNAM32.VMR"), nullptr, 30);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.messages, c.messages) << c.name;
        EXPECT_FALSE(r.unexpectedError) << c.name;
        // A failed load keeps the positions read before the failure: two before the duplicate, one
        // before the old-format formula.
        EXPECT_EQ(cat.positionCount(), c.positions) << c.name;
    }
}

TEST_F(CatalogueTest, UnexpectedDataEndsLoadWithoutStatus)
{
    QList<ParameterDef> bigGroup;
    for (int i = 1; i <= 51; ++i)
        bigGroup.append(def(i, 3));
    // 890 bytes, five records' worth, filled with a fixed arithmetic pattern so that every run
    // sees the same input.
    QByteArray garbage(178 * 5, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* name;
        QByteArray file;
        int positionsKept;
    };
    // Worked kept counts: group 51 stops the load at the second record after one position, the
    // group with 51 members keeps its first 50, and index 300 stops the load after index 1.
    const Case cases[] = {
        {"group above 50", xnam::encodeFile({def(1, 1), def(2, 51), def(3, 1)}), 1},
        {"group with 51 members", xnam::encodeFile(bigGroup), 50},
        {"index above 253", xnam::encodeFile({def(1, 1), def(300, 1)}), 1},
        {"garbage bytes", garbage, -1},
    };
    for (const Case& c : cases) {
        writeBytes(path("XNAM32.VMR"), c.file);
        ParameterCatalogue cat;
        const auto r = cat.readXnam(path("XNAM32.VMR"), nullptr, 30);
        EXPECT_TRUE(r.unexpectedError) << c.name;
        // The status is an optional and stays empty here; the outcome is carried by
        // unexpectedError instead.
        EXPECT_FALSE(r.status) << c.name;
        // -1 marks the garbage case, where only the rule that visible never exceeds positions is
        // checked.
        if (c.positionsKept >= 0) {
            EXPECT_EQ(cat.positionCount(), c.positionsKept) << c.name;
        }
        EXPECT_LE(cat.visibleCount(), cat.positionCount()) << c.name;
    }
}

TEST_F(CatalogueTest, XgrupBadInput)
{
    QByteArray sixty;
    for (int i = 1; i <= 60; ++i)
        sixty += QByteArray::number(1 + (i - 1) % 50) + ",Gruppe\r\n";
    QByteArray withAnnual;
    for (int i = 1; i <= 49; ++i)
        withAnnual += QByteArray::number(i) + ",G\r\n";
    withAnnual += "9,Jahresbericht\r\n";
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        std::optional<CatalogueStatus> status;
        bool unexpected;
        QStringList messages;
    };
    // Only a missing file produces a status and a message; every malformed case leaves the status
    // empty and sets unexpectedError. In the "51st counted line" case, "50,G" is the 50th counted
    // line and "1,H" the 51st.
    const Case cases[] = {
        {"missing", std::nullopt, CatalogueStatus::XgrupNotOpenable, false, {"Fehler beim Öffnen von XGRUP.VMR"}},
        {"60 lines", sixty, std::nullopt, true, {}},
        {"group 99", "1,A\r\n99,Zuviel\r\n", std::nullopt, true, {}},
        {"group 0", "0,Null\r\n", std::nullopt, true, {}},
        {"no number", "Zulauf\r\n", std::nullopt, true, {}},
        {"text number", "x,Zulauf\r\n", std::nullopt, true, {}},
        {"49 lines and the annual line", withAnnual, CatalogueStatus::Loaded, false, {}},
        {"51st counted line", withAnnual + "50,G\r\n1,H\r\n", std::nullopt, true, {}},
        {"lf only, blank lines, no final line end", "1,A\n\n2,B", CatalogueStatus::Loaded, false, {}},
    };
    for (const Case& c : cases) {
        QFile::remove(path("XGRUP.VMR"));
        if (c.file)
            writeBytes(path("XGRUP.VMR"), *c.file);
        ParameterCatalogue cat;
        const auto r = cat.readXgrup(path("XGRUP.VMR"));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.unexpectedError, c.unexpected) << c.name;
        EXPECT_EQ(r.messages, c.messages) << c.name;
    }
    writeBytes(path("XGRUP.VMR"), withAnnual);
    ParameterCatalogue cat;
    cat.readXgrup(path("XGRUP.VMR"));
    // The annual line is not counted, which leaves 49 lines, and hasGroupLine(9) reports false
    // even though "9,G" appears earlier in the file.
    EXPECT_EQ(cat.groupLineCount(), 49);
    EXPECT_FALSE(cat.hasGroupLine(9));
}

TEST(ValueFormat, FixedPointWithPrecisionAndDecimalComma)
{
    struct Case {
        double v;
        int precision, decimals;
        const char* want;
    };
    // Precision counts significant digits. At precision 5, 1234.5678 rounds to 1234,6 and is then
    // padded to three decimals. 123456 has six integer digits against precision 4, so it goes to
    // exponent form. 99999.6 rounds to 100000, six digits over precision 5, which gives "1E5". 2.5
    // rounds up to 3, -0.001 loses its sign at two decimals, and -999.0 prints empty.
    const Case cases[] = {
        {-999.0, 6, 2, ""},
        {0.0, 6, 2, "0,00"},
        {0.0, 6, 0, "0"},
        {12.345, 6, 2, "12,35"},
        {12.344999, 6, 2, "12,34"},
        {-3.5, 4, 1, "-3,5"},
        {1234.5678, 5, 3, "1234,600"},  // five significant digits, then zeros
        {1234.5678, 15, 3, "1234,568"}, // precision above 14 counts as 14
        {123456.0, 4, 1, "1,235E5"},    // more integer digits than the precision
        {999.96, 4, 1, "1000,0"},
        {99999.6, 5, 0, "1E5"},
        {0.000123, 6, 2, "0,00"},
        {0.006, 6, 2, "0,01"},
        {-0.001, 6, 2, "0,00"},
        {7.0, 0, 2, "7,00"},
        {0.1 + 0.2, 14, 16, "0,3000000000000000"},
        {2.5, 6, 0, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.v, c.precision, c.decimals), QString::fromLatin1(c.want))
            << c.v << " p=" << c.precision << " d=" << c.decimals;
}

// ---------------------------------------------------------------- the whole load

namespace {

// Records each call in order under a short name so the tests can check the sequence; fetchLimits
// returns the base result only when the scripted answer is Ok.
class RecordingSource : public CatalogueSource {
public:
    QStringList calls;
    LimitsFetch limitsAnswer = LimitsFetch::Ok;
    void fetchSelfMonitoringFiles(const ServerSettings& s, int year) override
    {
        // The recorded name combines the settings' eigenueberwachung value with the year.
        calls << QStringLiteral("CX %1%2.TXT").arg(s.eigenueberwachung).arg(year);
    }
    LimitsFetch fetchLimits() override
    {
        calls << "LIMITS";
        return limitsAnswer == LimitsFetch::Ok ? CatalogueSource::fetchLimits() : limitsAnswer;
    }
    void fetchXnam() override { calls << "CN"; }
    void fetchXgrup() override { calls << "CG"; }
    void fetchJparm() override { calls << "CJ"; }
    // Stands in for the user's answers in the role dialogs by writing two role indices.
    void roleDialogs(RoleIndices& r) override
    {
        calls << "dialogs";
        r.mesZul[0] = 0;
        r.mesZulBio[0] = 35;
    }
    void afterLoad() override { calls << "selections"; }
};

} // namespace

TEST_F(CatalogueTest, InitNamesUndGroupsRunsAllSteps)
{
    // Indices 181 and 182 are in group 0, so only 1, 35 and 56 reach the display order.
    QList<ParameterDef> defs{def(1, 1), def(35, 1), def(56, 2), def(181, 0), def(182, 0)};
    files(defs, "1,Allgemein\r\n2,Zulauf\r\n");
    // Ausbaugroesse=0 triggers the 30000 message; Zulauf lists 56 and 99, and 99 is not in the
    // catalogue.
    limits("[Anlage]\r\nAusbaugroesse=0\r\n[Zulaufmengen]\r\nZulauf1=56\r\nZulauf2=99\r\nZulauf3=0\r\n");
    // Two annual columns, 56 and 181, produce the JAHRESBERICHT message that reports 2 of 6
    // parameters.
    writeBytes(path("JPARM32.VMR"), column(56) + column(181));
    ParameterCatalogue cat;
    PlantValues plant;
    RoleIndices roles;
    ScriptedPrompt prompt;
    RecordingSource source;
    ServerSettings server;
    // After the source come the server settings, the maximum name length of 30, warnings switched
    // on, and the year 2026 that appears in the CX file name.
    CatalogueLoadContext ctx{cat, plant, roles, prompt, source, &server, 30, true, 2026};
    const CatalogueLoadResult r = Init_Names_und_Groups(ctx);

    EXPECT_EQ(r.status, CatalogueStatus::Loaded);
    // CJ is fetched before CG, and the dialogs and selections run only after every file has been
    // fetched.
    EXPECT_EQ(source.calls, (QStringList{"CX EigUebOnline2026.TXT", "LIMITS", "CN", "CJ", "CG", "dialogs", "selections"}));
    // Every role group misses a key except Zulauf; index 99 of Zulauf is not in the catalogue.
    EXPECT_EQ(r.missingRoles, 0x1FF - 0x40 + 0x800);
    // The third message carries the same mask as missingRoles, in decimal, between brackets.
    EXPECT_EQ(prompt.messages,
              (QStringList{"Ausbaugröße wurde nicht angegeben ! Wird auf 30000 gesetzt.",
                           "Gruppe JAHRESBERICHT besteht nur\r\naus 2 von 6 Parametern !",
                           QStringLiteral("Sie haben Ihre Konfiguration geändert [%1].\r\nBitte überprüfen Sie Ihre "
                                          "Parameter-Indizes !").arg(0x1FF - 0x40 + 0x800)}));
    EXPECT_EQ(plant.ausbaugroesse, 30000);
    // The derived list is built after the dialogs changed the roles.
    EXPECT_EQ(roles.inflow[0], 35);
    EXPECT_EQ(roles.inflow[4], 35);
    EXPECT_EQ(cat.displayOrder(), (QList<int>{1, 35, 56}));
}

TEST_F(CatalogueTest, InitNamesUndGroupsStopsEarly)
{
    files({def(1, 1)}, "1,A\r\n");
    ParameterCatalogue cat;
    PlantValues plant;
    RoleIndices roles;
    ScriptedPrompt prompt;
    RecordingSource source;
    // No server settings and warnings off; the same context and catalogue are reused across all
    // four steps.
    CatalogueLoadContext ctx{cat, plant, roles, prompt, source, nullptr, 30, false, 2026};

    // No LIMITS.INI: message, no status.
    auto r = Init_Names_und_Groups(ctx);
    EXPECT_FALSE(r.status);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith("Datei > ")) << prompt.messages[0].toStdString();
    EXPECT_TRUE(prompt.messages[0].endsWith("LIMITS.INI <  nicht gefunden."));
    // Without LIMITS.INI the load never reaches the XNAM fetch.
    EXPECT_FALSE(source.calls.contains("CN"));

    // Unknown plant: the source has told the user; nothing else happens.
    limits("[Anlage]\r\nPumpstation=1\r\n");
    prompt.messages.clear();
    source.calls.clear();
    source.limitsAnswer = CatalogueSource::LimitsFetch::PlantUnknown;
    r = Init_Names_und_Groups(ctx);
    EXPECT_FALSE(r.status);
    // With PlantUnknown the loader adds no message of its own.
    EXPECT_TRUE(prompt.messages.isEmpty());

    // A bad group line: logged, no status, the program goes on with what was loaded.
    source.limitsAnswer = CatalogueSource::LimitsFetch::Ok;
    writeBytes(path("XGRUP.VMR"), "1,A\r\n99,B\r\n");
    r = Init_Names_und_Groups(ctx);
    EXPECT_FALSE(r.status);
    // The bad group line is reported only in the log.
    EXPECT_TRUE(Meldungen::instance().lines().contains("*Info* : Fehler ! Init_Names_und_Groups"));
    // Index 1, loaded from XNAM32.VMR before the group failure, stays in the catalogue.
    EXPECT_TRUE(cat.exists(1));

    // XNAM32.VMR of wrong size: status 9 and its message.
    writeBytes(path("XNAM32.VMR"), "abc");
    prompt.messages.clear();
    r = Init_Names_und_Groups(ctx);
    EXPECT_EQ(r.status, CatalogueStatus::XnamWrongSize);
    EXPECT_EQ(prompt.messages, QStringList{"Veraltetes Format von  XNAM32.VMR  !"});
}

TEST_F(CatalogueTest, AnnualColumnsAreCheckedAgainstTheCatalogue)
{
    files({def(1, 1), def(35, 1)}, "1,A\r\n");
    const QString warn = QStringLiteral("WERT %1 soll im Jahresbericht ausgegeben werden,\r\nist aber in den Stammdaten "
                                        "NICHT VORHANDEN !");
    QByteArray many;
    // 201 columns, and only the last one has index 77.
    for (int i = 0; i < 201; ++i)
        many += column(i == 200 ? 77 : 35); // the 201st is not read, so 77 gets no warning
    struct Case {
        const char* what;
        std::optional<QByteArray> file; // nullopt: the server has none
        bool warnungen;
        bool pumpstation;
        QStringList messages;
    };
    // Missing or wrongly sized files and each unknown index produce one message. With warnings
    // off, unknown indices produce none, and for a pumping station none of these messages appear.
    const Case cases[] = {
        {"missing", std::nullopt, true, false, {"Kann die Datei  JPARM32.VMR  nicht finden !"}},
        {"100 bytes", QByteArray(100, 'x'), true, false, {"Veraltetes Format von  JPARM32.VMR  !"}},
        {"empty list", QByteArray(), true, false, {}},
        {"all present, annual slots skipped", column(1) + column(35, "Sum") + column(185), true, false, {}},
        {"absent parameters", column(1) + column(99) + column(0) + column(300), true, false,
         {warn.arg(99), warn.arg(0), warn.arg(300)}},
        {"absent parameters, warnings off", column(99), false, false, {}},
        {"201 records", many, true, false, {"Fehler : JPARM32.VMR enthält mehr als 200 Parameter !"}},
        {"pumping station, missing", std::nullopt, true, true, {}},
        {"pumping station, absent parameter", column(99), true, true, {}},
    };
    for (const Case& c : cases) {
        // Pumpstation=1 marks the pumping station; the other branch sets a non-zero Ausbaugroesse
        // so that no size message appears.
        limits(c.pumpstation ? "[Anlage]\r\nPumpstation=1\r\n" : "[Anlage]\r\nAusbaugroesse=5000\r\n");
        QFile::remove(path("JPARM32.VMR"));
        if (c.file)
            writeBytes(path("JPARM32.VMR"), *c.file);
        ParameterCatalogue cat;
        PlantValues plant;
        RoleIndices roles;
        ScriptedPrompt prompt;
        RecordingSource source;
        // The role and annual-group messages are not this test's business.
        CatalogueLoadContext ctx{cat, plant, roles, prompt, source, nullptr, 30, c.warnungen, 2026};
        ASSERT_EQ(Init_Names_und_Groups(ctx).status, CatalogueStatus::Loaded) << c.what;
        QStringList got;
        // Only JPARM32 and WERT messages are compared; the load's other messages are left aside.
        for (const QString& m : prompt.messages)
            if (m.contains(QLatin1String("JPARM32")) || m.startsWith(QLatin1String("WERT ")))
                got << m;
        EXPECT_EQ(got, c.messages) << c.what;
        // Fetched for every plant: a pumping station's annual report reads it too.
        EXPECT_TRUE(source.calls.contains("CJ")) << c.what;
    }
    // The reader keeps the first 200 columns and their fields.
    const AnnualColumns list = readAnnualColumnsData(many);
    ASSERT_EQ(list.columns.size(), 200u);
    // The 200th kept column still has index 35, so the 201st, with 77, was dropped.
    EXPECT_EQ(list.columns[199].index, 35);
    EXPECT_EQ(list.columns[0].heading1, QStringLiteral("Spalte"));
    EXPECT_EQ(list.columns[0].unit, QStringLiteral("mg/l"));
    EXPECT_EQ(list.columns[0].kind, QStringLiteral("Mit"));
}

TEST_F(CatalogueTest, RandomBytesNeverCrashTheLoad)
{
    // Whatever lies in the working directory, the load ends with a status or a logged error.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run writes the same bytes; the
    // shift drops the low eight bits.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto randomBytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = char(next() & 0xFF);
        return b;
    };
    ParameterCatalogue cat;
    PlantValues plant;
    RoleIndices roles;
    ScriptedPrompt prompt;
    CatalogueSource source;
    CatalogueLoadContext ctx{cat, plant, roles, prompt, source, nullptr, 30, true, 2026};
    for (int round = 0; round < 40; ++round) {
        writeBytes(path("LIMITS.INI"), randomBytes(int(next() % 3000)));
        // Half the rounds get a size the record reader accepts.
        const int records = int(next() % 260);
        // Odd rounds write a whole number of 178-byte records, up to 259. Even rounds add 1 to 177
        // extra bytes, so the size is never a multiple of 178 and the load must report
        // XnamWrongSize.
        writeBytes(path("XNAM32.VMR"), randomBytes(round % 2 ? records * 178 : records * 178 + 1 + int(next() % 177)));
        writeBytes(path("XGRUP.VMR"), randomBytes(int(next() % 2000)));
        const CatalogueLoadResult r = Init_Names_und_Groups(ctx);
        if (round % 2 == 0) {
            EXPECT_EQ(r.status, CatalogueStatus::XnamWrongSize);
        }
        EXPECT_LE(cat.visibleCount(), cat.positionCount());
        // Whatever the input, the catalogue may hold at most 249 positions.
        EXPECT_LE(cat.positionCount(), 249);
        // Each display slot must name an existing index or hold 0.
        for (int k = 1; k <= cat.visibleCount(); ++k)
            EXPECT_TRUE(cat.exists(cat.indexAtDisplay(k)) || cat.indexAtDisplay(k) == 0);
    }
}
