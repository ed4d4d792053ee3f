// The real workstation program ended by a signal while a modal dialog is open: it must end within
// five seconds, log why, and take its "$aktiv" along, so the next start is not refused.
#include "model/cp1252.h"
#include "model/inifile.h"
#include "support/demo_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#ifndef TAROLOG_WORKSTATION_BIN
// When the build passes no path, the name stays empty and SetUp skips every test.
#define TAROLOG_WORKSTATION_BIN ""
#endif

namespace {

// Polls the condition every 20 ms until it holds or more than ms milliseconds have gone by, and
// returns whether it held. For example, with ms 10000 and a condition that turns true after 3 s,
// about 150 checks run and true comes back.
bool warten(const std::function<bool()>& bedingung, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!bedingung()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class SignalEndeTest : public ::testing::Test {
protected:
    // The demo server is looked up once for the whole suite and kept in the static member. SetUp
    // only checks that it is there.
    static void SetUpTestSuite()
    {
        server = demoServer();
    }
    void SetUp() override
    {
        // A missing program skips the test instead of failing it.
        if (!QFileInfo::exists(QStringLiteral(TAROLOG_WORKSTATION_BIN)))
            GTEST_SKIP() << "the workstation program is not built";
        ASSERT_NE(server, nullptr) << "no data server";
        ASSERT_TRUE(work.isValid());
    }

    QString exportDir() const { return work.filePath(QStringLiteral("export")); }
    QString marker() const { return work.filePath(QStringLiteral("$aktiv")); }
    QString logText() const
    {
        QFile f(work.filePath(QStringLiteral("TAROLOG_LOG.TXT")));
        return f.open(QIODevice::ReadOnly) ? cp1252::decode(f.readAll()) : QString();
    }

    // Writes the settings the program reads at its start. These are whether the tips box shows,
    // the export directory whose creation the test waits for, and the demo server's address and
    // port.
    void einstellen(bool tips)
    {
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"), tips ? QStringLiteral("Ja") : QStringLiteral("Nein"));
        // Created by the start right before the tips are shown: the sign that the window is up.
        ini.writeString(QStringLiteral("Programm"), QStringLiteral("Exportverzeichnis"), exportDir());
        ini.writeString(QStringLiteral("Security"), QStringLiteral("PASS1"), QStringLiteral("OK"));
        ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("Port"), server->port());
    }

    // The offscreen platform lets the program run without a display. HOME points into the
    // temporary directory, so files kept under HOME land there. Merged channels let one readAll
    // show all of the output when a check fails.
    void starten(QProcess& p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), work.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(TAROLOG_WORKSTATION_BIN), {QStringLiteral("--workdir"), work.path()});
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    // An inline static member needs no definition outside the class. It is null until
    // SetUpTestSuite fills it.
    static inline ServerProcess* server = nullptr;
    QTemporaryDir work;
};

} // namespace

TEST_F(SignalEndeTest, SignalWhileADialogIsOpenEndsTheProgramAndRemovesTheMarker)
{
    struct Case {
        const char* name;
        int signal;
        bool tips;
        // Brings up the dialog once the program's window is there; returns its title as the log names it.
        std::function<QString()> dialog;
    };
    const Case cases[] = {
        {"tips at the start", SIGTERM, true, [] { return QStringLiteral("Wichtige Tips zum ersten Start !"); }},
        {"server message in the main loop", SIGHUP, false,
         [] {
             // The admin command has the server send a notice to the workstations, which the
             // workstation shows in a box.
             const auto r = server->runAdmin({QStringLiteral("message"), QStringLiteral("Wartung um 12 Uhr")});
             EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
             // The server passes the notice on within its next second; the workstation shows it
             // on its next beat.
             EXPECT_TRUE(warten([] { return server->log().contains(QStringLiteral("Wartung um 12 Uhr")); }, 10000));
             // Waits out the time the workstation takes to pick up the notice and open its box, so
             // the signal arrives while the box is up.
             QThread::msleep(3000);
             return QStringLiteral("TAROLOG");
         }},
        {"interrupt in the main loop", SIGINT, false, [] { return QString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The export directory is removed first, because its creation is the sign that this start
        // has its window up.
        QDir(exportDir()).removeRecursively();
        einstellen(c.tips);
        QProcess p;
        starten(p);
        // The start gets up to 30 s. If it runs out, the program's output is printed with the
        // failure.
        ASSERT_TRUE(warten([&] { return QFileInfo::exists(exportDir()); }, 30000))
            << p.readAll().toStdString();
        ASSERT_TRUE(QFileInfo::exists(marker()));
        const QString title = c.dialog();

        QElapsedTimer t;
        t.start();
        // The timer starts just before the signal is sent, so a failure can report how long the
        // program kept running.
        ASSERT_EQ(::kill(pid_t(p.processId()), c.signal), 0);
        const bool ended = p.waitForFinished(5000);
        EXPECT_TRUE(ended) << "still running after " << t.elapsed() << " ms";
        // A program that did not end is killed, so the next case never starts beside a running
        // copy.
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
            continue;
        }
        // A normal exit with code 0 shows that the program handled the signal and ended on its
        // own, rather than being ended by the signal itself.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        EXPECT_FALSE(QFileInfo::exists(marker()));
        const QString log = logText();
        // The line carries the signal's number as the system defines it, for example 15 for
        // SIGTERM on Linux.
        const QString line = QStringLiteral("Signal %1 empfangen: das Tagebuch wird beendet").arg(c.signal);
        EXPECT_TRUE(log.contains(line)) << log.toStdString();
        // When a dialog was open, the same line must go on with that window's title in
        // parentheses.
        if (!title.isEmpty()) {
            EXPECT_TRUE(log.contains(line + QStringLiteral(" (offenes Fenster: %1).").arg(title))) << log.toStdString();
        }
        // The log is deleted, so the next case checks only its own lines.
        QFile::remove(work.filePath(QStringLiteral("TAROLOG_LOG.TXT")));
    }
}
