// The change history as the workstation shows it: the day list's pop-up item against the real
// data server, quick-entry saves, and a server that keeps no history.
#include "editors/qgri.h"
#include "logbook/ui/aenderungsverlauf.h"
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "support/main_window.h"
#include "model/workdir.h"
#include "serverlink/scripted_peer.h"
#include "support/printers.h"
#include "app/menues.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

namespace {

constexpr int kBsbZulauf = 34;    // entered
constexpr int kBsbFrachtZul = 138; // computed from it

// Gives an empty string for a missing cell, so that column positions stay the same in every row
// that is compared.
QStringList row(QTableWidget* t, int r)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

class AenderungsverlaufTest : public WorkstationTest {
protected:
    // Logs on as logonAs() against the fixture's server, using a fresh work directory.
    std::unique_ptr<TForm1> open()
    {
        prepareWorkDir(work.path());
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.logonInput = logonAs();
        return openMainWindow(o);
    }
    // Enters and saves one value in change mode, then back to reading.
    void change(TForm1& w, int index, const QString& text)
    {
        w.Aendern1Click();
        // Without change mode the value field would not take the value, and changed() would stay
        // false.
        ASSERT_EQ(w.modus(), Modus::Aendern);
        w.selectRow(rowOf(w, index));
        w.T_Messwert->setText(text);
        // Return confirms the typed text into the day's data; only after that does changed()
        // report a pending edit for the save button.
        w.T_MesswertKeyPress(Qt::Key_Return);
        ASSERT_TRUE(w.changed());
        prompt.yesNoAnswers = {true}; // "Änderungen speichern ?"
        w.BitBt_SpeiClick();
        ASSERT_FALSE(w.changed());
        // Saving can already leave change mode; Lesen1Click is called only when it has not.
        if (w.modus() != Modus::Lesen)
            w.Lesen1Click();
    }

    QTemporaryDir work;
    ScriptedPrompt prompt;
};

TEST_F(AenderungsverlaufTest, PopupItemShowsBothChangesOfAValueWithUserAndTime)
{
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    // The value before the first change is kept, so that the older history row can be checked
    // against it.
    const QDate day = w->link().lastDay().addDays(-12);
    goTo(*w, day);
    const double demo = w->tagesdaten().param(kBsbZulauf);
    // Both limits are one second wide, because the dialog shows times only to the second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    change(*w, kBsbZulauf, QStringLiteral("211,5"));
    change(*w, kBsbZulauf, QStringLiteral("212"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const auto fetched = w->link().Verlauf_Holen(day, kBsbZulauf);
    // Two saves give two entries.
    ASSERT_EQ(fetched.eintraege.size(), 2u) << fetched.grund.toStdString() << prompt.log.join('|').toStdString();

    // Through the day list's pop-up menu, opened with the right mouse button on the row.
    QAction* rm = w->action(QStringLiteral("Einstellungen/Grundeinstellungen/Rechte Maustaste benutzen"));
    ASSERT_TRUE(rm);
    // With this setting on, the context-menu request below opens PopupFenster, which is then
    // asserted to be visible.
    rm->setChecked(true);
    w->selectRow(rowOf(*w, kBsbZulauf));
    const QRect rect = w->Messnam->visualItemRect(w->Messnam->currentItem());
    // The signal is emitted directly at the row's centre instead of using a real right click.
    emit w->Messnam->customContextMenuRequested(rect.center());
    QMenu* menu = w->PopupFenster;
    ASSERT_TRUE(menu->isVisible());
    QAction* item = w->action(QStringLiteral("Popup/Änderungsverlauf …"));
    ASSERT_TRUE(item && item->isEnabled());
    ASSERT_TRUE(menu->actions().contains(item));

    bool shown = false;
    // The callback checks the dialog while it is open, which happens during item->trigger() below.
    amDialog<TFo_Aenderungsverlauf>([&](TFo_Aenderungsverlauf* dlg) {
        shown = true;
        EXPECT_EQ(dlg->LB_Titel->text(), QStringLiteral("BSB5 Zulauf am %1").arg(day.toString("dd.MM.yyyy")));
        QTableWidget* t = dlg->Liste;
        ASSERT_EQ(t->rowCount(), 2);
        // Newest first; full precision with a decimal comma.
        const QStringList newest = row(t, 0), older = row(t, 1);
        // The columns are time, name, old value, new value, user, origin and process; mid(1) skips
        // the time, and the origin is compared with itself because it varies; only its address is
        // checked below.
        EXPECT_EQ(newest.mid(1), (QStringList{"BSB5 Zulauf", "211,5", "212", "AGRCLRV", newest[5], "Tageseingabe"}));
        // wertText formats the starting value the same way the dialog does, so the old value of
        // the first change matches.
        EXPECT_EQ(older.mid(1), (QStringList{"BSB5 Zulauf", TFo_Aenderungsverlauf::wertText(demo), "211,5", "AGRCLRV",
                                             older[5], "Tageseingabe"}));
        EXPECT_TRUE(newest[5].contains("127.0.0.1")) << newest[5].toStdString();
        for (const QStringList& r : {newest, older}) {
            const QDateTime when = QDateTime::fromString(r[0], "dd.MM.yyyy HH:mm:ss");
            // The milliseconds of before are cut off, because the parsed time has whole seconds
            // only.
            EXPECT_TRUE(when >= before.addMSecs(-before.time().msec()) && when <= after) << r[0].toStdString();
        }
        // The whole day: the load computed from the concentration changed with it.
        dlg->CB_GanzerTag->setChecked(true);
        QStringList names;
        for (int r = 0; r < t->rowCount(); ++r)
            names << t->item(r, 1)->text();
        EXPECT_EQ(names.count("BSB5 Zulauf"), 2);
        EXPECT_EQ(names.count(w->katalog().byIndex(kBsbFrachtZul).name.trimmed()), 2) << names.join('|').toStdString();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    // The offscreen platform delivers no input to a pop-up menu; the item's action stands in.
    menu->hide();
    // Triggering the action opens the dialog, and the callback above runs during this call.
    item->trigger();
    EXPECT_TRUE(shown);

    // The administrator's list names the same two changes.
    const auto out = server->runAdmin({"history", "--plant", "1", "--from", wire::formatDate(day), "--to",
                                       wire::formatDate(day), "--param", QString::number(kBsbZulauf)});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    const QStringList lines = out.out.split('\n', Qt::SkipEmptyParts);
    // Three lines: the first line and then one line per change; the first change ends in 211,5 and
    // the second goes from 211,5 to 212.
    ASSERT_EQ(lines.size(), 3) << out.out.toStdString();
    EXPECT_TRUE(lines[1].contains(";211,5;AGRCLRV;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(";211,5;212;AGRCLRV;")) << lines[2].toStdString();

    // A day nobody changed says so instead of showing an empty list.
    goTo(*w, day.addDays(-1));
    w->selectRow(rowOf(*w, kBsbZulauf));
    amDialog<TFo_Aenderungsverlauf>([&](TFo_Aenderungsverlauf* dlg) {
        ASSERT_EQ(dlg->Liste->rowCount(), 1);
        EXPECT_EQ(dlg->Liste->item(0, 0)->text(), "Dieser Wert wurde nicht geändert.");
        dlg->reject();
    });
    // The same menu action, now for the row selected on the earlier day.
    item->trigger();
}

TEST_F(AenderungsverlaufTest, QuickEntryRecordsOnlyTheCellsThatChanged)
{
    Workstation& ws = workstation();
    ASSERT_TRUE(logon(ws, "agrclrv", "kiwam"));
    const QDate last = ws.link.lastDay().addMonths(-2);
    const QDate first(last.year(), last.month(), 1);
    // Each day of the month is one grid column, and Monat_Lesen must report exactly that many
    // days.
    const int columns = first.daysInMonth();
    std::array<DayRecord, 31> days;
    ASSERT_EQ(ws.link.Monat_Lesen(first, first.addDays(columns - 1), days), columns);

    Schnelleingabe::GridRow r;
    r.parameter = kBsbZulauf;
    for (int p = 0; p < columns; ++p)
        r.cells << (isMissing(days[p].param(kBsbZulauf)) ? QString() : QString::number(days[p].param(kBsbZulauf), 'g', 17));
    int emptied = 5;
    // Searches from column 5 for a day that has a value, so that emptying it with "x" is a real
    // change to kMissing.
    while (emptied < columns && isMissing(days[emptied].param(kBsbZulauf)))
        ++emptied;
    ASSERT_LT(emptied, columns);
    // The decimal comma is read as 401.25.
    r.cells[3] = QStringLiteral("401,25");
    r.cells[emptied] = QStringLiteral("x");
    const double wasFourth = days[3].param(kBsbZulauf), wasEmptied = days[emptied].param(kBsbZulauf);
    ASSERT_EQ(Schnelleingabe::Monat_Schreiben(ws.link, &ws.prompt, first, columns, {r}, days, {}), 0) << ws.prompt.log.join('|').toStdString();

    struct Want {
        int column;
        double oldValue, newValue;
    };
    // Each edited cell has exactly one history entry, with the process code "DZ".
    for (const Want& want : {Want{3, wasFourth, 401.25}, Want{emptied, wasEmptied, kMissing}}) {
        const auto v = ws.link.Verlauf_Holen(first.addDays(want.column), kBsbZulauf);
        ASSERT_EQ(v.status, ServerLink::VerlaufStatus::Ok) << v.grund.toStdString();
        ASSERT_EQ(v.eintraege.size(), 1u) << want.column;
        const auto& e = v.eintraege[0];
        EXPECT_EQ(e.tag, first.addDays(want.column));
        EXPECT_EQ(e.alt, want.oldValue);
        EXPECT_EQ(e.neu, want.newValue);
        EXPECT_EQ(e.benutzer, "AGRCLRV");
        EXPECT_EQ(e.vorgang, "DZ");
    }
    // Every other day was sent too, unchanged: nothing recorded for it.
    for (int p : {0, 1, 2, 4, columns - 1}) {
        // The emptied column may be one of the sampled days; it has its own entry and is skipped
        // here.
        if (p == emptied)
            continue;
        // Called without a parameter index, it fetches every entry of that day.
        const auto v = ws.link.Verlauf_Holen(first.addDays(p));
        ASSERT_EQ(v.status, ServerLink::VerlaufStatus::Ok);
        EXPECT_TRUE(v.eintraege.empty()) << p;
    }
}

// A scripted peer answers the AV request; only "Unbekannter Befehl AV." means that no history is
// kept, while any other refusal or a bad reply is a Fehler carrying its own text.
TEST(AenderungsverlaufOhneSerververlauf, ServerWithoutHistoryIsToldApartFromAFault)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    const QDate day(2026, 5, 4);
    struct Case {
        const char* what;
        std::function<QList<QByteArray>(const wire::Frame&)> answer;
        ServerLink::VerlaufStatus status;
        QString grund;
    };
    const Case cases[] = {
        {"old server",
         [](const wire::Frame& f) {
             return QList<QByteArray>{wire::buildReply(f.header.command, f.header.plant, false, {}, "Unbekannter Befehl AV.")};
         },
         ServerLink::VerlaufStatus::NichtGefuehrt, "Der Server führt keinen Änderungsverlauf."},
        {"refused for a reason",
         [](const wire::Frame& f) {
             return QList<QByteArray>{wire::buildReply(f.header.command, f.header.plant, false, {}, "Ungültiges Datum.")};
         },
         ServerLink::VerlaufStatus::Fehler, "Der Server lehnt die Anfrage ab: Ungültiges Datum."},
        {"malformed line",
         [](const wire::Frame& f) {
             // A line with three fields cannot be read as an entry, so the whole reply counts as
             // fehlerhaft.
             return QList<QByteArray>{wire::buildReply(f.header.command, f.header.plant, true, "1;2;3\r\n", "ENDE")};
         },
         ServerLink::VerlaufStatus::Fehler, "Der Änderungsverlauf des Servers ist fehlerhaft."},
        {"continuation that repeats itself",
         [](const wire::Frame& f) {
             // The peer sends the same "MEHR" reply to every request, so the continuation never
             // moves on; this is reported as fehlerhaft.
             return QList<QByteArray>{wire::buildReply(f.header.command, f.header.plant, true,
                                                       "5;1700000000;04.05.2026;34;1;2;A;B;DW\r\n", "MEHR")};
         },
         ServerLink::VerlaufStatus::Fehler, "Der Änderungsverlauf des Servers ist fehlerhaft."},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        ScriptedPeer peer;
        peer.handler = cs.answer;
        ServerLink link;
        ScriptedPrompt prompt;
        link.setPrompt(&prompt);
        link.setNoticeTimerEnabled(false);
        link.setTickInterval(50);
        TcpIpSettings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = peer.port();
        s.timeoutSeconds = 20;
        link.setSettings(s);
        link.setPlant(QStringLiteral("@_ANL1"));
        link.setDateRange(day.addDays(-10), day);
        // The request name is built from the date, an empty field and the parameter index 0:
        // "04.05.2026;;0".
        const auto v = link.Verlauf_Holen(day, 0);
        EXPECT_EQ(v.status, cs.status);
        EXPECT_EQ(v.grund, cs.grund);
        EXPECT_TRUE(v.eintraege.empty());
        // The peer must have got the request, so that the command and name checks below have a
        // request to inspect.
        ASSERT_FALSE(peer.requests.isEmpty());
        EXPECT_EQ(peer.requests[0].header.command, "AV");
        EXPECT_EQ(peer.requests[0].header.name, "04.05.2026;;0");
    }
}

} // namespace
