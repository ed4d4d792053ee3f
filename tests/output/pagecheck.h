#pragma once
// Checks where a page routine put its strings: every box on the sheet, no two boxes on top of
// each other. The boxes come from the page writer (PageCanvas::drawnTexts) in millimetres.
#include "output/pagewriter.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pagecheck {

// Boxes may touch: glyph cells of neighbouring lines meet exactly at the line height.
constexpr double kTouchMm = 0.15;

inline QString describe(const DrawnText& t)
{
    return QStringLiteral("\"%1\" [%2..%3 x %4..%5 mm]")
        .arg(t.text)
        .arg(t.box.left(), 0, 'f', 1)
        .arg(t.box.right(), 0, 'f', 1)
        .arg(t.box.top(), 0, 'f', 1)
        .arg(t.box.bottom(), 0, 'f', 1);
}

// Every text that leaves the sheet (widthMm x heightMm) and every pair of texts that overlap,
// one line each; empty when the page is clean.
inline QStringList problems(const std::vector<DrawnText>& texts, double widthMm, double heightMm)
{
    QStringList out;
    const QRectF sheet(-kTouchMm, -kTouchMm, widthMm + 2 * kTouchMm, heightMm + 2 * kTouchMm);
    for (const DrawnText& t : texts)
        if (!sheet.contains(t.box))
            out << QStringLiteral("outside the sheet: ") + describe(t);
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const QRectF both = texts[i].box & texts[j].box;
            if (both.width() > kTouchMm && both.height() > kTouchMm)
                out << QStringLiteral("overlap: ") + describe(texts[i]) + QStringLiteral(" / ") + describe(texts[j]);
        }
    return out;
}

// The preview sheet a report window of this client size shows (tool panel as the windows have
// it), drawn by `page` with the screen font size; returns the strings drawn.
inline std::vector<DrawnText> screenPage(int clientWidth, int clientHeight, PaperSize paper, int fontSize,
                                         const std::function<void(PageCanvas&)>& page)
{
    PreviewGeometry g;
    g.clientWidth = clientWidth;
    g.clientHeight = clientHeight;
    g.toolPanelHeight = 64;
    const QRect r = FitPreviewSheet(g, paper);
    QImage img(r.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    PageCanvas canvas(p, QRectF(0, 0, r.width(), r.height()), paper);
    canvas.setCanvasFont(QStringLiteral("Arial"), fontSize);
    page(canvas);
    return canvas.drawnTexts();
}

} // namespace pagecheck
