// The graphic windows opened from the main window against the demonstration server: the
// single-value graphic over a month and the year, the multi graphic with its scale inputs and
// cumulative-frequency window, the refusals of the main window, keyboard and close paths.
#include "graphics/ui/JGra.h"
#include "graphics/ui/Multigrafik.h"
#include "graphics/ui/Summhauf.h"
#include "graphics/ui/grafikmenue.h"
#include "session/ui/auswahlseite.h"
#include "logbook/ui/einstellungen.h"
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "support/demo_server.h"
#include "support/main_window.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QMenu>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// All tests share one demonstration server, started once for the suite and kept in the static
// pointer. Each test gets its own temporary work directory and scripted prompt.
class GrafikFenster : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
        // If the server fails to start, its log is printed to show why.
        ASSERT_TRUE(server) << demoServerLog().toStdString();
    }
    void SetUp() override
    {
        // Checked again for each test, so a missing or stopped server fails here and not at
        // server->port().
        ASSERT_TRUE(server && server->running());
        prepareWorkDir(work.path());
    }
    std::unique_ptr<TForm1> open()
    {
        // The main window is opened on this test's work directory and the shared server's port,
        // with questions answered by the scripted prompt.
        return openMainWindow(mainWindowOptions(work.path(), server->port(), &prompt));
    }
    // Moves to the date and selects the row of the given parameter index. When rowOf finds none
    // (-1), the selection is left as it was.
    static void zeige(TForm1& w, int index, const QDate& d)
    {
        goTo(w, d);
        if (const int row = rowOf(w, index); row >= 0)
            w.selectRow(row);
    }
    // Runs `inside` once the modal window is up, then closes it with Escape. The window loads its
    // data through the server before it shows, so the check repeats until it is visible.
    template <typename F>
    static void waehrendOffen(QWidget* (*fenster)(TForm1&), TForm1& w, F inside, bool& ran)
    {
        // Must be set up before the click that opens the window. That click runs the modal
        // window's own event loop, and this timer, parented to w, fires inside it every 50 ms.
        auto* t = new QTimer(&w);
        t->setInterval(50);
        QObject::connect(t, &QTimer::timeout, &w, [&w, t, fenster, inside, &ran] {
            QWidget* f = fenster(w);
            // If the window does not exist yet, is not shown yet or is not a dialog, the check
            // waits for the next tick.
            if (!f || !f->isVisible() || !qobject_cast<QDialog*>(f))
                return;
            // Stopped and released before inside runs, so inside runs only once.
            t->stop();
            t->deleteLater();
            inside();
            ran = true;
            // Escape closes the modal window, which returns control to the click that opened it.
            QTest::keyClick(f, Qt::Key_Escape);
        });
        t->start();
    }
    static ServerProcess* server;
    QTemporaryDir work;
    ScriptedPrompt prompt;
};
ServerProcess* GrafikFenster::server = nullptr;

// Passed as the fenster argument of waehrendOffen. They may return null before the window exists,
// a case the timer check handles.
QWidget* jgraf(TForm1& w) { return GrafikMenue::von(&w)->jgraf(); }
QWidget* multi(TForm1& w) { return GrafikMenue::von(&w)->multigrafik(); }

} // namespace

TEST_F(GrafikFenster, EinzelwertGrafikOverAMonthAndTheYear)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    ASSERT_TRUE(w->bt_Einzelgrafik->isEnabled());
    // Selects parameter 3 on 15 November 2025; the assertion below confirms its row was found.
    zeige(*w, 3, QDate(2025, 11, 15));
    ASSERT_EQ(w->currentIndex(), 3);
    bool ran = false;
    int tageMonat = 0, tageJahr = 0, tageLeer = 0;
    QString pngFehler, svgFehler, pdfFehler;
    QStringList legende;
    // Results go to locals and are checked once the click has returned. A value of -1 marks a
    // window without data.
    waehrendOffen(jgraf, *w, [&] {
        auto* f = GrafikMenue::von(w.get())->jgraf();
        tageMonat = f->daten() ? f->daten()->tage() : -1;
        for (QAction* a : f->Pop1->actions())
            legende << a->text();
        pngFehler = f->bildSpeichern(work.filePath(QStringLiteral("j.png")));
        svgFehler = f->bildSpeichern(work.filePath(QStringLiteral("j.svg")));
        pdfFehler = f->savePdf(work.filePath(QStringLiteral("j.pdf")), true);
        // "Alle" through the keyboard: the month list ends with it.
        f->CB_Monat->setFocus();
        // End moves to the last entry, "Alle". activated is then emitted with that index so the
        // window reloads for the whole year.
        QTest::keyClick(f->CB_Monat, Qt::Key_End);
        f->CB_Monat->activated(f->CB_Monat->currentIndex());
        tageJahr = f->daten() ? f->daten()->tage() : -1;
        // A month after the last day of the logbook shows nothing and says why.
        f->vorbereiten({3}, 1, 2031, true);
        tageLeer = f->daten() ? f->daten()->tage() : 0;
    }, ran);
    w->bt_Einzelgrafik->click();
    ASSERT_TRUE(ran);
    // November has 30 days and 2025 has 365.
    EXPECT_EQ(tageMonat, 30);
    EXPECT_EQ(tageJahr, 365);
    EXPECT_EQ(tageLeer, 0);
    EXPECT_EQ(legende, (QStringList{"Blau = Mischwassertage", "Grün = Trockentage", "Rot  = Kein Wetterschlüssel",
                                    "Rot 0 = Kein Wert vorhanden"}));
    EXPECT_EQ(pngFehler, QString());
    EXPECT_EQ(svgFehler, QString());
    EXPECT_EQ(pdfFehler, QString());
    // The PNG must load as an image, and the PDF must be larger than 1000 bytes.
    EXPECT_FALSE(QImage(work.filePath(QStringLiteral("j.png"))).isNull());
    EXPECT_GT(QFileInfo(work.filePath(QStringLiteral("j.pdf"))).size(), 1000);
    EXPECT_TRUE(GrafikMenue::von(w.get())->jgraf()->meldungen().contains(
        QStringLiteral("Für dieses Auswahl-Datum ist keine grafische Darstellung möglich !")));
    // After closing, the main window still shows the chosen date and is usable again.
    EXPECT_EQ(w->Panel_Date->text(), QStringLiteral("--> 15.11.2025"));
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(GrafikFenster, MainWindowRefusesWithoutAUsableSelection)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    Einstellungen* e = Einstellungen::von(w.get());
    ASSERT_TRUE(e);
    w->TabbedNotebook1->setCurrentWidget(w->PageAuswahl);
    // Selects the second selection mode, with nothing selected in the graphic list.
    e->auswahlSeite().rbWahl[1]->click();
    e->auswahlSeite().lb_wahlgraf->clearSelection();
    w->bt_Multigrafik->click();
    // value() gives an empty string when no message was recorded, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(prompt.messages.value(prompt.messages.size() - 1),
              QStringLiteral("Sie haben keine Parameter für die Grafik ausgewählt !"));
    // Passes when the multi graphic was never created or is not shown.
    EXPECT_FALSE(GrafikMenue::von(w.get())->multigrafik() && GrafikMenue::von(w.get())->multigrafik()->isVisible());

    // Eight parameters selected: the curves are the first seven in index order.
    QList<int> acht;
    QListWidget* lb = e->auswahlSeite().lb_wahlgraf;
    // Selects the first eight entries of the list, or all of them if it has fewer.
    for (int i = 0; i < lb->count() && acht.size() < 8; ++i) {
        lb->item(i)->setSelected(true);
        acht << i;
    }
    // Calls the handler a mouse release would run, so the selection set by code is taken over into
    // auswahl.
    e->auswahlSeite().lb_wahlgrafMouseUp();
    ASSERT_EQ(w->auswahl().graphicCount(), 8);
    const auto k = GrafikMenue::von(w.get())->multiKurven();
    ASSERT_TRUE(k);
    // Only seven curves are drawn, in ascending index order.
    EXPECT_EQ(k->size(), 7);
    EXPECT_TRUE(std::is_sorted(k->begin(), k->end()));
}

TEST_F(GrafikFenster, MultiGrafikScalesAndCumulativeFrequency)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    // Selects parameter 61 on 10 June 2025, so the graphic covers the 30 days of June.
    zeige(*w, 61, QDate(2025, 6, 10));
    const QString xls = work.filePath(QStringLiteral("SUMMENHÄUFIGKEIT.XLS"));
    bool ran = false;
    int kurven = 0, k = 0, g = 0, tage = 0;
    multigrafik::Skalenzustand nachUnten;
    QStringList ueberschrift;
    int zeilen = 0;
    bool export_ok = false;
    QString bildFehler;
    waehrendOffen(multi, *w, [&] {
        auto* f = GrafikMenue::von(w.get())->multigrafik();
        kurven = int(f->bild().daten.kurven.size());
        tage = f->bild().daten.tage();
        // 40 intervals are refused and become 16; 0 % becomes 90 %.
        prompt.textAnswers = {QStringLiteral("40"), QStringLiteral("0")};
        f->StufenClick();
        f->ObereGrenzeClick();
        k = w->einstellungen().summenIntervalle;
        g = w->einstellungen().summenGrenze;
        // A lower limit of 5 followed by a step of 1000.
        prompt.textAnswers = {QStringLiteral("5"), QStringLiteral("1000")};
        f->UntereGrenzeClick();
        nachUnten = f->skala();
        f->StandardClick();
        f->SumHauf1Click();
        TFo_Summenhauf* s = f->summenFenster();
        if (s && s->isVisible()) {
            // Column 5 of the overview carries the 90 % chosen above, and the step table has one
            // row per interval, 16.
            ueberschrift << s->GrAl->horizontalHeaderItem(5)->text();
            zeilen = s->gr1->rowCount();
            export_ok = s->exportieren(xls);
        }
        bildFehler = f->bildSpeichern(work.filePath(QStringLiteral("m.svg")));
    }, ran);
    w->bt_Multigrafik->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(kurven, 1);
    EXPECT_EQ(tage, 30);
    EXPECT_EQ(k, 16);
    EXPECT_EQ(g, 90);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt.")));
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Fehlerhafter Wert. Grenze wird auf 90 gesetzt.")));
    EXPECT_FALSE(nachUnten.standard);
    EXPECT_EQ(nachUnten.untereGrenze, 5);
    EXPECT_EQ(nachUnten.schritt, 1000);
    EXPECT_EQ(nachUnten.modus, 1);
    EXPECT_EQ(ueberschrift, QStringList{QStringLiteral("90 % - Wert")});
    EXPECT_EQ(zeilen, 16);
    EXPECT_TRUE(export_ok);
    EXPECT_EQ(bildFehler, QString());
    // Closing the graphic closes the tables with it.
    EXPECT_FALSE(GrafikMenue::von(w.get())->multigrafik()->summenFenster() &&
                 GrafikMenue::von(w.get())->multigrafik()->summenFenster()->isVisible());

    // The remaining checks open the exported file with LibreOffice and are skipped without it. The
    // expectations above still count.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the export is not opened";
    QTemporaryDir out;
    QProcess p;
    // A fresh profile inside the temporary directory keeps the headless conversion from using an
    // existing LibreOffice profile.
    p.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + out.filePath("profile"),
                                        QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
                                        out.path(), xls});
    // Allows up to two minutes for the conversion.
    ASSERT_TRUE(p.waitForFinished(120000));
    QFile csv(out.filePath(QStringLiteral("SUMMENHÄUFIGKEIT.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(csv.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 19);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Min.")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("90 % - Wert")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Stufe #")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(",1,"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[18].contains(QStringLiteral(",16,"))) << lines[18].toStdString();
    EXPECT_TRUE(lines[18].contains(QStringLiteral(",100"))) << lines[18].toStdString();
}
