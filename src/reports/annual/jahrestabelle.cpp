/*
 * Turns the year's evaluation into the display texts shared by the drawn page and the export.
 * JahresKopf::aus assembles the plant and signatory lines from the session's settings.
 * tabelleBauen formats each configured column's month values, year value, previous year and
 * difference with zahl, and then, for plants with evaluated months, builds the seven-column
 * effluent table with the stages from SBNB_Jahr. berichtErstellen runs the whole chain (column
 * list, inputs, evaluation, table) and stops at the first failure.
 */
#include "reports/annual/jahrestabelle.h"

#include "calc/stufen.h"
#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "serverlink/serverlink.h"

#include <algorithm>
#include <cmath>

JahresKopf JahresKopf::aus(Arbeitsstand& stand)
{
    JahresKopf k;
    const ServerSettings& s = stand.serverEinstellungen();
    const PlantValues& p = stand.anlagenwerte();
    const ServerLink& link = stand.link();
    QString teil;
    bool ok = false;
    // The plant id is read as a number from its sixth character on and used as a 1-based index
    // into the plant list; an unparsable or out-of-range value leaves the sub-plant name empty.
    const int n = link.plant().mid(5).toInt(&ok);
    const QStringList plants = link.plantList();
    if (ok && n >= 1 && n <= plants.size())
        teil = plants.at(n - 1);
    if (p.pumpstation)
        teil = QStringLiteral("Pumpwerk - ") + teil;
    k.klaerwerk = s.klaerwerk;
    k.anlagenzeile = QStringLiteral("%1 / %2 -- Teilanlage : %3").arg(s.klaerwerk, s.landkreis, teil);
    k.abgabe = QStringLiteral("Abgabe-Nr. %1").arg(p.abgabenummer);
    // Inhabitants are shown only from 1 upward after truncation; 0.7 or a non-finite value leaves
    // the line empty.
    if (std::isfinite(p.einwohner) && std::trunc(p.einwohner) >= 1)
        k.einwohner = QStringLiteral("Angeschlossene Einwohner ca. %1").arg(static_cast<qint64>(p.einwohner));
    k.unterzeichner << QStringLiteral("%1  - %2").arg(s.name1, s.unterzeichner1)
                    << QStringLiteral("%1  - %2").arg(s.name2, s.unterzeichner2);
    // Two signatory lines are always present; the third names the third signatory when one is set,
    // and the mayor otherwise.
    if (!s.name3.isEmpty())
        k.unterzeichner << QStringLiteral("%1  - %2").arg(s.name3, s.unterzeichner3);
    else
        k.unterzeichner << QStringLiteral("%1  - Bürgermeister").arg(s.buergermeister);
    return k;
}

namespace jahresbericht {

QString zahl(double v, int decimals)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    decimals = std::clamp(decimals, 0, 9);
    // Precision 10: a number with more whole digits than that goes to exponent notation.
    QString t = std::fabs(v) < 1e10 ? QString::number(v, 'f', decimals) : QString::number(v, 'E', 9);
    // Example: -0.004 at 2 decimals formats as "-0.00"; all its digits are zero, so the result is
    // "0,00".
    if (t.startsWith(QLatin1Char('-'))
        && std::all_of(t.begin() + 1, t.end(), [](QChar c) { return !c.isDigit() || c == QLatin1Char('0'); }))
        t.remove(0, 1); // a value rounded to zero prints without sign
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

namespace {

const QString kOhneWert = QStringLiteral("       0.00");

int dezimalen(const ParameterCatalogue& k, int index)
{
    // A parameter missing from the catalogue is shown with 0 decimals.
    return k.exists(index) ? k.byIndex(index).decimals : 0;
}

// A statistic of a slot by the column's kind. absentAsText: an absent maximum or minimum prints
// as the fixed empty-value text (month and year rows).
QString nachArt(const ParamStat& p, const QString& art, int d)
{
    if (art == QLatin1String("Ueb"))
        return zahl(p.exceedances, 0);
    if (art == QLatin1String("Sum"))
        return zahl(p.sum, d);
    if (art == QLatin1String("Mit"))
        return zahl(p.mean, d);
    if (art == QLatin1String("Anz"))
        return zahl(p.count, 0);
    if (art == QLatin1String("Max"))
        return p.maximum <= ParamStat::kNoMaximum ? kOhneWert : zahl(p.maximum, d);
    if (art == QLatin1String("Min"))
        return p.minimum >= ParamStat::kNoMinimum ? kOhneWert : zahl(p.minimum, d);
    // An unknown kind yields an empty text.
    return QString();
}

// The previous year's figure by kind: the empty markers and negative counts print as 0.
double vorjahrWert(const ParamStat& p, const QString& art)
{
    // Non-finite values and values at or below -99998 count as 0, so an empty sum, mean or maximum
    // prints 0 for the previous year.
    const auto wert = [](double v) { return std::isfinite(v) && v > -99998.0 ? v : 0.0; };
    if (art == QLatin1String("Ueb"))
        return std::max(0, p.exceedances);
    if (art == QLatin1String("Anz"))
        return std::max(0, p.count);
    if (art == QLatin1String("Sum"))
        return wert(p.sum);
    if (art == QLatin1String("Mit"))
        return wert(p.mean);
    if (art == QLatin1String("Max"))
        return wert(p.maximum);
    if (art == QLatin1String("Min"))
        return p.minimum >= ParamStat::kNoMinimum ? 0.0 : wert(p.minimum);
    return 0.0;
}

double jahrWert(const ParamStat& p, const QString& art)
{
    // An absent maximum or minimum is tested by its marker first, so the year value and the
    // difference both treat it as 0.
    if (art == QLatin1String("Max") && p.maximum <= ParamStat::kNoMaximum)
        return 0.0;
    if (art == QLatin1String("Min") && p.minimum >= ParamStat::kNoMinimum)
        return 0.0;
    return vorjahrWert(p, art);
}

int jahrDezimalen(int index, const QString& art, int d)
{
    // Slots 184 and 185 use fixed decimals whatever the kind; counts and exceedances are always
    // whole numbers.
    if (index == 184)
        return 0;
    if (index == 185)
        return 1;
    if (art == QLatin1String("Anz") || art == QLatin1String("Ueb"))
        return 0;
    return d;
}

} // namespace

JahresTabelle tabelleBauen(const JahresAuswertung& a, const QVector<AnnualColumnDef>& spalten,
                           const std::optional<YearStatistics>& vorjahr, const ParameterCatalogue& katalog,
                           const RoleIndices& rollen, const JahresGrenzen& grenzen, const IniFile& limits,
                           Prompt& prompt)
{
    JahresTabelle t;
    t.jahr = a.jahr;
    // A failed evaluation counts as no months, which skips all year values and the effluent table
    // and makes the page draw nothing.
    t.letzterMonat = a.fehlgeschlagen ? 0 : a.letzterMonat;
    t.pumpstation = a.pumpstation;
    const YearStatistics& y = a.summen;
    for (const AnnualColumnDef& def : spalten) {
        JahresSpalte s;
        s.def = def;
        const int i = def.index;
        const int d = dezimalen(katalog, i);
        // Months are capped both by the last evaluated month and by the months actually held.
        for (int m = 1; m <= t.letzterMonat && m <= a.monate.size(); ++m) {
            const MonthStatistics& ms = a.monate[m - 1];
            QString v;
            switch (i) {
            // Slots 181 to 186 take dedicated month figures instead of the slot statistics; every
            // other slot goes through nachArt with the column's kind.
            case 181: v = zahl(ms.twAnzahl, 0); break;
            case 182: v = zahl(ms.zulaufSumme, 0); break;
            case 183:
                v = zahl(ms.schmutzwasser, 0)
                    + (a.swAusMonatsbericht[m - 1] ? QStringLiteral(" *") : QStringLiteral(" ¹"));
                break;
            case 184: v = zahl(ms.maxTwZulauf, 0); break;
            case 185: v = zahl(a.fremdwasserMonat[m - 1], 1); break;
            case 186:
                // Example: 3100 over 31 days gives 100; a month whose maximum is below 0.1 shows
                // 0.
                v = zahl(ms.maxTwZulauf < 0.1 ? 0.0 : ms.schmutzwasser / helpers::daysInMonth(m, a.jahr), 0);
                break;
            default: v = nachArt(ms.stat.slot(i), def.kind, d);
            }
            s.monate << v;
        }
        s.artText = (i == 183 || i == 185) ? QStringLiteral(" ") : def.kind;
        const int jd = jahrDezimalen(i, def.kind, d);
        if (t.letzterMonat > 0) {
            const ParamStat& p = y.slot(i);
            const bool kennzahl = def.kind == QLatin1String("Max") || def.kind == QLatin1String("Min");
            // Max and Min (except 184 and 185) go through nachArt, so an absent extreme shows the
            // empty-value text; other kinds print the number from jahrWert with jd decimals.
            s.jahr = kennzahl && i != 184 && i != 185 ? nachArt(p, def.kind, jd) : zahl(jahrWert(p, def.kind), jd);
            if (i == 183)
                s.jahr += QStringLiteral(" ²");
            if (vorjahr) {
                const ParamStat& q = vorjahr->slot(i);
                s.vorjahr = zahl(vorjahrWert(q, def.kind), jd);
                // Example: a year sum of 120.5 against 100.0 at 1 decimal prints "20,5"; absent
                // markers on either side count as 0.
                s.differenz = zahl(jahrWert(p, def.kind) - vorjahrWert(q, def.kind), jd);
            }
        }
        t.spalten << s;
    }

    // Pump stations and years without evaluated months get no effluent table.
    if (a.pumpstation || t.letzterMonat == 0)
        return t;
    t.ablaufTabelle = true;
    t.ablaufKoepfe = {QStringLiteral("BSB"),   QStringLiteral("CSB"),   QStringLiteral("NH4-N"), QStringLiteral("NO3-N"),
                      QStringLiteral("NO2-N"), QStringLiteral("N-ges"), QStringLiteral("P-ges")};
    // Columns BSB, CSB, NH4-N, NO3-N, NO2-N, N-ges, P-ges from MesAbl1 … 5, 7, 6.
    const std::array<int, 7> rolle = {rollen.mesAbl[0], rollen.mesAbl[1], rollen.mesAbl[2], rollen.mesAbl[3],
                                      rollen.mesAbl[4], rollen.mesAbl[6], rollen.mesAbl[5]};
    // Role indices outside 1 … 249 count as unset, so their mean and exceedances print 0.
    const auto gesetzt = [](int r) { return r >= 1 && r <= 249; };
    const auto mittel = [&](int k) { return gesetzt(rolle[k]) ? y.slot(rolle[k]).mean : 0.0; };
    AblaufZeile mit{QStringLiteral("Mittelwerte <mg/l>"), {}};
    for (int k = 0; k < 7; ++k)
        mit.zellen[k] = zahl(mittel(k), 2);
    AblaufZeile ueb{QStringLiteral("Überschreitungen"), {}};
    // Exceedances fill only BSB, CSB, NH4-N, N-ges and P-ges; the NO3-N and NO2-N cells stay
    // empty.
    for (int k : {0, 1, 2, 5, 6})
        ueb.zellen[k] = zahl(gesetzt(rolle[k]) ? y.slot(rolle[k]).exceedances : 0, 0);
    // The means go in the order BSB, CSB, NH4-N, P-ges, N-ges. The sb stages fill the first three
    // columns and the nb stages N-ges and P-ges; sb[3] and nb[2] form the totals row.
    const StufenErgebnis st = stufen::SBNB_Jahr(limits, StufenWerte{mittel(0), mittel(1), mittel(2), mittel(6), mittel(5)}, prompt);
    AblaufZeile stufe{QStringLiteral("NB/SB-Stufe"), {}};
    stufe.zellen[0] = zahl(st.sb[0], 0);
    stufe.zellen[1] = zahl(st.sb[1], 0);
    stufe.zellen[2] = zahl(st.sb[2], 0);
    stufe.zellen[5] = zahl(st.nb[0], 0);
    stufe.zellen[6] = zahl(st.nb[1], 0);
    AblaufZeile gesamt{QStringLiteral("Gesamt NB/SB"), {}};
    gesamt.zellen[0] = zahl(st.sb[3], 0);
    gesamt.zellen[5] = zahl(st.nb[2], 0);
    AblaufZeile wirk{QStringLiteral("Wirkgrad    < % >"), {}};
    const int abbau1 = rollen.abbau[0];
    // The efficiency fills only the BSB cell, from the mean of the first abbau role with that
    // parameter's decimals, and shows "0" when the role is unset.
    wirk.zellen[0] = gesetzt(abbau1) ? zahl(y.slot(abbau1).mean, dezimalen(katalog, abbau1)) : QStringLiteral("0");
    AblaufZeile grenz{QStringLiteral("Grenzwerte"), {}};
    const std::array<std::pair<int, double>, 5> limitsOf = {
        std::pair{0, grenzen.bsbLimit}, {1, grenzen.csbLimit}, {2, grenzen.nh4Limit}, {5, grenzen.ngesLimit}, {6, grenzen.pLimit}};
    for (const auto& [k, g] : limitsOf)
        grenz.zellen[k] = g == 999.0 ? QString() : zahl(g, gesetzt(rolle[k]) ? dezimalen(katalog, rolle[k]) : 0);
    t.ablauf = {mit, ueb, stufe, gesamt, wirk, grenz};
    return t;
}

Bericht berichtErstellen(Arbeitsstand& stand, int jahr, const Vorbereitung& v)
{
    Bericht b;
    Prompt& prompt = stand.prompt();
    QVector<AnnualColumnDef> spalten;
    // Each early return leaves fehlgeschlagen true; the reader and the evaluation have already
    // shown their messages through the prompt.
    if (!jparm::lesen(ServerLink::localPath(jparm::kDateiname), spalten, prompt))
        return b;
    b.eingaben = eingabenLaden(stand, jahr);
    b.auswertung = Jahr_berechnen(b.eingaben, prompt);
    if (b.auswertung.fehlgeschlagen)
        return b;
    b.tabelle = tabelleBauen(b.auswertung, spalten, v.vorjahr, stand.katalog(), stand.rollen(), b.eingaben.grenzen,
                             stand.limitsIni(), prompt);
    b.fehlgeschlagen = false;
    return b;
}

} // namespace jahresbericht
