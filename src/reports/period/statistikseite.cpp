#include "reports/period/statistikseite.h"

#include "model/catalogue.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"

namespace {
QString datum(QDate d) { return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year()); }
} // namespace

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

int statistikDruckseiten(int zeilen, int druckzeilen)
{
    druckzeilen = std::max(druckzeilen, 1);
    return (std::max(zeilen, 0) + druckzeilen - 1) / druckzeilen;
}

QString Statistik_anzeigen(PageCanvas& canvas, const StatistikErgebnis& e, const ParameterCatalogue& catalogue,
                           int ersteZeile, int anzahl, const StatistikSeitenKopf& kopf)
{
    if (e.zeilen.isEmpty())
        return QStringLiteral("Sie haben keine Parameter ausgewählt !");
    if (ersteZeile < 1 || ersteZeile > e.zeilen.size())
        return QStringLiteral("Statistik : Fehler 1 !");
    const int fs = canvas.fontSize();
    const int zeile = fs * 8;
    const int spalte = kopf.drucken ? 150 : 200;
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
    const QStringList titel = statistikSpaltentitel(kopf.grenze);
    for (int i = 1; i <= 7; ++i)
        DC_Textausgabe(canvas, 800 + i * spalte, y, titel[i - 1], zeile, true, 0, Bold);
    y -= zeile;

    const int letzte = std::min<int>(ersteZeile + std::max(anzahl, 0) - 1, e.zeilen.size());
    int vorige = -1;
    for (int r = ersteZeile; r <= letzte; ++r) {
        const StatZeile& z = e.zeilen[r - 1];
        if (z.gruppe != vorige) {
            DC_Textausgabe(canvas, 120, y, catalogue.groupName(z.gruppe).trimmed(), zeile, false, 0, Bold);
            y -= zeile;
            vorige = z.gruppe;
        }
        const ParameterDef& def = catalogue.byIndex(z.index);
        DC_Textausgabe(canvas, 220, y, def.name.trimmed(), zeile, false, 0, 0);
        DC_Textausgabe(canvas, 750, y, def.unit.trimmed(), zeile, false, 0, 0);
        const QStringList zellen = statistikZellen(e.werte[z.index], catalogue, z.index);
        for (int i = 1; i <= 7; ++i)
            DC_Textausgabe(canvas, 800 + i * spalte, y, zellen[i - 1], zeile, true, 0, 0);
        y -= zeile;
    }
    return QString();
}
