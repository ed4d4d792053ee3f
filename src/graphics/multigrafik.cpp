/*
 * Lays out and draws the multi graphic. baender() splits the page into stacked bands. skalieren()
 * turns each band's minimum and maximum into a factor and a zero position. zeichnen() draws, for
 * each band, the head, the x axis, the ticks, the zero line and the curve. summenhaeufigkeit()
 * fills the per-curve tables of a Bild, which zeichnen() then draws instead of the day values. The
 * Skalenzustand is read and written: with the standard scale, each band that gets ticks stores its
 * lower limit, step and mode there; with a user scale, every band uses the stored values.
 */
#include "graphics/multigrafik.h"

#include "model/dayrecord.h"
#include "model/helpers.h"
#include "output/pagewriter.h"

#include <QPen>
#include <cmath>

namespace multigrafik {

namespace {

int rund(double v)
{
    return static_cast<int>(std::lround(v));
}

// Uses the window's slot font when the canvas has one for the slot. Otherwise the height is the
// canvas font size times 80 divided by the slot's divisor: size 12 in slot 3 gives 12*80/10 = 96.
// Even slots are bold italic, and slots outside 1…6 are clamped.
void text(PageCanvas& c, double x, double y, const QString& t, int ausrichtung, const QColor& farbe, int slot)
{
    // Slot fonts of the window; a canvas without table draws with the same heights.
    if (c.slotTable() && c.slotTable()->has(slot)) {
        New_Textausgabe(c, x, y, t, ausrichtung, colorRefFrom(farbe), slot);
        return;
    }
    static const int teiler[] = {11, 11, 10, 10, 9, 9};
    const int s = std::clamp(slot, 1, 6);
    const int h = std::max(1, c.fontSize()) * 80 / teiler[s - 1];
    const QFont f = c.deviceFont(c.faceName(), h, (s % 2 == 0) ? (FontStyle::Bold | FontStyle::Italic) : 0);
    c.drawTextAt(x, y, t, f, ausrichtung, farbe);
}

} // namespace

QString zahl2(double v)
{
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Rounded value times faktor minus nullLage, so value 0 lands at -nullLage.
int Band::y(double v) const
{
    return rund(v * faktor - nullLage);
}

// Integer height (H − 200 − 100 n) / n, first band at 100 and 100 between bands. For example, H =
// 2970 and n = 3 give 823, so the bands are 100–923, 1023–1846 and 1946–2769. An n below 1 gives
// an empty list.
QList<Band> baender(int n, int W, int H)
{
    QList<Band> r;
    if (n < 1)
        return r;
    const int h = (H - 200 - 100 * n) / n;
    int oben = 100;
    for (int i = 0; i < n; ++i) {
        Band b;
        b.links = 100;
        b.rechts = W - 200;
        b.oben = oben;
        b.unten = oben + h;
        oben = b.unten + 100;
        r << b;
    }
    return r;
}

// Overrides apply in this order. Self-defined limits are used only when both are finite and the
// data lies within them. Cumulative mode then forces 0…100. A user scale then replaces the lower
// limit and the mode, but not the upper limit.
void skalieren(Band& b, const GraphicSetting& setting, bool summenModus, const Skalenzustand& z)
{
    const int h = b.unten - b.oben;
    double mn = b.minimum;
    double mx = b.maximum;
    int modus = setting.mode < 0 ? 0 : setting.mode;
    if (modus == 2 && std::isfinite(setting.lower) && std::isfinite(setting.upper) && mn >= setting.lower &&
        mx <= setting.upper) {
        mn = setting.lower;
        mx = setting.upper;
    }
    if (summenModus) {
        mn = 0;
        mx = 100;
    }
    if (!z.standard) {
        mn = z.untereGrenze;
        modus = z.modus;
    }
    double spanne = mx - mn;
    // A flat series is scaled from zero: all 5 gives 0…5, all −3 gives −3…0, and all 0 gives 0…1.
    if (spanne == 0) {
        if (mx > 0)
            mn = 0;
        else if (mx != 0)
            mx = 0;
        else
            mx = 1;
        spanne = mx - mn;
    }
    // Mode 0 with all values positive scales from zero, so the span is the maximum itself.
    if (modus == 0 && mn > 0)
        spanne = mx;
    // A user lower limit above the maximum gives a negative span: the band shows the same range
    // upside up.
    spanne = std::fabs(spanne);
    // Modes 0 and 1 get 10 % headroom; self-defined limits and cumulative mode do not.
    if (!summenModus && modus < 2)
        spanne *= 1.1;
    if (!(spanne > 0) || !std::isfinite(spanne))
        spanne = 1;
    b.minimum = mn;
    b.maximum = mx;
    b.spanne = spanne;
    b.modus = modus;
    b.faktor = h / spanne;
    if (summenModus) {
        b.nullLage = b.unten;
    } else {
        // For mode 0 with positive data, zero sits at the band's bottom. Otherwise nullLage is
        // shifted by mn·faktor so that mn lands on the bottom edge. Either way it is then lifted
        // by 5 % of the span.
        int nl = b.unten;
        if (mn <= 0 || modus != 0)
            nl = b.unten + rund(mn * b.faktor);
        nl -= rund(spanne * 0.05 * b.faktor);
        b.nullLage = nl;
    }
}

// Tables and kept head figures are rebuilt in curve order, so index i of tabellen and of gemerkt
// belongs to curve i.
void summenhaeufigkeit(Bild& b, int intervalle, double grenze)
{
    b.summenModus = true;
    b.intervalle = intervalle;
    b.grenze = grenze;
    b.tabellen.clear();
    b.gemerkt.clear();
    for (const grafik::Kurve& k : b.daten.kurven) {
        b.tabellen << statistik::SumHauf(k.werte, intervalle, grenze);
        b.gemerkt << b.tabellen.last().basis;
    }
}

void zeichnen(PageCanvas& c, const Bild& b, Skalenzustand& z)
{
    QPainter& p = c.painter();
    const int W = rund(c.paper().widthMm * 10);
    const int H = rund(c.paper().heightMm * 10);
    c.fillPage(Qt::white);
    // At most grafik::kMaxKurven curves get a band; the page size is the paper size converted from
    // mm to 0.1 mm.
    const int n = std::min<int>(b.daten.kurven.size(), grafik::kMaxKurven);
    const QList<Band> rahmen = baender(n, W, H);

    // Foot line.
    p.fillRect(QRectF(QPointF(100, -(H - 100)), QPointF(W - 100, -H)).normalized(), Qt::white);
    text(c, 150, -(H - 100), QStringLiteral("Kläranlage ") + b.anlage, 0, Qt::black, 6);
    text(c, 950, -(H - 100), QStringLiteral("Daten von : ") + b.daten.titel(), 0, Qt::black, 6);
    if (b.summenModus)
        text(c, 1750, -(H - 100), QStringLiteral("Summenhäufigkeit : Y-Skala in %"), 0, Qt::black, 6);

    // Month labels are used only outside cumulative mode, which keeps its interval labels even for
    // a year.
    const bool jahr = b.daten.jahresModus() && !b.summenModus;
    const int tage = b.daten.tage();
    for (int i = 0; i < n; ++i) {
        const grafik::Kurve& k = b.daten.kurven[i];
        Band band = rahmen[i];
        const int t = band.oben, u = band.unten, l = band.links, r = band.rechts;
        const int h = u - t;

        // The values drawn and the band head.
        QVector<double> werte;
        QStringList xTexte;
        statistik::Grundwerte kopf;
        // A curve without a table falls back to its day values and their own head figures.
        if (b.summenModus && i < b.tabellen.size()) {
            const statistik::SummenTabelle& tab = b.tabellen[i];
            werte = tab.prozent;
            for (double g : tab.obergrenze)
                xTexte << QString::number(g, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
            kopf = b.gemerkt.value(i);
        } else {
            werte = k.werte;
            kopf = statistik::Statistik(werte);
            if (!jahr)
                for (int d = 1; d <= werte.size(); ++d)
                    xTexte << QString::number(d);
        }

        p.setPen(QPen(Qt::blue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(l, -t), QPointF(r, -u)));
        text(c, l + 50, -t, QStringLiteral("%1 [%2]").arg(k.name, k.einheit), 0, Qt::black, 4);
        const QString anzahl = b.summenModus ? zahl2(kopf.anzahl) : QString::number(kopf.anzahl);
        if (kopf.anzahl > 0) {
            text(c, l + 750, -t, QStringLiteral("Min.=") + zahl2(kopf.minimum), 0, Qt::blue, 3);
            text(c, l + 1050, -t, QStringLiteral("Max.=") + zahl2(kopf.maximum), 0, Qt::blue, 3);
            text(c, l + 1350, -t, QStringLiteral("Mittel=") + zahl2(kopf.mittel), 0, Qt::blue, 3);
        }
        text(c, l + 1650, -t, QStringLiteral("Anzahl=") + anzahl, 0, Qt::blue, 3);

        // X axis.
        p.setPen(QPen(Qt::black, 0));
        const double breite = r - l - 100;
        if (jahr) {
            // Ticks fall on 13 month boundaries, with each name centred between two of them.
            const double s = breite / 12.0;
            for (int m = 0; m <= 12; ++m) {
                const int x = rund(l + 50 + m * s);
                p.drawLine(QPointF(x, -u), QPointF(x, -(u + 10)));
                if (m < 12)
                    text(c, rund(l + 50 + m * s + s / 2), -(u + 50), helpers::monthName(m + 1), 2, Qt::black, 1);
            }
        } else if (!xTexte.isEmpty()) {
            const int m = static_cast<int>(xTexte.size());
            const double s = m > 1 ? breite / (m - 1) : 0.0;
            for (int j = 0; j < m; ++j) {
                const int x = rund(l + 50 + j * s);
                p.drawLine(QPointF(x, -u), QPointF(x, -(u + 10)));
                text(c, x, -(u + 50), xTexte[j], 2, Qt::black, 1);
            }
        }

        // Scale.
        if (kopf.anzahl == 0 && !b.summenModus) {
            continue; // no value at all: the frame and the head say so
        }
        // The head figures become the band's range before skalieren() applies the settings.
        band.minimum = b.summenModus ? 0.0 : kopf.minimum;
        band.maximum = b.summenModus ? 100.0 : kopf.maximum;
        skalieren(band, k.skala, b.summenModus, z);

        // Y ticks.
        int T;
        if (b.summenModus) {
            // Ten ticks per band, or five when there are six or more bands. The spacing is stored
            // in z: a band height of 823 gives 82.
            T = n >= 6 ? 5 : 10;
            z.tickAbstand = h / T;
        } else {
            T = z.tickAbstand > 0 ? h / z.tickAbstand : 0;
        }
        if (T >= 1) {
            // The step is the span per tick, rounded down above 1: span 110 with 16 ticks gives
            // 6.875, which becomes 6.
            double d = band.spanne / T;
            if (d > 1)
                d = std::floor(d);
            // Self-defined limits come with their own step; a step too fine for the band (over
            // 200 ticks) would only paint it grey.
            const double eigenerSchritt = k.skala.step;
            if (!b.summenModus && band.modus == 2 && eigenerSchritt > 0 && std::isfinite(eigenerSchritt)
                && band.spanne / eigenerSchritt <= 200)
                d = eigenerSchritt;
            double erster = d;
            // The standard scale starts its ticks at d and records the band's values in z. A user
            // scale starts at 0 with the stored step.
            if (z.standard) {
                z.untereGrenze = band.minimum;
                z.schritt = d;
                z.modus = band.modus;
            } else {
                erster = 0;
                d = z.schritt;
            }
            if (d > 0 && std::isfinite(d)) {
                // The values at the band's top and bottom edges bound the ticks; only those inside
                // are drawn, so a far-off first tick value costs nothing.
                const double vOben = (-t + band.nullLage) / band.faktor;
                const double vUnten = (-u + band.nullLage) / band.faktor;
                const double vMin = std::min(vOben, vUnten), vMax = std::max(vOben, vUnten);
                auto tick = [&](double v) {
                    const int y = band.y(v);
                    if (y < -t && y > -u) {
                        p.setPen(QPen(QColor(192, 192, 192), 0));
                        p.drawLine(QPointF(l, y), QPointF(r, y));
                        text(c, r + 30, y - 20, zahl2(v), 0, QColor(128, 128, 128), 1);
                    }
                };
                // Ticks run upward from erster while the maximum is positive and downward while
                // the minimum is negative. kStart jumps straight to the first tick in range, and
                // at most 2000 ticks are tried in each direction.
                const bool aufwaerts = b.summenModus || band.maximum > 0;
                const bool abwaerts = !b.summenModus && band.minimum < 0;
                if (aufwaerts) {
                    const double kStart = std::max(0.0, std::ceil((vMin - erster) / d));
                    for (double kk = kStart; erster + kk * d <= vMax && kk - kStart < 2000; kk += 1)
                        tick(erster + kk * d);
                }
                if (abwaerts) {
                    const double kStart = std::max(0.0, std::ceil((erster - vMax) / d));
                    for (double kk = kStart; erster - kk * d >= vMin && kk - kStart < 2000; kk += 1)
                        tick(erster - kk * d);
                }
            }
        }

        // Zero line.
        if (t < band.nullLage && band.nullLage < u) {
            p.setPen(QPen(QColor(0, 128, 0), 4));
            p.drawLine(QPointF(l - 10, -band.nullLage), QPointF(r, -band.nullLage));
            text(c, l - 50, -(band.nullLage + 20), QStringLiteral("0.0"), 0, QColor(0, 128, 0), 1);
        }

        // Values.
        const int m = static_cast<int>(werte.size());
        const double s = m > 1 ? breite / (m - 1) : 0.0;
        // Weather colours are used only when every day has a value.
        const bool alleSchwarz = b.summenModus || kopf.anzahl < tage;
        QPointF vorher;
        bool hatVorher = false;
        p.setBrush(Qt::NoBrush);
        for (int j = 0; j < m; ++j) {
            const double v = werte[j];
            // Skipped values do not break the line: the next drawn point joins the last one, and
            // only the first drawn point is a dot.
            if (v == kMissing || !std::isfinite(v) || v < band.minimum)
                continue;
            const QPointF pt(rund(l + 50 + j * s), band.y(v));
            QColor farbe = Qt::black;
            if (!alleSchwarz)
                farbe = statistik::regenwetter(b.daten.wetter.value(j)) ? QColor(Qt::blue) : QColor(0, 255, 0);
            QPen pen(farbe, 4, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            if (hatVorher)
                p.drawLine(vorher, pt);
            else
                p.drawPoint(pt);
            vorher = pt;
            hatVorher = true;
        }

        // Scale-end marks.
        p.setPen(QPen(Qt::blue, 4));
        const int yMax = band.y(band.maximum);
        p.drawLine(QPointF(r - 10, yMax), QPointF(r + 10, yMax));
        const int yMin = band.y(band.minimum);
        // The minimum mark is drawn only when it lies at least 101 below the maximum mark.
        if (yMax - yMin >= 101)
            p.drawLine(QPointF(r - 10, yMin), QPointF(r + 10, yMin));
    }
}

} // namespace multigrafik
