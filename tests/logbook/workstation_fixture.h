#pragma once
// One data server (demonstration installation) and any number of workstation links to it, each
// with its own working directory; the working directory is program-wide, so a test switches to
// a workstation's directory before acting as that workstation.
#include "protocol/rechte.h"
#include "model/cp1252.h"
#include "support/test_link.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"
#include "support/demo_server.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct Workstation {
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    ServerLink link;
    void activate() { WorkDir::set(dir.path()); }
};

class WorkstationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
    }
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "no data server";
    }

    // A connected workstation on plant n (1-based).
    Workstation& workstation(int plant = 1)
    {
        auto ws = std::make_unique<Workstation>();
        ws->activate();
        linkZumTestserver(ws->link, server->port(), &ws->prompt);
        EXPECT_EQ(ws->link.Verbindungsaufbau(), 0) << ws->prompt.log.join('\n').toStdString();
        ws->link.Anlagen_eintragen();
        ws->link.Anlage_wechseln(plant - 1);
        m_ws.push_back(std::move(ws));
        return *m_ws.back();
    }

    // Logs a workstation on as the link's own log-on does; the demo's administrator is
    // "agrclrv" / "kiwam" (level 1).
    static bool logon(Workstation& ws, const QString& user, const QString& password)
    {
        return ws.link.anmelden(user.toUpper(), rechte::scramble(cp1252::encode(password.toUpper()))).ok;
    }
    // A file as the server holds it for a plant id ("@_ANL0" = the installation).
    static QByteArray serverFile(Workstation& ws, const QString& plant, const QString& name)
    {
        ws.activate();
        QFile::remove(WorkDir::file(name));
        const Dateiergebnis e = ws.link.DateiHolen(name, plant);
        EXPECT_TRUE(e.ok || e.fehlt) << e.grund.toStdString();
        QFile f(WorkDir::file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline ServerProcess* server = nullptr;

private:
    std::vector<std::unique_ptr<Workstation>> m_ws;
};

// Acts on the next modal dialog of type T once it is up (requests to the server may run first,
// with their own event loops).
template <typename T, typename F>
void amDialog(F&& f, int triesLeft = 500)
{
    QTimer::singleShot(10, [f = std::forward<F>(f), triesLeft]() mutable {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg) {
            if (triesLeft > 0)
                amDialog<T>(std::move(f), triesLeft - 1);
            else
                ADD_FAILURE() << "no dialog";
            return;
        }
        f(dlg);
        // A dialog the steps did not close would hold the test forever.
        if (dlg->isVisible()) {
            ADD_FAILURE() << "dialog still open";
            QTimer::singleShot(0, dlg, [dlg] { dlg->QDialog::done(0); });
        }
    });
}
