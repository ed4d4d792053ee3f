// The request/reply exchange against a scripted peer: how replies arrive, which are rejected,
// what each reply does to the workstation's state and files.
#include "serverlink/scripted_peer.h"

#include "protocol/rechte.h"
#include "model/cp1252.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include <QDir>
#include <QFileInfo>

namespace {

const QDate kDay(2004, 3, 7);

QByteArray withChecksum(QByteArray frame, double checksum)
{
    WireHeader h = WireHeader::decode(frame);
    h.checksum = checksum;
    return h.encode() + frame.mid(WireHeader::kSize);
}

QByteArray withSizeText(QByteArray frame, const QString& size)
{
    WireHeader h = WireHeader::decode(frame);
    h.size = size;
    return h.encode() + frame.mid(WireHeader::kSize);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// How a good reply may arrive

struct ChunkCase {
    const char* what;
    QList<int> cuts; // offsets where the reply is cut into separate writes
    QByteArray trailer;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.what; }

class ReplyChunking : public LinkTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ReplyChunking, DayRecordIsTakenWhateverTheReads)
{
    const DayRecord rec = dayOf(kDay);
    const QByteArray frame = okReply(QStringLiteral("DR"), rec.toBytes(), QStringLiteral("12")) + GetParam().trailer;
    QList<QByteArray> chunks;
    int from = 0;
    for (int cut : GetParam().cuts) {
        chunks.append(frame.mid(from, cut - from));
        from = cut;
    }
    chunks.append(frame.mid(from));
    answer(QStringLiteral("DR"), chunks);

    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_FALSE(link->requestFailed());
    EXPECT_EQ(link->currentRecord, rec);
    EXPECT_EQ(link->recordNumber, 12);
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
        QString n = QString::fromLatin1(info.param.what);
        n.replace(QRegularExpression(QStringLiteral("[^A-Za-z]")), QString());
        return n.toStdString();
    });

TEST_F(LinkTest, EmptyPayloadReplyIsCompleteWithItsHeader)
{
    answer(QStringLiteral("DW"), {okReply(QStringLiteral("DW"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));
}

TEST_F(LinkTest, DayRecordChecksumIsTheSumOfValuesNotBytes)
{
    DayRecord rec = dayOf(kDay);
    const QByteArray frame = withChecksum(okReply(QStringLiteral("DR"), rec.toBytes(), QStringLiteral("1")),
                                          rec.valueSum() + 0.00005);
    answer(QStringLiteral("DR"), {frame});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_EQ(link->currentRecord, rec);
}

// ---------------------------------------------------------------------------------------------
// Replies that are rejected: the request ends by time-out with the failed flag

struct RejectCase {
    const char* what;
    const char* command;
    std::function<QByteArray()> reply;
    const char* message;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.what; }

class RejectedReply : public LinkTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedReply, FailsWithItsMessageAndEndsByTimeOut)
{
    const RejectCase& c = GetParam();
    const QString cmd = QString::fromLatin1(c.command);
    link->setTransferFile(QStringLiteral("FOO.TXT"));
    const DayRecord before = link->currentRecord;
    answer(cmd, {c.reply()});

    EXPECT_FALSE(link->ServerBefehl(cmd, QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(link->requestFailed());
    EXPECT_TRUE(log.has(QString::fromUtf8(c.message))) << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.has(QStringLiteral("Server antwortet nicht. Bitte überprüfen !")));
    EXPECT_EQ(link->currentRecord, before);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("FOO.TXT"))));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RejectedReply,
    ::testing::Values(
        RejectCase{"WrongStartMagic", "DR",
                   [] {
                       QByteArray f = okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("1"));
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
    peer.handler = [&](const wire::Frame& r) -> QList<QByteArray> {
        if (r.header.command == QLatin1String("HR"))
            return {okReply(QStringLiteral("DR"), late.toBytes(), QStringLiteral("5")),
                    okReply(QStringLiteral("HR"), prev.toBytes(), QStringLiteral("4"))};
        return {};
    };
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("HR"), QStringLiteral("@_ANL1"), kDay.addDays(-1)));
    EXPECT_EQ(link->previousRecord, prev);
    EXPECT_NE(link->currentRecord, late);
    EXPECT_EQ(peer.connections, 2); // the timed-out connection was not used again
    EXPECT_TRUE(log.has(QStringLiteral("Antwort DR ohne Anfrage verworfen.")));
}

TEST_F(LinkTest, StrayFileReplyIsNotWrittenUnderTheCurrentName)
{
    link->setTransferFile(QStringLiteral("MOTXT_3_2004.txt"));
    answer(QStringLiteral("DW"), {okReply(QStringLiteral("CX"), "fremder Inhalt"), okReply(QStringLiteral("DW"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("MOTXT_3_2004.txt"))));
}

// ---------------------------------------------------------------------------------------------
// What goes out

TEST_F(LinkTest, RequestFramesCarryTheirPayloadAndName)
{
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    link->currentRecord = dayOf(kDay);
    writeFile(QStringLiteral("Auswahl.CxP"), QByteArray("A\xe4", 2));

    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    link->setTransferFile(QStringLiteral("/elsewhere/Auswahl.CxP"));
    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("WX"), QStringLiteral("@_ANL1"), kDay));
    link->sendLogon(QStringLiteral("meier"), rechte::scramble("GEHEIM"));

    ASSERT_EQ(peer.requests.size(), 3);
    const wire::Frame& dw = peer.requests[0];
    EXPECT_EQ(dw.header.size, QStringLiteral("00002024"));
    EXPECT_EQ(dw.header.date, QStringLiteral("07.03.2004"));
    EXPECT_EQ(dw.header.plant, QStringLiteral("@_ANL1"));
    EXPECT_EQ(dw.payload, link->currentRecord.toBytes());
    EXPECT_DOUBLE_EQ(dw.header.checksum, wire::byteSum(dw.payload));

    const wire::Frame& wx = peer.requests[1];
    EXPECT_EQ(wx.header.name, QStringLiteral("Auswahl.CxP")); // no local directory goes out
    EXPECT_EQ(wx.payload, QByteArray("A\xe4", 2));
    EXPECT_DOUBLE_EQ(wx.header.checksum, 65.0 + 0xe4);
    EXPECT_TRUE(log.has(QStringLiteral("Datei im VAZADUVIZOZID speichern: /elsewhere/Auswahl.CxP")));

    const wire::Frame& pp = peer.requests[2];
    EXPECT_EQ(pp.header.command, QStringLiteral("PP"));
    EXPECT_EQ(pp.header.name, QStringLiteral("MEIER"));
    EXPECT_EQ(pp.payload, rechte::scramble("GEHEIM"));
}

TEST_F(LinkTest, SendingAMissingOrOversizedFileSendsNothing)
{
    link->setTransferFile(QStringLiteral("FEHLT.TXT"));
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("WX"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(log.has(QStringLiteral("Datei wurde nicht gefunden !")));

    writeFile(QStringLiteral("GROSS.TXT"), QByteArray(wire::kMaxRequestPayload + 1, 'x'));
    link->setTransferFile(QStringLiteral("GROSS.TXT"));
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("WX"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(log.has(QStringLiteral("Fehler ! ServerBefehl")));

    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests.isEmpty());
}

struct RangeCase {
    const char* command;
    const char* plant;
    QDate date;
    bool sent;
};

TEST_F(LinkTest, DateRangeRuleKeepsRequestsInsideTheLogbook)
{
    // A refusal with a sound payload is a served request whatever the command.
    peer.handler = [](const wire::Frame& r) {
        return QList<QByteArray>{wire::buildReply(r.header.command, QStringLiteral("@_ANL1"), false, "?", QStringLiteral("nein"))};
    };
    auto check = [&](const auto& cases) {
        for (const RangeCase& c : cases) {
            peer.requests.clear();
            link->setTransferFile(QStringLiteral("X.TXT"));
            link->ServerBefehl(QString::fromLatin1(c.command), QString::fromLatin1(c.plant), c.date);
            QCoreApplication::processEvents();
            EXPECT_EQ(peer.requests.size(), c.sent ? 1 : 0) << c.command << " " << c.plant << " "
                                                            << c.date.toString(Qt::ISODate).toStdString();
            EXPECT_FALSE(link->requestFailed()) << c.command;
        }
    };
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
        const char* command;
        const char* replyPlant;
        const char* transfer;
        const char* expected;
    } cases[] = {
        {"CA", "@_ANL0", "", "SERVER.INI"},       {"CA", "@_ANL2", "", "LIMITS@_ANL2.INI"},
        {"CN", "@_ANL1", "", "XNAM32.VMR"},       {"CG", "@_ANL1", "", "XGRUP.VMR"},
        {"CJ", "@_ANL1", "", "JPARM32.VMR"},      {"C1", "@_ANL1", "", "CxP.TXT"},
        {"C2", "@_ANL1", "", "CxG.TXT"},          {"CX", "@_ANL1", "../../etc/RECHTE.VMR", "RECHTE.VMR"},
        {"RB", "@_ANL1", "B_032004@_ANL1.VMR", "B_032004@_ANL1.VMR"},
        {"RX", "@_ANL1", "m.zzz", "m.zzz"},       {"CZ", "@_ANL1", "", "TCP_DUMP.VMR"},
    };
    for (const Case& c : cases) {
        const QString cmd = QString::fromLatin1(c.command);
        const QByteArray content = "Inhalt von " + QByteArray(c.command);
        answer(cmd, {okReply(cmd, content, {}, QString::fromLatin1(c.replyPlant))});
        link->setTransferFile(QString::fromLatin1(c.transfer));
        EXPECT_TRUE(link->ServerBefehl(cmd, QStringLiteral("@_ANL1"), kDay)) << c.command;
        EXPECT_EQ(readFile(QString::fromLatin1(c.expected)), content) << c.command;
    }
    EXPECT_TRUE(log.has(QStringLiteral("Unbekannter Befehl : CZ")));
    // Nothing was written outside the working directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), int(std::size(cases)));
}

TEST_F(LinkTest, FileReplyReplacesOldCopyAndEmptyReplyWritesNothing)
{
    writeFile(QStringLiteral("A.TXT"), "alt");
    link->setTransferFile(QStringLiteral("A.TXT"));
    answer(QStringLiteral("CX"), {okReply(QStringLiteral("CX"), "neu")});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("CX"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_EQ(readFile(QStringLiteral("A.TXT")), QByteArray("neu"));
    EXPECT_TRUE(log.has(QStringLiteral("Datei A.TXT gelöscht u. neu geschrieben.")));

    link->setTransferFile(QStringLiteral("B.TXT"));
    answer(QStringLiteral("CX"), {okReply(QStringLiteral("CX"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("CX"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("B.TXT"))));
    EXPECT_TRUE(log.has(QStringLiteral("B.TXT ist leer oder nicht vorhanden !")));
}

// ---------------------------------------------------------------------------------------------
// The typed file calls: one result, a German reason whenever it is not ok

TEST_F(LinkTest, FetchingAFileGivesItsBytesOrTheReason)
{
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
        EXPECT_EQ(e.inhalt, c.ok ? QByteArray("neu") : QByteArray()) << c.what;
        EXPECT_EQ(QFile::exists(file(QStringLiteral("A.TXT"))), c.ok) << c.what;
    }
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
        return QList<QByteArray>{okReply(r.header.command, "Inhalt " + r.header.command.toLatin1(), {}, r.header.plant)};
    };
    for (const Case& c : cases) {
        peer.requests.clear();
        const Dateiergebnis e = link->DateiHolen(c.art, QString::fromLatin1(c.name), QString::fromLatin1(c.anlage), kDay);
        EXPECT_TRUE(e.ok) << c.code << " " << e.grund.toStdString();
        EXPECT_EQ(e.inhalt, "Inhalt " + QByteArray(c.code)) << c.code;
        EXPECT_EQ(readFile(QString::fromLatin1(c.landsAs)), e.inhalt) << c.code;
        ASSERT_EQ(peer.requests.size(), 1) << c.code;
        EXPECT_EQ(peer.requests[0].header.command, QString::fromLatin1(c.code));
    }
    // A month the logbook does not cover is not asked for: nothing is kept for it.
    peer.requests.clear();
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
        ASSERT_EQ(peer.requests.size(), 1) << c.what;
        EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WX"));
        EXPECT_EQ(peer.requests[0].header.name, QStringLiteral("AQS2004.VMR"));
        EXPECT_EQ(peer.requests[0].payload, QByteArray("Werte"));
    }

    // Remarks go with "WB"; the working directory's copy is what is sent.
    peer.requests.clear();
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command)}; };
    writeFile(QStringLiteral("B_032004@_ANL1.VMR"), "{\\rtf1}");
    EXPECT_TRUE(link->ArbeitsdateiSenden(QStringLiteral("B_032004@_ANL1.VMR"), {}, kDay, Dateiart::Bemerkungen).ok);
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WB"));
    EXPECT_EQ(peer.requests[0].payload, QByteArray("{\\rtf1}"));

    // A local copy that is missing is not sent, and that is no save either.
    peer.requests.clear();
    const Dateiergebnis fehlt = link->ArbeitsdateiSenden(QStringLiteral("FEHLT.TXT"));
    EXPECT_FALSE(fehlt.ok);
    EXPECT_EQ(fehlt.grund, QStringLiteral("Datei FEHLT.TXT wurde nicht gefunden !"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests.isEmpty());
}

TEST_F(LinkTest, DayRecordsFillCurrentAndPreviousDay)
{
    link->previousRecord = dayOf(kDay.addDays(-1));
    answer(QStringLiteral("DR"), {okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("0"))});
    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_EQ(link->recordNumber, 0);
    EXPECT_EQ(link->previousRecord, DayRecord()); // record 0 has no day before it

    const DayRecord prev = dayOf(kDay.addDays(-1), 3);
    answer(QStringLiteral("HR"), {okReply(QStringLiteral("HR"), prev.toBytes(), QStringLiteral("41"))});
    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("HR"), QStringLiteral("@_ANL1"), kDay.addDays(-1)));
    EXPECT_EQ(link->previousRecord, prev);
    EXPECT_EQ(link->recordNumber, 0);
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
        EXPECT_EQ(link->sendLogon(QStringLiteral("meier"), "pw"), c.ok);
        EXPECT_EQ(link->loggedIn(), c.ok);
        EXPECT_EQ(link->rightsLevel(), c.level) << "payload " << int(c.payload.at(0)) << " ok " << c.ok;
    }
    EXPECT_FALSE(link->requestFailed());
}

TEST_F(LinkTest, StoredResultsAndSubCommands)
{
    const QByteArray month(ServerLink::kMonthResultSize, '\x11');
    const QByteArray year(ServerLink::kAnnualRecordSize, '\x22');

    answer(QStringLiteral("RM"), {okReply(QStringLiteral("RM"), month, QStringLiteral("RM"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("RM"), QStringLiteral("@_ANL1"), QDate(2004, 3, 1)));
    EXPECT_EQ(link->lastSubCommand(), QStringLiteral("RM"));
    EXPECT_EQ(link->monthResult, month);

    answer(QStringLiteral("RM"), {okReply(QStringLiteral("RM"), {}, QStringLiteral("RL"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("RM"), QStringLiteral("@_ANL1"), QDate(2004, 4, 1)));
    EXPECT_EQ(link->lastSubCommand(), QStringLiteral("RL"));
    EXPECT_EQ(link->monthResult, month);

    answer(QStringLiteral("RM"), {okReply(QStringLiteral("RM"), QByteArray(100, '\1'), QStringLiteral("RM"))});
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("RM"), QStringLiteral("@_ANL1"), QDate(2004, 5, 1)));
    EXPECT_TRUE(log.has(QStringLiteral("Monatsbericht fehlerhaft !")));
    EXPECT_EQ(link->monthResult, month);

    answer(QStringLiteral("RJ"), {okReply(QStringLiteral("RJ"), year, QStringLiteral("RJ"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("RJ"), QStringLiteral("@_ANL1"), QDate(2004, 1, 1)));
    EXPECT_EQ(link->annualRecord, year);
    answer(QStringLiteral("RJ"), {okReply(QStringLiteral("RJ"), QByteArray(11131, '\1'), QStringLiteral("RJ"))});
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("RJ"), QStringLiteral("@_ANL1"), QDate(2003, 1, 1)));
    EXPECT_TRUE(log.has(QStringLiteral("Jahresbericht fehlerhaft !")));
    EXPECT_EQ(link->annualRecord, year);
}

TEST_F(LinkTest, RefusedReplies)
{
    auto refuse = [](const QString& cmd, const QByteArray& payload, const QString& why) {
        return wire::buildReply(cmd, QStringLiteral("@_ANL1"), false, payload, why);
    };
    // Without payload the explanation is an error: the request failed.
    answer(QStringLiteral("DR"), {refuse(QStringLiteral("DR"), {}, QStringLiteral("Kein Datensatz"))});
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(log.has(QStringLiteral("Kein Datensatz")));
    EXPECT_TRUE(link->lastReplyRefused());
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));

    // With a sound payload it is only noted.
    link->setTransferFile(QStringLiteral("LIMITS.INI"));
    answer(QStringLiteral("CX"), {refuse(QStringLiteral("CX"), "?", QStringLiteral("unbekannt"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("CX"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(link->lastReplyRefused());
    EXPECT_EQ(link->lastReplyStatus(), QStringLiteral("NO"));
    EXPECT_TRUE(log.has(QStringLiteral("Datei LIMITS.INI : unbekannt")));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("LIMITS.INI"))));

    answer(QStringLiteral("DE"), {refuse(QStringLiteral("DE"), "?", QStringLiteral("kein ONDAX"))});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DE"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(log.has(QStringLiteral("CliSocketDataComplete: Befehl DE --> kein ONDAX")));
}

// ---------------------------------------------------------------------------------------------
// Notices of the server

TEST_F(LinkTest, NoticeWhileWaitingDoesNotEndTheWait)
{
    link->setTransferFile(QStringLiteral("RECHTE.VMR"));
    peer.gapMs = 60;
    answer(QStringLiteral("CX"), {okReply(QStringLiteral("XX"), "Neue Daten", QStringLiteral("AKTU")),
                                  okReply(QStringLiteral("CX"), "Rechte")});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("CX"), QStringLiteral("@_ANL0"), kDay));
    // Returned only after its own reply: the file is there.
    EXPECT_EQ(readFile(QStringLiteral("RECHTE.VMR")), QByteArray("Rechte"));
    EXPECT_TRUE(link->newDataFlag);
    EXPECT_EQ(link->serverText(), QStringLiteral("Neue Daten"));
}

TEST_F(LinkTest, NoticeKindsSetTheirFlags)
{
    struct Case {
        const char* kind;
        bool ServerLink::*flag;
    } cases[] = {{"AKTU", &ServerLink::newDataFlag},
                 {"USER", &ServerLink::rightsChangedFlag},
                 {"DATE", &ServerLink::dateRangeChangedFlag},
                 {"HALLO", &ServerLink::messageWaitingFlag}};
    // A request first, so the connection exists for the peer to push on.
    answer(QStringLiteral("DW"), {okReply(QStringLiteral("DW"))});
    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    for (const Case& c : cases) {
        link->newDataFlag = link->rightsChangedFlag = link->dateRangeChangedFlag = link->messageWaitingFlag = false;
        const QString text = QStringLiteral("Text %1 \u00e4").arg(QString::fromLatin1(c.kind));
        peer.push(okReply(QStringLiteral("XX"), cp1252::encode(text), QString::fromLatin1(c.kind)));
        QTRY_COMPARE_WITH_TIMEOUT(link->serverText(), text, 2000);
        for (const Case& o : cases)
            EXPECT_EQ((*link).*(o.flag), o.flag == c.flag) << c.kind << " / " << o.kind;
    }
}

TEST_F(LinkTest, NoticeTimerActsWhenNoRequestRuns)
{
    link->messageWaitingFlag = true;
    link->newDataFlag = true;
    bool entryRunning = true;
    int refreshed = 0;
    link->canRefreshDay = [&] { return !entryRunning; };
    link->refreshDay = [&] { ++refreshed; };

    link->timer1Tick();
    EXPECT_FALSE(link->messageWaitingFlag);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Nachricht vom Server : ")));
    EXPECT_TRUE(link->newDataFlag); // a value is being entered: later
    EXPECT_EQ(refreshed, 0);

    entryRunning = false;
    link->timer1Tick();
    EXPECT_FALSE(link->newDataFlag);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Neue ONDAX-Daten wurden abgerufen.")));
}

TEST_F(LinkTest, FollowUpWaitsForTheRunningRequest)
{
    // The date-range notice falls due while a slow request waits; the timer tick in between
    // must neither send nor disturb it.
    link->dateRangeChangedFlag = true;
    peer.gapMs = 80;
    answer(QStringLiteral("DW"), {QByteArray(), okReply(QStringLiteral("DW"))});
    QTimer::singleShot(20, link.get(), [&] { link->timer1Tick(); });
    bool nested = true;
    QTimer::singleShot(30, link.get(), [&] { nested = link->ServerBefehl(QStringLiteral("DI"), QStringLiteral("@_ANL1"), kDay); });
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_FALSE(nested);
    EXPECT_TRUE(link->dateRangeChangedFlag);
    ASSERT_EQ(peer.requests.size(), 1);

    wire::DataInfo di;
    di.firstDay = wire::DataInfo::toDayNumber(QDate(2004, 1, 1));
    di.lastDay = wire::DataInfo::toDayNumber(QDate(2004, 6, 30));
    di.count = 182;
    answer(QStringLiteral("DI"), {okReply(QStringLiteral("DI"), di.encode())});
    link->timer1Tick();
    EXPECT_FALSE(link->dateRangeChangedFlag);
    EXPECT_EQ(link->lastDay(), QDate(2004, 6, 30));
}

// ---------------------------------------------------------------------------------------------
// The connection

TEST_F(LinkTest, RefusedConnectionFailsTheRequest)
{
    peer.stopListening();
    TcpIpSettings s = link->settings();
    {
        QTcpServer probe; // a port nobody listens on
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        s.port = probe.serverPort();
    }
    link->setSettings(s);
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(log.has(QStringLiteral("Tarolog-Server ist nicht aktiv ! Fehler #10061")));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Tarolog-Server ist nicht aktiv !")));
    EXPECT_EQ(link->lastConnectError(), 10061);

    prompt.messages.clear();
    link->setQuickStop(true);
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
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
        const auto conn = QObject::connect(link.get(), &ServerLink::statusText, [&](const QString& s) { status << s; });
        TcpIpSettings s = link->settings();
        std::optional<QTcpServer> nobody;
        if (c.answer == NoServer) {
            nobody.emplace();
            nobody->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            s.port = nobody->serverPort();
            nobody.reset(); // a port nobody listens on
        } else {
            s.port = peer.port();
        }
        link->close();
        link->setSettings(s);
        peer.handler = [&c](const wire::Frame& r) {
            return QList<QByteArray>{c.answer == Ok ? okReply(r.header.command)
                                                    : wire::buildReply(r.header.command, r.header.plant, false, {},
                                                                       QStringLiteral("Keine Rechte."))};
        };
        link->setQuickStop(c.quickStop);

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
        EXPECT_EQ(readFile(QStringLiteral("LIMITS.INI")), limits) << c.what;
    }
}

TEST_F(LinkTest, ConnectionClosedInTheMiddleOfAReplyFailsAtOnce)
{
    const QByteArray frame = okReply(QStringLiteral("DR"), dayOf(kDay).toBytes(), QStringLiteral("3"));
    peer.handler = [&](const wire::Frame&) -> QList<QByteArray> {
        QTimer::singleShot(30, &peer, [&] { peer.dropConnection(); });
        return {frame.left(500)};
    };
    EXPECT_FALSE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_TRUE(log.has(QStringLiteral("Verbindung mit  > 127.0.0.1 <  beendet !")));
    EXPECT_FALSE(log.has(QStringLiteral("Server antwortet nicht")));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Verbindung mit  > 127.0.0.1 <  beendet !")));

    // The next request connects again and is served whole.
    answer(QStringLiteral("DR"), {frame});
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay));
    EXPECT_EQ(peer.connections, 2);

    // Hanging up from this side is no news for the operator.
    prompt.messages.clear();
    link->close();
    EXPECT_FALSE(link->isConnected());
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(LinkTest, LoggedOnUserIsLoggedOnAgainAfterReconnect)
{
    const QByteArray pw = rechte::scramble("ALT") + rechte::kNewPasswordSeparator + rechte::scramble("NEU");
    peer.handler = [](const wire::Frame& r) {
        if (r.header.command == QLatin1String("PP"))
            return QList<QByteArray>{okReply(QStringLiteral("PP"), "\x02")};
        return QList<QByteArray>{okReply(r.header.command)};
    };
    ASSERT_TRUE(link->sendLogon(QStringLiteral("Meier"), pw));
    peer.dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isConnected(), 2000);

    peer.requests.clear();
    EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DW"), QStringLiteral("@_ANL1"), kDay));
    ASSERT_EQ(peer.requests.size(), 2);
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("PP"));
    EXPECT_EQ(peer.requests[0].header.name, QStringLiteral("MEIER"));
    EXPECT_EQ(peer.requests[0].payload, rechte::scramble("NEU")); // the changed password only
    EXPECT_EQ(peer.requests[1].header.command, QStringLiteral("DW"));
    EXPECT_TRUE(link->loggedIn());
    EXPECT_EQ(link->rightsLevel(), 2);
}

TEST_F(LinkTest, GarbageBeforeAReplyIsDroppedAndTheReplyStillTaken)
{
    QRandomGenerator rng(4711);
    auto noise = [&rng](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(rng.bounded(256));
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
        link->currentRecord.clear();
        answer(QStringLiteral("DR"), {junk, good});
        EXPECT_TRUE(link->ServerBefehl(QStringLiteral("DR"), QStringLiteral("@_ANL1"), kDay)) << what;
        EXPECT_EQ(link->currentRecord, dayOf(kDay)) << what;
    }
}
