/*
 * Reads the settings for the daily protocol and the blank forms from the INI file, lays the
 * selected parameters out into pages, columns and lines, and draws them on a PageCanvas. For the
 * protocol, tagesprotokollSeiten turns the grouped items into TpSeite line positions.
 * Tagesprotokoll_zeichnen then maps those positions to coordinates and prints the day's value
 * beside each name. For the forms, vordruckLayout places every entry once with its page, column
 * and y. vordruckSeitenzahl takes the page count from that layout, and Vordruck_zeichnen draws one
 * page with an underlined field in place of a value.
 */
#include "reports/period/tagesprotokoll.h"

#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"

#include <QLocale>
#include <cmath>

namespace {
const QString kTp = QStringLiteral("Tagesprotokoll");
const QString kVd = QStringLiteral("Tagesvordruck");
} // namespace

TagesprotokollEinstellungen TagesprotokollEinstellungen::read(const IniFile& ini, bool* skalierungFalsch)
{
    TagesprotokollEinstellungen e;
    // Each count is clamped into a fixed range, so a missing, zero or huge entry still yields a
    // usable layout.
    e.druckzeilen = std::clamp(ini.readInteger(kTp, QStringLiteral("Druckzeilen"), 50), 5, 200);
    e.bildzeilen = std::clamp(ini.readInteger(kTp, QStringLiteral("Bildzeilen"), 20), 5, 200);
    e.bildspalten = std::clamp(ini.readInteger(kTp, QStringLiteral("Bildspalten"), 2), 1, 10);
    e.druckspalten = std::clamp(ini.readInteger(kTp, QStringLiteral("Druckspalten"), 3), 1, 10);
    e.schriftgroesse = std::clamp(ini.readInteger(kTp, QStringLiteral("Schriftgroesse"), 7), 2, 30);
    e.druckgroesse = std::clamp(ini.readInteger(kTp, QStringLiteral("Druckgroesse"), 4), 2, 30);
    // The default text uses a decimal comma. An entry that does not parse, is not finite or is not
    // above zero falls back to 1.0 and is reported through skalierungFalsch.
    const std::optional<double> s =
        numtext::parseDecimal(ini.readString(kTp, QStringLiteral("Skalierung"), QStringLiteral("1,0")));
    const bool ok = s && std::isfinite(*s) && *s > 0.0;
    e.skalierung = ok ? *s : 1.0;
    if (skalierungFalsch)
        *skalierungFalsch = !ok;
    return e;
}

int TagesprotokollEinstellungen::bildschriftgroesse() const
{
    // Example: size 7 at scaling 1.5 gives 4.67, which rounds to 5; a large scaling that would
    // round to 0 yields 1.
    return std::max(1, int(std::lround(schriftgroesse / skalierung)));
}

VordruckEinstellungen VordruckEinstellungen::read(const IniFile& ini)
{
    VordruckEinstellungen e;
    // A section that cannot be read prints two columns.
    e.druckspalten = std::clamp(ini.readInteger(kVd, QStringLiteral("Druckspalten"), 2), 1, 10);
    e.druckgroesse = std::clamp(ini.readInteger(kVd, QStringLiteral("Druckgroesse"), 5), 2, 20);
    // Kept as the text the INI holds, so write puts back exactly what was read; skalierungFaktor
    // parses it at drawing time.
    e.skalierung = ini.readString(kVd, QStringLiteral("Skalierung"), QStringLiteral("1"));
    return e;
}

void VordruckEinstellungen::write(IniFile& ini) const
{
    // The clamped values are written, so an out-of-range entry in the file is replaced by its
    // clamped value.
    ini.writeInteger(kVd, QStringLiteral("Druckspalten"), druckspalten);
    ini.writeInteger(kVd, QStringLiteral("Druckgroesse"), druckgroesse);
    ini.writeString(kVd, QStringLiteral("Skalierung"), skalierung);
}

double VordruckEinstellungen::skalierungFaktor() const
{
    const std::optional<double> s = numtext::parseDecimal(skalierung);
    return (s && std::isfinite(*s) && *s > 0.0) ? *s : 1.0;
}

QString tagesprotokollWert(double v)
{
    // The placeholder is ten characters long, the same width that is passed to formatValue for
    // real values.
    if (isMissing(v) || !std::isfinite(v))
        return QStringLiteral("    ----  ");
    return formatValue(v, 10, 1);
}

QString langesDatum(QDate d)
{
    // The fixed German locale keeps the weekday and month names German, whatever the system locale
    // is.
    return QLocale(QLocale::German, QLocale::Germany).toString(d, QStringLiteral("dddd, d. MMMM yyyy"));
}

QList<TpSeite> tagesprotokollSeiten(const QList<StatZeile>& items, int zeilenProSpalte, int spaltenProSeite)
{
    QList<TpSeite> seiten;
    zeilenProSpalte = std::max(zeilenProSpalte, 5);
    spaltenProSeite = std::max(spaltenProSeite, 1);
    int i = 0;
    while (i < items.size()) {
        TpSeite s;
        s.ersterEintrag = i;
        int spalte = 0, zeile = 2, vorige = -1;
        bool voll = false;
        // Moves on after a line; true when the page is full.
        auto weiter = [&] {
            ++zeile;
            if (zeile >= zeilenProSpalte) {
                zeile = 3;
                if (++spalte >= spaltenProSeite)
                    return true;
            }
            return false;
        };
        while (i < items.size() && !voll) {
            if (items[i].gruppe != vorige) {
                s.zeilen.append({spalte, zeile, true, i});
                vorige = items[i].gruppe;
                if (weiter())
                    break; // the heading closed the page; the item opens the next one
            }
            s.zeilen.append({spalte, zeile, false, i});
            ++i;
            voll = weiter();
        }
        seiten.append(s);
    }
    return seiten;
}

void Tagesprotokoll_zeichnen(PageCanvas& canvas, const TpSeite& seite, const QList<StatZeile>& items,
                             const ParameterCatalogue& catalogue, const DayRecord& tag, QDate datum, const TpKopf& kopf)
{
    using namespace FontStyle;
    // Printing ignores the screen scaling; on screen every horizontal distance below is divided by
    // it.
    const double s = kopf.drucken ? 1.0 : kopf.skalierung;
    const int zeile = canvas.fontSize() * 8;
    const double seitenbreite = canvas.logicalPage().width();
    double spaltenbreite = 950 / s;
    if (!kopf.drucken && kopf.bildspalten < 3)
        spaltenbreite *= 1.5;
    // Every column of the page must fit on the sheet.
    int spalten = kopf.spalten;
    for (const TpZeile& z : seite.zeilen)
        spalten = std::max(spalten, z.spalte + 1);
    // Example: a sheet 2970 wide with 3 columns caps each column at (2970 − 40) / 3 ≈ 976, so the
    // widened screen column stays on the sheet.
    if (spalten > 0)
        spaltenbreite = std::min(spaltenbreite, (seitenbreite - 40) / spalten);
    const double oben = kopf.drucken ? -200 : -100;
    // The printed head has the plant line under the title; the table starts a line lower.
    const double tabelle = kopf.drucken ? oben - zeile : oben;
    auto y = [&](int z) { return tabelle - z * zeile; };

    const int titelHoehe = zeile * 5 / 4;
    DC_TextausgabeIn(canvas, 900 / s, oben,
                     QStringLiteral("Tagesprotokoll für den  %1. %2 %3")
                         .arg(datum.day())
                         .arg(helpers::monthName(datum.month()))
                         .arg(datum.year()),
                     titelHoehe, false, 0, Bold | Underline, seitenbreite - 900 / s - 40);
    if (kopf.drucken) {
        const double kopfzeile = oben - titelHoehe * 6 / 5;
        const QString p = kopf.seiten > 1 ? QStringLiteral("Seite %1 von %2").arg(kopf.seite).arg(kopf.seiten)
                                          : QStringLiteral("Seite %1").arg(kopf.seite);
        const double rechts = canvas.logicalPage().right() - 100;
        const double seiteBreite = DC_Textbreite(canvas, p, zeile, Bold);
        // The plant line may use the width to the left of the page number, less one line height.
        DC_TextausgabeIn(canvas, 120, kopfzeile, kopf.anlagenZeile, zeile * 4 / 3, false, 0, Italic,
                         rechts - seiteBreite - zeile - 120);
        DC_Textausgabe(canvas, rechts, kopfzeile, p, zeile, true, 0, Bold);
    }
    // Inside a column: name, value (right-aligned), unit. The value and unit keep the room the
    // widest of them needs; the name is cut to what remains.
    const double luecke = DC_Textbreite(canvas, QStringLiteral("00"), zeile, 0);
    const double wertBreite = DC_Textbreite(canvas, QStringLiteral("-9999999,9"), zeile, 0);
    double einheitBreite = DC_Textbreite(canvas, QStringLiteral("mg/l"), zeile, 0);
    // The unit column is as wide as the widest unit of all items, cut to seven characters, and at
    // least as wide as "mg/l". That keeps every page of the day aligned alike.
    for (const StatZeile& item : items)
        einheitBreite = std::max(einheitBreite, DC_Textbreite(canvas, catalogue.byIndex(item.index).unit.left(7).trimmed(), zeile, 0));
    const double nameLinks = 120 / s;
    // In a narrow column the unit is pushed right, so it never starts closer to the indent than
    // two value widths. This leaves the name about one value width; the unit is then cut at the
    // column end.
    const double einheitLinks = std::max(spaltenbreite - einheitBreite - luecke, nameLinks + 2 * wertBreite);
    const double wertRechts = einheitLinks - luecke / 2;
    const double nameBreite = wertRechts - wertBreite - luecke - nameLinks;
    for (const TpZeile& z : seite.zeilen) {
        const double x0 = z.spalte * spaltenbreite;
        const StatZeile& item = items[z.eintrag];
        // Headings span the whole column and carry no value or unit.
        if (z.gruppe) {
            DC_TextausgabeIn(canvas, x0 + nameLinks, y(z.zeile), catalogue.groupName(item.gruppe).trimmed(), zeile,
                             false, 0, Bold, spaltenbreite - nameLinks - luecke);
            continue;
        }
        const ParameterDef& def = catalogue.byIndex(item.index);
        DC_TextausgabeIn(canvas, x0 + nameLinks, y(z.zeile), def.name.left(30).trimmed(), zeile, false, 0, 0,
                         nameBreite);
        // The value comes from the DayRecord by parameter index; missing values show as dashes.
        DC_Textausgabe(canvas, x0 + wertRechts, y(z.zeile), tagesprotokollWert(tag.param(item.index)), zeile, true, 0,
                       0);
        DC_TextausgabeIn(canvas, x0 + einheitLinks, y(z.zeile), def.unit.left(7).trimmed(), zeile, false, 0, 0,
                         spaltenbreite - einheitLinks - luecke / 2);
    }
}

QList<VdEintrag> vordruckLayout(const QList<StatZeile>& items, const VordruckEinstellungen& e)
{
    QList<VdEintrag> out;
    // The font size in millimetres times ten gives tenths of a millimetre, the unit of y.
    const int h = e.druckgroesse * 10;
    const int spalten = std::max(e.druckspalten, 1);
    int seite = 0, spalte = 0, y = 50;
    // The title and plant line always take page 0, column 0, so a layout is never empty and yields
    // at least one page.
    out.append({VdEintrag::Titel, 0, 0, y, 0});
    y += 2 * h;
    out.append({VdEintrag::Anlage, 0, 0, y, 0});
    y += 2 * h;
    // Example: size 5 gives h = 50. The title sits at 50, the plant line at 150 and the first item
    // at 250. Lines run down to 1900, 34 per column. The next line would land at 1950, so it
    // starts a new column back at 250, and after the last column a new page.
    auto zeileWeiter = [&] {
        y += h;
        if (y > 1900) {
            y = 4 * h + 50;
            if (++spalte >= spalten) {
                spalte = 0;
                ++seite;
            }
        }
    };
    int vorige = -1;
    for (int i = 0; i < items.size(); ++i) {
        // A heading is added only where the group changes, not again at the top of a new column or
        // page.
        if (items[i].gruppe != vorige) {
            out.append({VdEintrag::Gruppe, seite, spalte, y, i});
            vorige = items[i].gruppe;
            zeileWeiter();
        }
        out.append({VdEintrag::Parameter, seite, spalte, y, i});
        zeileWeiter();
    }
    return out;
}

int vordruckSeitenzahl(const QList<VdEintrag>& layout)
{
    int n = 0;
    // The largest page index plus one; the title entry makes this at least 1.
    for (const VdEintrag& e : layout)
        n = std::max(n, e.seite + 1);
    return n;
}

void Vordruck_zeichnen(PageCanvas& canvas, const QList<VdEintrag>& layout, int seite, const QList<StatZeile>& items,
                       const ParameterCatalogue& catalogue, QDate datum, const QString& anlagenZeile,
                       const VordruckEinstellungen& e)
{
    using namespace FontStyle;
    const double s = e.skalierungFaktor();
    const int h = e.druckgroesse * 10;
    // Page-level positions are divided by the scaling and rounded. xs instead maps a position on a
    // 950-unit column grid onto the actual column width: 550 of 950 in a column 760 wide becomes
    // 440.
    auto x = [&](double v) { return std::round(v / s); };
    const double seitenbreite = canvas.logicalPage().width();
    const double spaltenbreite = std::min(x(950), (seitenbreite - 40) / std::max(e.druckspalten, 1));
    // Column positions in the share of a column they have always had.
    auto xs = [&](double v) { return std::round(v / 950.0 * spaltenbreite); };
    const double luecke = DC_Textbreite(canvas, QStringLiteral("00"), h, 0);
    for (const VdEintrag& v : layout) {
        // Only the entries of the requested page are drawn; the layout covers all pages of one
        // form.
        if (v.seite != seite)
            continue;
        // y counts down from the top edge to the top of the text; the canvas wants its bottom.
        const double yb = -(v.y + h);
        const double x0 = v.spalte * spaltenbreite;
        const double spaltenende = std::min(x0 + spaltenbreite, seitenbreite - 20);
        switch (v.art) {
        case VdEintrag::Titel:
            DC_TextausgabeIn(canvas, x(780), yb, QStringLiteral("Tagesformular für %1").arg(langesDatum(datum)), h,
                             false, 0, Bold | Underline, seitenbreite - x(780) - 20);
            break;
        case VdEintrag::Anlage:
            DC_TextausgabeIn(canvas, x(120), yb, anlagenZeile, h, false, 0, Bold, seitenbreite - x(120) - 20);
            break;
        case VdEintrag::Gruppe:
            DC_TextausgabeIn(canvas, x0 + xs(120), yb, catalogue.groupName(items[v.eintrag].gruppe).trimmed(), h,
                             false, 0, Bold, spaltenende - x0 - xs(120) - luecke);
            break;
        case VdEintrag::Parameter: {
            const ParameterDef& def = catalogue.byIndex(items[v.eintrag].index);
            // The name ends where the field begins and never reaches left of its column.
            const double nameRechts = x0 + xs(550);
            // Right-aligned at the start of the field, with room back to the column's indent at
            // 120.
            DC_TextausgabeIn(canvas, nameRechts, yb, def.name.trimmed(), h, true, 0, 0, xs(550) - xs(120));
            // The field: as wide as 15 blanks, underlined. Drawn as a line, since an underline
            // under nothing but blanks is left out by some fonts and printers.
            const QFont f = canvas.deviceFont(canvas.faceName(), h, 0);
            const double feldRechts = x0 + xs(850);
            // The line ends at 850 of the column grid. It is shortened when the name leaves less
            // room than 15 blanks plus a gap.
            const double breite = std::min(canvas.textWidth(QString(15, QLatin1Char(' ')), f),
                                           feldRechts - nameRechts - luecke);
            QPainter& p = canvas.painter();
            p.save();
            p.setPen(QPen(Qt::black, 3));
            p.drawLine(QPointF(feldRechts - breite, yb), QPointF(feldRechts, yb));
            p.restore();
            DC_TextausgabeIn(canvas, x0 + xs(880), yb, def.unit.trimmed(), h, false, 0, 0,
                             std::min(x0 + spaltenbreite + xs(120) - luecke, seitenbreite - 20) - (x0 + xs(880)));
            break;
        }
        }
    }
}
