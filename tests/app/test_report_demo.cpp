// A fresh demo as a new user meets it: the server closes the months of its history by itself,
// and every report of tarolog-report comes out filled without a setting to make first.
#include "support/report_process.h"
#include "support/server_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A server of its own: the demo is laid out with its months closed, as on a plant's machine.
class FrischeDemo : public ReportTest {
protected:
    // Runs once for the whole suite, so every test shares one server with the closing already
    // done. Both waits share one 300000 ms deadline, so the setup never waits longer than that in
    // total. Whether the closing really finished is asserted by the first test, not here.
    static void SetUpTestSuite()
    {
        srv = new ServerProcess;
        // Makes the server close the demo's months itself; the tests below expect the months and
        // years this produces.
        srv->setDemoAbschluss(true);
        ASSERT_TRUE(srv->start());
        // The closing runs beside the server once the days are laid out.
        QDeadlineTimer deadline(300000);
        // The first loop waits until the closing has started. The second waits for its end, which
        // is either a clean finish or one with errors. Both poll the log every 200 ms.
        while (!deadline.hasExpired() && !srv->log().contains(QStringLiteral("Demo: Monatsabschluss")))
            QThread::msleep(200);
        while (!deadline.hasExpired() && !srv->log().contains(QStringLiteral("Monatsabschluss beendet")) &&
               !srv->log().contains(QStringLiteral("mit Fehlern beendet")))
            QThread::msleep(200);
    }
    static void TearDownTestSuite()
    {
        // Frees the suite's server; resetting srv to nullptr leaves no dangling pointer behind for
        // a later suite.
        delete srv;
        srv = nullptr;
    }
};

// Reads the share from report text written with a decimal comma: "Fremdwasseranteil 12,5 %" gives
// 12.5. It returns -1.0 when no such line exists, so EXPECT_GT(…, 0.0) fails both on a missing
// line and on a zero share.
double fremdwasseranteil(const QString& out)
{
    const auto m = QRegularExpression(QStringLiteral("Fremdwasseranteil +(\\d+,\\d) %")).match(out);
    return m.hasMatch() ? m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() : -1.0;
}

} // namespace

// Only the clean finish counts here: a closing that ended "mit Fehlern beendet" also ends the wait
// in SetUpTestSuite, but it fails this assertion, and the whole server log is printed.
TEST_F(FrischeDemo, TheServerClosedEveryCompleteMonthAndYearOnItsOwn)
{
    ASSERT_TRUE(srv->log().contains(QStringLiteral("Demo: Monatsabschluss beendet."))) << srv->log().toStdString();
    const QDate heute = QDate::currentDate();
    // Day 1 of the previous month, which is the last complete month; when today is in January,
    // addMonths carries back to December of the year before.
    const QDate letzter = QDate(heute.year(), heute.month(), 1).addMonths(-1);
    ServerClient c;
    ASSERT_TRUE(c.connectTo(srv->port()));
    // Walks every month from January of last year through that last complete month. Each stored
    // month record must be exactly 11881 bytes, and the month is printed on a mismatch.
    for (QDate m(heute.year() - 1, 1, 1); m <= letzter; m = m.addMonths(1)) {
        const auto f = c.request(QStringLiteral("RM"), QStringLiteral("@_ANL1"), m);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->payload.size(), 11881) << m.toString("MM.yyyy").toStdString();
    }
    // Both demo plants must have a non-empty year record for last year, asked for with "RJ" and
    // the year's first day.
    for (const char* plant : {"@_ANL1", "@_ANL2"}) {
        const auto f = c.request(QStringLiteral("RJ"), QString::fromLatin1(plant), QDate(heute.year() - 1, 1, 1));
        ASSERT_TRUE(f.has_value());
        EXPECT_FALSE(f->payload.isEmpty()) << plant;
    }
    // Nothing is left to close: the closing of the last month finds it done.
    const ReportResult r = runReport(at({"abschluss"}));
    // Running "abschluss" again must succeed and must find Musterstadt's last complete month
    // already closed.
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Musterstadt %1: bereits abgeschlossen").arg(letzter.toString("MM.yyyy"))))
        << r.out.toStdString();
}

TEST_F(FrischeDemo, AnnualReportsHaveTheForeignWaterShareAndThePreviousYear)
{
    const int jahr = QDate::currentDate().year();
    // Last year is closed month by month, so its annual report must show a positive foreign-water
    // share and must not ask for the monthly reports to be rebuilt.
    ReportResult r = runReport(at({"jahr", QString::number(jahr - 1)}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GT(fremdwasseranteil(r.out), 0.0) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Sie müssen die Monatsberichte neu erstellen"))) << r.err.toStdString();
    // The running year has its previous year stored: the row "Werte {Vorjahr}" is filled.
    r = runReport(at({"jahr", QString::number(jahr)}));
    // The running year reads last year as its previous year, so the message about a missing
    // previous-year statistic must not appear.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Vorjahres-Statistik ist noch nicht vorhanden"))) << r.err.toStdString();
}

TEST_F(FrischeDemo, EveryReportComesOutFilledWithoutASettingToMakeFirst)
{
    const QDate heute = QDate::currentDate();
    // Day 1 of the month two back. When today is in February, this gives December of last year.
    const QDate m = QDate(heute.year(), heute.month(), 1).addMonths(-2);
    const QString mm = m.toString(QStringLiteral("MM.yyyy"));
    const QString von = m.toString(QStringLiteral("dd.MM.yyyy"));
    // The last day of that month: one month on, then one day back, which gives 28, 29, 30 or 31 as
    // the calendar has it.
    const QString bis = m.addMonths(1).addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
    const QString vorjahr = QString::number(heute.year() - 1);
    // Every output file goes into this directory, which is removed when the test ends.
    QTemporaryDir dir;
    const auto datei = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    struct Case {
        const char* name;
        QStringList args;
        QString file; // empty: the result is what stdout says
    };
    // One case per report command. Cases with an output file are judged by that file's size, the
    // others by non-empty standard output.
    const QList<Case> cases = {
        {"info", {"info"}, {}},
        {"monat (stored)", {"monat", mm, "--use-stored", "--pdf", datei("monat.pdf")}, datei("monat.pdf")},
        {"jahr", {"jahr", vorjahr, "--xls", datei("jahr.xls")}, datei("jahr.xls")},
        {"statistik", {"statistik", von, bis, "--auswahl", "Zulauf und Reinigung"}, {}},
        {"tagesprotokoll", {"tagesprotokoll", von}, {}},
        {"vordruck", {"vordruck", von, "2", "--pdf", datei("vordruck.pdf")}, datei("vordruck.pdf")},
        {"export", {"export", von, bis, "--auswahl", "Energie und Schlamm", "--txt", datei("export.txt")}, datei("export.txt")},
        {"grafik", {"grafik", "61", mm, "--png", datei("grafik.png")}, datei("grafik.png")},
        {"leistungsvergleich", {"leistungsvergleich", mm, mm, "--pdf", datei("lv.pdf")}, datei("lv.pdf")},
        {"ekvo", {"ekvo", vorjahr, "--txt", datei("ekvo.txt")}, datei("ekvo.txt")},
        {"online", {"online", vorjahr, "--upload", datei("online.csv")}, datei("online.csv")},
    };
    for (const Case& c : cases) {
        // All cases run in one test, so the trace tags each failure with its case name.
        SCOPED_TRACE(c.name);
        const ReportResult r = runReport(at(c.args));
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // A zero exit code alone is not enough: the output must also hold something besides
        // whitespace.
        if (c.file.isEmpty())
            EXPECT_GT(r.out.trimmed().size(), 0);
        else
            EXPECT_GT(QFileInfo(c.file).size(), 0);
        // A setting the report needed and did not find would have been named here.
        for (const char* fehlt : {"Bitte stellen Sie noch Ihre Grenzwerte ein", "keine Werte ausgewählt",
                                  "konnte nicht gelesen werden", "nicht gefunden"})
            EXPECT_FALSE(r.err.contains(QString::fromUtf8(fehlt))) << fehlt << "\n" << r.err.toStdString();
    }
}

// Last, as it takes settings away: a report that misses one says which and where it is made.
TEST_F(FrischeDemo, AMissingSettingIsNamedWithWhereToMakeIt)
{
    // Works on a copy. Plant 1's LIMITS.INI is fetched, its [Leistungsgrenzen] section is renamed,
    // and the file is put back, so the performance comparison finds no limits.
    QTemporaryDir dir;
    const QString limits = dir.filePath(QStringLiteral("LIMITS.INI"));
    ASSERT_EQ(srv->runAdmin({"file", "get", "--plant", "1", "LIMITS.INI", limits}).exitCode, 0);
    {
        QFile f(limits);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // Renaming only the header leaves the rest of the file as it was. If that header is
        // absent, the text is written back unchanged.
        text.replace("[Leistungsgrenzen]", "[Leistungsgrenzen_alt]");
        // Truncate ensures that only the rewritten text remains in the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    ASSERT_EQ(srv->runAdmin({"file", "put", "--plant", "1", "LIMITS.INI", limits}).exitCode, 0);
    const QDate heute = QDate::currentDate();
    // The same month two back that the filled-report test ran successfully.
    const QString mm = QDate(heute.year(), heute.month(), 1).addMonths(-2).toString(QStringLiteral("MM.yyyy"));
    struct Case {
        const char* name;
        QStringList args;
        QString inErr;
    } cases[] = {
        {"comparison without limits", {"leistungsvergleich", mm, mm}, QStringLiteral("auf der Seite „Grenzwerte“ eingetragen")},
        {"EKVO without mapping (the pumping station has none)", {"--plant", "2", "ekvo", QString::number(heute.year() - 1)},
         QStringLiteral("„Einstellungen / Berichte / Eigenkontrollbericht / Hessen“")},
        {"unknown selection", {"export", "01.01." + QString::number(heute.year()), "02.01." + QString::number(heute.year()),
                               "--auswahl", "Gibtsnicht"},
         QStringLiteral("Gespeichert sind: \"Energie und Schlamm\", \"Zulauf und Reinigung\".")},
    };
    // Only the error text is checked. Each message must name the missing setting or where it is
    // made, or else the stored choices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportResult r = runReport(at(c.args));
        EXPECT_TRUE(r.err.contains(c.inErr)) << r.err.toStdString();
    }
}
