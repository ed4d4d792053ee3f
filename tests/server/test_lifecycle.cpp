// The server as a process: day change, crash durability, clean stop, its lock, and the admin
// commands that move data in and out.
#include "protocol/rechte.h"
#include "model/dayrecord.h"
#include "protocol/serverlock.h"
#include "support/server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Passed as the plant of every request in this file.
const QString P1 = QStringLiteral("@_ANL1");

// A reply that arrived with status OK; an empty optional or a NO both give false.
bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }

// A bare installation with one plant whose logbook begins `days` before `today`.
void install(ServerProcess& srv, const QDate& first)
{
    // init lays out an installation without plants; the plant is added afterwards so each test
    // chooses its first day.
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    const QString d = srv.dataDir();
    // Three files for the plant: an empty one for --catalogue, and one-byte files for --groups and
    // --limits.
    for (const char* n : {"/c", "/g", "/l"}) {
        QFile f(d + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(n) == "/c" ? QByteArray() : QByteArray("x")); // an empty catalogue is a valid one
    }
    // --from sets the logbook's first day; a refusal fails the test with the command's error text.
    const auto r = srv.runAdmin({"plant", "add", "Testwerk", "--catalogue", d + "/c", "--groups", d + "/g", "--limits",
                                 d + "/l", "--from", wire::formatDate(first)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// Asks DI for the logbook's range and count. With no reply a default DataInfo is returned, and the
// caller's comparisons then fail.
wire::DataInfo dataInfo(ServerClient& c)
{
    const auto r = c.request("DI", P1, QDate::currentDate());
    return r ? wire::DataInfo::decode(r->payload) : wire::DataInfo{};
}

TEST(ServerLifecycle, MidnightExtendsTheLogbookAndTellsTheWorkstations)
{
    ServerProcess srv;
    // Today is set before install, so the logbook runs from nine days earlier through this day:
    // ten days.
    const QDate day(2031, 3, 31);
    srv.setToday(day);
    install(srv, day.addDays(-9));
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    auto info = dataInfo(c);
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.lastDay), day);
    EXPECT_EQ(info.count, 10);

    // Moving today on while the server runs must make it push an unsolicited XX frame named DATE
    // within five seconds.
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
    // The added day exists but holds no values: element 1 is missing.
    EXPECT_TRUE(isMissing(rec.param(1)));

    // A server that was down over several days fills the gap when it starts.
    ASSERT_TRUE(srv.stop());
    srv.setToday(QDate(2031, 4, 5));
    ASSERT_TRUE(srv.start());
    ServerClient again;
    ASSERT_TRUE(again.connectTo(srv.port()));
    // The eleven days held at the stop, plus the four up to the new today while it was down, make
    // 15.
    EXPECT_EQ(dataInfo(again).count, 15);
    // A day inside the gap can be read.
    EXPECT_TRUE(ok(again.request("DR", P1, QDate(2031, 4, 3))));
}

TEST(ServerLifecycle, KillRightAfterOkLosesNothing)
{
    ServerProcess srv;
    // Sixty days back, so all 40 written days lie inside the logbook.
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
            // Elements 1, 8, 15 and so on up to 246. Values end in .125, an exact binary fraction,
            // so comparing the doubles exactly is valid after the round trip.
            for (int p = 1; p <= 249; p += 7)
                r.setParam(p, i * 1000.0 + p + 0.125);
            ASSERT_TRUE(ok(c.request("DW", P1, first.addDays(i), r.toBytes())));
        }
        // Killed right after the last OK, with no chance to flush on exit.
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
    // Six connections with eight writes each; the last connection is not logged on.
    constexpr int kClients = 6, kPerClient = 8;
    // Each client owns eight days of its own. Client 2, write 3 writes 203.25 on the day 2 * 8 + 3
    // = 19 after the first.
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
            // All writes and the trailing read go out in one sendRaw, so the server finds them
            // queued together.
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
        // Replies are read only after every connection has sent, so the server has the whole load
        // at once.
        for (int c = 0; c < kClients; ++c) {
            const bool expectOk = c + 1 < kClients;
            for (int i = 0; i < kPerClient; ++i) {
                // Replies of one connection must come in sending order: eight DW replies, then the
                // DR.
                const auto f = clients[c]->nextFrame(10000);
                ASSERT_TRUE(f.has_value()) << "client " << c << " write " << i;
                EXPECT_EQ(f->header.command, QLatin1String("DW"));
                // Every write of a logged-on client is OK, and every write of the last client is
                // refused.
                EXPECT_EQ(f->header.status == QLatin1String("OK"), expectOk) << "client " << c << " write " << i;
            }
            const auto read = clients[c]->nextFrame(10000);
            ASSERT_TRUE(ok(read)) << "client " << c;
            DayRecord r;
            ASSERT_TRUE(r.fromBytes(read->payload));
            // The refused client's day stays empty.
            EXPECT_EQ(r.param(1), expectOk ? valueOf(c, 0) : kMissing) << "client " << c;
        }
        // Killed right after the replies were read, so OK must already have meant committed.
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
    // While serving, the lock for this port is held.
    EXPECT_TRUE(serverlock::isHeld(srv.port()));
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    // A clean stop closes open connections, releases the lock and leaves the log file behind.
    EXPECT_TRUE(srv.stop());
    EXPECT_TRUE(c.waitClosed());
    EXPECT_FALSE(serverlock::isHeld(srv.port()));
    EXPECT_TRUE(QFile::exists(srv.dataDir() + "/vazaduvizozid.log"));
}

// A directory made by hand, or files left by an earlier version, are narrowed as well: the
// database holds password hashes and every plant's data.
TEST(ServerLifecycle, DataDirectoryAndDatabaseArePrivateAlsoWhenTheyExisted)
{
    // Owner gets full rights, group and others read and execute. This opened-up mode is reapplied
    // before each step.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // Any group or other bit, write included.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    ServerProcess srv;
    const QString dir = srv.dataDir();
    ASSERT_TRUE(QDir().mkpath(dir));
    // Checks the directory and every tarolog.db* file, side files included, and requires at least
    // one such file to exist.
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
    // Before each step the directory and the database files are opened up again, so each step must
    // narrow them itself.
    for (const Step& s : steps) {
        QFile::setPermissions(dir, open);
        // Files get owner read and write plus read for group and others.
        for (const QString& n : QDir(dir).entryList({"tarolog.db*"}, QDir::Files))
            QFile::setPermissions(dir + "/" + n, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
        ASSERT_TRUE(s.run()) << s.when;
        expectPrivate(s.when);
        // Only the serving steps leave a server running to stop.
        if (srv.running())
            ASSERT_TRUE(srv.stop());
    }
}

TEST(ServerLifecycle, ImportExportLockAndBackupWorkBesideARunningServer)
{
    ServerProcess srv;
    // A fixed first day and a fixed today, so the day counts below do not depend on the clock.
    const QDate first(2030, 1, 10);
    srv.setToday(QDate(2030, 2, 28));
    install(srv, first);
    ASSERT_TRUE(srv.start());
    const QString dir = srv.dataDir();

    // Older data than the logbook holds extends it backwards.
    QFile csv(dir + "/in.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // The header names elements 1, 2 and 249. The first row lies before the logbook's first day,
    // and the last row's empty cells leave values missing.
    csv.write("Datum;1;2;249\r\n"
              "05.01.2030;1;1234,5;\r\n"
              "11.01.2030;3;-0,25;7\r\n"
              "12.01.2030;;;\r\n");
    csv.close();
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    // This reply shows the connection is being served before the import runs, which is when its
    // notices are expected.
    ASSERT_TRUE(ok(c.request("DI", P1, QDate::currentDate())));
    auto r = srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", dir + "/in.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The range grew and the values changed: both reach the workstation.
    QStringList names;
    // Up to two notices, five seconds each, in a fixed order: DATE for the new range, then AKTU
    // for the changed values.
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
    // Each file is wrong in exactly one way: an element out of range, a value that is not a
    // number, a date that does not exist, a date after today, or a date given twice.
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
        r = srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", dir + "/bad.csv"});
        EXPECT_EQ(r.exitCode, 1) << b.what;
        // Errors go to standard error starting with "Fehler", with exit code 1.
        EXPECT_TRUE(r.err.startsWith("Fehler")) << b.what;
    }
    ASSERT_TRUE(d.fromBytes(c.request("DR", P1, QDate(2030, 1, 11))->payload));
    // The last bad file's first row was valid for this day, so the unchanged value shows the
    // import is all or nothing.
    EXPECT_EQ(d.param(1), 3.0) << "a refused import changed data";

    r = srv.runAdmin({"export", "--plant", "1", "--from", "05.01.2030", "--to", "11.01.2030", dir + "/out.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile out(dir + "/out.csv");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Split on LF; each line keeps its CR, which startsWith ignores and trimmed() removes for the
    // end check.
    const QList<QByteArray> lines = out.readAll().split('\n');
    // The header plus seven exported days, starting at the earliest imported day.
    ASSERT_GE(lines.size(), 8);
    // Export lists every element from 1 on, so element 3 shows as an empty field.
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
        return srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", f.fileName()}).exitCode;
    };
    // Stores the exact value, exports it, overwrites it with 0, then imports the exported file.
    // Only a bit-exact export brings the value back.
    ASSERT_EQ(importText("Datum;3\r\n12.01.2030;0,30000000000000004\r\n"), 0);
    ASSERT_EQ(srv.runAdmin({"export", "--plant", "1", "--from", "12.01.2030", "--to", "12.01.2030", dir + "/rt.csv"}).exitCode, 0);
    ASSERT_EQ(importText("Datum;3\r\n12.01.2030;0\r\n"), 0);
    ASSERT_EQ(srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", dir + "/rt.csv"}).exitCode, 0);
    ASSERT_TRUE(d.fromBytes(c.request("DR", P1, QDate(2030, 1, 12))->payload));
    EXPECT_EQ(d.param(3), computed);

    // A locked day refuses the import as a whole.
    ASSERT_EQ(srv.runAdmin({"lock", "--plant", "1", "--until", "11.01.2030"}).exitCode, 0);
    r = srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", dir + "/in.csv"});
    EXPECT_EQ(r.exitCode, 1);

    // A backup onto the live database would destroy it.
    EXPECT_EQ(srv.runAdmin({"backup", dir + "/tarolog.db"}).exitCode, 1);
    // The refused backup left the live database serving reads.
    EXPECT_TRUE(ok(c.request("DR", P1, QDate(2030, 1, 11))));
    r = srv.runAdmin({"backup", dir + "/copy.db"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    sqlite3* db = nullptr;
    // The copy is opened read-only, so the check cannot change it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir + "/copy.db").constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM days WHERE plant = 1", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // One row of plant 1 for every day from the earliest imported one through today, so the backup
    // holds the extended logbook.
    EXPECT_EQ(sqlite3_column_int(st, 0), QDate(2030, 1, 5).daysTo(QDate(2030, 2, 28)) + 1);
    sqlite3_finalize(st);
    sqlite3_close(db);

    const auto users = srv.runAdmin({"user", "list"});
    // Only the default administrator at level 1, as one tab-separated line.
    EXPECT_EQ(users.out, "AGRCLRV\t1\n");
    // Level 5 is refused, while level 2 is accepted below.
    EXPECT_EQ(srv.runAdmin({"user", "add", "X", "5"}, "abc12345\n").exitCode, 1);
    // The administrator sets no password that a workstation's change would refuse: eight
    // characters at least, A … Z and 0 … 9 only, the unchanged-case text included.
    for (const char* pw : {"a", "abc1234", "@pyxe", "abc-1234", "abc 1234"})
        EXPECT_EQ(srv.runAdmin({"user", "add", "X", "2"}, QByteArray(pw) + "\n").exitCode, 1) << pw;
    EXPECT_EQ(srv.runAdmin({"user", "add", "X", "2"}, "abc12345\n").exitCode, 0);
    // An unknown command is a usage error, exit code 2, unlike the argument errors' 1.
    EXPECT_EQ(srv.runAdmin({"bogus"}).exitCode, 2);

    // What a workstation cannot take in one reply never gets in: it would cost every connected
    // workstation its connection (notice) or make the file unreadable (file).
    EXPECT_EQ(srv.runAdmin({"message", QString(wire::kMaxReplyPayload + 1, QLatin1Char('x'))}).exitCode, 1);
    QFile big(dir + "/big.vmr");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(wire::kMaxReplyPayload + 1, 'x'));
    big.close();
    EXPECT_EQ(srv.runAdmin({"file", "put", "--plant", "1", "GROSS.VMR", big.fileName()}).exitCode, 1);
    // The refused file was never stored, so reading it gives an empty payload.
    EXPECT_EQ(c.request("CX", P1, QDate::currentDate(), {}, "GROSS.VMR")->payload.size(), 0);
}

TEST(ServerLifecycle, DefaultAdministratorComesFromTheSettings)
{
    ServerProcess srv;
    QDir().mkpath(srv.dataDir());
    // The settings file is written before install, so the installation takes its default user and
    // password from the Verwaltung section.
    QFile ini(srv.dataDir() + "/vazaduvizozid.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Verwaltung]\r\nStandardbenutzer=werkleiter\r\nStandardkennwort=start99\r\n");
    ini.close();
    install(srv, QDate::currentDate());
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    // The built-in default account does not exist then, so its log-on gives 0.
    EXPECT_EQ(c.logon("agrclrv", "kiwam"), 0);
    EXPECT_EQ(c.logon("werkleiter", "start99"), 1);
}

} // namespace

namespace {

struct Outcome {
    // Stays -1 when the program did not start, timed out, or did not exit normally.
    int exitCode = -1;
    QString err;
};

// The server binary with these arguments, to its end (a server that starts is stopped by the
// time-out, which the caller sees as exit code -1).
Outcome runServer(const QStringList& args, int timeoutMs = 20000, const QString& program = ServerProcess::binary(),
              const QStringList& before = {})
{
    QProcess p;
    // before goes ahead of args, for a wrapper program such as unshare.
    p.start(program, before + args);
    Outcome r;
    // A program that never starts gives -1 and an empty err.
    if (!p.waitForStarted(5000))
        return r;
    // On time-out the process is killed, and what it wrote to standard error is still collected.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // A crash counts as -1, like a time-out.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList entries(const QString& dir)
{
    // Names sorted, hidden files included, . and .. left out, so two listings of an unchanged
    // directory compare equal.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// A data directory that held an installation and lost or damaged its database is refused with
// the reason; nothing new is laid out over it.
TEST(ServerLifecycle, ALostOrDamagedDatabaseIsRefusedAtStart)
{
    struct Case {
        const char* what;
        // Damages the data directory of a stopped installation.
        std::function<void(const QString& dir)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"database deleted, settings and log left",
         [](const QString& dir) {
             // Removes the database together with its -wal and -shm files, so none of it remains.
             for (const char* n : {"/tarolog.db", "/tarolog.db-wal", "/tarolog.db-shm"})
                 QFile::remove(dir + n);
         },
         "fehlt die Datenbank tarolog.db"},
        {"database cut to 0 bytes",
         [](const QString& dir) {
             QFile f(dir + "/tarolog.db");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(0);
         },
         "ist leer (0 Bytes)"},
        {"pages in the middle overwritten",
         [](const QString& dir) {
             QFile f(dir + "/tarolog.db");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qint64 size = f.size();
             ASSERT_GT(size, 200000);
             // Rounded down to a multiple of 4096. A 300000-byte file gives 150000 / 4096 = 36, so
             // offset 147456, and the 16384 bytes then cover four such blocks.
             f.seek(size / 2 / 4096 * 4096);
             f.write(QByteArray(16384, '\x55'));
         },
         "ist beschädigt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ServerProcess srv;
        // Each case gets a new installation that was served once and stopped, so the database
        // exists in full before the damage.
        install(srv, QDate::currentDate().addDays(-150));
        ASSERT_TRUE(srv.start());
        ASSERT_TRUE(srv.stop());
        k.damage(srv.dataDir());
        // Listing and size are taken after the damage, to show that the refused start adds and
        // changes nothing.
        const QStringList before = entries(srv.dataDir());
        const qint64 dbSize = QFileInfo(srv.dataDir() + "/tarolog.db").size();
        // serve runs directly on a free port, so its exit code and standard error come back.
        const Outcome r = runServer({"serve", "--data", srv.dataDir(), "--port", QString::number(ServerProcess::freePort())});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.reason))) << r.err.toStdString();
        // The refusal must not mention Demo.
        EXPECT_FALSE(r.err.contains("Demo")) << r.err.toStdString();
        EXPECT_EQ(QFileInfo(srv.dataDir() + "/tarolog.db").size(), dbSize);
        // The refused server may leave its lock file; any other new entry fails.
        EXPECT_TRUE(entries(srv.dataDir()) == before || entries(srv.dataDir()).contains("vazaduvizozid.lock"))
            << entries(srv.dataDir()).join(' ').toStdString();
        // The administrator's commands do not lay out an empty installation either.
        if (!QFile::exists(srv.dataDir() + "/tarolog.db")) {
            EXPECT_EQ(srv.runAdmin({"plant", "list"}).exitCode, 1);
            EXPECT_FALSE(QFile::exists(srv.dataDir() + "/tarolog.db"));
        }
    }

    // A directory with something else in it, but never an installation, is not the demo's either.
    ServerProcess foreign;
    ASSERT_TRUE(QDir().mkpath(foreign.dataDir()));
    QFile note(foreign.dataDir() + "/notiz.txt");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    const Outcome r = runServer({"serve", "--data", foreign.dataDir(), "--port", QString::number(ServerProcess::freePort())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nicht leer")) << r.err.toStdString();
    // Still only the one empty file.
    EXPECT_EQ(entries(foreign.dataDir()), QStringList{"notiz.txt"});
}

// Help, unknown commands and every command with missing or wrong arguments: a message, a
// non-zero exit, no crash, and no file laid out where there was none.
TEST(ServerLifecycle, UsageAndBadArgumentsTouchNothing)
{
    QTemporaryDir tmp;
    // A path that is never created. Each usage call names it as --data, and it must still be
    // absent afterwards.
    const QString empty = tmp.filePath("leer");
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Help forms, subcommands with nothing after them, and serve with an extra word all give exit
    // code 2.
    const Case usage[] = {
        {{"--help"}, 2}, {{"-h"}, 2}, {{"hilfe"}, 2}, {{"user"}, 2}, {{"plant"}, 2}, {{"file"}, 2},
        {{"user", "rename"}, 2}, {{"plant", "remove"}, 2}, {{"file", "remove"}, 2}, {{"serve", "extra"}, 2},
    };
    for (const Case& k : usage) {
        const Outcome r = runServer(k.args + QStringList{"--data", empty});
        EXPECT_EQ(r.exitCode, k.exitCode) << k.args.join(' ').toStdString();
        // Standard error carries either the usage text or an error.
        EXPECT_TRUE(r.err.contains("Aufruf") || r.err.contains("Fehler")) << k.args.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(empty)) << k.args.join(' ').toStdString() << " created the data directory";
    }
    // Without --data the default directory would be used: help must not create it either.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME points to a path in the temporary directory that does not exist, so a default data
    // directory laid out beneath it would make that path appear.
    env.insert("HOME", tmp.filePath("home"));
    p.setProcessEnvironment(env);
    p.start(ServerProcess::binary(), {"--help"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("home"))) << "help laid out a data directory";

    // On an installation: every command with what is missing or wrong.
    ServerProcess srv;
    install(srv, QDate::currentDate().addDays(-5));
    const QStringList dbBefore = entries(srv.dataDir());
    // Each command with an argument missing, an unknown user or plant, an invalid level, date or
    // index, or a file path leading out of the directory.
    const QStringList bad[] = {
        {"user", "add"}, {"user", "add", "X"}, {"user", "add", "X", "9"}, {"user", "passwd"}, {"user", "del"},
        {"user", "del", "NIEMAND"}, {"plant", "add"}, {"plant", "add", "Neu", "--catalogue"}, {"import"},
        {"import", "--plant"}, {"import", "--plant", "7", "x.csv"}, {"import", "--plant", "1"},
        {"export", "--plant", "1"}, {"export", "--plant", "1", "--from", "1.1.2020", "--to", "31.13.2020", "o.csv"},
        {"lock"}, {"lock", "--plant", "1"}, {"lock", "--plant", "1", "--until", "morgen"}, {"recompute"},
        {"recompute", "--plant", "x"}, {"check"}, {"history"}, {"history", "--plant", "1", "--param", "0"},
        {"message"}, {"file", "get"}, {"file", "put", "A"}, {"file", "get", "../x", "y"}, {"backup"},
    };
    for (const QStringList& args : bad) {
        const auto r = srv.runAdmin(args);
        EXPECT_TRUE(r.exitCode == 1 || r.exitCode == 2) << args.join(' ').toStdString() << ": " << r.exitCode;
        EXPECT_TRUE(r.err.startsWith("Fehler") || r.err.startsWith("Aufruf")) << args.join(' ').toStdString() << ": "
                                                                             << r.err.toStdString();
    }
    // After all of them the installation still works.
    EXPECT_EQ(srv.runAdmin({"plant", "list"}).exitCode, 0);
}

// One server per data directory, whatever its port; one server per port, whatever its data.
TEST(ServerLifecycle, ASecondServerIsRefusedByDirectoryAndByPort)
{
    ServerProcess srv;
    install(srv, QDate::currentDate().addDays(-3));
    ASSERT_TRUE(srv.start());
    // Same directory on another port: refused by the directory, and the message names it.
    Outcome r = runServer({"serve", "--data", srv.dataDir(), "--port", QString::number(ServerProcess::freePort())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Im Datenverzeichnis %1 läuft bereits ein Server.").arg(srv.dataDir())))
        << r.err.toStdString();

    QTemporaryDir other;
    // A fresh directory on the occupied port: refused by the port.
    r = runServer({"serve", "--data", other.filePath("d"), "--port", QString::number(srv.port())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Auf Port %1 läuft bereits ein Server.").arg(srv.port())))
        << r.err.toStdString();
    ServerClient c;
    // The first server still serves after both refusals.
    ASSERT_TRUE(c.connectTo(srv.port()));
    EXPECT_TRUE(ok(c.request("DI", P1, QDate::currentDate())));
    ASSERT_TRUE(srv.stop());

    // A data directory on a read-only mount: a different reason than a running server.
    if (QStandardPaths::findExecutable("unshare").isEmpty() || runServer({"-r", "-m", "true"}, 5000, "unshare").exitCode != 0)
        GTEST_SKIP() << "unshare with a mount namespace is not available here";
    // Inside the namespace the directory is bind-mounted onto itself and remounted read-only, then
    // the shell execs the server on it. $1 is the directory, $2 the binary and $3 the port.
    const QString script = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" serve "
                                          "--data \"$1\" --port \"$3\"");
    // Runs unshare -r -m sh -c <script> sh <dir> <binary> <port>; the second sh fills $0.
    r = runServer({"-c", script, "sh", srv.dataDir(), ServerProcess::binary(), QString::number(ServerProcess::freePort())},
                  20000, "unshare", {"-r", "-m", "sh"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("schreibgeschützt")) << r.err.toStdString();
    // It must not be refused as a second running server.
    EXPECT_FALSE(r.err.contains("läuft bereits")) << r.err.toStdString();
}

// The first administrator's password leaves the settings file once it was changed, and nothing
// the server or its commands write is readable by other accounts.
TEST(ServerLifecycle, NoPasswordInClearAndEveryFileIsPrivate)
{
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The settings file's text, or empty when it cannot be opened.
    auto iniText = [](const QString& dir) {
        QFile f(dir + "/vazaduvizozid.ini");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    struct Case {
        const char* how;
        std::function<void(ServerProcess&)> change;
    };
    const Case cases[] = {
        {"user passwd", [](ServerProcess& s) { ASSERT_EQ(s.runAdmin({"user", "passwd", "agrclrv"}, "neu12345\n").exitCode, 0); }},
        {"changed at log-on",
         [](ServerProcess& s) {
             ASSERT_TRUE(s.start());
             ServerClient c;
             ASSERT_TRUE(c.connectTo(s.port()));
             // A log-on that changes the password: the old and the new one, each passed through
             // rechte::scramble, joined by one 0xFF byte.
             const QByteArray change = rechte::scramble("KIWAM") + char(0xFF) + rechte::scramble("NEU12345");
             const auto r = c.sealedLogon("AGRCLRV", change, P1);
             ASSERT_TRUE(ok(r));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        ServerProcess srv;
        install(srv, QDate::currentDate().addDays(-3));
        // Right after install the settings file holds the first administrator's Standardkennwort
        // entry.
        ASSERT_TRUE(iniText(srv.dataDir()).contains("Standardkennwort=kiwam"));
        k.change(srv);
        // After either way of changing the password the entry is gone, while the user entry stays.
        EXPECT_FALSE(iniText(srv.dataDir()).contains("Standardkennwort")) << iniText(srv.dataDir()).toStdString();
        EXPECT_TRUE(iniText(srv.dataDir()).contains("Standardbenutzer=agrclrv"));
    }

    ServerProcess srv;
    install(srv, QDate::currentDate().addDays(-3));
    // A log an earlier version left open to everybody is narrowed too.
    QFile::setPermissions(srv.dataDir() + "/vazaduvizozid.log",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // A directory beside the data directory for the commands' output files.
    const QString out = srv.dataDir() + "/../aus";
    ASSERT_TRUE(QDir().mkpath(out));
    const QString d = wire::formatDate(QDate::currentDate());
    const QStringList commands[] = {
        {"export", "--plant", "1", "--from", d, "--to", d, out + "/export.csv"},
        {"history", "--plant", "1", "--csv", out + "/verlauf.csv"},
        {"file", "get", "RECHTE.VMR", out + "/rechte.vmr"},
        {"backup", out + "/sicherung.db"},
    };
    for (const QStringList& args : commands)
        ASSERT_EQ(srv.runAdmin(args).exitCode, 0) << args.join(' ').toStdString();
    // Start and stop, so the server's own files are written and their modes set.
    ASSERT_TRUE(srv.start());
    ASSERT_TRUE(srv.stop());
    QStringList files;
    for (const QString& n : entries(out))
        files << out + "/" + n;
    for (const QString& n : entries(srv.dataDir()))
        if (n.size() > 1) // not the catalogue files install() wrote as the test's own
            files << srv.dataDir() + "/" + n;
    // Four output files plus the data directory's own files.
    EXPECT_GE(files.size(), 8);
    for (const QString& f : files)
        EXPECT_FALSE(QFileInfo(f).permissions() & others) << f.toStdString();
}

// A typo in a date must not add decades of days; what was added by mistake, and a plant no
// longer wanted, can be taken out again, and the history says who did it.
TEST(ServerLifecycle, ImportRefusesTyposAndTheLogbookCanBeShrunkOrRemoved)
{
    ServerProcess srv;
    const QDate first(2030, 1, 10);
    srv.setToday(QDate(2030, 2, 28));
    install(srv, first);
    const QString dir = srv.dataDir();
    auto csv = [&](const QByteArray& text) {
        QFile f(dir + "/in.csv");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return f.fileName();
    };
    // The plant list output, whose first - last range shows the logbook growing or shrinking.
    auto range = [&] { return srv.runAdmin({"plant", "list"}).out; };
    const QString before = range();
    ASSERT_TRUE(before.contains("10.01.2030 - 28.02.2030")) << before.toStdString();
    struct Case {
        const char* what;
        QByteArray text;
        QStringList extra;
        const char* message;
    };
    // A column named twice, a date far before the first day, and one two years before it without
    // --erweitern. The messages give the line and the number of days that would be added.
    const Case refused[] = {
        {"duplicate column", "Datum;5;5\r\n11.01.2030;1;2\r\n", {}, "Parameter 5 steht doppelt"},
        {"a century too early", "Datum;1\r\n11.01.2030;1\r\n01.01.1900;2\r\n", {},
         "Zeile 3: der 01.01.1900 liegt vor dem ersten Tag des Tagebuchs (10.01.2030); es würde um 47491 Tage verlängert"},
        {"two years early", "Datum;1\r\n10.01.2028;1\r\n", {}, "um 731 Tage verlängert"},
    };
    for (const Case& k : refused) {
        const auto r = srv.runAdmin(QStringList{"import", "--ohne-pruefung", "--plant", "1"} + k.extra + QStringList{csv(k.text)});
        EXPECT_EQ(r.exitCode, 1) << k.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.message))) << k.what << ": " << r.err.toStdString();
        // No refused import changes the range.
        EXPECT_EQ(range(), before) << k.what;
    }
    // Within a year, or when asked for, the logbook grows backwards; blank lines do not count.
    QByteArray blanks = "Datum;1\r\n";
    // 20000 blank lines on either side of one data line dated within a year before the first day;
    // it is accepted without --erweitern.
    blanks += QByteArray(20000, '\n') + "12.01.2029;4\r\n" + QByteArray(20000, '\n');
    ASSERT_EQ(srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", csv(blanks)}).exitCode, 0);
    // --erweitern allows the two-year extension.
    auto r = srv.runAdmin({"import", "--ohne-pruefung", "--plant", "1", "--erweitern", csv("Datum;1\r\n10.01.2028;1\r\n")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(range().contains("10.01.2028 - 28.02.2030")) << range().toStdString();

    // Taken back: the days before the old first day go, locked days stay.
    ASSERT_EQ(srv.runAdmin({"lock", "--plant", "1", "--until", "15.01.2028"}).exitCode, 0);
    // A lock inside the added days makes the shrink fail.
    EXPECT_EQ(srv.runAdmin({"shrink", "--plant", "1", "--from", "10.01.2030"}).exitCode, 1);
    ASSERT_EQ(srv.runAdmin({"lock", "--plant", "1", "--until", "-"}).exitCode, 0);
    r = srv.runAdmin({"shrink", "--plant", "1", "--from", "10.01.2030"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The days removed equal the days the extension added.
    EXPECT_TRUE(r.out.contains("731 Tage")) << r.out.toStdString();
    // The range is back to what install laid out.
    EXPECT_EQ(range(), before);

    // Removing a plant needs its confirmation.
    r = srv.runAdmin({"plant", "del", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("plant del 1 --ja")) << r.err.toStdString();
    EXPECT_EQ(range(), before);
    ASSERT_EQ(srv.runAdmin({"plant", "del", "1", "--ja"}).exitCode, 0);
    // With no plant left the list prints nothing.
    EXPECT_TRUE(range().isEmpty()) << range().toStdString();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir + "/tarolog.db").constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The plant's history rows stay after its removal; they are read straight from the database in
    // id order.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT command, user, address FROM history_writes WHERE plant = 1 "
                                     "AND command IN ('shrink', 'plant del') ORDER BY id", -1, &st, nullptr),
              SQLITE_OK);
    QStringList recorded;
    while (sqlite3_step(st) == SQLITE_ROW) {
        recorded << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // Column 2 is the address; administrative commands record one beginning with "Verwaltung
        // ".
        EXPECT_TRUE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).startsWith("Verwaltung "));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(recorded, (QStringList{"shrink", "plant del"}));
}
