// The annual column list file and the stored year record: sizes, limits and damaged input.
#include "reports/annual/jparm.h"
#include "model/yearstatistics.h"

#include "model/binio.h"
#include "support/scripted_prompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// The headings and unit carry ä and ³, so the encoded record shows their single-byte Windows-1252
// form.
AnnualColumnDef spalte(int index, const char* kind = "Mit")
{
    AnnualColumnDef c;
    c.heading1 = QStringLiteral("Fäll-");
    c.heading2 = QStringLiteral("mittel");
    c.heading3 = QStringLiteral("Summe");
    c.unit = QStringLiteral("m³");
    c.index = uint16_t(index);
    c.kind = QString::fromLatin1(kind);
    return c;
}

// Indices cycle through 1 … 249, so none of them is 0, which the reader drops.
QVector<AnnualColumnDef> spalten(int n)
{
    QVector<AnnualColumnDef> v;
    for (int i = 0; i < n; ++i)
        v.append(spalte(1 + i % 249));
    return v;
}

TEST(Jparm, RecordLayoutIsFixed)
{
    // One column encodes to a fixed 53-byte record of length-prefixed strings: heading1 from byte
    // 0, the unit from byte 33, the index at byte 42 and the kind from byte 44.
    const QByteArray b = jparm::encode({spalte(81, "Ueb")});
    ASSERT_EQ(b.size(), 53);
    EXPECT_EQ(b.at(0), 5);                      // length of "Fäll-"
    EXPECT_EQ(static_cast<uint8_t>(b.at(2)), 0xE4); // "ä" in Windows-1252
    EXPECT_EQ(b.at(33), 2);                     // unit "m³"
    EXPECT_EQ(static_cast<uint8_t>(b.at(42)), 81);
    EXPECT_EQ(b.mid(44, 4), QByteArray("\x03Ueb", 4));
}

// 201 records keep the first 200 and still succeed, with a message; 100 bytes are refused as an
// old format; columns with index 0 or 254 are skipped.
TEST(Jparm, FilesOfEveryShape)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file; // nullopt: no file
        bool ok;
        int columns;
        QString message;
    } cases[] = {
        {"three columns", jparm::encode(spalten(3)), true, 3, {}},
        {"empty file", QByteArray(), true, 0, {}},
        {"missing", std::nullopt, false, 0, QStringLiteral("Kann die Datei  JPARM32.VMR  nicht finden !")},
        {"100 bytes", QByteArray(100, 'x'), false, 0, QStringLiteral("Veraltetes Format von  JPARM32.VMR  !")},
        {"201 records", jparm::encode(spalten(201)), true, 200,
         QStringLiteral("Fehler : JPARM32.VMR enthält mehr als 200 Parameter !")},
        {"index 0 and 254 left out", jparm::encode({spalte(0), spalte(36), spalte(254)}), true, 1, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("JPARM32.VMR"));
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        ScriptedPrompt prompt;
        // out starts with one entry, yet a missing or empty file leaves none, so lesen replaces
        // the list rather than appending to it.
        QVector<AnnualColumnDef> out{spalte(1)};
        EXPECT_EQ(jparm::lesen(path, out, prompt), c.ok) << c.name;
        EXPECT_EQ(out.size(), c.columns) << c.name;
        if (c.message.isEmpty())
            EXPECT_TRUE(prompt.messages.isEmpty()) << c.name;
        else
            EXPECT_EQ(prompt.messages, QStringList{c.message}) << c.name;
    }
    ScriptedPrompt prompt;
    QVector<AnnualColumnDef> out;
    // lesenAus takes the bytes directly and must give back exactly the encoded columns.
    ASSERT_TRUE(jparm::lesenAus(jparm::encode(spalten(3)), out, prompt));
    EXPECT_EQ(out, spalten(3));
}

TEST(YearStatisticsRecord, RoundTripAndRefusals)
{
    YearStatistics s;
    s.slot(1).count = 365;
    s.slot(183).sum = 2227205.5;
    s.slot(253).exceedances = 7;
    const QByteArray b = s.toBytes();
    // 253 slots of 44 bytes each: 253 × 44 = 11132.
    ASSERT_EQ(b.size(), 11132);
    // Slot n starts at (n − 1) × 44; the sum lies 20 bytes into it.
    ByteReader r(b, 182 * 44 + 20);
    EXPECT_DOUBLE_EQ(r.f64(), 2227205.5);
    EXPECT_EQ(YearStatistics::fromBytes(b), s);

    // A NaN written into slot 11 at offset 28, a record one byte short, one byte over and an empty
    // array are each refused.
    QByteArray nan = b;
    ByteWriter w;
    w.f64(std::nan(""));
    nan.replace(10 * 44 + 28, 8, w.take());
    for (const QByteArray& bad : {b.left(11131), b + QByteArray(1, '\0'), QByteArray(), nan})
        EXPECT_FALSE(YearStatistics::fromBytes(bad)) << bad.size();
}

} // namespace
