/*
 * Lays out the monthly report on a PageCanvas: an overview page with the month's summary figures
 * and a load and measurement table, and detail pages with one column per selected parameter and
 * one row per day plus statistic rows. MonatsSeiten::aus gathers what drawing needs from the
 * session (plant data, options, layout, additional parameters, parameter selection). It keeps
 * pointers to the evaluation, catalogue and limits, which must outlive it. Uebersicht and
 * Details_2 advance a row counter from which each y is derived, so call order sets the vertical
 * order. gedruckteSeiten and gedruckteSeiteZeichnen map page numbers to the overview and detail
 * column ranges, and monatsberichtPdf writes them all to one PDF.
 */
#include "reports/monthly/monatsseiten.h"

#include "session/arbeitsstand.h"
#include "session/auswahl.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/settings.h"
#include "output/pagewriter.h"
#include "output/pdfoutput.h"
#include "serverlink/serverlink.h"
#include <QFile>
#include "reports/monthly/monatsauswertung.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kSektion = QStringLiteral("Monatsbericht");
// Drawn in a measurement cell whose text is empty but not null.
const QString kLeer = QStringLiteral("   --- ");

// Role index usable as a parameter number, 0 otherwise.
int rolle(int index) { return index >= 1 && index <= MonthResult::kParams ? index : 0; }

// Non-finite values give an empty string, which callers draw as kLeer or leave blank.
QString fix(double v, int precision, int decimals)
{
    if (!std::isfinite(v))
        return QString();
    return formatValue(v, precision, decimals);
}

QString datum(int day, int month, int year) { return QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year); }

// The plant name, followed by the district and the sub-plant only when those are set.
QString anlagenZeile(const MonatsSeiten& s)
{
    QString t = s.klaerwerk;
    if (!s.landkreis.isEmpty())
        t += QStringLiteral(" / Landkreis ") + s.landkreis;
    if (!s.teilanlage.isEmpty())
        t += QStringLiteral(" -- Teilanlage : ") + s.teilanlage;
    return t;
}

} // namespace

// Reads seven spacing and margin values from section Monatsbericht, T_ for screen and D_ for
// print. A missing key keeps the field's initial value, which is then added to the file.
MonatsLayout MonatsLayout::lesen(IniFile& tarolog)
{
    MonatsLayout l;
    const std::pair<const char*, int*> keys[] = {
        {"T_Abstand_2", &l.tAbstand2},       {"T_LinkerRand_1", &l.tLinkerRand1}, {"T_LinkerRand_2", &l.tLinkerRand2},
        {"D_LinkerRand_KA", &l.dLinkerRandKA}, {"D_Abstand_2", &l.dAbstand2},     {"D_LinkerRand_1", &l.dLinkerRand1},
        {"D_LinkerRand_2", &l.dLinkerRand2}};
    for (const auto& [key, value] : keys) {
        const QString k = QString::fromLatin1(key);
        *value = tarolog.readInteger(kSektion, k, *value);
        // Written back only when it differs, so a redraw does not rewrite the file seven times.
        if (tarolog.readString(kSektion, k) != QString::number(*value))
            tarolog.writeInteger(kSektion, k, *value);
    }
    return l;
}

MonatsFormat MonatsFormat::lesen(const IniFile& tarolog)
{
    MonatsFormat f;
    auto byte = [&](const char* key, int def) {
        const int v = tarolog.readInteger(kSektion, QString::fromLatin1(key), def);
        // Values outside 1 … 255 fall back to the default, so Druckspalten = 0 gives 13 columns
        // per printed page.
        return v >= 1 && v <= 255 ? v : def;
    };
    f.druckspalten = byte("Druckspalten", 13);
    f.bildspalten = byte("Bildspalten", 10);
    f.schriftgroesse = byte("Schriftgroesse", 7);
    f.schriftgroesse2 = byte("Schriftgroesse2", 8);
    f.druckgroesse = byte("Druckgroesse", 4);
    const double sk = tarolog.readFloat(kSektion, QStringLiteral("Skalierung"), 1.0);
    // The scale must be finite and positive, else 1.0; Details_2 divides its screen positions by
    // it.
    f.skalierung = std::isfinite(sk) && sk > 0.0 ? sk : 1.0;
    return f;
}

// The result keeps pointers to a, to the session's catalogue and limits and to log, so all of them
// must outlive it.
MonatsSeiten MonatsSeiten::aus(Arbeitsstand& stand, const MonatsAuswertung& a, int month, int year, bool beideGruppen,
                               QStringList* log)
{
    MonatsSeiten s;
    s.auswertung = &a;
    s.month = month;
    s.year = year;
    s.katalog = &stand.katalog();
    s.rollen = stand.rollen();
    const ServerSettings& server = stand.serverEinstellungen();
    s.klaerwerk = server.klaerwerk;
    s.landkreis = server.landkreisText();
    const IniFile& limits = stand.limitsIni();
    s.teilanlage = limits.readString(QStringLiteral("Anlage"), QStringLiteral("Teilanlage")).trimmed();
    const PlantValues& p = stand.anlagenwerte();
    s.abgabenummer = p.abgabenummer;
    s.einwohner = p.einwohner;
    s.ausbaugroesse = p.ausbaugroesse;
    s.optionen = MonatsOptionen::lesen(limits);
    s.layout = MonatsLayout::lesen(stand.tarologIni());
    s.zusatzparameter = zusatzparameter::laden(log);
    s.limits = &limits;
    s.log = log;
    const int g1 = limits.readInteger(kSektion, QStringLiteral("unsichtbare_Gruppe1"), 0);
    // Group 2 is hidden only when beideGruppen is set. A group value of 0 hides nothing.
    const int g2 = beideGruppen ? limits.readInteger(kSektion, QStringLiteral("unsichtbare_Gruppe2"), 0) : 0;
    s.auswahl = berichtsAuswahl(stand.katalog(), stand.auswahl().marks, g1, g2, log);
    return s;
}

// Walks the visible parameters in display order and keeps those marked and within 1 … kParams. It
// skips members of a hidden group, adding one log line each, and stops once kParams indices are
// collected.
QList<int> berichtsAuswahl(const ParameterCatalogue& katalog, const std::array<uint8_t, 254>& marks, int gruppe1,
                           int gruppe2, QStringList* log)
{
    QList<int> out;
    for (int pos = 1; pos <= katalog.visibleCount() && out.size() < MonthResult::kParams; ++pos) {
        const int index = katalog.indexAtDisplay(pos);
        if (index < 1 || index > MonthResult::kParams || marks[index] == 0)
            continue;
        const int g = katalog.groupOf(index);
        if ((gruppe1 != 0 && g == gruppe1) || (gruppe2 != 0 && g == gruppe2)) {
            if (log)
                log->append(QStringLiteral("Unsichtbare Gruppe %1").arg(g));
            continue;
        }
        out.append(index);
    }
    return out;
}

// Ceiling division: 25 parameters at 13 columns give 2 pages. Zero or negative inputs give 0.
int seitenAnzahl(int n, int spalten) { return n <= 0 || spalten <= 0 ? 0 : (n + spalten - 1) / spalten; }

// Empty text stays empty, and whitespace only becomes "-". Longer text is cut to n, shorter text
// is padded on both sides. "12.50" at n = 8 gets one space in front and two behind, or two in
// front with surplusInFront.
QString zentrieren(const QString& text, int n, bool surplusInFront)
{
    if (text.isEmpty())
        return text;
    QString t = text.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("-");
    if (t.size() >= n)
        return t.left(n);
    const int fehlt = n - int(t.size());
    const int vorne = surplusInFront ? (fehlt + 1) / 2 : fehlt / 2;
    return QString(vorne, QLatin1Char(' ')) + t + QString(fehlt - vorne, QLatin1Char(' '));
}

// The integer part of value picks the item: items "aus|ein" with 1.7 give "ein". Values past the
// end give the last item, and negative or non-finite values give empty.
QString aliasText(const QStringList& items, double value)
{
    if (items.isEmpty() || !std::isfinite(value) || value < 0.0)
        return QString();
    const double k = std::trunc(value);
    return k >= double(items.size()) ? items.last() : items.at(int(k));
}

// ---------------------------------------------------------------------------------------------
// Overview

namespace {

// Draws the overview page. The constructor picks screen or print margins from the layout. Each
// drawing step writes at y() and then advances zeile, so the order of the calls in zeichnen and
// tabelle fixes the rows on the page.
class Uebersicht {
public:
    Uebersicht(PageCanvas& c, bool printing, const MonatsSeiten& s) : c(c), s(s), a(*s.auswertung), druck(printing)
    {
        // The row height is eight times the font size. Print starts lower on the page (-200) than
        // the screen (-100).
        h = c.fontSize() * 8;
        top = printing ? -200 : -100;
        A = printing ? s.layout.dLinkerRand1 : s.layout.tLinkerRand1;
        A2 = A + (printing ? 750 : 1100);
        R = printing ? s.layout.dLinkerRand2 : s.layout.tLinkerRand2;
        S = printing ? s.layout.dAbstand2 : s.layout.tAbstand2;
    }

    void zeichnen();

private:
    // y falls by h with each row, so rows run downward from top.
    double y() const { return top - zeile * h; }
    void text(double x, const QString& t, bool rechts, int style = 0, int height = 0)
    {
        DC_Textausgabe(c, x, y(), t, height ? height : h, rechts, 0, style);
    }
    // The label is right-aligned at A, the value left-aligned 50 units to its right, and then the
    // next row follows.
    void summe(const QString& label, const QString& wert)
    {
        text(A, label, true);
        text(A + 50, wert, false);
        ++zeile;
    }
    // Right-block row: label and up to five cells, each centred to nine characters.
    void messZeile(const QString& label, const QStringList& zellen, int style = 0)
    {
        if (!label.isEmpty())
            text(R, label, true, style);
        // Null cells leave their column blank and empty cells draw kLeer. Cells beyond the fifth
        // are ignored.
        for (int k = 0; k < zellen.size() && k < 5; ++k) {
            if (zellen[k].isNull())
                continue;
            const QString z = zellen[k].isEmpty() ? kLeer : zentrieren(zellen[k], 9);
            text(R + (k + 1) * S, z, true, style);
        }
    }
    QStringList messZellen(int rolleIndex, std::optional<double> stufe, int stufenSpalte);
    QString fracht(double mittel, int decimals, const QString& unit = QStringLiteral(" kg/d")) const
    {
        return fix(mittel, 6, decimals) + unit;
    }
    QString abbau(double mittel) const
    {
        return mittel < 0.0 ? QStringLiteral(" ------ ") : fix(mittel, 6, 1) + QStringLiteral(" %");
    }
    void zusatzparameter();
    void zusatztexte();
    void tabelle();

    PageCanvas& c;
    const MonatsSeiten& s;
    const MonatsAuswertung& a;
    bool druck;
    int h = 64;
    int top = -100;
    int A = 650, A2 = 1750, R = 1400, S = 240;
    int zeile = 0;
};

// Cells of a right-block row. An empty text draws "   --- ", a null text nothing. stufenSpalte is
// 4 or 5 for the rows carrying a stage (the fifth column leaves the fourth blank), 0 otherwise.
QStringList Uebersicht::messZellen(int rolleIndex, std::optional<double> stufe, int stufenSpalte)
{
    const QString leer = QStringLiteral("");
    const int p = rolle(rolleIndex);
    // With no valid role, the row still gets three empty cells, so Max, Mittel and Anz show kLeer.
    // A stage in column 4 gets a fourth empty cell; in column 5 the stage stays blank.
    if (!p) {
        QStringList z{leer, leer, leer};
        if (stufe && stufenSpalte == 4)
            z.append(leer);
        return z;
    }
    const ParamStat& st = a.stat[p - 1];
    QStringList z;
    // A maximum of zero or less shows as kLeer rather than as a number.
    const bool hatMax = std::isfinite(st.maximum) && st.maximum > 0.0;
    z.append(hatMax ? fix(st.maximum, 7, 1) : leer);
    z.append(fix(st.mean, 7, 1));
    z.append(QString::number(st.count));
    if (stufe) {
        // For column 5, a null cell keeps column 4 blank before the stage value.
        if (stufenSpalte == 5)
            z.append(QString());
        z.append(fix(*stufe, 7, 0));
    }
    return z;
}

void Uebersicht::zusatzparameter()
{
    for (const QString& line : s.zusatzparameter) {
        const std::optional<zusatzparameter::Eintrag> e = zusatzparameter::zerlegen(line);
        // The first entry that does not parse, or lies outside the evaluated parameters, ends all
        // further lines and leaves one log line.
        if (!e || e->index < 1 || e->index > MonthResult::kParams) {
            if (s.log)
                s.log->append(QStringLiteral("Fehler bei Berechnung mit Zusatzparametern !"));
            return;
        }
        // An entry without a type is shown with its maximum.
        const int typ = e->typ.value_or(zusatzparameter::Max);
        const ParamStat& st = a.stat[e->index - 1];
        double wert = st.maximum;
        QString typText = QStringLiteral("Max");
        switch (typ) {
        case zusatzparameter::Min: wert = st.minimum; typText = QStringLiteral("Min."); break;
        case zusatzparameter::Max: typText = QStringLiteral("Max."); break;
        case zusatzparameter::Anz: wert = st.count; typText = QStringLiteral("Anz."); break;
        case zusatzparameter::Sum: wert = st.sum; typText = QStringLiteral("Sum."); break;
        case zusatzparameter::Mit: wert = st.mean; typText = QStringLiteral("Mit."); break;
        default: break;
        }
        QString label = e->name;
        while (label.endsWith(QLatin1Char(' ')))
            label.chop(1);
        const QString unit = s.katalog && s.katalog->exists(e->index) ? s.katalog->byIndex(e->index).unit.trimmed()
                                                                      : QString();
        // zeile is advanced before drawing, so each line goes directly below the last summary row.
        ++zeile;
        text(A, label + QStringLiteral(" (") + typText + QStringLiteral(") :"), true);
        text(A + 50, fix(wert, 10, 2) + QLatin1Char(' ') + unit, false);
    }
}

void Uebersicht::zusatztexte()
{
    // Only Textzusatz options that are not blank give a line.
    for (const QString& t : s.optionen.textzusatz) {
        const QString x = t.trimmed();
        if (x.isEmpty())
            continue;
        ++zeile;
        text(A, x, true);
    }
}

void Uebersicht::zeichnen()
{
    const MonatsOptionen& o = s.optionen;
    const RoleIndices& ro = s.rollen;
    // The screen view paints a white page only when asked; printing never does.
    if (!druck && s.weisserHintergrund)
        c.fillPage(Qt::white);

    text(1000, QStringLiteral("Monatsübersicht für %1 %2").arg(helpers::monthName(s.month)).arg(s.year), false,
         FontStyle::Bold, h * 5 / 4);
    zeile += 2;
    if (druck) {
        const int x = s.layout.dLinkerRandKA;
        text(x, anlagenZeile(s), false, FontStyle::Italic);
        ++zeile;
        text(x, QStringLiteral("Abgabe-Nr. ") + s.abgabenummer, false, FontStyle::Italic);
        ++zeile;
        text(x, QStringLiteral("Angeschlossene Einwohner ca. ") + fix(s.einwohner, 8, 0), false, FontStyle::Italic);
        zeile += 2;
    }

    // The dry-weather figures count as present when they were estimated or a minimum was found.
    // Without either, "Nicht vorhanden" is shown.
    const bool vorhanden = a.geschaetzt || a.minimumGefunden;
    const QString nichtVorhanden = QStringLiteral("Nicht vorhanden");
    const QString geschaetzt = QStringLiteral("  (geschätzt)");
    // Parameter index of the total inflow role, or 0 when unassigned, which makes Gesamtzulauf
    // "Nicht vorhanden".
    const int z3 = rolle(ro.zulauf[RoleIndices::ZulaufGesamt - 1]);

    if (o.anzeigen[0])
        summe(QStringLiteral("TW-Tage :"), QString::number(a.twTage));
    if (o.anzeigen[1])
        summe(QStringLiteral("Tages-TW-Mittel :"),
              vorhanden ? fix(a.twTagesMittel, 10, 1) + QStringLiteral(" m³/d") + (a.twTage == 0 ? geschaetzt : QString())
                        : nichtVorhanden);
    if (o.anzeigen[2]) {
        QString v;
        // The factor 3.6 yields the m³/h figure, so a stored 10 shows as 36.0 m³/h. The row stays
        // empty without dry-weather days or a day of the maximum.
        if (a.twTage > 0 && a.tagTwMaxZulauf2 > 0)
            v = fix(a.twMaxZulauf2 * 3.6, 10, 1) + QStringLiteral(" m³/h  am ") + datum(a.tagTwMaxZulauf2, s.month, s.year);
        summe(QStringLiteral("Max. Trockenwetterzul.[h] :"), v);
        QString w;
        if (a.twTage > 0)
            w = fix(a.twMaxZulauf3, 10, 1) + QStringLiteral(" m³/d  am ") + datum(a.tagTwMaxZulauf3, s.month, s.year);
        summe(QStringLiteral("Max. Trockenwetterzulauf :"), w);
    }
    if (o.anzeigen[3]) {
        QString v = nichtVorhanden;
        if (z3) {
            const ParamStat& st = a.stat[z3 - 1];
            v = fix(st.sum, 10, 0) + QStringLiteral(" m³");
            // When fewer days carry an inflow than were read, the note gives how many days the sum
            // came from.
            if (st.count > 0 && st.count < a.tageGelesen)
                v += QStringLiteral(" (hochgerechnet aus %1 Tagen)").arg(st.count);
        }
        summe(QStringLiteral("Gesamtzulauf :"), v);
    }
    // Days with inflow times the daily mean: 12 days at 1500 m³/d give 18000 m³.
    const QString summeTw = a.geschaetzt ? nichtVorhanden
                                         : fix(a.twTageMitZulauf * a.twTagesMittel, 10, 0) + QStringLiteral(" m³");
    if (o.anzeigen[4]) {
        // With option 5 on, the dry-weather sum shares its row, at column A2, and needs a found
        // minimum. With option 5 off, it takes its own row whenever the figures are present.
        if (o.anzeigen[8] && a.minimumGefunden) {
            text(A2, QStringLiteral("|  Summe Zulauf TW-Tage :"), true);
            text(A2 + 50, summeTw, false);
        }
        summe(QStringLiteral("Monatsschmutzwasserzul. :"),
              vorhanden ? fix(a.monatsschmutzwasser, 10, 0) + QStringLiteral(" m³") + (a.geschaetzt ? geschaetzt : QString())
                        : nichtVorhanden);
    } else if (o.anzeigen[8] && vorhanden) {
        summe(QStringLiteral("Summe Zulauf TW-Tage :"), summeTw);
    }
    if (o.anzeigen[5]) {
        QString v = nichtVorhanden;
        if (vorhanden) {
            v = QStringLiteral("%1 % bei %2 l/s Nachtzufluß (EW+Ind.)")
                    .arg(fix(a.fremdwasserProzent, 10, 1), fix(a.nachtzufluss, 4, 1));
            // A found minimum names its day. An estimated one gives its l/s value and the weekday
            // inflow instead.
            if (a.minimum.tag > 0)
                v += QStringLiteral(" u. min. TW-Zulauf am ") + datum(a.minimum.tag, s.month, s.year);
            else
                v += QStringLiteral(" (geschätztes Min. : %1 l/s  | %2 m³/d)")
                         .arg(fix(a.minimum.wert, 4, 1), fix(a.minimumWochentag.zulauf, 8, 1));
        }
        summe(QStringLiteral("Fremdwasserzufluß :"), v);
    }
    if (o.anzeigen[6])
        summe(QStringLiteral("Einwohnerwerte :"), fix(a.einwohnerwerte, 10, 0) + QStringLiteral(" EW") +
                                                      (a.frachtZulauf[0] == 0.0 ? QStringLiteral("   (Keine BSB-Fracht !)")
                                                                                : QString()));
    if (o.anzeigen[7])
        summe(QStringLiteral("Auslastung :"),
              QStringLiteral("%1 %  (Ausbaugröße=%2)").arg(fix(a.auslastung, 10, 1), fix(s.ausbaugroesse, 6, 0)));

    // Additional parameters, text additions and the table follow in this order, each continuing
    // from the current zeile.
    zusatzparameter();
    zusatztexte();
    tabelle();
}

void Uebersicht::tabelle()
{
    const MonatsOptionen& o = s.optionen;
    const RoleIndices& ro = s.rollen;
    zeile += 2;
    text(A, QStringLiteral("Tagesfrachten"), true, FontStyle::Bold | FontStyle::Underline);
    text(R, QStringLiteral("Messungen"), true, FontStyle::Bold | FontStyle::Underline);
    const char* koepfe[] = {"   Max.  ", "  Mittel ", "   Anz.  ", "    SB   ", "    NB   "};
    for (int k = 0; k < 5; ++k)
        text(R + (k + 1) * S, QString::fromLatin1(koepfe[k]), true, FontStyle::Bold);
    ++zeile;
    const char* rg14[] = {" (nur TW)", " (TW/o.A.)", " (TW u.A.)"};
    // The RG14 value is clamped to 0 … 2, so any stored value picks one of the three suffixes.
    text(R + 3 * S / 2 - 120, QStringLiteral("<mg/l>") + QString::fromLatin1(rg14[std::clamp(o.rg14, 0, 2)]), false);
    ++zeile;

    // For BSB, CSB, N-Ges and P-Ges in turn, messungen picks the label and role set: 1 takes the
    // inflow-to-biology set, any other value the inflow set.
    auto zul = [&](int k, const char* zulauf, const char* bio) {
        const bool b = o.messungen[k] == 1;
        return std::pair{QString::fromUtf8(b ? bio : zulauf), b ? ro.mesZulBio : ro.mesZul};
    };
    const auto [l1, r1] = zul(0, "BSB Zulauf :", "BSB Zul.Biologie :");
    const auto [l2, r2] = zul(1, "CSB Zulauf :", "CSB Zul. Biologie :");
    const auto [l3, r3] = zul(2, "N-Ges Zulauf :", "N-Ges Zul.Biol. :");
    const auto [l4, r4] = zul(3, "P-Ges Zulauf :", "P-Ges Zul.Biol. :");
    const auto& fz = a.frachtZulauf;
    const auto& fb = a.frachtZulaufBio;
    const auto& fa = a.frachtAblauf;
    const auto& sb = a.stufen.sb;
    const auto& nb = a.stufen.nb;

    auto links = [&](const QString& label, const QString& wert) {
        text(A, label, true);
        text(A + 50, wert, false);
    };
    // Rows 1 … 4: inflow loads beside the inflow concentrations.
    links(QStringLiteral("BSB Zulauf :"), fracht(fz[0], 0));
    messZeile(l1, messZellen(r1[RoleIndices::BSB - 1], std::nullopt, 0));
    ++zeile;
    links(QStringLiteral("BSB Zul. Biologie :"), fracht(fb[0], 0));
    messZeile(l2, messZellen(r2[RoleIndices::CSB - 1], std::nullopt, 0));
    ++zeile;
    links(QStringLiteral("BSB Abl.Vorfluter :"), fracht(fa[0], 1));
    messZeile(l3, messZellen(r3[RoleIndices::NGes - 1], std::nullopt, 0));
    ++zeile;
    // An Abbau option turned off leaves its left cell blank, but the row still carries the right
    // block's entry.
    if (o.bsbAbbau)
        links(QStringLiteral("BSB Abbauleistung :"), abbau(a.abbau[0]));
    messZeile(l4, messZellen(r4[RoleIndices::PGes - 1], std::nullopt, 0));
    ++zeile;
    text(R + 3 * S / 2, QStringLiteral("<mg/l>"), true);
    ++zeile;
    // Rows 6 … 12: outflow concentrations with their stages.
    links(QStringLiteral("P-Ges Zulauf :"), fracht(fz[2], 1));
    messZeile(QStringLiteral("BSB Ablauf :"), messZellen(ro.mesAbl[RoleIndices::BSB - 1], sb[0], 4));
    ++zeile;
    links(QStringLiteral("P-ges Zul. Biol. :"), fracht(fb[2], 1));
    messZeile(QStringLiteral("CSB Ablauf :"), messZellen(ro.mesAbl[RoleIndices::CSB - 1], sb[1], 4));
    ++zeile;
    links(QStringLiteral("P-ges Abl.Vorfluter :"), fracht(fa[2], 1));
    messZeile(QStringLiteral("NH4-N Ablauf :"), messZellen(ro.mesAbl[RoleIndices::NH4N - 1], sb[2], 4));
    ++zeile;
    if (o.pgesAbbau)
        links(QStringLiteral("P-ges Abbauleistung :"), abbau(a.abbau[2]));
    messZeile(QStringLiteral("NO3-N Ablauf :"), messZellen(ro.mesAbl[RoleIndices::NO3N - 1], std::nullopt, 0));
    ++zeile;
    messZeile(QStringLiteral("NO2-N Ablauf :"), messZellen(ro.mesAbl[RoleIndices::NO2N - 1], std::nullopt, 0));
    ++zeile;
    links(QStringLiteral("N-Ges Zulauf :"), fracht(fz[3], 1));
    messZeile(QStringLiteral("N-Ges Ablauf :"), messZellen(ro.mesAbl[RoleIndices::NGes - 1], nb[0], 5));
    ++zeile;
    links(QStringLiteral("N-ges Zul. Biol. :"), fracht(fb[3], 1));
    messZeile(QStringLiteral("P-Ges Ablauf :"), messZellen(ro.mesAbl[RoleIndices::PGes - 1], nb[1], 5));
    ++zeile;
    links(QStringLiteral("N-ges Abl. Vorfluter :"), fracht(fa[3], 1));
    ++zeile;
    if (o.ngesAbbau)
        links(QStringLiteral("N-ges Abbauleistung :"), abbau(a.abbau[3]));
    ++zeile;
    text(A + 600, QStringLiteral("Gesamtbedarfsstufen :"), true, FontStyle::Bold);
    // Total stages go in columns 4 (SB) and 5 (NB), and the three null cells keep the first
    // columns empty.
    messZeile(QString(), {QString(), QString(), QString(), fix(sb[3], 7, 0), fix(nb[2], 7, 0)}, FontStyle::Bold);
    ++zeile;

    // The CSB loads form an extra block two rows below the table.
    if (o.csbAbbau) {
        zeile += 2;
        summe(QStringLiteral("CSB Zulauf :"), fracht(fz[1], 1));
        summe(QStringLiteral("CSB Zul.Biol.:"), fracht(fb[1], 1));
        summe(QStringLiteral("CSB Ablauf :"), fracht(fa[1], 1));
        summe(QStringLiteral("CSB Abbauleistung :"), abbau(a.abbau[1]));
    }
}

} // namespace

void Monats_Uebersicht(PageCanvas& canvas, bool printing, const MonatsSeiten& s)
{
    // Nothing is drawn without an evaluation.
    if (!s.auswertung)
        return;
    Uebersicht(canvas, printing, s).zeichnen();
}

// ---------------------------------------------------------------------------------------------
// Detail pages

bool Details_2(PageCanvas& c, bool printing, const MonatsSeiten& s, int first, int last, DetailModus modus, int page,
               int pages)
{
    // first and last are 1-based positions in s.auswahl. last is cut to its size; an invalid first
    // draws nothing and returns false.
    const int n = int(s.auswahl.size());
    if (!s.auswertung || !s.katalog || first < 1 || first > n)
        return false;
    last = std::min(last, n);
    const MonatsAuswertung& a = *s.auswertung;
    const ParameterCatalogue& kat = *s.katalog;

    // Rows are 80/11 of the font size high. On screen, positions are divided by the scale: at
    // scale 2 the first value column moves from 600 to 300 and the column step becomes 115.
    const int h = c.fontSize() * 80 / 11;
    const double skal = s.skalierung > 0.0 && std::isfinite(s.skalierung) ? s.skalierung : 1.0;
    const int top = printing ? -200 : -100;
    const int xTag = printing ? 100 : int(std::lround(100 / skal));
    const int xDatum = xTag + 140;
    const int xStat = printing ? 280 : int(std::lround(280 / skal));
    const int x0 = printing ? 600 : int(std::lround(600 / skal));
    const int step = printing ? 180 : int(std::lround(230 / skal));
    const int xAnlage = 120;
    int zeile = 0;
    auto y = [&] { return double(top - zeile * h); };
    auto text = [&](double x, const QString& t, bool rechts, int style, int height = 0) {
        DC_Textausgabe(c, x, y(), t, height ? height : h, rechts, 0, style);
    };

    if (!printing && s.weisserHintergrund)
        c.fillPage(Qt::white);
    if (printing) {
        text(1000, QStringLiteral("Monatsbericht für %1 %2").arg(helpers::monthName(s.month)).arg(s.year), false,
             FontStyle::Bold, h * 5 / 4);
        zeile += 2;
        text(xAnlage, anlagenZeile(s), false, FontStyle::Bold | FontStyle::Italic);
        // The counter reads "von" only when there are two or more detail pages.
        text(2800, pages < 2 ? QStringLiteral("Seite %1").arg(page) : QStringLiteral("Seite %1 von %2").arg(page).arg(pages),
             true, FontStyle::Bold);
        zeile += 2;
    }

    // The column heads take four rows from kopf. The day rows start five rows below it, leaving
    // one blank row.
    const int kopf = zeile;
    for (int col = first; col <= last; ++col) {
        const ParameterDef& d = kat.byIndex(s.auswahl[col - 1]);
        const double x = x0 + (col - first) * step;
        zeile = kopf;
        text(x, zentrieren(d.headTop, 8), true, 0);
        ++zeile;
        text(x, zentrieren(d.headA, 8), true, FontStyle::Bold);
        ++zeile;
        text(x, zentrieren(d.headB, 8), true, FontStyle::Bold);
        ++zeile;
        text(x, zentrieren(d.unit, 8), true, FontStyle::Bold);
    }
    zeile = kopf + 5;

    const int tage = helpers::daysInMonth(s.month, s.year);
    if (modus != DetailModus::Statistik) {
        for (int d = 1; d <= tage; ++d, ++zeile) {
            const QDate date(s.year, s.month, d);
            const int wd = date.dayOfWeek() % 7; // 0 = Sunday
            // Mondays other than the month's first day are drawn bold.
            const int tagStil = wd == 1 && d > 1 ? FontStyle::Bold : 0;
            text(xTag, helpers::weekdayName(wd) + QLatin1Char(','), true, tagStil);
            text(xDatum, QStringLiteral("%1.%2").arg(d).arg(s.month), true, tagStil);
            // a.tage and a.trockenwetter are indexed by day - 1 and must cover every day of the
            // month.
            const DayRecord& rec = a.tage[d - 1];
            const bool tw = a.trockenwetter[d - 1];
            for (int col = first; col <= last; ++col) {
                const int index = s.auswahl[col - 1];
                const ParameterDef& def = kat.byIndex(index);
                const double x = x0 + (col - first) * step;
                const double v = index >= 1 && index <= DayRecord::kParameters ? rec.param(index) : kMissing;
                // Missing or non-finite values draw a thin dash.
                if (isMissingTolerant(v) || !std::isfinite(v)) {
                    text(x, QStringLiteral("  ----  "), true, FontStyle::Thin);
                    continue;
                }
                QString t;
                // Parameters with an alias show a text chosen from the '|'-separated Alias_<index>
                // list in section Textausgabe. Others are formatted with the parameter's decimals.
                if (def.hasAlias && s.limits)
                    t = aliasText(s.limits->readString(QStringLiteral("Textausgabe"), QStringLiteral("Alias_%1").arg(index))
                                      .split(QLatin1Char('|')),
                                  v);
                else
                    t = fix(v, 8, def.decimals);
                // Odd decimals put the odd padding space in front. Values below -9.9 are centred
                // again with it behind.
                t = zentrieren(t, 8, def.decimals % 2 == 1);
                if (v < -9.9)
                    t = zentrieren(t, 8, false);
                // Dry-weather days are bold and others thin. Where the parameter reports
                // exceedances, a value outside the warning limits is also underlined.
                int style = tw ? FontStyle::Bold : FontStyle::Thin;
                if ((def.summaryRows & SummaryUeberschreitung) != 0 && (v > def.upperWarn || v < def.lowerWarn))
                    style |= FontStyle::Underline;
                text(x, t, true, style);
            }
        }
    }
    // Statistik draws only these rows, Einzelwerte only the days, and Beide both.
    if (modus != DetailModus::Einzelwerte) {
        ++zeile;
        const char* labels[] = {"Minimum", "Maximum", "Anzahl", "Summe", "Mittelwert", "Überschreit."};
        for (int r = 0; r < 6; ++r, ++zeile) {
            text(xStat, QString::fromUtf8(labels[r]), true, FontStyle::Bold);
            for (int col = first; col <= last; ++col) {
                const int index = s.auswahl[col - 1];
                const ParameterDef& def = kat.byIndex(index);
                // a.stat is indexed by parameter index - 1.
                const ParamStat& st = a.stat[index - 1];
                const int bits = def.summaryRows;
                QString t;
                switch (r) {
                // A cell is filled only when its summary bit is set and the statistic holds a
                // value: a found minimum or maximum, a count of at least one, a positive sum or
                // mean, or at least one exceedance. Otherwise it shows a dash.
                case 0: if (st.minimum != ParamStat::kNoMinimum && (bits & SummaryMinimum)) t = fix(st.minimum, 8, def.decimals); break;
                case 1: if (st.maximum != ParamStat::kNoMaximum && (bits & SummaryMaximum)) t = fix(st.maximum, 8, def.decimals); break;
                case 2: if (st.count >= 1 && (bits & SummaryAnzahl)) t = QString::number(st.count); break;
                case 3: if (st.sum > 0 && (bits & SummarySumme)) t = fix(st.sum, 8, def.decimals); break;
                case 4: if (st.mean > 0 && (bits & SummaryMittelwert)) t = fix(st.mean, 8, def.decimals); break;
                default: if (st.exceedances >= 1 && (bits & SummaryUeberschreitung)) t = QString::number(st.exceedances); break;
                }
                text(x0 + (col - first) * step, t.isEmpty() ? QStringLiteral(" ------ ") : zentrieren(t, 8, true), true,
                     FontStyle::Thin);
            }
        }
    }
    return true;
}

int gedruckteSeiten(const MonatsSeiten& s, const MonatsFormat& f, bool pumpstation)
{
    // One overview page unless pumpstation, plus one page per druckspalten parameters: 20
    // parameters at 13 columns give 1 + 2 = 3 pages.
    return (pumpstation ? 0 : 1) + seitenAnzahl(int(s.auswahl.size()), f.druckspalten);
}

void gedruckteSeiteZeichnen(PageCanvas& canvas, int k, const MonatsSeiten& s, const MonatsFormat& f, bool pumpstation)
{
    // k is 1-based. With the overview, page 1 is detail 0 (the overview), page 2 detail 1, and so
    // on; for a pumping station detail equals k.
    const int detail = pumpstation ? k : k - 1;
    if (detail == 0) {
        // A month whose evaluation failed has no overview on screen; on paper its figures would
        // be zeros that nobody computed, so the page says why it is empty instead.
        if (s.auswertung && s.auswertung->fehler) {
            const int h = canvas.fontSize() * 10;
            DC_Textausgabe(canvas, 1000, -200,
                           QStringLiteral("Monatsübersicht %1 %2").arg(helpers::monthName(s.month)).arg(s.year), h,
                           false, 0, FontStyle::Bold);
            DC_Textausgabe(canvas, 300, -200 - 3 * h,
                           QStringLiteral("Die Auswertung des Monats ist fehlgeschlagen: keine Übersicht."), h, false, 0,
                           0);
            return;
        }
        Monats_Uebersicht(canvas, true, s);
        return;
    }
    const int q = seitenAnzahl(int(s.auswahl.size()), f.druckspalten);
    // Detail page 2 at 13 columns covers positions 14 … 26; Details_2 cuts last to the selection's
    // size.
    const int first = f.druckspalten * (detail - 1) + 1;
    Details_2(canvas, true, s, first, f.druckspalten * detail, DetailModus::Beide, detail, q);
}

QString monatsberichtPdf(const QString& path, const MonatsSeiten& s, const MonatsFormat& f, bool pumpstation,
                         const QString& face)
{
    const int pages = gedruckteSeiten(s, f, pumpstation);
    // With no overview page and no selected parameters there is nothing to print, and an error
    // text is returned instead of a file.
    if (pages == 0)
        return QStringLiteral("Keine Werte ausgewählt !");
    PdfJob job;
    job.path = path;
    job.paper = kFallbackPaper; // A4 landscape: the detail pages reach x = 2800
    job.title = QStringLiteral("Monatsbericht für %1 %2").arg(helpers::monthName(s.month)).arg(s.year);
    job.faceName = face;
    job.fontSize = f.druckgroesse;
    // Pages 1 … pages are each drawn by gedruckteSeiteZeichnen with the same page number.
    return writePdf(job, 1, pages,
                    [&](PageCanvas& canvas, int page) { gedruckteSeiteZeichnen(canvas, page, s, f, pumpstation); });
}

void zusatzparameterHolen(ServerLink& link)
{
    // The fetch result is not checked here.
    link.DateiHolen(QString::fromLatin1(zusatzparameter::kDatei));
}
