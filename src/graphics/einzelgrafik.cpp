/*
 * Draws one graphic page in units of 0.1 mm. zeichnen lays out the axes and the day or month
 * ticks, then writes the head: a single curve's figures, or a warning and a colour legend for
 * several curves. It then plots each curve. Each curve gets its own Skala from skala(), which
 * rounds the range to a tick step and places zero, and hoehe() turns a value into a height above
 * the plot's bottom. Only the first drawable curve's scale labels the y axis. Operator messages
 * are collected once each in the optional list.
 */
#include "graphics/einzelgrafik.h"

#include "model/dayrecord.h"
#include "model/helpers.h"
#include "output/pagewriter.h"

#include <QPen>
#include <functional>
#include <cmath>
#include <limits>

namespace einzelgrafik {

namespace {

QString zahl(double v, int dezimalen)
{
    // German decimal comma, e.g. zahl(12.34, 1) gives "12,3".
    return QString::number(v, 'f', dezimalen).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Text height (0.1 mm) of the size groups of the graphic's fonts.
int schrift(const PageCanvas& c, int gruppe)
{
    // The group shifts the canvas font size, e.g. group 2 with font size 6 gives 7 × 6 = 42; a
    // font size below 1 counts as 1.
    return (gruppe + 5) * std::max(1, c.fontSize());
}

void text(PageCanvas& c, double x, double y, const QString& t, int gruppe, bool rechts, bool fett = false)
{
    DC_Textausgabe(c, x, y, t, schrift(c, gruppe), rechts, 0, fett ? FontStyle::Bold : 0);
}

void zentriert(PageCanvas& c, double x, double y, const QString& t, int gruppe)
{
    const QFont f = c.deviceFont(c.faceName(), schrift(c, gruppe), 0);
    c.drawTextAt(x, y, t, f, 2, Qt::black);
}

void punkt(QPainter& p, double x, double y, double breite, const QColor& farbe)
{
    // A round-capped stroke of zero length draws a dot whose diameter is the pen width; a negative
    // width is clamped to 0.
    QPen pen(farbe, std::max(0.0, breite), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawPoint(QPointF(x, y));
}

} // namespace

Skala skala(double minimum, double maximum, bool wetterKurve)
{
    Skala s;
    // The weather-key curve ignores its data and always scales 1 … 7.
    s.minimum = wetterKurve ? 1.0 : minimum;
    s.maximum = wetterKurve ? 7.0 : maximum;
    double R;
    // With a non-negative minimum the range runs from 0 to the maximum. Otherwise it spans minimum
    // to maximum, e.g. −5 … 20 gives 25. An all-negative curve (or minimum equal to maximum) spans
    // from its minimum up to a forced maximum of 0, e.g. −10 … −2 gives 10.
    if (s.minimum >= 0) {
        R = s.maximum;
    } else {
        R = s.maximum - s.minimum;
        if (s.maximum < 0 || s.maximum == s.minimum) {
            R = -s.minimum;
            s.maximum = 0;
        }
    }
    // 20 % headroom above the largest value: with range 25 the factor below is 1500 / 30 = 50, so
    // 20 lands at height 1350 of 1500.
    R *= 1.2;
    s.bereich = R;
    if (!(R > 0) || !std::isfinite(R))
        return s;
    const int N = wetterKurve ? 7 : 10;
    // Roughly N ticks, rounded down to whole thousands, hundreds or tens. Example: range 0 … 345
    // gives R = 414, step floor(41.4) = 41, then 40, and 10 steps. Weather curve: R = 8.4, N = 7,
    // step 1.
    double step = std::floor(R / N);
    if (step < 1)
        step = 1;
    if (step > 1000)
        step = std::floor(step / 1000) * 1000;
    else if (step > 100)
        step = std::floor(step / 100) * 100;
    else if (step > 10)
        step = std::floor(step / 10) * 10;
    s.schritt = step;
    s.schritte = static_cast<int>(std::floor(R / step));
    s.faktor = kPlotHoehe / R;
    // For a non-negative minimum, zero sits 100 units above the plot's bottom. For a negative
    // minimum it is lifted by |minimum| × faktor, e.g. 5 × 50 + 100 = 350.
    s.nullLage = s.minimum >= 0 ? 100.0 : -s.minimum * s.faktor + 100.0;
    return s;
}

int hoehe(const Skala& s, double wert)
{
    // Example: faktor 50 and nullLage 350 put the value 20 at 20 × 50 + 350 = 1350.
    return static_cast<int>(std::lround(wert * s.faktor + s.nullLage));
}

QColor kurvenfarbe(int k)
{
    static const QColor farben[] = {Qt::blue, Qt::cyan, Qt::red, Qt::yellow, QColor(0, 255, 0), QColor(128, 0, 128),
                                    Qt::black};
    // Curve numbers outside 1 … 7 fall back to black, and farbname gives them an empty name.
    return (k >= 1 && k <= 7) ? farben[k - 1] : QColor(Qt::black);
}

QString farbname(int k)
{
    static const char* namen[] = {"Blau", "Türkis", "Rot", "Gelb", "Grün", "Lila", "Schwarz"};
    return (k >= 1 && k <= 7) ? QString::fromUtf8(namen[k - 1]) : QString();
}

QStringList legende(const grafik::Daten& d)
{
    QStringList r;
    // A single curve's legend explains the weather colours of its points; for several curves it
    // pairs each colour with a curve name, ignoring curves past seven.
    if (d.kurven.size() == 1) {
        r << QStringLiteral("Blau = Mischwassertage") << QStringLiteral("Grün = Trockentage")
          << QStringLiteral("Rot  = Kein Wetterschlüssel") << QStringLiteral("Rot 0 = Kein Wert vorhanden");
    } else {
        for (int k = 1; k <= d.kurven.size() && k <= grafik::kMaxKurven; ++k)
            r << QStringLiteral("%1 > %2").arg(farbname(k), d.kurven[k - 1].name);
    }
    // Padded to the seven items of the popup menu.
    while (r.size() < 7)
        r << QString();
    return r;
}

QColor punktfarbe(int wetterschluessel)
{
    if (statistik::regenwetter(wetterschluessel))
        return Qt::blue;
    if (statistik::trockenwetter(wetterschluessel))
        return QColor(0, 255, 0);
    return Qt::red;
}

QStringList kopfTexte(const statistik::Kopfwerte& k)
{
    return {QStringLiteral("Max.: ") + zahl(k.gesamt.maximum, 1), QStringLiteral("Min.: ") + zahl(k.gesamt.minimum, 1),
            QStringLiteral("Mit.: ") + zahl(k.gesamt.mittel, 1), QStringLiteral("Ges.Zahl: %1").arg(k.gesamt.anzahl),
            QStringLiteral("Max.: ") + zahl(k.twMaximum, 1), QStringLiteral("Min.: ") + zahl(k.twMinimum, 1),
            QStringLiteral("Mit.: ") + zahl(k.twMittel, 1), QStringLiteral("TW-Mes. : %1").arg(k.twAnzahl)};
}

void zeichnen(PageCanvas& c, const grafik::Daten& d, const Optionen& o, QStringList* meldungen)
{
    QPainter& p = c.painter();
    if (o.weiss)
        c.fillPage(Qt::white);
    const double links = o.druck ? 200 : 150;
    const double oben = o.druck ? -200 : -100;
    const double unten = oben - kPlotHoehe; // the plot's bottom
    // Paper width in mm × 10 gives the logical units, less a margin on each side. E.g. 297 mm on
    // screen gives 2970 − 300 = 2670.
    const double breite = c.paper().widthMm * 10 - 2 * links;
    const int n = d.tage();
    const int kurven = std::min<int>(d.kurven.size(), grafik::kMaxKurven);
    const bool einzeln = kurven == 1;
    // Each message text is kept once, so several failing curves do not repeat it.
    auto sag = [meldungen](const QString& t) {
        if (meldungen && !meldungen->contains(t))
            *meldungen << t;
    };

    // x of day d (1 … n) and of the month ticks.
    double einheit;
    std::function<double(int)> xTag;
    // Year mode splits the width into 14 units, with months 1 … 12 at units 1 … 12. Day d runs
    // across the twelve month units in proportion, so day 1 sits at unit 1 and the year ends near
    // unit 13. Month mode gives each day one unit out of n + 2, e.g. day 31 of 31 at 31/33 of the
    // width, leaving one unit of margin at each side.
    if (d.jahresModus()) {
        einheit = breite / 14.0;
        xTag = [=](int tag) { return links + einheit + (tag - 1) * 12.0 * einheit / n; };
    } else {
        einheit = breite / (n + 2);
        xTag = [=](int tag) { return links + tag * einheit; };
    }
    const double xEnde = d.jahresModus() ? links + 13 * einheit : xTag(n);

    // Axes.
    p.setPen(QPen(o.weiss ? QColor(192, 192, 192) : QColor(128, 128, 128), 4));
    // The x axis runs half a unit past the last day or month.
    p.drawLine(QPointF(links, unten), QPointF(xEnde + einheit / 2, unten));
    p.drawLine(QPointF(links, unten), QPointF(links, oben));

    // X axis.
    const QPen gitter(QColor(192, 192, 192), 0);
    if (d.jahresModus()) {
        for (int m = 1; m <= 12; ++m) {
            const double x = links + m * einheit;
            p.setPen(gitter);
            // With the grid off, each tick is only a 40-unit mark across the axis.
            p.drawLine(QPointF(x, unten + (o.skalaEin ? 0 : -20)), QPointF(x, o.skalaEin ? oben : unten + 20));
            // The month name is centred in the middle of its month unit.
            zentriert(c, x + einheit / 2, unten - 60, helpers::monthName(m), 1);
        }
    } else {
        for (int tag = 1; tag <= n; ++tag) {
            const double x = xTag(tag);
            p.setPen(gitter);
            p.drawLine(QPointF(x, unten + (o.skalaEin ? 0 : -20)), QPointF(x, o.skalaEin ? oben : unten + 20));
            zentriert(c, x, unten - 60, QString::number(tag), 1);
        }
    }

    // Without curves only the empty axes are drawn.
    if (kurven == 0)
        return;

    // Head.
    if (einzeln) {
        const grafik::Kurve& k = d.kurven.first();
        QString name = k.name.left(30);
        name = name.leftJustified(30, QLatin1Char(' '));
        // The name is cut to 30 characters, and the padding to 30 is trimmed off again. The text
        // is right-aligned at links + 700, with the unit after it.
        text(c, links + 700, oben, name.trimmed() + QStringLiteral(" in ") + k.einheit, 3, true, true);
        text(c, links + (d.jahresModus() ? 200 : 0), oben - 100, d.titel(), 3, false, true);
        const statistik::Kopfwerte kw = statistik::kopfwerte(k.werte, d.wetter);
        if (!kw.gesamt.anzahl == 0) {
            const QStringList t = kopfTexte(kw);
            // Four columns, overall figures in the top row and dry-weather figures 100 units below
            // it, the lower row labelled "TW -->".
            const double xs[] = {850, 1200, 1600, 2000};
            for (int i = 0; i < 4; ++i) {
                text(c, links + xs[i], oben, t[i], 2, false);
                text(c, links + xs[i], oben - 100, t[4 + i], 2, false);
            }
            text(c, links + 700, oben - 100, QStringLiteral("TW --> "), 2, false);
        }
    } else {
        text(c, links + 800, oben, QStringLiteral("Achtung : Kurven dürfen WERTMÄSSIG nicht verglichen werden !"), 3,
             false, true);
        text(c, links + (d.jahresModus() ? 200 : 0), oben - 100, d.titel(), 3, false, true);
        // Which colour is which parameter: on paper and in a picture file there is no pop-up
        // menu to ask. Four entries a row below the axis labels, a dot in the curve's colour
        // before each, names cut to their column.
        const QStringList eintraege = legende(d);
        constexpr int kProZeile = 4;
        const double spalte = breite / kProZeile;
        const int hoeheText = schrift(c, 2);
        // Characters that fit a column at about 0.6 × text height each, less 2, never below 8.
        // E.g. width 2670, font size 6: column 667.5, height 42, so 667.5 / 25.2 → 26 − 2 = 24.
        const int zeichen = std::max(8, static_cast<int>(spalte / (0.6 * hoeheText)) - 2);
        for (int k = 0; k < kurven; ++k) {
            const double x = links + (k % kProZeile) * spalte;
            // Curves 5 … 7 go to a second row, one text height plus 30 below the first.
            const double y = unten - 140 - (k / kProZeile) * (hoeheText + 30);
            punkt(p, x + 15, y - hoeheText / 2.0, 30, kurvenfarbe(k + 1));
            text(c, x + 50, y, eintraege[k].left(zeichen), 2, false);
        }
    }

    // Curves.
    bool yAchseGezeichnet = false;
    for (int ki = 0; ki < kurven; ++ki) {
        const grafik::Kurve& k = d.kurven[ki];
        const statistik::Grundwerte g = statistik::Statistik(k.werte);
        // A curve without values is skipped, but the others are still drawn.
        if (g.anzahl == 0 || g.maximum < g.minimum) {
            sag(QStringLiteral("Daten sind nicht vorhanden ! Keine grafische Darstellung möglich."));
            continue;
        }
        // The fixed 1 … 7 weather scale applies only to a single curve of parameter 1 while the
        // weather page is shown.
        const Skala s = skala(g.minimum, g.maximum, einzeln && k.index == 1 && o.wetterSeite);
        // Zero range arises only for a non-negative curve whose maximum is 0, i.e. every value
        // zero.
        if (s.bereich == 0) {
            sag(QStringLiteral("Alle Werte sind Null ! Keine Anzeige möglich.\r\n"
                               "Wählen Sie einen anderen Monat in der Auswahl-Box (oben links)."));
            continue;
        }
        // NaN or infinite figures, or a range above 1e15, would give unusable coordinates; the
        // curve is skipped.
        if (!(s.bereich > 0) || !std::isfinite(s.faktor) || s.bereich > 1e15) {
            sag(QStringLiteral("Überlauf ? Werte können nicht dargestellt werden !"));
            continue;
        }
        auto y = [&](double v) { return unten + hoehe(s, v); };

        // Y axis of the first drawable curve (the others share the plot, not the scale).
        if (!yAchseGezeichnet) {
            yAchseGezeichnet = true;
            const double oberkante = unten + kPlotHoehe;
            // Ticks from 0 upwards in steps until the curve's maximum or the top of the plot; the
            // counter of 1000 bounds the loop.
            for (int i = 0;; ++i) {
                const double v = i * s.schritt;
                if (v > s.maximum || y(v) > oberkante || i > 1000)
                    break;
                p.setPen(gitter);
                if (o.skalaEin)
                    p.drawLine(QPointF(links, y(v)), QPointF(xEnde, y(v)));
                else
                    p.drawLine(QPointF(links - 20, y(v)), QPointF(links + 20, y(v)));
                text(c, links - 30, y(v) - 15, zahl(v, s.schritt < 1 ? 1 : 0), 1, true);
            }
            // Negative ticks go down to one step below the minimum, but never below the plot's
            // bottom.
            for (int i = 1;; ++i) {
                const double v = -i * s.schritt;
                if (v < s.minimum - s.schritt || y(v) < unten || i > 1000)
                    break;
                p.setPen(gitter);
                if (o.skalaEin)
                    p.drawLine(QPointF(links, y(v)), QPointF(xEnde, y(v)));
                else
                    p.drawLine(QPointF(links - 20, y(v)), QPointF(links + 20, y(v)));
                text(c, links - 30, y(v) - 15, zahl(v, 0), 1, true);
            }
            // nullLage exceeds 100 only for a negative minimum; zero then lies inside the plot and
            // gets a bold line.
            if (s.nullLage > 100) {
                p.setPen(QPen(Qt::black, 4));
                p.drawLine(QPointF(links, y(0)), QPointF(xEnde, y(0)));
                text(c, links - 30, y(0) - 15, QStringLiteral("0"), 1, true, true);
            }
        }

        const int vorhanden = g.anzahl;
        const int fehlend = n - vorhanden;
        const double ps = o.punktstaerke;
        const QColor eigene = kurvenfarbe(ki + 1);
        // A single curve colours each day by its weather key (0 for a day outside the vector);
        // several curves keep one colour each.
        auto farbeAm = [&](int tag) { return einzeln ? punktfarbe(d.wetter.value(tag - 1)) : eigene; };

        // Lines first, so the points lie on top of them.
        if (o.linien) {
            // A third of the point strength in whole units, e.g. 10 gives 3; 2 gives 0, which Qt
            // draws as a one-pixel cosmetic line.
            const double lb = static_cast<int>(o.punktstaerke) / 3;
            QPointF vorher;
            bool hatVorher = false;
            for (int tag = 1; tag <= n; ++tag) {
                // Missing days are skipped without breaking the line, so it joins the values on
                // either side of a gap.
                const double v = k.werte.value(tag - 1, kMissing);
                if (v == kMissing)
                    continue;
                const QPointF pt(xTag(tag), y(v));
                if (hatVorher) {
                    // Under 365 values the connecting lines are black; otherwise each segment
                    // takes the colour of its end day.
                    p.setPen(QPen(vorhanden < 365 ? QColor(Qt::black) : farbeAm(tag), lb, Qt::SolidLine, Qt::RoundCap));
                    p.drawLine(vorher, pt);
                }
                vorher = pt;
                hatVorher = true;
            }
        }
        for (int tag = 1; tag <= n; ++tag) {
            const double v = k.werte.value(tag - 1, kMissing);
            if (v == kMissing) {
                double b;
                // Missing days are marked red at height zero. With several curves the width is 0.
                // A single curve uses the point strength when lines are drawn; without lines it
                // uses half the strength when more than 29 days are missing and double otherwise,
                // e.g. strength 10 with 40 gaps gives 5.
                if (!einzeln)
                    b = 0;
                else if (o.linien)
                    b = ps;
                else
                    b = fehlend > 29 ? ps / 2 : ps * 2;
                punkt(p, xTag(tag), y(0), b, Qt::red);
                continue;
            }
            // With lines and fewer than 180 values the points are doubled so they stand out from
            // the lines.
            const double b = (o.linien && vorhanden < 180) ? 2 * ps : ps;
            punkt(p, xTag(tag), y(v), b, farbeAm(tag));
        }
    }
}

} // namespace einzelgrafik
