// The stored monthly result: fields at their offsets, byte-identical round trips (reserved bytes
// included), the local cache file, the month text file and the "WM"/"RM" round trip through the
// real data server.
#include "support/test_link.h"
#include "support/demo_server.h"

#include "protocol/rechte.h"
#include "model/binio.h"
#include "model/cp1252.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"
#include "model/workdir.h"
#include "model/monthresult.h"
#include "session/monatsergebnis.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills n bytes from a generator seeded with seed, so each seed gives the same bytes on every run
// and a failing seed can be replayed; bounded(256) covers every byte value, including the patterns
// that make NaN doubles.
QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(g.bounded(256));
    return b;
}

// Reads the double at byte offset off through ByteReader, the reader the record format itself
// uses, so the checks test the serialised layout and not the struct members.
double f64At(const QByteArray& b, int off)
{
    ByteReader r(b, off);
    return r.f64();
}
// Same as f64At, for a 32-bit integer at byte offset off.
int32_t i32At(const QByteArray& b, int off)
{
    ByteReader r(b, off);
    return r.i32();
}

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on after
// a failed open and fails at its own checks.
void writeFile(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

} // namespace

TEST(MonthResult, FieldsLandAtTheirOffsets)
{
    // Values that differ from the defaults are spread over the whole record, so each check below
    // sees a value that only serialisation could have put at that offset.
    MonthResult m;
    m.twTage = 17;
    m.twTagesMittel = 4321.5;
    m.twMaxZulauf2 = 88.25;
    m.summeZulauf3 = 123456.0;
    m.fremdwasserProzent = 23.5;
    m.einwohnerwerte = 30000.0;
    m.twTageMitZulauf3 = 15;
    m.anzahlFraZul1Bsb = 9;
    m.tagTwMaxZulauf2 = 3;
    m.tagTwMaxZulauf3 = 4;
    m.tagTwMinimum = 5;
    m.mittelFraZul1 = 1800.0;
    m.anzahlFraZulBio1 = 7;
    m.vergleichMittel[5] = 45.5;
    m.vergleichAnzahl[0] = 11;
    m.anzahlAbl[6] = 12;
    m.maxAbl[0] = ParamStat::kNoMaximum;
    m.mittelAbl[6] = 9.75;
    m.ueberschreitungenAbl[2] = 2;
    m.mittelFraAbl4 = 33.0;
    m.anzahlAbbau[3] = 8;
    m.fremdwasserMenge = 691.2;
    m.zulaufAmMinimumTag = 2900.0;
    m.zulaufAmMaxTagAbl[6] = 3100.0;
    m.tageGelesen = 31;
    m.tagMinimumWochentag = 14;
    m.param[0].count = 31;
    m.param[252].exceedances = 6;
    m.sb = {1, 2, 3, 2};
    m.nb = {4, 5, 4};

    // toBytes yields exactly kSize (11881) bytes. The array checks use base + index * element
    // size; for example anzahlAbl[6] lies at 198 + 6 * 4 = 222.
    const QByteArray b = m.toBytes();
    ASSERT_EQ(b.size(), 11881);
    EXPECT_EQ(i32At(b, 0), 17);
    EXPECT_EQ(f64At(b, 4), 4321.5);
    EXPECT_EQ(f64At(b, 12), 88.25);
    EXPECT_EQ(f64At(b, 36), 123456.0);
    EXPECT_EQ(f64At(b, 52), 23.5);
    EXPECT_EQ(f64At(b, 68), 30000.0);
    EXPECT_EQ(i32At(b, 84), 15);
    EXPECT_EQ(i32At(b, 88), 9);
    // The record is packed without padding: the three one-byte day fields sit at 92, 93 and 94,
    // and the next double starts at 95 rather than at an aligned offset.
    EXPECT_EQ(static_cast<uint8_t>(b[92]), 3);
    EXPECT_EQ(static_cast<uint8_t>(b[93]), 4);
    EXPECT_EQ(static_cast<uint8_t>(b[94]), 5);
    EXPECT_EQ(f64At(b, 95), 1800.0);
    EXPECT_EQ(i32At(b, 115), 7);
    EXPECT_EQ(f64At(b, 119 + 5 * 8), 45.5);
    EXPECT_EQ(i32At(b, 167), 11);
    EXPECT_EQ(i32At(b, 198 + 6 * 4), 12);
    // kNoMaximum is stored as -99999.0.
    EXPECT_EQ(f64At(b, 226), -99999.0);
    EXPECT_EQ(f64At(b, 282 + 6 * 8), 9.75);
    EXPECT_EQ(i32At(b, 394 + 2 * 4), 2);
    EXPECT_EQ(f64At(b, 445), 33.0);
    EXPECT_EQ(i32At(b, 497 + 3 * 4), 8);
    EXPECT_EQ(f64At(b, 513), 691.2);
    EXPECT_EQ(f64At(b, 521), 2900.0);
    EXPECT_EQ(f64At(b, 537 + 6 * 8), 3100.0);
    EXPECT_EQ(i32At(b, 633), 31);
    EXPECT_EQ(i32At(b, 637), 14);
    // The param blocks start at 693 and are 44 bytes each, with count at +36 and exceedances at
    // +40; so param[252].exceedances lies at 693 + 252 * 44 + 40 = 11821.
    EXPECT_EQ(i32At(b, 693 + 36), 31);
    EXPECT_EQ(i32At(b, 693 + 252 * 44 + 40), 6);
    // The last param block ends at 693 + 253 * 44 = 11825, where the four doubles of sb begin; sb
    // = {1, 2, 3, 2} puts 2.0 at +8 and at +24. nb follows at 11857, and its three doubles end at
    // 11881, the record size.
    EXPECT_EQ(f64At(b, 11825 + 8), 2.0);
    EXPECT_EQ(f64At(b, 11825 + 24), 2.0);
    EXPECT_EQ(f64At(b, 11857), 4.0);
    EXPECT_EQ(f64At(b, 11857 + 16), 4.0);
}

TEST(MonthResult, EmptyParamStatMeansNoValue)
{
    // Even a default record must hold the no-value markers in every param block: 99999 in the
    // first double, -99999 at +10, zero at +20 and a count of 0.
    const QByteArray b = MonthResult{}.toBytes();
    for (int n : {1, 250, 253}) {
        // n counts blocks from 1, so block 1 starts at 693 and block 253 at 693 + 252 * 44 =
        // 11781.
        const int off = 693 + (n - 1) * 44;
        EXPECT_EQ(f64At(b, off), 99999.0) << n;
        EXPECT_EQ(f64At(b, off + 10), -99999.0) << n;
        EXPECT_EQ(f64At(b, off + 20), 0.0) << n;
        EXPECT_EQ(i32At(b, off + 36), 0) << n;
    }
}

TEST(MonthResult, AnyRecordReadsBackByteIdentical)
{
    for (quint32 seed : {1u, 2u, 77u}) {
        // Random bytes also fill the reserved and unused bytes, not only the named fields;
        // fromBytes must keep all of them so that toBytes gives back the input exactly.
        const QByteArray b = randomBytes(MonthResult::kSize, seed);
        const auto m = MonthResult::fromBytes(b);
        ASSERT_TRUE(m.has_value());
        // NaN payloads in random doubles must survive as bits too.
        EXPECT_EQ(m->toBytes(), b) << seed;
    }
    // fromBytes accepts exactly kSize bytes only; one byte short or one byte too many gives no
    // value.
    EXPECT_FALSE(MonthResult::fromBytes(QByteArray(MonthResult::kSize - 1, '\0')).has_value());
    EXPECT_FALSE(MonthResult::fromBytes(QByteArray(MonthResult::kSize + 1, '\0')).has_value());
}

class MonthResultFiles : public ::testing::Test {
protected:
    // Each test gets its own temporary directory as work directory, so the cache files written by
    // schreiben and read by lesen never meet the files of another test.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WorkDir::set(dir.path());
    }
    QTemporaryDir dir;
};

TEST_F(MonthResultFiles, CacheFileNamesAndReadErrors)
{
    // The cache and text file names carry month and year without zero padding.
    EXPECT_EQ(QFileInfo(monatsbericht::leistDatei(3, 2026)).fileName(), QStringLiteral("LEIST_3_2026.zzz"));
    EXPECT_EQ(monatsbericht::motxtName(11, 2026), QStringLiteral("MOTXT_11_2026.txt"));

    MonthResult m;
    m.twTage = 12;
    m.param[9].mean = 3.5;
    ASSERT_TRUE(monatsbericht::schreiben(3, 2026, m));
    MonthResult back;
    QString error;
    // schreiben followed by lesen must return an equal record, including the changed mean in
    // param[9].
    ASSERT_TRUE(monatsbericht::lesen(3, 2026, back, &error));
    EXPECT_EQ(back, m);

    // No file: no result and no message. A file of the wrong size: the reader's message.
    EXPECT_FALSE(monatsbericht::lesen(4, 2026, back, &error));
    EXPECT_TRUE(error.isEmpty());
    struct Case {
        int size;
        bool readable;
    };
    // Files that are too short are rejected with the fixed message naming the file, while a file
    // twice the record size is accepted by lesen.
    for (const Case c : {Case{0, false}, Case{100, false}, Case{MonthResult::kSize - 1, false},
                         Case{2 * MonthResult::kSize, true}}) {
        writeFile(monatsbericht::leistDatei(5, 2026), QByteArray(c.size, '\0'));
        // error is cleared for each case so that a message left by an earlier case cannot satisfy
        // the check.
        error.clear();
        EXPECT_EQ(monatsbericht::lesen(5, 2026, back, &error), c.readable) << c.size;
        if (!c.readable) {
            EXPECT_EQ(error, monatsbericht::leistDatei(5, 2026) + QStringLiteral(" konnte nicht gelesen werden !"));
        }
    }
}

TEST_F(MonthResultFiles, MonthTextWithAndWithoutBiologyRoles)
{
    RoleIndices roles;
    // All roles start at 0, so only the roles set below produce values. Role n takes its values
    // from param[n - 1]; for example role 30 reads param[29] and role 60 reads param[59].
    roles.fillAll(0);
    roles.mesZul[0] = 30;
    roles.mesZul[1] = 31;
    roles.mesAbl[0] = 60;
    roles.zulauf[2] = 4;
    MonthResult m;
    m.param[29].mean = 250.0;
    m.param[29].count = 8;
    m.param[30].mean = 1234.567;
    m.param[30].count = 9;
    m.param[59].mean = 4.125;
    m.param[59].count = 10;
    m.param[3].count = 29;
    // motxtText returns encoded bytes; they are decoded with cp1252 before the text is split into
    // lines.
    const QString text = cp1252::decode(monatsbericht::motxtText(m, roles));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7); // six lines, each ended by CR LF
    EXPECT_EQ(lines[6], QString());
    const QString zero5 = QStringLiteral("\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");
    // Each row holds seven role/value pairs; zero5 is the five empty pairs after the two roles
    // that are set. Means print with two decimals and a decimal comma, so 1234.567 becomes 1234,57
    // and 4.125 becomes 4,13.
    EXPECT_EQ(lines[0], QStringLiteral("Zulauf-Mittel_[mg/l]\t30\t250,00\t31\t1234,57") + zero5);
    // No biology role is set, so its mean row and count row are seven 0/0 pairs each.
    EXPECT_EQ(lines[1], QStringLiteral("Zulauf_Bio-Mittel_[mg/l]") + QStringLiteral("\t0\t0").repeated(7));
    EXPECT_EQ(lines[2], QStringLiteral("Ablauf-Mittel_[mg/l]\t60\t4,13") + QStringLiteral("\t0\t0").repeated(6));
    EXPECT_EQ(lines[3], QStringLiteral("Zulauf-Anzahl\t30\t8\t31\t9") + zero5);
    EXPECT_EQ(lines[4], QStringLiteral("Zulauf_Bio-Anzahl") + QStringLiteral("\t0\t0").repeated(7));
    // This row holds only the count for zulauf[2], role 4, read from param[3].count.
    EXPECT_EQ(lines[5], QStringLiteral("Zulauf-Messungen\t29"));
}

// ---- through the real data server ------------------------------------------------------------

class MonthResultServer : public ::testing::Test {
protected:
    // The demo server is started once for the whole suite; srvUp records whether that worked, so
    // each test fails in SetUp instead of using a null srv.
    static void SetUpTestSuite()
    {
        srv = demoServer();
        srvUp = srv != nullptr;
    }
    void SetUp() override
    {
        // A missing server binary skips the tests instead of failing them; this check comes before
        // srvUp so that a missing binary is never reported as a failed start.
        if (!QFileInfo::exists(ServerProcess::binary()))
            GTEST_SKIP() << "no data server binary";
        ASSERT_TRUE(srvUp);
        ASSERT_TRUE(work.isValid());
        WorkDir::set(work.path());
        link = std::make_unique<ServerLink>();
        linkZumTestserver(*link, srv->port(), &prompt);
        ASSERT_EQ(link->Verbindungsaufbau(), 0);
        ASSERT_GE(link->Anlagen_eintragen().size(), 1);
        link->Anlage_wechseln(0);
    }
    void TearDown() override
    {
        // link is still null when SetUp skipped or stopped before creating it.
        if (link)
            link->close();
    }
    static inline ServerProcess* srv = nullptr;
    static inline bool srvUp = false;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    std::unique_ptr<ServerLink> link;
};

TEST_F(MonthResultServer, StoredRecordComesBackByteIdenticalAndAbsentMonthLeavesNoFile)
{
    // Two months after the logbook's first day, inside the demo data but, as the test expects,
    // without a stored result.
    const QDate month = link->firstDay().addMonths(2);
    const int m = month.month(), y = month.year();

    // Nothing stored yet: an old local file is removed and none appears.
    writeFile(monatsbericht::leistDatei(m, y), QByteArray(MonthResult::kSize, 'x'));
    EXPECT_TRUE(monatsbericht::holen(*link, m, y).fehlt);
    EXPECT_FALSE(QFile::exists(monatsbericht::leistDatei(m, y)));

    // Storing needs a logon with a user allowed to send results; the password is encoded and
    // passed through rechte::scramble before it is sent.
    ASSERT_TRUE(link->anmelden(QStringLiteral("AGRCLRV"), rechte::scramble(cp1252::encode(QStringLiteral("KIWAM")))).ok);
    // Random bytes with a fixed seed make the reserved bytes and unusual doubles travel through
    // the server as well.
    const QByteArray stored = randomBytes(MonthResult::kSize, 4711);
    ASSERT_TRUE(link->monatsergebnisSenden(m, y, *MonthResult::fromBytes(stored)).ok);

    // holen returns the record and also writes the local cache file, which must hold the same
    // bytes.
    const Ergebnis<MonthResult> geholt = monatsbericht::holen(*link, m, y);
    ASSERT_TRUE(geholt.ok);
    EXPECT_EQ(geholt.wert.toBytes(), stored);
    QFile f(monatsbericht::leistDatei(m, y));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);

    // The month after has no result: no local file appears.
    const QDate next = month.addMonths(1);
    EXPECT_TRUE(monatsbericht::holen(*link, next.month(), next.year()).fehlt);
    EXPECT_FALSE(QFile::exists(monatsbericht::leistDatei(next.month(), next.year())));
}
