// The main window's "Statistik", "Tagesprotokoll", "Vordrucke / Tagesprotokoll" and
// "Tagebuch / Export (.TXT)" against the demo installation: the windows they open, what these
// print, and the messages on the way.
#include "export/ui/exp.h"
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "output/pdftext.h"
#include "output/ui/reportwindow.h"
#include "reports/period/ui/periodenmenue.h"
#include "reports/period/ui/stat.h"
#include "reports/period/ui/taprt.h"
#include "support/printers.h"
#include "support/demo_server.h"
#include "support/main_window.h"
#include "export/ui/exportmenue.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PeriodenFenster : public ::testing::Test {
protected:
    // The demo server is shared by all tests of the suite; a failed start stops here and prints
    // the server's log.
    static void SetUpTestSuite()
    {
        server = demoServer();
        ASSERT_TRUE(server) << demoServerLog().toStdString();
    }
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        WorkDir::set(work.path());
        // TAROLOG.INI is written before the main window opens, so the window starts with these
        // settings: no tips, an export directory inside the work directory, the test server, 20
        // rows per screen page and 30 per printed page, the two row counts the Statistik test
        // relies on.
        IniFile ini(work.filePath("TAROLOG.INI"));
        ini.writeString("Programm", "Tips", "Nein");
        ini.writeString("Programm", "Exportverzeichnis", work.filePath("export") + "/");
        ini.writeString("TCP/IP", "Server", "127.0.0.1");
        ini.writeInteger("TCP/IP", "Port", server->port());
        ini.writeInteger("Statistik", "Bildzeilen", 20);
        ini.writeInteger("Statistik", "Druckzeilen", 30);
        w = openMainWindow(mainWindowOptions(work.path(), server->port(), &prompt));
        ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
        menue = PeriodenMenue::von(w.get());
        ASSERT_TRUE(menue);
        pdf = work.filePath("druck.pdf");
        // The shared report printer becomes a PDF writer to druck.pdf, so every print in a test
        // lands in a file that pdftext can read.
        QPrinter& pr = ReportWindowBase::printer();
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(pdf);
    }
    void TearDown() override
    {
        // The printer is static and outlives the test, so its file name is reset and the next test
        // cannot print into the removed work directory.
        ReportWindowBase::printer().setOutputFileName(QString());
        w.reset();
    }
    // A day of the given month in the previous year, so every day used is in the past and, as the
    // tests expect, present in the demo logbook.
    static QDate tag(int d, int m = 3) { return QDate(QDate::currentDate().year() - 1, m, d); }

    static inline ServerProcess* server = nullptr;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    std::unique_ptr<TForm1> w;
    PeriodenMenue* menue = nullptr;
    QString pdf;
};

TEST_F(PeriodenFenster, StatistikFromTheButton)
{
    ASSERT_TRUE(w->bt_Statistik->isEnabled());
    // Replaces the period dialog with a fixed choice: 10 to 31 March of last year, which is 22
    // days.
    menue->zeitraumWaehlen = [] {
        Zeitraum z;
        z.startYear = z.endYear = tag(1).year();
        z.startMonth = z.endMonth = 3;
        z.startDay = 10;
        z.endDay = 31;
        return std::optional<Zeitraum>(z);
    };
    bool gezeigt = false;
    // zeigen replaces showing the window, so the test drives the window from inside this callback.
    menue->zeigen = [&](QDialog& d) {
        auto* s = qobject_cast<TFo_Stat*>(&d);
        ASSERT_TRUE(s);
        gezeigt = true;
        const StatistikErgebnis& e = s->ergebnis();
        EXPECT_EQ(e.tageGelesen, 22);
        EXPECT_EQ(e.trockenTage + e.nasseTage, 22);
        // Each visible catalogue parameter yields one row, because the report selection is "Alle".
        EXPECT_EQ(e.zeilen.size(), w->katalog().visibleCount()) << "report selection \"Alle\"";
        d.show();
        // The last screen page is filled up from earlier rows.
        s->CB_Seite->setCurrentIndex(7);
        s->CB_SeiteChange(7);
        const auto [erste, letzte] = s->bildzeilen();
        EXPECT_EQ(letzte, e.zeilen.size());
        EXPECT_EQ(letzte - erste + 1, 20);

        // "Alle": the question, then every printed page in portrait.
        prompt.yesNoAnswers = {true};
        // Index 8 follows the last page and prints everything after a yes answer. seiten is the
        // row count divided by 30 and rounded up, so 45 rows give 2 pages.
        s->CB_SeiteChange(8);
        const int seiten = (int(e.zeilen.size()) + 29) / 30;
        EXPECT_EQ(prompt.questions.last(), QStringLiteral("Die gesamte Statistik wird jetzt gedruckt.\r\n%1 Seiten mit "
                                                          "30 Werten/Seite ?")
                                               .arg(seiten));
        EXPECT_EQ(s->currentPage(), 1);
        const pdftext::Document doc = pdftext::read(pdf);
        EXPECT_TRUE(doc.ok) << pdftext::unreadable(pdf);
        if (doc.ok) {
            EXPECT_EQ(int(doc.pages.size()), seiten);
            // A width below the height means portrait.
            EXPECT_LT(doc.pages[0].widthMm, doc.pages[0].heightMm);
            EXPECT_TRUE(doc.texts(1).join(' ').contains(QStringLiteral("Seite 1 von %1").arg(seiten)));
            EXPECT_TRUE(doc.texts(1).join(' ').contains(
                QStringLiteral("Statistik für den Zeitraum vom 10.3.%1 bis 31.3.%1").arg(tag(1).year())));
        }
        // "Als PDF speichern → Ganzer Bericht" writes the same pages as "Alle" and as
        // `tarolog-report statistik --pdf`: portrait A4, Druckzeilen rows, "Seite p von n".
        const QString ganz = work.filePath("ganz.pdf");
        // savePdf with true writes the whole report, and its pages must match the printed pages
        // text for text.
        ASSERT_EQ(s->savePdf(ganz, true), QString());
        const pdftext::Document alle = pdftext::read(pdf);
        const pdftext::Document datei = pdftext::read(ganz);
        ASSERT_TRUE(alle.ok && datei.ok) << "pdftotext (poppler-utils) is needed";
        EXPECT_TRUE(pdftext::allA4(pdftext::pageSizes(ganz), false));
        ASSERT_EQ(int(datei.pages.size()), seiten);
        for (int p = 1; p <= seiten; ++p)
            EXPECT_EQ(datei.texts(p), alle.texts(p)) << "page " << p;
        // The current page alone: one portrait page starting with the screen page's first row.
        const QString aktuell = work.filePath("aktuell.pdf");
        ASSERT_EQ(s->savePdf(aktuell, false), QString());
        EXPECT_TRUE(pdftext::allA4(pdftext::pageSizes(aktuell), false));
        // Declined: nothing printed.
        QFile::remove(pdf);
        prompt.yesNoAnswers = {false};
        s->CB_SeiteChange(8);
        EXPECT_FALSE(QFile::exists(pdf));
        // "Drucken": the current page alone.
        s->Bt_DruckenClick();
        const pdftext::Document eins = pdftext::read(pdf);
        EXPECT_TRUE(eins.ok) << pdftext::unreadable(pdf);
        if (eins.ok)
            EXPECT_EQ(eins.pages.size(), 1u);
        // Escape closes the window.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    };
    QTest::mouseClick(w->bt_Statistik, Qt::LeftButton);
    EXPECT_TRUE(gezeigt) << prompt.log.join('|').toStdString();
}

TEST_F(PeriodenFenster, StatistikWithoutSelectionOrPeriod)
{
    // The saved report selection "Keine" leaves no parameters, so StatistikClick stops with a
    // message before any window is shown.
    w->auswahl().waehlen(Auswahl::Art::Berichte, "Keine");
    menue->zeitraumWaehlen = [] {
        Zeitraum z;
        z.startYear = z.endYear = tag(1).year();
        z.startMonth = z.endMonth = 3;
        z.startDay = 1;
        z.endDay = 2;
        return std::optional<Zeitraum>(z);
    };
    menue->zeigen = [](QDialog&) { ADD_FAILURE() << "no window without parameters"; };
    menue->StatistikClick();
    EXPECT_EQ(prompt.messages.last(), "Sie haben keine Parameter ausgewählt !");
    // A cancelled period dialog does nothing.
    menue->zeitraumWaehlen = [] { return std::optional<Zeitraum>(); };
    // A cancelled period dialog must add nothing to the prompt log, neither a question nor a
    // message.
    const qsizetype n = prompt.log.size();
    menue->StatistikClick();
    EXPECT_EQ(prompt.log.size(), n);
}

TEST_F(PeriodenFenster, TagesprotokollOfTheDayShown)
{
    // Selecting 5 March in the calendar makes it the day shown, which the Tagesprotokoll then
    // reports on.
    w->Kalender->setSelectedDate(tag(5));
    w->KalenderClick();
    bool gezeigt = false;
    menue->zeigen = [&](QDialog& d) {
        auto* t = qobject_cast<TFo_TaPrt*>(&d);
        ASSERT_TRUE(t);
        gezeigt = true;
        d.show();
        EXPECT_FALSE(t->eintraege().isEmpty());
        t->Bt_DruckenClick();
        const pdftext::Document doc = pdftext::read(pdf);
        EXPECT_TRUE(doc.ok) << pdftext::unreadable(pdf);
        if (doc.ok) {
            // Every page the window says it prints must be in the PDF, and in landscape.
            EXPECT_EQ(int(doc.pages.size()), t->druckseiten());
            EXPECT_GT(doc.pages[0].widthMm, doc.pages[0].heightMm) << "landscape";
            EXPECT_TRUE(doc.texts(1).join(' ').contains(QStringLiteral("Tagesprotokoll für den 5. März %1").arg(tag(1).year())));
        }
        // Button1 closes the window.
        QTest::mouseClick(t->Button1, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    };
    w->action("Berichte/Tagesprotokoll")->trigger();
    EXPECT_TRUE(gezeigt);

    // Without parameters every button says so.
    w->auswahl().waehlen(Auswahl::Art::Berichte, "Keine");
    menue->zeigen = [&](QDialog& d) {
        auto* t = qobject_cast<TFo_TaPrt*>(&d);
        ASSERT_TRUE(t);
        d.show();
        // Both the page button and Drucken check the selection first and must give exactly this
        // one message.
        for (QPushButton* b : {t->SpeedButton2, t->Bt_Drucken}) {
            prompt.messages.clear();
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(prompt.messages, QStringList{"Sie haben keine Parameter ausgewählt !"});
        }
        d.close();
    };
    QTest::mouseClick(w->bt_Tagesprotokoll, Qt::LeftButton);
}

TEST_F(PeriodenFenster, BlankFormsForARunOfDays)
{
    int gedruckt = -1;
    // Starts on 31 March with three forms; printing is redirected to writePdf so the pages can be
    // read back.
    menue->startdatumWaehlen = [] { return std::optional<std::pair<QDate, int>>({tag(31), 3}); };
    menue->formulareDrucken = [&](const PageRoutine& r, int seiten, int groesse) {
        gedruckt = seiten;
        PdfJob job;
        job.path = pdf;
        job.fontSize = groesse;
        return writePdf(job, 1, seiten, r);
    };
    w->action("Vordrucke/Tagesprotokoll")->trigger();
    // At least one page per day; the third day, two days after 31 March, must appear as 2. April.
    ASSERT_GE(gedruckt, 3);
    EXPECT_TRUE(prompt.messages.contains("Leere Tagesformulare werden für Sie gedruckt.\r\nWählen Sie im nächsten "
                                         "Dialog das Startdatum und die Anzahl."));
    const pdftext::Document doc = pdftext::read(pdf);
    EXPECT_TRUE(doc.ok) << pdftext::unreadable(pdf);
    if (doc.ok)
        EXPECT_TRUE(doc.texts().join(' ').contains(QStringLiteral("2. April %1").arg(tag(1).year())));
    IniFile ini(work.filePath("TAROLOG.INI"));
    // Printing stores the column setting back in TAROLOG.INI.
    EXPECT_EQ(ini.readInteger("Tagesvordruck", "Druckspalten", 0), 2) << "settings written back";

    // A count of 0 prints nothing; a partial selection asks first.
    gedruckt = -1;
    menue->startdatumWaehlen = [] { return std::optional<std::pair<QDate, int>>({tag(31), 0}); };
    w->action("Vordrucke/Tagesprotokoll")->trigger();
    EXPECT_EQ(gedruckt, -1);
    // A selection of only two parameters is partial, so the forms ask before printing, and
    // answering no prints nothing.
    w->auswahl().reportFromSelection({61, 34});
    menue->startdatumWaehlen = [] { return std::optional<std::pair<QDate, int>>({tag(31), 1}); };
    prompt.yesNoAnswers = {false};
    w->action("Vordrucke/Tagesprotokoll")->trigger();
    EXPECT_EQ(prompt.questions.last(), "Sie haben nicht alle Parameter ausgewählt. Trotzdem drucken ?");
    EXPECT_EQ(gedruckt, -1);
}

TEST_F(PeriodenFenster, ExportFromTheSelectionPage)
{
    ExportMenue* exportMenue = ExportMenue::von(w.get());
    ASSERT_TRUE(exportMenue);
    // Another page than "Auswahl": nothing counts, and the page "Auswahl" opens on "Export".
    w->TabbedNotebook1->setCurrentIndex(0);
    exportMenue->zeigen = [](QDialog&) { ADD_FAILURE() << "no dialog without values"; };
    w->action("Tagebuch/Export (.TXT)")->trigger();
    // The message names the saved selections to choose from, or how to make one.
    EXPECT_TRUE(prompt.messages.last().startsWith("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !\r\n"))
        << prompt.messages.last().toStdString();
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("„Auswahl“"))) << prompt.messages.last().toStdString();
    EXPECT_EQ(w->TabbedNotebook1->currentWidget(), w->PageAuswahl);

    // Mode 0 on parameters 61 and 34 makes them the two values that the message below counts.
    w->auswahl().graphic[61].mode = 0;
    w->auswahl().graphic[34].mode = 0;
    exportMenue->zeitraumWaehlen = [] {
        Zeitraum z;
        z.startYear = z.endYear = tag(1).year();
        z.startMonth = z.endMonth = 3;
        z.startDay = 1;
        z.endDay = 3;
        return std::optional<Zeitraum>(z);
    };
    // The day shown before the export is compared again at the end, since exporting a period must
    // not move the main window to another day.
    const QDate anzeige = w->tagesdaten().date().value_or(QDate());
    exportMenue->zeigen = [&](QDialog& d) {
        auto* e = qobject_cast<TFo_Export*>(&d);
        ASSERT_TRUE(e);
        d.show();
        // "MS-Excel" forces missing values to 0; "Textdatei" gives the choice back.
        e->rg_Format[1]->click();
        EXPECT_TRUE(e->cb999->isChecked());
        EXPECT_FALSE(e->cb999->isEnabled());
        e->rg_Format[0]->click();
        EXPECT_FALSE(e->cb999->isChecked());
        EXPECT_TRUE(e->cb999->isEnabled());
        e->rg_Format[2]->click();
        e->cb_Datum->setChecked(true);
        // Enter is "Exportieren".
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(e->ergebnis().geschrieben);
    };
    w->action("Tagebuch/Export (.TXT)")->trigger();
    EXPECT_TRUE(prompt.messages.contains("2 Werte werden exportiert.\r\nWählen Sie im nächsten Dialog den Zeitraum."));
    // The file lands in the export directory that SetUp wrote into TAROLOG.INI.
    const QString datei = work.filePath("export/VMR_EXP.xlsx");
    EXPECT_TRUE(QFile::exists(datei));
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("Datei  > %1 < wurde geschrieben.").arg(datei));
    EXPECT_EQ(w->tagesdaten().date().value_or(QDate()), anzeige) << "the day shown stays";
}

} // namespace
