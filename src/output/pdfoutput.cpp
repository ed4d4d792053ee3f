/*
 * Keeps a settable PDF export folder, builds page layouts for a paper size and runs a page routine
 * over any paged device. renderPages opens one painter on the device, starts a new page between
 * pages, and gives each page a fresh PageCanvas scaled to the drawing area and set up from the
 * CanvasSetup. writePdf checks the path and the page range, creates the folder, renders through a
 * QPdfWriter into an atomic file, and puts that file in place only when rendering succeeded and
 * the output is not empty.
 */
#include "output/pdfoutput.h"

#include "model/atomicfile.h"
#include "model/workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <algorithm>

namespace {
// A function-local static holds the folder for the whole program; it stays empty until
// setPdfExportDirectory is called.
QString& exportDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString pdfExportDirectory()
{
    // A blank setting falls back to the work directory's default; any other value gets '/'
    // separators and a trailing '/', so a file name can be appended directly: "C:\out" becomes
    // "C:/out/".
    QString d = exportDir().trimmed();
    if (d.isEmpty())
        return WorkDir::defaultExportDir();
    d = QDir::fromNativeSeparators(d);
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

void setPdfExportDirectory(const QString& dir) { exportDir() = dir; }

QPageLayout pageLayoutFor(PaperSize paper)
{
    // A size that is zero, negative or NaN is replaced by the landscape fallback.
    if (!(paper.widthMm > 0.0) || !(paper.heightMm > 0.0))
        paper = kFallbackPaper;
    const bool landscape = paper.widthMm > paper.heightMm;
    // The page size is given upright; the orientation turns it, so a landscape custom size is
    // never matched to its portrait twin.
    const QSizeF upright = landscape ? QSizeF(paper.heightMm, paper.widthMm) : QSizeF(paper.widthMm, paper.heightMm);
    // ExactMatch keeps the custom size as given instead of letting Qt snap it to a nearby standard
    // size.
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The sheet is always A4, turned to landscape when the area is wider than tall, and the area is
// centred by equal margins: 284 x 199 on 297 x 210 gives 6.5 mm left and right and 5.5 mm top and
// bottom. An area larger than the sheet gets no margins.
QPageLayout a4SheetFor(PaperSize area)
{
    if (!(area.widthMm > 0.0) || !(area.heightMm > 0.0))
        area = kFallbackPaper;
    const bool landscape = area.widthMm > area.heightMm;
    const QPageSize a4(QPageSize::A4);
    const QSizeF sheet = a4.size(QPageSize::Millimeter);
    const double w = landscape ? sheet.height() : sheet.width();
    const double h = landscape ? sheet.width() : sheet.height();
    QMarginsF margins(0, 0, 0, 0);
    if (area.widthMm <= w && area.heightMm <= h) {
        const double mx = (w - area.widthMm) / 2.0;
        const double my = (h - area.heightMm) / 2.0;
        margins = QMarginsF(mx, my, mx, my);
    }
    return QPageLayout(a4, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins, QPageLayout::Millimeter);
}

QString renderPages(QPagedPaintDevice& device, int first, int last, const PageRoutine& draw, const CanvasSetup& setup)
{
    if (first < 1 || last < first)
        return QStringLiteral("Keine Seite zum Drucken vorhanden.");
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("Der Druck konnte nicht begonnen werden.");
    // A positive setup paper size overrides the device's own size; each page is then scaled down,
    // never up, to fit the printable area and is centred in it.
    const bool ownPaper = setup.paper.widthMm > 0.0 && setup.paper.heightMm > 0.0;
    const PaperSize paper = ownPaper ? setup.paper : paperSizeOf(&device);
    for (int page = first; page <= last; ++page) {
        // Only pages after the first need newPage; begin has already opened the first page.
        if (page > first && !device.newPage()) {
            painter.end();
            return QStringLiteral("Der Druck wurde bei Seite %1 abgebrochen.").arg(page);
        }
        // Painter coordinates start at the top left of the printable area.
        const QRectF mm = device.pageLayout().paintRect(QPageLayout::Millimeter);
        QRectF areaMm(0, 0, mm.width(), mm.height());
        if (ownPaper) {
            // With the A4 layout from a4SheetFor, the printable area equals the paper size, so the
            // scale is 1 and the offsets are 0.
            const double scale = std::min({1.0, mm.width() / paper.widthMm, mm.height() / paper.heightMm});
            const double w = paper.widthMm * scale;
            const double h = paper.heightMm * scale;
            areaMm = QRectF((mm.width() - w) / 2.0, (mm.height() - h) / 2.0, w, h);
        }
        // Logical dots per inch divided by 25.4 give device pixels per millimetre.
        const double px = device.logicalDpiX() / 25.4;
        const double py = device.logicalDpiY() / 25.4;
        const QRectF area(areaMm.x() * px, areaMm.y() * py, areaMm.width() * px, areaMm.height() * py);
        // save and restore keep the pen and transform set for one page from carrying over to the
        // next.
        painter.save();
        PageCanvas canvas(painter, area, paper);
        canvas.setCanvasFont(setup.faceName, setup.fontSize);
        canvas.setSlotTable(setup.slotTable);
        canvas.setPrompt(setup.prompt);
        painter.setPen(setup.pen);
        draw(canvas, page);
        painter.restore();
    }
    if (!painter.end())
        return QStringLiteral("Der Druck konnte nicht abgeschlossen werden.");
    return QString();
}

QString writePdf(const PdfJob& job, int first, int last, const PageRoutine& draw)
{
    if (job.path.trimmed().isEmpty())
        return QStringLiteral("Kein Dateiname für die PDF-Datei angegeben.");
    if (first < 1 || last < first)
        return QStringLiteral("Keine Seite zum Speichern vorhanden.");
    const QFileInfo fi(job.path);
    if (!QDir().mkpath(fi.absolutePath()))
        return QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden.").arg(fi.absolutePath());

    // Written beside the target and put in its place at the end, so an earlier file survives a
    // failure.
    AtomicFile file(job.path);
    if (!file.open())
        return file.errorString();
    QString err;
    {
        QPdfWriter writer(&file.device());
        writer.setResolution(job.resolution);
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("TAROLOG"));
        writer.setPageLayout(a4SheetFor(job.paper));
        CanvasSetup setup;
        // The paper size is always positive here, so renderPages uses it rather than the writer's
        // own page size.
        setup.paper = job.paper.widthMm > 0.0 && job.paper.heightMm > 0.0 ? job.paper : kFallbackPaper;
        setup.faceName = job.faceName;
        setup.fontSize = job.fontSize;
        setup.slotTable = job.slotTable;
        setup.prompt = job.prompt;
        err = renderPages(writer, first, last, draw, setup);
    }
    if (!err.isEmpty())
        return QStringLiteral("Die PDF-Datei %1 konnte nicht geschrieben werden: %2")
            .arg(QDir::toNativeSeparators(job.path), err);
    // An empty file without a device error still counts as a failure, so it never replaces an
    // earlier PDF.
    if (file.device().size() == 0 && file.device().error() == QFileDevice::NoError)
        return QStringLiteral("Die PDF-Datei %1 konnte nicht geschrieben werden: sie ist leer.")
            .arg(QDir::toNativeSeparators(job.path));
    if (!file.commit())
        return file.errorString();
    return QString();
}
