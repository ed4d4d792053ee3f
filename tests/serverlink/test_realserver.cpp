// The workstation link against the real data server, started on loopback with a fresh data
// directory (the server then lays out its demonstration installation). Skipped when the server
// binary is not part of the build and not named by TAROLOG_SERVER_BIN.
#include "serverlink/scripted_peer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

QString serverBinary()
{
    const QString env = qEnvironmentVariable("TAROLOG_SERVER_BIN");
    if (!env.isEmpty())
        return env;
#ifdef TAROLOG_SERVER_BIN
    return QStringLiteral(TAROLOG_SERVER_BIN);
#else
    return {};
#endif
}

} // namespace

class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString bin = serverBinary();
        if (bin.isEmpty() || !QFileInfo::exists(bin))
            GTEST_SKIP() << "no data server binary";
        ASSERT_TRUE(work.isValid() && data.isValid());
        WorkDir::set(work.path());
        {
            QTcpServer probe;
            probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            port = probe.serverPort();
        }
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.start(bin, {QStringLiteral("serve"), QStringLiteral("--data"), data.path(), QStringLiteral("--port"),
                           QString::number(port)});
        ASSERT_TRUE(server.waitForStarted());
        // The first start lays out the demonstration installation; that takes a moment.
        QElapsedTimer t;
        t.start();
        bool up = false;
        while (!up && t.elapsed() < 60000) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port);
            up = probe.waitForConnected(200);
            if (!up)
                QTest::qWait(100);
        }
        ASSERT_TRUE(up) << "data server did not come up";

        link = std::make_unique<ServerLink>();
        link->setPrompt(&prompt);
        link->setNoticeTimerEnabled(false);
        TcpIpSettings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = port;
        s.timeoutSeconds = 10;
        link->setSettings(s);
    }
    void TearDown() override
    {
        if (link)
            link->close();
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    QTemporaryDir work, data;
    quint16 port = 0;
    QProcess server;
    ScriptedPrompt prompt;
    LogCapture log;
    std::unique_ptr<ServerLink> link;
};

TEST_F(RealServerTest, LaunchPlantSwitchDaysAndMonths)
{
    ASSERT_EQ(link->Verbindungsaufbau(), 0) << prompt.log.join(QLatin1Char('\n')).toStdString();
    const QStringList plants = link->Anlagen_eintragen();
    ASSERT_FALSE(plants.isEmpty());

    link->Anlage_wechseln(0);
    EXPECT_EQ(link->plant(), QStringLiteral("@_ANL1"));
    ASSERT_TRUE(link->firstDay().isValid());
    ASSERT_TRUE(link->lastDay().isValid());
    EXPECT_EQ(link->firstDay().daysTo(link->lastDay()) + 1, link->recordCount());
    EXPECT_FALSE(prompt.messages.contains(QStringLiteral("Satzzahl passt nicht zum Datum !")));

    // A day and the day before it.
    const QDate day = link->lastDay().addDays(-1);
    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("DR"), link->plant(), day));
    EXPECT_EQ(link->currentRecord.date(), day);
    EXPECT_EQ(link->recordNumber, link->firstDay().daysTo(day));
    ASSERT_TRUE(link->ServerBefehl(QStringLiteral("HR"), link->plant(), day.addDays(-1)));
    EXPECT_EQ(link->previousRecord.date(), day.addDays(-1));

    // A whole month as cache file: every day of it, in order.
    const QDate first = link->firstDay();
    ASSERT_EQ(link->Monat_Holen(first.month(), first.year()), 0);
    QFile mf(WorkDir::file(link->monthFileName(first.month(), first.year())));
    ASSERT_TRUE(mf.open(QIODevice::ReadOnly));
    const QByteArray month = mf.readAll();
    ASSERT_EQ(month.size() % DayRecord::kSize, 0);
    QDate expect = first;
    for (qsizetype off = 0; off < month.size(); off += DayRecord::kSize, expect = expect.addDays(1)) {
        DayRecord r;
        ASSERT_TRUE(r.fromBytes(month, off));
        EXPECT_EQ(r.date(), expect);
    }

    // Writing needs a log-on: refused, and the request counts as failed.
    EXPECT_FALSE(link->Tag_Schreiben(QStringLiteral("DW"), day));
    EXPECT_TRUE(link->lastReplyRefused());

    // A file the server does not hold leaves nothing behind.
    link->setTransferFile(QStringLiteral("GIBTSNICHT.TXT"));
    link->ServerBefehl(QStringLiteral("CX"), link->plant(), day);
    EXPECT_FALSE(QFile::exists(WorkDir::file(QStringLiteral("GIBTSNICHT.TXT"))));
}
