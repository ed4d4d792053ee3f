/*
 * Draws one hydrograph series on the logical page: title lines, a value axis with grid lines at
 * rounded steps, a time axis whose marks come from zeitmarken, and the series as a polyline.
 * Positions are measured from the top and negated before they reach the painter or DC_Textausgabe,
 * since y on this page grows downward as negative numbers. Ganglinie_Seite calls zeitmarken with
 * the earliest and latest time of the series.
 */
#include "editors/ganglinieseite.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"

#include <QPainterPath>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace ganglinie {

namespace {

// A step of 1, 2 or 5 times a power of ten that cuts the span into about `teile` parts.
double schritt(double spanne, int teile)
{
    // An empty, negative or non-finite span falls back to 1, so log10 below never sees zero or
    // NaN.
    if (!(spanne > 0) || !std::isfinite(spanne))
        return 1.0;
    // Example: a span of 37 in 8 parts gives roh 4.625 and p 1, and 5 is the first of 1, 2 and 5
    // not below it. For roh 9.5 none of them reaches it, so the result is 10.
    const double roh = spanne / teile;
    const double p = std::pow(10.0, std::floor(std::log10(roh)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= roh)
            return m * p;
    return 10.0 * p;
}

QString zahl(double v)
{
    // Up to ten significant digits, with a decimal comma like the other labels.
    QString t = QString::number(v, 'g', 10);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

Zeitmarken zeitmarken(const QDateTime& t0, const QDateTime& t1)
{
    Zeitmarken z;
    // An invalid or empty span yields no marks, and uhrzeit stays true.
    if (!t0.isValid() || !t1.isValid() || t1 <= t0)
        return z;
    const qint64 spanne = t0.secsTo(t1);
    // The finest step that leaves at most a dozen marks; each step is at most 2.5 times the one
    // before, so at least four marks fall inside any span of a quarter of an hour or more.
    constexpr int kMinuten[] = {5, 10, 15, 30, 60, 120, 180, 360};
    constexpr qint64 kTag = 24 * 3600;
    qint64 schritt = 0;
    // Example: a six-hour span of 21600 s holds 72 five-minute steps, 36 ten-minute steps, 24
    // fifteen-minute steps and 12 thirty-minute steps, so 30 minutes is taken.
    for (int m : kMinuten)
        if (spanne / (m * 60) <= 12) {
            schritt = m * 60;
            break;
        }
    // Past twelve six-hour steps, whole days are used, with the day count rounded up so that at
    // most 12 steps cover the span. A span of 30 days gives 3-day steps.
    if (schritt == 0) {
        schritt = std::max<qint64>(1, (spanne + 12 * kTag - 1) / (12 * kTag)) * kTag;
        z.uhrzeit = false;
    }
    z.schrittSekunden = schritt;
    // Whole multiples of the step, counted from the midnight of the first day.
    const QDateTime mitternacht(t0.date(), QTime(0, 0), t0.timeZone());
    const qint64 ab = mitternacht.secsTo(t0);
    // The offset from midnight is rounded up to the next multiple, so the first mark lies at or
    // after t0. Example: t0 at 07:20 with 30-minute steps starts at 07:30.
    QDateTime marke = mitternacht.addSecs((ab + schritt - 1) / schritt * schritt);
    for (int n = 0; marke <= t1 && n < 400; ++n) {
        z.marken << marke;
        marke = marke.addSecs(schritt);
    }
    return z;
}

void Ganglinie_Seite(PageCanvas& canvas, const Reihe& reihe, const QString& dateiname)
{
    const QRectF seite = canvas.logicalPage();
    const double breite = seite.width();
    const double hoehe = std::abs(seite.height());
    // The lambda takes the distance from the top to the text's upper edge and passes the negated
    // lower edge, which is yVonOben plus the height.
    auto text = [&](double x, double yVonOben, const QString& t, int h, int stil, bool rechts = false) {
        DC_Textausgabe(canvas, x, -(yVonOben + h), t, h, rechts, 0, stil);
    };
    text(100, 80, QStringLiteral("Ganglinie %1").arg(reihe.name.trimmed()), 50, FontStyle::Bold | FontStyle::Underline);
    text(100, 150, QStringLiteral("%1 [%2]   Datei: %3").arg(reihe.art, reihe.einheit, dateiname), 35, 0);
    if (reihe.fehlerhafteZeilen > 0)
        text(100, 200, QStringLiteral("%1 Zeilen ohne lesbares Datum, Zeit oder Wert wurden übergangen.").arg(reihe.fehlerhafteZeilen),
             30, FontStyle::Italic);

    // Plot area, counted from the top left.
    const double links = 250, rechts = breite - 100, oben = 300, unten = hoehe - 200;
    // With no points, or a page too small for the plot box, only a notice is drawn.
    if (reihe.punkte.isEmpty() || rechts <= links || unten <= oben) {
        text(links, oben + 100, QStringLiteral("Keine Werte vorhanden."), 40, FontStyle::Bold);
        return;
    }
    // The extremes are searched because the points are kept in file order, which need not be
    // sorted by time.
    QDateTime t0 = reihe.punkte.first().first, t1 = t0;
    double v0 = reihe.punkte.first().second, v1 = v0;
    for (const auto& [t, v] : reihe.punkte) {
        t0 = std::min(t0, t);
        t1 = std::max(t1, t);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
    }
    // A single time stamp gets a one-hour span, so px never divides by zero.
    if (t1 <= t0)
        t1 = t0.addSecs(3600);
    // A flat series uses the size of its value, at least 1, as its span, so the axis still gets a
    // step. The range then widens outward to whole steps: values 3.2 … 7.9 give step 1 and the
    // range 3 … 8.
    const double vs = schritt(v1 - v0 > 0 ? v1 - v0 : std::max(1.0, std::abs(v1)), 8);
    double vmin = std::floor(v0 / vs) * vs;
    double vmax = std::ceil(v1 / vs) * vs;
    // If both ends round to the same multiple, for example a flat value that is itself a multiple,
    // one step is added so the range is not zero.
    if (vmax <= vmin)
        vmax = vmin + vs;
    const double span = double(t0.secsTo(t1));
    auto px = [&](const QDateTime& t) { return links + (rechts - links) * double(t0.secsTo(t)) / span; };
    auto py = [&](double v) { return -(unten - (unten - oben) * (v - vmin) / (vmax - vmin)); };

    QPainter& p = canvas.painter();
    p.save();
    QPen achse(Qt::black);
    achse.setWidthF(3);
    p.setPen(achse);
    p.drawLine(QPointF(links, -unten), QPointF(rechts, -unten));
    p.drawLine(QPointF(links, -unten), QPointF(links, -oben));
    QPen gitter(QColor(200, 200, 200));
    gitter.setWidthF(1);
    // The half-step slack keeps the top grid line despite drift from repeated addition, and the
    // label rounds v to the step for the same reason.
    for (double v = vmin; v <= vmax + vs / 2; v += vs) {
        p.setPen(gitter);
        p.drawLine(QPointF(links, py(v)), QPointF(rechts, py(v)));
        text(links - 20, -py(v) - 15, zahl(std::round(v / vs) * vs), 30, 0, true);
    }
    // Time marks: times of day within three days, dates over longer spans.
    const Zeitmarken zm = zeitmarken(t0, t1);
    for (const QDateTime& marke : zm.marken) {
        const double x = px(marke);
        p.setPen(gitter);
        p.drawLine(QPointF(x, -unten), QPointF(x, -oben));
        const QString beschriftung = zm.uhrzeit ? marke.toString(QStringLiteral("hh:mm")) : marke.toString(QStringLiteral("dd.MM."));
        text(x, unten + 15, beschriftung, 28, 0, false);
        // At midnight in time-of-day mode the full date is printed below the time, so changes of
        // day stay visible.
        if (zm.uhrzeit && marke.time() == QTime(0, 0))
            text(x, unten + 55, marke.toString(QStringLiteral("dd.MM.yyyy")), 28, FontStyle::Bold);
    }
    QPen linie(QColor(0, 0, 160));
    linie.setWidthF(6);
    p.setPen(linie);
    QPainterPath pfad;
    bool erster = true;
    for (const auto& [t, v] : reihe.punkte) {
        const QPointF pt(px(t), py(v));
        if (erster)
            pfad.moveTo(pt);
        else
            pfad.lineTo(pt);
        erster = false;
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(pfad);
    // Point markers are drawn only for series of fewer than 200 points.
    if (reihe.punkte.size() < 200) {
        p.setBrush(QColor(0, 0, 160));
        for (const auto& [t, v] : reihe.punkte)
            p.drawEllipse(QPointF(px(t), py(v)), 8, 8);
    }
    p.restore();
    text(links, oben - 50, reihe.einheit, 30, FontStyle::Italic);
}

} // namespace ganglinie
