/*
 * Draws a ReportDocument's pages onto a PageCanvas whose y axis points upwards, so every project
 * coordinate, which counts downwards from the top, is negated before drawing. Whether an object
 * prints comes from the recorded switches, falling back to the object's own enabled flag; a table
 * that received rows always prints. The page count is set by the table needing the most pages.
 * drawPage puts the page number and total into the variables, then draws each line, text block
 * (optionally word-wrapped) and the slice of each table's rows that falls on that page.
 */
#include "output/reportdocument.h"

#include <QPen>
#include <cmath>

namespace {

// Both `present` and `rows` are keyed through this, so lookups ignore the case of object names;
// anything inserting into those hashes must lower-case the same way.
QString key(const QString& name) { return name.toLower(); }

// The page's object boxes are kept top-down in the project; the page writer counts y upwards.
double pageY(int top) { return -double(top); }

void drawCell(PageCanvas& canvas, const QFont& font, const QColor& color, double left, double width,
              double bottom, double cellTop, int align, const QString& text)
{
    // Clipping to the cell cuts overlong text at the cell edge instead of letting it run into the
    // neighbour; save/restore keeps the clip from narrowing later cells. The anchor x is left+pad
    // for align 0, right edge minus pad for 1 and the centre for 2, and the baseline sits 8 units
    // above the cell bottom.
    const double pad = 10.0; // 1 mm inside the cell
    QPainter& p = canvas.painter();
    p.save();
    p.setClipRect(QRectF(left, bottom, width, cellTop - bottom), Qt::IntersectClip);
    double x = left + pad;
    if (align == 1)
        x = left + width - pad;
    else if (align == 2)
        x = left + width / 2.0;
    canvas.drawTextAt(x, bottom + 8.0, text, font, align, color);
    p.restore();
}

// Breaks a line at blanks so every piece fits the width; a single word wider than the box
// stands on its own line rather than being cut.
QStringList wrapLine(const PageCanvas& canvas, const QFont& font, const QString& text, int width)
{
    // A width of zero or less means no wrapping at all.
    if (width <= 0 || canvas.textWidth(text, font) <= width)
        return {text};
    QStringList out;
    QString current;
    const QStringList words = text.split(QLatin1Char(' '));
    for (const QString& w : words) {
        const QString candidate = current.isEmpty() ? w : current + QLatin1Char(' ') + w;
        // The `!current.isEmpty()` test lets a first word that is already too wide start a line on
        // its own. If "aa" measures 60 and "aa bb" measures 130 against a width of 100, "aa" is
        // emitted and "bb" begins the next line.
        if (!current.isEmpty() && canvas.textWidth(candidate, font) > width) {
            out << current;
            current = w;
        } else {
            current = candidate;
        }
    }
    out << current;
    return out;
}

} // namespace

bool ReportDocument::isPresent(const ProjectObject& o) const
{
    auto it = present.constFind(key(o.name));
    // An explicit switch recorded in `present` wins over the object's own enabled flag.
    const bool on = it != present.constEnd() ? *it : o.enabled;
    // A table that received rows prints even when switched off; that switch only keeps new rows
    // from being added.
    if (o.type == ProjectObject::Type::Table)
        return on || !rows.value(key(o.name)).isEmpty();
    return on;
}

int ReportDocument::rowsPerPage(const ProjectObject& t) const
{
    // Clamping the row height to 1 prevents division by zero. One row height is taken by the
    // header, and every table holds at least one row per page: height 300 with rowHeight 50 gives
    // (300-50)/50 = 5.
    const int rh = std::max(1, t.rowHeight);
    return std::max(1, (t.height - rh) / rh);
}

int ReportDocument::pageCount() const
{
    int pages = 1;
    for (const ProjectObject& o : project.objects) {
        if (o.type != ProjectObject::Type::Table || !isPresent(o))
            continue;
        const int n = int(rows.value(key(o.name)).size());
        const int per = rowsPerPage(o);
        // Ceiling division: 11 rows at 5 per page need 3 pages. Tables without rows contribute 1,
        // so a document always has at least one page.
        pages = std::max(pages, (n + per - 1) / per);
    }
    return pages;
}

void ReportDocument::drawPage(PageCanvas& canvas, int page) const
{
    const int total = pageCount();
    // The copy leaves the document's variables untouched, and a caller-supplied "Seite" or
    // "Seiten" is never overwritten.
    ReportValues pageVars = variables;
    if (!pageVars.contains(QStringLiteral("Seite")))
        pageVars.insert(QStringLiteral("Seite"), {QString::number(page), true});
    if (!pageVars.contains(QStringLiteral("Seiten")))
        pageVars.insert(QStringLiteral("Seiten"), {QString::number(total), true});
    QPainter& p = canvas.painter();

    for (const ProjectObject& o : project.objects) {
        if (!isPresent(o))
            continue;
        // Objects marked First print only on page 1, and those marked Last only on the final page.
        if ((o.pages == ProjectObject::Pages::First && page != 1) || (o.pages == ProjectObject::Pages::Last && page != total))
            continue;
        const QColor color = colorFromRef(o.color);
        switch (o.type) {
        case ProjectObject::Type::Line: {
            p.save();
            QPen pen(color);
            pen.setWidthF(std::max(1, o.penWidth));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(QPointF(o.x, pageY(o.y)), QPointF(o.x + o.width, pageY(o.y + o.height)));
            p.restore();
            break;
        }
        case ProjectObject::Type::Text: {
            const QFont font = canvas.deviceFont(o.face, o.fontHeight, o.style);
            // The absolute value keeps the line spacing positive when the font height is given
            // negative. Line i sits with its baseline (i+1)·lh below the object's top.
            const int lh = std::abs(o.fontHeight);
            double x = o.x;
            if (o.align == 1)
                x = o.x + o.width;
            else if (o.align == 2)
                x = o.x + o.width / 2.0;
            QStringList lines;
            for (const QString& l : o.lines) {
                const QString text = fillPlaceholders(l, pageVars);
                if (o.wrap)
                    lines << wrapLine(canvas, font, text, o.width);
                else
                    lines << text;
            }
            for (int i = 0; i < lines.size(); ++i) {
                // An empty line draws nothing but still occupies its slot, so the following lines
                // keep their positions.
                if (!lines[i].isEmpty())
                    canvas.drawTextAt(x, pageY(o.y + (i + 1) * lh), lines[i], font, o.align, color);
            }
            break;
        }
        case ProjectObject::Type::Table: {
            const QList<ReportValues>& all = rows[key(o.name)];
            const int per = rowsPerPage(o);
            // Index of this page's first row: page 3 at 5 rows per page starts at row 10.
            const int first = (page - 1) * per;
            // A table whose rows ended on an earlier page leaves its place empty.
            if (first >= all.size() && !(all.isEmpty() && page == 1))
                break;
            // A table with no rows at all still reaches this point on page 1 and draws its header
            // and frame.
            const QFont font = canvas.deviceFont(o.face, o.fontHeight, o.style);
            const QFont head = canvas.deviceFont(o.face, o.fontHeight, o.headerStyle);
            const int rh = std::max(1, o.rowHeight);
            // Rows on this page: 12 rows at 5 per page leave min(5, 12-10) = 2 on page 3.
            const int count = int(std::min<qsizetype>(per, all.size() - first));
            p.save();
            QPen pen(color);
            pen.setWidthF(2);
            p.setPen(pen);
            double left = o.x;
            double width = 0;
            for (const ProjectColumn& c : o.columns)
                width += c.width;
            // The bottom edge lies below the header and `count` rows; for an empty table it falls
            // just below the header.
            const double bottomOfTable = pageY(o.y + rh * (1 + std::max(count, 0)));
            // header
            double cx = left;
            for (const ProjectColumn& c : o.columns) {
                drawCell(canvas, head, color, cx, c.width, pageY(o.y + rh), pageY(o.y), c.align,
                         fillPlaceholders(c.title, pageVars));
                cx += c.width;
            }
            for (int r = 0; r < count; ++r) {
                const ReportValues& row = all[first + r];
                cx = left;
                const double top = pageY(o.y + rh * (1 + r));
                for (const ProjectColumn& c : o.columns) {
                    drawCell(canvas, font, color, cx, c.width, top - rh, top, c.align, fillPlaceholders(c.content, row, pageVars));
                    cx += c.width;
                }
            }
            // The frame is the outer rectangle, a rule under the header and one separator between
            // each pair of neighbouring columns, so 4 columns get 3 separators.
            if (o.frame && !o.columns.isEmpty()) {
                p.drawRect(QRectF(left, bottomOfTable, width, pageY(o.y) - bottomOfTable));
                p.drawLine(QPointF(left, pageY(o.y + rh)), QPointF(left + width, pageY(o.y + rh)));
                cx = left;
                for (int i = 0; i + 1 < o.columns.size(); ++i) {
                    cx += o.columns[i].width;
                    p.drawLine(QPointF(cx, pageY(o.y)), QPointF(cx, bottomOfTable));
                }
            }
            p.restore();
            break;
        }
        }
    }
}

// Leaves `present` empty so every object follows its file flag. Each enabled table gets
// `sampleRows` identical copies of `fields`, and a negative count gives none.
ReportDocument ReportDocument::sample(const ReportProject& project, const ReportValues& variables,
                                      const ReportValues& fields, int sampleRows)
{
    ReportDocument d;
    d.project = project;
    d.variables = variables;
    for (const ProjectObject& o : project.objects) {
        if (o.type == ProjectObject::Type::Table && o.enabled)
            d.rows.insert(key(o.name), QList<ReportValues>(std::max(sampleRows, 0), fields));
    }
    return d;
}
