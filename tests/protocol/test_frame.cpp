#include "model/dayrecord.h"
#include "protocol/TCP_Defs.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

TEST(WireHeaderTest, LayoutMatchesOffsets)
{
    const QByteArray f = wire::buildRequest(QStringLiteral("DR"), QStringLiteral("@_ANL1"), QDate(2004, 3, 7),
                                            QByteArray(2024, '\1'), QStringLiteral("x"));
    ASSERT_EQ(f.size(), 93 + 2024);
    EXPECT_EQ(f.mid(0, 5), QByteArray("\x04$US$"));
    EXPECT_EQ(f.mid(5, 7), QByteArray("\x06@_ANL1"));
    EXPECT_EQ(f.mid(13, 11), QByteArray("\x0a" "07.03.2004"));
    EXPECT_EQ(f.mid(24, 3), QByteArray("\x02" "DR"));
    EXPECT_EQ(f.mid(30, 9), QByteArray("\x08" "00002024"));
    EXPECT_EQ(f.mid(39, 2), QByteArray("\x01x"));
    EXPECT_EQ(f.mid(88, 5), QByteArray("\x04$VM$"));
    const WireHeader h = WireHeader::decode(f);
    EXPECT_DOUBLE_EQ(h.checksum, 2024.0);
    EXPECT_EQ(h.sizeValue(), 2024);
}

TEST(WireHeaderTest, LenientSize)
{
    WireHeader h;
    h.size = QStringLiteral("12ab");
    EXPECT_EQ(h.sizeValue(), 0);
}

// Request dates are read by a fast path for the usual form; whatever it takes or refuses must be
// what the date format parser takes or refuses.
TEST(WireDateTest, ReadsOnlyRealDatesInTheRequestForm)
{
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"07.03.2004", QDate(2004, 3, 7)}, {"29.02.2024", QDate(2024, 2, 29)}, {"31.12.9999", QDate(9999, 12, 31)},
        {"01.01.0001", QDate(1, 1, 1)},    {"29.02.2023", QDate()},            {"31.04.2024", QDate()},
        {"00.01.2024", QDate()},           {"01.13.2024", QDate()},            {"01.01.0000", QDate()},
        {"1.3.2004", QDate()},             {"07-03-2004", QDate()},            {"07.03.04", QDate()},
        {"0a.03.2004", QDate()},           {"07.03.2004 ", QDate()},           {"", QDate()},
        {" 7.03.2004", QDate()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(wire::parseDate(text), c.expected) << c.text;
        EXPECT_EQ(wire::parseDate(text), QDate::fromString(text, QStringLiteral("dd.MM.yyyy"))) << c.text;
    }
}

TEST(WireChecksumTest, DayRepliesCarryTheSumOfTheirValues)
{
    DayRecord r;
    r.setDate(QDate(2024, 2, 29));
    r.setParam(1, 1.5);
    r.setParam(7, -0.125);
    r.setParam(249, 1e9);
    const QByteArray bytes = r.toBytes();
    EXPECT_EQ(wire::doubleSum(bytes), r.valueSum());
    EXPECT_EQ(wire::replyChecksum(QStringLiteral("DR"), bytes), r.valueSum());
    EXPECT_EQ(wire::replyChecksum(QStringLiteral("CX"), QByteArray("\x01\xff", 2)), 256.0);
    // A trailing piece shorter than a value does not count.
    EXPECT_EQ(wire::doubleSum(bytes + QByteArray(5, '\x7f')), r.valueSum());
}

TEST(FrameDecoderTest, SplitAndMergedFrames)
{
    DayRecord d;
    const QByteArray a = wire::buildReply(QStringLiteral("DR"), QStringLiteral("@_ANL1"), true, d.toBytes(), "5");
    const QByteArray b = wire::buildReply(QStringLiteral("XX"), QStringLiteral("@_ANL1"), true, "Hallo", "AKTU");
    const QByteArray stream = a + b;
    // Every split point, including inside the header; a second frame whose whole start magic came
    // with the first one is kept.
    for (qsizetype cut : {qsizetype(1), qsizetype(40), qsizetype(92), qsizetype(93), qsizetype(500), a.size(), a.size() + 5,
                          a.size() + 60}) {
        wire::FrameDecoder dec;
        auto e1 = dec.feed(stream.left(cut));
        auto e2 = dec.feed(stream.mid(cut));
        e1.insert(e1.end(), e2.begin(), e2.end());
        ASSERT_EQ(e1.size(), 2u) << cut;
        EXPECT_EQ(e1[0].frame.header.command, QStringLiteral("DR"));
        EXPECT_EQ(e1[0].frame.payload, d.toBytes());
        EXPECT_DOUBLE_EQ(e1[0].frame.header.checksum, d.valueSum());
        EXPECT_EQ(e1[1].frame.payload, QByteArray("Hallo"));
        EXPECT_TRUE(dec.idle());
    }
}

TEST(FrameDecoderTest, GarbageOversizeAndTrailingBytes)
{
    wire::FrameDecoder dec;
    auto ev = dec.feed(QByteArray(100, 'x'));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, wire::FrameDecoder::Event::BadHeader);
    EXPECT_EQ(ev[0].bytes, 100);

    WireHeader h;
    h.command = QStringLiteral("RX");
    h.status = QStringLiteral("OK");
    h.setSize(64001);
    ev = dec.feed(h.encode());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, wire::FrameDecoder::Event::Oversize);
    EXPECT_TRUE(dec.idle());

    const QByteArray empty = wire::buildReply(QStringLiteral("CN"), QStringLiteral("@_ANL1"), true);
    ev = dec.feed(empty + QByteArray("junk"));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].frame.payload.size(), 0);
    EXPECT_TRUE(dec.idle()); // junk after a frame is discarded with it
}

// Bytes after a complete frame that only look like the start of a header must not be glued in
// front of the next reply; the next reply decodes whole whether it arrives in one read or split.
TEST(FrameDecoderTest, TailAfterFrameNeverSpoilsTheNextReply)
{
    const QByteArray first = wire::buildReply(QStringLiteral("CN"), QStringLiteral("@_ANL1"), true, "abc");
    const QByteArray next = wire::buildReply(QStringLiteral("DI"), QStringLiteral("@_ANL1"), true, "0123456789");
    struct Case {
        const char* what;
        QByteArray tail;
        qsizetype nextCut; // the next reply arrives in two reads split here (0 = one read)
    };
    const Case cases[] = {
        {"junk", "junk", 0},
        {"length byte", QByteArray("\x04", 1), 0},
        {"length byte and $", QByteArray("\x04$", 2), 0},
        {"three magic bytes", QByteArray("\x04$U", 3), 0},
        {"four magic bytes", QByteArray("\x04$US", 4), 0},
        {"three magic bytes, next split in its magic", QByteArray("\x04$U", 3), 2},
        {"length byte, next split after its length byte", QByteArray("\x04", 1), 1},
        {"four magic bytes, next split in its header", QByteArray("\x04$US", 4), 50},
    };
    for (const Case& c : cases) {
        wire::FrameDecoder dec;
        auto ev = dec.feed(first + c.tail);
        ASSERT_EQ(ev.size(), 1u) << c.what;
        EXPECT_EQ(ev[0].frame.payload, QByteArray("abc")) << c.what;
        std::vector<wire::FrameDecoder::Event> got;
        for (const QByteArray& part : c.nextCut ? QList<QByteArray>{next.left(c.nextCut), next.mid(c.nextCut)}
                                                : QList<QByteArray>{next}) {
            auto e = dec.feed(part);
            got.insert(got.end(), e.begin(), e.end());
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].kind, wire::FrameDecoder::Event::FrameReady) << c.what;
        EXPECT_EQ(got[0].frame.header.command, QStringLiteral("DI")) << c.what;
        EXPECT_EQ(got[0].frame.payload, QByteArray("0123456789")) << c.what;
        EXPECT_TRUE(dec.idle()) << c.what;
    }

    // A scrap that arrives on its own while the decoder waits is given up as soon as a header starts.
    wire::FrameDecoder dec;
    EXPECT_TRUE(dec.feed(QByteArray("\x04$", 2)).empty());
    auto ev = dec.feed(next);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].frame.payload, QByteArray("0123456789"));
}

namespace {

// Frames of the sizes a link carries: empty, short, a day, a month's worth.
QList<QByteArray> someFrames()
{
    DayRecord d;
    d.setDate(QDate(2024, 2, 29));
    d.setParam(1, 2.0);
    return {
        wire::buildRequest(QStringLiteral("DI"), QStringLiteral("@_ANL1"), QDate(2024, 3, 1)),
        wire::buildRequest(QStringLiteral("DR"), QStringLiteral("@_ANL1"), QDate(2024, 2, 29)),
        wire::buildReply(QStringLiteral("DR"), QStringLiteral("@_ANL1"), true, d.toBytes(), QStringLiteral("5")),
        wire::buildReply(QStringLiteral("XX"), QStringLiteral("@_ANL0"), true, "Hallo", QStringLiteral("TEXT")),
        wire::buildReply(QStringLiteral("CN"), QStringLiteral("@_ANL1"), true),
        wire::buildReply(QStringLiteral("RX"), QStringLiteral("@_ANL1"), true, QByteArray(31 * 2024, '\x04')),
        wire::buildRequest(QStringLiteral("WX"), QStringLiteral("@_ANL1"), QDate(2024, 3, 1), QByteArray("\x04$US$", 5),
                           QStringLiteral("A.CxP")),
    };
}

// Feeds the pieces in order and checks that exactly the given frames come out, nothing else.
void expectFramesBack(const QList<QByteArray>& frames, const QList<QByteArray>& pieces, const std::string& what)
{
    wire::FrameDecoder dec;
    std::vector<wire::FrameDecoder::Event> got;
    for (const QByteArray& p : pieces) {
        auto e = dec.feed(p);
        got.insert(got.end(), e.begin(), e.end());
    }
    ASSERT_EQ(got.size(), static_cast<size_t>(frames.size())) << what;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(got[i].kind, wire::FrameDecoder::Event::FrameReady) << what << " frame " << i;
        EXPECT_EQ(got[i].frame.header.encode() + got[i].frame.payload, frames[i]) << what << " frame " << i;
    }
    EXPECT_TRUE(dec.idle()) << what;
}

} // namespace

// A request written right behind another, or a notice behind a reply, may be cut anywhere by the
// network, also inside the next frame's start magic: every frame still comes out, one for one.
TEST(FrameDecoderTest, ValidFramesComeOutOneForOneWhereverTheStreamIsCut)
{
    const QList<QByteArray> frames = someFrames();
    QByteArray stream;
    for (const QByteArray& f : frames)
        stream += f;
    for (qsizetype cut = 0; cut <= stream.size(); ++cut)
        expectFramesBack(frames, {stream.left(cut), stream.mid(cut)}, "cut at " + std::to_string(cut));
    // Two cuts close together around each frame boundary: pieces of one to a few bytes.
    qsizetype boundary = 0;
    for (const QByteArray& f : frames.mid(0, frames.size() - 1)) {
        boundary += f.size();
        for (qsizetype a = boundary - 6; a <= boundary + 6; ++a)
            for (qsizetype b = a; b <= boundary + 8; ++b)
                expectFramesBack(frames, {stream.left(a), stream.mid(a, b - a), stream.mid(b)},
                                 "cuts at " + std::to_string(a) + " and " + std::to_string(b));
    }
    // Random pieces, the workstation's 8000-byte reads among them.
    std::mt19937 rng(42);
    for (int round = 0; round < 300; ++round) {
        QList<QByteArray> pieces;
        const int maxPiece = round % 3 == 0 ? wire::kChunk : round % 3 == 1 ? 100 : 7;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype n = std::uniform_int_distribution<qsizetype>(1, maxPiece)(rng);
            pieces << stream.mid(at, n);
            at += n;
        }
        expectFramesBack(frames, pieces, "random round " + std::to_string(round));
    }
}

TEST(DataInfoTest, RoundTripAndDayNumbers)
{
    wire::DataInfo di;
    di.firstDay = wire::DataInfo::toDayNumber(QDate(2004, 1, 1));
    di.lastDay = wire::DataInfo::toDayNumber(QDate(2004, 12, 31));
    di.count = 366;
    const QByteArray p = di.encode();
    ASSERT_EQ(p.size(), 21);
    const auto back = wire::DataInfo::decode(p);
    EXPECT_EQ(wire::DataInfo::fromDayNumber(back.firstDay), QDate(2004, 1, 1));
    EXPECT_EQ(wire::DataInfo::fromDayNumber(back.lastDay), QDate(2004, 12, 31));
    EXPECT_EQ(back.count, 366);
    EXPECT_EQ(wire::DataInfo::toDayNumber(QDate(1899, 12, 31)), 1.0);
}
