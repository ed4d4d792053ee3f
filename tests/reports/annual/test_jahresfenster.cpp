// The annual windows opened from the main window against the real data server: the report
// window shows and stores the year, the export window fills its grid and saves the spreadsheet,
// the overview loads the stored year.
#include "reports/annual/ui/jahrexport.h"
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "output/pagecheck.h"
#include "output/reportengine.h"
#include "reports/annual/ui/jahrdruckll.h"
#include "reports/annual/ui/prt4.h"
#include "support/demo_server.h"
#include "support/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Acts on the next modal dialog of type T once it is up, then closes it.
template <typename T, typename F>
void amDialog(F f, int triesLeft = 500)
{
    QTimer::singleShot(10, [f, triesLeft]() mutable {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg) {
            if (triesLeft > 0)
                amDialog<T>(f, triesLeft - 1);
            else
                ADD_FAILURE() << "no dialog";
            return;
        }
        f(dlg);
        if (dlg->isVisible())
            dlg->reject();
    });
}

class Jahresfenster : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
        ASSERT_TRUE(server) << demoServerLog().toStdString();
    }
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        prepareWorkDir(work.path());
        IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
        ini.writeString(QStringLiteral("Programm"), QStringLiteral("LL7Designer"), QStringLiteral("1"));
    }
    std::unique_ptr<TForm1> open(QStringList logon = {}, int* anmeldungen = nullptr)
    {
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt, 1000);
        o.logonInput = [logon, anmeldungen](QString& u, QString& p, QString&) mutable {
            if (anmeldungen)
                ++*anmeldungen;
            if (logon.size() < 2)
                return false;
            u = logon.takeFirst();
            p = logon.takeFirst();
            return true;
        };
        auto w = openMainWindow(o);
        EXPECT_TRUE(w->started());
        // The demo's last full year.
        goTo(*w, QDate(QDate::currentDate().year() - 1, 6, 1));
        return w;
    }
    static bool stored(TForm1& w, int year) { return w.link().jahresstatistikHolen(year).ok; }

    static inline ServerProcess* server = nullptr;
    QTemporaryDir work;
    ScriptedPrompt prompt;
};

TEST_F(Jahresfenster, EntriesAreConnected)
{
    auto w = open();
    EXPECT_TRUE(w->bt_Jahresbericht->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("Berichte/Jahresbericht"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("Berichte/Jahresbericht als Excel-Export"))->isEnabled());
    EXPECT_TRUE(w->btLL7->isEnabled());
    EXPECT_FALSE(w->btLL7->isHidden()); // shown because LL7Designer is set
}

// The report window draws the year and, closed, stores what the evaluation made — the same
// record whichever page was on screen.
TEST_F(Jahresfenster, ReportWindowShowsAndStoresTheYear)
{
    auto w = open({QStringLiteral("agrclrv"), QStringLiteral("kiwam")});
    const int year = QDate::currentDate().year() - 1;
    ASSERT_FALSE(stored(*w, year));
    QByteArray shown;
    int pages = 0;
    prompt.yesNoAnswers = {true}; // "Bericht jetzt speichern?"
    amDialog<TFo_PRT4>([&](TFo_PRT4* dlg) {
        EXPECT_TRUE(dlg->ausgewertet());
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Jahresbericht für %1").arg(year));
        pages = dlg->pageCount();
        // The sheet is the paper page scaled: at a small and a large window every text of
        // pages 1 and 2 stands on the sheet and clear of the others.
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            dlg->resize(size);
            for (int seite : {1, 2}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 page %3").arg(size.width()).arg(size.height()).arg(seite).toStdString());
                dlg->setCurrentPage(seite);
                ASSERT_NE(dlg->sheet(), nullptr);
                dlg->sheet()->grab();
                EXPECT_GT(dlg->sheetTexts().size(), 30u);
                const PaperSize paper = dlg->sheetPaper();
                const QStringList fehler = pagecheck::problems(dlg->sheetTexts(), paper.widthMm, paper.heightMm);
                EXPECT_TRUE(fehler.isEmpty()) << fehler.join(QLatin1Char('\n')).toStdString();
            }
        }
        dlg->setCurrentPage(1);
        dlg->nextPage();
        dlg->nextPage();
        QApplication::processEvents();
        QTemporaryDir d;
        EXPECT_TRUE(dlg->savePdf(d.filePath(QStringLiteral("j.pdf")), true).isEmpty());
        shown = dlg->auswertung().summen.toBytes();
        dlg->reject();
    });
    w->bt_Jahresbericht->click();
    EXPECT_EQ(pages, 3); // 21 columns at 8 per screen page
    const Ergebnis<YearStatistics> gespeichert = w->link().jahresstatistikHolen(year);
    ASSERT_TRUE(gespeichert.ok) << prompt.log.join('\n').toStdString();
    EXPECT_EQ(gespeichert.wert.toBytes(), shown);
}

// A reader closing the report is asked before anything wants a log-on; No leaves it at that.
TEST_F(Jahresfenster, ClosingAsReaderAsksBeforeTheLogOn)
{
    for (const bool ja : {false, true}) {
        SCOPED_TRACE(ja ? "yes" : "no");
        int anmeldungen = 0;
        auto w = open({}, &anmeldungen);
        // The running year: never stored in these tests, so no question comes before the window.
        w->Kalender->setSelectedDate(QDate(QDate::currentDate().year(), 1, 1));
        w->KalenderClick();
        prompt.questions.clear();
        prompt.messages.clear();
        prompt.yesNoAnswers = {ja};
        amDialog<TFo_PRT4>([&](TFo_PRT4* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
        w->bt_Jahresbericht->click();
        EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Bericht jetzt speichern?")});
        EXPECT_EQ(anmeldungen, ja ? 1 : 0);
        EXPECT_EQ(prompt.messages.contains(QStringLiteral("Sie haben keine ausreichenden Rechte !")), ja)
            << prompt.messages.join('|').toStdString();
    }
}

TEST_F(Jahresfenster, ExportWindowBuildsTheGridAndSavesTheSpreadsheet)
{
    auto w = open();
    const int year = QDate::currentDate().year() - 1;
    const QString file = work.filePath(QStringLiteral("j.xls"));
    // The report window on its last screen page and the export must make the same year record.
    QByteArray fromReport, fromExport;
    amDialog<TFo_PRT4>([&](TFo_PRT4* dlg) {
        dlg->previousPage();
        fromReport = dlg->auswertung().summen.toBytes();
        dlg->reject();
    });
    w->bt_Jahresbericht->click();
    amDialog<TFo_JahrExport>([&](TFo_JahrExport* dlg) {
        EXPECT_EQ(dlg->spJahr->value(), year);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral(" Jahresberichts-Export"));
        dlg->BitBtn1->click();
        EXPECT_EQ(dlg->Gr1->columnCount(), 21 + 7);
        ASSERT_NE(dlg->Gr1->item(0, 0), nullptr);
        EXPECT_EQ(dlg->Gr1->item(0, 0)->text(), QStringLiteral("Jahresbericht für %1").arg(year));
        EXPECT_EQ(dlg->Gr1->item(16, 2)->text(), QStringLiteral("Dezember :"));
        ASSERT_TRUE(dlg->jahresstatistik());
        fromExport = dlg->jahresstatistik()->toBytes();
        QString proposal;
        dlg->dateiWaehlen = [&](const QString& p) {
            proposal = p;
            return file;
        };
        dlg->bt_Export->click();
        EXPECT_TRUE(proposal.endsWith(QStringLiteral("export/JAHRESBERICHT_%1.XLS").arg(year))) << proposal.toStdString();
        dlg->reject();
    });
    w->action(QStringLiteral("Berichte/Jahresbericht als Excel-Export"))->trigger();
    EXPECT_EQ(fromExport.size(), 11132);
    EXPECT_EQ(fromExport, fromReport);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Datei  > %1 < wurde geschrieben.").arg(file)))
        << prompt.messages.join('|').toStdString();
}

TEST_F(Jahresfenster, OverviewWithoutStoredYearDisablesPrinting)
{
    auto w = open();
    const int year = QDate::currentDate().year(); // the running year is never stored here
    w->Kalender->setSelectedDate(QDate(year, 1, 1));
    w->KalenderClick();
    amDialog<TFo_JahrDruckLL>([&](TFo_JahrDruckLL* dlg) {
        EXPECT_FALSE(dlg->btDrucken->isEnabled());
        EXPECT_TRUE(dlg->btAnpassen->isEnabled());
        EXPECT_EQ(dlg->seitenzahl(), 2);
        const auto vars = dlg->variablen();
        EXPECT_TRUE(std::any_of(vars.begin(), vars.end(), [&](const auto& v) {
            return v.first == QLatin1String("Zeitraum") && v.second == QString::number(year);
        }));
        dlg->reject();
    });
    w->btLL7->click();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Jahres-Statistik ist noch nicht vorhanden !")));
}

// A designer that saves (or not) and a file dialog that takes the proposal; printing stops at
// its file dialog, whose proposal is what the test is after.
class ProjektHost : public ReportEngineHost {
public:
    QStringList druckVorschlaege;
    bool speichert = true;
    std::optional<QString> selectProjectFile(QObject*, const QString& title, const QString& proposal) override
    {
        if (title == QStringLiteral("Jahresüberblick drucken")) {
            druckVorschlaege << QFileInfo(proposal).fileName();
            return std::nullopt;
        }
        return proposal;
    }
    void design(QObject*, const QString&, const QString& path, const ReportValues&, const ReportValues&) override
    {
        if (!speichert)
            return;
        QFile f(path);
        if (f.open(QIODevice::Append))
            f.write("\n");
    }
    std::optional<PrintDestination> printOptions(QObject*, const QString&, int, const PrintDestination&) override
    {
        return std::nullopt;
    }
    QString print(const ReportDocument&, const PrintDestination&) override { return {}; }
    void preview(QObject*, const ReportDocument&) override {}
    void message(const QString&) override {}
};

// "Anpassen" edits the year's own project; printing right after must propose that one, not the
// general project without the change.
TEST_F(Jahresfenster, PrintProposesTheProjectTheDesignerSavedLast)
{
    auto w = open();
    const int year = QDate::currentDate().year() - 1;
    const QString allgemein = QStringLiteral("Jahresüberblick.lst");
    const QString eigenes = QStringLiteral("Jahresüberblick_%1.lst").arg(year);
    ProjektHost host;
    LlEngine engine(&host);
    TFo_JahrDruckLL dlg(*w, engine);
    dlg.setJahr(year);
    struct Step {
        const char* what;
        std::function<void()> tun;
        QString vorschlag;
    };
    const Step steps[] = {
        {"nothing designed yet", [] {}, allgemein},
        {"designer closed without saving",
         [&] {
             host.speichert = false;
             dlg.anpassen();
         },
         allgemein},
        {"the year's project saved",
         [&] {
             host.speichert = true;
             dlg.anpassen();
         },
         eigenes},
        {"another window opened later", [] {}, eigenes},
        {"the saved project removed", [&] { QFile::remove(work.filePath(eigenes)); }, allgemein},
    };
    for (const Step& s : steps) {
        s.tun();
        host.druckVorschlaege.clear();
        TFo_JahrDruckLL neu(*w, engine);
        neu.setJahr(year);
        neu.drucken();
        EXPECT_EQ(host.druckVorschlaege, QStringList{s.vorschlag}) << s.what;
    }
}

} // namespace
