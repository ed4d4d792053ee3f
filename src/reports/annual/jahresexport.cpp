/*
 * Lays out the annual table as a 32-row grid for export and builds the export file name. Rows 0–3
 * hold the header, row 4 the units, rows 5–16 the months, rows 17–20 statistics, year, previous
 * year and difference, rows 21–23 the footnotes, and rows from 25 the optional effluent table.
 * Parameter columns start at kErsteSpalte, with labels in column 2.
 */
#include "reports/annual/jahresexport.h"

#include "model/helpers.h"

namespace jahresexport {

Grid gridBauen(const JahresTabelle& t, const JahresKopf& kopf)
{
    const int c = static_cast<int>(t.spalten.size());
    // The width is the larger of c + 7 and kErsteSpalte + 7, so the seven effluent columns from
    // kErsteSpalte always fit.
    Grid g(32, std::max(c + 7, kErsteSpalte + 7));
    g.setCell(0, 0, QStringLiteral("Jahresbericht für %1").arg(t.jahr));
    g.setCell(1, 0, kopf.anlagenzeile);
    g.setCell(2, 0, kopf.abgabe);
    g.setCell(3, 0, kopf.einwohner);
    g.setCell(1, 2, QStringLiteral("Bezeichnung :"));
    g.setCell(4, 2, QStringLiteral("Einheiten :"));
    for (int m = 1; m <= t.letzterMonat; ++m)
        g.setCell(4 + m, 2, helpers::monthName(m) + QStringLiteral(" :"));
    g.setCell(17, 2, QStringLiteral("Statistik :"));
    if (t.letzterMonat > 0)
        g.setCell(19, 2, QStringLiteral("Werte %1 :").arg(t.jahr - 1, 4));
    g.setCell(20, 2, QStringLiteral("Differenz :"));
    for (int k = 0; k < c; ++k) {
        const JahresSpalte& s = t.spalten[k];
        const int col = kErsteSpalte + k;
        g.setCell(1, col, s.def.heading1);
        g.setCell(2, col, s.def.heading2);
        g.setCell(3, col, s.def.heading3);
        g.setCell(4, col, s.def.unit);
        // At most 12 month cells are written per column, whatever the column holds.
        for (int m = 0; m < s.monate.size() && m < 12; ++m)
            g.setCell(5 + m, col, s.monate[m].trimmed());
        g.setCell(17, col, s.artText.trimmed());
        g.setCell(18, col, s.jahr.trimmed());
        g.setCell(19, col, s.vorjahr.trimmed());
        g.setCell(20, col, s.differenz.trimmed());
    }
    g.setCell(21, 0, jahresbericht::kFussnote1);
    g.setCell(22, 0, jahresbericht::kFussnote2);
    g.setCell(23, 0, jahresbericht::kFussnote3);
    if (t.ablaufTabelle) {
        g.setCell(25, 1, QStringLiteral("Wichtige Ablaufwerte :"));
        for (int k = 0; k < 7; ++k)
            g.setCell(25, kErsteSpalte + k, t.ablaufKoepfe[k]);
        for (int r = 0; r < t.ablauf.size(); ++r) {
            g.setCell(26 + r, 1, t.ablauf[r].label);
            for (int k = 0; k < 7; ++k)
                g.setCell(26 + r, kErsteSpalte + k, t.ablauf[r].zellen[k]);
        }
    }
    return g;
}

// A slash is added only to a non-empty directory that lacks one, so an empty directory gives the
// bare name, e.g. JAHRESBERICHT_2024.XLS.
QString dateiname(const QString& exportverzeichnis, int jahr)
{
    QString dir = exportverzeichnis;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("JAHRESBERICHT_%1.XLS").arg(jahr);
}

} // namespace jahresexport
