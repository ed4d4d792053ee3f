// A workstation whose TAROLOG.INI names a server that does not answer: the start offers the
// network settings, goes on with what the operator enters and keeps it for the next start.
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "support/printers.h"
#include "support/demo_server.h"
#include "support/main_window.h"
#include "app/menues.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Listening on port 0 makes the system pick a free port, and the port is read back from it. The
// probe closes when it leaves scope, so the number returned is a port with no listener behind it.
int freiePortnummer()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

} // namespace

TEST(Serverwahl, AWrongPortIsCorrectedAtStartAndKept)
{
    ServerProcess* server = demoServer();
    ASSERT_TRUE(server) << demoServerLog().toStdString();
    // yes holds the scripted answer to the settings question. texts holds what is typed
    // afterwards, in order: the server address, then the port.
    struct Case {
        const char* what;
        QList<bool> yes;
        QList<std::optional<QString>> texts;
        bool started;
        int portAfterwards; // in TAROLOG.INI; 0: the wrong one stays
    };
    // The wrong port is written to TAROLOG.INI for every case. The right one is the demo server's.
    const int falsch = freiePortnummer();
    const QString richtig = QString::number(server->port());
    const Case cases[] = {
        {"declined: the program ends as before", {false}, {}, false, 0},
        {"the right port entered", {true}, {QStringLiteral("127.0.0.1"), richtig}, true, server->port()},
    };
    for (const Case& c : cases) {
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        // Each case gets a fresh working directory, so a port stored by one case cannot reach the
        // next.
        prepareWorkDir(work.path());
        {
            IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
            // The writes sit in their own scope, so the file is closed before the form opens it. A
            // short TimeOut keeps the failed connection to the wrong port brief.
            ini.writeString(QStringLiteral("Programm"), QStringLiteral("Schnellstop"), QStringLiteral("Ja"));
            ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
            ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("Port"), falsch);
            ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("TimeOut"), 2);
        }
        ScriptedPrompt prompt;
        prompt.yesNoAnswers = c.yes;
        prompt.textAnswers = c.texts;
        TForm1Options o;
        o.menues = menuesAnschliessen;
        o.workDir = work.path();
        o.prompt = &prompt;
        o.startServer = false;
        o.linkTickMs = 100;
        {
            TForm1 form(o);
            EXPECT_EQ(form.started(), c.started) << c.what << ": " << prompt.log.join('|').toStdString();
            EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Servereinstellungen ändern ?"))) << c.what;
        }
        // A portAfterwards of 0 means the wrong port must still be stored. Otherwise the port
        // typed in must have replaced it.
        const IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        EXPECT_EQ(ini.readInteger(QStringLiteral("TCP/IP"), QStringLiteral("Port"), -1),
                  c.portAfterwards ? c.portAfterwards : falsch)
            << c.what;
    }
}
