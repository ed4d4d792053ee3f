// "tarolog-report grafik" against the real data server: pictures and PDF of both graphics, the
// statistics heads on standard output, the cumulative-frequency spreadsheet, and bad input.
#include "output/pdftext.h"
#include "support/report_process.h"
#include "support/server_process.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory, which is removed after the test.
class ReportGrafik : public ReportTest {
protected:
    QTemporaryDir tmp;
};

} // namespace

TEST_F(ReportGrafik, PicturesAndPdfOfBothGraphics)
{
    const QString png = tmp.filePath(QStringLiteral("e.png"));
    const QString svg = tmp.filePath(QStringLiteral("e.svg"));
    const QString pdf = tmp.filePath(QStringLiteral("m.pdf"));
    // The single graphic is for the parameter "Lufttemperatur" in November 2025, written as both
    // PNG and SVG. The statistics heads go to stdout.
    auto r = runReport(at({QStringLiteral("grafik"), QStringLiteral("Lufttemperatur"), QStringLiteral("11.2025"),
                           QStringLiteral("--png"), png, QStringLiteral("--svg"), svg}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Zeitraum: November 2025")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Lufttemperatur [°C]: Max.="))) << r.out.toStdString();
    // "Anzahl=30" is one value per day of November's 30 days. "TW:" opens the dry-weather part of
    // the line.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Anzahl=30 TW:"))) << r.out.toStdString();
    const QImage img(png);
    // The PNG must have exactly this pixel size, so any change to the drawing scale shows up here.
    EXPECT_EQ(img.size(), QSize(1704, 1194));
    EXPECT_TRUE(QFile::exists(svg));

    // Three parameters are chosen by number, over the year 2025, as one multi graphic written to
    // PDF.
    r = runReport(at({QStringLiteral("grafik"), QStringLiteral("61,3,2"), QStringLiteral("2025"), QStringLiteral("--multi"),
                      QStringLiteral("--pdf"), pdf}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // "61,3,2" gives three curves, and each curve prints two heads, so 3 × 2 = 6.
    EXPECT_EQ(r.out.count(QStringLiteral("Anzahl=")), 6); // overall and dry weather for each curve
    // The skip comes after the stdout checks, so those checks still count on machines without
    // pdftotext.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const pdftext::Document doc = pdftext::read(pdf);
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_TRUE(pdftext::allA4(pdftext::pageSizes(pdf), true)); // landscape A4
    EXPECT_TRUE(doc.find(QStringLiteral("Musterstadt")));
    EXPECT_TRUE(doc.find(QStringLiteral("Dezember")));
    // 2025 has 365 days, so the PDF must cover the whole year.
    EXPECT_TRUE(doc.find(QStringLiteral("Anzahl=365")));
}

TEST_F(ReportGrafik, CumulativeFrequencySpreadsheetOpensInLibreOffice)
{
    const QString xls = tmp.filePath(QStringLiteral("SUMMENHÄUFIGKEIT.XLS"));
    auto r = runReport(at({QStringLiteral("grafik"), QStringLiteral("61"), QStringLiteral("2025"), QStringLiteral("--multi"),
                           QStringLiteral("--summen"), QStringLiteral("--xls"), xls}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("90 %-Wert="))) << r.out.toStdString();
    // The spreadsheet must exist even when LibreOffice is missing and the opening step is skipped.
    ASSERT_TRUE(QFile::exists(xls));
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the spreadsheet is not opened";
    QTemporaryDir out;
    QProcess p;
    // A private user profile under out keeps soffice away from any shared profile. The converted
    // CSV lands in out.
    p.start(QStringLiteral("soffice"), {QStringLiteral("--headless"),
                                        QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
                                        QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), out.path(), xls});
    ASSERT_TRUE(p.waitForFinished(120000));
    QFile csv(out.filePath(QStringLiteral("SUMMENHÄUFIGKEIT.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(csv.readAll()).split(QLatin1Char('\n'));
    // At least 19 lines are needed because lines[18] is read below.
    ASSERT_GE(lines.size(), 19);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Zulaufmenge,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",365,"))) << lines[1].toStdString(); // count as a number
    // The last row checked holds 365 followed by 100, so the final class counts all 365 days.
    EXPECT_TRUE(lines[18].contains(QStringLiteral(",365,100"))) << lines[18].toStdString();
}

// Usage errors exit with 2 and run-time failures with 1. Eight parameters still exit with 0, but
// stderr warns that only seven are drawn.
TEST_F(ReportGrafik, BadInput)
{
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        QString inErr;
    } cases[] = {
        {"unknown parameter", {"grafik", "Gibtsnicht", "2025"}, 2, "Unbekannter Parameter: Gibtsnicht"},
        {"month 13", {"grafik", "3", "13.2025"}, 2, "Ungültiger Zeitraum"},
        {"cumulative frequency without multi", {"grafik", "3", "2025", "--summen"}, 2, "nur zur Multi-Grafik"},
        {"missing period", {"grafik", "3"}, 2, "Aufruf: grafik"},
        {"after the logbook", {"grafik", "3", "01.2031"}, 1, "Für dieses Auswahl-Datum ist keine grafische Darstellung möglich !"},
        {"eight parameters draw seven", {"grafik", "1,2,3,56,61,4,6,58", "2025", "--multi"}, 0,
         "Mehr als 7 Werte für Grafik ausgewählt !"},
        {"picture of another kind", {"grafik", "3", "2025", "--png", "x.bmp"}, 1, ""},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        // The .bmp target is moved into tmp, so a file left behind by a failed run stays inside
        // the test directory.
        for (QString& a : args)
            if (a == QLatin1String("x.bmp"))
                a = tmp.filePath(a);
        const auto r = runReport(at(args));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.inErr)) << c.name << "\n" << r.err.toStdString();
    }
    // A year of 366 days before the logbook starts has no month files.
    const auto r = runReport(at({QStringLiteral("grafik"), QStringLiteral("3"), QStringLiteral("2024")}));
    // 2024 is expected to fail with exit code 1.
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
}
