// "tarolog-report leistungsvergleich", "ekvo" and "online" against the real data server with the
// demo installation: stored monthly results feed the comparison and the online table, a missing
// month and the pumping station are refused, the EKVO grid and the spreadsheets are written.
#include "support/report_process.h"
#include "support/server_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for the report program on the demo data server, built on ReportTest; its suite setup
// stores the two months that the comparison and online-table tests read back.
class ReportVergleich : public ReportTest {
protected:
    // Runs once before the first test of this suite, so every test here sees March and April
    // already stored.
    static void SetUpTestSuite()
    {
        // A fatal failure in the base setup ends this setup here, before any month is stored.
        ASSERT_NO_FATAL_FAILURE(ReportTest::SetUpTestSuite());
        // Two stored months of last year: March and April.
        for (const char* m : {"03", "04"}) {
            // Each month is stored as a logged-in user with --store, with the piped text answering
            // the program's input; a nonzero exit fails the setup and shows the program's stderr.
            const ReportResult r =
                runReport(at({"--user", "agrclrv", "monat", QStringLiteral("%1.%2").arg(m).arg(jahr()), "--store"}),
                          "kiwam\n");
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
    }
    // Last calendar year, so each of its months is complete on whatever day the test runs.
    static int jahr() { return QDate::currentDate().year() - 1; }
    static QByteArray lies(const QString& path)
    {
        QFile f(path);
        // An unreadable or missing file gives an empty array, so the content checks that follow
        // fail instead of aborting.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Month zero-padded to two digits before the year, e.g. mon(3) with last year 2023 gives
    // "03.2023".
    static QString mon(int m) { return QStringLiteral("%1.%2").arg(m, 2, 10, QLatin1Char('0')).arg(jahr()); }

    // Per-test temporary directory for the PDF, spreadsheets and CSV, removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportVergleich, ComparisonOfStoredMonths)
{
    const QString pdf = dir.filePath(QStringLiteral("lv.pdf"));
    // Compares exactly the two months the suite setup stored.
    ReportResult r = runReport(at({"leistungsvergleich", mon(3), mon(4), "--pdf", pdf}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Ausgewertete Monate: 2"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Zeitraum : März %1 bis April %1").arg(jahr()))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Einwohnerwerte (aus BSB-Fracht): "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Stufen: SB="))) << r.out.toStdString();
    // Only the PDF header is checked, not what the pages hold.
    EXPECT_TRUE(lies(pdf).startsWith("%PDF"));

    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString inErr;
    };
    // Each refusal pairs an exit code with a fragment of stderr: 1 where data is refused (no
    // stored February, the pumping station chosen with --plant 2), 2 where the period is malformed
    // (reversed, March to March of the next year is thirteen months, a month name with no year).
    const QList<Case> cases = {
        {"a month without stored result", at({"leistungsvergleich", mon(2), mon(4)}), 1,
         QStringLiteral("Der Monatsbericht für Februar ist nicht vorhanden !")},
        {"reversed", at({"leistungsvergleich", mon(4), mon(3)}), 2, QStringLiteral("Der Zeitraum (Monat) ist falsch gewählt !")},
        {"thirteen months", at({"leistungsvergleich", mon(3), QStringLiteral("03.%1").arg(jahr() + 1)}), 2,
         QStringLiteral("Der Zeitraum (Monat o. Jahr) sind falsch gewählt !")},
        {"pumping station", at({"--plant", "2", "leistungsvergleich", mon(3), mon(4)}), 1,
         QStringLiteral("Pumpstation")},
        {"junk", at({"leistungsvergleich", "März"}), 2, QStringLiteral("Zeitraum fehlt")},
    };
    // r is reused, but each case starts a fresh program run.
    for (const Case& c : cases) {
        r = runReport(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.inErr)) << c.name << "\n" << r.err.toStdString();
    }
}

TEST_F(ReportVergleich, EkvoYearWrittenAsTheWindowWritesIt)
{
    const QString xls = dir.filePath(QStringLiteral("EKVO.XLS")), txt = dir.filePath(QStringLiteral("EKVO.TXT"));
    const ReportResult r = runReport(at({"ekvo", QString::number(jahr()), "--xls", xls, "--txt", txt}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // daysInYear gives 365 or 366, so the expected count follows last year's calendar.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Tage gelesen: %1").arg(QDate(jahr(), 1, 1).daysInYear()))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Berichtsjahr %1").arg(jahr())));
    EXPECT_TRUE(r.out.contains(QStringLiteral("2.1 Jahresabwassermenge\tm³/a\t"))) << r.out.toStdString();
    const QByteArray text = lies(txt);
    EXPECT_TRUE(text.startsWith("Eigenkontrollbericht (gem. Anhang 3 EKVO)\t")) << text.left(80).toStdString();
    EXPECT_EQ(lies(xls).left(2), QByteArray("\x09\x08", 2)); // BIFF beginning-of-file record

    // "19" is no year the command accepts, and it is refused with exit code 2 like the malformed
    // periods of the comparison.
    const ReportResult falsch = runReport(at({"ekvo", "19"}));
    EXPECT_EQ(falsch.exitCode, 2);
}

TEST_F(ReportVergleich, OnlineTableFromTheDemoTemplate)
{
    const QString csv = dir.filePath(QStringLiteral("EIGENUEBER.CSV"));
    // No table is stored yet for last year: the run warns about it on stderr, still exits 0,
    // inserts the months with stored reports and names January as missing.
    ReportResult r = runReport(at({"online", QString::number(jahr()), "--upload", csv}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Datei für %1 ist noch nicht vorhanden !").arg(jahr()))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Monat 3/%1 eingefügt.").arg(jahr()))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Monatsbericht für 1/%1 nicht gefunden !").arg(jahr())));
    // The header check stops at "M" so it does not depend on how the umlaut of März is encoded.
    const QString text = QString::fromLatin1(lies(csv));
    ASSERT_TRUE(text.startsWith(QStringLiteral("Januar;Februar;M"))) << text.left(80).toStdString();
    // Row "Erfasste Tage": March has 31 days, April 30, in the month columns, with the decimals
    // of the internal variables as the workstation writes them.
    const QStringList zeilen = text.split(QStringLiteral("\r\n"));
    bool gefunden = false;
    // The row is found by its ";TAGE;" cell; in it the first cell is empty and cells 2 and 3 hold
    // March and April.
    for (const QString& z : zeilen)
        if (z.contains(QStringLiteral(";TAGE;"))) {
            gefunden = true;
            const QStringList zellen = z.split(QLatin1Char(';'));
            EXPECT_EQ(zellen.value(2), QStringLiteral("31")) << z.toStdString();
            EXPECT_EQ(zellen.value(3), QStringLiteral("30")) << z.toStdString();
            EXPECT_EQ(zellen.value(0), QString());
        }
    // Fails when no row carries the marker, so a vanished row cannot pass by skipping the checks
    // above.
    EXPECT_TRUE(gefunden);

    // Stored by a user, the next run finds the table and does not overwrite without being told.
    r = runReport(at({"--user", "agrclrv", "online", QString::number(jahr()), "--store"}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("gespeichert"))) << r.out.toStdString();
    r = runReport(at({"online", QString::number(jahr())}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("noch nicht vorhanden"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Alte Werte vorhanden ! (Überschreiben=AUS)"))) << r.err.toStdString();
}
