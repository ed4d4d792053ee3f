#pragma once
// Writes report pages into a PDF file with the same page routine that serves preview and printer.
#include "output/pagewriter.h"

#include <QPageLayout>
#include <functional>

struct PdfJob {
    QString path;
    PaperSize paper = kFallbackPaper;
    QString title;
    QString faceName = QStringLiteral("Arial");
    int fontSize = 5;             // the printer's canvas font size ("Druckgroesse")
    const FontSlotTable* slotTable = nullptr;
    int resolution = 1200;
    Prompt* prompt = nullptr;     // shows "Fehler 2 in New_Textausgabe"
};

// Draws pages first..last (inclusive, 1-based) through draw(canvas, page) into job.path, one PDF
// page per report page. Every page is an A4 sheet (landscape when job.paper is wider than tall)
// with job.paper's drawing area centred on it at its own size; an area larger than A4 is scaled
// down to fit. Returns an empty string on success, otherwise the German reason; a half-written
// file is removed.
using PageRoutine = std::function<void(PageCanvas&, int page)>;
QString writePdf(const PdfJob& job, int first, int last, const PageRoutine& draw);

// The canvas a page routine gets on a paged device (printer, PDF writer).
struct CanvasSetup {
    QString faceName = QStringLiteral("Arial");
    int fontSize = 5;
    const FontSlotTable* slotTable = nullptr;
    QColor pen = Qt::black;
    Prompt* prompt = nullptr;
    // Logical page the routine draws on; empty = the device's printable area. When set, the page
    // is placed centred in the printable area, scaled down only when it does not fit.
    PaperSize paper{0.0, 0.0};
};
// Draws pages first..last onto an opened paged device, one device page each, laid out on the
// device's printable area. Returns an empty string or the German reason.
QString renderPages(QPagedPaintDevice& device, int first, int last, const PageRoutine& draw, const CanvasSetup& setup);

// Directory proposed for saved PDF files: the export directory of the settings once the main
// window has handed it over, ~/TAROLOG_EXPORT/ before.
QString pdfExportDirectory();
void setPdfExportDirectory(const QString& dir);

// Page layout of a paper size without margins, landscape when wider than tall.
QPageLayout pageLayoutFor(PaperSize paper);
// The A4 sheet a PDF page of this drawing area is written on: landscape when the area is wider
// than tall, margins centring the area (none when the area is larger than the sheet).
QPageLayout a4SheetFor(PaperSize area);
