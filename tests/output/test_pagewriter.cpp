// Page coordinates, text primitives, slot fonts and the preview sheet, checked on real PDF output.
#include "output/fontslots.h"
#include "output/pagewriter.h"
#include "output/pdfoutput.h"
#include "model/settings.h"
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "pdftext.h"

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Allowed difference, in millimetres, between where a word should be and where text extraction
// from the PDF finds it.
constexpr double kTol = 0.35; // mm
// The fallback drawing area lies centred on a landscape A4 sheet.
constexpr double kLeftMm = (297.0 - 284.0) / 2.0;
// A 284 x 199 mm area on a 297 x 210 mm sheet leaves 6.5 mm at the left and 5.5 mm at the top.
constexpr double kTopMm = (210.0 - 199.0) / 2.0;

QString pdfPath(const QTemporaryDir& dir, const QString& name) { return dir.filePath(name); }

// Page coordinates are tenths of a millimetre from the drawing area's top left corner, with y
// negative downwards. Worked: "Rechts" at x 2500, y -300 must end at 6.5 + 250 = 256.5 mm with its
// bottom at 5.5 + 30 = 35.5 mm. "Mitte" at x 1420 is centred on 148.5 mm, the middle of the sheet.
TEST(PageWriter, StringsLandWhereThePageRoutinePutsThem)
{
    struct Case { const char* text; double x, y; int align; int height; };
    // align 0 = starts at x, 1 = ends at x, 2 = centred on x; (x, y) is the bottom of the text.
    const Case cases[] = {
        {"Links", 200, -300, 0, 40},
        {"Rechts", 2500, -300, 1, 40},
        {"Mitte", 1420, -1000, 2, 60},
        {"Unten", 100, -1900, 0, 30},
        {"Zulauf:123,4", 2800, -1500, 1, 50},
    };
    QTemporaryDir dir;
    // Slot 1 gets height 60, the same as the "Mitte" case, because the centred string is drawn
    // through slot 1 and the height check below also applies to it.
    FontSlotTable slotTable(FontSlotTable::Kind::Jahresbericht, QStringLiteral("Arial"));
    slotTable.CreateMyScreenFont(1, 0, 60);
    PdfJob job;
    job.path = pdfPath(dir, QStringLiteral("pos.pdf"));
    job.slotTable = &slotTable;
    // The two numbers are the first and last page: 1 to 2 gives two pages in the next test, and 2
    // to 1 gives none. An empty returned string means the PDF was written.
    const QString err = writePdf(job, 1, 1, [&](PageCanvas& c, int) {
        for (const Case& k : cases) {
            if (k.align == 2)
                ASSERT_TRUE(New_Textausgabe(c, k.x, k.y, QString::fromUtf8(k.text), 2, 0, 1));
            else
                DC_Textausgabe(c, k.x, k.y, QString::fromUtf8(k.text), k.height, k.align == 1, 0, 0);
        }
    });
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const auto doc = pdftext::read(job.path);
    ASSERT_TRUE(doc.ok);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // Each text is one word without spaces, so find() matches the whole string.
        const auto* w = doc.find(QString::fromUtf8(k.text));
        ASSERT_NE(w, nullptr);
        const double xmm = kLeftMm + k.x / 10.0;
        if (k.align == 0)
            EXPECT_NEAR(w->xMin, xmm, kTol);
        else if (k.align == 1)
            EXPECT_NEAR(w->xMax, xmm, kTol);
        else
            EXPECT_NEAR((w->xMin + w->xMax) / 2.0, xmm, kTol);
        EXPECT_NEAR(w->yMax, kTopMm - k.y / 10.0, kTol);          // bottom of the cell
        EXPECT_NEAR(w->yMax - w->yMin, k.height / 10.0, kTol);   // a positive height is the cell
    }
}

// paperSizeOf(nullptr) returns the fallback area. Whatever area the page code uses, every sheet is
// A4, landscape in these cases whenever the area is wider than it is tall.
TEST(PageWriter, EveryPdfPageIsAnA4SheetWithTheDrawingAreaCentred)
{
    EXPECT_EQ(paperSizeOf(nullptr), kFallbackPaper);

    // Drawing area the page code uses -> sheet orientation; where its top left corner lands.
    struct Case { const char* name; PaperSize area; bool landscape; double leftMm, topMm; };
    // Worked: the portrait area 199 x 284 on a 210 x 297 sheet leaves (210 - 199) / 2 = 5.5 mm at
    // the left and (297 - 284) / 2 = 6.5 mm at the top. The 290 x 203 area leaves 3.5 mm on each
    // side.
    const Case cases[] = {
        {"fallback", kFallbackPaper, true, kLeftMm, kTopMm},
        {"portrait", PaperSize{199.0, 284.0}, false, 5.5, 6.5},
        {"comparison", PaperSize{190.0, 277.0}, false, 10.0, 10.0},
        {"printer area", PaperSize{290.0, 203.0}, true, 3.5, 3.5},
        {"whole sheet", PaperSize{297.0, 210.0}, true, 0.0, 0.0},
        // larger than A4 (a letter-size printer area): scaled down, still centred
        {"too large", PaperSize{594.0, 420.0}, true, 0.0, 0.0},
    };
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PdfJob job;
        job.path = pdfPath(dir, QStringLiteral("%1.pdf").arg(QString::fromUtf8(k.name)));
        job.paper = k.area;
        ASSERT_TRUE(writePdf(job, 1, 2, [](PageCanvas& c, int page) {
                        // Each page draws "Seite" with its number 10 mm right of and below the
                        // area's corner. The check reads page 2, so the placement has to hold past
                        // the first page.
                        DC_Textausgabe(c, 100, -100, QStringLiteral("Seite%1").arg(page), 40, false, 0, 0);
                    }).isEmpty());
        const auto sizes = pdftext::pageSizes(job.path);
        // The page sizes come from pdfinfo; without it the list is empty and this assertion fails
        // with the hint.
        ASSERT_EQ(sizes.size(), 2u) << "pdfinfo (poppler-utils) is needed";
        EXPECT_TRUE(pdftext::allA4(sizes, k.landscape)) << sizes[0].width << " x " << sizes[0].height;
        const auto doc = pdftext::read(job.path);
        ASSERT_TRUE(doc.ok);
        const auto* w = doc.find(QStringLiteral("Seite2"), 2);
        ASSERT_NE(w, nullptr);
        // An area larger than the sheet is scaled to fit by its longer side. For 594 x 420 the
        // scale is 297 / 594 = 0.5, so the text's 10 mm offset lands 5 mm from the sheet's corner.
        const double scale = std::min(1.0, 297.0 / std::max(k.area.widthMm, k.area.heightMm));
        EXPECT_NEAR(w->xMin, k.leftMm + 10.0 * scale, kTol);
        EXPECT_NEAR(w->yMax, k.topMm + 10.0 * scale, kTol);
    }

    // For a real writer the area is the page less its margins: A4 portrait, 210 x 297, with 10 mm
    // on each side gives 190 x 277, the "comparison" case above.
    QPdfWriter a4(dir.filePath(QStringLiteral("a4.pdf")));
    a4.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    const PaperSize s = paperSizeOf(&a4);
    EXPECT_NEAR(s.widthMm, 190.0, 0.01);
    EXPECT_NEAR(s.heightMm, 277.0, 0.01);
}

// Two failures are tried against one plain file: a PDF beneath it, whose folder cannot exist, and
// a run from page 2 to page 1, which has no pages. Both return an error text, and the file read
// back afterwards still holds only "x".
TEST(PageWriter, PdfThatCannotBeWrittenIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("datei"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    auto draw = [](PageCanvas& c, int) { DC_Textausgabe(c, 10, -100, QStringLiteral("x"), 40, false, 0, 0); };
    PdfJob job;
    job.path = blocker + QStringLiteral("/bericht.pdf"); // a directory that is a file
    EXPECT_FALSE(writePdf(job, 1, 1, draw).isEmpty());
    job.path = blocker;
    EXPECT_FALSE(writePdf(job, 2, 1, draw).isEmpty()); // no pages
    // The same QFile is opened again after close() to read what is left on disk.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x"));
}

// Style flags choose the face. In these cases 1 gives italic, 8 bold and 9 bold italic, while the
// bits 2 and 4 leave the face as the other bits choose it. Arial resolves to the Liberation Sans
// faces, and each PDF must use exactly one font.
TEST(PageWriter, EachStyleSlotDrawsWithItsFace)
{
    // Report tables fix the style by the position in a size group of ten.
    struct Case { int slot; int flags; const char* font; };
    const Case cases[] = {
        {1, 0, "LiberationSans"},
        {2, 4, "LiberationSans"},            // thin: no thin cut installed, the regular face stands in
        {4, 8, "LiberationSans-Bold"},
        {5, 10, "LiberationSans-Bold"},
        {6, 1, "LiberationSans-Italic"},
        {7, 9, "LiberationSans-BoldItalic"},
        {18, 3, "LiberationSans-Italic"},
    };
    FontSlotTable slotTable(FontSlotTable::Kind::Jahresbericht);
    slotTable.buildReportTable(QStringLiteral("Arial"), 7, 2, 8);
    QTemporaryDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.slot);
        ASSERT_TRUE(slotTable.font(k.slot).has_value());
        EXPECT_EQ(slotTable.font(k.slot)->styleFlags, k.flags);
        PdfJob job;
        job.path = dir.filePath(QStringLiteral("slot%1.pdf").arg(k.slot));
        job.slotTable = &slotTable;
        ASSERT_TRUE(writePdf(job, 1, 1, [&](PageCanvas& c, int) {
                        EXPECT_TRUE(New_Textausgabe(c, 100, -200, QStringLiteral("Probe"), 0, 0, k.slot));
                    }).isEmpty());
        EXPECT_EQ(pdftext::fonts(job.path), QStringList{QString::fromLatin1(k.font)});
        const auto* w = pdftext::read(job.path).find(QStringLiteral("Probe"));
        ASSERT_NE(w, nullptr);
        // The word's height in millimetres must equal the slot's height divided by ten.
        EXPECT_NEAR(w->yMax - w->yMin, slotTable.height(k.slot) / 10.0, kTol);
    }

    // The Windows faces of the settings land on their metric twins.
    PdfJob mono;
    // Without a slot table, the job's face name and the Bold style passed to DC_Textausgabe decide
    // the font.
    mono.path = dir.filePath(QStringLiteral("mono.pdf"));
    mono.faceName = QStringLiteral("Courier New");
    ASSERT_TRUE(writePdf(mono, 1, 1, [](PageCanvas& c, int) {
                    DC_Textausgabe(c, 100, -200, QStringLiteral("Probe"), 40, false, 0, FontStyle::Bold);
                }).isEmpty());
    EXPECT_EQ(pdftext::fonts(mono.path), QStringList{QStringLiteral("LiberationMono-Bold")});
}

// Slot 7 was never made and 101 is past the table, so both calls return false, yet the prompt gets
// only one message for the two. The later call on slot 3 still draws.
TEST(PageWriter, MissingSlotIsReportedOnceAndThePageGoesOn)
{
    FontSlotTable slotTable;
    slotTable.CreateMyScreenFont(3, 0, 40);
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    PdfJob job;
    job.path = dir.filePath(QStringLiteral("missing.pdf"));
    job.slotTable = &slotTable;
    QList<bool> results;
    ASSERT_TRUE(writePdf(job, 1, 1, [&](PageCanvas& c, int) {
                    // The prompt is handed to the canvas inside the page callback, before the
                    // first call that can fail.
                    c.setPrompt(&prompt);
                    results << New_Textausgabe(c, 100, -100, QStringLiteral("A"), 0, 0, 7)
                            << New_Textausgabe(c, 100, -200, QStringLiteral("B"), 0, 0, 101)
                            << New_Textausgabe(c, 100, -300, QStringLiteral("Weiter"), 0, 0, 3);
                }).isEmpty());
    EXPECT_EQ(results, (QList<bool>{false, false, true}));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Fehler 2 in New_Textausgabe")});
    EXPECT_NE(pdftext::read(job.path).find(QStringLiteral("Weiter")), nullptr);
}

// The raster canvas is 600 x 420 pixels for a 60 x 42 mm area, ten pixels per millimetre, so one
// unit of a tenth of a millimetre is one pixel. The black string drawn after the coloured one must
// contain no red pixel.
TEST(PageWriter, ColouredTextDoesNotColourTheNextString)
{
    QImage img(600, 420, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PageCanvas c(p, QRectF(0, 0, 600, 420), PaperSize{60, 42});
    DC_Textausgabe(c, 20, -150, QStringLiteral("██"), 120, false, 0x0000FF, 0); // red in Windows order
    DC_Textausgabe(c, 20, -350, QStringLiteral("██"), 120, false, 0, 0);
    p.end();
    // Counts the strongly red pixels and the near-black pixels in the left 300 pixel columns
    // between rows y0 and y1. Anti-aliased edge pixels fall into neither count.
    auto dominant = [&](int y0, int y1) {
        int red = 0, black = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 300; ++x) {
                const QColor px = img.pixelColor(x, y);
                if (px.red() > 200 && px.green() < 60)
                    ++red;
                else if (px.red() < 60 && px.green() < 60 && px.blue() < 60)
                    ++black;
            }
        return std::make_pair(red, black);
    };
    // The first string has its bottom at pixel row 150 and is 120 rows high, so it lies within
    // rows 0 to 160; the second is 200 rows lower and lies within rows 200 to 360.
    const auto top = dominant(0, 160);
    const auto bottom = dominant(200, 360);
    EXPECT_GT(top.first, 100);
    EXPECT_EQ(top.second, 0);
    EXPECT_GT(bottom.second, 100);
    EXPECT_EQ(bottom.first, 0);
}

// Report routines draw their lines in logical units with their own pen between texts: a text
// must hand both back, whatever font, colour and alignment it used.
TEST(PageWriter, TextLeavesPenAndLogicalUnitsToTheLinesAfterIt)
{
    QImage img(600, 420, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PageCanvas c(p, QRectF(0, 0, 600, 420), PaperSize{60, 42});
    // The pen and the transform are taken before any text is drawn. Each text, whether it goes
    // through DC_Textausgabe with a colour or through drawTextAt with an alignment and a device
    // font, must restore both.
    p.setPen(QPen(Qt::blue, 4));
    const QTransform logical = p.worldTransform();
    const struct {
        int align;
        quint32 colour;
        int style;
    } texts[] = {{0, 0x0000FF, 0}, {1, 0x00FF00, FontStyle::Bold}, {2, 0, FontStyle::Italic}};
    for (const auto& t : texts) {
        if (t.align == 0)
            DC_Textausgabe(c, 20, -100, QStringLiteral("Zulauf"), 60, false, t.colour, t.style);
        else
            c.drawTextAt(300, -100, QStringLiteral("Zulauf"), c.deviceFont(QStringLiteral("Arial"), 60, t.style),
                         t.align, QColor(Qt::green));
        EXPECT_EQ(p.pen().color(), QColor(Qt::blue)) << t.align;
        EXPECT_EQ(p.pen().widthF(), 4.0) << t.align;
        EXPECT_EQ(p.worldTransform(), logical) << t.align;
    }
    p.drawLine(QPointF(0, -300), QPointF(600, -300)); // 30 mm from the top: pixel row 300
    p.end();
    // Blue at pixel row 300 shows that the pen and the logical scale were both still in force for
    // the line.
    EXPECT_EQ(img.pixelColor(300, 300), QColor(Qt::blue));
}

// Worked for the first case: 500 pixels, less the 40-pixel tool panel and 10 pixels above and
// below, leave 440 for the height. 440 x 284 / 199 rounds to 628 for the width, and (1200 - 628) /
// 2 = 286 centres it. Portrait paper in a 1000 x 700 window with no panel gives 680 high, 481 wide
// and 260 from the left.
TEST(FitPreviewSheet, KeepsThePageRatioAndCentres)
{
    struct Case { PreviewGeometry g; PaperSize paper; QRect expected; };
    const Case cases[] = {
        // wide window: the height decides, centred horizontally below the tool panel
        {{1200, 500, 40, false}, kFallbackPaper, QRect(286, 50, 628, 440)},
        // tall window: the width decides, 10 px from the left, centred vertically
        {{500, 1200, 40, false}, kFallbackPaper, QRect(10, 440, 480, 336)},
        {{500, 1200, 40, true}, kFallbackPaper, QRect(10, 437, 490, 343)},
        // portrait paper in a wide window
        {{1000, 700, 0, false}, PaperSize{210, 297}, QRect(260, 10, 481, 680)},
        // unusable paper size falls back to 284 x 199
        {{1200, 500, 40, false}, PaperSize{0, 0}, QRect(286, 50, 628, 440)},
    };
    for (const Case& k : cases) {
        const QRect r = FitPreviewSheet(k.g, k.paper);
        EXPECT_EQ(r, k.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// Slots run from 1 to 100. A slot that is already filled refuses a second font and keeps its first
// height and flags; deleting the font frees the slot for reuse.
TEST(FontSlotTable, SlotsFillOnceAndOnlyInRange)
{
    FontSlotTable t;
    EXPECT_FALSE(t.CreateMyScreenFont(0, 0, 40));
    EXPECT_FALSE(t.CreateMyScreenFont(101, 0, 40));
    EXPECT_TRUE(t.CreateMyScreenFont(1, 8, 40));
    EXPECT_FALSE(t.CreateMyScreenFont(1, 0, 99));
    EXPECT_EQ(t.height(1), 40);
    EXPECT_EQ(t.font(1)->styleFlags, 8);
    EXPECT_TRUE(t.CreateMyScreenFont(100, 0, 40));
    EXPECT_TRUE(t.DeleteMyScreenFont(1));
    EXPECT_FALSE(t.has(1));
    EXPECT_TRUE(t.CreateMyScreenFont(1, 0, 99));

    // A font that cannot be made leaves the slot empty and says so once in the log.
    FontSlotTable multi(FontSlotTable::Kind::Multigrafik, QString());
    // An empty face name cannot be made into a font. The log is one shared instance, so the check
    // counts the lines added rather than all lines.
    const qsizetype before = Meldungen::instance().lines().size();
    EXPECT_FALSE(multi.CreateMyScreenFont(5, 0, 40));
    EXPECT_FALSE(multi.has(5));
    ASSERT_EQ(Meldungen::instance().lines().size(), before + 1);
    EXPECT_TRUE(Meldungen::instance().lines().last().contains(QStringLiteral("Font(5) wurde nicht erzeugt !")));
}

// A slot's height follows its group of ten. In the program-wide table slots 1 and 37 get 40 and
// slots 41 and 97 get 50, while slots 8 and 9 stay empty. The report table has no slot 41, and the
// multi-graphic table has none past 6.
TEST(FontSlotTable, TablesUseTheirHeightRules)
{
    FontSlotTable wide;
    wide.buildProgramWide(QStringLiteral("Arial"), 10);
    EXPECT_EQ(wide.height(1), 40);
    EXPECT_EQ(wide.height(37), 40);   // group 4
    EXPECT_EQ(wide.height(41), 50);   // group 5
    EXPECT_EQ(wide.height(97), 50);   // group 10, position 7
    EXPECT_FALSE(wide.has(8));        // position 8 belongs to the annual report only
    EXPECT_FALSE(wide.has(9));

    FontSlotTable annual(FontSlotTable::Kind::Jahresbericht);
    annual.buildReportTable(QStringLiteral("Arial"), 6, 4, 8);
    EXPECT_EQ(annual.height(1), 36);
    EXPECT_EQ(annual.height(38), 54);
    EXPECT_EQ(annual.font(38)->styleFlags, 3);
    EXPECT_FALSE(annual.has(41));

    FontSlotTable multi(FontSlotTable::Kind::Multigrafik);
    multi.buildMultiGraphic(QStringLiteral("Arial"), 11);
    EXPECT_EQ(multi.height(1), 80);
    EXPECT_EQ(multi.height(4), 88);
    EXPECT_EQ(multi.height(6), 98);
    EXPECT_EQ(multi.font(2)->styleFlags, 9);
    EXPECT_FALSE(multi.has(7));
}

// The screen size is the size divided by the scaling, then rounded: 7 / 1.5 = 4.67 gives 5, 8 /
// 0.5 gives 16 and 10 / 1.25 gives 8. A comma or a point may mark the decimals. A scaling that is
// not a number, or that is 0, leaves the size as it is with ok true.
TEST(ReportFormat, ScreenSizeFollowsScaling)
{
    struct Case { const char* scaling; int size; int expected; bool ok; };
    const Case cases[] = {
        {"1,0", 7, 7, true},
        {"1,5", 7, 5, true},       // 4.67 rounds up
        {"0,5", 8, 16, true},
        {"1.25", 10, 8, true},     // a point is read as well
        {"abc", 7, 7, true},       // not a number counts 1.0
        {"0", 7, 7, true},
        {"0,01", 7, 7, false},     // out of range: the unscaled size stays
    };
    for (const Case& k : cases) {
        ReportFormat f;
        f.skalierung = QString::fromLatin1(k.scaling);
        f.schriftgroesse = k.size;
        // ok starts opposite to the expected result, so the check passes only if screenFontSize()
        // writes it.
        bool ok = !k.ok;
        EXPECT_EQ(f.screenFontSize(false, &ok), k.expected) << k.scaling;
        EXPECT_EQ(ok, k.ok) << k.scaling;
    }
}

} // namespace
