// The server as a process: day change, crash durability, clean stop, its lock, and the admin
// commands that move data in and out.
#include "model/dayrecord.h"
#include "serverlink/serverlock.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString P1 = QStringLiteral("@_ANL1");

bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }

// A bare installation with one plant whose logbook begins `days` before `today`.
void install(ServerProcess& srv, const QDate& first)
{
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    const QString d = srv.dataDir();
    for (const char* n : {"/c", "/g", "/l"}) {
        QFile f(d + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(n) == "/c" ? QByteArray() : QByteArray("x")); // an empty catalogue is a valid one
    }
    const auto r = srv.runAdmin({"plant", "add", "Testwerk", "--catalogue", d + "/c", "--groups", d + "/g", "--limits",
                                 d + "/l", "--from", wire::formatDate(first)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

wire::DataInfo dataInfo(ServerClient& c)
{
    const auto r = c.request("DI", P1, QDate::currentDate());
    return r ? wire::DataInfo::decode(r->payload) : wire::DataInfo{};
}

TEST(ServerLifecycle, MidnightExtendsTheLogbookAndTellsTheWorkstations)
{
    ServerProcess srv;
    const QDate day(2031, 3, 31);
    srv.setToday(day);
    install(srv, day.addDays(-9));
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    auto info = dataInfo(c);
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.lastDay), day);
    EXPECT_EQ(info.count, 10);

    srv.setToday(day.addDays(1));
    const auto note = c.nextFrame(5000);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->header.command, "XX");
    EXPECT_EQ(note->header.name, "DATE");
    info = dataInfo(c);
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.lastDay), QDate(2031, 4, 1));
    EXPECT_EQ(info.count, 11);
    const auto dr = c.request("DR", P1, QDate(2031, 4, 1));
    ASSERT_TRUE(ok(dr));
    EXPECT_EQ(dr->header.name, "10");
    DayRecord rec;
    ASSERT_TRUE(rec.fromBytes(dr->payload));
    EXPECT_EQ(rec.date(), QDate(2031, 4, 1));
    EXPECT_TRUE(isMissing(rec.param(1)));

    // A server that was down over several days fills the gap when it starts.
    ASSERT_TRUE(srv.stop());
    srv.setToday(QDate(2031, 4, 5));
    ASSERT_TRUE(srv.start());
    ServerClient again;
    ASSERT_TRUE(again.connectTo(srv.port()));
    EXPECT_EQ(dataInfo(again).count, 15);
    EXPECT_TRUE(ok(again.request("DR", P1, QDate(2031, 4, 3))));
}

TEST(ServerLifecycle, KillRightAfterOkLosesNothing)
{
    ServerProcess srv;
    const QDate first = QDate::currentDate().addDays(-60);
    install(srv, first);
    ASSERT_TRUE(srv.start());
    {
        ServerClient c;
        ASSERT_TRUE(c.connectTo(srv.port()));
        ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
        for (int i = 0; i < 40; ++i) {
            DayRecord r;
            r.setDate(first.addDays(i));
            for (int p = 1; p <= 249; p += 7)
                r.setParam(p, i * 1000.0 + p + 0.125);
            ASSERT_TRUE(ok(c.request("DW", P1, first.addDays(i), r.toBytes())));
        }
        srv.kill();
    }
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    for (int i = 0; i < 40; ++i) {
        DayRecord r;
        ASSERT_TRUE(r.fromBytes(c.request("DR", P1, first.addDays(i))->payload));
        for (int p = 1; p <= 249; p += 7)
            ASSERT_EQ(r.param(p), i * 1000.0 + p + 0.125) << "day " << i << " parameter " << p;
    }
}

// Requests of several workstations that arrive together are committed together; each reply
// still means "on disk", a refused write among them changes nothing, and a reply arrives
// for each request of a connection in the order they were sent.
TEST(ServerLifecycle, WritesArrivingTogetherAreAllOnDiskWhenAnswered)
{
    ServerProcess srv;
    const QDate first = QDate::currentDate().addDays(-60);
    install(srv, first);
    ASSERT_TRUE(srv.start());
    constexpr int kClients = 6, kPerClient = 8;
    auto valueOf = [](int client, int i) { return client * 100.0 + i + 0.25; };
    auto dayOf = [&](int client, int i) { return first.addDays(client * kPerClient + i); };
    {
        std::vector<std::unique_ptr<ServerClient>> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.push_back(std::make_unique<ServerClient>());
            ASSERT_TRUE(clients.back()->connectTo(srv.port()));
            // The last one is not logged on: its writes must be refused and leave nothing.
            if (c + 1 < kClients)
                ASSERT_EQ(clients.back()->logon("agrclrv", "kiwam"), 1);
        }
        // Each connection sends all its writes at once, every connection before any reply is read.
        for (int c = 0; c < kClients; ++c) {
            QByteArray burst;
            for (int i = 0; i < kPerClient; ++i) {
                DayRecord r;
                r.setDate(dayOf(c, i));
                r.setParam(1, valueOf(c, i));
                burst += wire::buildRequest("DW", P1, dayOf(c, i), r.toBytes());
            }
            // A read of the first day written, behind the writes, sees the write before it.
            burst += wire::buildRequest("DR", P1, dayOf(c, 0));
            clients[c]->sendRaw(burst);
        }
        for (int c = 0; c < kClients; ++c) {
            const bool expectOk = c + 1 < kClients;
            for (int i = 0; i < kPerClient; ++i) {
                const auto f = clients[c]->nextFrame(10000);
                ASSERT_TRUE(f.has_value()) << "client " << c << " write " << i;
                EXPECT_EQ(f->header.command, QLatin1String("DW"));
                EXPECT_EQ(f->header.status == QLatin1String("OK"), expectOk) << "client " << c << " write " << i;
            }
            const auto read = clients[c]->nextFrame(10000);
            ASSERT_TRUE(ok(read)) << "client " << c;
            DayRecord r;
            ASSERT_TRUE(r.fromBytes(read->payload));
            EXPECT_EQ(r.param(1), expectOk ? valueOf(c, 0) : kMissing) << "client " << c;
        }
        srv.kill();
    }
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    for (int cl = 0; cl < kClients; ++cl)
        for (int i = 0; i < kPerClient; ++i) {
            DayRecord r;
            ASSERT_TRUE(r.fromBytes(c.request("DR", P1, dayOf(cl, i))->payload));
            EXPECT_EQ(r.param(1), cl + 1 < kClients ? valueOf(cl, i) : kMissing) << "client " << cl << " day " << i;
        }
}

TEST(ServerLifecycle, HoldsTheLockWhileServingAndStopsCleanlyOnSigterm)
{
    ServerProcess srv;
    install(srv, QDate::currentDate().addDays(-3));
    // Password hashes live there: nobody but the owner may look into the data directory.
    const auto others = QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(srv.dataDir()).permissions() & others);
    EXPECT_FALSE(QFileInfo(srv.dataDir() + "/vazaduvizozid.ini").permissions() & others);
    ASSERT_TRUE(srv.start());
    EXPECT_TRUE(serverlock::isHeld(srv.port()));
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    EXPECT_TRUE(srv.stop());
    EXPECT_TRUE(c.waitClosed());
    EXPECT_FALSE(serverlock::isHeld(srv.port()));
    EXPECT_TRUE(QFile::exists(srv.dataDir() + "/vazaduvizozid.log"));
}

// A directory made by hand, or files left by an earlier version, are narrowed as well: the
// database holds password hashes and every plant's data.
TEST(ServerLifecycle, DataDirectoryAndDatabaseArePrivateAlsoWhenTheyExisted)
{
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    ServerProcess srv;
    const QString dir = srv.dataDir();
    ASSERT_TRUE(QDir().mkpath(dir));
    auto expectPrivate = [&](const char* when) {
        EXPECT_FALSE(QFileInfo(dir).permissions() & others) << when << ": directory";
        int files = 0;
        for (const QString& n : QDir(dir).entryList({"tarolog.db*"}, QDir::Files)) {
            ++files;
            EXPECT_FALSE(QFileInfo(dir + "/" + n).permissions() & others) << when << ": " << n.toStdString();
        }
        EXPECT_GT(files, 0) << when;
    };
    struct Step {
        const char* when;
        std::function<bool()> run;
    };
    const Step steps[] = {
        {"serving from an existing, open directory", [&] { return srv.start(); }},
        {"admin command in an open directory with an open database",
         [&] { return srv.runAdmin({"plant", "list"}).exitCode == 0; }},
        {"restart over an open database", [&] { return srv.restart(); }},
    };
    for (const Step& s : steps) {
        QFile::setPermissions(dir, open);
        for (const QString& n : QDir(dir).entryList({"tarolog.db*"}, QDir::Files))
            QFile::setPermissions(dir + "/" + n, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ASSERT_TRUE(s.run()) << s.when;
        expectPrivate(s.when);
        if (srv.running())
            ASSERT_TRUE(srv.stop());
    }
}

TEST(ServerLifecycle, ImportExportLockAndBackupWorkBesideARunningServer)
{
    ServerProcess srv;
    const QDate first(2030, 1, 10);
    srv.setToday(QDate(2030, 2, 28));
    install(srv, first);
    ASSERT_TRUE(srv.start());
    const QString dir = srv.dataDir();

    // Older data than the logbook holds extends it backwards.
    QFile csv(dir + "/in.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Datum;1;2;249\r\n"
              "05.01.2030;1;1234,5;\r\n"
              "11.01.2030;3;-0,25;7\r\n"
              "12.01.2030;;;\r\n");
    csv.close();
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    ASSERT_TRUE(ok(c.request("DI", P1, QDate::currentDate())));
    auto r = srv.runAdmin({"import", "--plant", "1", dir + "/in.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The range grew and the values changed: both reach the workstation.
    QStringList names;
    for (int i = 0; i < 2; ++i)
        if (const auto n = c.nextFrame(5000))
            names << n->header.name;
    EXPECT_EQ(names, (QStringList{"DATE", "AKTU"}));
    EXPECT_EQ(wire::DataInfo::fromDayNumber(dataInfo(c).firstDay), QDate(2030, 1, 5));
    DayRecord d;
    ASSERT_TRUE(d.fromBytes(c.request("DR", P1, QDate(2030, 1, 11))->payload));
    EXPECT_EQ(d.param(2), -0.25);
    EXPECT_EQ(d.param(249), 7.0);

    struct Bad {
        const char* what;
        QByteArray csv;
    };
    const Bad bad[] = {
        {"parameter 250", "Datum;250\r\n11.01.2030;1\r\n"},
        {"no number", "Datum;1\r\n11.01.2030;abc\r\n"},
        {"bad date", "Datum;1\r\n31.02.2030;1\r\n"},
        {"future day", "Datum;1\r\n01.03.2030;1\r\n"},
        {"date twice", "Datum;1\r\n11.01.2030;1\r\n11.01.2030;2\r\n"},
    };
    for (const Bad& b : bad) {
        QFile f(dir + "/bad.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b.csv);
        f.close();
        r = srv.runAdmin({"import", "--plant", "1", dir + "/bad.csv"});
        EXPECT_EQ(r.exitCode, 1) << b.what;
        EXPECT_TRUE(r.err.startsWith("Fehler")) << b.what;
    }
    ASSERT_TRUE(d.fromBytes(c.request("DR", P1, QDate(2030, 1, 11))->payload));
    EXPECT_EQ(d.param(1), 3.0) << "a refused import changed data";

    r = srv.runAdmin({"export", "--plant", "1", "--from", "05.01.2030", "--to", "11.01.2030", dir + "/out.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile out(dir + "/out.csv");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = out.readAll().split('\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith("Datum;1;2;3;"));
    EXPECT_TRUE(lines[1].startsWith("05.01.2030;1;1234,5;;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[7].startsWith("11.01.2030;3;-0,25;;")) << lines[7].toStdString();
    EXPECT_TRUE(lines[7].trimmed().endsWith(";7"));

    // Export and import again must give back every value to the last bit, computed ones included.
    const double computed = 0.1 + 0.2;
    auto importText = [&](const QByteArray& text) {
        QFile f(dir + "/rt_in.csv");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        return srv.runAdmin({"import", "--plant", "1", f.fileName()}).exitCode;
    };
    ASSERT_EQ(importText("Datum;3\r\n12.01.2030;0,30000000000000004\r\n"), 0);
    ASSERT_EQ(srv.runAdmin({"export", "--plant", "1", "--from", "12.01.2030", "--to", "12.01.2030", dir + "/rt.csv"}).exitCode, 0);
    ASSERT_EQ(importText("Datum;3\r\n12.01.2030;0\r\n"), 0);
    ASSERT_EQ(srv.runAdmin({"import", "--plant", "1", dir + "/rt.csv"}).exitCode, 0);
    ASSERT_TRUE(d.fromBytes(c.request("DR", P1, QDate(2030, 1, 12))->payload));
    EXPECT_EQ(d.param(3), computed);

    // A locked day refuses the import as a whole.
    ASSERT_EQ(srv.runAdmin({"lock", "--plant", "1", "--until", "11.01.2030"}).exitCode, 0);
    r = srv.runAdmin({"import", "--plant", "1", dir + "/in.csv"});
    EXPECT_EQ(r.exitCode, 1);

    // A backup onto the live database would destroy it.
    EXPECT_EQ(srv.runAdmin({"backup", dir + "/tarolog.db"}).exitCode, 1);
    EXPECT_TRUE(ok(c.request("DR", P1, QDate(2030, 1, 11))));
    r = srv.runAdmin({"backup", dir + "/copy.db"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir + "/copy.db").constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM days WHERE plant = 1", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), QDate(2030, 1, 5).daysTo(QDate(2030, 2, 28)) + 1);
    sqlite3_finalize(st);
    sqlite3_close(db);

    const auto users = srv.runAdmin({"user", "list"});
    EXPECT_EQ(users.out, "AGRCLRV\t1\n");
    EXPECT_EQ(srv.runAdmin({"user", "add", "X", "5"}, "abc\n").exitCode, 1);
    EXPECT_EQ(srv.runAdmin({"user", "add", "X", "2"}, "a\n").exitCode, 1) << "one-character password";
    EXPECT_EQ(srv.runAdmin({"bogus"}).exitCode, 2);

    // What a workstation cannot take in one reply never gets in: it would cost every connected
    // workstation its connection (notice) or make the file unreadable (file).
    EXPECT_EQ(srv.runAdmin({"message", QString(wire::kMaxReplyPayload + 1, QLatin1Char('x'))}).exitCode, 1);
    QFile big(dir + "/big.vmr");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(wire::kMaxReplyPayload + 1, 'x'));
    big.close();
    EXPECT_EQ(srv.runAdmin({"file", "put", "--plant", "1", "GROSS.VMR", big.fileName()}).exitCode, 1);
    EXPECT_EQ(c.request("CX", P1, QDate::currentDate(), {}, "GROSS.VMR")->payload.size(), 0);
}

TEST(ServerLifecycle, DefaultAdministratorComesFromTheSettings)
{
    ServerProcess srv;
    QDir().mkpath(srv.dataDir());
    QFile ini(srv.dataDir() + "/vazaduvizozid.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Verwaltung]\r\nStandardbenutzer=werkleiter\r\nStandardkennwort=start99\r\n");
    ini.close();
    install(srv, QDate::currentDate());
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    EXPECT_EQ(c.logon("agrclrv", "kiwam"), 0);
    EXPECT_EQ(c.logon("werkleiter", "start99"), 1);
}

} // namespace
