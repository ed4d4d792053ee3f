// The life of the connection: first contact, rights, date range, plant list and plant switch,
// starting a local server, the online re-fetch.
#include "serverlink/scripted_peer.h"
#include "model/inifile.h"

#include "protocol/rechte.h"
#include "logbook/netzmenue.h"
#include "model/cp1252.h"
#include "protocol/serverlock.h"

#include <QLockFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Server INI files travel as cp1252 bytes, so umlauts such as the ä in a plant name arrive as
// single bytes.
QByteArray serverIni(const QString& body) { return cp1252::encode(body); }

// Every right is set to level 2 except MesswerteEingeben. Its entry index is one below the right's
// number, so right 6 sits at entries[5].
QByteArray rightsFile(int level6)
{
    rechte::RightsTable t;
    t.setAllLevels(2);
    t.entries[rechte::MesswerteEingeben - 1].level = static_cast<quint8>(level6);
    return t.toFile();
}

// The count is passed on its own, so a test can make it disagree with the day range.
QByteArray dataInfo(const QDate& first, const QDate& last, qint32 count)
{
    wire::DataInfo d;
    d.firstDay = wire::DataInfo::toDayNumber(first);
    d.lastDay = wire::DataInfo::toDayNumber(last);
    d.count = count;
    return d.encode();
}

} // namespace

class ConnectTest : public LinkTest {
protected:
    // A server that knows two plants and a rights file.
    void serveInstallation(const QByteArray& rights)
    {
        // CA yields a SERVER.INI with two plants, and CX yields the rights only when RECHTE.VMR is
        // asked for; both are tagged @_ANL0. DI answers for whatever plant was asked, covering
        // January 2004 with 31 records. Every other command gets an empty OK.
        peer.handler = [this, rights](const wire::Frame& r) -> QList<QByteArray> {
            const QString c = r.header.command;
            if (c == QLatin1String("CA"))
                return {okReply(c, serverIni(QStringLiteral("[multi]\r\nanlage1=Kläranlage Nord\r\nAnlage2=Süd\r\n")), {},
                                QStringLiteral("@_ANL0"))};
            if (c == QLatin1String("CX") && r.header.name == QLatin1String("RECHTE.VMR"))
                return {okReply(c, rights, {}, QStringLiteral("@_ANL0"))};
            if (c == QLatin1String("DI"))
                return {okReply(c, dataInfo(QDate(2004, 1, 1), QDate(2004, 1, 31), 31), {}, r.header.plant)};
            return {okReply(c, {}, {}, r.header.plant)};
        };
    }
};

TEST_F(ConnectTest, FirstContactFetchesServerIniAndRights)
{
    serveInstallation(rightsFile(3));
    link->setPlant(QStringLiteral("@_ANL2"));
    // The plant was set to @_ANL2, but the test expects the link to end on @_ANL0, the plant that
    // the CA and CX replies carry.
    EXPECT_EQ(link->Verbindungsaufbau(), 0);
    EXPECT_TRUE(log.has(QStringLiteral("Verbunden.")));
    EXPECT_EQ(link->plant(), QStringLiteral("@_ANL0"));
    EXPECT_EQ(link->currentDay(), QDate::currentDate());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("SERVER.INI"))));
    EXPECT_EQ(link->rights.level(rechte::MesswerteEingeben), 3);
    EXPECT_TRUE(log.has(QStringLiteral("TCP-Headergröße : 93")));
    EXPECT_TRUE(log.has(QStringLiteral("6 : Messwerte eingeben = 3")));
    EXPECT_TRUE(log.has(QStringLiteral("Mit dem Server 127.0.0.1 verbunden.\r\nMax. Wartezeit : 3 Sekunden.")));

    // The list comes from the SERVER.INI saved at first contact. "[multi]" and "anlage1" are lower
    // case while "Anlage2" is not, so both names being found shows that the lookup ignores case.
    EXPECT_EQ(link->Anlagen_eintragen(), (QStringList{QStringLiteral("Kläranlage Nord"), QStringLiteral("Süd")}));
}

TEST_F(ConnectTest, FirstContactGivesUpAfterThreeAttempts)
{
    // Every reply is OK with an empty payload. The link still counts each one as a failed attempt
    // and gives up after the third request.
    peer.handler = [](const wire::Frame& r) { return QList<QByteArray>{okReply(r.header.command, {}, {}, QStringLiteral("@_ANL0"))}; };
    EXPECT_EQ(link->ConnectToServer(2), -1);
    // Lets the peer's queued readyRead handlers record the last request before the requests are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.requests.size(), 3);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Die Verbindung zum Server konnte nicht aufgebaut werden !")));
}

TEST_F(ConnectTest, UnreachableServerAtLaunchEndsTheProgram)
{
    peer.stopListening();
    TcpIpSettings s = link->settings();
    {
        // The probe frees its port when it is destroyed at the end of the block. That leaves a
        // port which very likely has no listener, so the connection is refused.
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        s.port = probe.serverPort();
    }
    link->setSettings(s);
    // Quick stop makes a failed launch end the program. The test expects quitRequested once, the
    // $aktiv file gone, and the retry notice followed by the closing message.
    link->setQuickStop(true);
    writeFile(QStringLiteral("$aktiv"), {});
    QSignalSpy quit(link.get(), &ServerLink::quitRequested);

    EXPECT_EQ(link->ConnectToServer(1), -1);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("$aktiv"))));
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("Server antwortet nicht ! Evtl. Netzwerkeinstellungen prüfen.  2. Versuch..."),
                                            QStringLiteral("Das Programm wird jetzt beendet.")}));
}

// A wrong port in TAROLOG.INI must not end every later start: the launch offers the network
// settings and tries again with what the operator enters.
TEST_F(ConnectTest, UnreachableServerAtLaunchOffersTheSettingsAndTriesAgain)
{
    serveInstallation(rightsFile(3));
    int deadPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        deadPort = probe.serverPort();
    }
    const QString ask = QStringLiteral("Servereinstellungen ändern ?");
    const QString port = QString::number(peer.port());
    struct Case {
        const char* what;
        QList<bool> yes;
        QList<std::optional<QString>> texts;
        int result;
        int questions;
        int edited; // settings handed on for TAROLOG.INI
    };
    // Fields per case: yes/no answers, then text answers (address, then port), then the expected
    // result, the number of questions, and the number of settingsEdited signals. For "a port out
    // of range": 70000 is rejected, the port is asked again, and the third answer is used, all
    // within one yes/no question. For "wrong again": the dead port is still handed on once before
    // the second question is declined.
    const Case cases[] = {
        {"declined", {false}, {}, -1, 1, 0},
        {"the right port", {true}, {QStringLiteral("127.0.0.1"), port}, 0, 1, 1},
        {"wrong again, then declined", {true, false}, {QStringLiteral("127.0.0.1"), QString::number(deadPort)}, -1, 2, 1},
        {"a port out of range is asked again", {true}, {QStringLiteral("127.0.0.1"), QStringLiteral("70000"), port}, 0, 1, 1},
        {"address cancelled", {true}, {std::nullopt}, -1, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from the dead port, a closed link, quick stop and a fresh prompt, so no
        // case sees another's state.
        TcpIpSettings s = link->settings();
        s.port = deadPort;
        link->setSettings(s);
        link->close();
        link->setQuickStop(true);
        prompt = ScriptedPrompt{};
        prompt.yesNoAnswers = c.yes;
        prompt.textAnswers = c.texts;
        QList<TcpIpSettings> edited;
        auto conn = QObject::connect(link.get(), &ServerLink::settingsEdited, link.get(),
                                     [&](const TcpIpSettings& t) { edited.append(t); });
        QSignalSpy quit(link.get(), &ServerLink::quitRequested);

        EXPECT_EQ(link->ConnectToServer(1), c.result) << c.what;
        // The lambda captures the local list edited by reference. It must be disconnected before
        // the list goes out of scope at the end of the iteration.
        QObject::disconnect(conn);
        EXPECT_EQ(prompt.questions, QStringList(c.questions, ask)) << c.what;
        EXPECT_EQ(quit.count(), c.result == 0 ? 0 : 1) << c.what;
        EXPECT_EQ(prompt.messages.contains(QStringLiteral("Das Programm wird jetzt beendet.")), c.result != 0) << c.what;
        EXPECT_EQ(edited.size(), c.edited) << c.what;
        // On success the link runs with the entered port, and the single edited settings carry the
        // same address and port.
        if (c.result == 0) {
            EXPECT_EQ(link->settings().port, peer.port()) << c.what;
            ASSERT_EQ(edited.size(), 1);
            EXPECT_EQ(edited.last().port, peer.port()) << c.what;
            EXPECT_EQ(edited.last().server, QStringLiteral("127.0.0.1")) << c.what;
        }
    }
}

TEST_F(ConnectTest, RightsFileOutcomes)
{
    struct Case {
        const char* what;
        std::function<QList<QByteArray>()> reply;
        int result;
        const char* message; // nullptr: none
        int level6;
    } cases[] = {
        {"read", [] { return QList<QByteArray>{okReply(QStringLiteral("CX"), rightsFile(4))}; }, 0, nullptr, 4},
        {"missing", [] { return QList<QByteArray>{okReply(QStringLiteral("CX"))}; }, 1,
         "Benutzer-Rechte wurden nicht gefunden !\r\nNur der Systemverwalter hat Vollzugriff.", 1},
        {"faulty",
         [] {
             QByteArray f = rightsFile(4);
             // Changing one byte near the start of the file makes the link reject the whole table.
             f[1] = 'X';
             return QList<QByteArray>{okReply(QStringLiteral("CX"), f)};
         },
         1, "Benutzer-Rechte sind fehlerhaft !\r\nNur der Systemverwalter hat Vollzugriff.", 1},
        {"not transferred", [] { return QList<QByteArray>{}; }, -1, nullptr, 4},
    };
    for (const Case& c : cases) {
        // Resetting the levels to 4 before each case shows what Rechte_senden did. "read" gives
        // the file's 4. "missing" and "faulty" give result 1 and level 1 for everything. "not
        // transferred" sends no reply at all, so the result is -1 and the levels stay at 4.
        link->rights.setAllLevels(4);
        prompt.messages.clear();
        const auto chunks = c.reply();
        peer.handler = [chunks](const wire::Frame&) { return chunks; };
        EXPECT_EQ(link->Rechte_senden(), c.result) << c.what;
        EXPECT_EQ(link->rights.level(rechte::MesswerteEingeben), c.level6) << c.what;
        if (c.message)
            EXPECT_TRUE(prompt.messages.contains(QString::fromUtf8(c.message))) << c.what;
        else
            EXPECT_TRUE(prompt.messages.isEmpty()) << c.what;
    }
    // These log lines come from the "not transferred" and "faulty" cases, which log besides (or
    // instead of) any prompt message.
    EXPECT_TRUE(log.has(QStringLiteral("Benutzer-Rechte konnten nicht übertragen werden !")));
    EXPECT_TRUE(log.has(QStringLiteral("Datei >RECHTE.VMR< ist fehlerhaft !")));
}

TEST_F(ConnectTest, DateRangeFromDataInfo)
{
    // 1 Jan to 31 Dec 2001 spans 365 days, so a count of 365 matches and no message appears. The
    // count of 360 in the next reply does not.
    answer(QStringLiteral("DI"), {okReply(QStringLiteral("DI"), dataInfo(QDate(2001, 1, 1), QDate(2001, 12, 31), 365))});
    EXPECT_TRUE(link->Aktualisiere_DATA());
    EXPECT_EQ(link->firstDay(), QDate(2001, 1, 1));
    EXPECT_EQ(link->lastDay(), QDate(2001, 12, 31));
    EXPECT_EQ(link->recordCount(), 365);
    EXPECT_TRUE(prompt.messages.isEmpty());

    answer(QStringLiteral("DI"), {okReply(QStringLiteral("DI"), dataInfo(QDate(2001, 1, 1), QDate(2001, 12, 31), 360))});
    link->Aktualisiere_DATA();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Satzzahl passt nicht zum Datum !")));

    prompt.messages.clear();
    // A failed DI reply returns false and shows "Netzwerkfehler !". The range from the earlier
    // successful call stays, as the last check shows.
    answer(QStringLiteral("DI"), {wire::buildReply(QStringLiteral("DI"), QStringLiteral("@_ANL1"), false, "?", QStringLiteral("kein Tagebuch"))});
    EXPECT_FALSE(link->Aktualisiere_DATA());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Netzwerkfehler !")));
    EXPECT_EQ(link->lastDay(), QDate(2001, 12, 31));
}

TEST_F(ConnectTest, PlantListNeedsTheBasePlant)
{
    // The list needs Anlage1; without it nothing is listed, even though Anlage2 is present.
    writeFile(QStringLiteral("SERVER.INI"), "[Multi]\r\nAnlage2=Zwei\r\n");
    EXPECT_TRUE(link->Anlagen_eintragen().isEmpty());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Fehler : Basisanlage ist nicht eingetragen !")));

    QByteArray many = "[Multi]\r\n";
    for (int n = 1; n <= 25; ++n)
        many += "Anlage" + QByteArray::number(n) + "=A" + QByteArray::number(n) + "\r\n";
    writeFile(QStringLiteral("SERVER.INI"), many);
    // 25 entries are written but only 20 come back, so the list stops at 20.
    EXPECT_EQ(link->Anlagen_eintragen().size(), 20);
}

TEST_F(ConnectTest, PlantSwitch)
{
    serveInstallation(rightsFile(3));
    writeFile(QStringLiteral("LIMITS.INI"), "[Anlage]\r\nEinwohner=1000\r\n");
    // Logging on sends a request of its own, and the requests are cleared further down so that
    // only the switch's requests are counted.
    ASSERT_TRUE(link->anmelden(QStringLiteral("meier"), "pw").ok); // empty reply payload: level 4
    link->rights.setAllLevels(4);
    int loads = 0, after = 0;
    // Runs once the plant has already changed and before the link counts as initialised. Its
    // return value 2 shows up as "Status=2" in the error message, yet afterPlantSwitch still finds
    // the link initialised.
    link->reloadCatalogue = [&] {
        ++loads;
        EXPECT_EQ(link->plant(), QStringLiteral("@_ANL3"));
        EXPECT_FALSE(link->initialised());
        return 2;
    };
    link->afterPlantSwitch = [&] {
        ++after;
        EXPECT_TRUE(link->initialised());
    };
    peer.requests.clear();

    // Index 2 selects @_ANL3, and index 0 below selects @_ANL1: the plant code is the index plus
    // one.
    netzmenue::plantSelected(*link, 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(peer.requests.size(), 2);
    // The old plant's LIMITS.INI is written back before the DI for the new plant is sent.
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("WX")); // limits of the old plant first
    EXPECT_EQ(peer.requests[0].header.plant, QStringLiteral("@_ANL1"));
    EXPECT_EQ(peer.requests[0].header.name, QStringLiteral("LIMITS.INI"));
    EXPECT_EQ(peer.requests[1].header.command, QStringLiteral("DI"));
    EXPECT_EQ(peer.requests[1].header.plant, QStringLiteral("@_ANL3"));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Fehler bei Initialisierung !  Status=2")));
    // 31 January 2004 is the last day from the DI reply that serveInstallation sends.
    EXPECT_EQ(link->lastDay(), QDate(2004, 1, 31));

    // Without the right to change limits nothing is saved.
    link->reloadCatalogue = {};
    // At level 1 no WX request goes out; the only request is for @_ANL1. The catalogue hook was
    // emptied just before, so no reload is counted.
    link->rights.setAllLevels(1);
    peer.requests.clear();
    netzmenue::plantSelected(*link, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.requests[0].header.plant, QStringLiteral("@_ANL1"));
}

TEST_F(ConnectTest, OnlineRefetchAsksAndChecksRights)
{
    answer(QStringLiteral("DE"), {wire::buildReply(QStringLiteral("DE"), QStringLiteral("@_ANL1"), false, {}, QStringLiteral("aus"))});
    int guards = 0;
    // The guard is asked once, and its false ends the call with no request.
    EXPECT_FALSE(netzmenue::onlineNeuAbrufen(*link, ServerLink::Onlinequelle::Ondax, QDate(2004, 3, 7), [&] { ++guards; return false; }));
    EXPECT_EQ(guards, 1);
    // Without the guard, a link that is not logged on gets the rights message and is asked no
    // question.
    EXPECT_FALSE(netzmenue::onlineNeuAbrufen(*link, ServerLink::Onlinequelle::Ondax, QDate(2004, 3, 7)));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Sie haben keine ausreichenden Rechte !")));
    EXPECT_TRUE(prompt.questions.isEmpty());

    link->setLoggedIn(true);
    link->setRightsLevel(1);
    // The first answer declines the Kanal fetch and the second accepts the ONDAX fetch. The
    // question carries the date as "07. März 2004".
    prompt.yesNoAnswers = {false, true};
    EXPECT_FALSE(netzmenue::onlineNeuAbrufen(*link, ServerLink::Onlinequelle::Kanal, QDate(2004, 3, 7)));
    EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Kanal-Daten ab dem 07. März 2004 neu abrufen ?")));
    // Lets any request that was sent reach the peer, so the empty list really means nothing was
    // sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(peer.requests.isEmpty());

    EXPECT_FALSE(netzmenue::onlineNeuAbrufen(*link, ServerLink::Onlinequelle::Ondax, QDate(2004, 3, 7)));
    EXPECT_TRUE(prompt.questions.contains(QStringLiteral("ONDAX-Daten ab dem 07. März 2004 neu abrufen ?")));
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.requests[0].header.command, QStringLiteral("DE"));
    // The DE request is sent, and the peer's failed reply turns into the message that online
    // capture is not possible.
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Online-Datenerfassung nicht möglich !")));
}

TEST_F(LinkTest, LocalServerIsStartedOnlyWhenItsLockIsFree)
{
    // A stand-in program that notes its arguments; the peer plays the server that comes up.
    const QString prog = file(QStringLiteral("fake-server.sh"));
    writeFile(QStringLiteral("fake-server.sh"),
              "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/started.txt\"\n");
    QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Program path and data directory come from the workstation's settings file.
    {
        IniFile ini(file(QStringLiteral("TAROLOG.INI")));
        ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Server"), QStringLiteral("localhost"));
        ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("Port"), link->settings().port);
        ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Serverpfad"), prog);
        // The section is written as "tcp/ip" here and as "TCP/IP" above, yet SERVERDATEN is still
        // read into the settings, so section lookup ignores case.
        ini.writeString(QStringLiteral("tcp/ip"), QStringLiteral("SERVERDATEN"), file(QStringLiteral("daten")));
    }
    TcpIpSettings s = TcpIpSettings::read(IniFile(file(QStringLiteral("TAROLOG.INI"))));
    link->setSettings(s);

    link->Startserver(1);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file(QStringLiteral("started.txt"))), 5000);
    // The program gets "serve --data <data directory> --port <port>", with the values from
    // TAROLOG.INI.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(QStringLiteral("started.txt")),
                              QStringLiteral("serve --data %1 --port %2\n").arg(file(QStringLiteral("daten"))).arg(s.port).toUtf8(), 5000);

    // A running server (its lock held) is left alone at launch, restarted after an unanswered contact.
    QFile::remove(file(QStringLiteral("started.txt")));
    // The same lock path the link checks for this port. tryLock(0) takes it without waiting,
    // standing in for a running server.
    QLockFile lock(serverlock::path(static_cast<quint16>(s.port)));
    ASSERT_TRUE(lock.tryLock(0));
    link->Startserver(1);
    // The 200 ms waits only show that nothing started within that window.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("started.txt"))));
    // Argument 2 starts the program despite the held lock; argument 1 left it alone.
    link->Startserver(2);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file(QStringLiteral("started.txt"))), 5000);
    lock.unlock();

    // A remote server is never started; a missing program is only logged.
    QFile::remove(file(QStringLiteral("started.txt")));
    s.server = QStringLiteral("10.1.2.3");
    link->setSettings(s);
    // An address other than localhost never starts a program.
    link->Startserver(1);
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("started.txt"))));

    s.server = QStringLiteral("localhost");
    s.serverpfad = file(QStringLiteral("gibtsnicht"));
    link->setSettings(s);
    link->Startserver(1);
    EXPECT_TRUE(log.has(QStringLiteral("Programm %1 wurde nicht gefunden !").arg(s.serverpfad)));
}

TEST_F(LinkTest, NetworkSettingDialogs)
{
    QList<TcpIpSettings> written;
    QObject::connect(link.get(), &ServerLink::settingsEdited, link.get(), [&](const TcpIpSettings& s) { written.append(s); });
    const int activePort = link->settings().port;
    link->setInitialised(true);

    // Port: a wrong entry is asked again; the new port waits for the restart.
    prompt.textAnswers = {QStringLiteral("28l60"), QStringLiteral("70000"), QStringLiteral("28161")};
    EXPECT_TRUE(netzmenue::ServerPort1Click(*link));
    EXPECT_EQ(prompt.messages.count(QStringLiteral("Fehlerhafte Eingabe !")), 2);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Eine Änderung wird erst nach dem Neustart von Tarolog wirksam !")));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.last().port, 28161);
    EXPECT_EQ(link->settings().port, activePort);

    // Time-out and refresh apply at once; a negative refresh is stored as 0.
    QSignalSpy range(link.get(), &ServerLink::barNetRangeChanged);
    prompt.textAnswers = {QStringLiteral("45")};
    EXPECT_TRUE(netzmenue::TimeOut1Click(*link));
    EXPECT_EQ(link->settings().timeoutSeconds, 45);
    // Changing the time-out emits barNetRangeChanged once.
    EXPECT_EQ(range.count(), 1);
    prompt.textAnswers = {QStringLiteral("-3")};
    EXPECT_TRUE(netzmenue::Aktualisierung1Click(*link));
    EXPECT_EQ(link->settings().aktualisierungMinutes, 0);
    // Each edit hands on the whole pending settings, so the port entered earlier is still in the
    // latest copy.
    EXPECT_EQ(written.last().port, 28161); // earlier edits are kept for the file

    // Cancel changes nothing.
    prompt.textAnswers = {std::nullopt};
    EXPECT_FALSE(netzmenue::TimeOut1Click(*link));
    EXPECT_EQ(link->settings().timeoutSeconds, 45);

    // Address: choosing "localhost" offers the program path.
    QString startDir;
    prompt.textAnswers = {QStringLiteral("localhost")};
    // Choosing localhost opens the program chooser with a non-empty start directory, and the
    // chosen path goes into the edited settings.
    EXPECT_TRUE(netzmenue::ServerAdresse1Click(*link, [&](const QString& d) {
        startDir = d;
        return QStringLiteral("/opt/tarolog/vazaduvizozid");
    }));
    EXPECT_FALSE(startDir.isEmpty());
    EXPECT_EQ(written.last().server, QStringLiteral("localhost"));
    EXPECT_EQ(written.last().serverpfad, QStringLiteral("/opt/tarolog/vazaduvizozid"));
    EXPECT_EQ(link->settings().server, QStringLiteral("127.0.0.1"));
}
