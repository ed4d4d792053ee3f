#pragma once
// The logical page every self-drawn report is written on: one unit is 0.1 mm, x grows to the
// right from the left edge of the printable area, y grows upwards, so lines on the page have
// y <= 0. The same page routine draws the preview sheet, the printer page and PDF files.
#include "output/fontslots.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <utility>
#include <vector>

class Prompt;
class QPagedPaintDevice;

// Printable area in millimetres.
struct PaperSize {
    double widthMm = 284.0;
    double heightMm = 199.0;
    bool operator==(const PaperSize&) const = default;
};
// Landscape A4 printable area, used whenever the printer cannot tell its size.
inline constexpr PaperSize kFallbackPaper{284.0, 199.0};

// Printable area of a paged device (printer, PDF writer); the fallback when the device is
// missing or reports no usable size.
PaperSize paperSizeOf(const QPagedPaintDevice* device);

// Placement of the preview sheet inside a report window's client area.
struct PreviewGeometry {
    int clientWidth = 0;
    int clientHeight = 0;
    int toolPanelHeight = 0;
    bool narrowMargin = false; // the annual report window leaves 10 instead of 20 pixels
};
QRect FitPreviewSheet(const PreviewGeometry& g, PaperSize paper);

// Windows colour values (0x00BBGGRR) as the settings store them; 0 = black.
QColor colorFromRef(quint32 colorRef);
quint32 colorRefFrom(const QColor& c);

// "Arial" and friends are mapped onto the metric-compatible Liberation faces.
QString mappedFaceName(const QString& face);
// Registers the same mapping with Qt's font lookup, so widgets asking for "Arial" get it too.
// Called once at program start.
void installFaceSubstitutions();

// Where a drawn string stands on the page: its cell (ascent + descent) from the start of its
// first to the end of its last visible character, in millimetres from the top left corner of the
// page, y downwards. Blank strings are not recorded.
struct DrawnText {
    QString text;
    QRectF box;
};

// A painter prepared for logical page coordinates. Lines, rectangles and fills are drawn with the
// painter in logical units (its world transform maps them); text must go through the primitives
// below, since glyphs drawn through the y-flipped transform would stand on their heads.
class PageCanvas {
public:
    // deviceRect: where the page lies on the device in device pixels (the preview sheet, or the
    // printable area of a printer or PDF page).
    PageCanvas(QPainter& painter, const QRectF& deviceRect, PaperSize paper);

    QPainter& painter() { return m_painter; }
    PaperSize paper() const { return m_paper; }
    // Logical page rectangle: (0, 0) top left, (width x 10, -height x 10) bottom right.
    QRectF logicalPage() const;
    QPointF toDevice(double x, double y) const;
    double deviceUnitsPerLogicalX() const { return m_sx; }
    double deviceUnitsPerLogicalY() const { return m_sy; }

    // The canvas font: the face report code draws with and the point size it derives heights
    // and line spacing from.
    void setCanvasFont(const QString& face, int pointSize) { m_face = face; m_fontSize = pointSize; }
    const QString& faceName() const { return m_face; }
    int fontSize() const { return m_fontSize; }

    // Slot fonts for New_Textausgabe (the window's table); may be null.
    void setSlotTable(const FontSlotTable* table) { m_slots = table; }
    const FontSlotTable* slotTable() const { return m_slots; }

    // Where "Fehler 2 in New_Textausgabe" is shown besides the log; may be null.
    void setPrompt(Prompt* prompt) { m_prompt = prompt; }
    Prompt* prompt() const { return m_prompt; }
    // True the first time only: one broken slot must not bury the operator under message boxes.
    bool firstSlotError() { return !std::exchange(m_slotErrorShown, true); }

    void fillPage(const QColor& color);

    // A device font for a height in logical units (positive = cell height, negative = character
    // height) and style flags.
    QFont deviceFont(const QString& face, int height, int styleFlags) const;
    // Draws text whose cell bottom is at logical y; align 0 = starts at x, 1 = ends at x,
    // 2 = centred on x.
    void drawTextAt(double x, double y, const QString& text, const QFont& font, int align, const QColor& color);
    // Width of a text in logical units with the given font made by deviceFont.
    double textWidth(const QString& text, const QFont& font) const;
    // The longest head of text (with "…" when cut) no wider than maxWidth logical units.
    QString fitted(const QString& text, const QFont& font, double maxWidth) const;

    // Every string drawn on this canvas so far, in drawing order.
    const std::vector<DrawnText>& drawnTexts() const { return m_drawn; }

private:
    QPainter& m_painter;
    QRectF m_deviceRect;
    PaperSize m_paper;
    double m_sx = 1.0;
    double m_sy = 1.0;
    QString m_face = QStringLiteral("Arial");
    int m_fontSize = 10;
    const FontSlotTable* m_slots = nullptr;
    Prompt* m_prompt = nullptr;
    bool m_slotErrorShown = false;
    std::vector<DrawnText> m_drawn;
};

// One string with a font made for this call from the canvas face. (x, y) is the bottom of the
// text; rightAligned = the text ends at x. Failures are logged and the page goes on.
void DC_Textausgabe(PageCanvas& canvas, double x, double y, const QString& text, int height,
                    bool rightAligned, quint32 colorRef, int styleFlags);
// As DC_Textausgabe, the text cut (ending in "…") where it would be wider than maxWidth logical
// units: a name that must stay inside its column.
void DC_TextausgabeIn(PageCanvas& canvas, double x, double y, const QString& text, int height, bool rightAligned,
                      quint32 colorRef, int styleFlags, double maxWidth);
// Width in logical units of a text drawn by DC_Textausgabe with this height and style.
double DC_Textbreite(const PageCanvas& canvas, const QString& text, int height, int styleFlags);
// One string with the font of a slot of the canvas's slot table; alignment 0 left, 1 right,
// 2 centred; the bottom of the text at y. True when drawn.
bool New_Textausgabe(PageCanvas& canvas, double x, double y, const QString& text, int alignment,
                     quint32 colorRef, int slot);
