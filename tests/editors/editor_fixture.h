#pragma once
// The logbook window against the real data server (demonstration installation, a free loopback
// port), as the side editors are opened from it. One server for all tests of a file.
#include "logbook/ui/tform1.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "support/demo_server.h"
#include "support/main_window.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline constexpr int kBsbZulauf = 34;     // entered
inline constexpr int kZulaufmenge = 61;   // computed from the meter reading
inline constexpr int kBsbFrachtZul = 138; // W00061*W00034/1000

class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
        if (!server)
            return;
        // Level 4 may read, but neither enter values nor AQS values in the demo rights.
        server->runAdmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("GAST4"), QStringLiteral("4")},
                         "gast4\n");
    }
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "data server could not be started";
        ASSERT_TRUE(work.isValid());
        prepareWorkDir(work.path());
    }

    std::unique_ptr<TForm1> open()
    {
        // Reply time-outs count these ticks; a loaded test machine must not turn a slow reply into a failure.
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt, 1000);
        o.logonInput = [this](QString& u, QString& p, QString& neu) {
            if (logons.isEmpty())
                return false;
            u = logons.front().first;
            p = logons.front().second;
            logons.pop_front();
            return true;
        };
        auto w = openMainWindow(o);
        EXPECT_TRUE(w->started()) << prompt.log.join(QLatin1Char('|')).toStdString();
        prompt.log.clear();
        prompt.messages.clear();
        prompt.questions.clear();
        return w;
    }
    void logOn(TForm1& w, const QString& user = QStringLiteral("agrclrv"), const QString& pw = QStringLiteral("kiwam"))
    {
        logons.push_back({user, pw});
        w.showLogon();
    }
    // The record of a day as the server holds it now.
    static DayRecord serverDay(TForm1& w, const QDate& d)
    {
        const Ergebnis<Tagessatz> e = w.link().tagLesen(d);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.wert.satz.date(), d);
        return e.wert.satz;
    }
    QString log() const { return prompt.log.join(QLatin1Char('|')); }

    static inline ServerProcess* server = nullptr;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    QList<QPair<QString, QString>> logons;
};
