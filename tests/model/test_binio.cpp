/*
 * Checks the byte-level codecs: CP1252 text conversion, the length-prefixed fixed-capacity strings
 * of ByteWriter and ByteReader, and DayRecord's 2024-byte little-endian layout with its missing
 * marker, lock marker, date check and bitwise equality.
 */
#include "model/binio.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"

#include <gtest/gtest.h>
#include <limits>

TEST(Cp1252, RoundTripsGermanAndHighRange)
{
    const QString text = QStringLiteral("Größe € „Zulauf“ – ß ÄÖÜ");
    const QByteArray bytes = cp1252::encode(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xF6); // ö
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0x80); // €
    EXPECT_EQ(cp1252::decode(bytes), text);
    // A character outside the code page encodes as a single "?".
    EXPECT_EQ(cp1252::encode(QStringLiteral("中")), QByteArray("?"));
}

TEST(ByteIo, ShortStringIsLengthPrefixedAndPadded)
{
    ByteWriter w;
    w.shortString(QStringLiteral("Zulauf"), 10);
    w.shortString(QStringLiteral("abcdefghijkl"), 4); // cut to capacity
    // Each string takes one length byte plus its full capacity: 1+10 for "Zulauf" and 1+4 for the
    // cut one, so the second length byte sits at offset 11 and holds 4, not 12.
    ASSERT_EQ(w.size(), 11 + 5);
    EXPECT_EQ(w.data()[0], 6);
    EXPECT_EQ(w.data()[11], 4);

    ByteReader r(w.data());
    EXPECT_EQ(r.shortString(10), QStringLiteral("Zulauf"));
    EXPECT_EQ(r.shortString(4), QStringLiteral("abcd"));
    EXPECT_FALSE(r.failed());
}

TEST(ByteIo, LengthByteAboveCapacityIsClampedAndShortInputFlagged)
{
    QByteArray raw("\x09" "abc", 4);
    ByteReader r(raw);
    // The length byte says 9 but the capacity is 3, so three characters are read and all four
    // bytes are used up; the f64 that follows needs eight more bytes and sets the failed flag.
    EXPECT_EQ(r.shortString(3), QStringLiteral("abc"));
    EXPECT_FALSE(r.failed());
    r.f64();
    EXPECT_TRUE(r.failed());
}

TEST(DayRecordTest, BytesAreLittleEndianAndMissingIsExact)
{
    DayRecord d;
    EXPECT_TRUE(isMissing(d.param(1)));
    d.setParam(1, 1.0);
    d.setDate(QDate(2004, 3, 7));
    const QByteArray b = d.toBytes();
    ASSERT_EQ(b.size(), 2024);
    // 1.0 = 0x3FF0000000000000, little-endian: last byte 0x3F
    EXPECT_EQ(static_cast<unsigned char>(b[7]), 0x3F);
    // missing = 0xC08F380000000000
    EXPECT_EQ(static_cast<unsigned char>(b[8 + 7]), 0xC0);
    EXPECT_EQ(static_cast<unsigned char>(b[8 + 6]), 0x8F);
    EXPECT_EQ(static_cast<unsigned char>(b[8 + 5]), 0x38);

    DayRecord back;
    ASSERT_TRUE(back.fromBytes(b));
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.date(), QDate(2004, 3, 7));
    // 2000 bytes is short of the 2024-byte record, so parsing is refused.
    EXPECT_FALSE(back.fromBytes(b.left(2000)));
}

TEST(DayRecordTest, LockMarkerAndInvalidDate)
{
    DayRecord d;
    EXPECT_FALSE(d.isLocked());
    EXPECT_FALSE(d.date().has_value());
    d.v[DayRecord::kLockElement] = 999999.7;
    EXPECT_TRUE(d.isLocked());
    d.setDate(QDate(2023, 2, 28));
    // 30 February 2023 does not exist, so date() yields no value.
    d.v[DayRecord::kDayElement] = 30;
    EXPECT_FALSE(d.date().has_value());
    EXPECT_TRUE(isMissingTolerant(-999.004));
    // -999.004 passes only the tolerant check; the exact check needs the bit-exact marker.
    EXPECT_FALSE(isMissing(-999.004));
}

// Recompute writes a day only when this says it changed, so it must see what the bytes on disk see.
TEST(DayRecordTest, EqualityComparesBitPatterns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        bool equal;
    } const cases[] = {
        {1.5, 1.5, true},
        {0.0, -0.0, false},
        {nan, nan, true},
        {kMissing, -999.0000001, false},
    };
    // Plain double comparison would call 0.0 and -0.0 equal and NaN unequal to itself; both cases
    // here expect the opposite, matching the serialized bytes.
    for (const auto& c : cases) {
        DayRecord x, y;
        x.setParam(7, c.a);
        y.setParam(7, c.b);
        EXPECT_EQ(x == y, c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(x.toBytes() == y.toBytes(), c.equal) << c.a << " vs " << c.b;
    }
}
