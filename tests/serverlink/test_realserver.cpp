// The workstation link against the real data server on loopback. One server (demonstration
// installation: "Musterstadt" and "Pumpwerk Nord", logbooks from 1 January of last year to today)
// serves the whole suite; every test gets a link and a working directory of its own. Tests that
// change the installation undo it before they end.
#include "serverlink/scripted_peer.h"
#include "support/test_link.h"
#include "support/server_process.h"

#include "protocol/rechte.h"
#include "model/cp1252.h"
#include "model/inifile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>

namespace {

QString serverBinary()
{
    const QString env = qEnvironmentVariable("TAROLOG_SERVER_BIN");
    return env.isEmpty() ? ServerProcess::binary() : env;
}

// Lets the link's socket events run until cond holds or timeoutMs passed.
template <typename Cond>
bool waitFor(Cond cond, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond() && !deadline.hasExpired())
        QTest::qWait(20);
    return cond();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Dates of the consecutive day records in a month or period file.
QList<QDate> recordDates(const QByteArray& content)
{
    QList<QDate> dates;
    for (qsizetype off = 0; off + DayRecord::kSize <= content.size(); off += DayRecord::kSize) {
        DayRecord r;
        dates.append(r.fromBytes(content, off) ? r.date().value_or(QDate()) : QDate());
    }
    return dates;
}

constexpr int kFreeElement = 7; // a value the server stores as sent

} // namespace

class RealServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QFileInfo::exists(serverBinary()))
            return;
        srv = new ServerProcess;
        srvUp = srv->start();
    }
    static void TearDownTestSuite()
    {
        delete srv;
        srv = nullptr;
    }

    void SetUp() override
    {
        if (!QFileInfo::exists(serverBinary()))
            GTEST_SKIP() << "no data server binary";
        ASSERT_TRUE(srvUp) << "data server did not come up";
        ASSERT_TRUE(work.isValid());
        WorkDir::set(work.path());
        link = std::make_unique<ServerLink>();
        linkZumTestserver(*link, srv->port(), &prompt);
    }
    void TearDown() override
    {
        if (link)
            link->close();
        if (srv && !srv->running())
            srvUp = srv->restart();
    }

    // The launch steps and the switch to a plant, as the main window runs them.
    void launch(int plantIndex = 0)
    {
        ASSERT_EQ(link->Verbindungsaufbau(), 0) << prompt.log.join(QLatin1Char('\n')).toStdString();
        ASSERT_GE(link->Anlagen_eintragen().size(), plantIndex + 1);
        link->Anlage_wechseln(plantIndex);
        ASSERT_TRUE(link->firstDay().isValid() && link->lastDay().isValid());
    }
    bool logon(const QString& user = QStringLiteral("AGRCLRV"), const QString& password = QStringLiteral("KIWAM"))
    {
        return link->anmelden(user, rechte::scramble(cp1252::encode(password))).ok;
    }
    // Reads a day and sets one value of it, ready for "DW".
    void prepareWrite(const QDate& day, double value)
    {
        const Ergebnis<Tagessatz> e = link->tagLesen(day);
        ASSERT_TRUE(e.ok);
        ASSERT_EQ(e.wert.satz.date(), day);
        satz = e.wert.satz;
        satz.v[kFreeElement] = value;
    }
    Ergebnis<> write(const QDate& day) { return link->tagSchreiben(satz, day); }
    double storedValue(const QDate& day)
    {
        const Ergebnis<Tagessatz> e = link->tagLesen(day);
        if (!e.ok || e.wert.satz.date() != day)
            return std::nan("");
        return e.wert.satz.v[kFreeElement];
    }
    // Counts the server's notices of a kind from now on.
    std::shared_ptr<int> countNotices(const QString& kind)
    {
        auto n = std::make_shared<int>(0);
        QObject::connect(link.get(), &ServerLink::noticeReceived, link.get(), [n, kind](const QString& k) {
            if (k == kind)
                ++*n;
        });
        return n;
    }
    DayRecord satz;
    QString file(const QString& name) const { return work.filePath(name); }

    static inline ServerProcess* srv = nullptr;
    static inline bool srvUp = false;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    LogCapture log;
    std::unique_ptr<ServerLink> link;
};

TEST_F(RealServerTest, LaunchPlantSwitchDaysAndMonths)
{
    ASSERT_EQ(link->Verbindungsaufbau(), 0) << prompt.log.join(QLatin1Char('\n')).toStdString();
    // "CA" brought the installation's settings, "CX" the rights table.
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("SERVER.INI"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("RECHTE.VMR"))));
    EXPECT_FALSE(prompt.log.join(QLatin1Char('\n')).contains(QStringLiteral("Benutzer-Rechte")));
    const QStringList plants = link->Anlagen_eintragen();
    EXPECT_EQ(plants, (QStringList{QStringLiteral("Musterstadt"), QStringLiteral("Pumpwerk Nord")}));

    link->Anlage_wechseln(0);
    EXPECT_EQ(link->plant(), QStringLiteral("@_ANL1"));
    ASSERT_TRUE(link->firstDay().isValid());
    ASSERT_TRUE(link->lastDay().isValid());
    EXPECT_EQ(link->firstDay(), QDate(link->lastDay().year() - 1, 1, 1));
    EXPECT_EQ(link->firstDay().daysTo(link->lastDay()) + 1, link->recordCount());
    EXPECT_FALSE(prompt.messages.contains(QStringLiteral("Satzzahl passt nicht zum Datum !")));

    // A day and the day before it.
    const QDate day = link->lastDay().addDays(-1);
    const Ergebnis<TagMitVortag> beide = link->tagMitVortagLesen(day);
    ASSERT_TRUE(beide.ok);
    EXPECT_EQ(beide.wert.tag.date(), day);
    EXPECT_EQ(beide.wert.nummer, link->firstDay().daysTo(day));
    EXPECT_EQ(beide.wert.vortag.date(), day.addDays(-1));
    // The logbook's first day has record number 0, and no day before it.
    const Ergebnis<TagMitVortag> erster = link->tagMitVortagLesen(link->firstDay());
    ASSERT_TRUE(erster.ok);
    EXPECT_EQ(erster.wert.nummer, 0);
    EXPECT_EQ(erster.wert.tag.date(), link->firstDay());
    EXPECT_EQ(erster.wert.vortag, DayRecord());

    // A whole month as cache file: every day of it, in order.
    const QDate first = link->firstDay();
    ASSERT_EQ(link->Monat_Holen(first.month(), first.year()), 0);
    const QList<QDate> dates = recordDates(readAll(WorkDir::file(link->monthFileName(first.month(), first.year()))));
    ASSERT_EQ(dates.size(), first.daysInMonth());
    for (int i = 0; i < dates.size(); ++i)
        EXPECT_EQ(dates[i], first.addDays(i));

    // Writing needs a log-on: refused, with the server's reason.
    const Ergebnis<> ohneAnmeldung = link->tagSchreiben(beide.wert.tag, day);
    EXPECT_FALSE(ohneAnmeldung.ok);
    EXPECT_TRUE(ohneAnmeldung.abgelehnt);
    EXPECT_FALSE(ohneAnmeldung.grund.isEmpty());

    // A file the server does not hold leaves nothing behind.
    EXPECT_FALSE(link->DateiHolen(QStringLiteral("GIBTSNICHT.TXT"), {}, day).ok);
    EXPECT_FALSE(QFile::exists(WorkDir::file(QStringLiteral("GIBTSNICHT.TXT"))));
}

TEST_F(RealServerTest, WriteNeedsLogOnAndLockedDaysStayUnchanged)
{
    launch();
    const QDate day = link->lastDay().addDays(-10);

    prepareWrite(day, 4711.25);
    EXPECT_TRUE(write(day).abgelehnt);
    EXPECT_NE(storedValue(day), 4711.25);

    ASSERT_TRUE(logon()) << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(link->rightsLevel(), 1);
    prepareWrite(day, 4711.25);
    EXPECT_TRUE(write(day).ok);
    EXPECT_EQ(storedValue(day), 4711.25);

    // A wrong password does not log on.
    EXPECT_FALSE(logon(QStringLiteral("AGRCLRV"), QStringLiteral("FALSCH")));
    EXPECT_FALSE(link->loggedIn());
    QTest::qWait(1100); // the server lets an address try again only after a second
    ASSERT_TRUE(logon());

    // Locked up to this day: even the administrator's write is refused and the value stays.
    const auto locked = srv->runAdmin({QStringLiteral("lock"), QStringLiteral("--plant"), QStringLiteral("1"),
                                       QStringLiteral("--until"), wire::formatDate(day)});
    ASSERT_EQ(locked.exitCode, 0) << locked.err.toStdString();
    prepareWrite(day, 1.5);
    const Ergebnis<> gesperrt = write(day);
    EXPECT_TRUE(gesperrt.abgelehnt);
    EXPECT_EQ(gesperrt.grund, QStringLiteral("Der Tag ist gesperrt."));
    EXPECT_TRUE(log.has(QStringLiteral("Der Tag ist gesperrt.")));
    EXPECT_EQ(storedValue(day), 4711.25);
    // The day after the lock is still open.
    prepareWrite(day.addDays(1), 2.5);
    const auto neueDaten = countNotices(QStringLiteral("AKTU"));
    EXPECT_TRUE(write(day.addDays(1)).ok);
    // The lock reaches the workstation as new data.
    EXPECT_TRUE(waitFor([&] { return *neueDaten > 0; }));

    const auto lifted = srv->runAdmin({QStringLiteral("lock"), QStringLiteral("--plant"), QStringLiteral("1"),
                                       QStringLiteral("--until"), QStringLiteral("-")});
    ASSERT_EQ(lifted.exitCode, 0) << lifted.err.toStdString();
    prepareWrite(day, 1.5);
    EXPECT_TRUE(write(day).ok);
    EXPECT_EQ(storedValue(day), 1.5);
}

TEST_F(RealServerTest, MonthCacheRefreshesByAgeAndPeriodFileHoldsEveryDay)
{
    TcpIpSettings s = link->settings();
    s.aktualisierungMinutes = 60;
    link->setSettings(s);
    launch();
    const int year = link->firstDay().year();

    ASSERT_EQ(link->Monat_Holen(2, year), 0);
    const QString name = link->monthFileName(2, year);
    EXPECT_EQ(name, QStringLiteral("127_0_0_1_@_ANL1_DATA_2_%1.zzz").arg(year));
    const QByteArray fetched = readAll(file(name));
    ASSERT_EQ(fetched.size(), QDate(year, 2, 1).daysInMonth() * DayRecord::kSize);

    // Younger than the refresh interval: the cached file is used as it is.
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("veraltet");
    }
    ASSERT_EQ(link->Monat_Holen(2, year), 0);
    EXPECT_EQ(readAll(file(name)), QByteArray("veraltet"));

    // Older than the interval: fetched again.
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(link->Monat_Holen(2, year), 0);
    EXPECT_EQ(readAll(file(name)), fetched);

    // February to April joined: every day once, in order, also the months not cached before.
    ASSERT_EQ(link->Monate_Lesen(QStringLiteral("STATDAT.ZZZ"), QDate(year, 2, 1), QDate(year, 4, 1)), 0);
    const QList<QDate> dates = recordDates(readAll(file(QStringLiteral("STATDAT.ZZZ"))));
    ASSERT_EQ(dates.size(), QDate(year, 2, 1).daysTo(QDate(year, 4, 30)) + 1);
    for (int i = 0; i < dates.size(); ++i)
        ASSERT_EQ(dates[i], QDate(year, 2, 1).addDays(i)) << i;
}

TEST_F(RealServerTest, NoticeArrivesWhileIdleAndWhileARequestWaits)
{
    launch();
    const QDate day = link->lastDay().addDays(-3);

    const QString idleText = QStringLiteral("Bitte Rechen prüfen");
    const auto messages = countNotices(QStringLiteral("TEXT"));
    ASSERT_EQ(srv->runAdmin({QStringLiteral("message"), idleText}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return link->serverText() == idleText; })) << link->serverText().toStdString();
    EXPECT_EQ(*messages, 1);

    // The notice is sent while the workstation does not read (the thread sleeps), so its bytes
    // are waiting in the socket when the request goes out and are read while the request waits.
    const QString busyText = QStringLiteral("Schlammabzug um 14 Uhr");
    ASSERT_EQ(srv->runAdmin({QStringLiteral("message"), busyText}).exitCode, 0);
    QDeadlineTimer sent(10000);
    while (!srv->log().contains(busyText) && !sent.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(srv->log().contains(busyText));
    QThread::msleep(100);
    EXPECT_EQ(link->serverText(), idleText);
    const Ergebnis<Tagessatz> e = link->tagLesen(day);
    EXPECT_EQ(link->serverText(), busyText);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.wert.satz.date(), day);
    EXPECT_EQ(e.wert.nummer, link->firstDay().daysTo(day));
    EXPECT_EQ(*messages, 2);
    // The link is still in step: the next request gets its own reply.
    const Ergebnis<TagMitVortag> next = link->tagMitVortagLesen(day);
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(next.wert.vortag.date(), day.addDays(-1));
}

TEST_F(RealServerTest, ServerRestartLogsOnAgainSilently)
{
    launch();
    const QDate day = link->lastDay().addDays(-20);
    ASSERT_TRUE(logon());

    ASSERT_TRUE(srv->stop());
    EXPECT_TRUE(waitFor([&] { return !link->isConnected(); }));
    // No server: the request fails at once instead of waiting for a reply.
    const Ergebnis<Tagessatz> ohneServer = link->tagLesen(day);
    EXPECT_FALSE(ohneServer.ok);
    EXPECT_FALSE(ohneServer.abgelehnt);

    ASSERT_TRUE(srv->restart());
    EXPECT_TRUE(link->loggedIn());
    prepareWrite(day, 815.5);
    EXPECT_TRUE(write(day).ok) << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.has(QStringLiteral("Benutzer AGRCLRV wieder angemeldet.")));
    EXPECT_EQ(storedValue(day), 815.5);
}

TEST_F(RealServerTest, PlantSwitchAsksForTheSecondPlant)
{
    launch();
    const QDate day = link->lastDay().addDays(-5);
    const Ergebnis<Tagessatz> gelesen = link->tagLesen(day);
    ASSERT_TRUE(gelesen.ok);
    const DayRecord musterstadt = gelesen.wert.satz;

    // The main window reloads the plant's files from its hook; the plant id is already the new one.
    QString plantInHook;
    link->reloadCatalogue = [&] {
        plantInHook = link->plant();
        link->DateiHolen(Dateiart::Serverliste, {}, {}, QDate::currentDate());
        return 0;
    };
    link->Anlage_wechseln(1);
    EXPECT_EQ(plantInHook, QStringLiteral("@_ANL2"));
    EXPECT_EQ(link->plant(), QStringLiteral("@_ANL2"));
    const IniFile limits(file(QStringLiteral("LIMITS@_ANL2.INI")));
    EXPECT_EQ(limits.readString(QStringLiteral("Anlage"), QStringLiteral("Teilanlage")), QStringLiteral("Pumpwerk Nord"));
    EXPECT_EQ(link->firstDay().daysTo(link->lastDay()) + 1, link->recordCount());

    const Ergebnis<Tagessatz> zweite = link->tagLesen(day);
    ASSERT_TRUE(zweite.ok);
    EXPECT_EQ(zweite.wert.satz.date(), day);
    EXPECT_NE(zweite.wert.satz.toBytes(), musterstadt.toBytes());

    // A write lands in the second plant's logbook only.
    ASSERT_TRUE(logon());
    prepareWrite(day, 33.25);
    ASSERT_TRUE(write(day).ok);
    EXPECT_TRUE(waitFor([&] { return srv->log().contains(QStringLiteral("DW @_ANL2 %1").arg(wire::formatDate(day))); }));
    EXPECT_EQ(storedValue(day), 33.25);
    link->setPlant(QStringLiteral("@_ANL1"));
    EXPECT_EQ(storedValue(day), musterstadt.v[kFreeElement]);

    // Its month file carries its id and its values.
    link->setPlant(QStringLiteral("@_ANL2"));
    ASSERT_EQ(link->Monat_Holen(day.month(), day.year()), 0);
    const QByteArray month =
        readAll(file(QStringLiteral("127_0_0_1_@_ANL2_DATA_%1_%2.zzz").arg(day.month()).arg(day.year())));
    DayRecord r;
    ASSERT_TRUE(r.fromBytes(month, (day.day() - 1) * DayRecord::kSize));
    EXPECT_EQ(r.date(), day);
    EXPECT_EQ(r.v[kFreeElement], 33.25);
}
