/*
 * Tests the rights helpers. scramble lowers the first bytes by 17, 16, 15 and so on, wraps below
 * zero and leaves bytes from the 31st on unchanged; unscramble reverses it. readFile takes only
 * the records present and keeps built-in levels and names for the rest. allows grants a right when
 * the user's attribute is at most the stored level.
 */
#include "protocol/rechte.h"

#include <gtest/gtest.h>

TEST(Scramble, LowersByDecreasingAmountsAndRoundTrips)
{
    const QByteArray plain("KIWAM");
    const QByteArray s = rechte::scramble(plain);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), 'K' - 17);
    EXPECT_EQ(static_cast<unsigned char>(s[1]), 'I' - 16);
    EXPECT_EQ(static_cast<unsigned char>(s[2]), 'W' - 15);
    EXPECT_EQ(rechte::unscramble(s), plain);
    EXPECT_TRUE(rechte::scramble(QByteArray()).isEmpty());

    QByteArray longText(40, 'A');
    const QByteArray ls = rechte::scramble(longText);
    EXPECT_EQ(ls.mid(30), longText.mid(30)); // beyond the 30th character unchanged
    EXPECT_EQ(rechte::unscramble(ls), longText);
    // 0x01 at position 0 minus 17 is -16, which wraps to 240, so the shift works modulo 256.
    EXPECT_EQ(static_cast<unsigned char>(rechte::scramble(QByteArray("\x01", 1))[0]), 256 - 16);
}

TEST(RightsFile, ShortFileKeepsBuiltInLevelsAndWrongFirstNameFails)
{
    rechte::RightsTable written;
    for (int i = 0; i < 3; ++i)
        written.entries[i].level = 3;
    // Three records only: a file shorter than the full table, which readFile must still accept.
    const QByteArray three = written.toFile().left(3 * rechte::kRecordSize);

    rechte::RightsTable t;
    auto res = rechte::readFile(three, t);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.records, 3);
    EXPECT_EQ(t.level(3), 3);
    // Record 4 was not in the file, so it keeps its built-in level of 1.
    EXPECT_EQ(t.level(4), 1);
    EXPECT_EQ(t.entries[5].name, QStringLiteral("Messwerte eingeben"));

    rechte::RightsTable bad;
    bad.entries[0].name = QStringLiteral("Irgendwas");
    rechte::RightsTable t2;
    EXPECT_FALSE(rechte::readFile(bad.toFile(), t2).ok);
    EXPECT_FALSE(rechte::readFile(QByteArray(), t2).ok);
}

TEST(RightsTableTest, LowerAttributeIsMoreRights)
{
    rechte::RightsTable t;
    t.entries[rechte::MesswerteEingeben - 1].level = 3;
    // The stored level 3 lets attributes 2 and 3 through and stops 4.
    EXPECT_TRUE(t.allows(rechte::MesswerteEingeben, 2));
    EXPECT_TRUE(t.allows(rechte::MesswerteEingeben, 3));
    EXPECT_FALSE(t.allows(rechte::MesswerteEingeben, 4));
}
