// "tarolog-report jahr" against the real data server with its demo installation: the annual
// report as PDF, spreadsheet and year record, both demo plants, refusals and storing.
#include "support/report_process.h"
#include "support/server_process.h"

#include "../output/pdftext.h"

#include <QDate>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Adds only the year helper; the server and the report runs come from ReportTest.
class ReportJahr : public ReportTest {
protected:
    // The demo logbook runs from 1 January of last year to yesterday.
    static QString letztesJahr() { return QString::number(QDate::currentDate().year() - 1); }
};

TEST_F(ReportJahr, LastFullDemoYearAsPdfSpreadsheetAndRecord)
{
    // Each plant has its own expected column count and PDF page count. Musterstadt's second page
    // carries the effluent values checked below.
    struct Case {
        const char* name;
        QString plant;
        QString columns;
        int pages;
    } cases[] = {{"Musterstadt", "1", "21 Spalten", 2}, {"Pumpwerk Nord", "2", "13 Spalten", 1}};
    for (const Case& c : cases) {
        // A fresh directory for each plant, so neither run's checks see files from the other run.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("j.pdf")), xls = dir.filePath(QStringLiteral("j.xls")),
                      rec = dir.filePath(QStringLiteral("j.bin"));
        const ReportResult r = runReport(at({"--plant", c.plant, "jahr", letztesJahr(), "--pdf", pdf, "--xls", xls, "--result", rec}));
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("12 Monate, ") + c.columns)) << c.name << r.out.toStdString();
        QFile f(rec);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The year record has the same fixed size, 11132 bytes, for both plants.
        EXPECT_EQ(f.size(), 11132);
        EXPECT_GT(QFileInfo(xls).size(), 100) << c.name;
        // The PDF checks need pdftotext. Without it, `continue` skips only this plant's remaining
        // checks, not the test.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            continue;
        const pdftext::Document doc = pdftext::read(pdf);
        ASSERT_EQ(int(doc.pages.size()), c.pages) << c.name;
        EXPECT_TRUE(doc.texts(1).contains(QStringLiteral("Dezember"))) << c.name;
        EXPECT_TRUE(doc.texts(1).contains(QStringLiteral("Unterzeichner"))) << c.name;
        if (c.pages == 2)
            EXPECT_TRUE(doc.texts(2).contains(QStringLiteral("Ablaufwerte"))) << c.name;
    }
}

// Malformed calls end with exit code 2. Calls that are well formed but refused for lack of data or
// rights end with 1.
TEST_F(ReportJahr, RefusedCalls)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString inErr;
    } cases[] = {
        {"no year", at({"jahr"}), 2, QStringLiteral("Aufruf: jahr JJJJ")},
        {"not a year", at({"jahr", "zwanzig"}), 2, QStringLiteral("Aufruf: jahr JJJJ")},
        {"year before the logbook", at({"jahr", "2010"}), 1, QStringLiteral("Für 2010 enthält das Tagebuch keine Tage !")},
        {"store as guest", at({"jahr", letztesJahr(), "--store"}), 1, QStringLiteral("Sie haben keine ausreichenden Rechte !")},
    };
    for (const Case& c : cases) {
        const ReportResult r = runReport(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.inErr)) << c.name << ": " << r.err.toStdString();
    }
}

// Stored with "WJ", the year is the next year's previous year and is not replaced unasked.
TEST_F(ReportJahr, StoredYearIsReadBackAsPreviousYear)
{
    const QString jahr = letztesJahr();
    const QString folgejahr = QString::number(jahr.toInt() + 1);
    // Storing is refused for the default user (see RefusedCalls), so this run names a user and
    // hands a line of input to runReport.
    ReportResult r = runReport(at({"--user", "agrclrv", "jahr", jahr, "--store"}), "kiwam\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Jahresbericht %1 gespeichert.").arg(jahr)));

    // The following year now finds the stored year as its previous year.
    r = runReport(at({"jahr", folgejahr}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Vorjahres-Statistik ist noch nicht vorhanden"))) << r.err.toStdString();

    // Without --store the stored record is kept; only the printed decision shows that the question
    // came up.
    r = runReport(at({"jahr", jahr}));
    EXPECT_EQ(r.exitCode, 0);
    // The stored year stays without --store: the decision is printed.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Frage: gespeicherte Jahresauswertung ersetzen → Nein"))) << r.err.toStdString();
}

} // namespace
