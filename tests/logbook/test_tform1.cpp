// The logbook window driven offscreen against the real data server and its demo installation.
#include "logbook/ui/hilfe.h"
#include "logbook/ui/tform1.h"
#include "model/ui/datepanel.h"
#include "model/ui/datu.h"
#include "model/ui/sdat.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "model/inifile.h"
#include "model/ui/formpos.h"
#include "support/demo_server.h"
#include "support/main_window.h"
#include "app/menues.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QScreen>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// These are parameter numbers in the demo catalogue. rowOf turns them into display rows, and
// tagesdaten().param reads their values for the working day.
constexpr int kBsbZulauf = 34;      // entered, limits 0 … 1500, warnings 50 … 800
constexpr int kZulaufmenge = 61;    // computed from the meter reading
// The load comes from the flow and the concentration. For example, a flow of 5000 with a
// concentration of 200 gives 5000 * 200 / 1000 = 1000.
constexpr int kBsbFrachtZul = 138;  // W00061*W00034/1000
constexpr int kWetter = 1;          // alias texts

// One demo server serves the whole suite. Each test gets a fresh working directory whose
// TAROLOG.INI points at that server. A ScriptedPrompt answers and records the window's boxes, and
// a queue of log-ons answers each log-on dialog.
class TForm1Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
        ASSERT_TRUE(server) << demoServerLog().toStdString();
        // A user whose level does not allow entering values in the demo rights.
        server->runAdmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("GAST4"), QStringLiteral("4")},
                         "gast4444\n");
    }
    void SetUp() override
    {
        // The working directory is new for every test, so every window opened here starts as a
        // first start.
        ASSERT_TRUE(server && server->running());
        ASSERT_TRUE(work.isValid());
        prepareWorkDir(work.path());
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeString(QStringLiteral("TCP/IP"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("Port"), server->port());
    }

    // inactivityMs becomes the window's inactivity interval, and a test that waits for the fall
    // back to read mode passes a small one. Each log-on dialog takes the next user and password
    // from logons and adds neuesKennwort as the new password. When the queue is empty the callback
    // returns false.
    std::unique_ptr<TForm1> open(int inactivityMs = 60000)
    {
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.inactivityIntervalMs = inactivityMs;
        o.logonInput = [this](QString& u, QString& p, QString& neu) {
            if (logons.isEmpty())
                return false;
            u = logons.front().first;
            p = logons.front().second;
            neu = neuesKennwort;
            logons.pop_front();
            return true;
        };
        return openMainWindow(o);
    }
    // Selects the parameter's row, puts the text into the field and presses Return through
    // T_MesswertKeyPress, which is the same path an operator's entry takes.
    static void enter(TForm1& w, int index, const QString& text)
    {
        w.selectRow(rowOf(w, index));
        w.T_Messwert->setText(text);
        w.T_MesswertKeyPress(Qt::Key_Return);
    }
    double value(TForm1& w, int index) { return w.tagesdaten().param(index); }
    // Rows of the day list wholly inside its visible area, as the operator sees them.
    static int rowsOnScreen(TForm1& w)
    {
        int n = 0;
        const int height = w.Messnam->viewport()->height();
        for (int r = 0; r < w.Messnam->count(); ++r) {
            const QRect rect = w.Messnam->visualItemRect(w.Messnam->item(r));
            n += rect.top() >= 0 && rect.bottom() < height ? 1 : 0;
        }
        return n;
    }
    static void clickRow(TForm1& w, int row)
    {
        // Scrolling first puts the row inside the viewport, so the click lands on the item and not
        // beside the list.
        w.Messnam->scrollToItem(w.Messnam->item(row));
        QTest::mouseClick(w.Messnam->viewport(), Qt::LeftButton, {}, w.Messnam->visualItemRect(w.Messnam->item(row)).center());
    }
    static QStringList firstStartNotice(TForm1& w)
    {
        // Only a window scaled below 1 announces its reduction on a first start. Otherwise no
        // message is expected.
        if (w.screenScale() < 1.0)
            return {QStringLiteral("Erster Start. Formular wird automatisch verkleinert.")};
        return {};
    }
    void logOnAsAdmin(TForm1& w)
    {
        // Aendern1Click asks for a log-on, which takes this pair from the queue. Change mode must
        // follow, or the prompt log is printed.
        logons.push_back({QStringLiteral("agrclrv"), QStringLiteral("kiwam")});
        w.Aendern1Click();
        ASSERT_EQ(w.modus(), Modus::Aendern) << prompt.log.join(QLatin1Char('|')).toStdString();
    }

    static ServerProcess* server;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    QList<QPair<QString, QString>> logons;
    QString neuesKennwort; // typed into "Neues Kennwort :" when a change was requested
};

// Defined outside the class and filled once in SetUpTestSuite.
ServerProcess* TForm1Test::server = nullptr;

TEST_F(TForm1Test, StartLoadsMusterstadtAndOpensYesterdayInReadMode)
{
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("$aktiv"))));
    EXPECT_EQ(w->lb_kwerk->text(), QStringLiteral("Klärwerk Musterstadt"));
    EXPECT_EQ(w->lb_Subanlage->currentText(), QStringLiteral("Musterstadt"));
    // The expected day is yesterday, unless the logbook ends earlier, in which case it is its last
    // day.
    const QDate yesterday = std::min(QDate::currentDate().addDays(-1), w->link().lastDay());
    EXPECT_EQ(w->workingDate(), yesterday);
    EXPECT_EQ(w->tagesdaten().date(), yesterday);
    EXPECT_EQ(w->modus(), Modus::Lesen);
    EXPECT_EQ(w->Panel_Modus->text(), QStringLiteral("Modus : Nur Lesen"));
    EXPECT_FALSE(w->T_Messwert->isEnabled());
    EXPECT_EQ(w->Messnam->count(), w->katalog().visibleCount());
    EXPECT_TRUE(w->Panel_Satz->text().startsWith(QStringLiteral("Datensatz Nr.")));
    // A fresh working directory is a first start: on a small screen the window is reduced.
    EXPECT_EQ(prompt.messages, firstStartNotice(*w)) << prompt.messages.join(QLatin1Char('|')).toStdString();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Below 1024 by 768 the window scales by width. For example, an 800-wide screen gives 800 /
    // 1024 = 0.78125.
    if (screen.width() < 1024 || screen.height() < 768)
        EXPECT_DOUBLE_EQ(w->screenScale(), screen.width() / 1024.0);
    else
        EXPECT_DOUBLE_EQ(w->screenScale(), 1.0);
    EXPECT_TRUE(QDir(work.filePath(QStringLiteral("export"))).exists());

    // Line: name padded, three blanks, value right-aligned in 14, three blanks, unit.
    const ParameterDef& d = w->katalog().byIndex(kBsbZulauf);
    // The expected line is built from the catalogue's name, display value and unit, so only the
    // padding and the separators are checked here.
    const QString line = w->Messnam->item(rowOf(*w, kBsbZulauf))->text();
    EXPECT_EQ(line, d.name + QStringLiteral("   ") +
                        w->katalog().displayValue(kBsbZulauf, value(*w, kBsbZulauf)).rightJustified(14) +
                        QStringLiteral("   ") + d.unit);
    // The weather key shows its text, not its number.
    const QString wetter = w->Messnam->item(rowOf(*w, kWetter))->text();
    // The weather number framed by the two three-blank separators must not appear, which rules out
    // the raw number standing in the value column.
    EXPECT_FALSE(wetter.contains(QStringLiteral("   ") + QString::number(int(value(*w, kWetter))) + QStringLiteral("   ")))
        << wetter.toStdString();
}

TEST_F(TForm1Test, StartShiftChoosesTheFirstDay)
{
    struct Case {
        int shift;
        int daysBack;
    };
    // Each case expects the earlier of today and the last day, moved back by daysBack. With data
    // up to today, shift 3 therefore opens three days before today.
    for (const Case c : {Case{0, 0}, Case{3, 3}}) {
        {
            IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
            ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Startverschiebung"), c.shift);
        }
        auto w = open();
        ASSERT_TRUE(w->started());
        EXPECT_EQ(w->workingDate(), std::min(QDate::currentDate(), w->link().lastDay()).addDays(-c.daysBack))
            << "Startverschiebung " << c.shift;
    }
    // Far beyond the logbook's start: its first day, without a box for every day too many.
    {
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Startverschiebung"), 5000);
    }
    // Cleared so that only the messages of this start are counted.
    prompt.messages.clear();
    auto w = open();
    ASSERT_TRUE(w->started());
    EXPECT_EQ(w->workingDate(), w->link().firstDay());
    EXPECT_EQ(prompt.messages.count(QStringLiteral("Erster Datensatz.")), 0);
}

TEST_F(TForm1Test, SecondCopyIsRefusedAndLeavesTheMarker)
{
    auto first = open();
    ASSERT_TRUE(first->started());
    {
        // The second window works on the same directory but has its own prompt, so its single
        // message is kept apart from the first window's.
        ScriptedPrompt second;
        TForm1Options o;
        o.menues = menuesAnschliessen;
        o.workDir = work.path();
        o.prompt = &second;
        TForm1 copy(o);
        EXPECT_FALSE(copy.started());
        ASSERT_EQ(second.messages.size(), 1);
        EXPECT_TRUE(second.messages[0].startsWith(QStringLiteral("Das Tagebuch ist scheinbar schon gestartet ! Falls nicht :\r\n"
                                                                 "Löschen Sie die Datei ")));
        EXPECT_TRUE(second.messages[0].endsWith(QStringLiteral("$aktiv")));
    }
    // The refused copy must leave the first window's mark alone. Only destroying the first window
    // takes the mark away.
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("$aktiv"))));
    first.reset();
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("$aktiv"))));
}

// A mark naming a process that no longer runs was left by a crash: it is removed with one log
// line and the start goes on. A mark that may belong to a running copy still refuses the start.
TEST_F(TForm1Test, StaleMarkerIsReplacedLiveOrUnknownOneRefuses)
{
    // The number a process had that has ended by now.
    QProcess ended;
    // The shell prints its own process number and exits, so gone names a process that has just
    // ended.
    ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(ended.waitForFinished(5000));
    const qint64 gone = ended.readAllStandardOutput().trimmed().toLongLong();
    QProcess running;
    // sleep keeps a live process for the cases that name a running number. It is killed after the
    // loop.
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(5000));
    const qint64 livePid = running.processId();
    ASSERT_GT(livePid, 0);
    ASSERT_GT(gone, 0);
    const QString host = QSysInfo::machineHostName();
    struct Case {
        const char* name;
        QString text;
        bool starts;
    };
    // The mark is judged by pid, host and, when present, start. An unknown start beside a live pid
    // counts as a reused number. A foreign host refuses the start even when the pid has ended.
    const Case cases[] = {
        {"empty, as older versions wrote it", QString(), false},
        {"not a mark of ours", QStringLiteral("irgendwas\n"), false},
        {"process ended", QStringLiteral("pid=%1\nhost=%2\n").arg(gone).arg(host), true},
        {"process runs", QStringLiteral("pid=%1\nhost=%2\n").arg(livePid).arg(host), false},
        {"number reused by a later process", QStringLiteral("pid=%1\nhost=%2\nstart=anderer-boot/1\n").arg(livePid).arg(host), true},
        {"another host", QStringLiteral("pid=%1\nhost=%2-nebenan\n").arg(gone).arg(host), false},
    };
    const QString marker = work.filePath(QStringLiteral("$aktiv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(marker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.text.toUtf8());
        }
        // Meldungen collects lines for the whole test process, so only the lines added after
        // logBefore belong to this start.
        const qsizetype logBefore = Meldungen::instance().lines().size();
        prompt.messages.clear();
        {
            auto w = open();
            EXPECT_EQ(w->started(), c.starts);
            // Filtering for Startmarke picks out the one line that replacing a stale mark writes.
            const QStringList log = Meldungen::instance().lines().mid(logBefore).filter(QStringLiteral("Startmarke"));
            if (c.starts) {
                EXPECT_EQ(log.size(), 1);
                EXPECT_TRUE(prompt.messages.filter(QStringLiteral("schon gestartet")).isEmpty());
                QFile f(marker);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                // The window runs inside the test process, so the new mark must carry this
                // process's own pid.
                EXPECT_TRUE(f.readAll().contains("pid=" + QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
            } else {
                EXPECT_TRUE(log.isEmpty());
                EXPECT_EQ(prompt.messages.filter(QStringLiteral("Das Tagebuch ist scheinbar schon gestartet !")).size(), 1);
            }
        }
        // A refused copy leaves the mark as it found it; a started one takes its own away.
        EXPECT_EQ(QFile::exists(marker), !c.starts);
    }
    running.kill();
    running.waitForFinished(5000);
}

// What a termination signal leaves behind while a user works on a day: the day saved when the
// server takes it, else a log line naming it; the user logged off; no "$aktiv".
TEST_F(TForm1Test, EndingOnASignalSavesTheDayOrLogsItAndLogsOff)
{
    // Locks plant 1 up to the given date, after which the server refuses that day. "-" lifts the
    // lock again, as the reopening below relies on.
    const auto lockUntil = [](const QString& until) {
        return server->runAdmin({QStringLiteral("lock"), QStringLiteral("--plant"), QStringLiteral("1"),
                                 QStringLiteral("--until"), until});
    };
    struct Case {
        const char* name;
        bool serverTakesIt;
        double entered;
    };
    // The two cases enter different values, so a value left over from the first case cannot pass
    // for the second.
    const Case cases[] = {{"server takes the day", true, 432.0}, {"server refuses the day", false, 433.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(work.filePath(QStringLiteral("TAROLOG_LOG.TXT")));
        auto w = open();
        ASSERT_TRUE(w->started());
        // Day 50 of the logbook keeps clear of both ends, where navigation clamps.
        const QDate day = w->link().firstDay().addDays(50);
        goTo(*w, day);
        logOnAsAdmin(*w);
        // This is the server's value, which must still be there after a refused save.
        const double stored = value(*w, kBsbZulauf);
        enter(*w, kBsbZulauf, QString::number(c.entered));
        ASSERT_TRUE(w->changed());
        if (!c.serverTakesIt)
            ASSERT_EQ(lockUntil(day.toString(QStringLiteral("dd.MM.yyyy"))).exitCode, 0);
        // Cleared so the close below can be checked for asking nothing at all.
        prompt.log.clear();

        // aufSignalBeenden is what a termination signal runs. It must return true, log the user
        // off and remove the mark before the window closes.
        EXPECT_TRUE(w->aufSignalBeenden());
        EXPECT_FALSE(w->link().loggedIn());
        EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("$aktiv"))));
        // The window closes without asking anything now.
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(prompt.log.isEmpty());
        QFile logFile(work.filePath(QStringLiteral("TAROLOG_LOG.TXT")));
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QString log = cp1252::decode(logFile.readAll());
        EXPECT_TRUE(log.contains(QStringLiteral("Benutzer agrclrv wurde abgemeldet."))) << log.toStdString();
        const QString tag = day.toString(QStringLiteral("dd.MM.yyyy"));
        // The "not saved" line is expected only in the case where the server refused the day.
        EXPECT_EQ(log.contains(QStringLiteral("Der Datensatz vom %1 wurde nicht gespeichert !").arg(tag)), !c.serverTakesIt);
        w.reset();

        // The lock is lifted before reopening, so both this check and the next case see the
        // server's stored data.
        ASSERT_EQ(lockUntil(QStringLiteral("-")).exitCode, 0);
        auto again = open();
        ASSERT_TRUE(again->started());
        goTo(*again, day);
        // If the server took the day, the entered value must read back. If it refused, the value
        // from before the entry must.
        EXPECT_DOUBLE_EQ(value(*again, kBsbZulauf), c.serverTakesIt ? c.entered : stored);
    }
}

TEST_F(TForm1Test, NoServerEndsTheStartAndRemovesTheMarker)
{
    // freePort supplies a port that no server listens on, so every connection attempt fails.
    const TForm1Options o = mainWindowOptions(work.path(), ServerProcess::freePort(), &prompt, 50);
    {
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        // A one-unit TimeOut keeps each failed attempt short.
        ini.writeInteger(QStringLiteral("TCP/IP"), QStringLiteral("TimeOut"), 1);
    }
    TForm1 w(o);
    EXPECT_FALSE(w.started());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Das Programm wird jetzt beendet."))) << prompt.log.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("$aktiv"))));
}

TEST_F(TForm1Test, ExportDirectoryThatCannotBeCreatedIsReported)
{
    // A plain file named datei makes datei/export impossible to create, because a directory cannot
    // be made inside a file.
    QFile blocker(work.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString dir = work.filePath(QStringLiteral("datei/export"));
    {
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeString(QStringLiteral("Programm"), QStringLiteral("Exportverzeichnis"), dir);
    }
    auto w = open();
    ASSERT_TRUE(w->started());
    // The export notice must come after any first-start notice, with the path between the markers.
    EXPECT_EQ(prompt.messages, firstStartNotice(*w) + QStringList{QStringLiteral("Export-Verzeichnis  > %1 <  kann nicht erstellt werden !").arg(dir)});
}

TEST_F(TForm1Test, WindowPlacesSurviveLaterWritesOfTheSettingsFile)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    // A report window remembers its place while the main window holds the settings file …
    QWidget fenster;
    fenster.move(40, 60);
    fenster.resize(420, 310);
    saveFormPosition(&fenster, QStringLiteral("Fo_TaPrt"));
    // … which then writes a graphic setting and, at its end, its own place.
    w->tarologIni().writeString(QStringLiteral("Multigrafik"), QStringLiteral("SummenGrenze"), QStringLiteral("95"));
    // An outside edit of the file (the settings text editor) is kept as well.
    {
        // A second IniFile on the same file is closed by its scope before the window writes again.
        // The window's later write and its close must not lose this key.
        IniFile aussen(work.filePath(QStringLiteral("TAROLOG.INI")));
        aussen.writeString(QStringLiteral("Hauptform"), QStringLiteral("Aussen"), QStringLiteral("1"));
    }
    w->tarologIni().writeString(QStringLiteral("Multigrafik"), QStringLiteral("Schrittweite"), QStringLiteral("1000"));
    // Closing and destroying the window writes the window's own state last. Every key from all
    // three writers must still be there afterwards.
    w->close();
    w.reset();
    const IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
    struct Schluessel {
        const char* abschnitt;
        const char* name;
        const char* wert;
    } const erwartet[] = {{"Formen", "Fo_TaPrt_l", "40"},          {"Formen", "Fo_TaPrt_w", "420"},
                          {"Multigrafik", "SummenGrenze", "95"},   {"Multigrafik", "Schrittweite", "1000"},
                          {"Hauptform", "Aussen", "1"}};
    for (const Schluessel& k : erwartet)
        EXPECT_EQ(ini.readString(QString::fromLatin1(k.abschnitt), QString::fromLatin1(k.name)), QString::fromLatin1(k.wert))
            << k.abschnitt << " " << k.name;
}

TEST_F(TForm1Test, NavigationClampsAtTheLogbookEnds)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate first = w->link().firstDay(), last = w->link().lastDay();

    // Starting one day after the first, Left reaches the first day and keeps the selected row. The
    // back button then has nowhere to go and says so.
    goTo(*w, first.addDays(1));
    const int row = rowOf(*w, kBsbZulauf);
    w->selectRow(row);
    w->MessnamKeyDown(Qt::Key_Left);
    EXPECT_EQ(w->workingDate(), first);
    EXPECT_EQ(w->currentRow(), row);
    EXPECT_EQ(w->tagesdaten().date(), first);
    prompt.messages.clear();
    w->SpeedButton1Click();
    EXPECT_EQ(w->workingDate(), first);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Erster Datensatz.")});

    goTo(*w, last.addDays(-1));
    w->MessnamKeyDown(Qt::Key_Right);
    EXPECT_EQ(w->workingDate(), last);
    prompt.messages.clear();
    // Unlike the back button on the first day, the forward button on the last day stays put
    // without a message.
    w->SpeedButton2Click();
    EXPECT_EQ(w->workingDate(), last);
    EXPECT_TRUE(prompt.messages.isEmpty());

    // The calendar beyond the logbook lands on its ends.
    goTo(*w, last.addDays(30));
    // goTo beyond either end lands on that end.
    EXPECT_EQ(w->workingDate(), last);
    goTo(*w, first.addYears(-1));
    EXPECT_EQ(w->workingDate(), first);

    w->selectRow(0);
    w->MessnamKeyDown(Qt::Key_Up);
    EXPECT_EQ(w->currentRow(), 0);

    // The group box jumps to the group's first member.
    w->CB_GruppeChange(1);
    EXPECT_EQ(w->currentIndex(), w->katalog().members(w->katalog().groupAtCombo(2)).value(0));
    EXPECT_EQ(w->Panel_Gruppe->text(), QStringLiteral("Gruppe %1").arg(w->katalog().groupAtCombo(2)));
    EXPECT_EQ(w->Panel_Index->text(), QStringLiteral("Wert %1").arg(w->currentIndex()));
}

TEST_F(TForm1Test, DateDialogsFollowTheLogbookAndTheWorkingDate)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate last = w->link().lastDay();
    // One year before the last day, so the from-panel expects 1 January of that year, unless the
    // logbook begins later.
    goTo(*w, last.addYears(-1));
    TFo_Datum* datum = w->foDatum();
    ASSERT_NE(datum, nullptr);
    datum->show();
    EXPECT_EQ(datum->panelVon->date(), std::max(QDate(last.year() - 1, 1, 1), w->link().firstDay()));
    // A year past the logbook clamps the to-panel to the last day. The working-date dialog below
    // clamps the same way.
    datum->panelBis->spJahr->setValue(last.year() + 1);
    EXPECT_EQ(datum->panelBis->date(), last);
    datum->hide();

    TFo_SDat* sdat = w->foSDat();
    ASSERT_NE(sdat, nullptr);
    sdat->show();
    EXPECT_EQ(sdat->panelVom->date(), w->workingDate());
    sdat->panelVom->spJahr->setValue(last.year() + 1);
    EXPECT_EQ(sdat->panelVom->date(), last);
    sdat->hide();
}

TEST_F(TForm1Test, ChangeModeNeedsAnAcceptedUserWithTheRight)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    struct Case {
        const char* user;
        const char* password;
        QStringList messages;
    };
    // A wrong password gives "Falsches Kennwort !" and then the rights message. A user whose level
    // is too low gets the rights message twice. Either way the window must stay in read mode with
    // nobody logged on.
    const QString keine = QStringLiteral("Sie haben keine ausreichenden Rechte !");
    const Case refused[] = {
        {"agrclrv", "falsch", {QStringLiteral("Falsches Kennwort !"), keine}},
        {"gast4", "gast4444", {keine, keine}},
    };
    for (const Case& c : refused) {
        prompt.messages.clear();
        logons.push_back({QString::fromUtf8(c.user), QString::fromUtf8(c.password)});
        w->Aendern1Click();
        EXPECT_EQ(w->modus(), Modus::Lesen) << c.user;
        EXPECT_FALSE(w->link().loggedIn()) << c.user;
        EXPECT_EQ(prompt.messages, c.messages) << c.user;
        EXPECT_FALSE(w->T_Messwert->isEnabled());
        // The server makes the address wait a second after a wrong password.
        QTest::qWait(1100);
    }
    prompt.messages.clear();
    // The accepted log-on must raise no message at all.
    logOnAsAdmin(*w);
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(w->Panel_Modus->text(), QStringLiteral("Modus : Ändern"));
    EXPECT_TRUE(w->T_Messwert->isEnabled());
    // Change mode switches off its own button and the plant choice, and switches on saving.
    EXPECT_FALSE(w->bt_Aendern->isEnabled());
    EXPECT_TRUE(w->BitBt_Spei->isEnabled());
    EXPECT_FALSE(w->lb_Subanlage->isEnabled());
    // A click on a computed row shows its formula instead of the value.
    w->Messnam->setCurrentRow(rowOf(*w, kBsbFrachtZul));
    w->MessnamClick();
    EXPECT_EQ(w->T_Messwert->text(), QStringLiteral("W00061*W00034/1000"));
    // Logged on now: new entry needs no second log-on.
    w->Neueingabe1Click();
    EXPECT_EQ(w->modus(), Modus::Neueingabe);
    EXPECT_EQ(w->Panel_Modus->text(), QStringLiteral("Modus : Neueingabe"));
    // New entry starts on the first row.
    EXPECT_EQ(w->currentRow(), 0);
    w->Lesen1Click();
    EXPECT_FALSE(w->BitBt_Spei->isEnabled());
    EXPECT_TRUE(w->lb_Subanlage->isEnabled());
}

TEST_F(TForm1Test, PasswordChangeReachesTheServer)
{
    // Adds a level-3 user whose password is supplied on standard input.
    const auto added = server->runAdmin(
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("KLAERWART"), QStringLiteral("3")}, "alt12345\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    auto w = open();
    ASSERT_TRUE(w->started());
    struct Case {
        const char* password;
        const char* neu; // nullptr: plain log-on
        bool accepted;
    };
    const Case steps[] = {
        {"alt12345", "neu23456", true},   // sent upper-cased and scrambled behind the old one
        {"alt12345", nullptr, false},     // the old password is gone
        {"neu23456", nullptr, true},
    };
    // PasswNeuClick makes the change and showLogon does a plain log-on. Both take the queued pair,
    // and the log-on callback hands neuesKennwort over as the new password.
    for (const Case& c : steps) {
        logons.push_back({QStringLiteral("klaerwart"), QString::fromUtf8(c.password)});
        neuesKennwort = c.neu ? QString::fromUtf8(c.neu) : QString();
        if (c.neu)
            w->PasswNeuClick();
        else
            w->showLogon();
        EXPECT_EQ(w->link().loggedIn(), c.accepted) << c.password << " " << prompt.log.join(QLatin1Char('|')).toStdString();
        if (!c.accepted)
            QTest::qWait(1100); // the server makes the address wait after a wrong password
    }
}

TEST_F(TForm1Test, EntryChecksLimitsRecomputesAndSaves)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    // Ten days before the end keeps clear of both the clamp at the last day and the one at the
    // first.
    const QDate day = w->link().lastDay().addDays(-10);
    goTo(*w, day);
    logOnAsAdmin(*w);
    const double before = value(*w, kBsbZulauf);

    // Hard limits refuse and offer the stored value again.
    prompt.messages.clear();
    // 1600 is above the hard upper limit of 1500. The entry is refused, the field gets the stored
    // value back and nothing counts as changed.
    enter(*w, kBsbZulauf, QStringLiteral("1600"));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Wert liegt nicht innerhalb der Grenzen\r\n    von 0 bis 1500  !")});
    EXPECT_EQ(value(*w, kBsbZulauf), before);
    EXPECT_EQ(w->T_Messwert->text(), w->katalog().displayValue(kBsbZulauf, before));
    EXPECT_FALSE(w->changed());

    // Not a number.
    prompt.messages.clear();
    // A point and a comma together are expected to be refused as a whole, leaving the value
    // untouched.
    enter(*w, kBsbZulauf, QStringLiteral("1.234,5"));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Ungültiger Wert !")});
    EXPECT_EQ(value(*w, kBsbZulauf), before);

    // Outside the warning limits: stored after the warning; the point reads as decimal comma.
    prompt.messages.clear();
    // 900.5 lies between the warning limit of 800 and the hard limit of 1500, so it is warned
    // about but kept.
    enter(*w, kBsbZulauf, QStringLiteral("900.5"));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Wert liegt außerhalb der Warngrenzen\r\n    von 50 bis 800  !")});
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 900.5);
    EXPECT_TRUE(w->changed());

    // The load follows the concentration.
    const double flow = value(*w, kZulaufmenge);
    // The flow is computed from a meter reading. A missing flow would leave nothing to compare the
    // load against.
    ASSERT_FALSE(isMissing(flow));
    // For example, a flow of 5000 gives 5000 * 900.5 / 1000 = 4502.5.
    EXPECT_NEAR(value(*w, kBsbFrachtZul), flow * 900.5 / 1000.0, 1e-6);
    prompt.messages.clear();
    enter(*w, kBsbZulauf, QStringLiteral("200"));
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_NEAR(value(*w, kBsbFrachtZul), flow * 200 / 1000.0, 1e-6);
    EXPECT_TRUE(w->Messnam->item(rowOf(*w, kBsbFrachtZul))->text().contains(
        w->katalog().displayValue(kBsbFrachtZul, flow * 200 / 1000.0)));

    // A computed value is not entered; answering No unblocks it until the next load.
    prompt.messages.clear();
    prompt.questionIcons.clear();
    prompt.yesNoAnswers = {false};
    // The refusal comes with a warning box, and No is the scripted answer. After it, hatFormel
    // must be false, so the value could be typed in until the next load.
    enter(*w, kBsbFrachtZul, QStringLiteral("5"));
    EXPECT_EQ(prompt.questionIcons, (QList<Prompt::Icon>{Prompt::Icon::Warning}));
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("Dieser Wert wird berechnet .\r\nKeine Eingabe erlaubt !"),
                                            QStringLiteral("Formel wird erst nach Neustart oder Wechsel der Anlage wieder aktiviert.")}));
    EXPECT_FALSE(w->formeln().hatFormel(kBsbFrachtZul));

    // Save, leave the day and come back: the value is the server's now.
    prompt.yesNoAnswers = {true};
    w->BitBt_SpeiClick();
    EXPECT_FALSE(w->changed());
    goTo(*w, day.addDays(1));
    goTo(*w, day);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 200.0);

    // Deleting: empty field, Yes → missing, even though the lower limit is 0.
    prompt.yesNoAnswers = {true};
    enter(*w, kBsbZulauf, QString());
    EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Wert wirklich löschen ?")));
    // An emptied value reads as kMissing, not as the lower limit of 0.
    EXPECT_EQ(value(*w, kBsbZulauf), kMissing);
    // Leaving the day offers to save; Yes writes it.
    prompt.yesNoAnswers = {true};
    goTo(*w, day.addDays(1));
    goTo(*w, day);
    EXPECT_EQ(value(*w, kBsbZulauf), kMissing);
}

TEST_F(TForm1Test, FailedSaveKeepsTheDayAndItsValues)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate day = w->link().firstDay().addDays(40);
    goTo(*w, day);
    logOnAsAdmin(*w);
    enter(*w, kBsbZulauf, QStringLiteral("321"));
    ASSERT_TRUE(w->changed());
    // The server refuses the day from now on.
    const auto lockUntil = [](const QString& until) {
        return server->runAdmin({QStringLiteral("lock"), QStringLiteral("--plant"), QStringLiteral("1"),
                                 QStringLiteral("--until"), until});
    };
    ASSERT_EQ(lockUntil(day.toString(QStringLiteral("dd.MM.yyyy"))).exitCode, 0);

    prompt.messages.clear();
    prompt.yesNoAnswers = {true};
    w->SpeedButton2Click();
    EXPECT_EQ(prompt.messages,
              QStringList{QStringLiteral("Der Datensatz vom %1 wurde nicht gespeichert !").arg(day.toString(QStringLiteral("dd.MM.yyyy")))});
    EXPECT_EQ(w->workingDate(), day);
    EXPECT_EQ(w->Kalender->selectedDate(), day);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 321.0);
    EXPECT_TRUE(w->changed());
    // Going back to read mode would fetch the day anew: the mode stays.
    prompt.yesNoAnswers = {true};
    w->Lesen1Click();
    EXPECT_EQ(w->modus(), Modus::Aendern);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 321.0);
    EXPECT_TRUE(w->changed());

    ASSERT_EQ(lockUntil(QStringLiteral("-")).exitCode, 0);
    prompt.yesNoAnswers = {true};
    w->SpeedButton2Click();
    EXPECT_EQ(w->workingDate(), day.addDays(1));
    goTo(*w, day);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 321.0);
}

// In new-entry mode, Return on a computed row passes it by without a message, and an entry moves
// on to the next row.
TEST_F(TForm1Test, NewEntryWalksTheRowsAndSkipsComputedValues)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    goTo(*w, w->link().lastDay().addDays(-12));
    logons.push_back({QStringLiteral("agrclrv"), QStringLiteral("kiwam")});
    w->Neueingabe1Click();
    ASSERT_EQ(w->modus(), Modus::Neueingabe);
    const int computedRow = rowOf(*w, kBsbFrachtZul);
    w->selectRow(computedRow);
    prompt.messages.clear();
    w->T_MesswertKeyPress(Qt::Key_Return);
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(w->currentRow(), computedRow + 1);

    const int row = rowOf(*w, kBsbZulauf);
    enter(*w, kBsbZulauf, QStringLiteral("300"));
    EXPECT_EQ(w->currentRow(), row + 1);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 300.0);
}

TEST_F(TForm1Test, NewEntryEmptyingAStoredValueIsSaved)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    QDate day = w->link().lastDay().addDays(-20);
    // Starting 20 days before the end, walks back at most seven days until BSB has a stored value,
    // because the test must empty one.
    for (goTo(*w, day); isMissing(value(*w, kBsbZulauf)) && day > w->link().lastDay().addDays(-27);)
        goTo(*w, day = day.addDays(-1));
    ASSERT_FALSE(isMissing(value(*w, kBsbZulauf)));
    logons.push_back({QStringLiteral("agrclrv"), QStringLiteral("kiwam")});
    w->Neueingabe1Click();
    ASSERT_EQ(w->modus(), Modus::Neueingabe);

    // An empty row passed with Enter is no change.
    int empty = -1;
    // indexAtDisplay counts display rows from 1, hence r + 1. The first row with neither a value
    // nor a formula is picked.
    for (int r = 0; r < w->Messnam->count() && empty < 0; ++r) {
        const int index = w->katalog().indexAtDisplay(r + 1);
        if (isMissing(value(*w, index)) && !w->formeln().hatFormel(index))
            empty = r;
    }
    ASSERT_GE(empty, 0);
    w->selectRow(empty);
    w->T_Messwert->clear();
    w->T_MesswertKeyPress(Qt::Key_Return);
    EXPECT_FALSE(w->changed());

    // Emptying a stored value, unlike passing an empty row, is a change, and leaving the day must
    // offer to save it.
    enter(*w, kBsbZulauf, QString());
    EXPECT_EQ(value(*w, kBsbZulauf), kMissing);
    EXPECT_TRUE(w->changed());
    prompt.questions.clear();
    prompt.yesNoAnswers = {true};
    goTo(*w, day.addDays(1));
    EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Änderungen speichern ?")});
    goTo(*w, day);
    EXPECT_EQ(value(*w, kBsbZulauf), kMissing);
}

TEST_F(TForm1Test, KeysReachTheHandlers)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate day = w->link().lastDay().addDays(-18);
    goTo(*w, day.addDays(1));
    // A real key event is sent here, unlike MessnamKeyDown, to check that the list passes Left on
    // to the day change.
    QTest::keyClick(w->Messnam, Qt::Key_Left);
    EXPECT_EQ(w->workingDate(), day);
    logOnAsAdmin(*w);
    w->selectRow(rowOf(*w, kBsbZulauf));
    // Return in the list opens the field with the row's value shown exactly as the catalogue
    // formats it.
    QTest::keyClick(w->Messnam, Qt::Key_Return);
    EXPECT_EQ(w->T_Messwert->text(), w->katalog().displayValue(kBsbZulauf, value(*w, kBsbZulauf)));
    w->T_Messwert->clear();
    // The comma is read as the decimal separator, so 250,5 is stored as 250.5.
    QTest::keyClicks(w->T_Messwert, QStringLiteral("250,5"));
    QTest::keyClick(w->T_Messwert, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 250.5);
    EXPECT_TRUE(w->changed());
    // Keys the list handles itself move the row a value is stored into.
    QTest::keyClick(w->Messnam, Qt::Key_End);
    // Display rows count from 1, so count() is the number of the last row.
    const int lastIndex = w->katalog().indexAtDisplay(w->Messnam->count());
    EXPECT_EQ(w->currentIndex(), lastIndex);
    EXPECT_EQ(w->Panel_Index->text(), QStringLiteral("Wert %1").arg(lastIndex));
    QTest::keyClick(w->Messnam, Qt::Key_Home);
    EXPECT_EQ(w->currentIndex(), w->katalog().indexAtDisplay(1));
    w->selectRow(rowOf(*w, kBsbZulauf));
    // Esc leaves the field without storing.
    QTest::keyClick(w->Messnam, Qt::Key_Return);
    // A 7 typed and then dropped with Escape must leave 250.5 in place.
    QTest::keyClicks(w->T_Messwert, QStringLiteral("7"));
    QTest::keyClick(w->T_Messwert, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 250.5);
    // No is the answer when leaving change mode at the end of the test.
    prompt.yesNoAnswers = {false};
    w->Lesen1Click();
}

// Whatever moves the highlighted row, the entry field shows that row's value as a click would,
// and Enter in the field stores into that row, never into the row left behind.
TEST_F(TForm1Test, RowMovesByKeyTakeTheEntryFieldAlong)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    // Key and focus events need an active window, and offscreen that has to be waited for.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    goTo(*w, w->link().lastDay().addDays(-12));
    logOnAsAdmin(*w);
    const int last = w->Messnam->count() - 1;
    const int page = rowsOnScreen(*w);
    // At least three rows per page and more than three pages, so a target a page away from both
    // ends always exists.
    ASSERT_GT(page, 2);
    ASSERT_GT(last, 3 * page);
    const auto shown = [&](int row) {
        const int index = w->katalog().indexAtDisplay(row + 1);
        return w->katalog().displayValue(index, value(*w, index));
    };
    const auto entered = [&](int row) {
        const int index = w->katalog().indexAtDisplay(row + 1);
        // An entered row is one that is typed in rather than computed and that holds a value.
        return !w->formeln().hatFormel(index) && !isMissing(value(*w, index));
    };
    // An entered row with a value, away from the ends, whose neighbour at `step` shows another value.
    const auto target = [&](int step) {
        // r starts past the first page and stops one page before the end, so the start row r -
        // step stays inside the list for any step of up to one page.
        for (int r = page + 1; r + page + 1 <= last; ++r)
            if (entered(r) && entered(r - step) && shown(r) != shown(r - step))
                return r;
        return -1;
    };
    struct Case {
        Qt::Key key;
        int step; // target row - start row; 0: the target is fixed
        int fixedTarget;
    };
    const Case cases[] = {
        {Qt::Key_Down, 1, -1},         {Qt::Key_Up, -1, -1},
        {Qt::Key_PageDown, page, -1},  {Qt::Key_PageUp, -page, -1},
        {Qt::Key_Home, 0, 0},          {Qt::Key_End, 0, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QTest::toString(c.key));
        // fixedTarget is -1 for the relative keys, and target() replaces it below.
        int to = c.fixedTarget, from = -1;
        if (c.step != 0) {
            to = target(c.step);
            from = to - c.step;
        } else {
            // Start from a row showing another value than the fixed target.
            for (int r = 2; r < last - 1 && from < 0; ++r)
                if (entered(r) && shown(r) != shown(to))
                    from = r;
        }
        ASSERT_GE(to, 0);
        ASSERT_GE(from, 0);
        const int fromIndex = w->katalog().indexAtDisplay(from + 1);
        const int toIndex = w->katalog().indexAtDisplay(to + 1);
        const double fromValue = value(*w, fromIndex), toValue = value(*w, toIndex);

        // The click fills the field with the start row's value, so a field that the key left alone
        // would still show that value and fail the check.
        clickRow(*w, from);
        ASSERT_EQ(w->currentRow(), from);
        ASSERT_EQ(w->T_Messwert->text(), shown(from));
        w->Messnam->setFocus();
        QTest::keyClick(w->Messnam, c.key);
        ASSERT_EQ(w->currentRow(), to);
        EXPECT_EQ(w->currentIndex(), toIndex);
        EXPECT_EQ(w->Panel_Index->text(), QStringLiteral("Wert %1").arg(toIndex));
        const QString afterKey = w->T_Messwert->text();
        // A key move must not open the alias list.
        EXPECT_FALSE(w->lb_Alias->isVisibleTo(w.get()));

        // Into the field and Enter: the row's own value stays, the row left behind is untouched.
        QTest::mouseClick(w->T_Messwert, Qt::LeftButton);
        QTest::keyClick(w->T_Messwert, Qt::Key_Return);
        EXPECT_EQ(value(*w, toIndex), toValue);
        EXPECT_EQ(value(*w, fromIndex), fromValue);

        // A click on the target afterwards gives the reference text that the key move must already
        // have put into the field.
        clickRow(*w, to);
        EXPECT_EQ(afterKey, w->T_Messwert->text()) << "the field differs from what a click shows";
    }
    prompt.yesNoAnswers = {false};
    w->Lesen1Click();
}

// Page Up and Page Down move by the rows the list shows; a list of another height is stored.
TEST_F(TForm1Test, PageKeysMoveByTheVisibleRows)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
    // Two heights give two page sizes, and each one must be written to ListboxZeilen.
    for (int height : {766, 560}) {
        SCOPED_TRACE(height);
        w->resize(w->width(), height);
        QCoreApplication::processEvents();
        w->Lesen1Click(); // the day list is set up anew for the present height
        const int page = rowsOnScreen(*w);
        ASSERT_GT(page, 1);
        ASSERT_LT(2 * page, w->Messnam->count());
        // reload reads again what the window has written to the file in the meantime.
        ini.reload();
        EXPECT_EQ(ini.readInteger(QStringLiteral("Hauptform"), QStringLiteral("ListboxZeilen"), 0), page);

        w->selectRow(0);
        w->Messnam->setFocus();
        QTest::keyClick(w->Messnam, Qt::Key_PageDown);
        EXPECT_EQ(w->currentRow(), page);
        QTest::keyClick(w->Messnam, Qt::Key_PageDown);
        EXPECT_EQ(w->currentRow(), 2 * page);
        QTest::keyClick(w->Messnam, Qt::Key_PageUp);
        EXPECT_EQ(w->currentRow(), page);
        // Page Down at the end and Page Up at the start stay on the last and first row rather than
        // wrapping.
        QTest::keyClick(w->Messnam, Qt::Key_End);
        QTest::keyClick(w->Messnam, Qt::Key_PageDown);
        EXPECT_EQ(w->currentRow(), w->Messnam->count() - 1);
        QTest::keyClick(w->Messnam, Qt::Key_Home);
        QTest::keyClick(w->Messnam, Qt::Key_PageUp);
        EXPECT_EQ(w->currentRow(), 0);
    }
}

// Leaving the calendar for another control takes over the day it was moved to: the calendar,
// the working date and the values shown always name the same day.
TEST_F(TForm1Test, LeavingTheCalendarTakesItsDayOver)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The calendar's day grid is its item-view child, and key presses go to that grid.
    auto* tage = w->Kalender->findChild<QAbstractItemView*>();
    ASSERT_NE(tage, nullptr);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"click into the day list", [&] { clickRow(*w, 3); }},
        {"click into the group box", [&] { QTest::mouseClick(w->CB_Gruppe, Qt::LeftButton); }},
        {"Tab to the next control", [&] {
             // Tab walks the calendar's own controls first; it has left once the focus is outside.
             for (int i = 0; i < 10 && w->Kalender->isAncestorOf(QApplication::focusWidget()); ++i)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         }},
    };
    QDate day = w->link().lastDay().addDays(-3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        goTo(*w, day);
        ASSERT_EQ(w->workingDate(), day);
        QTest::mouseClick(tage->viewport(), Qt::LeftButton, {}, QPoint(1, 1)); // the focus, not a day
        tage->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(tage->hasFocus());
        EXPECT_TRUE(TForm1Layout::markiert(w->Panel2)) << "the calendar panel shows where the focus is";
        // Left moves only the calendar's selection. Working date, data and date panel must follow
        // once the calendar has lost the focus.
        QTest::keyClick(tage, Qt::Key_Left);
        ASSERT_EQ(w->Kalender->selectedDate(), day.addDays(-1));
        c.leave();
        ASSERT_FALSE(w->Kalender->isAncestorOf(QApplication::focusWidget()));
        // The day carries over, so each case starts one day earlier than the one before.
        day = day.addDays(-1);
        EXPECT_EQ(w->Kalender->selectedDate(), day);
        EXPECT_EQ(w->workingDate(), day);
        EXPECT_EQ(w->tagesdaten().date(), day);
        // The date panel writes the day with German month names in the format "dd. MMMM yyyy".
        EXPECT_EQ(w->Panel_Date->text(), de.toString(day, QStringLiteral("dd. MMMM yyyy")));
        EXPECT_FALSE(TForm1Layout::markiert(w->Panel2));
        QApplication::closeAllWindows(); // a popup the group box opened
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
}

TEST_F(TForm1Test, AliasKeyValuesStoreTheChosenNumber)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    goTo(*w, w->link().lastDay().addDays(-14));
    logOnAsAdmin(*w);
    w->selectRow(rowOf(*w, kWetter));
    // Return on the weather row opens the alias list. Entry 1 reads "1=trocken", so a list
    // position equals the number stored, which is why a click on 3 gives 3.0.
    w->MessnamKeyDown(Qt::Key_Return);
    ASSERT_TRUE(w->lb_Alias->isVisibleTo(w.get()));
    ASSERT_GE(w->lb_Alias->count(), 3);
    EXPECT_EQ(w->lb_Alias->item(1)->text(), QStringLiteral("1=trocken"));
    w->lb_AliasClick(3);
    EXPECT_DOUBLE_EQ(value(*w, kWetter), 3.0);
    // A click into the field shows them again after a click on the list hid them.
    w->Messnam->setCurrentRow(rowOf(*w, kWetter));
    w->MessnamClick();
    // The click on the list hides the alias list, and giving the field the focus must bring it
    // back.
    ASSERT_FALSE(w->lb_Alias->isVisibleTo(w.get()));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->T_Messwert->setFocus();
    EXPECT_TRUE(w->lb_Alias->isVisibleTo(w.get()));
    const QStringList texte = w->aliasTexte(kWetter);
    // The row must show the text for 3 and not the number.
    EXPECT_TRUE(w->Messnam->item(rowOf(*w, kWetter))->text().contains(texte.value(3)));
}

TEST_F(TForm1Test, InactivityFallsBackToReadModeAndSavesWithoutAsking)
{
    {
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        // A short change-mode limit together with open(40) lets the fall back to read mode happen
        // within the five-second wait below.
        ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Ändern_Timeout"), 2);
    }
    auto w = open(40);
    ASSERT_TRUE(w->started());
    const QDate day = w->link().lastDay().addDays(-16);
    goTo(*w, day);
    logOnAsAdmin(*w);
    enter(*w, kBsbZulauf, QStringLiteral("123"));
    ASSERT_TRUE(w->changed());
    prompt.questions.clear();
    // qWaitFor runs the event loop, which lets the inactivity timer fire. The pending entry must
    // be saved without a question.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->modus() == Modus::Lesen; }, 5000));
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_FALSE(w->changed());
    // Meldungen holds lines from earlier tests in this process as well, so the check only asks
    // that the line exists.
    EXPECT_TRUE(Meldungen::instance().lines().filter(QStringLiteral("Automatische Umschaltung in den Lesen-Modus !")).size() > 0);
    goTo(*w, day.addDays(1));
    goTo(*w, day);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 123.0);

    // A box the operator leaves open holds the fallback back until it is answered.
    w->Aendern1Click();
    ASSERT_EQ(w->modus(), Modus::Aendern);
    enter(*w, kBsbZulauf, QStringLiteral("124"));
    // The ticks are driven by hand here, so a slow machine cannot let the limit pass before
    // the box is open.
    w->Timer_Modus->stop();
    QDialog box(w.get());
    box.setModal(true);
    // This runs inside the modal box's event loop. Five ticks while the box is open must not leave
    // change mode, and accept then ends exec.
    QTimer::singleShot(0, &box, [&] {
        for (int i = 0; i < 5; ++i)
            w->Timer_ModusTimer();
        box.accept();
    });
    box.exec();
    EXPECT_EQ(w->modus(), Modus::Aendern);
    EXPECT_TRUE(w->changed());
    // Once the box has gone, one tick is enough to fall back.
    w->Timer_ModusTimer();
    EXPECT_EQ(w->modus(), Modus::Lesen);
}

TEST_F(TForm1Test, InactivityWaitsWhileARequestIsRunning)
{
    {
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Ändern_Timeout"), 1);
    }
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate day = w->link().lastDay().addDays(-20);
    goTo(*w, day);
    logOnAsAdmin(*w);
    enter(*w, kBsbZulauf, QStringLiteral("77"));
    ASSERT_TRUE(w->changed());
    // Stopped, so only the three ticks queued below drive the inactivity check.
    w->Timer_Modus->stop();

    // A server that takes the connection and never answers keeps a request waiting while the
    // inactivity timer comes due; the entry must survive until the request has ended.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const TcpIpSettings real = w->link().settings();
    // A copy of the settings that points at the silent listener. Closing the link makes the next
    // request connect there.
    TcpIpSettings stalled = real;
    stalled.port = silent.serverPort();
    w->link().setSettings(stalled);
    w->link().close();
    // The ticks at 100, 200 and 300 ms fire while datenInfoLesen is still waiting on the silent
    // server.
    for (int i = 1; i <= 3; ++i)
        QTimer::singleShot(100 * i, w.get(), [&] { w->Timer_ModusTimer(); });
    // Nor can the operator start another command from the menu bar meanwhile.
    bool menuOpened = false;
    QTimer::singleShot(150, w.get(), [&] {
        QMenuBar* bar = w->menuBar();
        // Clicks the first entry of the menu bar and records whether a popup opened, closing it if
        // one did.
        const QRect first = bar->actionGeometry(bar->actions().value(0));
        QTest::mouseClick(bar, Qt::LeftButton, {}, first.center());
        menuOpened = QApplication::activePopupWidget() != nullptr;
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    prompt.log.clear();
    // The request must fail, and the entry must still count as changed after the ticks and the
    // menu click that came in meanwhile.
    EXPECT_FALSE(w->link().datenInfoLesen().ok);
    EXPECT_TRUE(w->changed());
    EXPECT_FALSE(menuOpened);

    w->link().setSettings(real);
    // Up to three ticks to reach read mode once the real server is back. The save must then go
    // through without a "not saved" message.
    for (int i = 0; i < 3 && w->modus() != Modus::Lesen; ++i)
        w->Timer_ModusTimer();
    EXPECT_EQ(w->modus(), Modus::Lesen);
    EXPECT_TRUE(prompt.log.filter(QStringLiteral("nicht gespeichert")).isEmpty()) << prompt.log.join('|').toStdString();
    goTo(*w, day.addDays(1));
    goTo(*w, day);
    EXPECT_DOUBLE_EQ(value(*w, kBsbZulauf), 77.0);

    // Closing the window while a request waits leaves the entry alone as well.
    w->Aendern1Click();
    enter(*w, kBsbZulauf, QStringLiteral("78"));
    ASSERT_TRUE(w->changed());
    w->link().setSettings(stalled);
    w->link().close();
    // The close request arrives while the next request waits. It must be turned down, keeping the
    // window visible and the entry unsaved but kept.
    QTimer::singleShot(150, w.get(), [&] { w->close(); });
    prompt.log.clear();
    EXPECT_FALSE(w->link().datenInfoLesen().ok);
    EXPECT_TRUE(w->changed());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(prompt.log.filter(QStringLiteral("nicht gespeichert")).isEmpty()) << prompt.log.join('|').toStdString();
}

TEST_F(TForm1Test, CloseLogsOffFirstThenEnds)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    logOnAsAdmin(*w);
    prompt.messages.clear();
    // The first close only logs the user off and is refused, and the second close ends the window.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->link().loggedIn());
    EXPECT_EQ(w->modus(), Modus::Lesen);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Benutzer agrclrv wurde abgemeldet.")});
    EXPECT_TRUE(w->close());
    w.reset();
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("$aktiv"))));
    IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
    // A normal close stores the window's place as Form1_l, and the quick-stop test expects that
    // key to be missing.
    EXPECT_TRUE(ini.hasKey(QStringLiteral("Formen"), QStringLiteral("Form1_l")));
}

TEST_F(TForm1Test, PlantSwitchLoadsTheOtherCatalogue)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    ASSERT_GE(w->lb_Subanlage->count(), 2);
    const int musterstadt = w->katalog().visibleCount();
    // Entry 1 of the plant box is the plant the server calls @_ANL2. Switching must load its
    // catalogue and a day inside its logbook, and start on row 0.
    w->lb_SubanlageChange(1);
    EXPECT_EQ(w->link().plant(), QStringLiteral("@_ANL2"));
    EXPECT_NE(w->katalog().visibleCount(), musterstadt);
    EXPECT_EQ(w->Messnam->count(), w->katalog().visibleCount());
    EXPECT_GE(w->workingDate(), w->link().firstDay());
    EXPECT_LE(w->workingDate(), w->link().lastDay());
    EXPECT_EQ(w->tagesdaten().date(), w->workingDate());
    EXPECT_EQ(w->currentRow(), 0);
    w->lb_SubanlageChange(0);
    EXPECT_EQ(w->katalog().visibleCount(), musterstadt);
}

TEST_F(TForm1Test, QuickStopEndsAtOnceWithoutLogOffOrWindowPlace)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    logOnAsAdmin(*w);
    prompt.yesNoAnswers = {true};
    prompt.messages.clear();
    w->keineRueck1Click();
    // keineRueck1Click with Yes switches the quick stop on, shows the save warning, and keeps
    // Schnellstop in TAROLOG.INI.
    EXPECT_TRUE(w->quickStop());
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Achten Sie darauf, ihre Daten nach der Eingabe immer zu Speichern !")});
    enter(*w, kBsbZulauf, QStringLiteral("111"));
    prompt.messages.clear();
    prompt.questions.clear();
    // The close must raise neither a question nor a message, even with the unsaved 111 entry.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty());
    w.reset();
    IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Formen"), QStringLiteral("Form1_l")));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Programm"), QStringLiteral("Schnellstop"), false));
}

TEST_F(TForm1Test, LockedDayShowsItsLabelAndTakesNoEntry)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate first = w->link().firstDay();
    // Locks everything up to the third logbook day, so day two is locked and day six is not.
    const auto r = server->runAdmin({QStringLiteral("lock"), QStringLiteral("--plant"), QStringLiteral("1"),
                                     QStringLiteral("--until"), first.addDays(2).toString(QStringLiteral("dd.MM.yyyy"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    logOnAsAdmin(*w);
    goTo(*w, first.addDays(1));
    EXPECT_TRUE(w->locked());
    EXPECT_EQ(w->Panel_Modus->text(), QStringLiteral("Modus : GESPERRT"));
    const double before = value(*w, kBsbZulauf);
    prompt.messages.clear();
    // On a locked day an entry is dropped without any message.
    enter(*w, kBsbZulauf, QStringLiteral("5"));
    EXPECT_EQ(value(*w, kBsbZulauf), before);
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_FALSE(w->changed());

    goTo(*w, first.addDays(5));
    EXPECT_FALSE(w->locked());
    EXPECT_EQ(w->Panel_Modus->text(), QStringLiteral("Modus : Ändern"));
}

TEST(TFo_HilfeTest, TopicsFromHilfeIni)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    {
        IniFile ini(dir.filePath(QStringLiteral("hilfe.ini")));
        // Three topics are declared, and index 7 lies beyond them. entry2 has no file name, and
        // entry3 names a file that is never created.
        ini.writeInteger(QStringLiteral("files"), QStringLiteral("number"), 3);
        ini.writeInteger(QStringLiteral("files"), QStringLiteral("index"), 7);
        ini.writeString(QStringLiteral("list"), QStringLiteral("entry1"), QStringLiteral("Start"));
        ini.writeString(QStringLiteral("files"), QStringLiteral("entry1"), QStringLiteral("start.txt"));
        ini.writeString(QStringLiteral("list"), QStringLiteral("entry2"), QStringLiteral("Ohne Datei"));
        ini.writeString(QStringLiteral("list"), QStringLiteral("entry3"), QStringLiteral("Fehlt"));
        ini.writeString(QStringLiteral("files"), QStringLiteral("entry3"), QStringLiteral("fehlt.txt"));
    }
    QFile f(dir.filePath(QStringLiteral("start.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Erste Schritte");
    f.close();

    ScriptedPrompt prompt;
    TFo_Hilfe h(nullptr, &prompt);
    h.ladeThemen();
    // The topic without a file is skipped; the first topic shown is clamped to the last one.
    ASSERT_EQ(h.lb1->count(), 2);
    // Row 1 is the topic whose file is missing, so the viewer stays empty and the one message
    // appears.
    EXPECT_EQ(h.lb1->currentRow(), 1);
    EXPECT_TRUE(h.viewer->toPlainText().isEmpty());
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Keine Hilfe zu diesem Thema vorhanden !")});
    h.lb1->setCurrentRow(0);
    EXPECT_EQ(h.viewer->toPlainText(), QStringLiteral("Erste Schritte"));
}

} // namespace

namespace {

TEST(TFo_TipsTest, ClosingRemembersTheCheckBox)
{
    QTemporaryDir dir;
    // WorkDir::set makes the tips dialog write TAROLOG.INI into the temporary directory.
    WorkDir::set(dir.path());
    for (const bool genug : {true, false}) {
        TFo_Tips tips;
        tips.cbGenug->setChecked(genug);
        // A checked box stores Tips as Nein, and an unchecked one stores it as Ja.
        tips.reject(); // the close box counts like "Ok"
        IniFile ini(dir.filePath(QStringLiteral("TAROLOG.INI")));
        EXPECT_EQ(ini.readString(QStringLiteral("Programm"), QStringLiteral("Tips")),
                  genug ? QStringLiteral("Nein") : QStringLiteral("Ja"));
    }
}

} // namespace
