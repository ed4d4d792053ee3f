// The data server against what an unlucky network and a hostile client do: requests cut right
// behind another, places held by readers, writes meant to fill the disk, guessed and recorded
// log-ons, selection names nobody can mean. Against the real binary over loopback.
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "protocol/rechte.h"
#include "support/server_process.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString P1 = QStringLiteral("@_ANL1");

bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }
bool refused(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("NO"); }

class Security : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        srv = new ServerProcess;
        first = srv->installTestPlant("Anfragezeit=4\r\nAlteAnmeldung=0\r\n");
        ASSERT_TRUE(first.isValid());
        ASSERT_TRUE(srv->start());
    }
    static void TearDownTestSuite()
    {
        delete srv;
        srv = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(c.connectTo(srv->port())); }

    static inline ServerProcess* srv = nullptr;
    static inline QDate first;
    ServerClient c;
};

} // namespace

// A request written right behind another may reach the server with only its first bytes; the rest
// follows later. Cuts inside the start magic (1 … 4 bytes) used to close the connection.
TEST_F(Security, ARequestCutRightBehindAnotherIsAnswered)
{
    const QByteArray di = wire::buildRequest("DI", P1, QDate::currentDate());
    const QByteArray dr = wire::buildRequest("DR", P1, first.addDays(3));
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 40, 92, 93}) {
        SCOPED_TRACE(k);
        ServerClient w;
        ASSERT_TRUE(w.connectTo(srv->port()));
        w.sendRaw(di + dr.left(k));
        QThread::msleep(300);
        w.sendRaw(dr.mid(k));
        const auto a = w.nextFrame(), b = w.nextFrame();
        ASSERT_TRUE(ok(a));
        EXPECT_EQ(a->header.command, "DI");
        ASSERT_TRUE(ok(b)) << "the second request was lost";
        EXPECT_EQ(b->header.command, "DR");
    }
}

// Readers that never log on may hold every place, but not against a workstation from elsewhere:
// an address beyond its share gives up its oldest anonymous place to a newcomer, and the
// readers' own reconnects push out their own connections, not the newcomer's.
TEST(SecurityPlaces, ReadersFromOneAddressCannotKeepANewWorkstationOut)
{
    ServerProcess srv;
    const QDate first = srv.installTestPlant("MaxVerbindungen=64\r\n");
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(srv.start());
    std::vector<std::unique_ptr<ServerClient>> readers;
    for (int i = 0; i < 64; ++i) {
        readers.push_back(std::make_unique<ServerClient>());
        ASSERT_TRUE(readers.back()->connectTo(srv.port(), 5000, "127.0.0.2"));
        ASSERT_TRUE(ok(readers.back()->request("DR", P1, first.addDays(i % 20)))) << i;
    }
    ServerClient workstation;
    ASSERT_TRUE(workstation.connectTo(srv.port(), 5000, "127.0.0.3"));
    EXPECT_TRUE(ok(workstation.request("DR", P1, first.addDays(1), {}, {}, 1000))) << "the workstation did not get in";
    EXPECT_TRUE(readers.front()->waitClosed(2000)) << "the oldest reader of the crowded address should have gone";

    ServerClient again;
    ASSERT_TRUE(again.connectTo(srv.port(), 5000, "127.0.0.2"));
    EXPECT_TRUE(ok(again.request("DR", P1, first, {}, {}, 2000)));
    EXPECT_TRUE(ok(workstation.request("DI", P1, QDate::currentDate(), {}, {}, 2000)))
        << "a reader's reconnect took the workstation's place";
}

// Remarks and results only for months and years the logbook spans (and the running one), files
// only under the names the windows write and no bigger than their kind: each of these is refused
// and leaves nothing behind.
TEST_F(Security, WritesBeyondWhatTheLogbookHoldsAreRefusedAndStoreNothing)
{
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    const QDate today = QDate::currentDate();
    const QDate before(first.addMonths(-1).year(), first.addMonths(-1).month(), 1);
    const QDate after = QDate(today.year(), today.month(), 1).addMonths(1);
    const QDate inSpan(first.year(), first.month(), 1);
    auto remarksName = [](const QDate& m) {
        return QStringLiteral("B_%1%2@_ANL1.VMR").arg(m.month(), 2, 10, QLatin1Char('0')).arg(m.year());
    };
    struct Case {
        const char* what;
        const char* cmd;
        QDate date;
        QString name;
        QByteArray payload;
        const char* readCmd; // how to see what is stored
        QDate readDate;
        QString readName;
    };
    const QByteArray rtf("{\\rtf1 x}");
    const QByteArray month(11881, '\0'), year(11132, '\0');
    const Case cases[] = {
        {"remarks for 12/9999", "WB", QDate(9999, 12, 1), {}, rtf, "RB", QDate(9999, 12, 1), {}},
        {"remarks for 12/1899", "WB", QDate(1899, 12, 1), {}, rtf, "RB", QDate(1899, 12, 1), {}},
        {"remarks before the logbook", "WB", before, {}, rtf, "RB", before, {}},
        {"remarks after the running month", "WB", after, {}, rtf, "RB", after, {}},
        {"remarks too big", "WB", inSpan, {}, QByteArray(48001, 'x'), "RB", inSpan, {}},
        {"month result for the year 1000", "WM", QDate(1000, 1, 1), {}, month, "RM", QDate(1000, 1, 1), {}},
        {"month result before the logbook", "WM", before, {}, month, "RM", before, {}},
        {"month result after the running month", "WM", after, {}, month, "RM", after, {}},
        {"month result too big", "WM", inSpan, {}, month + '\0', "RM", inSpan, {}},
        {"annual record for the year 1000", "WJ", QDate(1000, 1, 1), {}, year, "RJ", QDate(1000, 1, 1), {}},
        {"annual record before the logbook", "WJ", QDate(first.year() - 1, 1, 1), {}, year, "RJ",
         QDate(first.year() - 1, 1, 1), {}},
        {"annual record after the running year", "WJ", QDate(today.year() + 1, 1, 1), {}, year, "RJ",
         QDate(today.year() + 1, 1, 1), {}},
        {"annual record too big", "WJ", inSpan, {}, year + '\0', "RJ", inSpan, {}},
        {"a name that only begins with AQS", "WX", today, "AQSX.VMR", "x", "CX", today, "AQSX.VMR"},
        {"an AQS remark beyond the six comparisons", "WX", today, "AQS2024_7.TXT", "x", "CX", today, "AQS2024_7.TXT"},
        {"an AQS year of two digits", "WX", today, "AQS32_24.VMR", "x", "CX", today, "AQS32_24.VMR"},
        {"an AQS record too big", "WX", today, "AQS32_2024.VMR", QByteArray(649, 'x'), "CX", today, "AQS32_2024.VMR"},
        {"an AQS remark too big", "WX", today, "AQS2024_1.TXT", QByteArray(16001, 'x'), "CX", today, "AQS2024_1.TXT"},
        {"limits too big", "WX", today, "LIMITS.INI", QByteArray(32001, 'x'), "CX", today, "LIMITS.INI"},
        {"month text of the year 1000", "WX", today, "MOTXT_1_1000.txt", "x", "CX", today, "MOTXT_1_1000.txt"},
        {"month text after the running month", "WX", today,
         QStringLiteral("MOTXT_%1_%2.txt").arg(after.month()).arg(after.year()), "x", "CX", today,
         QStringLiteral("MOTXT_%1_%2.txt").arg(after.month()).arg(after.year())},
        {"remarks by name for 12/1899", "WX", today, "B_121899@_ANL1.VMR", rtf, "CX", today, "B_121899@_ANL1.VMR"},
        {"remarks by name too big", "WX", today, remarksName(today), QByteArray(48001, 'x'), "CX", today,
         remarksName(today)},
        {"a name no window writes", "WX", today, "Notiz.txt", "x", "CX", today, "Notiz.txt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto before = c.request(k.readCmd, P1, k.readDate, {}, k.readName);
        ASSERT_TRUE(ok(before));
        const auto r = c.request(k.cmd, P1, k.date, k.payload, k.name);
        EXPECT_TRUE(refused(r)) << (r ? r->header.name.toStdString() : "no reply");
        const auto after = c.request(k.readCmd, P1, k.readDate, {}, k.readName);
        ASSERT_TRUE(ok(after));
        EXPECT_EQ(after->payload, before->payload) << "a refused write changed what is stored";
    }
    // The running month and the logbook's first month are taken.
    EXPECT_TRUE(ok(c.request("WB", P1, today, rtf)));
    EXPECT_TRUE(ok(c.request("WM", P1, inSpan, month)));
    EXPECT_TRUE(ok(c.request("WJ", P1, today, year)));
}

// However the names are chosen, a plant's files stop at its share of the disk, with a reason in
// German; a file that is replaced is measured against the rest.
TEST(SecurityQuota, APlantsFilesStopAtItsShareWithAGermanReason)
{
    ServerProcess srv;
    ASSERT_TRUE(srv.installTestPlant("MBJeAnlage=1\r\n").isValid());
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    const QByteArray remark(16000, 'r');
    std::optional<wire::Frame> r;
    QString name, lastStored;
    int stored = 0;
    for (int i = 0; i < 100; ++i) {
        name = QStringLiteral("AQS%1_%2.TXT").arg(2000 + i / 6).arg(1 + i % 6);
        r = c.request("WX", P1, QDate::currentDate(), remark, name);
        if (!ok(r))
            break;
        lastStored = name;
        ++stored;
    }
    ASSERT_TRUE(refused(r));
    EXPECT_EQ(r->header.name, "Dateiablage der Anlage voll.");
    EXPECT_GE(stored, 60); // 1 MB of 16,000-byte files, beside the plant's own files
    EXPECT_LE(stored, 66);
    EXPECT_TRUE(c.request("CX", P1, QDate::currentDate(), {}, name)->payload.isEmpty());
    EXPECT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), QByteArray(16000, 's'), lastStored)))
        << "replacing a stored file of the same size was refused";
    EXPECT_TRUE(srv.log().contains("Dateiablage voll"));
}

// Guessing is slowed per account and per address, reported to the log and to the logged-on
// administrators, and never keeps the rightful user out.
TEST(SecurityLogon, RepeatedWrongPasswordsSlowDownAndAreReportedWhileTheRightOneGetsIn)
{
    ServerProcess srv;
    ASSERT_TRUE(srv.installTestPlant("Anmeldepause=200\r\nAnmeldepauseHoechstens=1600\r\n").isValid());
    ASSERT_EQ(srv.runAdmin({"user", "add", "MEIER", "3"}, "richtig123\n").exitCode, 0);
    ASSERT_TRUE(srv.start());
    ServerClient admin, shift;
    ASSERT_TRUE(admin.connectTo(srv.port()) && shift.connectTo(srv.port()));
    ASSERT_EQ(admin.logon("chef", "pw123456"), 1);
    ASSERT_EQ(shift.logon("schicht", "pw123456"), 3);

    // Each guess on a connection of its own, as a guesser that reconnects does.
    std::vector<qint64> took;
    for (int i = 0; i < 6; ++i) {
        ServerClient guess;
        ASSERT_TRUE(guess.connectTo(srv.port(), 5000, "127.0.0.5"));
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(guess.logon("meier", QStringLiteral("falsch%1").arg(i)), 0);
        took.push_back(t.elapsed());
    }
    // After five failures the account waits the ceiling (1.6 s) from the last one, of which the
    // held reply took 0.2 s.
    EXPECT_GE(took.back(), 1200) << "the sixth guess was not slowed";
    EXPECT_GT(took.back(), took.front() + 800);

    const auto n = admin.nextNotice("ANMELDUNG", 5000);
    ASSERT_TRUE(n) << "no notice to the logged-on administrator";
    EXPECT_TRUE(cp1252::decode(n->payload).contains("MEIER"));
    EXPECT_FALSE(shift.nextNotice("ANMELDUNG", 300)) << "a level-3 user was told";
    EXPECT_TRUE(srv.log().contains("Wiederholt falsche Anmeldungen: 5 Fehlversuche für Benutzer MEIER"));

    ServerClient rightful;
    ASSERT_TRUE(rightful.connectTo(srv.port(), 5000, "127.0.0.6"));
    EXPECT_EQ(rightful.logon("meier", "richtig123"), 3) << "the right password was kept out";

    // An address that keeps failing, each time with another name, waits as well.
    for (int i = 0; i < 8; ++i) {
        ServerClient guess;
        ASSERT_TRUE(guess.connectTo(srv.port(), 5000, "127.0.0.7"));
        EXPECT_EQ(guess.logon(QStringLiteral("NAME%1").arg(i), "falsch12"), 0);
    }
    ServerClient next;
    ASSERT_TRUE(next.connectTo(srv.port(), 5000, "127.0.0.7"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(next.logon("schicht", "pw123456"), 3) << "a colleague at that address was kept out";
    EXPECT_GE(t.elapsed(), 500) << "the address's failures did not slow its next log-on";
    EXPECT_FALSE(srv.log().contains("richtig123"));
}

// A log-on recorded on the wire is of no use: its one-time value is spent, and only the server
// can open it. The old log-on without one is refused unless the administrator allows it.
TEST_F(Security, ARecordedLogOnCannotBeSentAgain)
{
    QByteArray recorded;
    const auto accepted = c.sealedLogon("CHEF", rechte::scramble("PW123456"), P1, &recorded);
    ASSERT_TRUE(ok(accepted));
    EXPECT_EQ(accepted->payload, QByteArray(1, '\1'));
    EXPECT_FALSE(recorded.contains("PW123456"));

    const QDate d = QDate::currentDate();
    struct Case {
        const char* what;
        bool freshChallenge; // the replaying connection asked for a value of its own first
        bool sameConnection;
    };
    for (const Case& k : {Case{"on a new connection", false, false}, Case{"after asking for a value", true, false},
                          Case{"again on the first connection", false, true}}) {
        SCOPED_TRACE(k.what);
        ServerClient other;
        ServerClient& w = k.sameConnection ? c : other;
        if (!k.sameConnection)
            ASSERT_TRUE(other.connectTo(srv->port()));
        if (k.freshChallenge)
            ASSERT_TRUE(ok(w.request("AN", P1, d)));
        w.sendRaw(recorded);
        const auto r = w.nextFrame(10000);
        ASSERT_TRUE(refused(r));
        EXPECT_EQ(r->header.name, "Anmeldung ungültig oder wiederholt.");
        EXPECT_EQ(w.request("WB", P1, d, "{\\rtf1 fremd}")->header.name, "Nicht angemeldet.");
    }

    ServerClient old;
    ASSERT_TRUE(old.connectTo(srv->port()));
    const auto pp = old.request("PP", P1, d, rechte::scramble("PW123456"), "CHEF");
    ASSERT_TRUE(refused(pp));
    EXPECT_EQ(pp->header.name, "Anmeldung ohne Einmalwert abgeschaltet.");
}

TEST(SecurityLogon, OldWorkstationsLogOnWhereTheAdministratorAllowsIt)
{
    ServerProcess srv;
    ASSERT_TRUE(srv.installTestPlant("AlteAnmeldung=1\r\n").isValid());
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    const auto pp = c.request("PP", P1, QDate::currentDate(), rechte::scramble("PW123456"), "CHEF", 20000);
    ASSERT_TRUE(ok(pp));
    EXPECT_EQ(pp->payload, QByteArray(1, '\1'));
}

// Names a list shows as blank, a drive letter, bytes Windows-1252 leaves undefined.
TEST_F(Security, SelectionNamesThatCannotBeMeantAreRefused)
{
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    const QByteArray marks(253, '\1');
    ASSERT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), marks, "Gut.CxP")));
    const QByteArray list = c.request("C1", P1, QDate::currentDate())->payload;
    const QString selection = QStringLiteral("Unzulässiger Auswahlname."), file = QStringLiteral("Unzulässiger Dateiname.");
    const std::pair<QString, QString> bad[] = {
        {" .CxP", selection},        {"C:x.CxP", selection},     {" Zulauf.CxP", selection}, {"Zulauf .CxP", selection},
        {"a<b.CxP", selection},      {"a|b.CxP", selection},     {"a?b.CxP", selection},     {"a*b.CxP", selection},
        {"a\"b.CxP", selection},
        // Undefined in Windows-1252, they arrive as control characters: no file name at all.
        {"x" + QString(QChar(0x81)) + "y.CxP", file}, {"x" + QString(QChar(0x8D)) + "y.CxP", file},
    };
    for (const auto& [n, reason] : bad) {
        SCOPED_TRACE(n.toStdString());
        const auto r = c.request("WX", P1, QDate::currentDate(), marks, n);
        ASSERT_TRUE(refused(r));
        EXPECT_EQ(r->header.name, reason);
        EXPECT_TRUE(refused(c.request("AU", P1, QDate::currentDate(), cp1252::encode(n), "Gut.CxP")));
    }
    EXPECT_EQ(c.request("C1", P1, QDate::currentDate())->payload, list);
    EXPECT_TRUE(ok(c.request("CX", P1, QDate::currentDate(), {}, "Gut.CxP")));
}

// Deleting or renaming a selection takes it from every workstation of the plant: level 3 may
// (the right "Auswahlen löschen/umbenennen" of a new installation), a reader may not.
TEST_F(Security, OnlyUsersWithTheRightDeleteOrRenameSelections)
{
    const QByteArray marks(253, '\1');
    ASSERT_EQ(c.logon("leser", "pw123456"), 4);
    ASSERT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), marks, "Ordnen.CxP")));
    for (const char* cmd : {"AL", "AU"}) {
        const auto r = c.request(cmd, P1, QDate::currentDate(), cmd == std::string("AU") ? "Neu.CxP" : "", "Ordnen.CxP");
        ASSERT_TRUE(refused(r)) << cmd;
        EXPECT_EQ(r->header.name, "Sie haben keine ausreichenden Rechte !") << cmd;
    }
    EXPECT_EQ(c.request("CX", P1, QDate::currentDate(), {}, "Ordnen.CxP")->payload, marks);

    ASSERT_EQ(c.logon("schicht", "pw123456"), 3);
    EXPECT_TRUE(ok(c.request("AU", P1, QDate::currentDate(), "Geordnet.CxP", "Ordnen.CxP")));
    EXPECT_TRUE(ok(c.request("AL", P1, QDate::currentDate(), {}, "Geordnet.CxP")));
    EXPECT_TRUE(c.request("CX", P1, QDate::currentDate(), {}, "Geordnet.CxP")->payload.isEmpty());

    rechte::RightsTable t;
    ASSERT_TRUE(rechte::readFile(c.request("CX", QStringLiteral("@_ANL0"), QDate::currentDate(), {}, "RECHTE.VMR")->payload, t).ok);
    EXPECT_EQ(t.entries[rechte::AuswahlenVerwalten - 1].name, QString::fromUtf8(rechte::kAuswahlenVerwaltenName));
    EXPECT_EQ(t.level(rechte::AuswahlenVerwalten), 3);
}
