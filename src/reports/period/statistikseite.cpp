/*
 * Draws one page of the period statistics table and works out which rows fall onto each screen or
 * printed page. Statistik_anzeigen formats the cells of every row of a StatistikErgebnis and sizes
 * the columns from all of them. It then writes the title, the optional printed head, the weather
 * counts and the grouped rows from ersteZeile on. statistikBildseite and statistikDruckseiten only
 * do arithmetic on row counts, so a caller uses them to choose the ersteZeile and anzahl it passes
 * to Statistik_anzeigen.
 */
#include "reports/period/statistikseite.h"

#include "model/catalogue.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"

namespace {
// Day, month and year joined by dots without zero padding, for the title line.
QString datum(QDate d) { return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year()); }
} // namespace

// Page numbers below 1 count as page 1, and pages past the end repeat the last page. Example: 45
// rows at 20 per screen, page 3, gives rows 41…60. That is cut to 45, and the start moves back to
// 26, so the page still shows 20 rows. With no rows the result is {1, 0}, an empty range.
std::pair<int, int> statistikBildseite(int seite, int zeilen, int bildzeilen)
{
    bildzeilen = std::max(bildzeilen, 1);
    seite = std::max(seite, 1);
    int erste = bildzeilen * (seite - 1) + 1;
    int letzte = seite * bildzeilen;
    if (letzte > zeilen) {
        letzte = zeilen;
        erste = std::max(zeilen - bildzeilen + 1, 1);
    }
    return {erste, letzte};
}

// Example: 45 rows at 20 per page give (45 + 19) / 20 = 3 pages; zero or negative rows give 0
// pages.
int statistikDruckseiten(int zeilen, int druckzeilen)
{
    druckzeilen = std::max(druckzeilen, 1);
    return (std::max(zeilen, 0) + druckzeilen - 1) / druckzeilen;
}

QString Statistik_anzeigen(PageCanvas& canvas, const StatistikErgebnis& e, const ParameterCatalogue& catalogue,
                           int ersteZeile, int anzahl, const StatistikSeitenKopf& kopf)
{
    // Both messages come back before anything is drawn, so the caller shows the text in place of a
    // page.
    if (e.zeilen.isEmpty())
        return QStringLiteral("Sie haben keine Parameter ausgewählt !");
    if (ersteZeile < 1 || ersteZeile > e.zeilen.size())
        return QStringLiteral("Statistik : Fehler 1 !");
    const int fs = canvas.fontSize();
    const int zeile = fs * 8;
    // The canvas y axis points up, so each following line is placed by subtracting; the printed
    // layout starts 100 units lower than the screen one.
    double y = kopf.drucken ? -200 : -100;
    using namespace FontStyle;

    DC_Textausgabe(canvas, 500, y,
                   QStringLiteral("Statistik für den Zeitraum vom %1 bis %2").arg(datum(e.von), datum(e.bis)), fs * 10,
                   false, 0, Bold);
    y -= 2 * zeile;
    if (kopf.drucken) {
        DC_Textausgabe(canvas, 120, y, kopf.anlagenZeile, fs * 32 / 3, false, 0, Italic);
        const QString s = kopf.seiten > 0 ? QStringLiteral("Seite %1 von %2").arg(kopf.seite).arg(kopf.seiten)
                                          : QStringLiteral("Seite %1").arg(kopf.seite);
        DC_Textausgabe(canvas, 1900, y, s, zeile, true, 0, Bold);
        y -= 2 * zeile;
    }
    // The weather counts appear only on the page whose first row is row 1.
    if (ersteZeile == 1 && e.wetterGewaehlt) {
        DC_Textausgabe(canvas, 120, y, QStringLiteral("Wetter"), zeile, false, 0, Bold);
        y -= zeile;
        DC_Textausgabe(canvas, 200, y, QStringLiteral("Zahl der Tage mit Wetter 1..2 : %1").arg(e.trockenTage), zeile,
                       false, 0, 0);
        y -= zeile;
        DC_Textausgabe(canvas, 200, y, QStringLiteral("Zahl der Tage mit Wetter 3..7 : %1").arg(e.nasseTage), zeile,
                       false, 0, 0);
        y -= 2 * zeile;
    }
    // Column widths follow the widest figure of the whole result, so every page lines up and a
    // meter reading of seven digits with decimals keeps clear of its neighbours. The name takes
    // what is left and is cut inside its column; when even that is too narrow the table shrinks.
    const QStringList titel = statistikSpaltentitel(kopf.grenze);
    QList<QStringList> alleZellen;
    alleZellen.reserve(e.zeilen.size());
    for (const StatZeile& z : e.zeilen)
        alleZellen.append(statistikZellen(e.werte[z.index], catalogue, z.index));
    // Measures each of the seven columns as the widest of its bold title and that column's trimmed
    // cell over every row, at text height hoehe. It also measures the widest unit, and takes the
    // width of three digits as the gap between columns.
    auto breiten = [&](int hoehe, QList<double>& spalten, double& einheit, double& abstand) {
        spalten.clear();
        for (int i = 0; i < 7; ++i) {
            double b = DC_Textbreite(canvas, titel[i], hoehe, Bold);
            for (const QStringList& zellen : alleZellen)
                b = std::max(b, DC_Textbreite(canvas, zellen[i].trimmed(), hoehe, 0));
            spalten.append(b);
        }
        einheit = 0.0;
        for (const StatZeile& z : e.zeilen)
            einheit = std::max(einheit, DC_Textbreite(canvas, catalogue.byIndex(z.index).unit.trimmed(), hoehe, 0));
        abstand = DC_Textbreite(canvas, QStringLiteral("000"), hoehe, 0);
    };
    const double rechts = canvas.logicalPage().right() - 100;
    const double nameLinks = 220;
    int hoehe = zeile;
    QList<double> spalten;
    double einheit = 0, abstand = 0;
    breiten(hoehe, spalten, einheit, abstand);
    auto bedarf = [&] {
        double b = einheit + abstand;
        for (double w : spalten)
            b += w + abstand;
        return b;
    };
    const double minName = 10.0 * zeile; // about twenty characters of a name
    // Shrinks the text when the names would get less than minName. Example: zeile 64 gives minName
    // 640; with nameLinks 220, a needed width of 2200 and a right edge at 2700, k = 2480 / 2840 ≈
    // 0.87 and the height drops to 55. k never goes below 0.5.
    if (nameLinks + minName + bedarf() > rechts) {
        const double k = std::max(0.5, (rechts - nameLinks) / (minName + bedarf()));
        hoehe = std::max(1, int(zeile * k));
        breiten(hoehe, spalten, einheit, abstand);
    }
    // Right edges of the seven columns, from the right margin leftwards.
    double rand[7];
    double x = rechts;
    for (int i = 6; i >= 0; --i) {
        rand[i] = x;
        x -= spalten[i] + abstand;
    }
    const double einheitLinks = x - einheit;
    const double nameBreite = einheitLinks - abstand - nameLinks;

    for (int i = 0; i < 7; ++i)
        DC_Textausgabe(canvas, rand[i], y, titel[i], hoehe, true, 0, Bold);
    // The line spacing stays at zeile even when the text height was reduced.
    y -= zeile;

    // A negative count draws no rows, and the end is clamped to the last row of the result.
    const int letzte = std::min<int>(ersteZeile + std::max(anzahl, 0) - 1, e.zeilen.size());
    // Reset on every call, so a page that starts inside a group repeats that group's heading.
    int vorige = -1;
    for (int r = ersteZeile; r <= letzte; ++r) {
        const StatZeile& z = e.zeilen[r - 1];
        if (z.gruppe != vorige) {
            DC_TextausgabeIn(canvas, 120, y, catalogue.groupName(z.gruppe).trimmed(), hoehe, false, 0, Bold,
                             rechts - 120);
            y -= zeile;
            vorige = z.gruppe;
        }
        const ParameterDef& def = catalogue.byIndex(z.index);
        DC_TextausgabeIn(canvas, nameLinks, y, def.name.trimmed(), hoehe, false, 0, 0, nameBreite);
        DC_Textausgabe(canvas, einheitLinks, y, def.unit.trimmed(), hoehe, false, 0, 0);
        const QStringList& zellen = alleZellen[r - 1];
        for (int i = 0; i < 7; ++i)
            DC_Textausgabe(canvas, rand[i], y, zellen[i], hoehe, true, 0, 0);
        y -= zeile;
    }
    return QString();
}
