// An effluent value typed above its permit value: the main window names it at once in its status
// line and message list, stores it all the same, and the server names it to the plant's other
// workstations.
#include "logbook/ui/tform1.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/inifile.h"
#include "support/demo_server.h"
#include "support/main_window.h"
#include "support/scripted_prompt.h"
#include "support/test_link.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kCsbAblauf = 39; // the demo's effluent COD, permit value 90 mg/l

std::optional<wire::Frame> notice(ServerClient& c, const char* kind, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        auto f = c.nextFrame(50);
        if (f && f->header.command == QLatin1String("XX") && f->header.name == QLatin1String(kind))
            return f;
    }
    return std::nullopt;
}

} // namespace

TEST(Ueberwachungshinweis, EffluentValueAboveItsPermitValueNamedAtOnceAndToTheColleague)
{
    ServerProcess* server = demoServer();
    ASSERT_TRUE(server) << demoServerLog().toStdString();
    QTemporaryDir work;
    prepareWorkDir(work.path());
    ScriptedPrompt prompt;
    TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
    o.logonInput = logonAs();
    auto w = openMainWindow(o);
    ASSERT_TRUE(w->started());

    // The colleague: another workstation's link on the same plant, and a raw connection that
    // shows the notice as it travels.
    ScriptedPrompt colleaguePrompt;
    ServerLink colleagueLink;
    linkZumTestserver(colleagueLink, server->port(), &colleaguePrompt);
    ASSERT_EQ(colleagueLink.Verbindungsaufbau(), 0);
    colleagueLink.Anlagen_eintragen();
    colleagueLink.Anlage_wechseln(0);
    QStringList colleagueStatus;
    QObject::connect(&colleagueLink, &ServerLink::statusText, [&](const QString& t) { colleagueStatus << t; });
    ServerClient colleague;
    ASSERT_TRUE(colleague.connectTo(server->port()));
    ASSERT_TRUE(colleague.request("DI", QStringLiteral("@_ANL1"), QDate::currentDate()));

    const QDate day = QDate::currentDate().addDays(-2);
    goTo(*w, day);
    w->Aendern1Click();
    ASSERT_EQ(w->modus(), Modus::Aendern);
    w->selectRow(rowOf(*w, kCsbAblauf));
    w->T_Messwert->setText(QStringLiteral("97"));
    w->T_MesswertKeyPress(Qt::Key_Return);

    const QString text = QStringLiteral("Überwachungswert CSB 90 mg/l überschritten: 97 mg/l am %1")
                             .arg(day.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(w->statusBar()->currentMessage(), text);
    EXPECT_DOUBLE_EQ(w->tagesdaten().param(kCsbAblauf), 97.0) << "stored all the same";

    // A value within the permit value says nothing.
    w->statusBar()->clearMessage();
    w->selectRow(rowOf(*w, kCsbAblauf - 1));
    w->T_Messwert->setText(QStringLiteral("12"));
    w->T_MesswertKeyPress(Qt::Key_Return);
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());

    prompt.yesNoAnswers = {true};
    w->BitBt_SpeiClick();
    EXPECT_FALSE(w->changed());
    const auto n = notice(colleague, "WERT", 5000);
    ASSERT_TRUE(n);
    EXPECT_EQ(cp1252::decode(n->payload), text);
    QDeadlineTimer deadline(5000);
    while (!colleagueStatus.contains(text) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(colleagueStatus.contains(text)) << colleagueStatus.join('\n').toStdString();
    EXPECT_TRUE(colleaguePrompt.messages.isEmpty()) << "named, not a box in the way of the colleague's entry";
}
