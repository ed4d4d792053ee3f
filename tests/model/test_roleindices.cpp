/*
 * Tests reading and writing role indices in LIMITS.INI. Indizes_lesen fills RoleIndices and
 * returns a mask with one bit for each of the nine groups that has a missing or non-numeric key,
 * so an empty file gives 0x1FF and −1 in every entry. Indizes_speichern writes only the groups of
 * plant type 1 or 2 and rejects other types through the prompt. deriveInflowList builds a
 * six-entry inflow list from the measurement roles, and catalogueCheck flags groups whose indices
 * the catalogue lacks.
 */
#include "model/catalogue.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writeLimits(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString p = QDir(dir.path()).filePath("LIMITS.INI");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return p;
}

} // namespace

TEST(RoleIndices, NewPlantWithoutKeysMissesEveryGroup)
{
    QTemporaryDir dir;
    IniFile ini(writeLimits(dir, ""));
    RoleIndices r;
    EXPECT_EQ(roles::Indizes_lesen(ini, r), 0x1FF);
    EXPECT_EQ(r.mesAbl[11], -1);
    EXPECT_EQ(r.auslast[1], -1);
}

TEST(RoleIndices, OneMissingKeySetsOnlyItsGroupBit)
{
    // Each Messungen group has 12 keys, each Frachten group 4, and Zulauf, Abbau and Auslast have
    // 3, 4 and 2.
    QByteArray text = "[Messungen]\r\n";
    for (const char* g : {"MesZul", "MesZulBio", "MesAbl"})
        for (int k = 1; k <= 12; ++k)
            text += QByteArray(g) + QByteArray::number(k) + "=" + QByteArray::number(k == 1 ? 34 : 0) + "\r\n";
    text += "[Frachten]\r\n";
    for (const char* g : {"FraZul", "FraZulBio", "FraAbl"})
        for (int k = 1; k <= 4; ++k)
            text += QByteArray(g) + QByteArray::number(k) + "=" + QByteArray::number(100 + k) + "\r\n";
    text += "[Zulaufmengen]\r\nZulauf1=56\r\nZulauf2=57\r\nZulauf3=61\r\n"
            "[Abbauleistung]\r\nAbbau1=1\r\nAbbau2=2\r\nAbbau3=3\r\nAbbau4=abc\r\n"
            "[Auslastung]\r\nAuslast1=141\r\nAuslast2=142\r\n";
    QTemporaryDir dir;
    IniFile ini(writeLimits(dir, text));
    RoleIndices r;
    // "abc" in Abbau4 alone sets only the Abbau bit; all other groups read fully.
    EXPECT_EQ(roles::Indizes_lesen(ini, r), roles::MissingAbbau); // a non-number reads as missing
    EXPECT_EQ(r.mesZulBio[0], 34);
    EXPECT_EQ(r.fraAbl[3], 104);
    EXPECT_EQ(r.zulauf[2], 61);
}

TEST(RoleIndices, StoringWritesTheGroupsOfItsType)
{
    QTemporaryDir dir;
    const QString p = writeLimits(dir, "[Anlage]\r\nEinwohner=5000\r\n");
    RoleIndices r;
    r.fillAll(0);
    r.mesZul[0] = 34;
    r.mesAbl[11] = 7;
    r.abbau[3] = 147;
    r.auslast[1] = 142;
    ScriptedPrompt prompt;
    {
        IniFile ini(p);
        EXPECT_TRUE(roles::Indizes_speichern(ini, r, 1, prompt));
    }
    RoleIndices back;
    // After type 1 only the three Messungen groups are present, so their bits are clear and the
    // other six remain in 0x1F8; abbau[3] reads −1 because type 1 does not write it.
    EXPECT_EQ(roles::Indizes_lesen(IniFile(p), back), 0x1F8);
    EXPECT_EQ(back.mesZul[0], 34);
    EXPECT_EQ(back.mesAbl[11], 7);
    EXPECT_EQ(back.abbau[3], -1);
    {
        IniFile ini(p);
        EXPECT_TRUE(roles::Indizes_speichern(ini, r, 2, prompt));
        EXPECT_FALSE(roles::Indizes_speichern(ini, r, 3, prompt));
    }
    EXPECT_EQ(prompt.messages, QStringList{"Falscher Parameter in Indizes_speichern !"});
    // After type 2 every group is present; the rejected type 3 call wrote nothing and left
    // [Anlage] alone.
    EXPECT_EQ(roles::Indizes_lesen(IniFile(p), back), 0);
    EXPECT_EQ(back.abbau[3], 147);
    EXPECT_EQ(back.auslast[1], 142);
    EXPECT_EQ(IniFile(p).readInteger("Anlage", "Einwohner", 0), 5000);
}

TEST(RoleIndices, DerivedInflowList)
{
    struct Case {
        const char* name;
        std::function<void(RoleIndices&)> set;
        std::array<int, 6> want;
    };
    // Traced: with only mesZul set, the six entries take its positions 0, 1, 6, 5, 0 and 2, giving
    // 34, 37, 152, 49, 34, 40. With biology values too, entries 2 to 6 take the biology value at
    // those positions while entry 1 keeps 34. Entry 1 falls back to the biology value when MesZul1
    // is 0, and entries 3 and 6 stand in for each other when one of them is 0.
    const Case cases[] = {
        {"all zero", [](RoleIndices&) {}, {0, 0, 0, 0, 0, 0}},
        {"inflow only", [](RoleIndices& r) { r.mesZul = {34, 37, 40, 43, 46, 49, 152}; }, {34, 37, 152, 49, 34, 40}},
        {"biology preferred except entry 1",
         [](RoleIndices& r) {
             r.mesZul = {34, 37, 40, 43, 46, 49, 152};
             r.mesZulBio = {35, 38, 41, 44, 47, 50, 153};
         },
         {34, 38, 153, 50, 35, 41}},
        {"MesZul1 0, MesZulBio1 35", [](RoleIndices& r) { r.mesZulBio[0] = 35; }, {35, 0, 0, 0, 35, 0}},
        {"no NH4: entry 6 takes N-Ges", [](RoleIndices& r) { r.mesZulBio[6] = 153; }, {0, 0, 153, 0, 0, 153}},
        {"no N-Ges: entry 3 takes NH4", [](RoleIndices& r) { r.mesZul[2] = 40; }, {0, 0, 40, 0, 0, 40}},
    };
    for (const Case& c : cases) {
        RoleIndices r;
        r.fillAll(0);
        c.set(r);
        r.deriveInflowList();
        EXPECT_EQ(r.inflow, c.want) << c.name;
    }
}

TEST(RoleIndices, CatalogueCheckBits)
{
    ParameterCatalogue cat;
    QList<ParameterDef> defs;
    for (int i : {56, 57, 61, 141}) {
        ParameterDef d;
        d.index = uint16_t(i);
        d.group = 1;
        defs.append(d);
    }
    cat.readXnamData(xnam::encodeFile(defs), nullptr, 30);

    RoleIndices r;
    r.fillAll(0);
    r.zulauf = {56, 57, 61};
    r.auslast = {141, -1};
    r.mesZul[0] = 999; // other groups are not checked
    // −1 and 0 entries are not looked up, and only Zulauf, Abbau and Auslast are checked, so 999
    // in mesZul costs nothing.
    EXPECT_EQ(roles::catalogueCheck(r, cat), 0);
    r.auslast[1] = 142;
    r.abbau[2] = 151;
    r.zulauf[1] = 58;
    EXPECT_EQ(roles::catalogueCheck(r, cat), roles::AbsentAuslast | roles::AbsentAbbau | roles::AbsentZulauf);
    // The mask appears in decimal inside the brackets: 0x1FF is 511.
    EXPECT_EQ(roles::configurationChangedMessage(0x1FF),
              QStringLiteral("Sie haben Ihre Konfiguration geändert [511].\r\nBitte überprüfen Sie Ihre Parameter-Indizes !"));
}
