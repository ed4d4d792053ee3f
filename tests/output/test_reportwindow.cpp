// The report window base: sheet placement, paging, printer and PDF output of the page routine.
#include "output/ui/reporthost.h"
#include "output/ui/reportwindow.h"
#include "model/workdir.h"
#include "pdftext.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A three-page report window that records what the base class asks of it: every font build, the
// canvas font size of every drawn page and, while printing, the page and status text the page
// routine saw.
class ProbeWindow : public ReportWindowBase {
public:
    ProbeWindow() : ReportWindowBase(QStringLiteral("Probebericht")) {}
    // Each buildFonts call appends (size, printing). The PDF test expects (4, false) first and
    // last, with (6, true) somewhere between.
    QList<QPair<int, bool>> fontBuilds;   // canvas size, printing
    // The canvas font size passed to each drawPage call. It shows which font table a page was
    // drawn with.
    QList<int> canvasSizes;
    // Per printed page: the page number, whether it was the page on screen, and the status
    // window's text at that moment ("" when none is shown).
    struct Printed { int page; bool current; QString status; };
    // Filled only while printing, so screen repaints never add entries.
    QList<Printed> printed;

protected:
    // A fixed count of three. Paging is clamped to 1..3, and whole-report output yields three
    // pages.
    int pageCount() const override { return 3; }
    void buildFonts(int size, bool printing) override
    {
        fontBuilds.append({size, printing});
        // The table is rebuilt at the requested size each time. The close test expects it empty
        // afterwards, so the base must clear it when the window closes.
        fontTable().buildReportTable(QStringLiteral("Arial"), size, 2, 7);
    }
    void drawPage(PageCanvas& c, int page, bool printing) override
    {
        canvasSizes.append(c.fontSize());
        if (printing) {
            // The status window and its label are looked up by object name. If either is missing,
            // or the window is hidden, an empty QString is recorded instead of text.
            auto* status = findChild<QWidget*>(QStringLiteral("Statusmeldung"));
            auto* text = status ? status->findChild<QLabel*>(QStringLiteral("statusText")) : nullptr;
            printed.append({page, printingCurrentPage(), text && status->isVisible() ? text->text() : QString()});
        }
        // Each page carries the text "Seite" plus its number, so the PDF checks can tell the pages
        // apart.
        DC_Textausgabe(c, 100, -100, QStringLiteral("Seite%1").arg(page), 50, false, 0, FontStyle::Bold);
        // Coordinates are in tenths of a millimetre, with y negative downwards. The PDF test
        // expects this text to end at x 200 mm and y 50 mm inside the area.
        New_Textausgabe(c, 2000, -500, QStringLiteral("Rechtsbündig"), 1, 0, 1);
        c.painter().drawRect(QRectF(100, -1900, 500, 200)); // 50 x 20 mm at 10 mm / 170 mm
    }
};

ReportFormat format()
{
    // Screen size 8 with the decimal-comma scale "2,0" gives a screen font size of 8 / 2.0 = 4.
    // Size 6 is used while writing output.
    ReportFormat f;
    f.schriftgroesse = 8;
    f.skalierung = QStringLiteral("2,0");
    f.druckgroesse = 6;
    return f;
}

TEST(ReportWindow, PdfOfCurrentPageOrWholeReportUsesPrintSizes)
{
    QTemporaryDir dir;
    ProbeWindow w;
    w.setReportFormat(format());
    w.resize(900, 700);
    w.show();
    // The sheet widget exists while the window is shown. The close check in the sheet test expects
    // it to be null afterwards.
    ASSERT_NE(w.sheet(), nullptr);
    // With page 2 on screen, the single-page PDF must contain Seite2 rather than Seite1.
    w.setCurrentPage(2);

    const QString one = dir.filePath(QStringLiteral("eine.pdf"));
    // An empty returned string counts as success. The second argument chooses the current page
    // (false) or the whole report (true).
    ASSERT_TRUE(w.savePdf(one, false).isEmpty());
    auto doc = pdftext::read(one);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_NE(doc.find(QStringLiteral("Seite2")), nullptr);
    // No printer here: the landscape fallback area, centred on an A4 sheet.
    EXPECT_TRUE(pdftext::allA4(pdftext::pageSizes(one), true));
    const auto* right = doc.find(QStringLiteral("Rechtsbündig"));
    ASSERT_NE(right, nullptr);
    // The offsets 6.5 and 5.5 are half of 297 - 284 and 210 - 199. These are the margins of a 284
    // x 199 mm area centred on landscape A4, the same ratio the sheet keeps on screen.
    EXPECT_NEAR(right->xMax, 6.5 + 200.0, 0.35);
    EXPECT_NEAR(right->yMax, 5.5 + 50.0, 0.35);
    EXPECT_NEAR(right->yMax - right->yMin, (1 + 5) * 6 / 10.0, 0.35); // slot 1 at the print size 6

    const QString all = dir.filePath(QStringLiteral("alle.pdf"));
    ASSERT_TRUE(w.savePdf(all, true).isEmpty());
    doc = pdftext::read(all);
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_TRUE(pdftext::allA4(pdftext::pageSizes(all), true));
    for (int p = 1; p <= 3; ++p)
        EXPECT_NE(doc.find(QStringLiteral("Seite%1").arg(p), p), nullptr) << p;

    // Screen size 8 / 2,0 = 4 before and after, the printer's 6 while writing.
    ASSERT_GE(w.fontBuilds.size(), 5);
    EXPECT_EQ(w.fontBuilds.first(), qMakePair(4, false));
    EXPECT_TRUE(w.fontBuilds.contains(qMakePair(6, true)));
    EXPECT_EQ(w.fontBuilds.last(), qMakePair(4, false));
    EXPECT_TRUE(w.canvasSizes.contains(6));
    w.close();
}

TEST(ReportWindow, PrinterPageLaysOutInMillimetresFromThePrintableArea)
{
    QTemporaryDir dir;
    ProbeWindow w;
    w.setReportFormat(format());
    // An explicit printer with left and top margins of 15 and 12 mm. The page must be laid out
    // from its printable area, not from the fallback area.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("drucker.pdf")));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 10, 10),
                                      QPageLayout::Millimeter));
    // The last two arguments are the first and last page, inclusive, so exactly two pages come
    // out.
    ASSERT_TRUE(w.printPages(printer, 1, 2).isEmpty());
    const auto doc = pdftext::read(printer.outputFileName());
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_NEAR(doc.pages[0].widthMm, 210.0, 0.3);
    const auto* s1 = doc.find(QStringLiteral("Seite1"), 1);
    ASSERT_NE(s1, nullptr);
    // Seite1 is drawn at (100, -100), which is 10 mm right of and below the printable corner. So
    // the expected values are 15 + 10 and 12 + 10.
    EXPECT_NEAR(s1->xMin, 15.0 + 10.0, 0.35);
    EXPECT_NEAR(s1->yMax, 12.0 + 10.0, 0.35);
    EXPECT_NE(doc.find(QStringLiteral("Seite2"), 2), nullptr);
}

TEST(ReportWindow, DruckenPrintsThePageOnScreenAndTheWholeReportShowsItsStatus)
{
    QTemporaryDir dir;
    ProbeWindow w;
    w.setReportFormat(format());
    w.show();
    w.setCurrentPage(2);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("aktuell.pdf")));
    ASSERT_EQ(w.printCurrentPage(printer), QString());
    auto doc = pdftext::read(printer.outputFileName());
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_NE(doc.find(QStringLiteral("Seite2")), nullptr);
    ASSERT_EQ(w.printed.size(), 1);
    EXPECT_EQ(w.printed[0].page, 2);
    EXPECT_TRUE(w.printed[0].current) << "the page routine is told it prints the page on screen";

    // The whole report: every page, no longer "the page on screen", a status window per page.
    w.printed.clear();
    printer.setOutputFileName(dir.filePath(QStringLiteral("alle.pdf")));
    // The lambda supplies the status text for each page number. drawPage reads that text back from
    // the visible label while the page is drawn.
    ASSERT_EQ(w.printPagesWithStatus(printer, 1, 3, [](int p) { return QStringLiteral("Seite %1 wird gedruckt.").arg(p); }),
              QString());
    ASSERT_EQ(w.printed.size(), 3);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(w.printed[p - 1].page, p);
        EXPECT_FALSE(w.printed[p - 1].current);
        EXPECT_EQ(w.printed[p - 1].status, QStringLiteral("Seite %1 wird gedruckt.").arg(p));
    }
    auto* status = w.findChild<QWidget*>(QStringLiteral("Statusmeldung"));
    // Either deleting or hiding the status window passes this check.
    EXPECT_TRUE(status == nullptr || !status->isVisible()) << "the status window goes when the print is done";
    EXPECT_EQ(pdftext::read(printer.outputFileName()).pages.size(), 3u);
    w.close();
}

TEST(ReportWindow, SheetKeepsThePageRatioAndFollowsTheBackgroundFlag)
{
    ProbeWindow w;
    w.setReportFormat(format());
    struct Case { int width, height; };
    // A wide, a tall and an in-between window, so both the width-limited and the height-limited
    // branches of the sheet sizing run.
    const Case cases[] = {{1400, 600}, {600, 1200}, {900, 700}};
    w.show();
    for (const Case& k : cases) {
        w.resize(k.width, k.height);
        const QRect r = w.sheet()->geometry();
        EXPECT_NEAR(double(r.width()) / r.height(), 284.0 / 199.0, 0.01) << k.width << "x" << k.height;
        // The sheet must start below the tool panel and stay inside the window.
        EXPECT_GT(r.top(), w.toolPanel()->geometry().bottom());
        EXPECT_LE(r.right(), k.width);
        EXPECT_LE(r.bottom(), k.height);
    }
    // wide: centred horizontally; tall: centred vertically
    w.resize(1400, 600);
    QRect r = w.sheet()->geometry();
    // In the 1400-wide window the height limits the sheet, so its centre must sit at half the
    // width, 700.
    EXPECT_NEAR(r.left() + r.width() / 2.0, 700.0, 1.0);
    w.resize(600, 1200);
    r = w.sheet()->geometry();
    // In the tall window the width limits the sheet, so it starts at the 10-pixel left edge and is
    // centred vertically.
    EXPECT_EQ(r.left(), 10);
    EXPECT_NEAR(r.top() + r.height() / 2.0, 608.0, 1.0);

    w.setWhiteBackground(true);
    QImage white = w.sheet()->grab().toImage();
    // The pixel sampled is 3 pixels in from the sheet's right edge, at mid-height, so it falls on
    // the sheet's background.
    EXPECT_EQ(white.pixelColor(white.width() - 3, white.height() / 2), QColor(Qt::white));
    w.setWhiteBackground(false);
    QImage plain = w.sheet()->grab().toImage();
    EXPECT_EQ(plain.pixelColor(plain.width() - 3, plain.height() / 2), w.palette().color(QPalette::Window));

    w.close();
    EXPECT_EQ(w.sheet(), nullptr);
    // Closing the window must also release the font table, so slot 1 no longer exists.
    EXPECT_FALSE(w.fontTable().has(1));
}

TEST(ReportWindow, PagingStaysWithinTheReport)
{
    ProbeWindow w;
    w.show();
    EXPECT_EQ(w.currentPage(), 1);
    // On page 1, previousPage leaves the page unchanged. Three nextPage calls from 1 stop at the
    // last page, 3, and a negative page is clamped to 1.
    w.previousPage();
    EXPECT_EQ(w.currentPage(), 1);
    w.nextPage();
    w.nextPage();
    w.nextPage();
    EXPECT_EQ(w.currentPage(), 3);
    w.setCurrentPage(-4);
    EXPECT_EQ(w.currentPage(), 1);
}

TEST(ReportHost, PrintsADocumentInTheProjectsOrientation)
{
    QTemporaryDir dir;
    ReportDocument doc;
    doc.project = defaultProject(QStringLiteral("Summenhäufigkeit.lst"), {}, {});
    doc.variables.insert(QStringLiteral("Zeitraum"), {QStringLiteral("2022"), false});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("host.pdf")));
    // The printer is set to portrait, but the page comes out 297 mm wide. This means the project's
    // own orientation overrides the printer layout.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                      QPageLayout::Millimeter));
    ASSERT_TRUE(WidgetReportHost::printDocument(printer, doc).isEmpty());
    const auto pdf = pdftext::read(printer.outputFileName());
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_NEAR(pdf.pages[0].widthMm, 297.0, 0.3);
    const auto* year = pdf.find(QStringLiteral("2022"));
    ASSERT_NE(year, nullptr);
    // The year lies more than 10 mm inside the 5 mm printer margin.
    EXPECT_GT(year->xMin, 5.0 + 10.0);
}

TEST(ReportHost, PreviewShowsEveryPageOfTheDocument)
{
    ReportDocument doc;
    doc.project = defaultProject(QStringLiteral("Summenhäufigkeit.lst"), {}, {});
    QList<ReportValues> rows;
    // 40 rows in table t2 push the report past one page, which the next assertion requires.
    for (int i = 0; i < 40; ++i)
        rows.append({{QStringLiteral("T2_Stufe"), {QString::number(i), true}}});
    doc.rows.insert(QStringLiteral("t2"), rows);
    ASSERT_GT(doc.pageCount(), 1);
    int shownPages = -1;
    // The zero-delay timer fires once the modal preview's event loop runs. It reads the preview's
    // page count and rejects the dialog so that preview returns. If no dialog is active,
    // shownPages stays -1 and the final check fails.
    QTimer::singleShot(0, [&]() {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (auto* view = dlg->findChild<QPrintPreviewWidget*>())
            shownPages = view->pageCount();
        dlg->reject();
    });
    WidgetReportHost host;
    host.preview(nullptr, doc);
    EXPECT_EQ(shownPages, doc.pageCount());
}

} // namespace
