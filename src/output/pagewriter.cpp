#include "output/pagewriter.h"

#include "model/meldungen.h"
#include "model/prompt.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <cmath>
#include <vector>

PaperSize paperSizeOf(const QPagedPaintDevice* device)
{
    if (!device)
        return kFallbackPaper;
    const QRectF r = device->pageLayout().paintRect(QPageLayout::Millimeter);
    if (!(r.width() > 1.0) || !(r.height() > 1.0))
        return kFallbackPaper;
    return PaperSize{r.width(), r.height()};
}

QRect FitPreviewSheet(const PreviewGeometry& g, PaperSize paper)
{
    if (!(paper.widthMm > 0.0) || !(paper.heightMm > 0.0))
        paper = kFallbackPaper;
    const float r = static_cast<float>(paper.widthMm / paper.heightMm);
    int top = g.toolPanelHeight + 10;
    const int availH = g.clientHeight - top;
    // A window squeezed below its tool panel counts as wide: the sheet then follows the height.
    const float a = availH > 0 ? static_cast<float>(g.clientWidth - 10) / static_cast<float>(availH) : r;
    int left, w, h;
    if (a >= r) {
        h = g.clientHeight - top - 10;
        w = static_cast<int>(std::lround(h * r));
        left = static_cast<int>(std::lround(g.clientWidth / 2.0 - w / 2.0));
    } else {
        w = g.clientWidth - (g.narrowMargin ? 10 : 20);
        h = static_cast<int>(std::lround(w / r));
        left = 10;
        top = static_cast<int>(std::lround(g.clientHeight / 2.0 + 8 - h / 2.0));
    }
    return QRect(left, top, std::max(w, 1), std::max(h, 1));
}

QColor colorFromRef(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

quint32 colorRefFrom(const QColor& c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QString mappedFaceName(const QString& face)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
    };
    const QString key = face.trimmed().toLower();
    return map.value(key, face.trimmed());
}

void installFaceSubstitutions()
{
    const QStringList faces = {QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("Arial Narrow"),
                               QStringLiteral("Courier New"), QStringLiteral("Courier"), QStringLiteral("Times New Roman")};
    for (const QString& f : faces)
        QFont::insertSubstitution(f, mappedFaceName(f));
}

namespace {

QFont baseFont(const QString& face, int styleFlags)
{
    QFont f(mappedFaceName(face));
    if (styleFlags & FontStyle::Bold)
        f.setWeight(QFont::Bold);
    else if (styleFlags & FontStyle::Thin)
        f.setWeight(QFont::Thin);
    else
        f.setWeight(QFont::Normal);
    f.setItalic(styleFlags & FontStyle::Italic);
    f.setUnderline(styleFlags & FontStyle::Underline);
    f.setStrikeOut(false);
    f.setKerning(false);
    // Hinting would move glyphs differently on screen and paper; the layout must match in mm.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Cell height (ascent + descent) per unit of character height for a face and style: a positive
// font height names the cell, as the report code's heights always have.
double cellRatio(const QString& face, int styleFlags)
{
    static QHash<QString, double> cache;
    const QString key = face.toLower() + QLatin1Char('/') + QString::number(styleFlags & (FontStyle::Bold | FontStyle::Italic));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont f = baseFont(face, styleFlags & (FontStyle::Bold | FontStyle::Italic));
    f.setPixelSize(1000);
    const QFontMetricsF fm(f);
    double r = (fm.ascent() + fm.descent()) / 1000.0;
    if (!(r > 0.5) || r > 3.0)
        r = 1.15;
    cache.insert(key, r);
    return r;
}

} // namespace

PageCanvas::PageCanvas(QPainter& painter, const QRectF& deviceRect, PaperSize paper)
    : m_painter(painter), m_deviceRect(deviceRect), m_paper(paper)
{
    if (!(m_paper.widthMm > 0.0) || !(m_paper.heightMm > 0.0))
        m_paper = kFallbackPaper;
    m_sx = deviceRect.width() / (m_paper.widthMm * 10.0);
    m_sy = deviceRect.height() / (m_paper.heightMm * 10.0);
    if (m_painter.isActive())
        m_painter.setWorldTransform(QTransform(m_sx, 0, 0, -m_sy, deviceRect.x(), deviceRect.y()));
}

QRectF PageCanvas::logicalPage() const
{
    return QRectF(0.0, -m_paper.heightMm * 10.0, m_paper.widthMm * 10.0, m_paper.heightMm * 10.0);
}

QPointF PageCanvas::toDevice(double x, double y) const
{
    return QPointF(m_deviceRect.x() + x * m_sx, m_deviceRect.y() - y * m_sy);
}

void PageCanvas::fillPage(const QColor& color)
{
    if (m_painter.isActive())
        m_painter.fillRect(logicalPage(), color);
}

QFont PageCanvas::deviceFont(const QString& face, int height, int styleFlags) const
{
    const QPaintDevice* dev = m_painter.device();
    const int dpi = dev && dev->logicalDpiY() > 0 ? dev->logicalDpiY() : 96;
    // A report draws thousands of texts in a handful of fonts. Handing out the same QFont for
    // the same request lets Qt find its font engine at once instead of resolving the family,
    // its substitutes and the engine again for every single text.
    struct Made {
        QString face;
        int height, styleFlags, dpi;
        double sy;
        QFont font;
    };
    // Never destroyed: a font must not be released after the application has torn down Qt's
    // font engines at exit.
    static thread_local std::vector<Made>* made = new std::vector<Made>;
    for (const Made& m : *made)
        if (m.height == height && m.styleFlags == styleFlags && m.dpi == dpi && m.sy == m_sy && m.face == face)
            return m.font;
    QFont f = baseFont(face, styleFlags);
    const double emLogical = height < 0 ? -height : height / cellRatio(face, styleFlags);
    const double emDevice = emLogical * m_sy;
    f.setPointSizeF(std::max(emDevice * 72.0 / dpi, 0.01));
    // Resolved for the device as the painter and the metrics would resolve it; made once here,
    // both then share its font engine instead of looking one up per text.
    if (dev)
        f = QFont(f, dev);
    if (made->size() >= 64)
        made->clear();
    made->push_back({face, height, styleFlags, dpi, m_sy, f});
    return f;
}

double PageCanvas::textWidth(const QString& text, const QFont& font) const
{
    const QFontMetricsF fm(font, m_painter.device());
    return m_sx > 0.0 ? fm.horizontalAdvance(text) / m_sx : 0.0;
}

void PageCanvas::drawTextAt(double x, double y, const QString& text, const QFont& font, int align, const QColor& color)
{
    // Pen and transform are given back; the font stays set, as nothing else draws text with
    // the painter's font: setting it anew for each text (or restoring the old one) makes Qt
    // look up the font engine again for every text of a page.
    const QTransform world = m_painter.worldTransform();
    const QPen pen = m_painter.pen();
    m_painter.resetTransform();
    if (m_painter.font() != font)
        m_painter.setFont(font);
    m_painter.setPen(color);
    const QFontMetricsF fm(font, m_painter.device());
    const QPointF p = toDevice(x, y);
    double left = p.x();
    if (align == 1 || align == 2) {
        const double w = fm.horizontalAdvance(text);
        left -= align == 1 ? w : w / 2.0;
    }
    m_painter.drawText(QPointF(left, p.y() - fm.descent()), text);
    m_painter.setPen(pen);
    m_painter.setWorldTransform(world);

    // The box of the visible characters: leading and trailing blanks take room but show nothing.
    int from = 0, to = int(text.size());
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    if (from < to) {
        const double start = left + fm.horizontalAdvance(text.left(from));
        const double end = start + fm.horizontalAdvance(text.mid(from, to - from));
        const double bottom = p.y();
        const double top = bottom - (fm.ascent() + fm.descent());
        // Device pixels back to millimetres on the page.
        const double mmX = m_sx > 0.0 ? 1.0 / (m_sx * 10.0) : 0.0;
        const double mmY = m_sy > 0.0 ? 1.0 / (m_sy * 10.0) : 0.0;
        m_drawn.push_back({text.mid(from, to - from),
                           QRectF(QPointF((start - m_deviceRect.x()) * mmX, (top - m_deviceRect.y()) * mmY),
                                  QPointF((end - m_deviceRect.x()) * mmX, (bottom - m_deviceRect.y()) * mmY))});
    }
}

QString PageCanvas::fitted(const QString& text, const QFont& font, double maxWidth) const
{
    if (!(maxWidth > 0.0))
        return QString();
    const QFontMetricsF fm(font, m_painter.device());
    return fm.elidedText(text, Qt::ElideRight, maxWidth * m_sx);
}

void DC_Textausgabe(PageCanvas& canvas, double x, double y, const QString& text, int height,
                    bool rightAligned, quint32 colorRef, int styleFlags)
{
    try {
        if (!canvas.painter().isActive()) {
            MeldungInfo(QStringLiteral("Fehler 1 in DC_Textausgabe"));
            return;
        }
        if (canvas.faceName().trimmed().isEmpty() || height == 0) {
            MeldungInfo(QStringLiteral("Fehler bei CreateFont in DC_Textausgabe"));
            return;
        }
        const QFont font = canvas.deviceFont(canvas.faceName(), height, styleFlags);
        canvas.drawTextAt(x, y, text, font, rightAligned ? 1 : 0, colorFromRef(colorRef));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler 3 in DC_Textausgabe"));
    }
}

void DC_TextausgabeIn(PageCanvas& canvas, double x, double y, const QString& text, int height, bool rightAligned,
                      quint32 colorRef, int styleFlags, double maxWidth)
{
    QString shown = text;
    if (canvas.painter().isActive() && height != 0 && !canvas.faceName().trimmed().isEmpty())
        shown = canvas.fitted(text, canvas.deviceFont(canvas.faceName(), height, styleFlags), maxWidth);
    DC_Textausgabe(canvas, x, y, shown, height, rightAligned, colorRef, styleFlags);
}

double DC_Textbreite(const PageCanvas& canvas, const QString& text, int height, int styleFlags)
{
    if (height == 0 || canvas.faceName().trimmed().isEmpty())
        return 0.0;
    return canvas.textWidth(text, canvas.deviceFont(canvas.faceName(), height, styleFlags));
}

bool New_Textausgabe(PageCanvas& canvas, double x, double y, const QString& text, int alignment,
                     quint32 colorRef, int slot)
{
    try {
        if (!canvas.painter().isActive() || alignment < 0 || alignment > 2) {
            MeldungInfo(QStringLiteral("Fehler 1 in New_Textausgabe"));
            return false;
        }
        const FontSlotTable* table = canvas.slotTable();
        const std::optional<SlotFont> sf = table ? table->font(slot) : std::nullopt;
        if (!sf) {
            MeldungInfo(QStringLiteral("Fehler 2 in New_Textausgabe"));
            if (canvas.prompt() && canvas.firstSlotError())
                canvas.prompt()->message(QStringLiteral("Fehler 2 in New_Textausgabe"));
            return false;
        }
        const QFont font = canvas.deviceFont(sf->face, sf->height, sf->styleFlags);
        canvas.drawTextAt(x, y, text, font, alignment, colorFromRef(colorRef));
        return true;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler 3 in New_Textausgabe"));
        return false;
    }
}
