// Window and tarolog-report take one path per report, loading of its inputs included: for the same
// period the file the window writes and the one the report program writes are the same, byte by
// byte.
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "model/monthresult.h"
#include "model/workdir.h"
#include "regulatory/eigenueberwachung.h"
#include "regulatory/ekvobericht.h"
#include "regulatory/ui/ekvo.h"
#include "regulatory/ui/eigenueberwachung.h"
#include "reports/monthly/ui/moprt.h"
#include "support/main_window.h"
#include "support/report_process.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// The operator deciding as tarolog-report's fixed policy does: a new evaluation, no projection,
// no estimates, the night inflow as proposed, the foreign-water share kept; a missing online
// table made afresh; nothing stored.
class WiePolitik : public ScriptedPrompt {
public:
    // The question goes to the base class first, so it is handled there like any other. Then the
    // answer is yes only when the text contains "beibehalten" or "neu erzeugen". Every other
    // question is answered no, and that is how the policy's refusals are given.
    bool question(const QString& text, const QString& title, Icon icon) override
    {
        ScriptedPrompt::question(text, title, icon);
        return text.contains(QStringLiteral("beibehalten")) || text.contains(QStringLiteral("neu erzeugen"));
    }
    // The proposal comes back unchanged and never nullopt, so every asked value keeps the number
    // the program proposed and no input is cancelled.
    std::optional<QString> inputText(const QString& q, const QString& proposal, const QString& title, bool pw) override
    {
        ScriptedPrompt::inputText(q, proposal, title, pw);
        return proposal;
    }
};

// Each test gets its own working directory `work` and output directory `aus`. The window and the
// report program both reach the fixture's one server, so they read the same data.
class Berichtswege : public WorkstationTest {
protected:
    // The working directory is prepared before the options are built from its path. startServer is
    // false because the fixture's server already runs on server->port() and the window must use
    // that one.
    std::unique_ptr<TForm1> open()
    {
        prepareWorkDir(work.path(), true);
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.startServer = false;
        return openMainWindow(o);
    }
    // Puts the fixture's port in front of the report program's arguments. For example, {"ekvo",
    // year} becomes "--port", N, "ekvo", year.
    QStringList at(const QStringList& args) const
    {
        return QStringList{QStringLiteral("--port"), QString::number(server->port())} + args;
    }
    // An unreadable or missing file yields an empty array. Two missing files therefore compare
    // equal, which is why tests that need content check isEmpty on their own.
    static QByteArray lies(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Output files of a test go to `aus`, never into the working directory the window writes to.
    QString datei(const char* name) const { return aus.filePath(QString::fromLatin1(name)); }

    QTemporaryDir work, aus;
    WiePolitik prompt;
};

TEST_F(Berichtswege, MonthlyResultAndTextOfWindowAndReportProgramAreIdentical)
{
    // m is the first of the month three months back: with today in May, m is the first of
    // February. The window is then moved to that month's tenth day.
    const QDate heute = QDate::currentDate();
    const QDate m = QDate(heute.year(), heute.month(), 1).addMonths(-3);
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    goTo(*w, m.addDays(9));
    MonatsAuswertung fenster;
    // The callback copies the dialog's evaluation before the dialog goes. `beendet` shows that the
    // evaluation ran to its end under WiePolitik's answers instead of being cancelled.
    ASSERT_TRUE(Monatsbericht_oeffnen(*w, w.get(), [&](TFo_MoPrt& d) { fenster = d.auswertung(); }));
    ASSERT_TRUE(fenster.beendet) << prompt.log.join('|').toStdString();

    const ReportResult r = runReport(at({QStringLiteral("monat"), m.toString(QStringLiteral("MM.yyyy")),
                                        QStringLiteral("--result"), datei("r.bin"), QStringLiteral("--text"),
                                        datei("t.txt")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The result is compared through its byte form, and the month text as written, so any
    // difference in loading or evaluation shows up byte for byte.
    EXPECT_EQ(lies(datei("r.bin")), fenster.ergebnis.toBytes());
    EXPECT_EQ(lies(datei("t.txt")), fenster.motxt);
}

// The report program once filled the table from the internal variables' presets (NH4_AB "1,3"
// where the window writes "1,26"): it never loaded the installation's variables.
TEST_F(Berichtswege, OnlineUploadFileOfWindowAndReportProgramAreIdentical)
{
    // Months 1 and 2 of the previous year are first stored on the server with --store. A line on
    // standard input answers the log-on, so the online export finds stored months to insert.
    const int jahr = QDate::currentDate().year() - 1;
    for (int m : {1, 2}) {
        const ReportResult r = runReport(
            at({QStringLiteral("--user"), QStringLiteral("agrclrv"), QStringLiteral("monat"),
                QStringLiteral("%1.%2").arg(m, 2, 10, QLatin1Char('0')).arg(jahr), QStringLiteral("--store")}),
            "kiwam\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The report program's upload file goes to `aus`. Its output must confirm that month 2 was
    // inserted, so the stored months did reach the table.
    const ReportResult r = runReport(
        at({QStringLiteral("online"), QString::number(jahr), QStringLiteral("--upload"), datei("programm.csv")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Monat 2/%1 eingefügt.").arg(jahr))) << r.out.toStdString();

    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    // The window's dialog gets the same year through its first spin box. The button is found by
    // its caption, and each of the twelve months is chosen and inserted in turn, as an operator
    // would do.
    TFo_Eigenueberwachung dlg(*w, w.get());
    dlg.findChild<QSpinBox*>()->setValue(jahr);
    auto* monat = dlg.findChild<QComboBox*>();
    QPushButton* einfuegen = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Berichtswerte einfügen"))
            einfuegen = b;
    ASSERT_TRUE(einfuegen);
    for (int m = 0; m < 12; ++m) {
        monat->setCurrentIndex(m);
        einfuegen->click();
    }
    // The window's table is written with the same writer the dialog uses. It must not be empty,
    // because two missing files would compare equal through lies().
    ASSERT_TRUE(eigenueb::hochladeDateiSchreiben(dlg.tabelle(), datei("fenster.csv"), prompt));
    const QByteArray fenster = lies(datei("fenster.csv"));
    EXPECT_FALSE(fenster.isEmpty());
    EXPECT_EQ(lies(datei("programm.csv")), fenster);
}

TEST_F(Berichtswege, EkvoTextOfWindowAndReportProgramAreIdentical)
{
    const int jahr = QDate::currentDate().year() - 1;
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    // The window moves to mid-year, so its working date lies in the evaluated year.
    goTo(*w, QDate(jahr, 6, 15));
    bool gezeigt = false;
    // amDialog runs the callback when the EKVO dialog is shown: it exports and accepts. `gezeigt`
    // proves that the dialog really opened. The window's text lands in the working directory under
    // ekvo::txtName(jahr).
    amDialog<TFo_EKVO1ber>([&](TFo_EKVO1ber* d) {
        gezeigt = true;
        d->bt_ExportClick();
        d->accept();
    });
    ekvoBerichtZeigen(*w, w->anlagenName(), w.get());
    ASSERT_TRUE(gezeigt) << prompt.log.join('|').toStdString();
    const QByteArray fenster = lies(WorkDir::file(ekvo::txtName(jahr)));
    ASSERT_FALSE(fenster.isEmpty());

    // The report program writes its text to `aus` instead, so the two files do not overwrite each
    // other.
    const ReportResult r =
        runReport(at({QStringLiteral("ekvo"), QString::number(jahr), QStringLiteral("--txt"), datei("ekvo.txt")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(lies(datei("ekvo.txt")), fenster);
}

} // namespace
