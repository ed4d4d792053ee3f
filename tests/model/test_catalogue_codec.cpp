/*
 * Checks the fixed-layout binary codec for parameter definitions. encodeRecord packs one
 * ParameterDef into a 178-byte record and decodeRecord reads it back. encodeFile and decodeFile
 * treat a file as such records laid end to end. The tests pin byte offsets, text truncation at
 * each field's capacity, the flag byte rule and the size checks. They then confirm that
 * writeCatalogueFiles puts a record file and a comma-separated group list into one directory.
 */
#include "model/binio.h"
#include "model/catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <bit>
#include <cstring>

namespace {

// Sets every field away from its default. Non-ASCII letters in the name and unit make the
// single-byte text encoding visible at known offsets.
ParameterDef sampleDef()
{
    ParameterDef d;
    d.index = 0x1234;
    d.group = 7;
    d.name = QStringLiteral("Zulauf Größe Ü");
    d.unit = QStringLiteral("m³/d");
    d.headA = QStringLiteral("Zul.");
    d.headB = QStringLiteral("Menge");
    d.headTop = QStringLiteral("Biologie");
    d.lowerLimit = -1.5;
    d.upperLimit = 12345.25;
    d.lowerWarn = 0.125;
    d.upperWarn = 9999.0;
    d.missingAsZero = true;
    d.precision = 9;
    d.decimals = 3;
    d.summaryRows = SummaryMaximum | SummaryMittelwert;
    d.formula = QStringLiteral("w00012+w00013");
    d.reserved77 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    d.reserved124 = {0xAB, 0xCD};
    return d;
}

// Builds the 64-bit pattern from eight bytes, least significant first, and reinterprets it as a
// double, so the check does not depend on the host byte order.
double f64At(const QByteArray& b, int off)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(uint8_t(b[off + i])) << (8 * i);
    return std::bit_cast<double>(v);
}

} // namespace

TEST(XnamCodec, FieldsSitAtTheirOffsets)
{
    const QByteArray b = xnam::encodeRecord(sampleDef());
    // The layout pinned here has the index as two little-endian bytes at 0 and the group at 2.
    // Length-prefixed texts follow at 4, 35, 44, 55 and 66, then reserved bytes 77 to 87 and four
    // doubles from 88. Single bytes sit at 120 to 123, reserved bytes at 124, and the formula
    // length at 126 with up to 51 bytes to the end at 178.
    ASSERT_EQ(b.size(), 178);
    EXPECT_EQ(uint8_t(b[0]), 0x34);
    EXPECT_EQ(uint8_t(b[1]), 0x12);
    EXPECT_EQ(uint8_t(b[2]), 7);
    EXPECT_EQ(uint8_t(b[4]), 14); // name length
    // "Zulauf Größe Ü" has ö at character index 9, and the text starts one byte after its length
    // byte, so ö lands at 4 + 1 + 9.
    EXPECT_EQ(uint8_t(b[4 + 1 + 9]), 0xF6); // ö in Windows-1252
    EXPECT_EQ(uint8_t(b[35]), 4); // unit length
    EXPECT_EQ(uint8_t(b[35 + 2]), 0xB3); // ³
    EXPECT_EQ(uint8_t(b[44]), 4);
    EXPECT_EQ(uint8_t(b[55]), 5);
    EXPECT_EQ(uint8_t(b[66]), 8);
    EXPECT_EQ(uint8_t(b[77]), 1);
    EXPECT_EQ(uint8_t(b[87]), 11);
    EXPECT_EQ(f64At(b, 88), -1.5);
    EXPECT_EQ(f64At(b, 96), 12345.25);
    EXPECT_EQ(f64At(b, 104), 0.125);
    EXPECT_EQ(f64At(b, 112), 9999.0);
    EXPECT_EQ(uint8_t(b[120]), 1);
    EXPECT_EQ(uint8_t(b[121]), 9);
    EXPECT_EQ(uint8_t(b[122]), 3);
    EXPECT_EQ(uint8_t(b[123]), 0x09);
    EXPECT_EQ(uint8_t(b[124]), 0xAB);
    EXPECT_EQ(uint8_t(b[126]), 13);
    EXPECT_EQ(b.mid(127, 13), QByteArray("w00012+w00013"));
}

TEST(XnamCodec, RecordRoundTripKeepsEveryField)
{
    const ParameterDef d = sampleDef();
    const auto back = xnam::decodeRecord(xnam::encodeRecord(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, d.index);
    EXPECT_EQ(back->group, d.group);
    EXPECT_EQ(back->name, d.name);
    EXPECT_EQ(back->unit, d.unit);
    EXPECT_EQ(back->headA, d.headA);
    EXPECT_EQ(back->headB, d.headB);
    EXPECT_EQ(back->headTop, d.headTop);
    EXPECT_EQ(back->lowerLimit, d.lowerLimit);
    EXPECT_EQ(back->upperLimit, d.upperLimit);
    EXPECT_EQ(back->lowerWarn, d.lowerWarn);
    EXPECT_EQ(back->upperWarn, d.upperWarn);
    EXPECT_EQ(back->missingAsZero, d.missingAsZero);
    EXPECT_EQ(back->precision, d.precision);
    EXPECT_EQ(back->decimals, d.decimals);
    EXPECT_EQ(back->summaryRows, d.summaryRows);
    EXPECT_EQ(back->formula, d.formula);
    EXPECT_EQ(back->reserved77, d.reserved77);
    EXPECT_EQ(back->reserved124, d.reserved124);
}

TEST(XnamCodec, OverlongTextsAreCutToCapacity)
{
    ParameterDef d;
    d.name = QString(45, QLatin1Char('N'));
    d.unit = QStringLiteral("123456789");
    d.formula = QString(70, QLatin1Char('F'));
    const auto back = xnam::decodeRecord(xnam::encodeRecord(d));
    ASSERT_TRUE(back);
    // Capacities follow from the gaps between offsets: 45 name characters are cut to 30, a
    // 9-character unit to 8, and 70 formula characters to the 51 bytes left before the record end.
    EXPECT_EQ(back->name.size(), 30);
    EXPECT_EQ(back->unit, QStringLiteral("12345678"));
    EXPECT_EQ(back->formula.size(), 51);
}

TEST(XnamCodec, MissingAsZeroOnlyForByteOne)
{
    QByteArray b = xnam::encodeRecord(ParameterDef{});
    for (auto [byte, expect] : {std::pair{0, false}, {1, true}, {2, false}, {255, false}}) {
        b[120] = char(byte);
        EXPECT_EQ(xnam::decodeRecord(b)->missingAsZero, expect) << byte;
    }
}

TEST(XnamCodec, FileSizeMustBeMultipleOfRecord)
{
    QList<ParameterDef> defs;
    for (int i = 1; i <= 3; ++i) {
        ParameterDef d = sampleDef();
        d.index = uint16_t(i);
        defs.append(d);
    }
    QByteArray file = xnam::encodeFile(defs);
    ASSERT_EQ(file.size(), 3 * 178);
    auto back = xnam::decodeFile(file);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3);
    EXPECT_EQ(back->at(2).index, 3);
    // One byte less or more leaves a size that is not a multiple of 178, and the whole file is
    // refused; an empty file decodes to an empty list rather than failing.
    EXPECT_FALSE(xnam::decodeFile(file.left(file.size() - 1)));
    EXPECT_FALSE(xnam::decodeFile(file + "x"));
    EXPECT_TRUE(xnam::decodeFile(QByteArray())->isEmpty());
    // Starting at 2 * 178 + 1 = 357 leaves 177 of the 534 bytes, one short of a record, so
    // decoding there fails.
    EXPECT_FALSE(xnam::decodeRecord(file, 2 * 178 + 1));
}

TEST(CatalogueFiles, WritesBothFilesIntoDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<ParameterDef> defs{sampleDef()};
    // Each group's third member is left empty; only the number and name show up in XGRUP.VMR, one
    // CRLF-terminated line per group.
    QList<GroupDef> groups{{3, QStringLiteral("Zulauf"), {}}, {12, QStringLiteral("Schlammbehandlung"), {}}};
    QString err;
    ASSERT_TRUE(writeCatalogueFiles(dir.path(), defs, groups, &err)) << err.toStdString();

    QFile x(QDir(dir.path()).filePath("XNAM32.VMR"));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_EQ(x.readAll(), xnam::encodeRecord(defs[0]));
    QFile g(QDir(dir.path()).filePath("XGRUP.VMR"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), QByteArray("3,Zulauf\r\n12,Schlammbehandlung\r\n"));
}
