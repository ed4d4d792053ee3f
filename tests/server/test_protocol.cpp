// The data server driven over loopback as a workstation drives it: every command, rights,
// file names, frames cut and glued, malformed input and two clients at once.
#include "protocol/rechte.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "server/checksum.h"
#include "server/serverlog.h"
#include "support/server_process.h"

#include <QFile>
#include <QThread>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/ioctl.h>

namespace {

const QString P1 = QStringLiteral("@_ANL1");
const QString P0 = QStringLiteral("@_ANL0");

bool ok(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("OK"); }
bool refused(const std::optional<wire::Frame>& f) { return f && f->header.status == QLatin1String("NO"); }

QByteArray writeTemp(const QString& dir, const QString& name, const QByteArray& content)
{
    QFile f(dir + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return QFile::encodeName(f.fileName());
}

DayRecord dayWith(const QDate& d, double v1)
{
    DayRecord r;
    r.setDate(d);
    r.setParam(1, v1);
    r.setParam(42, v1 * 10.5);
    return r;
}

// One bare installation with one plant whose logbook began on the 20th of the month before
// last; users of every level; short time-outs so stuck connections end within the test.
class Protocol : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        srv = new ServerProcess;
        first = srv->installTestPlant("Anfragezeit=4\r\nMaxVerbindungen=12\r\nAnmeldepause=1500\r\n"
                                      "AnmeldepauseHoechstens=3000\r\n");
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

TEST_F(Protocol, FileRequestsAnswerTheStoredFileOrAnEmptyOk)
{
    struct Case {
        const char* cmd;
        QString plant;
        QString name;
        QByteArray expect; // empty: no such file
    };
    const Case cases[] = {
        {"CN", P1, {}, QByteArray(178, 'c')},
        {"CG", P1, {}, QByteArray(40, 'g')},
        {"CJ", P1, {}, {}},
        {"CA", P1, {}, "[Anlage]\r\nEinwohner=30000\r\n"},
        {"CX", P1, "limits.ini", "[Anlage]\r\nEinwohner=30000\r\n"}, // names without case, as on Windows
        {"CX", P1, "Monat_Opt_1.vmr", {}},
        {"CX", P0, "NICHTDA.TXT", {}},
    };
    for (const Case& k : cases) {
        const auto r = c.request(k.cmd, k.plant, QDate::currentDate(), {}, k.name);
        ASSERT_TRUE(ok(r)) << k.cmd;
        EXPECT_EQ(r->payload, k.expect) << k.cmd << " " << k.name.toStdString();
        EXPECT_EQ(r->header.checksum, wire::byteSum(r->payload));
        EXPECT_EQ(r->header.command, QString::fromLatin1(k.cmd));
    }
    const auto ca = c.request("CA", P0, QDate::currentDate());
    ASSERT_TRUE(ok(ca));
    EXPECT_EQ(ca->header.plant, P0);
    EXPECT_TRUE(ca->payload.contains("Anlage1=Testwerk")) << ca->payload.toStdString();

    rechte::RightsTable t;
    const auto rights = c.request("CX", P0, QDate::currentDate(), {}, "RECHTE.VMR");
    ASSERT_TRUE(ok(rights));
    EXPECT_TRUE(rechte::readFile(rights->payload, t).ok);
    EXPECT_EQ(t.level(rechte::MesswerteEingeben), 3);
    EXPECT_EQ(t.level(rechte::GrenzwerteAendern), 1);
}

TEST_F(Protocol, UnknownPlantsAndCommandsAreRefusedWithAReason)
{
    const auto r = c.request("CX", "@_ANL21", QDate::currentDate(), {}, "LIMITS.INI");
    ASSERT_TRUE(refused(r));
    EXPECT_EQ(r->header.name, "Die Anlage @_ANL21 existiert nicht.");
    EXPECT_TRUE(refused(c.request("CA", "@_ANL2", QDate::currentDate())));
    EXPECT_TRUE(refused(c.request("DI", "XYZ", QDate::currentDate())));
    const auto q = c.request("QQ", P1, QDate::currentDate());
    ASSERT_TRUE(refused(q));
    EXPECT_FALSE(q->header.name.isEmpty());
    for (const char* cmd : {"DE", "DK"}) {
        const auto o = c.request(cmd, P1, QDate::currentDate());
        ASSERT_TRUE(refused(o));
        EXPECT_FALSE(o->header.name.isEmpty());
    }
}

TEST_F(Protocol, DataInfoAndDayReadsFollowTheLogbook)
{
    const QDate today = QDate::currentDate();
    const auto di = c.request("DI", P1, today);
    ASSERT_TRUE(ok(di));
    ASSERT_EQ(di->payload.size(), 21);
    const auto info = wire::DataInfo::decode(di->payload);
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.firstDay), first);
    EXPECT_EQ(wire::DataInfo::fromDayNumber(info.lastDay), today);
    EXPECT_EQ(info.count, first.daysTo(today) + 1);

    const auto d0 = c.request("DR", P1, first);
    ASSERT_TRUE(ok(d0));
    EXPECT_EQ(d0->header.name, "0");
    DayRecord rec;
    ASSERT_TRUE(rec.fromBytes(d0->payload));
    EXPECT_EQ(rec.date(), first);
    EXPECT_TRUE(isMissing(rec.param(1)));
    EXPECT_DOUBLE_EQ(d0->header.checksum, rec.valueSum());

    const auto d5 = c.request("DR", P1, first.addDays(5));
    ASSERT_TRUE(ok(d5));
    EXPECT_EQ(d5->header.name, "5");

    EXPECT_TRUE(refused(c.request("DR", P1, first.addDays(-1))));
    EXPECT_TRUE(refused(c.request("DR", P1, today.addDays(1))));
    // The day before the first: a day without values rather than an error.
    const auto hr = c.request("HR", P1, first.addDays(-1));
    ASSERT_TRUE(ok(hr));
    ASSERT_TRUE(rec.fromBytes(hr->payload));
    EXPECT_EQ(rec.date(), first.addDays(-1));
    bool whole = false;
    hr->header.name.toInt(&whole);
    EXPECT_TRUE(whole) << "a day reply needs a whole number as its name";
}

TEST_F(Protocol, MonthFileHoldsOnlyLogbookDaysInDateOrder)
{
    const auto r = c.request("RX", P1, QDate(first.year(), first.month(), 1));
    ASSERT_TRUE(ok(r));
    const int n = first.daysInMonth() - 19;
    ASSERT_EQ(r->payload.size(), n * DayRecord::kSize);
    DayRecord rec;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(rec.fromBytes(r->payload, i * DayRecord::kSize));
        EXPECT_EQ(rec.date(), first.addDays(i));
    }
    const QDate full = first.addMonths(1);
    const auto m = c.request("RX", P1, QDate(full.year(), full.month(), 1));
    ASSERT_TRUE(ok(m));
    EXPECT_EQ(m->payload.size(), full.daysInMonth() * DayRecord::kSize);
    EXPECT_EQ(c.request("RX", P1, first.addYears(-3))->payload.size(), 0);
}

TEST_F(Protocol, DayWritesAreCheckedBeforeTheyChangeAnything)
{
    const QDate d = first.addDays(3);
    const QByteArray good = dayWith(d, 2.0).toBytes();
    // Not logged on, then logged on too low.
    EXPECT_EQ(c.request("DW", P1, d, good)->header.name, "Nicht angemeldet.");
    ASSERT_EQ(c.logon("leser", "pw123456"), 4);
    EXPECT_EQ(c.request("DW", P1, d, good)->header.name, "Sie haben keine ausreichenden Rechte !");
    ASSERT_EQ(c.logon("schicht", "pw123456"), 3);

    DayRecord nan = dayWith(d, 2.0);
    nan.setParam(7, std::nan(""));
    // Read as a date it is the same day; stored, it would not be what the workstation meant.
    DayRecord fraction = dayWith(d, 2.0);
    fraction.v[DayRecord::kDayElement] += 0.999;
    struct Bad {
        const char* what;
        QDate date;
        QByteArray payload;
    };
    const Bad bad[] = {
        {"date fields differ", d, dayWith(d.addDays(1), 1.0).toBytes()},
        {"short payload", d, good.left(2016)},
        {"long payload", d, good + QByteArray(8, '\0')},
        {"before the logbook", first.addDays(-1), dayWith(first.addDays(-1), 1.0).toBytes()},
        {"after today", QDate::currentDate().addDays(1), dayWith(QDate::currentDate().addDays(1), 1.0).toBytes()},
        {"not a number", d, nan.toBytes()},
        {"day number not whole", d, fraction.toBytes()},
    };
    for (const Bad& b : bad)
        EXPECT_TRUE(refused(c.request("DW", P1, b.date, b.payload))) << b.what;
    DayRecord back;
    ASSERT_TRUE(back.fromBytes(c.request("DR", P1, d)->payload));
    EXPECT_TRUE(isMissing(back.param(1))) << "a refused write changed the day";

    ASSERT_TRUE(ok(c.request("DW", P1, d, good)));
    ASSERT_TRUE(ok(c.request("DZ", P1, d.addDays(1), dayWith(d.addDays(1), 3.5).toBytes())));
    ASSERT_TRUE(back.fromBytes(c.request("DR", P1, d)->payload));
    EXPECT_EQ(back.param(1), 2.0);
    EXPECT_EQ(back.param(42), 21.0);
    ASSERT_TRUE(back.fromBytes(c.request("HR", P1, d.addDays(1))->payload));
    EXPECT_EQ(back.param(1), 3.5);
}

TEST_F(Protocol, LockedDaysCarryTheMarkerAndRefuseWrites)
{
    const QDate d = first.addDays(10);
    ASSERT_EQ(srv->runAdmin({"lock", "--plant", "1", "--until", wire::formatDate(d)}).exitCode, 0);
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    DayRecord rec;
    ASSERT_TRUE(rec.fromBytes(c.request("DR", P1, d)->payload));
    EXPECT_TRUE(rec.isLocked());
    const auto r = c.request("DW", P1, d, dayWith(d, 1.0).toBytes());
    ASSERT_TRUE(refused(r));
    EXPECT_EQ(r->header.name, "Der Tag ist gesperrt.");
    // The day after is open, and a workstation cannot set the marker itself.
    DayRecord next = dayWith(d.addDays(1), 1.0);
    next.v[DayRecord::kLockElement] = DayRecord::kLockMarker;
    ASSERT_TRUE(ok(c.request("DW", P1, d.addDays(1), next.toBytes())));
    ASSERT_TRUE(rec.fromBytes(c.request("DR", P1, d.addDays(1))->payload));
    EXPECT_FALSE(rec.isLocked());
    ASSERT_EQ(srv->runAdmin({"lock", "--plant", "1", "--until", "-"}).exitCode, 0);
    ASSERT_TRUE(rec.fromBytes(c.request("DR", P1, d)->payload));
    EXPECT_FALSE(rec.isLocked());
}

TEST_F(Protocol, FileWritesNeedTheRightOfTheirKind)
{
    const QDate d = QDate::currentDate();
    const QString remarks = QStringLiteral("B_%1%2@_ANL1.VMR").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year());
    const QString motxt = QStringLiteral("MOTXT_%1_%2.txt").arg(first.month()).arg(first.year());
    struct Case {
        const char* user; // nullptr: not logged on
        QString plant;
        QString name;
        bool accepted;
    };
    const Case cases[] = {
        {"schicht", P1, "LIMITS.INI", false},  {"chef", P1, "LIMITS.INI", true},
        {"schicht", P1, "AQS32_2024.VMR", true}, {"leser", P1, "AQS32_2024.VMR", false},
        {"schicht", P1, "AQS2024_3.TXT", true}, {"schicht", P1, "AQS32_2024.TXT", true},
        {"schicht", P1, "Monat_Opt_1.vmr", false}, {"chef", P1, "Monat_Opt_1.vmr", true},
        {"schicht", P0, "TAROLOG_VARIABLE.VMR", false}, {"chef", P0, "TAROLOG_VARIABLE.VMR", true},
        {nullptr, P1, "AQS32_2024.VMR", false},
        {"schicht", P1, remarks, true},        {"leser", P1, remarks, false},
        {"schicht", P1, "EigUebOnline2025.TXT", false}, {"chef", P1, "EigUebOnline2025.TXT", true},
        {"leser", P1, "EIGENUEB_BINDUNG.VMR", false},   {"chef", P1, "EIGENUEB_BINDUNG.VMR", true},
        {"schicht", P1, motxt, false},                  {"chef", P1, motxt, true},
        {"schicht", P1, "LEISTUNG32.VMR", false},       {"chef", P1, "leistxt.vmr", true},
        {"schicht", P1, "EKVO_Hessen.VMR", false},      {"chef", P1, "EKVO_Hessen.VMR", true},
        {"chef", P1, "MOTXT_13_2025.txt", false},
        // Another plant's remarks are not this plant's to write.
        {"chef", P1, QString(remarks).replace("@_ANL1", "@_ANL2"), false},
        // A name no window writes is refused to everybody: it would only fill the database.
        {"leser", P1, "Notiz.txt", false},     {nullptr, P1, "Notiz.txt", false},
        {"chef", P1, "Notiz.txt", false},      {"chef", P0, "LIMITS.INI", false},
        // What the administrator owns is refused to everybody, level 1 included.
        {"chef", P0, "RECHTE.VMR", false},     {"chef", P0, "SERVER.INI", false},
        {"chef", P1, "XNAM32.VMR", false},     {"chef", P1, "jparm32.vmr", false},
        {"chef", P1, "CxP.TXT", false},
    };
    const QByteArray content("inhalt");
    for (const Case& k : cases) {
        ServerClient w;
        ASSERT_TRUE(w.connectTo(srv->port()));
        if (k.user) {
            ASSERT_GT(w.logon(k.user, "pw123456"), 0);
        }
        const auto before = w.request("CX", k.plant, QDate::currentDate(), {}, k.name);
        const auto r = w.request("WX", k.plant, QDate::currentDate(), content, k.name);
        ASSERT_TRUE(r);
        EXPECT_EQ(ok(r), k.accepted) << (k.user ? k.user : "-") << " " << k.name.toStdString() << " "
                                     << r->header.name.toStdString();
        const auto after = w.request("CX", k.plant, QDate::currentDate(), {}, k.name);
        if (k.accepted)
            EXPECT_EQ(after->payload, content);
        else
            EXPECT_EQ(after->payload, before->payload) << "refused write changed " << k.name.toStdString();
    }
}

TEST_F(Protocol, ChangedRightsApplyToTheNextWriteAndAreAnnounced)
{
    const QDate d = first.addDays(30);
    ASSERT_EQ(c.logon("leser", "pw123456"), 4);
    ASSERT_FALSE(ok(c.request("DW", P1, d, dayWith(d, 1.0).toBytes())));

    rechte::RightsTable t;
    ASSERT_TRUE(rechte::readFile(c.request("CX", P0, QDate::currentDate(), {}, "RECHTE.VMR")->payload, t).ok);
    t.entries[rechte::MesswerteEingeben - 1].level = 4;
    const QString file = srv->dataDir() + "/rechte_neu.vmr";
    writeTemp(srv->dataDir(), "rechte_neu.vmr", t.toFile());
    ASSERT_EQ(srv->runAdmin({"file", "put", "RECHTE.VMR", file}).exitCode, 0);
    ASSERT_TRUE(c.nextNotice("USER"));
    EXPECT_TRUE(ok(c.request("DW", P1, d, dayWith(d, 1.0).toBytes())));

    t.entries[rechte::MesswerteEingeben - 1].level = 3;
    writeTemp(srv->dataDir(), "rechte_neu.vmr", t.toFile());
    ASSERT_EQ(srv->runAdmin({"file", "put", "RECHTE.VMR", file}).exitCode, 0);
    EXPECT_FALSE(ok(c.request("DW", P1, d, dayWith(d, 2.0).toBytes())));

    // A user removed by the administrator loses his rights on connections that are still open.
    ASSERT_EQ(srv->runAdmin({"user", "add", "AUSHILFE", "1"}, "pw123456\n").exitCode, 0);
    ServerClient w;
    ASSERT_TRUE(w.connectTo(srv->port()));
    ASSERT_EQ(w.logon("aushilfe", "pw123456"), 1);
    ASSERT_TRUE(ok(w.request("DW", P1, d, dayWith(d, 3.0).toBytes())));
    ASSERT_EQ(srv->runAdmin({"user", "del", "AUSHILFE"}).exitCode, 0);
    EXPECT_TRUE(refused(w.request("DW", P1, d, dayWith(d, 4.0).toBytes())));
    DayRecord stored;
    ASSERT_TRUE(stored.fromBytes(c.request("DR", P1, d)->payload));
    EXPECT_EQ(stored.param(1), 3.0);
}

TEST_F(Protocol, FileNamesMustBePlain)
{
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    // (The name field holds at most 40 characters, so a longer name cannot even be sent.)
    const QString bad[] = {"../tarolog.db", "a/b.txt", "a\\b.txt", "..", "x\x01y", "x\x7fy", "", "x" + QString(QChar(0x81)) + "y"};
    for (const QString& n : bad) {
        EXPECT_TRUE(refused(c.request("CX", P1, QDate::currentDate(), {}, n))) << n.toStdString();
        EXPECT_TRUE(refused(c.request("WX", P1, QDate::currentDate(), "x", n))) << n.toStdString();
    }
    // The longest name the field holds is taken (and taken away again: the plant's list is for
    // the other cases).
    const QString longest = QString(36, 'A') + ".CxP";
    EXPECT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), QByteArray(253, '\1'), longest)));
    EXPECT_TRUE(ok(c.request("AL", P1, QDate::currentDate(), {}, longest)));
}

TEST_F(Protocol, SelectionsNeedALogOnAndKeepTheListsInStep)
{
    const QByteArray marks(253, '\1');
    const auto anonymous = c.request("WX", P1, QDate::currentDate(), marks, "Anonym.CxP");
    ASSERT_TRUE(refused(anonymous));
    EXPECT_EQ(anonymous->header.name, "Nicht angemeldet.");
    ASSERT_EQ(c.logon("leser", "pw123456"), 4);
    ASSERT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), marks, "Zulauf.CxP")));
    ASSERT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), marks, "Ablauf.CxP")));
    ASSERT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), QByteArray(253 * 28, '\0'), "Grafik1.CxG")));
    EXPECT_EQ(c.request("C1", P1, QDate::currentDate())->payload, "Ablauf\r\nZulauf\r\n");
    EXPECT_EQ(c.request("C2", P1, QDate::currentDate())->payload, "Grafik1\r\n");
    EXPECT_EQ(c.request("CX", P1, QDate::currentDate(), {}, "Zulauf.CxP")->payload, marks);
    // Malformed selections are refused.
    EXPECT_TRUE(refused(c.request("WX", P1, QDate::currentDate(), marks.left(100), "Kurz.CxP")));
    EXPECT_TRUE(refused(c.request("WX", P1, QDate::currentDate(), marks, "a.b.CxP")));
    EXPECT_TRUE(refused(c.request("WX", P0, QDate::currentDate(), marks, "Alle.CxP")));
}

// The workstation takes the list of selections in one reply of at most 64,000 bytes: a list that
// grew beyond it would stop report selections from loading on every workstation of the plant.
TEST(SelectionList, AWriteThatWouldOverfillTheListIsRefused)
{
    ServerProcess srv;
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    const QString d = srv.dataDir();
    writeTemp(d, "cat.vmr", QByteArray(178, 'c'));
    writeTemp(d, "grp.vmr", QByteArray(40, 'g'));
    writeTemp(d, "lim.ini", "[Anlage]\r\n");
    ASSERT_EQ(srv.runAdmin({"plant", "add", "Voll", "--catalogue", d + "/cat.vmr", "--groups", d + "/grp.vmr", "--limits",
                            d + "/lim.ini"})
                  .exitCode,
              0);
    ASSERT_EQ(srv.runAdmin({"user", "add", "CHEF", "1"}, "pw123456\n").exitCode, 0);
    // 1,684 stored selections of 36-character names: 1,684 × 38 = 63,992 bytes of list.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(d + "/tarolog.db").constData(), &db), SQLITE_OK);
        // With the checksum every stored file carries, or the server would refuse them as damaged.
        const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1684) "
                               "INSERT INTO files(plant, name, content, mtime, sum) "
                               "SELECT 1, printf('S%04d%s.CxP', i, replace(hex(zeroblob(31)), '00', 'x')), "
                               "zeroblob(253), 0, " +
                               QByteArray::number(server::storedChecksum(QByteArray(253, '\0'))) + " FROM n";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_TRUE(srv.start());
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv.port()));
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    const QByteArray marks(253, '\1');
    const QString stored = QStringLiteral("S0001") + QString(31, 'x') + ".CxP";
    // Rewriting a selection that is in the list adds nothing to it.
    ASSERT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), marks, stored)));
    const auto list = c.request("C1", P1, QDate::currentDate());
    ASSERT_TRUE(ok(list));
    EXPECT_EQ(list->payload.size(), 1684 * 38);

    const auto r = c.request("WX", P1, QDate::currentDate(), marks, QStringLiteral("Z") + QString(35, 'y') + ".CxP");
    ASSERT_TRUE(refused(r));
    EXPECT_EQ(r->header.name, "Zu viele Auswahlen: Liste zu lang.");
    EXPECT_EQ(c.request("C1", P1, QDate::currentDate())->payload, list->payload);
    // A short name still fits: 63,992 + 3 bytes.
    EXPECT_TRUE(ok(c.request("WX", P1, QDate::currentDate(), marks, "A.CxP")));
    EXPECT_EQ(c.request("C1", P1, QDate::currentDate())->payload.size(), 1684 * 38 + 3);
}

TEST_F(Protocol, RemarksAreFiledByMonthAndPlant)
{
    const QDate d = first.addMonths(1).addDays(3);
    EXPECT_TRUE(refused(c.request("WB", P1, d, "{\\rtf1 x}", "B_x.VMR")));
    ASSERT_EQ(c.logon("schicht", "pw123456"), 3);
    const QString name = QStringLiteral("B_%1%2@_ANL1.VMR").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year());
    ASSERT_TRUE(ok(c.request("WB", P1, d, "{\\rtf1 Gebläse 2 ausgefallen}", name)));
    EXPECT_EQ(c.request("RB", P1, QDate(d.year(), d.month(), 1))->payload, "{\\rtf1 Gebläse 2 ausgefallen}");
    EXPECT_EQ(c.request("CX", P1, d, {}, name)->payload, "{\\rtf1 Gebläse 2 ausgefallen}");
    const auto other = c.request("RB", P1, d.addMonths(-1));
    ASSERT_TRUE(ok(other));
    EXPECT_TRUE(other->payload.isEmpty());
}

TEST_F(Protocol, ResultsRoundTripAndAnswerAbsenceInTheName)
{
    const QDate m(first.year(), first.month(), 1);
    const auto none = c.request("RM", P1, m);
    ASSERT_TRUE(ok(none));
    EXPECT_TRUE(none->header.name.isEmpty());
    EXPECT_TRUE(none->payload.isEmpty());

    QByteArray month(11881, '\0'), year(11132, '\0');
    // Varied bytes whose doubles are all finite (no byte reaches the exponent's top bits).
    for (int i = 0; i < month.size(); ++i)
        month[i] = static_cast<char>((i * 7) & 0x3f);
    for (int i = 0; i < year.size(); ++i)
        year[i] = static_cast<char>((i * 3) & 0x3f);
    EXPECT_TRUE(refused(c.request("WM", P1, m, month))) << "not logged on";
    ASSERT_EQ(c.logon("schicht", "pw123456"), 3);
    EXPECT_TRUE(refused(c.request("WM", P1, m, month))) << "level 3 may not store results";
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    EXPECT_TRUE(refused(c.request("WM", P1, m, month.left(11880))));
    ASSERT_TRUE(ok(c.request("WM", P1, m, month)));
    ASSERT_TRUE(ok(c.request("WJ", P1, QDate(m.year(), 6, 15), year)));

    const auto rm = c.request("RM", P1, m);
    EXPECT_EQ(rm->header.name, "RM");
    EXPECT_EQ(rm->payload, month);
    const auto rj = c.request("RJ", P1, QDate(m.year(), 1, 1));
    EXPECT_EQ(rj->header.name, "RJ");
    EXPECT_EQ(rj->payload, year);
    EXPECT_TRUE(c.request("RJ", P1, QDate(m.year() - 1, 1, 1))->header.name.isEmpty());
}

TEST_F(Protocol, ResultsAndPlantIdsThatCannotBeMeantAreRefused)
{
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    const QDate m(first.year(), first.month(), 1);
    auto patched = [](int size, int offset, double v) {
        QByteArray b(size, '\0');
        std::memcpy(b.data() + offset, &v, sizeof v);
        return b;
    };
    struct Case {
        const char* what;
        const char* cmd;
        QByteArray payload;
    };
    // Offsets: the daily dry-weather mean, the sum of parameter 1, a stage; a year's slot 1 mean.
    const Case cases[] = {
        {"month NaN", "WM", patched(11881, 4, std::nan(""))},
        {"month NaN in a parameter", "WM", patched(11881, 693 + 20, std::nan(""))},
        {"month infinite stage", "WM", patched(11881, 11825, -HUGE_VAL)},
        {"year infinite", "WJ", patched(11132, 28, HUGE_VAL)},
        {"year NaN", "WJ", patched(11132, 44 * 200 + 10, std::nan(""))},
    };
    const QByteArray beforeMonth = c.request("RM", P1, m)->payload, beforeYear = c.request("RJ", P1, m)->payload;
    for (const Case& k : cases) {
        const auto r = c.request(k.cmd, P1, m, k.payload);
        EXPECT_TRUE(refused(r)) << k.what;
    }
    EXPECT_EQ(c.request("RM", P1, m)->payload, beforeMonth);
    EXPECT_EQ(c.request("RJ", P1, m)->payload, beforeYear);

    for (const char* id : {"@_ANL01", "@_ANL001", "@_ANL00", "@_anl1"}) {
        const auto r = c.request("DI", QString::fromLatin1(id), QDate::currentDate());
        EXPECT_TRUE(refused(r)) << id;
    }
    EXPECT_TRUE(ok(c.request("DI", P1, QDate::currentDate())));
    EXPECT_TRUE(ok(c.request("CA", P0, QDate::currentDate())));
}

QString logFile(const QString& dir)
{
    QFile f(dir + "/vazaduvizozid.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(Protocol, EveryChangeIsLoggedWithWhoAndUntrustedTextEscaped)
{
    ASSERT_EQ(c.logon("chef", "pw123456"), 1);
    const QDate m(first.year(), first.month(), 1);
    ASSERT_TRUE(ok(c.request("WM", P1, m, QByteArray(11881, '\0'))));
    ASSERT_TRUE(ok(c.request("WJ", P1, m, QByteArray(11132, '\0'))));
    ASSERT_TRUE(ok(c.request("WB", P1, m.addDays(4), "{\\rtf1 Rechen}")));
    const QDate until = first.addDays(2);
    ASSERT_EQ(srv->runAdmin({"lock", "--plant", "1", "--until", wire::formatDate(until)}).exitCode, 0);
    ASSERT_EQ(srv->runAdmin({"lock", "--plant", "1", "--until", "-"}).exitCode, 0);
    // A user name with a line break and a NUL byte, as a hostile client sends it.
    ServerClient forger;
    ASSERT_TRUE(forger.connectTo(srv->port()));
    forger.sendRaw(wire::buildRequest("PP", P1, QDate::currentDate(), "x",
                                      QStringLiteral("EVE\n2026-01-01 00:00:00 PP: X\x01") + QChar(0)));
    ASSERT_TRUE(refused(forger.nextFrame(10000)));

    QThread::msleep(200);
    const QString log = logFile(srv->dataDir());
    const QString monthText = m.toString("MM.yyyy");
    for (const QString& want :
         {QStringLiteral("WM @_ANL1 %1 gespeichert (CHEF, 127.0.0.1)").arg(monthText),
          QStringLiteral("WJ @_ANL1 %1 gespeichert (CHEF, 127.0.0.1)").arg(m.year()),
          QStringLiteral("gespeichert (14 Bytes, CHEF, 127.0.0.1)"),
          QStringLiteral("lock: Anlage 1 gesperrt bis %1, Sperrvermerk an 3 Tagen geändert (Verwaltung ").arg(wire::formatDate(until)),
          QStringLiteral("lock: Anlage 1 entsperrt, Sperrvermerk an 3 Tagen geändert"),
          QStringLiteral("EVE\\x0a2026-01-01 00:00:00 PP: X\\x01\\x00")})
        EXPECT_TRUE(log.contains(want)) << want.toStdString();
    for (const QString& line : log.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QLatin1String("2026-01-01 00:00:00 PP"))) << "a forged line: " << line.toStdString();
    EXPECT_FALSE(log.contains(QChar(0)));
}

TEST(ServerLog, ControlCharactersAndTheBackslashAreEscaped)
{
    const std::pair<QString, QString> cases[] = {
        {"Zulauf 1", "Zulauf 1"},
        {"Gebläse \u00b5g/l", "Gebläse \u00b5g/l"},
        {"a\nb", "a\\x0ab"},
        {"a\r\tb", "a\\x0d\\x09b"},
        {QStringLiteral("a") + QChar(0) + "b", "a\\x00b"},
        {"a\\x0ab", "a\\x5cx0ab"},
        {"del\x7f", "del\\x7f"},
        {QStringLiteral("c1") + QChar(0x85), "c1\\x85"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(server::log::escaped(in), want) << in.toStdString();
}

TEST_F(Protocol, LogOnChecksTheHashAndChangesThePassword)
{
    srv->runAdmin({"user", "add", "WECHSEL", "2"}, "alt12345\n");
    EXPECT_EQ(c.logon("wechsel", "falsch"), 0);
    EXPECT_EQ(c.logon("niemand", "alt1"), 0);
    EXPECT_EQ(c.logon("wechsel", "alt12345"), 2);
    // Old and new password together, as the workstation sends a change.
    const QByteArray change = rechte::scramble("ALT12345") + char(0xFF) + rechte::scramble("NEU23456");
    const auto r = c.sealedLogon("WECHSEL", change);
    ASSERT_TRUE(ok(r));
    EXPECT_EQ(r->payload, QByteArray(1, '\2'));
    EXPECT_EQ(c.logon("wechsel", "alt12345"), 0);
    EXPECT_EQ(c.logon("wechsel", "neu23456"), 2);
    // A new password against the one rule changes nothing: too short, a character outside
    // A … Z and 0 … 9, and the one text the workstation sends without upper-casing it.
    for (const char* neu : {"NEU2", "A-B12345", "@pyxe", "NEU 2345"}) {
        const QByteArray bad = rechte::scramble("NEU23456") + char(0xFF) + rechte::scramble(neu);
        EXPECT_TRUE(refused(c.sealedLogon("WECHSEL", bad))) << neu;
        EXPECT_EQ(c.logon("wechsel", "neu23456"), 2) << neu;
    }
    EXPECT_FALSE(srv->log().contains("NEU23456")) << "a password reached the log";
}

// Every workstation of a local server comes from 127.0.0.1: one operator's typo must not lock out
// a colleague. The failed attempt's own connection waits, and so does what it sends next; the
// colleague's right password is taken (after the account's first wait).
TEST_F(Protocol, AFailedLogOnDelaysOnlyItsOwnConnection)
{
    const auto wrong = c.sealedLogonFrame("CHEF", rechte::scramble("FALSCH"));
    ASSERT_TRUE(wrong);
    c.sendRaw(*wrong + wire::buildRequest("DI", P1, QDate::currentDate()));
    QThread::msleep(100);
    EXPECT_FALSE(c.nextFrame(50)) << "the failed log-on was answered without its pause";
    ServerClient colleague;
    ASSERT_TRUE(colleague.connectTo(srv->port()));
    EXPECT_EQ(colleague.logon("chef", "pw123456"), 1) << "a correct password was refused for a neighbour's typo";
    EXPECT_TRUE(ok(colleague.request("DI", P1, QDate::currentDate())));
    const auto refusal = c.nextFrame(10000);
    ASSERT_TRUE(refused(refusal));
    EXPECT_EQ(refusal->header.command, "PV");
    EXPECT_EQ(refusal->header.name, "Falsches Kennwort !");
    const auto di = c.nextFrame(5000);
    ASSERT_TRUE(ok(di));
    EXPECT_EQ(di->header.command, "DI");
    EXPECT_EQ(c.logon("chef", "pw123456"), 1);
}

TEST_F(Protocol, RepeatedFailedLogOnsCloseTheConnection)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.logon("chef", "falsch"), 0);
    EXPECT_TRUE(c.waitClosed(5000));
}

TEST_F(Protocol, FramesMayArriveInPiecesOrSeveralInOneWrite)
{
    const QByteArray req = wire::buildRequest("DI", P1, QDate::currentDate());
    for (int i = 0; i < req.size(); ++i) {
        c.sendRaw(req.mid(i, 1));
        QThread::usleep(200);
    }
    ASSERT_TRUE(ok(c.nextFrame()));
    const QByteArray two = wire::buildRequest("DR", P1, first) + wire::buildRequest("CN", P1, QDate::currentDate()) +
                           wire::buildRequest("DI", P1, QDate::currentDate());
    c.sendRaw(two.left(150));
    QThread::msleep(50);
    c.sendRaw(two.mid(150));
    const auto a = c.nextFrame(), b = c.nextFrame(), d = c.nextFrame();
    ASSERT_TRUE(a && b && d);
    EXPECT_EQ(a->header.command, "DR");
    EXPECT_EQ(b->header.command, "CN");
    EXPECT_EQ(d->header.command, "DI");
}

TEST_F(Protocol, MalformedInputClosesOnlyThatConnection)
{
    ServerClient bystander;
    ASSERT_TRUE(bystander.connectTo(srv->port()));
    ASSERT_TRUE(ok(bystander.request("DI", P1, QDate::currentDate())));

    QByteArray badSize = wire::buildRequest("DI", P1, QDate::currentDate());
    badSize.replace(WireHeader::kOffSize + 1, 8, "12ab5678");
    WireHeader big;
    big.plant = P1;
    big.command = "WX";
    big.size = "00099999";
    // Well-formed selections apart from the fault, so each of these would be stored if let through.
    const QByteArray selection(253, '\1');
    auto withChecksum = [&](double sum) {
        WireHeader h;
        h.plant = P1;
        h.date = wire::formatDate(QDate::currentDate());
        h.command = "WX";
        h.name = "NAN.CxP";
        h.checksum = sum;
        return wire::buildFrame(h, selection);
    };
    const QByteArray wrongSum = withChecksum(wire::byteSum(selection) + 1);
    // A 45-character name in the 40-character field: read as its first 40 characters, it is a
    // selection name of its own.
    QByteArray overlongName = wire::buildRequest("WX", P1, QDate::currentDate(), selection,
                                                 QString(36, QLatin1Char('L')) + ".CxP");
    overlongName[WireHeader::kOffName] = char(45);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool closes;
        const char* reason = nullptr;
    };
    const Case cases[] = {
        {"wrong magic", QByteArray("GET / HTTP/1.0\r\n\r\n") + QByteArray(100, 'x'), true},
        {"size not a number", badSize, true},
        {"more than 64000 bytes announced", big.encode(), true},
        {"checksum mismatch", wrongSum, false, "Checksumme falsch !"},
        {"checksum NaN", withChecksum(std::nan("")), false, "Checksumme falsch !"},
        {"checksum infinite", withChecksum(HUGE_VAL), false, "Checksumme falsch !"},
        {"name length byte beyond its capacity", overlongName, false, "Headerfeld Name zu lang."},
    };
    for (const Case& k : cases) {
        ServerClient w;
        ASSERT_TRUE(w.connectTo(srv->port()));
        w.sendRaw(k.bytes);
        if (k.closes) {
            EXPECT_TRUE(w.waitClosed()) << k.what;
        } else {
            const auto r = w.nextFrame();
            EXPECT_TRUE(refused(r)) << k.what;
            if (r && k.reason)
                EXPECT_EQ(r->header.name, QString::fromUtf8(k.reason)) << k.what;
            EXPECT_TRUE(ok(w.request("DI", P1, QDate::currentDate()))) << k.what;
        }
    }
    for (const char* name : {"NAN.CxP", "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL.CxP"})
        EXPECT_TRUE(c.request("CX", P1, QDate::currentDate(), {}, name)->payload.isEmpty()) << name << " was stored";
    // A request that never completes is dropped after the frame time-out (4 s here), and so
    // is a connection that never sends anything.
    ServerClient stuck;
    ASSERT_TRUE(stuck.connectTo(srv->port()));
    stuck.sendRaw(wire::buildRequest("DW", P1, first, QByteArray(2024, '\0')).left(500));
    ServerClient silent;
    ASSERT_TRUE(silent.connectTo(srv->port()));
    EXPECT_TRUE(stuck.waitClosed(10000));
    EXPECT_TRUE(silent.waitClosed(5000));

    EXPECT_TRUE(ok(bystander.request("DI", P1, QDate::currentDate())));
}

TEST_F(Protocol, ConnectionsAreBounded)
{
    std::vector<std::unique_ptr<ServerClient>> many;
    for (int i = 0; i < 20; ++i) {
        auto w = std::make_unique<ServerClient>();
        ASSERT_TRUE(w->connectTo(srv->port()));
        many.push_back(std::move(w));
    }
    int served = 0;
    for (auto& w : many)
        served += ok(w->request("DI", P1, QDate::currentDate(), {}, {}, 2000)) ? 1 : 0;
    EXPECT_GT(served, 0);
    EXPECT_LE(served, 12);
    many.clear();
    QThread::msleep(300);
    // The crowd's newcomers took the places of the oldest connections without log-on, this
    // test's own among them; once it has gone, a new one is served.
    ServerClient later;
    ASSERT_TRUE(later.connectTo(srv->port()));
    EXPECT_TRUE(ok(later.request("DI", P1, QDate::currentDate())));
}

TEST_F(Protocol, TwoClientsWriteAndReadAtOnce)
{
    ServerClient a, b;
    ASSERT_TRUE(a.connectTo(srv->port()) && b.connectTo(srv->port()));
    ASSERT_EQ(a.logon("schicht", "pw123456"), 3);
    ASSERT_EQ(b.logon("chef", "pw123456"), 1);
    const QDate base = first.addDays(20);
    for (int i = 0; i < 10; ++i) {
        const QDate da = base.addDays(2 * i), db = base.addDays(2 * i + 1);
        a.sendRaw(wire::buildRequest("DW", P1, da, dayWith(da, 100 + i).toBytes()));
        b.sendRaw(wire::buildRequest("DW", P1, db, dayWith(db, 200 + i).toBytes()));
        ASSERT_TRUE(ok(a.nextFrame()));
        ASSERT_TRUE(ok(b.nextFrame()));
    }
    DayRecord r;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(r.fromBytes(b.request("DR", P1, base.addDays(2 * i))->payload));
        EXPECT_EQ(r.param(1), 100 + i);
        ASSERT_TRUE(r.fromBytes(a.request("DR", P1, base.addDays(2 * i + 1))->payload));
        EXPECT_EQ(r.param(1), 200 + i);
    }
}

TEST_F(Protocol, AdminChangesReachConnectedWorkstationsAsNotices)
{
    ServerClient other;
    ASSERT_TRUE(other.connectTo(srv->port()));
    ASSERT_TRUE(ok(other.request("DI", P1, QDate::currentDate())));

    // While a request is half sent nothing may arrive, or it would pass for the reply.
    const QByteArray req = wire::buildRequest("DI", P1, QDate::currentDate());
    c.sendRaw(req.left(40));
    ASSERT_EQ(srv->runAdmin({"message", "Wartung um 14 Uhr"}).exitCode, 0);
    const auto n = other.nextFrame(5000);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->header.command, "XX");
    EXPECT_EQ(n->header.name, "TEXT");
    EXPECT_EQ(cp1252::decode(n->payload), "Wartung um 14 Uhr");
    EXPECT_FALSE(c.nextFrame(1200)) << "a notice arrived inside a request";
    c.sendRaw(req.mid(40));
    const auto reply = c.nextFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.command, "DI");
    const auto late = c.nextFrame();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->header.name, "TEXT");

    struct Case {
        QStringList args;
        QByteArray stdinText;
        const char* kind;
    };
    const QString csv = srv->dataDir() + "/neu.csv";
    writeTemp(srv->dataDir(), "neu.csv", ("Datum;1;3\r\n" + wire::formatDate(first.addDays(40)) + ";1;12,5\r\n").toLatin1());
    const Case cases[] = {
        {{"user", "add", "NEULING", "3"}, "abc12345\n", "USER"},
        {{"user", "passwd", "NEULING"}, "abc23456\n", "USER"},
        {{"user", "del", "NEULING"}, {}, "USER"},
        {{"import", "--ohne-pruefung", "--plant", "1", csv}, {}, "AKTU"}, // the plant has no real catalogue
    };
    for (const Case& k : cases) {
        const auto r = srv->runAdmin(k.args, k.stdinText);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(other.nextNotice(k.kind)) << k.kind;
        EXPECT_TRUE(c.nextNotice(k.kind)) << k.kind;
    }
    DayRecord r;
    ASSERT_TRUE(r.fromBytes(other.request("DR", P1, first.addDays(40))->payload));
    EXPECT_EQ(r.param(3), 12.5);
}

} // namespace

namespace {

// A bare installation with tight connection settings for the fairness cases.
void smallServer(ServerProcess& srv)
{
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    QFile ini(srv.dataDir() + "/vazaduvizozid.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Server]\r\nMaxVerbindungen=4\r\nLeerlaufOhneAnmeldung=1\r\n");
    ini.close();
    ASSERT_TRUE(srv.start());
}

} // namespace

// Idle connections that never logged on cannot lock everybody else out; a logged-on user keeps
// his connection however long he is idle.
TEST(Fairness, IdleConnectionsWithoutLogOnMakeRoomLoggedOnOnesStay)
{
    ServerProcess srv;
    smallServer(srv);
    ServerClient user;
    ASSERT_TRUE(user.connectTo(srv.port()));
    ASSERT_EQ(user.logon("agrclrv", "kiwam"), 1);
    std::vector<std::unique_ptr<ServerClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<ServerClient>());
        ASSERT_TRUE(idle.back()->connectTo(srv.port()));
        ASSERT_TRUE(ok(idle.back()->request("CA", P0, QDate::currentDate())));
    }
    QThread::msleep(2500);
    // Every place is taken; the newcomer gets the place of an idle connection without log-on.
    ServerClient late;
    ASSERT_TRUE(late.connectTo(srv.port()));
    EXPECT_TRUE(ok(late.request("CA", P0, QDate::currentDate()))) << "an idle connection held the last place";
    EXPECT_TRUE(ok(user.request("CA", P0, QDate::currentDate()))) << "the logged-on user lost his connection";
    int closed = 0;
    for (auto& c : idle)
        closed += c->waitClosed(100) ? 1 : 0;
    EXPECT_GE(closed, 1);
}

// One connection sending a thousand requests at once is answered a few at a time, between the
// requests of the others: a single request of another client does not wait for all of them.
// The server is paused while both are sent, so it finds the flood and the other request side by
// side however the machine's load delays the test; the flood reads a file the other request
// rewrites, so the flood's own replies show when that request was served.
TEST(Fairness, APipelinedFloodDoesNotHoldUpAnotherClient)
{
    ServerProcess srv;
    smallServer(srv);
    ServerClient flood, other;
    ASSERT_TRUE(flood.connectTo(srv.port()) && other.connectTo(srv.port()));
    ASSERT_EQ(other.logon("agrclrv", "kiwam"), 1);
    const QString datei = QStringLiteral("TAROLOG_VARIABLE.VMR");
    ASSERT_TRUE(ok(other.request("WX", P0, QDate::currentDate(), "alt", datei)));
    QByteArray many;
    constexpr int kFrames = 1000;
    for (int i = 0; i < kFrames; ++i)
        many += wire::buildRequest("CX", P0, QDate::currentDate(), {}, datei);

    srv.pause();
    // As much of the flood as the kernel takes now; the rest follows once the test reads again.
    flood.socket().write(many);
    flood.socket().flush();
    other.socket().write(wire::buildRequest("WX", P0, QDate::currentDate(), "neu", datei));
    other.socket().flush();
    QThread::msleep(50);
    srv.resume();
    ASSERT_TRUE(ok(other.nextFrame(10000)));

    int answered = 0, before = -1;
    while (answered < kFrames) {
        const auto f = flood.nextFrame(5000);
        if (!f)
            break;
        ASSERT_TRUE(ok(f));
        if (before < 0 && f->payload == "neu")
            before = answered;
        ++answered;
    }
    EXPECT_EQ(answered, kFrames);
    if (before < 0)
        before = answered; // served after the whole flood
    EXPECT_LT(before, kFrames / 4) << "the other client was served only after " << before << " requests of the flood";
}

// Checking a password costs tens of milliseconds: a flood of wrong log-ons is checked away from
// the thread that answers everybody, so a colleague's request goes through meanwhile, and a
// correct password from the very address of the flood is still taken.
TEST(Fairness, FailedLogOnsDoNotHoldUpOtherRequests)
{
    ServerProcess srv;
    ASSERT_EQ(srv.runAdmin({"init"}).exitCode, 0);
    {
        QFile ini(srv.dataDir() + "/vazaduvizozid.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Old-style log-ons can be sent back to back, a flood as it comes in.
        ini.write("[Server]\r\nMaxVerbindungen=64\r\nAnmeldepause=0\r\nAlteAnmeldung=1\r\n");
    }
    ASSERT_TRUE(srv.start());
    constexpr int kAttackers = 12, kEach = 4; // four tries each, below the five that close
    std::vector<std::unique_ptr<ServerClient>> attackers;
    for (int i = 0; i < kAttackers; ++i) {
        attackers.push_back(std::make_unique<ServerClient>());
        ASSERT_TRUE(attackers.back()->connectTo(srv.port()));
    }
    ServerClient bystander, colleague;
    ASSERT_TRUE(bystander.connectTo(srv.port()) && colleague.connectTo(srv.port()));
    ASSERT_TRUE(ok(bystander.request("CA", P0, QDate::currentDate())));
    QByteArray tries;
    for (int k = 0; k < kEach; ++k)
        tries += wire::buildRequest("PP", P1, QDate::currentDate(), rechte::scramble("FALSCH"), "AGRCLRV");
    for (auto& a : attackers)
        a->sendRaw(tries);
    QThread::msleep(20);
    const auto r = bystander.request("CA", P0, QDate::currentDate(), {}, {}, 20000);
    ASSERT_TRUE(ok(r));
    // Replies the attackers hold at that moment: far from all of them.
    int refusedSoFar = 0;
    for (auto& a : attackers) {
        int pending = 0;
        ASSERT_EQ(::ioctl(static_cast<int>(a->socket().socketDescriptor()), FIONREAD, &pending), 0);
        refusedSoFar += pending;
    }
    const int replySize = static_cast<int>(wire::buildReply("PP", P1, false, {}, "Falsches Kennwort !").size());
    EXPECT_LT(refusedSoFar, replySize * kAttackers * kEach / 2) << "the request waited for the password checks";
    EXPECT_EQ(colleague.logon("agrclrv", "kiwam"), 1) << "a correct password was refused during the flood";
    for (auto& a : attackers)
        for (int k = 0; k < kEach; ++k) {
            const auto f = a->nextFrame(30000);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->header.name, "Falsches Kennwort !");
        }
}
