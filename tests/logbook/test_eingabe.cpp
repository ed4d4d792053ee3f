/*
 * Tests the text conversions for log entries. parseDecimal accepts one comma or point as the
 * decimal mark and rejects grouping, empty and trailing text. formatDecimal writes the shortest
 * form with a comma. The alias helpers split a pipe-separated list into texts keyed from 0.
 */
#include "logbook/eingabe.h"
#include "model/numtext.h"
#include "support/printers.h"

#include <gtest/gtest.h>

TEST(Eingabe, DecimalCommaAndPoint)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {"-3", -3.0}, {" 7 ", 7.0}, {"0,001", 0.001},
        {"1.234,5", std::nullopt}, {"1,2,3", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"12a", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numtext::parseDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Eingabe, ShortestLimitText)
{
    EXPECT_EQ(numtext::formatDecimal(0), QStringLiteral("0"));
    EXPECT_EQ(numtext::formatDecimal(100), QStringLiteral("100"));
    EXPECT_EQ(numtext::formatDecimal(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(numtext::formatDecimal(0.1), QStringLiteral("0,1"));
    EXPECT_EQ(numtext::formatDecimal(-999), QStringLiteral("-999"));
    EXPECT_EQ(numtext::formatDecimal(1000000), QStringLiteral("1000000"));
}

TEST(Eingabe, AliasTexts)
{
    const QStringList t = eingabe::aliasTexte(QStringLiteral("trocken|Regen|Schnee"));
    EXPECT_EQ(eingabe::schluesselwerte(t), (QStringList{"0=trocken", "1=Regen", "2=Schnee"}));
    // The value picks a text by index: 7 shows the last text, 1.9 rounds down to index 1, and -999
    // gives an empty string.
    EXPECT_EQ(eingabe::aliasAnzeige(t, 2), QStringLiteral("Schnee"));
    EXPECT_EQ(eingabe::aliasAnzeige(t, 7), QStringLiteral("Schnee"));
    EXPECT_EQ(eingabe::aliasAnzeige(t, 1.9), QStringLiteral("Regen"));
    EXPECT_EQ(eingabe::aliasAnzeige(t, -999.0), QString());
    EXPECT_TRUE(eingabe::aliasTexte(QString()).isEmpty());

    QStringList many;
    for (int i = 0; i < 15; ++i)
        many << QString::number(i);
    // schluesselwerte lists at most 11 of the 15 entries.
    EXPECT_EQ(eingabe::schluesselwerte(many).size(), 11);
}
