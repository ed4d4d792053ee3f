// The request/reply exchange against a scripted peer: how replies arrive, which are rejected,
// what each reply does to the workstation's state and files.
#include "serverlink/scripted_peer.h"

#include "protocol/anmeldung.h"
#include "protocol/rechte.h"
#include "protocol/requestcodes.h"
#include "model/cp1252.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include <QDir>
#include <QFileInfo>

namespace {

const QDate kDay(2004, 3, 7);

// Decodes the header of an already built frame, replaces only its checksum, re-encodes it and
// appends everything after WireHeader::kSize unchanged. The payload and every other header field
// stay as the builder made them, so a test can plant a checksum that does or does not match the
// payload.
QByteArray withChecksum(QByteArray frame, double checksum)
{
    WireHeader h = WireHeader::decode(frame);
    h.checksum = checksum;
    return h.encode() + frame.mid(WireHeader::kSize);
}

// Same as withChecksum, but it replaces the size text. A test can then put in a size the header
// text can carry but the link must refuse, such as "-0000001" or a size the link takes as too
// large.
QByteArray withSizeText(QByteArray frame, const QString& size)
{
    WireHeader h = WireHeader::decode(frame);
    h.size = size;
    return h.encode() + frame.mid(WireHeader::kSize);
}

// What a typed call came to, whatever its value.
struct Ausgang {
    // Going by the tests below: ok for a served request; abgelehnt when the server refused; fehlt
    // when nothing was sent because the date lies outside the logbook, or when the server sent an
    // empty file. None of the three is set on a time-out, and grund then carries the time-out
    // text.
    bool ok = false, fehlt = false, abgelehnt = false;
    QString grund;
};

template <typename T>
Ausgang aus(const Ergebnis<T>& e)
{
    return {e.ok, e.fehlt, e.abgelehnt, e.grund};
}

// The typed call that sends code, for the tables that run a case per request code.
Ausgang rufen(ServerLink& link, const QString& code, const QDate& day)
{
    const auto is = [&](const char* c) { return code == QLatin1String(c); };
    if (is(req::kDayRead))
        return aus(link.tagLesen(day));
    if (is(req::kDayWrite))
        return aus(link.tagSchreiben(dayOf(day), day));
    if (is(req::kMonthResultRead))
        return aus(link.monatsergebnisHolen(day.month(), day.year()));
    if (is(req::kMonthResultWrite))
        return aus(link.monatsergebnisSenden(day.month(), day.year(), MonthResult()));
    if (is(req::kYearStatisticsRead))
        return aus(link.jahresstatistikHolen(day.year()));
    if (is(req::kYearStatisticsWrite))
        return aus(link.jahresstatistikSenden(day.year(), YearStatistics()));
    if (is(req::kDataInfo)) {
        // datenInfoLesen takes no date, so the day under test is set on the link first; otherwise
        // the request would carry whatever day the link last had.
        link.setCurrentDay(day);
        return aus(link.datenInfoLesen());
    }
    if (is(req::kLogon))
        return aus(link.anmelden(QStringLiteral("meier"), "pw"));
    if (is(req::kSettingsRead))
        return aus(link.DateiHolen(Dateiart::Serverliste, {}, {}, day));
    if (is(req::kMonthDaysRead))
        return aus(link.DateiHolen(Dateiart::Monatsdaten, QStringLiteral("X.TXT"), {}, day));
    if (is(req::kRemarksRead))
        return aus(link.DateiHolen(Dateiart::Bemerkungen, QStringLiteral("X.TXT"), {}, day));
    if (is(req::kFileRead))
        return aus(link.DateiHolen(QStringLiteral("X.TXT"), {}, day));
    ADD_FAILURE() << "no call for " << code.toStdString();
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// How a good reply may arrive

struct ChunkCase {
    // Label printed for the case and turned into the test name.
    const char* what;
    // Offsets must rise. Each one ends a chunk, and the last chunk always takes the rest of the
    // frame.
    QList<int> cuts; // offsets where the reply is cut into separate writes
    // Bytes appended after the complete frame, sent in the same write as its last chunk.
    QByteArray trailer;
};

// gtest prints the case by its label rather than by its byte arrays.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.what; }

class ReplyChunking : public LinkTest, public ::testing::WithParamInterface<ChunkCase> {};

// Whatever the split, the link must put the frame back together before deciding. The record must
// come back equal, the number text "12" must give nummer 12, and no time-out may be logged.
TEST_P(ReplyChunking, DayRecordIsTakenWhateverTheReads)
{
    const DayRecord rec = dayOf(kDay);
    // The trailer is part of the last chunk. For "stray bytes after the frame" the reply still has
    // to count, so bytes after a complete frame must not spoil it.
    const QByteArray frame = okReply(QStringLiteral("DR"), rec.toBytes(), QStringLiteral("12")) + GetParam().trailer;
    QList<QByteArray> chunks;
    int from = 0;
    for (int cut : GetParam().cuts) {
        chunks.append(frame.mid(from, cut - from));
        from = cut;
    }
    chunks.append(frame.mid(from));
    answer(QStringLiteral("DR"), chunks);

    const Ergebnis<Tagessatz> e = link->tagLesen(kDay);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.wert.satz, rec);
    EXPECT_EQ(e.wert.nummer, 12);
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReplyChunking,
    ::testing::Values(ChunkCase{"whole", {}, {}},
                      ChunkCase{"header split", {40}, {}},
                      ChunkCase{"header split twice", {3, 60}, {}},
                      ChunkCase{"header alone, payload in pieces", {93, 1000, 2000, 2100}, {}},
                      ChunkCase{"stray bytes after the frame", {}, QByteArray("garbage!", 8)}),
    [](const auto& info) {
        // Non-letters are removed, because gtest names must be identifiers. "header split twice"
        // becomes "headersplittwice", and "header alone, payload in pieces" loses its comma and
        // spaces.
        QString n = QString::fromLatin1(info.param.what);
        n.replace(QRegularExpression(QStringLiteral("[^A-Za-z]")), QString());
        return n.toStdString();
    });

// A reply with no payload is complete once its header is in. If the link waited for payload bytes
// here, the request would end by time-out and the log line would appear.
TEST_F(LinkTest, EmptyPayloadReplyIsCompleteWithItsHeader)
{
    answer(QStringLiteral("DW"), {okReply(QStringLiteral("DW"))});
    EXPECT_TRUE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));
}

// A day-record reply is checked against rec.valueSum(), not a byte sum. An offset of 0.00005 still
// passes, so the comparison allows at least that much, while the +1 in the DayRecordChecksum case
// fails.
TEST_F(LinkTest, DayRecordChecksumIsTheSumOfValuesNotBytes)
{
    DayRecord rec = dayOf(kDay);
    const QByteArray frame = withChecksum(okReply(QStringLiteral("DR"), rec.toBytes(), QStringLiteral("1")),
                                          rec.valueSum() + 0.00005);
    answer(QStringLiteral("DR"), {frame});
    const Ergebnis<Tagessatz> e = link->tagLesen(kDay);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.wert.satz, rec);
}

// ---------------------------------------------------------------------------------------------
// Replies that are rejected: the request ends by time-out and fails

struct RejectCase {
    const char* what;
    const char* command;
    // A function rather than bytes, so the faulty frame is built when the test runs, from the same
    // helpers the good replies use.
    std::function<QByteArray()> reply;
    const char* message;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.what; }

class RejectedReply : public LinkTest, public ::testing::WithParamInterface<RejectCase> {};

// A rejected frame is dropped and the link goes on waiting for its reply until the wait ends by
// time-out. That is why abgelehnt stays false and grund is the time-out text, even when the server
// meant to refuse.
TEST_P(RejectedReply, FailsWithItsMessageAndEndsByTimeOut)
{
    const RejectCase& c = GetParam();
    const QString cmd = QString::fromLatin1(c.command);
    answer(cmd, {c.reply()});

    const Ausgang e = rufen(*link, cmd, kDay);
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.abgelehnt);
    EXPECT_EQ(e.grund, QStringLiteral("Server antwortet nicht. Bitte überprüfen !"));
    // On failure, the whole log is printed, so the message that was written instead can be seen.
    EXPECT_TRUE(log.has(QString::fromUtf8(c.message))) << log.lines.join(QLatin1Char('\n')).toStdString();
    // For the file commands, a dropped reply must not leave a file behind under the requested
    // name.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("X.TXT"))));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RejectedReply,
    ::testing::Values(
        RejectCase{"WrongStartMagic", "DR",
                   [] {
                       QByteArray f = okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("1"));
                       // Overwrites one early header byte so the header check fails before any
                       // payload is looked at.
                       f[2] = 'X';
                       return f;
                   },
                   "fehlerhafte Headerbytes empfangen."},
        RejectCase{"WrongEndMagic", "DR",
                   [] {
                       QByteArray f = okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("1"));
                       f[90] = 'X';
                       return f;
                   },
                   "fehlerhafte Headerbytes empfangen."},
        RejectCase{"OverLongPayload", "CX",
                   [] { return withSizeText(okReply(QStringLiteral("CX"), "abc"), QStringLiteral("00064001")); },
                   "fehlerhafte Headerbytes empfangen."},
        RejectCase{"DayRecordChecksum", "DR",
                   [] {
                       const DayRecord r = dayOf(kDay);
                       return withChecksum(okReply(QStringLiteral("DR"), r.toBytes(), QStringLiteral("1")), r.valueSum() + 1);
                   },
                   "Echtdaten : Checksumme falsch !"},
        RejectCase{"DayRecordSize", "DR",
                   [] { return okReply(QStringLiteral("DR"), QByteArray(2016, '\0'), QStringLiteral("1")); },
                   "Fehler in der Datensatzgröße !"},
        RejectCase{"DayRecordBadDate", "DR",
                   [] {
                       DayRecord r = dayOf(kDay);
                       // A month of 13 makes the record's date invalid, and that alone rejects an
                       // otherwise sound record.
                       r.v[DayRecord::kMonthElement] = 13;
                       return okReply(QStringLiteral("DR"), r.toBytes(), QStringLiteral("1"));
                   },
                   "Fehler im Datensatz !"},
        RejectCase{"DayRecordNumberNotWhole", "DR",
                   [] { return okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("1x")); },
                   "Fehler im Datensatz !"},
        RejectCase{"NaNChecksum", "DR",
                   [] {
                       const DayRecord r = dayOf(kDay);
                       // NaN compares unequal to every sum, so a tolerance test of the form
                       // "difference below a bound" is false and the reply is rejected, not let
                       // through.
                       return withChecksum(okReply(QStringLiteral("DR"), r.toBytes(), QStringLiteral("1")), std::nan(""));
                   },
                   "Echtdaten : Checksumme falsch !"},
        RejectCase{"DataInfoSize", "DI", [] { return okReply(QStringLiteral("DI"), QByteArray(20, '\1')); },
                   "Data_Info : Falsche Größe !"},
        RejectCase{"DataInfoChecksum", "DI",
                   [] { return withChecksum(okReply(QStringLiteral("DI"), QByteArray(21, '\1')), 3); },
                   "Data_Info : Checksumme falsch !"},
        RejectCase{"FileChecksum", "CX",
                   [] { return withChecksum(okReply(QStringLiteral("CX"), "Inhalt"), 1); },
                   "CX : Checksumme falsch !"},
        RejectCase{"RefusalChecksum", "CX",
                   [] {
                       // Even a refusal is checked. With a wrong checksum it is dropped like any
                       // bad frame, so the caller sees a time-out, not abgelehnt.
                       return withChecksum(wire::buildReply(QStringLiteral("CX"), QStringLiteral("@_ANL1"), false, "x",
                                                            QStringLiteral("weg")),
                                           7);
                   },
                   "CX : Checksumme falsch !"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LinkTest, LateReplyAfterTimeOutDoesNotAnswerTheNextRequest)
{
    // The first "DR" is answered too late; its reply arrives while "HR" waits.
    const DayRecord late = dayOf(kDay, 100);
    const DayRecord prev = dayOf(kDay.addDays(-1), 7);
    // Only "HR" gets an answer, and it carries the stale "DR" reply first. The first tagLesen
    // therefore times out, and the late frame arrives while the second call waits.
    peer.handler = [&](const wire::Frame& r) -> QList<QByteArray> {
        if (r.header.command == QLatin1String("HR"))
            return {okReply(QStringLiteral("DR"), late.toBytes(), QStringLiteral("5")),
                    okReply(QStringLiteral("HR"), prev.toBytes(), QStringLiteral("4"))};
        return {};
    };
    EXPECT_FALSE(link->tagLesen(kDay).ok);
    const Ergebnis<TagMitVortag> e = link->tagMitVortagLesen(kDay);
    // The late "DR" reply is logged and discarded, not kept for the "DR" that tagMitVortagLesen
    // sends after "HR". That "DR" gets no answer, so the call fails.
    EXPECT_FALSE(e.ok); // its own "DR" is not answered
    EXPECT_NE(e.wert.tag, late);
    EXPECT_EQ(peer.connections, 2); // the timed-out connection was not used again
    EXPECT_TRUE(log.has(QStringLiteral("Antwort DR ohne Anfrage verworfen.")));
}

TEST_F(LinkTest, StrayFileReplyIsNotWrittenUnderTheCurrentName)
{
    // A "CX" reply nobody asked for arrives before the awaited "DW" reply. It is discarded
    // unwritten, and the "DW" reply still completes the request.
    answer(QStringLiteral("DW"), {okReply(QStringLiteral("CX"), "fremder Inhalt"), okReply(QStringLiteral("DW"))});
    EXPECT_TRUE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    EXPECT_TRUE(log.has(QStringLiteral("Antwort CX ohne Anfrage verworfen.")));
    // Not a single file is in the working directory, so the stray content was written under no
    // name at all.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// ---------------------------------------------------------------------------------------------
// What goes out

TEST_F(LinkTest, RequestFramesCarryTheirPayloadAndName)
{
    // Each request is answered OK under its own command, so all three calls are served and only
    // the outgoing frames are checked.
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    const DayRecord tag = dayOf(kDay);

    ASSERT_TRUE(link->tagSchreiben(tag, kDay).ok);
    ASSERT_TRUE(link->DateiSenden(QStringLiteral("/elsewhere/Auswahl.CxP"), QByteArray("A\xe4", 2), {}, kDay).ok);
    // The log-on result is not checked; only its frame in peer.requests matters here.
    link->anmelden(QStringLiteral("meier"), rechte::scramble("GEHEIM"));

    ASSERT_EQ(peer.requests.size(), 3);
    const wire::Frame& dw = peer.requests[0];
    EXPECT_EQ(dw.header.size, QStringLiteral("00002024"));
    // The header date carries kDay in day.month.year form with leading zeros.
    EXPECT_EQ(dw.header.date, QStringLiteral("07.03.2004"));
    EXPECT_EQ(dw.header.plant, QStringLiteral("@_ANL1"));
    EXPECT_EQ(dw.payload, tag.toBytes());
    // Request checksums are byte sums of the payload, unlike the value sum that day-record replies
    // are checked against.
    EXPECT_DOUBLE_EQ(dw.header.checksum, wire::byteSum(dw.payload));

    const wire::Frame& wx = peer.requests[1];
    EXPECT_EQ(wx.header.name, QStringLiteral("Auswahl.CxP")); // no local directory goes out
    EXPECT_EQ(wx.payload, QByteArray("A\xe4", 2));
    // Worked: the payload is 'A' (65) and 0xe4 (228), so the checksum is 293. The byte counts as
    // unsigned.
    EXPECT_DOUBLE_EQ(wx.header.checksum, 65.0 + 0xe4);
    EXPECT_TRUE(log.has(QStringLiteral("Datei im VAZADUVIZOZID speichern: /elsewhere/Auswahl.CxP")));

    const wire::Frame& pp = peer.requests[2];
    EXPECT_EQ(pp.header.command, QStringLiteral("PP"));
    // The user name goes out in upper case, and the payload is exactly the scrambled password
    // handed in.
    EXPECT_EQ(pp.header.name, QStringLiteral("MEIER"));
    EXPECT_EQ(pp.payload, rechte::scramble("GEHEIM"));
}

TEST_F(LinkTest, SendingAMissingOrOversizedFileSendsNothing)
{
    // A missing working file is refused before any connection is used; the reason is logged.
    EXPECT_FALSE(link->ArbeitsdateiSenden(QStringLiteral("FEHLT.TXT"), {}, kDay).ok);
    EXPECT_TRUE(log.has(QStringLiteral("Datei wurde nicht gefunden !")));

    // One byte over wire::kMaxRequestPayload is enough to refuse the send locally, with a reason
    // naming the file.
    writeFile(QStringLiteral("GROSS.TXT"), QByteArray(wire::kMaxRequestPayload + 1, 'x'));
    const Dateiergebnis gross = link->ArbeitsdateiSenden(QStringLiteral("GROSS.TXT"), {}, kDay);
    EXPECT_FALSE(gross.ok);
    EXPECT_TRUE(gross.grund.startsWith(QStringLiteral("GROSS.TXT ist für die Übertragung zu groß"))) << gross.grund.toStdString();
    EXPECT_TRUE(log.has(QStringLiteral("Fehler ! ServerBefehl")));

    // A name the header cannot carry whole is not sent either.
    EXPECT_FALSE(link->DateiSenden(QString(41, 'N'), "x", {}, kDay).ok);
    EXPECT_FALSE(link->AuswahlUmbenennen(QStringLiteral("A.CxP"), QString(41, 'N') + ".CxP").ok);

    // Events are processed so that any queued write would have reached the peer before the check
    // that nothing arrived.
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests.isEmpty());
}

struct RangeCase {
    const char* command;
    const char* plant;
    QDate date;
    // Whether the request must reach the peer. When it does not, the call must report fehlt; when
    // it does, the peer's refusal makes it abgelehnt.
    bool sent;
};

TEST_F(LinkTest, DateRangeRuleKeepsRequestsInsideTheLogbook)
{
    // A refusal with a sound payload is a served request whatever the command.
    peer.handler = [](const wire::Frame& r) {
        // Every request is refused with the payload "?". A sent request therefore always ends as
        // abgelehnt and never by time-out, which keeps each row fast.
        return QList<QByteArray>{wire::buildReply(r.header.command, QStringLiteral("@_ANL1"), false, "?", QStringLiteral("nein"))};
    };
    auto check = [&](const auto& cases) {
        for (const RangeCase& c : cases) {
            // The peer's list is cleared per row, so the count belongs to this call alone.
            peer.requests.clear();
            link->setPlant(QString::fromLatin1(c.plant));
            const Ausgang e = rufen(*link, QString::fromLatin1(c.command), c.date);
            QCoreApplication::processEvents();
            EXPECT_EQ(peer.requests.size(), c.sent ? 1 : 0) << c.command << " " << c.plant << " "
                                                            << c.date.toString(Qt::ISODate).toStdString();
            // Not sent: nothing is kept for a period outside the logbook, and that is no fault.
            EXPECT_EQ(e.abgelehnt, c.sent) << c.command;
            EXPECT_EQ(e.fehlt, !c.sent) << c.command;
        }
        // Restores the plant the other tests expect, because check changes it for each row.
        link->setPlant(QStringLiteral("@_ANL1"));
    };
    // The DR rows show that the range in force for @_ANL1 covers 2004 exactly: 2003-12-31 and
    // 2005-01-01 stay home. The @_ANL0 row is sent for 2005 as well, and CA, DI, PP, RJ and CX go
    // out even for 1990, so the rule does not apply to them. WM and RX in 1990 or 2005 are held
    // back.
    const RangeCase cases[] = {
        {"DR", "@_ANL1", QDate(2003, 12, 31), false}, {"DR", "@_ANL1", QDate(2004, 1, 1), true},
        {"DR", "@_ANL1", QDate(2004, 12, 31), true},  {"DR", "@_ANL1", QDate(2005, 1, 1), false},
        {"RX", "@_ANL1", QDate(2005, 2, 1), false},   {"DR", "@_ANL0", QDate(2005, 1, 1), true},
        {"CA", "@_ANL1", QDate(1990, 1, 1), true},    {"DI", "@_ANL1", QDate(1990, 1, 1), true},
        {"PP", "@_ANL1", QDate(1990, 1, 1), true},    {"RJ", "@_ANL1", QDate(1990, 1, 1), true},
        {"CX", "@_ANL1", QDate(1990, 1, 1), true},    {"WM", "@_ANL1", QDate(1990, 1, 1), false},
    };
    check(cases);

    // Month and year requests carry the first day of their period; a logbook that starts or
    // ends inside that period still has days there, and its first month must not go missing.
    link->setDateRange(QDate(2004, 3, 15), QDate(2004, 11, 20), 251);
    // March and November month requests go out although their first day lies outside the range,
    // and so does the year request for 2004. February, December and 2005 do not. Day requests are
    // checked by their exact day: 2004-03-01, 03-14 and 11-21 stay home.
    const RangeCase periodCases[] = {
        {"RX", "@_ANL1", QDate(2004, 3, 1), true},   {"RM", "@_ANL1", QDate(2004, 3, 1), true},
        {"WM", "@_ANL1", QDate(2004, 3, 1), true},   {"RB", "@_ANL1", QDate(2004, 3, 1), true},
        {"WJ", "@_ANL1", QDate(2004, 1, 1), true},   {"RX", "@_ANL1", QDate(2004, 11, 1), true},
        {"RX", "@_ANL1", QDate(2004, 2, 1), false},  {"WM", "@_ANL1", QDate(2004, 12, 1), false},
        {"WJ", "@_ANL1", QDate(2005, 1, 1), false},  {"DR", "@_ANL1", QDate(2004, 3, 1), false},
        {"DW", "@_ANL1", QDate(2004, 3, 14), false}, {"DR", "@_ANL1", QDate(2004, 11, 21), false},
    };
    check(periodCases);
}

// ---------------------------------------------------------------------------------------------
// What the replies do

TEST_F(LinkTest, FileRepliesLandInTheWorkingDirectory)
{
    struct Case {
        Dateiart art;
        const char* name;
        const char* plant;
        const char* expected;
    } cases[] = {
        {Dateiart::Serverliste, "", "@_ANL0", "SERVER.INI"},
        {Dateiart::Serverliste, "", "@_ANL2", "LIMITS@_ANL2.INI"},
        {Dateiart::Benannt, "../../etc/RECHTE.VMR", "@_ANL1", "RECHTE.VMR"},
        {Dateiart::Bemerkungen, "B_032004@_ANL1.VMR", "@_ANL1", "B_032004@_ANL1.VMR"},
    };
    for (const Case& c : cases) {
        const QByteArray content = "Inhalt von " + QByteArray(c.expected);
        // The handler captures content by reference and echoes the request's plant, so each
        // iteration's reply carries that case's text and plant.
        peer.handler = [&](const wire::Frame& r) {
            return QList<QByteArray>{okReply(r.header.command, content, {}, r.header.plant)};
        };
        const Dateiergebnis e =
            link->DateiHolen(c.art, QString::fromLatin1(c.name), QString::fromLatin1(c.plant), kDay);
        EXPECT_TRUE(e.ok) << c.expected;
        EXPECT_EQ(readFile(QString::fromLatin1(c.expected)), content) << c.expected;
    }
    // Nothing was written outside the working directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), int(std::size(cases)));
}

TEST_F(LinkTest, FileReplyReplacesOldCopyAndEmptyReplyWritesNothing)
{
    writeFile(QStringLiteral("A.TXT"), "alt");
    // A served "CX" replaces the old local copy completely; "alt" is not kept or appended to.
    answer(QStringLiteral("CX"), {okReply(QStringLiteral("CX"), "neu")});
    EXPECT_TRUE(link->DateiHolen(QStringLiteral("A.TXT"), {}, kDay).ok);
    EXPECT_EQ(readFile(QStringLiteral("A.TXT")), QByteArray("neu"));

    // An empty payload counts as "not on the server": fehlt is set, no file is created and the
    // name is logged.
    answer(QStringLiteral("CX"), {okReply(QStringLiteral("CX"))});
    EXPECT_TRUE(link->DateiHolen(QStringLiteral("B.TXT"), {}, kDay).fehlt);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("B.TXT"))));
    EXPECT_TRUE(log.has(QStringLiteral("B.TXT ist leer oder nicht vorhanden !")));
}

// ---------------------------------------------------------------------------------------------
// The typed file calls: one result, a German reason whenever it is not ok

TEST_F(LinkTest, FetchingAFileGivesItsBytesOrTheReason)
{
    // The four ways a fetch can end. The table fixes, for each, the flags, the reason, the bytes
    // returned and whether A.TXT exists afterwards.
    enum Reply { Content, Empty, Refused, Silent };
    struct Case {
        const char* what;
        Reply reply;
        bool ok, fehlt, abgelehnt;
        const char* grund;
    } cases[] = {
        {"sent", Content, true, false, false, ""},
        {"missing on the server", Empty, false, true, false, "Die Datei A.TXT ist auf dem Server nicht vorhanden."},
        {"refused", Refused, false, false, true, "Die Anlage @_ANL1 existiert nicht."},
        {"no reply", Silent, false, false, false, "Server antwortet nicht. Bitte überprüfen !"},
    };
    for (const Case& c : cases) {
        // A copy from earlier must never pass for the server's answer.
        writeFile(QStringLiteral("A.TXT"), "alt");
        // The case is captured by reference, so each iteration's handler answers with that row's
        // reply kind.
        peer.handler = [&c](const wire::Frame& r) -> QList<QByteArray> {
            switch (c.reply) {
            case Content: return {okReply(r.header.command, "neu")};
            case Empty: return {okReply(r.header.command)};
            case Refused:
                return {wire::buildReply(r.header.command, QStringLiteral("@_ANL1"), false, {},
                                         QStringLiteral("Die Anlage @_ANL1 existiert nicht."))};
            case Silent: return {};
            }
            return {};
        };
        const Dateiergebnis e = link->DateiHolen(QStringLiteral("A.TXT"), {}, kDay);
        EXPECT_EQ(e.ok, c.ok) << c.what;
        EXPECT_EQ(e.fehlt, c.fehlt) << c.what;
        EXPECT_EQ(e.abgelehnt, c.abgelehnt) << c.what;
        EXPECT_EQ(e.grund, QString::fromUtf8(c.grund)) << c.what;
        // Only a served fetch returns bytes; every other outcome returns an empty wert.
        EXPECT_EQ(e.wert, c.ok ? QByteArray("neu") : QByteArray()) << c.what;
        EXPECT_EQ(QFile::exists(file(QStringLiteral("A.TXT"))), c.ok) << c.what;
    }
    // The last request shows a plain name fetch goes out as "CX", with the bare name and the
    // link's plant @_ANL1.
    const wire::Frame& last = peer.requests.back();
    EXPECT_EQ(last.header.command, QStringLiteral("CX"));
    EXPECT_EQ(last.header.name, QStringLiteral("A.TXT"));
    EXPECT_EQ(last.header.plant, QStringLiteral("@_ANL1"));
}

TEST_F(LinkTest, FetchingByKindAsksItsCodeAndLandsUnderItsName)
{
    struct Case {
        Dateiart art;
        const char* name;
        const char* anlage;
        const char* code;
        const char* landsAs;
    } cases[] = {
        {Dateiart::Serverliste, "", "@_ANL0", "CA", "SERVER.INI"},
        {Dateiart::Parameternamen, "", "", "CN", "XNAM32.VMR"},
        {Dateiart::Parametergruppen, "", "", "CG", "XGRUP.VMR"},
        {Dateiart::Jahresspalten, "", "", "CJ", "JPARM32.VMR"},
        {Dateiart::Berichtsauswahlen, "", "", "C1", "CxP.TXT"},
        {Dateiart::Grafikauswahlen, "", "", "C2", "CxG.TXT"},
        {Dateiart::Monatsdaten, "m_3_2004.zzz", "", "RX", "m_3_2004.zzz"},
        {Dateiart::Bemerkungen, "B_032004@_ANL1.VMR", "", "RB", "B_032004@_ANL1.VMR"},
    };
    peer.handler = [](const wire::Frame& r) {
        // Each reply carries the request's own code in its content. The file that lands can then
        // be traced to the code that asked for it.
        return QList<QByteArray>{okReply(r.header.command, "Inhalt " + r.header.command.toLatin1(), {}, r.header.plant)};
    };
    for (const Case& c : cases) {
        // Cleared per case, so exactly one request per kind can be asserted.
        peer.requests.clear();
        const Dateiergebnis e = link->DateiHolen(c.art, QString::fromLatin1(c.name), QString::fromLatin1(c.anlage), kDay);
        EXPECT_TRUE(e.ok) << c.code << " " << e.grund.toStdString();
        EXPECT_EQ(e.wert, "Inhalt " + QByteArray(c.code)) << c.code;
        EXPECT_EQ(readFile(QString::fromLatin1(c.landsAs)), e.wert) << c.code;
        ASSERT_EQ(peer.requests.size(), 1) << c.code;
        EXPECT_EQ(peer.requests[0].header.command, QString::fromLatin1(c.code));
    }
    // A month the logbook does not cover is not asked for: nothing is kept for it.
    peer.requests.clear();
    // January 2005 lies outside the logbook. The call reports fehlt with a reason that names the
    // date, and nothing goes out.
    const Dateiergebnis ausserhalb = link->DateiHolen(Dateiart::Monatsdaten, QStringLiteral("m_1_2005.zzz"), {}, QDate(2005, 1, 1));
    EXPECT_FALSE(ausserhalb.ok);
    EXPECT_TRUE(ausserhalb.fehlt);
    EXPECT_EQ(ausserhalb.grund, QStringLiteral("Der 01.01.2005 liegt außerhalb des Tagebuchs."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests.isEmpty());
}

// A save counts only when the server said "OK": a refusal, a lost reply and a file that was never
// sent are no save, each with its reason.
TEST_F(LinkTest, SendingAFileIsOkOnlyWhenTheServerConfirmedIt)
{
    enum Reply { Ok, Refused, Silent };
    struct Case {
        const char* what;
        Reply reply;
        bool ok, abgelehnt;
        const char* grund;
    } cases[] = {
        {"confirmed", Ok, true, false, ""},
        {"refused", Refused, false, true, "Sie haben keine ausreichenden Rechte !"},
        {"no reply", Silent, false, false, "Server antwortet nicht. Bitte überprüfen !"},
    };
    for (const Case& c : cases) {
        peer.requests.clear();
        // The case is captured by reference, so each iteration answers as its row says.
        peer.handler = [&c](const wire::Frame& r) -> QList<QByteArray> {
            if (c.reply == Ok)
                return {okReply(r.header.command)};
            if (c.reply == Refused)
                return {wire::buildReply(r.header.command, QStringLiteral("@_ANL1"), false, {},
                                         QStringLiteral("Sie haben keine ausreichenden Rechte !"))};
            return {};
        };
        const Dateiergebnis e = link->DateiSenden(QStringLiteral("AQS2004.VMR"), "Werte", {}, kDay);
        EXPECT_EQ(e.ok, c.ok) << c.what;
        EXPECT_EQ(e.abgelehnt, c.abgelehnt) << c.what;
        EXPECT_EQ(e.grund, QString::fromUtf8(c.grund)) << c.what;
        // Whatever the outcome, exactly one "WX" went out, with the name and bytes as given; only
        // the reply decides ok.
        ASSERT_EQ(peer.requests.size(), 1) << c.what;
        EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WX"));
        EXPECT_EQ(peer.requests[0].header.name, QStringLiteral("AQS2004.VMR"));
        EXPECT_EQ(peer.requests[0].payload, QByteArray("Werte"));
    }

    // Remarks go with "WB"; the working directory's copy is what is sent.
    peer.requests.clear();
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    writeFile(QStringLiteral("B_032004@_ANL1.VMR"), "{\\rtf1}");
    // For Bemerkungen the file is read from the working directory and sent as "WB" instead of
    // "WX".
    EXPECT_TRUE(link->ArbeitsdateiSenden(QStringLiteral("B_032004@_ANL1.VMR"), {}, kDay, Dateiart::Bemerkungen).ok);
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WB"));
    EXPECT_EQ(peer.requests[0].payload, QByteArray("{\\rtf1}"));

    // A local copy that is missing is not sent, and that is no save either.
    peer.requests.clear();
    // With the name only, the call still looks in the working directory. The missing file is
    // refused before sending, with a reason naming it.
    const Dateiergebnis fehlt = link->ArbeitsdateiSenden(QStringLiteral("FEHLT.TXT"));
    EXPECT_FALSE(fehlt.ok);
    EXPECT_EQ(fehlt.grund, QStringLiteral("Datei FEHLT.TXT wurde nicht gefunden !"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests.isEmpty());
}

TEST_F(LinkTest, DayWithItsPreviousDay)
{
    const DayRecord prev = dayOf(kDay.addDays(-1), 3);
    const DayRecord day = dayOf(kDay, 4);
    struct Case {
        const char* what;
        const char* number;
        DayRecord vortag;
    } cases[] = {
        {"inside the logbook", "41", prev},
        {"record 0 has no day before it", "0", DayRecord()},
    };
    for (const Case& c : cases) {
        peer.requests.clear();
        // "HR" is always answered with the previous day and the number "40", and "DR" with the day
        // and the case's number, so the two replies can be told apart.
        peer.handler = [&](const wire::Frame& r) {
            const bool hr = r.header.command == QLatin1String("HR");
            return QList<QByteArray>{okReply(r.header.command, (hr ? prev : day).toBytes(),
                                             hr ? QStringLiteral("40") : QString::fromLatin1(c.number))};
        };
        const Ergebnis<TagMitVortag> e = link->tagMitVortagLesen(kDay);
        ASSERT_TRUE(e.ok) << c.what;
        EXPECT_EQ(e.wert.tag, day) << c.what;
        // When the day's number is "0", vortag is a default DayRecord even though "HR" was
        // answered with prev. Record 0 keeps no previous day.
        EXPECT_EQ(e.wert.vortag, c.vortag) << c.what;
        // nummer comes from the "DR" reply (41 or 0), never from the "HR" reply's 40.
        EXPECT_EQ(e.wert.nummer, QByteArray(c.number).toLongLong()) << c.what;
        ASSERT_EQ(peer.requests.size(), 2);
        EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("HR"));
        // "HR" goes first and carries the day before kDay, 06.03.2004. The "DR" for kDay follows.
        EXPECT_EQ(peer.requests[0].header.date, QStringLiteral("06.03.2004"));
        EXPECT_EQ(peer.requests[1].header.command, QStringLiteral("DR"));
    }
}

TEST_F(LinkTest, LogonReplySetsTheRightsLevel)
{
    struct Case {
        QByteArray payload;
        bool ok;
        int level;
    } cases[] = {{"\x03", true, 3}, {QByteArray(1, '\0'), true, 4}, {"\x07", true, 4}, {"\x01", true, 1}, {"\x02", false, 1}};
    for (const Case& c : cases) {
        answer(QStringLiteral("PP"),
               {wire::buildReply(QStringLiteral("PP"), QStringLiteral("@_ANL1"), c.ok, c.payload, QStringLiteral("x"))});
        const Ergebnis<int> e = link->anmelden(QStringLiteral("meier"), "pw");
        EXPECT_EQ(e.ok, c.ok);
        // A refusal is abgelehnt and leaves loggedIn false, even after an earlier successful
        // log-on.
        EXPECT_EQ(e.abgelehnt, !c.ok);
        if (c.ok) {
            EXPECT_EQ(e.wert, c.level);
        }
        EXPECT_EQ(link->loggedIn(), c.ok);
        EXPECT_EQ(link->rightsLevel(), c.level) << "payload " << int(c.payload.at(0)) << " ok " << c.ok;
    }
}

TEST_F(LinkTest, StoredResults)
{
    MonthResult month;
    month.twTage = 12;
    YearStatistics year;
    year.slot(2).mean = 7.25;

    // The third argument of okReply is "RM" here. A reply carrying the request's own code marks a
    // stored result.
    answer(QStringLiteral("RM"), {okReply(QStringLiteral("RM"), month.toBytes(), QStringLiteral("RM"))});
    const Ergebnis<MonthResult> m = link->monatsergebnisHolen(3, 2004);
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(m.wert.toBytes(), month.toBytes());

    // Any other name: the server keeps no result for the month.
    answer(QStringLiteral("RM"), {okReply(QStringLiteral("RM"), {}, QStringLiteral("RL"))});
    const Ergebnis<MonthResult> keiner = link->monatsergebnisHolen(4, 2004);
    EXPECT_FALSE(keiner.ok);
    EXPECT_TRUE(keiner.fehlt);
    EXPECT_EQ(keiner.grund, QStringLiteral("Für April 2004 ist kein Monatsbericht gespeichert."));

    // A payload of the wrong length is neither a result nor "none kept": not ok, not fehlt, and
    // the fault is logged.
    answer(QStringLiteral("RM"), {okReply(QStringLiteral("RM"), QByteArray(100, '\1'), QStringLiteral("RM"))});
    const Ergebnis<MonthResult> kaputt = link->monatsergebnisHolen(5, 2004);
    EXPECT_FALSE(kaputt.ok);
    EXPECT_FALSE(kaputt.fehlt);
    EXPECT_TRUE(log.has(QStringLiteral("Monatsbericht fehlerhaft !")));

    answer(QStringLiteral("RJ"), {okReply(QStringLiteral("RJ"), year.toBytes(), QStringLiteral("RJ"))});
    const Ergebnis<YearStatistics> y = link->jahresstatistikHolen(2004);
    EXPECT_TRUE(y.ok);
    EXPECT_EQ(y.wert.toBytes(), year.toBytes());
    // Same check for the year request: a payload of the wrong size fails and is logged.
    answer(QStringLiteral("RJ"), {okReply(QStringLiteral("RJ"), QByteArray(11131, '\1'), QStringLiteral("RJ"))});
    EXPECT_FALSE(link->jahresstatistikHolen(2003).ok);
    EXPECT_TRUE(log.has(QStringLiteral("Jahresbericht fehlerhaft !")));

    // What goes out is the record handed in, under the first day of its period.
    peer.requests.clear();
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    EXPECT_TRUE(link->monatsergebnisSenden(3, 2004, month).ok);
    EXPECT_TRUE(link->jahresstatistikSenden(2004, year).ok);
    ASSERT_EQ(peer.requests.size(), 2);
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WM"));
    // A month result goes out under the first day of its month, 01.03.2004 for month 3 of 2004.
    EXPECT_EQ(peer.requests[0].header.date, QStringLiteral("01.03.2004"));
    EXPECT_EQ(peer.requests[0].payload, month.toBytes());
    EXPECT_EQ(peer.requests[1].header.command, QStringLiteral("WJ"));
    EXPECT_EQ(peer.requests[1].payload, year.toBytes());
}

TEST_F(LinkTest, RefusedReplies)
{
    auto refuse = [](const QString& cmd, const QByteArray& payload, const QString& why) {
        return wire::buildReply(cmd, QStringLiteral("@_ANL1"), false, payload, why);
    };
    // Without payload the explanation is an error: the request failed.
    answer(QStringLiteral("DR"), {refuse(QStringLiteral("DR"), {}, QStringLiteral("Kein Datensatz"))});
    const Ergebnis<Tagessatz> tag = link->tagLesen(kDay);
    EXPECT_FALSE(tag.ok);
    EXPECT_TRUE(tag.abgelehnt);
    EXPECT_EQ(tag.grund, QStringLiteral("Kein Datensatz"));
    EXPECT_TRUE(log.has(QStringLiteral("Kein Datensatz")));
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));

    // With a sound payload it is only noted.
    answer(QStringLiteral("CX"), {refuse(QStringLiteral("CX"), "?", QStringLiteral("unbekannt"))});
    // A refusal with a payload is abgelehnt too. It is logged with the file name before the text,
    // and no file is written.
    const Dateiergebnis datei = link->DateiHolen(QStringLiteral("LIMITS.INI"), {}, kDay);
    EXPECT_TRUE(datei.abgelehnt);
    EXPECT_EQ(datei.grund, QStringLiteral("unbekannt"));
    EXPECT_TRUE(log.has(QStringLiteral("Datei LIMITS.INI : unbekannt")));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("LIMITS.INI"))));

    answer(QStringLiteral("DE"), {refuse(QStringLiteral("DE"), "?", QStringLiteral("kein ONDAX"))});
    // For the online source the refusal is logged with the command before the server's text.
    EXPECT_TRUE(link->onlineDatenAbrufen(ServerLink::Onlinequelle::Ondax, kDay).abgelehnt);
    EXPECT_TRUE(log.has(QStringLiteral("CliSocketDataComplete: Befehl DE --> kein ONDAX")));
}

// ---------------------------------------------------------------------------------------------
// Notices of the server

TEST_F(LinkTest, NoticeWhileWaitingDoesNotEndTheWait)
{
    // Writes are spaced 60 ms apart, so the notice is read well before the awaited reply.
    peer.gapMs = 60;
    // The "XX" frame is a notice, with "HALLO" as its kind. The call must keep waiting past it for
    // its own "CX" reply.
    answer(QStringLiteral("CX"), {okReply(QStringLiteral("XX"), "Neue Daten", QStringLiteral("HALLO")),
                                  okReply(QStringLiteral("CX"), "Rechte")});
    EXPECT_TRUE(link->DateiHolen(QStringLiteral("RECHTE.VMR"), QStringLiteral("@_ANL0"), kDay).ok);
    // Returned only after its own reply: the file is there.
    EXPECT_EQ(readFile(QStringLiteral("RECHTE.VMR")), QByteArray("Rechte"));
    // The notice's payload is kept as serverText. It is shown only on the next timer1Tick, not
    // while the request runs.
    EXPECT_EQ(link->serverText(), QStringLiteral("Neue Daten"));
    link->timer1Tick();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Nachricht vom Server : Neue Daten")));
}

// Each kind of notice is acted on by the next timer tick once no request runs.
TEST_F(LinkTest, NoticeKindsAreActedOn)
{
    int refreshed = 0;
    bool entryRunning = false;
    // The hook that gates a refresh; while entryRunning is true, the refresh must wait.
    link->canRefreshDay = [&] { return !entryRunning; };
    link->refreshDay = [&] { ++refreshed; };
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    // A request first, so the connection exists for the peer to push on.
    ASSERT_TRUE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    struct Case {
        const char* kind;
        const char* request; // what the tick asks the server, or nullptr
        bool refresh;
        bool message;
    } cases[] = {{"AKTU", nullptr, true, false},
                 {"USER", "CX", false, false},
                 {"DATE", "DI", false, false},
                 {"HALLO", nullptr, false, true}};
    for (const Case& c : cases) {
        refreshed = 0;
        prompt.messages.clear();
        // The text holds an ä and is sent as cp1252 bytes, so the comparison shows serverText
        // decodes cp1252.
        const QString text = QStringLiteral("Text %1 \u00e4").arg(QString::fromLatin1(c.kind));
        peer.push(okReply(QStringLiteral("XX"), cp1252::encode(text), QString::fromLatin1(c.kind)));
        // Waits up to 2000 ms while processing events, until the pushed frame has been read.
        QTRY_COMPARE_WITH_TIMEOUT(link->serverText(), text, 2000);
        peer.requests.clear();
        link->timer1Tick();
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshed, c.refresh ? 1 : 0) << c.kind;
        EXPECT_EQ(prompt.messages.contains(QStringLiteral("Nachricht vom Server : ") + text), c.message) << c.kind;
        if (c.request) {
            ASSERT_FALSE(peer.requests.isEmpty()) << c.kind;
            EXPECT_EQ(peer.requests[0].header.command, QString::fromLatin1(c.request)) << c.kind;
        } else {
            EXPECT_TRUE(peer.requests.isEmpty()) << c.kind;
        }
        // Acted on once: the next tick does nothing.
        peer.requests.clear();
        refreshed = 0;
        link->timer1Tick();
        QCoreApplication::processEvents();
        EXPECT_EQ(refreshed, 0) << c.kind;
        EXPECT_TRUE(peer.requests.isEmpty()) << c.kind;
    }

    // New data waits while a value is being entered.
    entryRunning = true;
    peer.push(okReply(QStringLiteral("XX"), "neu", QStringLiteral("AKTU")));
    QTRY_COMPARE_WITH_TIMEOUT(link->serverText(), QStringLiteral("neu"), 2000);
    link->timer1Tick();
    EXPECT_EQ(refreshed, 0);
    entryRunning = false;
    link->timer1Tick();
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Neue ONDAX-Daten wurden abgerufen.")));
}

TEST_F(LinkTest, FollowUpWaitsForTheRunningRequest)
{
    // The date-range notice falls due while a slow request waits; the timer tick in between
    // must neither send nor disturb it.
    peer.gapMs = 80;
    // The DATE notice arrives first, and the "DW" reply 80 ms later. The timers fire during that
    // wait because tagSchreiben runs the event loop while it waits.
    answer(QStringLiteral("DW"), {okReply(QStringLiteral("XX"), "", QStringLiteral("DATE")), okReply(QStringLiteral("DW"))});
    QTimer::singleShot(20, link.get(), [&] { link->timer1Tick(); });
    Ergebnis<wire::DataInfo> nested;
    // Set to true beforehand, so the false result proves the nested call really ran and was
    // refused.
    nested.ok = true;
    QTimer::singleShot(30, link.get(), [&] { nested = link->datenInfoLesen(); });
    EXPECT_TRUE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    EXPECT_FALSE(nested.ok);
    EXPECT_EQ(nested.grund, QStringLiteral("Eine andere Anfrage an den Server läuft noch."));
    // One request only: neither the tick nor the nested call put a second frame on the wire while
    // "DW" waited.
    ASSERT_EQ(peer.requests.size(), 1);

    wire::DataInfo di;
    di.firstDay = wire::DataInfo::toDayNumber(QDate(2004, 1, 1));
    di.lastDay = wire::DataInfo::toDayNumber(QDate(2004, 6, 30));
    // 182 is the number of days from 2004-01-01 to 2004-06-30: 31+29+31+30+31+30, since 2004 is a
    // leap year.
    di.count = 182;
    answer(QStringLiteral("DI"), {okReply(QStringLiteral("DI"), di.encode())});
    // With no request running, this tick sends the "DI" left due by the notice and takes lastDay
    // from its reply.
    link->timer1Tick();
    EXPECT_EQ(link->lastDay(), QDate(2004, 6, 30));
    ASSERT_EQ(peer.requests.size(), 2);
    EXPECT_EQ(peer.requests[1].header.command, QStringLiteral("DI"));
}

// ---------------------------------------------------------------------------------------------
// The connection

TEST_F(LinkTest, RefusedConnectionFailsTheRequest)
{
    peer.stopListening();
    TcpIpSettings s = link->settings();
    {
        // A port is taken from a listener that closes when this scope ends, which leaves a local
        // port with no listener.
        QTcpServer probe; // a port nobody listens on
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        s.port = probe.serverPort();
    }
    link->setSettings(s);
    EXPECT_FALSE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    EXPECT_TRUE(log.has(QStringLiteral("Tarolog-Server ist nicht aktiv ! Fehler #10061")));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Tarolog-Server ist nicht aktiv !")));

    prompt.messages.clear();
    // Quick stop keeps the failure in the log but shows the operator nothing.
    link->setQuickStop(true);
    EXPECT_FALSE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    EXPECT_TRUE(prompt.messages.isEmpty());
}

// LIMITS.INI goes back to the server after every change of settings: a transfer that did not
// arrive is logged and, unless quick stop is on, shown; the local file keeps its changes.
TEST_F(LinkTest, LimitsSendenReportsAFailedTransfer)
{
    const QByteArray limits = "[Anlage]\r\nEinwohner=30000\r\n";
    const QString failed = QStringLiteral("Fehler ! LIMITS.INI wurde nicht gesichert.");
    enum Answer { Ok, Refused, NoServer };
    struct Case {
        const char* what;
        Answer answer;
        bool quickStop;
        bool sent;
        bool shown;
    };
    const Case cases[] = {
        {"taken", Ok, false, true, false},
        {"refused", Refused, false, false, true},
        {"refused, quick stop", Refused, true, false, false},
        {"no server", NoServer, false, false, true},
        {"no server, quick stop", NoServer, true, false, false},
    };
    for (const Case& c : cases) {
        writeFile(QStringLiteral("LIMITS.INI"), limits);
        prompt.messages.clear();
        log.lines.clear();
        peer.requests.clear();
        QStringList status;
        // The status lines emitted during the call are collected. The connection is removed before
        // the list goes out of scope.
        const auto conn = QObject::connect(link.get(), &ServerLink::statusText, [&](const QString& s) { status << s; });
        TcpIpSettings s = link->settings();
        std::optional<QTcpServer> nobody;
        if (c.answer == NoServer) {
            nobody.emplace();
            nobody->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            // The listener is destroyed at once, so connecting to this port is refused.
            s.port = nobody->serverPort();
            nobody.reset(); // a port nobody listens on
        } else {
            s.port = peer.port();
        }
        // The old connection is closed, so the new settings take effect for this case's request.
        link->close();
        link->setSettings(s);
        peer.handler = [&c](const wire::Frame& r) {
            return QList<QByteArray>{c.answer == Ok ? okReply(r.header.command)
                                                    : wire::buildReply(r.header.command, r.header.plant, false, {},
                                                                       QStringLiteral("Keine Rechte."))};
        };
        link->setQuickStop(c.quickStop);

        // Only a served "WX" counts as saved. Refusal and no server both return false and log the
        // failure, and the prompt shows it only without quick stop.
        EXPECT_EQ(link->LimitsSenden(), c.sent) << c.what;
        QObject::disconnect(conn);
        EXPECT_TRUE(status.contains(QStringLiteral("Einstellungen werden gesichert."))) << c.what;
        if (c.answer != NoServer) {
            ASSERT_EQ(peer.requests.size(), 1) << c.what;
            EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WX")) << c.what;
            EXPECT_EQ(peer.requests[0].header.name, QStringLiteral("LIMITS.INI")) << c.what;
            EXPECT_EQ(peer.requests[0].payload, limits) << c.what;
        }
        EXPECT_EQ(log.has(failed), !c.sent) << c.what;
        EXPECT_EQ(prompt.messages.contains(failed), c.shown) << c.what;
        // The local LIMITS.INI keeps its content in every case, failed transfers included.
        EXPECT_EQ(readFile(QStringLiteral("LIMITS.INI")), limits) << c.what;
    }
}

TEST_F(LinkTest, ConnectionClosedInTheMiddleOfAReplyFailsAtOnce)
{
    const QByteArray frame = okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("3"));
    peer.handler = [&](const wire::Frame&) -> QList<QByteArray> {
        // The first 500 bytes of the reply go out, then the peer hangs up 30 ms later, so the link
        // holds an incomplete frame.
        QTimer::singleShot(30, &peer, [&] { peer.dropConnection(); });
        return {frame.left(500)};
    };
    const Ergebnis<Tagessatz> abgebrochen = link->tagLesen(kDay);
    EXPECT_FALSE(abgebrochen.ok);
    // The hang-up ends the request at once with its own reason and prompt, not by time-out.
    EXPECT_EQ(abgebrochen.grund, QStringLiteral("Verbindung mit  > 127.0.0.1 <  beendet !"));
    EXPECT_TRUE(log.has(QStringLiteral("Verbindung mit  > 127.0.0.1 <  beendet !")));
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Verbindung mit  > 127.0.0.1 <  beendet !")));

    // The next request connects again and is served whole.
    answer(QStringLiteral("DR"), {frame});
    EXPECT_TRUE(link->tagLesen(kDay).ok);
    // The next request opens a second connection and is served whole, so nothing from the cut
    // frame is left over.
    EXPECT_EQ(peer.connections, 2);

    // Hanging up from this side is no news for the operator.
    prompt.messages.clear();
    // A close from this side shows nothing to the operator.
    link->close();
    EXPECT_FALSE(link->isConnected());
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(LinkTest, LoggedOnUserIsLoggedOnAgainAfterReconnect)
{
    // The password text joins the old and the new scrambled password with the separator.
    const QByteArray pw = rechte::scramble("ALT") + rechte::kNewPasswordSeparator + rechte::scramble("NEU");
    peer.handler = [](const wire::Frame& r) {
        if (r.header.command == QLatin1String("PP"))
            return QList<QByteArray>{okReply(QStringLiteral("PP"), "\x02")};
        return QList<QByteArray>{okReply(r.header.command)};
    };
    ASSERT_TRUE(link->anmelden(QStringLiteral("Meier"), pw).ok);
    peer.dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isConnected(), 2000);

    peer.requests.clear();
    // After the reconnect the link logs on again before the first request.
    EXPECT_TRUE(link->tagSchreiben(dayOf(kDay), kDay).ok);
    ASSERT_EQ(peer.requests.size(), 2);
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("PP"));
    EXPECT_EQ(peer.requests[0].header.name, QStringLiteral("MEIER"));
    // The repeated log-on carries only the part after the separator. Its reply byte 2 sets
    // rightsLevel to 2.
    EXPECT_EQ(peer.requests[0].payload, rechte::scramble("NEU")); // the changed password only
    EXPECT_EQ(peer.requests[1].header.command, QStringLiteral("DW"));
    EXPECT_TRUE(link->loggedIn());
    EXPECT_EQ(link->rightsLevel(), 2);
}

// A server that gives one-time values gets the sealed log-on, with a fresh value each time (also
// when the link logs on again after a reconnect), and never the password in the old form.
TEST_F(LinkTest, LogsOnSealedWithAFreshOneTimeValue)
{
    QByteArray publicKey, secretKey;
    ASSERT_TRUE(anmeldung::makeKeyPair(publicKey, secretKey));
    QList<QByteArray> nonces;
    // With this set, the peer answers the challenge request, and the link must use the sealed
    // log-on.
    peer.answersChallenge = true;
    peer.handler = [&](const wire::Frame& r) {
        if (r.header.command == QLatin1String(req::kLogonChallenge)) {
            nonces << anmeldung::randomNonce();
            // Each challenge gets a fresh nonce together with the public key, so two log-ons must
            // seal two different values.
            return QList<QByteArray>{okReply(r.header.command, anmeldung::Challenge{nonces.back(), publicKey}.encode())};
        }
        if (r.header.command == QLatin1String(req::kSealedLogon))
            return QList<QByteArray>{okReply(r.header.command, "\x03")};
        return QList<QByteArray>{okReply(r.header.command)};
    };
    const Ergebnis<int> e = link->anmelden(QStringLiteral("Meier"), rechte::scramble("GEHEIM12"));
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.wert, 3);
    peer.dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isConnected(), 2000);
    EXPECT_TRUE(link->tagSchreiben(dayOf(kDay), kDay).ok);

    QStringList codes;
    for (const wire::Frame& f : peer.requests)
        codes << f.header.command;
    // Challenge and sealed log-on run again after the reconnect, before "DW". The plain "PP" never
    // appears.
    EXPECT_EQ(codes, (QStringList{"AN", "PV", "AN", "PV", "DW"}));
    ASSERT_EQ(nonces.size(), 2);
    // Indices 1 and 3 are the two sealed frames, and i / 2 pairs them with nonces 0 and 1.
    for (int i : {1, 3}) {
        const auto opened = anmeldung::open(peer.requests[i].payload, publicKey, secretKey);
        ASSERT_TRUE(opened) << i;
        EXPECT_EQ(opened->nonce, nonces[i / 2]) << i;
        EXPECT_EQ(opened->user, QStringLiteral("MEIER"));
        EXPECT_EQ(opened->logonPayload, rechte::scramble("GEHEIM12"));
        // The scrambled password appears only inside the sealed payload, never in clear.
        EXPECT_FALSE(peer.requests[i].payload.contains(rechte::scramble("GEHEIM12")));
    }
    EXPECT_TRUE(link->loggedIn());
}

TEST_F(LinkTest, GarbageBeforeAReplyIsDroppedAndTheReplyStillTaken)
{
    // A fixed seed, so the same noise is produced on every run.
    QRandomGenerator rng(4711);
    auto noise = [&rng](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(rng.bounded(256));
        // Every noise block starts with the same fixed byte, whatever the generator gives.
        b[0] = 'Z';
        return b;
    };
    const QByteArray good = okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("9"));
    const QList<std::pair<const char*, QByteArray>> garbage{
        {"short noise", noise(10)},
        {"long noise", noise(5000)},
        {"negative size", withSizeText(good, QStringLiteral("-0000001")).left(WireHeader::kSize)},
        {"magic then noise", QByteArray("\x04$US", 4) + noise(200)},
    };
    for (const auto& [what, junk] : garbage) {
        // The junk and the good frame are separate writes. Each time the link must drop the junk
        // and still take the good frame as the reply.
        answer(QStringLiteral("DR"), {junk, good});
        const Ergebnis<Tagessatz> e = link->tagLesen(kDay);
        EXPECT_TRUE(e.ok) << what;
        EXPECT_EQ(e.wert.satz, dayOf(kDay)) << what;
    }
}
