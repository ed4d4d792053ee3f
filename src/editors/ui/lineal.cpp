/*
 * Draws a centimetre scale with three triangular indent markers and lets the user drag them. The
 * marker pixel positions in m_marken come from the indents in m_einzuege through lineal::marken
 * and the current width. A press picks a marker into m_ziehen, and moves shift only its pixel
 * position. The release converts the marks back with lineal::einzuege and emits geaendert.
 */
#include "editors/ui/lineal.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cmath>

TLineal::TLineal(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(22);
    setToolTip(QStringLiteral("Einzüge: erste Zeile, links, rechts"));
}

void TLineal::setzeEinzuege(const lineal::Einzuege& e)
{
    m_einzuege = e;
    m_marken = lineal::marken(e, width());
    update();
}

void TLineal::paintEvent(QPaintEvent*)
{
    // Outside a drag the marks follow the current width, so a resize moves them; during a drag,
    // recomputing would throw away the dragged position.
    if (m_ziehen < 0)
        m_marken = lineal::marken(m_einzuege, width());
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    // A mark every centimetre (28.35 pt at 4/3 pixel per point).
    const double cm = 28.3465 * 4.0 / 3.0;
    for (int i = 0; i * cm < width(); ++i) {
        const int x = int(std::lround(i * cm)) + 2;
        p.drawLine(x, height() - 6, x, height() - 1);
        if (i > 0)
            p.drawText(QRect(x - 10, 0, 20, 11), Qt::AlignCenter, QString::number(i));
    }
    p.setBrush(palette().mid());
    auto dreieck = [&](int x, bool oben) {
        const int y = oben ? 0 : height() - 1;
        const int d = oben ? 7 : -7;
        p.drawPolygon(QPolygon({QPoint(x - 5, y), QPoint(x + 5, y), QPoint(x, y + d)}));
    };
    dreieck(m_marken.erste, true);
    dreieck(m_marken.links, false);
    dreieck(m_marken.rechts, false);
}

void TLineal::mousePressEvent(QMouseEvent* e)
{
    const int x = int(e->position().x());
    // The first-line marker hangs from the top edge and the left and right markers stand on the
    // bottom, so the half that was pressed decides which ones can be hit, within 6 pixels; if left
    // and right overlap, left wins.
    const bool oben = e->position().y() < height() / 2;
    m_ziehen = -1;
    if (oben && std::abs(x - m_marken.erste) <= 6)
        m_ziehen = 0;
    else if (!oben && std::abs(x - m_marken.links) <= 6)
        m_ziehen = 1;
    else if (!oben && std::abs(x - m_marken.rechts) <= 6)
        m_ziehen = 2;
}

void TLineal::mouseMoveEvent(QMouseEvent* e)
{
    if (m_ziehen < 0)
        return;
    // Keeps the mark between 2 and width - 6; std::max keeps the upper bound at least 2 on a
    // widget narrower than 8 pixels, since std::clamp needs lo <= hi.
    const int x = std::clamp(int(e->position().x()), 2, std::max(2, width() - 6));
    (m_ziehen == 0 ? m_marken.erste : m_ziehen == 1 ? m_marken.links : m_marken.rechts) = x;
    update();
}

void TLineal::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_ziehen < 0)
        return;
    // Applies the release position first, so the final spot counts even without a preceding move
    // event.
    mouseMoveEvent(e);
    // Reset before converting, so the next paint recomputes the marks from the new indents.
    m_ziehen = -1;
    m_einzuege = lineal::einzuege(m_marken, width());
    emit geaendert(m_einzuege);
    update();
}
