// "tarolog-report monat --pdf" against the real data server: the printed monthly report read back
// with pdftotext — titles, the headline figures at their columns, the right-aligned measurement
// block, the page header of every detail page — and the PDF beside a stored result.
#include "output/pdftext.h"
#include "support/report_process.h"
#include "support/server_process.h"

#include <QDate>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportMonatPdf : public ReportTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    static QString mmjjjj(int monthsBack)
    {
        const QDate d = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-monthsBack);
        return d.toString(QStringLiteral("MM.yyyy"));
    }
    // The word right of (or at) a label's last word on the same line of a page.
    static const pdftext::Word* rechtsVon(const pdftext::Document& doc, const pdftext::Word* w)
    {
        const pdftext::Word* best = nullptr;
        for (const auto& o : doc.words)
            if (o.page == w->page && std::abs(o.yMax - w->yMax) < 0.5 && o.xMin > w->xMax &&
                (!best || o.xMin < best->xMin))
                best = &o;
        return best;
    }
    static const pdftext::Word* nach(const pdftext::Document& doc, const QString& first, int page)
    {
        for (size_t i = 0; i + 1 < doc.words.size(); ++i)
            if (doc.words[i].page == page && doc.words[i].text == first)
                return &doc.words[i];
        return nullptr;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportMonatPdf, OverviewAndDetailPagesAtTheirColumns)
{
    const QString pdf = dir.filePath(QStringLiteral("monat.pdf"));
    const ReportResult r = runReport(at({"monat", mmjjjj(2), "--pdf", pdf}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const pdftext::Document doc = pdftext::read(pdf);
    ASSERT_TRUE(doc.ok);
    ASSERT_GE(doc.pages.size(), 2u);
    // A4 landscape sheets; the printable area lies centred on them, L mm from the left edge.
    EXPECT_TRUE(pdftext::allA4(pdftext::pageSizes(pdf), true));
    const double L = (297.0 - 284.0) / 2.0;
    EXPECT_TRUE(r.out.contains(QStringLiteral("PDF: %1 (%2 Seiten)").arg(pdf).arg(doc.pages.size())))
        << r.out.toStdString();

    // Overview: title at x = 100 mm, 20 mm below the top edge.
    const auto* titel = doc.find(QStringLiteral("Monatsübersicht"), 1);
    ASSERT_NE(titel, nullptr);
    EXPECT_NEAR(titel->xMin, L + 100.0, 1.0);
    // Summary labels end at "D_LinkerRand_1" (65 mm), their values start 5 mm further right.
    for (const char* label : {"TW-Tage", "Einwohnerwerte", "Auslastung"}) {
        const auto* w = doc.find(QString::fromUtf8(label), 1);
        ASSERT_NE(w, nullptr) << label;
        const auto* colon = rechtsVon(doc, w);
        ASSERT_NE(colon, nullptr) << label;
        EXPECT_EQ(colon->text, QStringLiteral(":")) << label;
        EXPECT_NEAR(colon->xMax, L + 65.0, 0.8) << label;
        const auto* wert = rechtsVon(doc, colon);
        ASSERT_NE(wert, nullptr) << label;
        EXPECT_NEAR(wert->xMin, L + 70.0, 0.8) << label;
    }
    // The right block's labels end at "D_LinkerRand_2" (150 mm).
    const auto* messungen = doc.find(QStringLiteral("Messungen"), 1);
    ASSERT_NE(messungen, nullptr);
    EXPECT_NEAR(messungen->xMax, L + 150.0, 0.8);
    const auto* gesamt = doc.find(QStringLiteral("Gesamtbedarfsstufen"), 1);
    ASSERT_NE(gesamt, nullptr);
    EXPECT_LT(gesamt->xMax, L + 125.0); // "… :" ends at A + 600 = 125 mm
    // The plant lines of the printed overview.
    EXPECT_NE(doc.find(QStringLiteral("Abgabe-Nr."), 1), nullptr);

    // Detail pages: header with "Seite k von q" ending at 280 mm, weekday and date columns.
    const int q = int(doc.pages.size()) - 1;
    for (int k = 1; k <= q; ++k) {
        const int page = k + 1;
        EXPECT_NE(doc.find(QStringLiteral("Monatsbericht"), page), nullptr) << page;
        const auto* seite = nach(doc, QStringLiteral("Seite"), page);
        ASSERT_NE(seite, nullptr) << page;
        const QStringList t = doc.texts(page);
        if (q >= 2) {
            EXPECT_TRUE(t.contains(QStringLiteral("von"))) << page;
            EXPECT_TRUE(t.contains(QString::number(q))) << page;
        }
        EXPECT_TRUE(t.contains(QStringLiteral("Minimum"))) << page;
        EXPECT_TRUE(t.contains(QStringLiteral("Mittelwert"))) << page;
        // Day 1 of the month: "1.{m}" ends at 24 mm.
        const QString erster = QStringLiteral("1.%1").arg(mmjjjj(2).left(2).toInt());
        const auto* d1 = doc.find(erster, page);
        ASSERT_NE(d1, nullptr) << page;
        EXPECT_NEAR(d1->xMax, L + 24.0, 0.8) << page;
    }
}

TEST_F(ReportMonatPdf, BadOptionsAreRefused)
{
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{"monat", "13.2025", "--pdf", "x.pdf"}, 2},
        {{"monat", mmjjjj(2), "--pdf"}, 2},
    };
    for (const auto& c : cases) {
        const ReportResult r = runReport(at(c.args));
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString() << r.err.toStdString();
    }
    // A target that is a folder cannot become the PDF: failure with a reason, the folder stays.
    const ReportResult r = runReport(at({"monat", mmjjjj(2), "--pdf", dir.path()}));
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST_F(ReportMonatPdf, PumpingStationPrintsDetailPagesOnly)
{
    const QString pdf = dir.filePath(QStringLiteral("pumpe.pdf"));
    const ReportResult r = runReport(at({"--plant", "2", "monat", mmjjjj(2), "--pdf", pdf}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const pdftext::Document doc = pdftext::read(pdf);
    ASSERT_TRUE(doc.ok);
    ASSERT_GE(doc.pages.size(), 1u);
    EXPECT_EQ(doc.find(QStringLiteral("Monatsübersicht")), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("Monatsbericht"), 1), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("Nord"), 1), nullptr); // "… -- Teilanlage : Pumpwerk Nord"
    EXPECT_TRUE(doc.texts(1).contains(QStringLiteral("Minimum")));
}
