#include "output/pdfoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

QPageLayout pageLayoutFor(PaperSize paper)
{
    if (!(paper.widthMm > 0.0) || !(paper.heightMm > 0.0))
        paper = kFallbackPaper;
    const bool landscape = paper.widthMm > paper.heightMm;
    // The page size is given upright; the orientation turns it, so a landscape custom size is
    // never matched to its portrait twin.
    const QSizeF upright = landscape ? QSizeF(paper.heightMm, paper.widthMm) : QSizeF(paper.widthMm, paper.heightMm);
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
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

    // Written beside the target and renamed at the end, so an earlier file survives a failure.
    const QString temp = job.path + QStringLiteral(".part");
    QFile::remove(temp);
    bool ok = true;
    {
        QPdfWriter writer(temp);
        writer.setResolution(job.resolution);
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("TAROLOG"));
        writer.setPageLayout(pageLayoutFor(job.paper));
        QPainter painter;
        if (!painter.begin(&writer)) {
            ok = false;
        } else {
            for (int page = first; page <= last; ++page) {
                if (page > first && !writer.newPage()) {
                    ok = false;
                    break;
                }
                const QRectF area(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());
                PageCanvas canvas(painter, area, job.paper);
                canvas.setCanvasFont(job.faceName, job.fontSize);
                canvas.setSlotTable(job.slotTable);
                painter.save();
                draw(canvas, page);
                painter.restore();
            }
            if (!painter.end())
                ok = false;
        }
    }
    if (!ok || QFileInfo(temp).size() == 0) {
        QFile::remove(temp);
        return QStringLiteral("Die PDF-Datei %1 konnte nicht geschrieben werden.").arg(QDir::toNativeSeparators(job.path));
    }
    QFile::remove(job.path);
    if (!QFile::rename(temp, job.path)) {
        QFile::remove(temp);
        return QStringLiteral("Die PDF-Datei %1 konnte nicht geschrieben werden.").arg(QDir::toNativeSeparators(job.path));
    }
    return QString();
}
