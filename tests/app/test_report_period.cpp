// tarolog-report statistik, tagesprotokoll, vordruck and export against the demo installation of
// the real data server; the spreadsheets are opened by LibreOffice Calc.
#include "session/auswahl.h"
#include "model/cp1252.h"
#include "output/pdftext.h"
#include "support/calc.h"
#include "support/report_process.h"
#include "support/server_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportPeriod : public ReportTest {
protected:
    // After ReportTest's setup, a selection file "Labor.CxG" is written locally and uploaded to
    // plant 1, so the exports below can use --auswahl Labor.
    static void SetUpTestSuite()
    {
        // Stops here if the base setup failed, so nothing is uploaded through an unset server.
        ASSERT_NO_FATAL_FAILURE(ReportTest::SetUpTestSuite());
        // A stored export selection "Labor": weather key, inflow and BSB5 inflow.
        auswahl::GraphicSettings g{};
        // Mode 0 picks parameters 1, 61 and 34. The export heading "Datum;1;34;61" later lists
        // them in ascending order.
        for (int i : {1, 61, 34})
            g[i].mode = 0;
        QFile f(dir->filePath("Labor.CxG"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(auswahl::encodeGraphic(g));
        f.close();
        const auto r = srv->runAdmin({"file", "put", "--plant", "1", "Labor.CxG", f.fileName()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // 1 … 5 March of last year: inside the demo logbook, which starts on 1 January of last year.
    static QString tag(int d) { return QStringLiteral("%1.03.%2").arg(d, 2, 10, QLatin1Char('0')).arg(jahr()); }
    // tag(5) yields "05.03." followed by this year: the day is padded to width 2 with '0'.
    static int jahr() { return QDate::currentDate().year() - 1; }
    static QString path(const QString& name) { return dir->filePath(name); }

    // Shared by every test of the suite. It holds the uploaded selection file and every output
    // file.
    static QTemporaryDir* dir;
};
QTemporaryDir* ReportPeriod::dir = new QTemporaryDir;

TEST_F(ReportPeriod, StatistikTableCsvAndPdf)
{
    ReportResult r = runReport(at({"statistik", tag(1), tag(31)}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The heading prints dates without leading zeros, even though the arguments had them.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Statistik für den Zeitraum vom 1.3.%1 bis 31.3.%1").arg(jahr())));
    EXPECT_TRUE(r.out.contains("Gruppe;Parameter;Einheit;Anz.;Mit.;Min.;Max.;Sum.;P50;P90"));
    // The weather key counts 31 values, one for each day of March.
    EXPECT_TRUE(r.out.contains(QRegularExpression("\nWetter;Wetterschlüssel;-;31;")));
    EXPECT_TRUE(r.out.contains(QRegularExpression("Zahl der Tage mit Wetter 1..2 : \\d+")));

    r = runReport(at({"statistik", tag(1), tag(31), "--csv", path("stat.csv"), "--pdf", path("stat.pdf")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile csv(path("stat.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The CSV is Windows-1252 and is decoded first, so "m³/d" can be matched as text.
    const QString text = cp1252::decode(csv.readAll());
    EXPECT_TRUE(text.startsWith("Gruppe;Parameter;Einheit;Anz.;"));
    EXPECT_TRUE(text.contains("Zulauf;Zulaufmenge;m³/d;31;"));
    const pdftext::Document doc = pdftext::read(path("stat.pdf"));
    // On failure, unreadable() explains why the PDF could not be read; the text checks run only
    // when it could.
    EXPECT_TRUE(doc.ok) << pdftext::unreadable(path("stat.pdf"));
    if (doc.ok) {
        EXPECT_TRUE(doc.texts(1).join(' ').contains(QStringLiteral("Statistik für den Zeitraum vom 1.3.%1").arg(jahr())));
        EXPECT_TRUE(doc.texts(1).join(' ').contains("Seite 1 von"));
        EXPECT_TRUE(doc.texts(1).join(' ').contains("Musterstadt / Musterkreis -- Teilanlage : Musterstadt"))
            << doc.texts(1).join(' ').toStdString();
    }
}

TEST_F(ReportPeriod, BadPeriodsAndSelections)
{
    const QString fern = QStringLiteral("01.01.%1").arg(jahr() - 5);
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        QString inErr;
    } cases[] = {
        {"period before the logbook", at({"statistik", fern, tag(5)}), 1, "liegt nicht im Tagebuch"},
        {"end before start", at({"statistik", tag(5), tag(1)}), 2, "liegt vor dem Anfangsdatum"},
        {"no date", at({"statistik", tag(5), "--pdf", path("x.pdf")}), 2, "Datum fehlt"},
        {"not a date", at({"tagesprotokoll", "31.02.2025"}), 2, "Ungültiges Datum"},
        {"unknown selection", at({"statistik", tag(1), tag(2), "--auswahl", "Gibtsnicht"}), 1,
         "Die Auswahl \"Gibtsnicht\" gibt es auf dem Server nicht. Gespeichert sind: \"Energie und Schlamm\", \"Zulauf und Reinigung\""},
        // The demo's saved selections are named, so the user knows what --auswahl takes.
        {"export without a selection", at({"export", tag(1), tag(2)}), 1,
         "Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) ! Wählen Sie eine mit --auswahl: \""},
        {"export folder that cannot be written",
         at({"export", tag(1), tag(2), "--auswahl", "Labor", "--xlsx", path("fehlt/x.xlsx")}), 1,
         "Fehler beim Schreiben der MS-Excel Datei !"},
    };
    // Exit code 2 marks a malformed call: wrong order, missing date or invalid date. Exit code 1
    // marks a call that is well formed but cannot be served.
    for (const Case& c : cases) {
        const ReportResult r = runReport(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.inErr)) << c.what << ": " << r.err.toStdString();
    }
    // The failed xlsx write must leave no file behind.
    EXPECT_FALSE(QFile::exists(path("fehlt/x.xlsx")));
}

TEST_F(ReportPeriod, TagesprotokollAndBlankForms)
{
    ReportResult r = runReport(at({"tagesprotokoll", tag(5)}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("\nZulaufmenge;\\d+,\\d;m³/d\n"))) << r.out.toStdString();

    r = runReport(at({"tagesprotokoll", tag(5), "--pdf", path("tp.pdf")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runReport(at({"vordruck", tag(31), "2", "--pdf", path("vd.pdf")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const pdftext::Document tp = pdftext::read(path("tp.pdf"));
    const pdftext::Document vd = pdftext::read(path("vd.pdf"));
    // Both PDFs are written before the skip, so the report runs are checked even without
    // pdftotext.
    if (!pdftext::available())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_TRUE(tp.ok) << pdftext::unreadable(path("tp.pdf"));
    ASSERT_TRUE(vd.ok) << pdftext::unreadable(path("vd.pdf"));
    EXPECT_TRUE(tp.texts(1).join(' ').contains(QStringLiteral("Tagesprotokoll für den 5. März %1").arg(jahr())));
    EXPECT_TRUE(tp.texts().contains("Zulaufmenge"));
    // With a count of 2 from 31 March, the second form is for the next day, 1 April.
    ASSERT_GE(vd.pages.size(), 2u);
    EXPECT_TRUE(vd.texts().join(' ').contains(QStringLiteral("1. April %1").arg(jahr())))
        << "the second form is for the day after the month end";
}

TEST_F(ReportPeriod, ExportInAllThreeFormatsOpensInCalc)
{
    const ReportResult r = runReport(at({"export", tag(1), tag(5), "--auswahl", "Labor", "--datum", "--txt",
                                         path("e.txt"), "--xls", path("e.xls"), "--xlsx", path("e.xlsx")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile txt(path("e.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // Lines end in CR LF. A header plus one line for each of days 1 to 5 makes 6 lines.
    const QStringList lines = cp1252::decode(txt.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Datum;1;34;61");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1.3.%1;").arg(jahr())));
    if (!calc::available())
        GTEST_SKIP() << "soffice (LibreOffice Calc) is not installed";
    for (const QString& f : {path("e.xls"), path("e.xlsx")}) {
        QString log;
        const calc::Sheet s = calc::open(f, &log);
        ASSERT_EQ(s.size(), 6) << f.toStdString() << log.toStdString();
        // The true flag marks a quoted cell, so the heading 61 must be text, not a number.
        EXPECT_EQ(calc::at(s, 0, 3), (calc::Cell{"61", true})) << "headings are texts";
        for (int row = 1; row <= 5; ++row) {
            const QStringList t = lines[row].split(';');
            // The date column is compared as plain text with the text file's first field.
            EXPECT_EQ(calc::at(s, row, 0).text, t[0]);
            for (int c = 1; c <= 3; ++c) {
                const calc::Cell cell = calc::at(s, row, c);
                EXPECT_FALSE(cell.quoted) << "numbers stay numbers";
                // the text file's -999,00 is a 0 in BIFF and an empty cell in xlsx
                const double want = t[c] == "-999,00" ? 0.0 : QString(t[c]).replace(',', '.').toDouble();
                // An empty cell reads as 0, so the empty xlsx cell and the BIFF zero compare
                // alike. A tolerance of 0.006 allows for the text file's two-decimal rounding.
                const double got = cell.text.isEmpty() ? 0.0 : cell.text.toDouble();
                EXPECT_NEAR(got, want, 0.006) << f.toStdString() << " row " << row << " col " << c;
            }
        }
    }
}

} // namespace
