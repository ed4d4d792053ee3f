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
};

// Draws pages first..last (inclusive, 1-based) through draw(canvas, page) into job.path, one PDF
// page per report page, each page exactly the printable area. Returns an empty string on
// success, otherwise the German reason; a half-written file is removed.
using PageRoutine = std::function<void(PageCanvas&, int page)>;
QString writePdf(const PdfJob& job, int first, int last, const PageRoutine& draw);

// Page layout of a paper size without margins, landscape when wider than tall.
QPageLayout pageLayoutFor(PaperSize paper);
