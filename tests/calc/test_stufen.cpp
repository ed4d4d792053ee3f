// Load stages: parsing the stage texts, grading against the limits, the combined SB/NB stages
// with their half-way rounding, and LIMITS.INI as the source of the limits.
#include "calc/stufen.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parses the default text of one key into a fresh table and expects the default text to parse
// without a message.
StageTable defaults(const stufen::StufenSchluessel& k)
{
    ScriptedPrompt p;
    StageTable t;
    stufen::InitStufen(QString::fromLatin1(k.defaultText), t, p);
    EXPECT_TRUE(p.messages.isEmpty());
    return t;
}

} // namespace

TEST(Stufen, GradingAgainstDefaultLimits)
{
    struct Case {
        stufen::StufenSchluessel key;
        double value;
        int stage;
    };
    const Case cases[] = {
        {stufen::kBsb, 5.0, 1},    {stufen::kBsb, 5.01, 2},  {stufen::kBsb, 10.0, 2}, {stufen::kBsb, 20.5, 4},
        {stufen::kBsb, 30.5, 5},   {stufen::kBsb, -999.0, 1}, {stufen::kPges, 0.5, 1}, {stufen::kPges, 0.6, 2},
        {stufen::kPges, 5.0, 4},   {stufen::kPges, 5.05, 5},  {stufen::kNh4, 1.0, 1},  {stufen::kNh4, 3.1, 3},
        {stufen::kCsb, 120.0, 4},  {stufen::kNges, 36.0, 5},  {stufen::kBsb, std::nan(""), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stufen::stufe(c.value, defaults(c.key)), c.stage) << c.key.key << " " << c.value;

    // Limits out of order: the last exceeded limit decides.
    StageTable wild;
    wild.limit = {10, 2, 30, 6, 0};
    // Only the first four limits are compared here: 5.0 exceeds the second limit (2), giving stage
    // 3; 8.0 exceeds the fourth (6), giving stage 5; 1.0 exceeds only the fifth entry (0) and
    // still gets stage 1.
    EXPECT_EQ(stufen::stufe(5.0, wild), 3);
    EXPECT_EQ(stufen::stufe(8.0, wild), 5);
    EXPECT_EQ(stufen::stufe(1.0, wild), 1);
}

TEST(Stufen, CombinedStagesRoundHalvesToEven)
{
    struct Case {
        StufenWerte values;
        std::array<double, 4> sb;
        std::array<double, 3> nb;
    };
    // The values are graded against the default tables, listed in the same order as the values.
    StufenGrenzen g{defaults(stufen::kBsb), defaults(stufen::kCsb), defaults(stufen::kNh4), defaults(stufen::kPges),
                    defaults(stufen::kNges)};
    // values: bsb, csb, nh4, pges, nges
    const Case cases[] = {
        {{1, 40, 2, 0.1, 1}, {1, 2, 2, 2}, {1, 1, 1}},     // SB 1.667 → 2
        {{1, 10, 2, 0.1, 1}, {1, 1, 2, 1}, {1, 1, 1}},     // SB 1.333 → 1
        {{1, 10, 0.5, 1.5, 10}, {1, 1, 1, 1}, {2, 3, 2}},  // NB 2.5 → 2
        {{1, 10, 0.5, 3, 15}, {1, 1, 1, 1}, {3, 4, 4}},    // NB 3.5 → 4
        {{1, 10, 0.5, 0.7, 1}, {1, 1, 1, 1}, {1, 2, 2}},   // NB 1.5 → 2
        {{1, 10, 0.5, 6, 20}, {1, 1, 1, 1}, {4, 5, 4}},    // NB 4.5 → 4
        {{31, 121, 21, 6, 40}, {5, 5, 5, 5}, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        const StufenErgebnis r = stufen::bewerten(g, c.values);
        EXPECT_EQ(r.sb, c.sb) << c.values.bsb << " " << c.values.csb << " " << c.values.nh4;
        EXPECT_EQ(r.nb, c.nb) << c.values.pges << " " << c.values.nges;
    }
}

TEST(Stufen, StageTextsParsedPositionByPosition)
{
    struct Case {
        QString text;
        std::array<double, 5> limits;
        QStringList messages;
    };
    // Every position starts at 7, so a 7 in the result means that position was left unchanged.
    const std::array<double, 5> seed{7, 7, 7, 7, 7};
    const Case cases[] = {
        {QStringLiteral("5|10|20|30|31"), {5, 10, 20, 30, 31}, {}},
        {QStringLiteral("0,5|1.0|2|5|5,1"), {0.5, 1, 2, 5, 5.1}, {}},
        {QStringLiteral("5|10|20"), {5, 10, 20, 7, 7}, {}},
        {QStringLiteral("|10|20|30|31"), {7, 7, 7, 7, 7}, {QStringLiteral("Fehler 1 in <InitStufen> !")}},
        {QStringLiteral("5||20|30|31"), {5, 7, 7, 7, 7}, {QStringLiteral("Fehler 1 in <InitStufen> !")}},
        {QStringLiteral("5|x|20|30|31"), {5, 0, 20, 30, 31}, {QStringLiteral("Fehler 2 in <InitStufen> !")}},
        {QStringLiteral("5|10|20|30|31|99|100"), {5, 10, 20, 30, 31}, {}},
        {QStringLiteral("5|10|"), {5, 10, 0, 7, 7}, {QStringLiteral("Fehler 2 in <InitStufen> !")}},
        {QString(), {7, 7, 7, 7, 7}, {}},
    };
    for (const Case& c : cases) {
        ScriptedPrompt p;
        StageTable t;
        t.limit = seed;
        stufen::InitStufen(c.text, t, p);
        EXPECT_EQ(t.limit, c.limits) << c.text.toStdString();
        EXPECT_EQ(p.messages, c.messages) << c.text.toStdString();
    }
}

TEST(Stufen, StageTextsSplitForTheDialogFields)
{
    ScriptedPrompt p;
    std::array<QString, 5> t{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                             QStringLiteral("e")};
    // Only the fields present are written; the fourth and fifth strings keep their earlier text.
    stufen::InitStufenStr(QStringLiteral("0,5|1,0|2,0"), t, p);
    EXPECT_EQ(t, (std::array<QString, 5>{QStringLiteral("0,5"), QStringLiteral("1,0"), QStringLiteral("2,0"),
                                         QStringLiteral("d"), QStringLiteral("e")}));
    stufen::InitStufenStr(QStringLiteral("1|2|3|4|5|6"), t, p);
    EXPECT_EQ(t[4], QStringLiteral("5"));
    EXPECT_TRUE(p.messages.isEmpty());
    // The empty first field gives Fehler 1, and the first string keeps the "1" from the previous
    // call.
    stufen::InitStufenStr(QStringLiteral("|2"), t, p);
    EXPECT_EQ(p.messages, QStringList{QStringLiteral("Fehler 1 in <InitStufenStr> !")});
    EXPECT_EQ(t[0], QStringLiteral("1"));
}

TEST(Stufen, LimitsComeFromTheSettingsFileWithDefaultsForMissingKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LIMITS.INI"));
    {
        IniFile ini(path);
        // The block writes the file; the IniFile object is destroyed at the closing brace, before
        // the file is opened again for reading.
        ini.writeString(QStringLiteral("Sauerstoffbedarf"), QStringLiteral("BSBStufen"), QStringLiteral("2|4|6|8|9"));
        ini.writeString(QStringLiteral("Nährstoffbelastung"), QStringLiteral("NGesStufen"), QStringLiteral("x|13|18|35|36"));
    }
    IniFile limits(path);
    ScriptedPrompt p;
    // BSB 5 is stage 3 with the plant's limits (stage 1 by default); N-Ges 5 passes the zeroed
    // first limit.
    const StufenErgebnis r = stufen::SBNB_Stufen(limits, {5, 40, 0.5, 0.3, 5}, p);
    // BSB 5 exceeds the limits 2 and 4, giving stage 3; the fourth SB entry is (3 + 2 + 1) / 3 =
    // 2.
    EXPECT_EQ(r.sb, (std::array<double, 4>{3, 2, 1, 2}));
    EXPECT_EQ(r.nb, (std::array<double, 3>{2, 1, 2}));
    // The "x" in the N-Ges text gives Fehler 2 and a first limit of 0.
    EXPECT_EQ(p.messages, QStringList{QStringLiteral("Fehler 2 in <InitStufen> !")});

    // An unreadable file: the grading's own message and stages 1.
    if (QFile::setPermissions(path, QFileDevice::WriteOwner) && !QFile(path).open(QIODevice::ReadOnly)) {
        ScriptedPrompt q;
        const StufenErgebnis u = stufen::SBNB_Jahr(limits, {50, 500, 50, 50, 50}, q);
        EXPECT_EQ(q.messages, QStringList{QStringLiteral("Fehler in SBNB_Jahr")});
        EXPECT_EQ(u.sb, (std::array<double, 4>{1, 1, 1, 1}));
    }
}
