/*
 * Reads the annual report's layout settings and draws one report page onto a canvas from the texts
 * already built in the annual table. seitenzahl and spaltenbereich split the column list into
 * pages, and schriftenBauen fills the font slot table the drawing expects. seiteZeichnen then
 * walks a pen down the page: header lines (printing only), headings, month rows and statistics,
 * then the signatures and footnotes on page 1 and the effluent table on page 2. Every text goes
 * through the Stift helper, which picks the print or the screen font slot.
 */
#include "reports/annual/jahresseite.h"

#include "model/helpers.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"

#include <cmath>

JahresFormat JahresFormat::lesen(const IniFile& tarolog)
{
    JahresFormat f;
    const QString s = QStringLiteral("Jahresbericht");
    // Each integer is clamped, so an entry of 0 or 500 becomes 1 or 200 (or 100 for the two
    // sizes); a missing key keeps the struct's default.
    f.druckspalten = std::clamp(tarolog.readInteger(s, QStringLiteral("Druckspalten"), f.druckspalten), 1, 200);
    f.bildspalten = std::clamp(tarolog.readInteger(s, QStringLiteral("Bildspalten"), f.bildspalten), 1, 200);
    f.druckgroesse = std::clamp(tarolog.readInteger(s, QStringLiteral("Druckgroesse"), f.druckgroesse), 1, 100);
    f.schriftgroesse = std::clamp(tarolog.readInteger(s, QStringLiteral("Schriftgroesse"), f.schriftgroesse), 1, 100);
    const auto sk = numtext::parseDecimal(tarolog.readString(s, QStringLiteral("Skalierung"), QStringLiteral("1,0")));
    // The scale is read with a decimal comma; an unparsable, infinite, zero or negative value
    // falls back to 1.0, which keeps the divisions in bildschirmGroesse and the page layout
    // defined.
    f.skalierung = sk && std::isfinite(*sk) && *sk > 0.0 ? *sk : 1.0;
    return f;
}

int JahresFormat::bildschirmGroesse() const
{
    // Example: size 8 at scale 1.5 gives 5.33, rounded to 5; the result never drops below 1.
    return std::max(1, static_cast<int>(std::lround(schriftgroesse / skalierung)));
}

namespace jahresbericht {

int seitenzahl(int spalten, int proSeite)
{
    proSeite = std::max(1, proSeite);
    // Ceiling division: 20 columns at 13 per page gives (20 + 12) / 13 = 2 pages, and 0 columns
    // still gives 1 page.
    return std::max(1, (spalten + proSeite - 1) / proSeite);
}

std::pair<int, int> spaltenbereich(int seite, int proSeite, int spalten)
{
    proSeite = std::max(1, proSeite);
    int first = proSeite * (std::max(1, seite) - 1) + 1;
    int last = first + proSeite - 1;
    // Example: 20 columns at 13 per page: page 2 starts at 14 and would end at 26, so it is moved
    // back to 8 … 20 to stay full. With fewer columns than fit on a page, it starts at 1.
    if (last > spalten) {
        last = spalten;
        first = spalten < proSeite ? 1 : spalten + 1 - proSeite;
    }
    return {first, last};
}

void schriftenBauen(FontSlotTable& table, const QString& face, int canvasFontSize)
{
    table.clear();
    table.buildReportTable(face, canvasFontSize, 4, 8);
}

namespace {

// Centred in a field of n characters, as the fixed-width layout of the page expects.
QString zentriert(const QString& s, int n)
{
    if (s.size() >= n)
        return s;
    const int links = (n - static_cast<int>(s.size())) / 2;
    // An odd leftover goes to the right: "ab" in a field of 5 gets 1 space before and 2 after.
    return QString(links, QLatin1Char(' ')) + s + QString(n - s.size() - links, QLatin1Char(' '));
}

struct Stift {
    PageCanvas& c;
    bool druck;
    int zeilenhoehe;
    double y;
    void text(double x, const QString& s, int align, int slotDruck, int slotBild)
    {
        // Callers always pass both slots; printing uses the first, the screen the second.
        New_Textausgabe(c, x, y, s, align, 0, druck ? slotDruck : slotBild);
    }
    // y starts negative and only decreases, one line being the canvas font size × 8.
    void runter(double zeilen) { y -= zeilen * zeilenhoehe; }
};

} // namespace

void seiteZeichnen(PageCanvas& canvas, const JahresTabelle& t, const JahresKopf& kopf, const SeitenAuftrag& a)
{
    if (t.letzterMonat == 0)
        return;
    const bool druck = a.drucken;
    const double sk = a.skalierung > 0.0 ? a.skalierung : 1.0;
    // Printing uses fixed positions; the screen divides them by the scale, so scale 2 puts the
    // labels at 175 and narrows the columns to 135.
    const double xLabel = druck ? 350 : std::round(350 / sk);
    const double breite = druck ? 190 : std::round(270 / sk);
    const double xAnlage = druck ? 120 : std::round(120 / sk);
    Stift s{canvas, druck, canvas.fontSize() * 8, druck ? -200.0 : -100.0};

    const int n = static_cast<int>(t.spalten.size());
    auto [erste, letzte] = spaltenbereich(a.seite, a.spaltenProSeite, n);
    // A given first column overrides the page's own range; the page then runs for up to
    // spaltenProSeite columns from it, stopping at the last column, so it may be shorter than a
    // full page.
    if (a.ersteSpalte > 0 && a.ersteSpalte <= n) {
        erste = a.ersteSpalte;
        letzte = std::min(n, erste + std::max(1, a.spaltenProSeite) - 1);
    }
    // The first column on the page sits one column width right of the label position.
    const auto spaltenX = [&](int j) { return j * breite + xLabel; }; // j = 1 … on the page
    const auto jeSpalte = [&](const std::function<QString(const JahresSpalte&)>& f, int slotD, int slotB) {
        for (int k = erste; k <= letzte; ++k)
            s.text(spaltenX(k - erste + 1), f(t.spalten[k - 1]), 1, slotD, slotB);
    };

    if (druck) {
        s.text(1000, QStringLiteral("J a h r e s b e r i c h t   für  %1").arg(t.jahr), 0, 35, 35);
        s.runter(2);
        s.text(xAnlage, kopf.anlagenzeile, 0, 17, 27);
        if (a.gesamt <= 1)
            s.text(xAnlage + 2500, QStringLiteral("Seite %1").arg(a.seite), 0, 4, 14);
        else
            s.text(xAnlage + 2400, QStringLiteral("Seite %1 von %2").arg(a.seite).arg(a.gesamt), 0, 4, 14);
        s.runter(2);
        s.text(xAnlage, kopf.abgabe, 0, 17, 27);
        s.runter(2);
        if (!kopf.einwohner.isEmpty()) {
            s.text(xAnlage, kopf.einwohner, 0, 17, 27);
            s.runter(2);
        }
    }

    // An empty heading line shows as "-", centred in 10 characters.
    const auto kopfText = [](const QString& h) { return zentriert(h.isEmpty() ? QStringLiteral("-") : h, 10); };
    s.text(xLabel, QStringLiteral("Bezeichnung :"), 1, 1, 11);
    jeSpalte([&](const JahresSpalte& c) { return kopfText(c.def.heading1); }, 4, 14);
    s.runter(1);
    jeSpalte([&](const JahresSpalte& c) { return kopfText(c.def.heading2); }, 4, 14);
    s.runter(1);
    jeSpalte([&](const JahresSpalte& c) { return kopfText(c.def.heading3); }, 4, 14);
    s.runter(2);
    s.text(xLabel, QStringLiteral("Einheiten :"), 1, 1, 11);
    jeSpalte([&](const JahresSpalte& c) { return c.def.unit; }, 1, 11);
    s.runter(2);

    for (int m = 1; m <= t.letzterMonat; ++m) {
        s.text(xLabel, helpers::monthName(m) + QStringLiteral(" :"), 1, 4, 14);
        // A column holding fewer month texts than the current month row leaves that cell empty.
        jeSpalte([&](const JahresSpalte& c) { return m <= c.monate.size() ? c.monate[m - 1] : QString(); }, 1, 11);
        s.runter(1);
    }
    s.runter(1);
    s.text(xLabel, QStringLiteral("Statistik :"), 1, 4, 14);
    jeSpalte([&](const JahresSpalte& c) { return c.artText; }, 4, 14);
    s.runter(2);
    jeSpalte([&](const JahresSpalte& c) { return c.jahr; }, 1, 11);
    s.runter(2);
    // The label carries the year before t.jahr, padded to 4 characters.
    s.text(xLabel, QStringLiteral("Werte %1 :").arg(t.jahr - 1, 4), 1, 1, 11);
    jeSpalte([&](const JahresSpalte& c) { return c.vorjahr; }, 1, 11);
    s.runter(2);
    s.text(xLabel, QStringLiteral("Differenz :"), 1, 1, 11);
    jeSpalte([&](const JahresSpalte& c) { return c.differenz; }, 1, 11);
    s.runter(druck ? 3 : 1);

    // Signature lines are drawn only when printing, but the footnotes appear on page 1 of the
    // screen as well.
    if (a.seite == 1) {
        if (druck) {
            s.text(xAnlage,
                   QStringLiteral("Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis Seite %1.")
                       .arg(a.gesamt),
                   0, 16, 26);
            s.runter(3);
            for (int i = 0; i < kopf.unterzeichner.size(); ++i) {
                s.text(xAnlage,
                       QStringLiteral("%1, den ___________, %2 : ______________________").arg(kopf.klaerwerk, kopf.unterzeichner[i]),
                       0, 16, 26);
                // No gap follows the last signature line; the runter(4) below spaces the
                // footnotes.
                if (i + 1 < kopf.unterzeichner.size())
                    s.runter(2);
            }
        }
        s.runter(4);
        for (const QString& f : {kFussnote1, kFussnote2, kFussnote3}) {
            s.text(xAnlage, f, 0, 6, 16);
            s.runter(1);
        }
    }
    s.runter(druck ? 2 : 1);

    // Headings are centred in 10 characters and cells in 9; empty cells, such as the unused
    // exceedance cells, are skipped.
    if (a.seite == 2 && t.ablaufTabelle) {
        s.text(xLabel, QStringLiteral("Wichtige Ablaufwerte :"), 1, 1, 11);
        for (int k = 0; k < 7; ++k)
            s.text(spaltenX(k + 1), zentriert(t.ablaufKoepfe[k], 10), 1, 1, 11);
        s.runter(1);
        for (const AblaufZeile& z : t.ablauf) {
            s.text(xLabel, z.label, 1, 1, 11);
            for (int k = 0; k < 7; ++k)
                if (!z.zellen[k].isEmpty())
                    s.text(spaltenX(k + 1), zentriert(z.zellen[k], 9), 1, 1, 11);
            s.runter(1);
        }
    }

    s.runter(2);
    // Every page but the last points to the next one.
    if (a.seite < a.gesamt)
        s.text(xAnlage + 2200, QStringLiteral("Fortsetzung Seite %1 >>>").arg(a.seite + 1), 0, 4, 14);
}

} // namespace jahresbericht
