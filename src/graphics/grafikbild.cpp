/*
 * Renders a page routine (Seite) into a picture. bild paints it onto a white raster image of the
 * paper's size. speichern chooses PNG through bild or SVG through a generator by the file suffix,
 * and writes either through AtomicFile, which only replaces the target on commit. It returns a
 * German message on failure.
 */
#include "graphics/grafikbild.h"

#include "model/atomicfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

namespace grafikbild {

QImage bild(PaperSize paper, double pixelsProMm, bool glatt, const Seite& seite, const QString& face, int fontSize)
{
    // E.g. 210 mm at 6 pixels per mm gives 1260 pixels.
    const QSize size(qRound(paper.widthMm * pixelsProMm), qRound(paper.heightMm * pixelsProMm));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Fonts are sized in logical units; the resolution only tells Qt how big a pixel is.
    img.setDotsPerMeterX(qRound(pixelsProMm * 1000));
    img.setDotsPerMeterY(qRound(pixelsProMm * 1000));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, glatt);
    PageCanvas c(p, QRectF(QPointF(0, 0), QSizeF(size)), paper);
    c.setCanvasFont(face, fontSize);
    seite(c);
    p.end();
    return img;
}

QString speichern(const QString& path, PaperSize paper, const Seite& seite, const QString& face, int fontSize)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    AtomicFile out(path);
    if (ext == QLatin1String("png")) {
        const QImage img = bild(paper, 6.0, true, seite, face, fontSize);
        if (!out.open() || !img.save(&out.device(), "PNG"))
            return QStringLiteral("Bild %1 kann nicht geschrieben werden !\r\n%2").arg(path, out.errorString());
    } else if (ext == QLatin1String("svg")) {
        // The SVG is built in memory first, so the target file is only opened once drawing is
        // complete.
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QSvgGenerator gen;
        gen.setOutputDevice(&buf);
        // 10 units per mm: the logical page maps one to one.
        const QSize size(qRound(paper.widthMm * 10), qRound(paper.heightMm * 10));
        gen.setSize(size);
        gen.setViewBox(QRect(QPoint(0, 0), size));
        // 254 dots per inch is 10 per mm, matching the 0.1 mm logical units.
        gen.setResolution(254);
        gen.setTitle(QFileInfo(path).completeBaseName());
        {
            // The painter must end (leave this scope) before the buffer is read, since ending it
            // finishes the SVG document.
            QPainter p(&gen);
            p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
            PageCanvas c(p, QRectF(QPointF(0, 0), QSizeF(size)), paper);
            c.setCanvasFont(face, fontSize);
            seite(c);
        }
        if (!out.open() || !out.write(buf.data()))
            return QStringLiteral("Bild %1 kann nicht geschrieben werden !\r\n%2").arg(path, out.errorString());
    } else {
        return QStringLiteral("Als Bild lassen sich nur .png und .svg speichern.");
    }
    // Without a successful commit the target file keeps its previous contents.
    if (!out.commit())
        return QStringLiteral("Bild %1 kann nicht geschrieben werden !\r\n%2").arg(path, out.errorString());
    return {};
}

} // namespace grafikbild
