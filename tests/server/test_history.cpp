// The change history of day values: what each way of writing a day records, what a refused or
// unchanged write leaves behind, how the history is read over the wire and by the administrator,
// and that it survives a killed server exactly as the values do.
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "support/printers.h"
#include "support/demo_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Passed as the plant of every request in this file.
const QString P1 = QStringLiteral("@_ANL1");
constexpr int kBsbZulauf = 34;
constexpr int kBsbFrachtZul = 138; // computed: W00061*W00034/1000

// Success needs both a reply and the status OK. An empty optional and a NO status both give false.
bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }

// One line of a history reply.
struct Line {
    // id numbers the write, so every element changed by one write shares it. time is in seconds
    // since the epoch, compared against QDateTime::currentSecsSinceEpoch.
    qint64 id = 0, time = 0;
    QString day;
    int index = 0;
    // Values stay as wire text, where empty means missing, so a cleared value stays distinct from
    // zero.
    QString oldValue, newValue, user, address, command;
};

// Decodes the Windows-1252 payload and splits it into CRLF lines, dropping empty ones. Each line
// splits into nine semicolon fields: id;time;day;index;old;new;user;address;command. A line with
// another field count fails the test and is dropped rather than read out of step.
std::vector<Line> parse(const QByteArray& payload)
{
    std::vector<Line> out;
    for (const QString& l : cp1252::decode(payload).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList f = l.split(QLatin1Char(';'));
        EXPECT_EQ(f.size(), 9) << l.toStdString();
        if (f.size() != 9)
            continue;
        out.push_back({f[0].toLongLong(), f[1].toLongLong(), f[2], f[3].toInt(), f[4], f[5], f[6], f[7], f[8]});
    }
    return out;
}

// Every history line of the given days (and element) through the wire, following "MEHR".
std::vector<Line> history(ServerClient& c, const QDate& from, const QDate& to, int index = 0)
{
    std::vector<Line> all;
    // Continuation number: 0 asks from the start, and afterwards it is the id of the last line
    // received, so the server answers with the writes after it.
    qint64 after = 0;
    // At most 100 pages, so a server that keeps answering MEHR ends the loop instead of hanging
    // the test.
    for (int page = 0; page < 100; ++page) {
        // The name field is to;index;after, with the index left empty for 0 (all elements). Index
        // 34 and after 0 give "<to>;34;0", while index 0 gives "<to>;;0".
        const QString name = QStringLiteral("%1;%2;%3").arg(wire::formatDate(to), index ? QString::number(index) : QString()).arg(after);
        const auto r = c.request("AV", P1, from, {}, name);
        EXPECT_TRUE(ok(r)) << (r ? r->header.name.toStdString() : "no reply");
        if (!ok(r))
            break;
        const auto lines = parse(r->payload);
        all.insert(all.end(), lines.begin(), lines.end());
        if (r->header.name != QLatin1String("MEHR"))
            break;
        // A MEHR reply without lines would leave no id to continue from, so it fails and stops the
        // walk.
        EXPECT_FALSE(lines.empty());
        if (lines.empty())
            break;
        // Continuing after the last id loses nothing only when a page never ends inside a write,
        // because all lines of one write share its id. LongHistoriesComeInPagesOfWholeWrites
        // checks this.
        after = lines.back().id;
    }
    return all;
}

// One-day form of the range query.
std::vector<Line> history(ServerClient& c, const QDate& day, int index = 0) { return history(c, day, day, index); }

// Reads a day record. A failed read is reported and the default-constructed DayRecord is returned,
// so the test can go on.
DayRecord readDay(ServerClient& c, const QDate& d)
{
    DayRecord r;
    const auto f = c.request("DR", P1, d);
    EXPECT_TRUE(ok(f));
    if (ok(f))
        r.fromBytes(f->payload);
    return r;
}

// The demonstration installation with a reader (level 4) beside the administrator.
class History : public ::testing::Test {
protected:
    // Runs once for the whole suite. Every test shares this one demo server and its database,
    // which is why each test needs its own day.
    static void SetUpTestSuite()
    {
        srv = demoServer();
        ASSERT_TRUE(srv) << demoServerLog().toStdString();
        // Adds the level-4 account beside the administrator; its password is fed on standard
        // input, ending in a newline.
        ASSERT_EQ(srv->runAdmin({"user", "add", "LESER", "4"}, "pw123456\n").exitCode, 0);
    }
    void SetUp() override
    {
        // A server that died in an earlier test stops every later one here.
        ASSERT_TRUE(srv && srv->running());
        ASSERT_TRUE(c.connectTo(srv->port()));
    }
    // A day nobody else in this suite touches.
    static QDate freshDay() { return QDate::currentDate().addDays(-(++s_days * 3)); }

    // Shared by every test of the suite and never reset between them.
    static inline ServerProcess* srv = nullptr;
    // Starts at 1 and is raised before use, so the first fresh day is 6 days back, then 9, 12 and
    // so on. Steps of three keep day - 1, used as "another day", off every fresh day.
    static inline int s_days = 1;
    // Each test gets its own connection, opened in SetUp and not logged on.
    ServerClient c;
};

// The expected text of a value on the wire (empty = missing).
bool sameValue(const QString& wire, double v) { return isMissing(v) ? wire.isEmpty() : !wire.isEmpty() && wire.toDouble() == v; }

TEST_F(History, DayWritesRecordTheChangedElementsOnlyWithWhoWhenAndWhere)
{
    // The level-1 account, allowed to write days.
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = freshDay();
    // Starting values come from the demo data, so the expected old values are whatever the day
    // held.
    DayRecord r = readDay(c, day);
    const double oldBsb = r.param(kBsbZulauf), oldTwo = r.param(2);
    // Lower bound for the time column; together with the current time after the reads it brackets
    // every line.
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    r.setParam(kBsbZulauf, 123.25);
    r.setParam(2, 7.75);
    // One DW write changing two elements gives two lines under one id.
    ASSERT_TRUE(ok(c.request("DW", P1, day, r.toBytes())));
    // The same record again, and a quick-entry write of it: nothing changed, nothing recorded.
    ASSERT_TRUE(ok(c.request("DW", P1, day, r.toBytes())));
    ASSERT_TRUE(ok(c.request("DZ", P1, day, r.toBytes())));
    r.setParam(kBsbZulauf, 124);
    r.setParam(2, kMissing); // a value emptied is a change too
    ASSERT_TRUE(ok(c.request("DZ", P1, day, r.toBytes())));

    struct Want {
        int index;
        double oldValue, newValue;
        const char* command;
    };
    // Expected order: by write, and within one write by ascending element index, so 2 comes before
    // 34.
    const Want want[] = {
        {2, oldTwo, 7.75, "DW"},
        {kBsbZulauf, oldBsb, 123.25, "DW"},
        {2, 7.75, kMissing, "DZ"},
        {kBsbZulauf, 123.25, 124, "DZ"},
    };
    const auto h = history(c, day);
    // Any line from the two unchanged writes would make this count larger than four.
    ASSERT_EQ(h.size(), std::size(want));
    for (size_t k = 0; k < h.size(); ++k) {
        const Line& l = h[k];
        const Want& w = want[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(l.index, w.index);
        EXPECT_TRUE(sameValue(l.oldValue, w.oldValue)) << l.oldValue.toStdString();
        EXPECT_TRUE(sameValue(l.newValue, w.newValue)) << l.newValue.toStdString();
        EXPECT_EQ(l.command, w.command);
        EXPECT_EQ(l.user, "AGRCLRV");
        EXPECT_EQ(l.day, wire::formatDate(day));
        // The address column holds the client's address; this test connects over loopback.
        EXPECT_TRUE(l.address.contains(QStringLiteral("127.0.0.1"))) << l.address.toStdString();
        EXPECT_GE(l.time, before);
        EXPECT_LE(l.time, QDateTime::currentSecsSinceEpoch());
    }
    EXPECT_EQ(h[0].id, h[1].id); // one write
    // A later write gets a larger id.
    EXPECT_LT(h[1].id, h[2].id);
    // One element asked for: only its lines.
    const auto only = history(c, day, kBsbZulauf);
    ASSERT_EQ(only.size(), 2u);
    // A whole number comes back without a decimal point.
    EXPECT_EQ(only[1].newValue, "124");
}

TEST_F(History, RefusedWritesLeaveNoHistory)
{
    ASSERT_EQ(c.logon("leser", "pw123456"), 4); // to read the history
    const QDate day = freshDay();
    // The day up to which the plant is locked; it is also the write target of the locked case.
    const QDate locked(QDate::currentDate().year() - 1, 1, 10);
    ASSERT_EQ(srv->runAdmin({"lock", "--plant", "1", "--until", wire::formatDate(locked)}).exitCode, 0);
    DayRecord good = readDay(c, day);
    good.setParam(kBsbZulauf, 777);
    DayRecord lockedDay = readDay(c, locked);
    lockedDay.setParam(kBsbZulauf, 777);
    // Same record with element 5 set to a quiet NaN, which must be refused instead of stored.
    DayRecord nan = good;
    nan.setParam(5, std::numeric_limits<double>::quiet_NaN());
    struct Case {
        const char* what;
        const char* user; // nullptr: not logged on
        QDate date;
        DayRecord rec;
    };
    const Case cases[] = {
        {"not logged on", nullptr, day, good},
        {"level without the right", "LESER", day, good},
        {"locked day", "agrclrv", locked, lockedDay},
        {"record of another day", "agrclrv", day.addDays(-1), good},
        {"value not a number", "agrclrv", day, nan},
    };
    // Each case runs on its own connection, so no case inherits another's log-on state. c stays
    // the reader used to check the history.
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        ServerClient w;
        ASSERT_TRUE(w.connectTo(srv->port()));
        if (cs.user)
            ASSERT_GT(w.logon(cs.user, cs.user == std::string("LESER") ? "pw123456" : "kiwam"), 0);
        const auto r = w.request("DW", P1, cs.date, cs.rec.toBytes());
        ASSERT_TRUE(r);
        // Every refusal comes back with status NO.
        EXPECT_EQ(r->header.status, "NO");
        // Nothing appears in the history of the day the write named.
        EXPECT_TRUE(history(c, cs.date).empty());
    }
    // "-" clears the lock so later tests of the shared server can write again.
    ASSERT_EQ(srv->runAdmin({"lock", "--plant", "1", "--until", "-"}).exitCode, 0);
}

TEST_F(History, BadHistoryRequestsAreRefusedWithTheReason)
{
    // Any past day will do; only refusals are checked here, so no write is needed.
    const QDate day = QDate::currentDate().addDays(-5);
    const QString d = wire::formatDate(day);
    // The history names users and addresses: only for a connection that has logged on, at
    // any level.
    const auto anonymous = c.request("AV", P1, day, {}, d);
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->header.status, "NO");
    EXPECT_EQ(anonymous->header.name, "Nicht angemeldet.");
    EXPECT_TRUE(anonymous->payload.isEmpty());
    ASSERT_EQ(c.logon("leser", "pw123456"), 4);
    struct Case {
        QString plant, date, name, reason;
    };
    // Each case breaks one part of the request. In order: the plant, the order of the range, the
    // index field (0, 254 or not a number), an impossible end date, a negative continuation, a
    // fourth field, and an impossible start date.
    const Case cases[] = {
        {"@_ANL9", d, "", "Die Anlage @_ANL9 existiert nicht."},
        {"@_ANL0", d, "", "Die Anlage @_ANL0 existiert nicht."},
        {P1, d, wire::formatDate(day.addDays(-1)), "Zeitraum verkehrt: Beginn nach Ende."},
        {P1, d, d + ";0", "Parameterindex außerhalb 1 … 253."},
        {P1, d, d + ";254", "Parameterindex außerhalb 1 … 253."},
        {P1, d, d + ";x", "Parameterindex außerhalb 1 … 253."},
        {P1, d, "31.02.2026", "Ungültiges Enddatum."},
        {P1, d, d + ";1;-4", "Fehlerhafte Fortsetzungsnummer."},
        {P1, d, d + ";1;2;3", "Fehlerhafte Verlaufsanfrage."},
        {P1, "32.01.2026", "", "Ungültiges Datum."},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name.toStdString());
        // The header is built by hand and sent raw, so impossible dates reach the server
        // unchanged.
        WireHeader h;
        h.plant = cs.plant;
        h.date = cs.date;
        h.command = QStringLiteral("AV");
        h.name = cs.name;
        c.sendRaw(wire::buildFrame(h, {}));
        const auto r = c.reply();
        ASSERT_TRUE(r);
        // The refusal answers the same command and carries the reason as the reply name.
        EXPECT_EQ(r->header.command, "AV");
        EXPECT_EQ(r->header.status, "NO");
        EXPECT_EQ(r->header.name, cs.reason);
    }
    // The widest request that is right: a whole element, every day of the logbook.
    const auto widest = c.request("AV", P1, QDate::currentDate().addYears(-3), {}, wire::formatDate(QDate::currentDate()) + ";253");
    EXPECT_TRUE(ok(widest)) << (widest ? widest->header.name.toStdString() : "no reply");
}

TEST_F(History, ImportAndRecomputeRecordUnderTheirCommand)
{
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = freshDay();
    // The old value that the import's history line must carry.
    const double oldBsb = readDay(c, day).param(kBsbZulauf);
    const QString csv = srv->dataDir() + "/in.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Import format: a Datum column plus one column headed by the element index, with a
        // decimal comma. "321,5" must come back as 321.5 on the wire.
        f.write(QStringLiteral("Datum;%1\r\n%2;%3\r\n").arg(kBsbZulauf).arg(wire::formatDate(day)).arg("321,5").toLatin1());
    }
    ASSERT_EQ(srv->runAdmin({"import", "--plant", "1", csv}).exitCode, 0);
    ASSERT_EQ(srv->runAdmin({"import", "--plant", "1", csv}).exitCode, 0); // the same again: no change
    // The second import left no line, so the element has exactly one.
    auto h = history(c, day, kBsbZulauf);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].index, kBsbZulauf);
    EXPECT_EQ(h[0].oldValue.toDouble(), oldBsb);
    EXPECT_EQ(h[0].newValue, "321.5");
    EXPECT_EQ(h[0].user, "import");
    EXPECT_EQ(h[0].command, "import");
    // Administrative changes carry an address beginning with "Verwaltung " in place of a network
    // address.
    EXPECT_TRUE(h[0].address.startsWith(QStringLiteral("Verwaltung "))) << h[0].address.toStdString();
    // The load computed from it follows at once, recorded as the import's.
    h = history(c, day, kBsbFrachtZul);
    ASSERT_EQ(h.size(), 1u);
    // The line's new value equals what the day now holds for the derived element.
    EXPECT_EQ(h[0].newValue.toDouble(), readDay(c, day).param(kBsbFrachtZul));
    EXPECT_EQ(h[0].user, "import");

    // Imported without checks (an old logbook restored), the load stays stale until a recompute,
    // which records under its own name.
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncate, so no earlier text remains behind the shorter content.
        f.write(QStringLiteral("Datum;%1\r\n%2;%3\r\n").arg(kBsbZulauf).arg(wire::formatDate(day)).arg("400").toLatin1());
    }
    // --ohne-pruefung stores the value without updating the derived element, which is what leaves
    // the load stale.
    ASSERT_EQ(srv->runAdmin({"import", "--ohne-pruefung", "--plant", "1", csv}).exitCode, 0);
    const double staleLoad = readDay(c, day).param(kBsbFrachtZul);
    const auto out = srv->runAdmin({"recompute", "--plant", "1", "--from", wire::formatDate(day)});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    const double load = readDay(c, day).param(kBsbFrachtZul);
    // Only a recompute that changed something yields a second history line to check.
    ASSERT_NE(load, staleLoad);
    h = history(c, day, kBsbFrachtZul);
    // The first line is the import's, the second the recompute's.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].oldValue.toDouble(), staleLoad);
    EXPECT_EQ(h[1].newValue.toDouble(), load);
    EXPECT_EQ(h[1].user, "recompute");
    EXPECT_EQ(h[1].command, "recompute");
    // A second recompute finds nothing to change and records nothing.
    const size_t recorded = history(c, day, day.addDays(30)).size();
    ASSERT_EQ(srv->runAdmin({"recompute", "--plant", "1", "--from", wire::formatDate(day)}).exitCode, 0);
    EXPECT_EQ(history(c, day, day.addDays(30)).size(), recorded);
}

TEST_F(History, LongHistoriesComeInPagesOfWholeWrites)
{
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = freshDay();
    DayRecord r = readDay(c, day);
    // Every parameter changed eight times: more than one reply can carry.
    constexpr int kWrites = 8;
    for (int i = 0; i < kWrites; ++i) {
        // 1000 per write, plus the index, plus 0.5 makes every value new on every write and exact
        // to read back. Write 2, element 5 gives 2005.5.
        for (int p = 1; p <= DayRecord::kParameters; ++p)
            r.setParam(p, 1000.0 * i + p + 0.5);
        ASSERT_TRUE(ok(c.request("DW", P1, day, r.toBytes())));
    }
    // An empty name asks for this one day from the start.
    const auto first = c.request("AV", P1, day, {}, QString());
    ASSERT_TRUE(ok(first));
    // Eight full writes do not fit one reply, so the first page must say MEHR.
    EXPECT_EQ(first->header.name, "MEHR");
    EXPECT_LE(first->payload.size(), wire::kMaxReplyPayload);
    // A page of whole writes has a line count that is a multiple of the element count.
    EXPECT_EQ(parse(first->payload).size() % DayRecord::kParameters, 0u);

    const auto h = history(c, day);
    ASSERT_EQ(h.size(), static_cast<size_t>(kWrites * DayRecord::kParameters));
    for (size_t k = 0; k < h.size(); ++k) {
        // Lines come write by write and, within a write, by element. So line k belongs to write k
        // / kParameters and element k % kParameters + 1.
        const int write = static_cast<int>(k) / DayRecord::kParameters;
        const int p = static_cast<int>(k) % DayRecord::kParameters + 1;
        ASSERT_EQ(h[k].index, p);
        ASSERT_EQ(h[k].newValue.toDouble(), 1000.0 * write + p + 0.5) << k;
        // Ids never fall along the list; lines of one write share an id.
        if (k > 0)
            ASSERT_GE(h[k].id, h[k - 1].id);
    }
}

// A value as the administrator's list shows it: decimal comma, as many digits as it needs.
QString de(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest).replace('.', ','); }

TEST_F(History, AdministratorListsFiltersAndWritesCsv)
{
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = freshDay();
    DayRecord r = readDay(c, day);
    const double demoBsb = r.param(kBsbZulauf), demoThree = r.param(3);
    // The first expected line carries the demo value as its old value, so that value must exist.
    ASSERT_FALSE(isMissing(demoBsb));
    for (double v : {11.5, 12.25}) { // a value changed twice
        r.setParam(kBsbZulauf, v);
        // Element 3 follows at twice the value: 23, then 24.5.
        r.setParam(3, v * 2);
        ASSERT_TRUE(ok(c.request("DW", P1, day, r.toBytes())));
    }
    ServerClient other;
    ASSERT_TRUE(other.connectTo(srv->port()));
    // A level-3 user is added while the server runs, then logs on at once on a second connection.
    ASSERT_EQ(srv->runAdmin({"user", "add", "MEIER", "3"}, "pw345678\n").exitCode, 0);
    ASSERT_EQ(other.logon("meier", "pw345678"), 3);
    // This write changes element 34 only. Element 3 is still 24.5, so only one line is recorded.
    r.setParam(kBsbZulauf, 13);
    ASSERT_TRUE(ok(other.request("DW", P1, day, r.toBytes())));

    const QString d = wire::formatDate(day);
    // Column order of the administrator's list, which differs from the wire's: time comes first,
    // and the parameter name follows the index.
    const QString header = "Zeitpunkt;Tag;Index;Parameter;Alter Wert;Neuer Wert;Benutzer;Adresse;Vorgang";
    // Empty when the demo day had no element 3, matching an empty old value.
    const QString three = isMissing(demoThree) ? QString() : de(demoThree);
    struct Case {
        QStringList filter;
        QStringList want; // "index;old;new;user" of each line
    };
    // Filters by element only, by user only (in lower case), by both, and on a day without
    // changes, which yields just the header.
    const Case cases[] = {
        {{"--from", d, "--to", d, "--param", "34"},
         {"34;" + de(demoBsb) + ";11,5;AGRCLRV", "34;11,5;12,25;AGRCLRV", "34;12,25;13;MEIER"}},
        {{"--from", d, "--to", d, "--user", "meier"}, {"34;12,25;13;MEIER"}},
        {{"--from", d, "--to", d, "--param", "3", "--user", "AGRCLRV"}, {"3;" + three + ";23;AGRCLRV", "3;23;24,5;AGRCLRV"}},
        {{"--from", wire::formatDate(day.addDays(1)), "--to", wire::formatDate(day.addDays(1)), "--param", "34"}, {}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.filter.join(' ').toStdString());
        // The case's filters follow the fixed history --plant 1 arguments.
        const auto out = srv->runAdmin(QStringList{"history", "--plant", "1"} + cs.filter);
        ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
        // Split on LF and trimmed, so CR line ends do not affect the comparison.
        QStringList lines = out.out.split('\n', Qt::SkipEmptyParts);
        for (QString& l : lines)
            l = l.trimmed();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), header);
        QStringList got;
        for (const QString& l : lines) {
            const QStringList f = l.split(';');
            ASSERT_EQ(f.size(), 9) << l.toStdString();
            // The time column must parse as day.month.year with hours, minutes and seconds.
            EXPECT_TRUE(QDateTime::fromString(f[0], "dd.MM.yyyy HH:mm:ss").isValid()) << f[0].toStdString();
            EXPECT_EQ(f[1], d);
            // Only index, old, new and user are compared; time and address vary from run to run.
            got << QStringList{f[2], f[4], f[5], f[6]}.join(';');
        }
        EXPECT_EQ(got, cs.want);
    }
    // The parameter's name from the plant's catalogue, a file in Windows-1252 for spreadsheets.
    const QString file = srv->dataDir() + "/verlauf.csv";
    const auto out = srv->runAdmin({"history", "--plant", "1", "--from", d, "--to", d, "--param", "34", "--csv", file});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is decoded as Windows-1252 and split on CRLF.
    const QStringList csv = cp1252::decode(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The header plus the three lines of element 34.
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0], header);
    // Field 3 holds the parameter's name from the catalogue.
    EXPECT_EQ(csv[3].section(';', 3, 3), "BSB5 Zulauf");

    struct Bad {
        QStringList args;
        QString error;
    };
    // Each bad call must exit with 1 and name the problem on standard error.
    const Bad bad[] = {
        {{"--plant", "9"}, "Die Anlage existiert nicht"},
        {{"--plant", "1", "--from", d, "--to", wire::formatDate(day.addDays(-1))}, "Das Anfangsdatum liegt nach dem Enddatum."},
        {{"--plant", "1", "--param", "254"}, "Parameterindex außerhalb 1 … 253."},
        {{"--plant", "1", "--from", "gestern"}, "Ungültiges Datum"},
    };
    for (const Bad& b : bad) {
        const auto e = srv->runAdmin(QStringList{"history"} + b.args);
        EXPECT_EQ(e.exitCode, 1) << b.args.join(' ').toStdString();
        EXPECT_TRUE(e.err.contains(b.error)) << e.err.toStdString();
    }
}

TEST_F(History, NoInterfaceRewritesTheHistoryAndBackupsKeepIt)
{
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const QDate day = freshDay();
    DayRecord r = readDay(c, day);
    r.setParam(kBsbZulauf, 55);
    ASSERT_TRUE(ok(c.request("DW", P1, day, r.toBytes())));

    // Not even SQL on the database file itself edits or deletes a recorded change.
    sqlite3* db = nullptr;
    // Opens the live database that the running server keeps using.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(srv->dataDir() + "/tarolog.db").constData(), &db), SQLITE_OK);
    // Waits up to ten seconds for the server's locks, so each statement fails on the history's own
    // refusal rather than on a busy database.
    sqlite3_busy_timeout(db, 10000);
    // Plain DELETE and UPDATE on both history tables come first, then REPLACE and upsert forms
    // that rewrite rows through INSERT.
    const char* const attempts[] = {
        "DELETE FROM history_values",
        "DELETE FROM history_writes",
        "UPDATE history_values SET new = 1",
        "UPDATE history_writes SET user = 'X'",
        // REPLACE deletes the old row without firing delete triggers.
        "INSERT OR REPLACE INTO history_writes(id, time, plant, day, user, address, command) "
        "SELECT id, 0, plant, day, 'X', address, command FROM history_writes",
        "REPLACE INTO history_values(write, param, old, new) SELECT write, param, old, 1 FROM history_values",
        "INSERT INTO history_writes(id, time, plant, day, user, address, command) "
        "SELECT id, 0, plant, day, 'X', address, command FROM history_writes WHERE true "
        "ON CONFLICT(id) DO UPDATE SET user = excluded.user, time = excluded.time",
        "INSERT INTO history_values(write, param, old, new) SELECT write, param, old, 1 FROM history_values WHERE true "
        "ON CONFLICT(write, param) DO UPDATE SET new = excluded.new",
    };
    for (const char* sql : attempts) {
        char* err = nullptr;
        EXPECT_NE(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << sql;
        // The message must begin with "Der Änderungsverlauf", so the failure is the history's
        // protection and not some other error.
        EXPECT_TRUE(err && QString::fromUtf8(err).startsWith("Der Änderungsverlauf")) << sql;
        // sqlite3_exec allocates the message; sqlite3_free also accepts the null left when there
        // was none.
        sqlite3_free(err);
    }
    sqlite3_close(db);
    const auto kept = history(c, day);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].user, "AGRCLRV");
    EXPECT_EQ(kept[0].newValue, "55");
    // The kept line does not carry the time 0 that the rewriting statements tried to set.
    EXPECT_GT(kept[0].time, 0);

    const QString copy = srv->dataDir() + "/copy";
    ASSERT_TRUE(QDir().mkpath(copy));
    // Backup runs beside the running server into a file in the copy directory.
    ASSERT_EQ(srv->runAdmin({"backup", copy + "/tarolog.db"}).exitCode, 0);
    QProcess p;
    // The binary reads the copy through --data, so the history comes from the backup and not the
    // live database.
    p.start(ServerProcess::binary(), {"history", "--data", copy, "--plant", "1", "--from", wire::formatDate(day), "--to",
                                      wire::formatDate(day)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // In the administrator's list the new value and the user stand side by side, so ";55;AGRCLRV;"
    // matches the kept write.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral(";55;AGRCLRV;")));
}

// A value and its history are one commit: after a kill at any moment the stored value is the
// last one the history names, and every acknowledged write is in both.
TEST(HistoryDurability, KillKeepsValueAndHistoryTogether)
{
    // A server of its own rather than the suite's, since this test kills it.
    ServerProcess srv;
    // init --demo lays out the demonstration data before the start.
    ASSERT_EQ(srv.runAdmin({"init", "--demo"}).exitCode, 0);
    ASSERT_TRUE(srv.start());
    const QDate day = QDate::currentDate().addDays(-2);
    int acknowledged = 0;
    {
        ServerClient c;
        ASSERT_TRUE(c.connectTo(srv.port()));
        ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
        DayRecord r = readDay(c, day);
        // Writes the values 1 to 30, each acknowledged before the next is sent; acknowledged ends
        // at 30.
        for (int i = 1; i <= 30; ++i) {
            r.setParam(kBsbZulauf, i);
            ASSERT_TRUE(ok(c.request("DW", P1, day, r.toBytes())));
            acknowledged = i;
        }
        // One more on its way when the server dies.
        r.setParam(kBsbZulauf, acknowledged + 1);
        // Sent raw without waiting for the reply, so the kill can land before, during or after its
        // commit.
        c.sendRaw(wire::buildRequest("DW", P1, day, r.toBytes()));
        srv.kill();
    }
    ASSERT_TRUE(srv.restart());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    ASSERT_EQ(c.logon("agrclrv", "kiwam"), 1);
    const double stored = readDay(c, day).param(kBsbZulauf);
    // The unacknowledged 31st may or may not have been committed. Any other value means an
    // acknowledged write was lost.
    ASSERT_TRUE(stored == acknowledged || stored == acknowledged + 1) << stored;
    const auto h = history(c, day, kBsbZulauf);
    // A fresh installation has one line per write, so the count equals the last value stored: 30
    // or 31.
    ASSERT_EQ(h.size(), static_cast<size_t>(stored));
    EXPECT_EQ(h.back().newValue.toDouble(), stored);
    for (size_t k = 1; k < h.size(); ++k)
        EXPECT_EQ(h[k].oldValue.toDouble(), static_cast<double>(k));
}

} // namespace
