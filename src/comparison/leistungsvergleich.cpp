/*
 * Builds the comparison report of a plant over a period of up to twelve months from its stored
 * monthly results. aggregieren fetches each month in turn, folds the monthly means into
 * count-weighted means, maxima and exceedance sums, derives the annual figures and load stages,
 * and fills a period record that periodeSchreiben stores. berichtErstellen runs the steps in
 * order: aggregate, store, ask about conversions, fill in the plant, load the texts file or create
 * it with defaults. berichtZeilen turns the result into coded rows whose labels come from that
 * file, and both the page drawing and the report-engine output are built from those rows. The
 * remaining functions read and write the comparison settings in the limits file.
 */
#include "comparison/leistungsvergleich.h"

#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "model/workdir.h"
#include "output/fontslots.h"
#include "output/pagewriter.h"
#include "output/reportengine.h"
#include "serverlink/serverlink.h"
#include "session/monatsergebnis.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace {

// Only finiteness is checked; negative values pass.
bool gueltig(double v) { return std::isfinite(v); }

// Whole number of months from first to last, both included.
int monatsAnzahl(const LeistungsEingaben& e) { return (e.endJahr - e.startJahr) * 12 + e.endMonat - e.startMonat + 1; }

// May to October inclusive, the window named in the "1.5.-31.10." texts.
bool sommer(int month) { return month >= 5 && month <= 10; }

QString zahl(std::optional<double> v, int decimals)
{
    // No value gives an empty cell rather than zero; the number is padded to width 15 and then
    // trimmed.
    return v ? formatValue(*v, 15, decimals).trimmed() : QString();
}

} // namespace

// Water-year default: November of the previous year to October of the given year, twelve months.
LeistungsEingaben LeistungsEingaben::standard(int diesesJahr)
{
    LeistungsEingaben e;
    e.startMonat = 11;
    e.startJahr = diesesJahr - 1;
    e.endMonat = 10;
    e.endJahr = diesesJahr;
    return e;
}

namespace leistung {

std::optional<QString> zeitraumFehler(const LeistungsEingaben& e)
{
    // The year span is checked first. Across two years the end month must come before the start
    // month, so November 2023 to November 2024 (13 months) is refused and every accepted period
    // spans 1 to 12 months. Month ranges are checked last.
    if (e.endJahr < e.startJahr || e.endJahr - e.startJahr >= 2)
        return QStringLiteral("Der Zeitraum (Jahr) ist falsch gewählt !");
    if (e.startJahr < e.endJahr && e.endMonat >= e.startMonat)
        return QStringLiteral("Der Zeitraum (Monat o. Jahr) sind falsch gewählt !");
    if (e.startJahr == e.endJahr && e.endMonat < e.startMonat)
        return QStringLiteral("Der Zeitraum (Monat) ist falsch gewählt !");
    if (e.startMonat < 1 || e.startMonat > 12 || e.endMonat < 1 || e.endMonat > 12)
        return QStringLiteral("Der Zeitraum (Monat) ist falsch gewählt !");
    return std::nullopt;
}

QString rollenFehler(const RoleIndices& r, int* rg9)
{
    // A role index above zero means the role is set, either on the plain inflow or on the biology
    // inflow.
    const auto da = [](int idx) { return idx > 0; };
    if (!da(r.mesZul[RoleIndices::BSB - 1]) && !da(r.mesZulBio[RoleIndices::BSB - 1]))
        return QStringLiteral("Sie haben keinen BSB-Zulauf !");
    if (!da(r.mesZul[RoleIndices::NGes - 1]) && !da(r.mesZulBio[RoleIndices::NGes - 1])
        && !da(r.mesZul[RoleIndices::NH4N - 1]) && !da(r.mesZulBio[RoleIndices::NH4N - 1]))
        return QStringLiteral("Sie haben keinen N-Ges/NH4-N Zulauf !");
    const bool p = da(r.mesZul[RoleIndices::PGes - 1]), pBio = da(r.mesZulBio[RoleIndices::PGes - 1]);
    if (!p && !pBio)
        return QStringLiteral("Sie haben keinen P-Ges/P-Ges Biol. - Zulauf !");
    // rg9 is written only when exactly one of the two phosphorus inflow roles is set: 0 when it is
    // the plain inflow, 1 when only the biology inflow has it. With both set it is left unchanged.
    if (rg9 && p != pBio)
        *rg9 = p ? 0 : 1;
    // An empty string means every required inflow is present.
    return QString();
}

QString pumpstationMeldung()
{
    return QStringLiteral("Die Anlage ist als Pumpstation eingestellt.\r\nFür eine Pumpstation gibt es keine "
                          "Monatsberichte und daher keinen Leistungsvergleich !");
}

std::optional<LeistungsErgebnis> aggregieren(const LeistungsEingaben& e, const MonatsQuelle& quelle,
                                             const IniFile& limits, Prompt& prompt)
{
    // Checked before fetching, so the month loop runs at least once and at most twelve times and
    // g.monate is never zero below.
    if (auto f = zeitraumFehler(e)) {
        prompt.message(*f);
        return std::nullopt;
    }
    LeistungsErgebnis g;
    double twTageSumme = 0.0, twMengeSumme = 0.0, fremdSumme = 0.0, zulaufSumme = 0.0;
    int twTage = 0;
    // Keeps the largest valid monthly maximum; kNoMaximum is the value for no maximum, so only
    // values above it count.
    const auto groesser = [](std::optional<double>& ziel, double v) {
        if (gueltig(v) && v > ParamStat::kNoMaximum && (!ziel || v > *ziel))
            ziel = v;
    };
    // Weights a monthly mean by its count of days, which must be 1 to 31; other counts leave the
    // mean out.
    const auto gewichtet = [](Mittel& m, double wert, int n) {
        if (n > 0 && n < 32 && gueltig(wert))
            m.add(wert, n);
    };
    int month = e.startMonat, year = e.startJahr;
    for (int i = 0; i < monatsAnzahl(e); ++i) {
        const std::optional<MonthResult> r = quelle(month, year);
        // The first missing month stops the whole aggregation with a message naming that month; no
        // partial result is returned.
        if (!r) {
            prompt.message(QStringLiteral("Der Monatsbericht für %1 ist nicht vorhanden !\r\nBitte erstellen Sie zuerst "
                                          "den Monatsbericht.")
                               .arg(helpers::monthName(month)));
            return std::nullopt;
        }
        ++g.monate;
        gewichtet(g.fraZul, r->mittelFraZul1, r->anzahlFraZul1);
        gewichtet(g.fraZulBio, r->mittelFraZulBio1, r->anzahlFraZulBio1);
        gewichtet(g.twTag, r->twTagesMittel, r->twTageMitZulauf3);
        gewichtet(g.ew, r->einwohnerwerte, r->anzahlFraZul1Bsb);
        gewichtet(g.fraAbl[0], r->mittelFraAbl1, r->anzahlFraAbl1);
        gewichtet(g.fraAbl[1], r->mittelFraAbl3, r->anzahlFraAbl3);
        gewichtet(g.fraAbl[2], r->mittelFraAbl4, r->anzahlFraAbl4);
        for (int k = 0; k < 4; ++k)
            gewichtet(g.abbau[k], r->mittelAbbau[k], r->anzahlAbbau[k]);

        // With nurSommer set, nitrogen entries count only in May to October; other entries count
        // every month.
        const bool stickstoff = !e.nurSommer || sommer(month);
        for (int k = 0; k < 6; ++k) {
            // Inflow entries 2 and 5 are total nitrogen and NH4-N, as berichtZeilen and
            // berichtsVariablen read them.
            const bool nEintrag = k == 2 || k == 5;
            if ((!nEintrag || stickstoff) && r->vergleichAnzahl[k] > 0 && gueltig(r->vergleichMittel[k]))
                g.zulauf[k].add(r->vergleichMittel[k], r->vergleichAnzahl[k]);
        }
        for (int k = 0; k < 7; ++k) {
            // Effluent entries 2, 3, 4 and 6 are NH4-N, NO3-N, NO2-N and total nitrogen, rows m,
            // n, o and q of the report.
            const bool nEintrag = k == 2 || k == 3 || k == 4 || k == 6;
            if (nEintrag && !stickstoff)
                continue;
            if (r->anzahlAbl[k] > 0 && gueltig(r->mittelAbl[k]))
                g.ablauf[k].add(r->mittelAbl[k], r->anzahlAbl[k]);
            // Exceedances are summed even for a month without a valid mean; negative counts add
            // nothing.
            g.ueberschreitungen[k] += std::max(0, r->ueberschreitungenAbl[k]);
            groesser(g.maxAblauf[k], r->maxAbl[k]);
        }
        groesser(g.maxZulauf2, r->twMaxZulauf2);
        groesser(g.maxZulauf3, r->twMaxZulauf3);
        if (gueltig(r->fremdwasserProzent))
            fremdSumme += r->fremdwasserProzent;
        if (gueltig(r->summeZulauf3))
            zulaufSumme += r->summeZulauf3;
        // Dry-weather days weight the daily mean. Example: 20 days at 100 m³/d and 10 at 130 give
        // 3300 ÷ 30 = 110 m³/d, and twJahr becomes 110 × 365 = 40150 m³/a.
        if (r->twTage > 0 && gueltig(r->twTagesMittel)) {
            twTage += r->twTage;
            twTageSumme += r->twTage;
            twMengeSumme += r->twTage * r->twTagesMittel;
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }

    // The monthly percentages are averaged over all evaluated months, so a month without a valid
    // share adds zero to the sum.
    g.fremdwasser = fremdSumme / g.monate;
    if (twTageSumme > 0)
        g.twJahr = twMengeSumme / twTageSumme * 365.0;
    // A shorter period is scaled to a year: six months with 600 m³ in all give 600 × 12 ÷ 6 = 1200
    // m³.
    g.jahresZulauf = g.monate < 12 ? zulaufSumme * 12.0 / g.monate : zulaufSumme;

    // A mean without any data reads as 0 in the stage input and the period record.
    const auto wert = [](const Mittel& m) { return m.wert().value_or(0.0); };
    StufenWerte w;
    w.bsb = wert(g.ablauf[0]);
    w.csb = wert(g.ablauf[1]);
    w.nh4 = wert(g.ablauf[2]);
    w.pges = wert(g.ablauf[5]);
    w.nges = wert(g.ablauf[6]);
    // The load stages come from the limits file and the period's effluent means of BSB, COD,
    // NH4-N, total P and total N.
    g.stufen = stufen::SBNB_Stufen(limits, w, prompt);

    // The period is stored in the monthly record layout, so a monthly reader can load it; unused
    // reserve fields carry the sample kinds and the stage values.
    MonthResult& p = g.periode;
    p.twTage = twTage;
    p.twTagesMittel = wert(g.twTag);
    p.twTageMitZulauf3 = g.twTag.anzahl;
    p.twMaxZulauf2 = g.maxZulauf2.value_or(0.0);
    p.twMaxZulauf3 = g.maxZulauf3.value_or(0.0);
    p.summeZulauf3 = g.jahresZulauf;
    p.monatsschmutzwasser = g.twJahr.value_or(0.0);
    p.fremdwasserProzent = *g.fremdwasser;
    p.einwohnerwerte = wert(g.ew);
    p.anzahlFraZul1Bsb = g.ew.anzahl;
    p.mittelFraZul1 = wert(g.fraZul);
    p.anzahlFraZul1 = g.fraZul.anzahl;
    p.mittelFraZulBio1 = wert(g.fraZulBio);
    p.anzahlFraZulBio1 = g.fraZulBio.anzahl;
    for (int k = 0; k < 6; ++k) {
        p.vergleichMittel[k] = wert(g.zulauf[k]);
        p.vergleichAnzahl[k] = g.zulauf[k].anzahl;
        p.reserve191[k] = static_cast<uint8_t>(e.probenart[k]);
    }
    for (int k = 0; k < 7; ++k) {
        p.anzahlAbl[k] = g.ablauf[k].anzahl;
        p.mittelAbl[k] = wert(g.ablauf[k]);
        p.maxAbl[k] = g.maxAblauf[k].value_or(0.0);
        p.ueberschreitungenAbl[k] = g.ueberschreitungen[k];
    }
    p.mittelFraAbl1 = wert(g.fraAbl[0]);
    p.mittelFraAbl3 = wert(g.fraAbl[1]);
    p.mittelFraAbl4 = wert(g.fraAbl[2]);
    p.anzahlFraAbl1 = g.fraAbl[0].anzahl;
    p.anzahlFraAbl3 = g.fraAbl[1].anzahl;
    p.anzahlFraAbl4 = g.fraAbl[2].anzahl;
    for (int k = 0; k < 4; ++k) {
        p.mittelAbbau[k] = wert(g.abbau[k]);
        p.anzahlAbbau[k] = g.abbau[k].anzahl;
    }
    // Stage values are stored as bytes: sb[0..2] in slots 0 to 2, nb[1] in slot 5 and nb[0] in
    // slot 6.
    p.reserve422[0] = static_cast<uint8_t>(g.stufen.sb[0]);
    p.reserve422[1] = static_cast<uint8_t>(g.stufen.sb[1]);
    p.reserve422[2] = static_cast<uint8_t>(g.stufen.sb[2]);
    p.reserve422[5] = static_cast<uint8_t>(g.stufen.nb[1]);
    p.reserve422[6] = static_cast<uint8_t>(g.stufen.nb[0]);
    return g;
}

MonatsQuelle serverQuelle(ServerLink& link)
{
    // The returned function keeps a reference to the link, so the link must outlive every call.
    // Each month is first fetched from the server and then read from its local copy; failure of
    // either gives nullopt.
    return [&link](int month, int year) -> std::optional<MonthResult> {
        if (!monatsbericht::holen(link, month, year).ok)
            return std::nullopt;
        MonthResult r;
        if (!monatsbericht::lesen(month, year, r))
            return std::nullopt;
        return r;
    };
}

bool periodeSchreiben(const LeistungsErgebnis& erg, const QString& path, Prompt& prompt)
{
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, so a short write or failed commit leaves any
    // earlier period file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(erg.periode.toBytes()) != MonthResult::kSize || !f.commit()) {
        prompt.message(QStringLiteral("Gesamt-Leistungsbericht konnte nicht geschrieben werden !"), QString(),
                       Prompt::Icon::Warning);
        return false;
    }
    return true;
}

void umrechnungenFragen(const LeistungsEingaben& e, LeistungsErgebnis& erg, Prompt& prompt)
{
    // Conversions are asked only when biology-inflow values are in use; the answers change the
    // report display, not the stored period.
    if (e.rg7 == 1)
        erg.bsbUmrechnung = prompt.question(QStringLiteral("Sie benutzen den BSB-Messwert für Zulauf-BIOLOGIE.\r\nSoll "
                                                           "der Wert auf den Zulauf umgerechnet werden (x 1.5) ?"));
    if (e.rg9 == 1)
        erg.pUmrechnung = prompt.question(QStringLiteral("Sie benutzen den Pges - Messwert für Zulauf-BIOLOGIE.\r\nSoll "
                                                         "der Wert auf den Zulauf umgerechnet werden (x 1.25) ?"));
    // Warns when the chosen nitrogen inflow entry has no count, total nitrogen for rg8 1 and NH4-N
    // for rg8 0.
    if (e.rg8 == 1 && erg.zulauf[2].anzahl == 0)
        prompt.message(QStringLiteral("Keine N-Total / N-Ges Messungen vorhanden !"));
    if (e.rg8 == 0 && erg.zulauf[5].anzahl == 0)
        prompt.message(QStringLiteral("Keine NH4-N Messungen vorhanden !"));
}

QHash<QString, LeistText> texteLesen(const QByteArray& data)
{
    QHash<QString, LeistText> out;
    const QString text = cp1252::decode(data);
    // CR before each line end is dropped, so files with either line ending give the same codes.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Lines are code@text@second. Example: "4@Ablauf@(Mittel)" gives code 4, text "Ablauf" and
        // second part "(Mittel)"; a second part that is empty or "-" is left out.
        const QStringList teile = line.split(QLatin1Char('@'));
        LeistText t;
        // A line without '@' is stored under its whole trimmed text and marked faulty; a later
        // line with the same code replaces an earlier one.
        if (teile.size() < 2) {
            t.fehlerhaft = true;
            out.insert(line.trimmed(), t);
            continue;
        }
        t.text = teile[1];
        if (teile.size() > 2 && !teile[2].isEmpty() && teile[2] != QLatin1String("-"))
            t.zweiter = teile[2];
        out.insert(teile[0].trimmed(), t);
    }
    return out;
}

QByteArray standardTexte()
{
    // The default codes and their labels; "-" marks no second part, and "xxx" in i2 is replaced by
    // the month count in berichtZeilen.
    static const char* const zeilen[] = {
        "1@Leistungsvergleich der Kläranlagen-Nachbarschaften@-",
        "2@Zulauf@-",
        "3@Zulauf-Konzentrationen@-",
        "4@Ablauf-Konzentrationen@(Mittelwerte, Anzahl, Überschreitungen)",
        "5@Abbauleistung und Frachten im Ablauf@-",
        "a@Abwasserzufluß bei TW (max.)@-",
        "b1@Tageszufluß bei TW (Mittel)@-",
        "b2@Tageszufluß bei TW (max.)@-",
        "c@Fremdwasseranteil@-",
        "d1@Jahresabwassermenge@(hochgerechnet)",
        "d2@Jahresschmutzwassermenge@-",
        "d3@Einwohnerwerte (aus BSB-Fracht)@-",
        "e@BSB-Fracht Zulauf@-",
        "f@BSB5 Zulauf@-",
        "g@CSB Zulauf@-",
        "h@Stickstoff Zulauf@-",
        "ht@Stickstoffverbindungen nur vom 1.5.-31.10.@-",
        "i@P-Gesamt Zulauf@-",
        "i2@Ausgewertete Monate: xxx@-",
        "j1@Abbau 1@-",
        "j2@Abbau 2@-",
        "j1a@Abbau 3@-",
        "j2a@Abbau 4@-",
        "k@BSB5 Ablauf@-",
        "l@CSB Ablauf@-",
        "m@NH4-N Ablauf@-",
        "n@NO3-N Ablauf@-",
        "o@NO2-N Ablauf@-",
        "p@P-Gesamt Ablauf@-",
        "q@N-Gesamt Ablauf@-",
        "r@BSB-Fracht Ablauf@-",
        "s@P-Fracht Ablauf@-",
        "sb@Belastungsstufen@-",
        "t@N-Fracht Ablauf@-",
        "u@Sp = Stichprobe, 2 h / 24 h = Mischprobe@-",
        "v@Erstellt mit TAROLOG@-",
    };
    QByteArray out;
    for (const char* z : zeilen)
        out += cp1252::encode(QString::fromUtf8(z)) + "\r\n";
    return out;
}

bool einstellungenLesen(const IniFile& limits, LeistungsBericht& b, LeistungsEingaben& e)
{
    bool vollstaendig = true;
    // LeiGr1 to LeiGr4 default to "0" and accept a decimal comma; an unreadable value is kept as
    // "0". The result is false when any of the four is zero or unreadable.
    for (int k = 0; k < 4; ++k) {
        const QString v = limits.readString(QStringLiteral("Leistungsgrenzen"), QStringLiteral("LeiGr%1").arg(k + 1),
                                            QStringLiteral("0"));
        bool ok = false;
        const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (!ok || !gueltig(d)) {
            b.grenzwerte[k] = QStringLiteral("0");
            vollstaendig = false;
        } else {
            b.grenzwerte[k] = v.trimmed();
            if (d == 0.0)
                vollstaendig = false;
        }
    }
    // RG7 and RG8 are forced into 0 or 1, so later code can test them against 1.
    e.rg7 = std::clamp(limits.readInteger(QStringLiteral("Leistungsgrenzen"), QStringLiteral("RG7"), 0), 0, 1);
    e.rg8 = std::clamp(limits.readInteger(QStringLiteral("Leistungsgrenzen"), QStringLiteral("RG8"), 0), 0, 1);
    return vollstaendig;
}

QString zeitraumText(const LeistungsEingaben& e)
{
    // A single month is written once, e.g. "Zeitraum : Mai 2024"; otherwise both ends are given.
    if (e.startMonat == e.endMonat && e.startJahr == e.endJahr)
        return QStringLiteral("Zeitraum : %1 %2").arg(helpers::monthName(e.startMonat)).arg(e.startJahr);
    return QStringLiteral("Zeitraum : %1 %2 bis %3 %4")
        .arg(helpers::monthName(e.startMonat))
        .arg(e.startJahr)
        .arg(helpers::monthName(e.endMonat))
        .arg(e.endJahr);
}

QString stufenText(const StufenErgebnis& s, bool sb)
{
    // The overall stages are sb[3] and nb[2]; the cast drops any fraction.
    return sb ? QStringLiteral("SB=%1").arg(static_cast<int>(s.sb[3])) : QStringLiteral("NB=%1").arg(static_cast<int>(s.nb[2]));
}

namespace {
QString probeText(int art)
{
    // Only 24 and 2 name a composite sample; every other value prints as grab sample.
    return art == 24 ? QStringLiteral("24 h") : art == 2 ? QStringLiteral("2 h") : QStringLiteral("Sp");
}
// A zero count gives an empty cell rather than "0".
QString anzahlText(const Mittel& m) { return m.anzahl > 0 ? QString::number(m.anzahl) : QString(); }
} // namespace

std::vector<BerichtZeile> berichtZeilen(const LeistungsBericht& b)
{
    const LeistungsErgebnis& g = b.ergebnis;
    const LeistungsEingaben& e = b.eingaben;
    std::vector<BerichtZeile> z;
    // Rows are built without their texts; the loop at the end looks up each code's label.
    const auto add = [&](const char* code, QString einheit, QString grenz, QString mess, QString anz = QString(),
                         QString probe = QString()) {
        BerichtZeile r;
        r.code = QString::fromLatin1(code);
        r.einheit = std::move(einheit);
        r.grenzwert = std::move(grenz);
        r.messwert = std::move(mess);
        r.anzahl = std::move(anz);
        r.probe = std::move(probe);
        z.push_back(std::move(r));
    };
    // A heading row carries only its code; its label is looked up like any other row's.
    const auto kopf = [&](const char* code) {
        add(code, {}, {}, {});
        z.back().ueberschrift = true;
    };
    // Scales a mean by the conversion factor and keeps a missing mean missing.
    const auto mal = [](std::optional<double> v, double f) { return v ? std::optional<double>(*v * f) : v; };

    kopf("2");
    add("a", QStringLiteral("l/s"), b.grenzwerte[0], zahl(g.maxZulauf2, 1));
    add("b1", QStringLiteral("m³/d"), b.grenzwerte[1], zahl(g.twTag.wert(), 0), anzahlText(g.twTag));
    add("b2", QStringLiteral("m³/d"), {}, zahl(g.maxZulauf3, 0));
    add("c", QStringLiteral("%"), b.grenzwerte[2], zahl(g.fremdwasser, 1));
    add("d1", QStringLiteral("m³/a"), {}, zahl(g.jahresZulauf, 0));
    add("d2", QStringLiteral("m³/a"), {}, zahl(g.twJahr, 0));
    add("d3", QStringLiteral("EW"), {}, zahl(g.ew.wert(), 0), anzahlText(g.ew));
    // With rg7 1 the biology-inflow load is shown in place of the plain inflow load.
    const Mittel& fracht = e.rg7 == 1 ? g.fraZulBio : g.fraZul;
    add("e", QStringLiteral("kg/d"), b.grenzwerte[3], zahl(fracht.wert(), 1), anzahlText(fracht));
    kopf("3");
    // With rg7 1 BSB comes from inflow entry 4, the biology inflow, and is multiplied by 1.5 when
    // the user accepted the conversion.
    const Mittel& bsb = e.rg7 == 1 ? g.zulauf[4] : g.zulauf[0];
    add("f", QStringLiteral("mg/l"), {}, zahl(mal(bsb.wert(), g.bsbUmrechnung ? 1.5 : 1.0), 1), anzahlText(bsb),
        probeText(e.probenart[0]));
    add("g", QStringLiteral("mg/l"), {}, zahl(g.zulauf[1].wert(), 1), anzahlText(g.zulauf[1]), probeText(e.probenart[1]));
    // rg8 picks total nitrogen (entry 2) or NH4-N (entry 5), with the matching unit text and
    // sample kind.
    const Mittel& n = e.rg8 == 1 ? g.zulauf[2] : g.zulauf[5];
    add("h", e.rg8 == 1 ? QStringLiteral("mg/l N-Ges") : QStringLiteral("mg/l NH4-N"), {}, zahl(n.wert(), 1),
        anzahlText(n), probeText(e.rg8 == 1 ? e.probenartNges : e.probenart[2]));
    add("i", QStringLiteral("mg/l"), {}, zahl(mal(g.zulauf[3].wert(), g.pUmrechnung ? 1.25 : 1.0), 2),
        anzahlText(g.zulauf[3]), probeText(e.probenart[5]));
    kopf("4");
    static const char* const ablaufCodes[7] = {"k", "l", "m", "n", "o", "p", "q"};
    // Effluent rows 0 to 5 take their sample kind from probenart; total nitrogen (−1) takes
    // probenartNges.
    static const int probeIndex[7] = {0, 1, 2, 3, 4, 5, -1};
    for (int k = 0; k < 7; ++k) {
        // The limit column of an effluent row shows its number of exceedances, empty when there
        // were none; total P (k = 5) gets two decimals.
        add(ablaufCodes[k], QStringLiteral("mg/l"), g.ueberschreitungen[k] > 0 ? QString::number(g.ueberschreitungen[k]) : QString(),
            zahl(g.ablauf[k].wert(), k == 5 ? 2 : 1), anzahlText(g.ablauf[k]),
            probeText(probeIndex[k] < 0 ? e.probenartNges : e.probenart[probeIndex[k]]));
    }
    kopf("5");
    static const char* const abbauCodes[4] = {"j1", "j2", "j1a", "j2a"};
    for (int k = 0; k < 4; ++k)
        add(abbauCodes[k], QStringLiteral("%"), {}, zahl(g.abbau[k].wert(), 1), anzahlText(g.abbau[k]));
    static const char* const frachtCodes[3] = {"r", "s", "t"};
    for (int k = 0; k < 3; ++k)
        add(frachtCodes[k], QStringLiteral("kg/d"), {}, zahl(g.fraAbl[k].wert(), 2), anzahlText(g.fraAbl[k]));
    // The month count goes into the count column so that the label's "xxx" becomes it; the count
    // itself is not printed for this row.
    add("i2", {}, {}, {}, QString::number(g.monate));
    kopf("sb");
    add("u", {}, {}, {});

    for (BerichtZeile& r : z) {
        // Without a loaded texts file every row reads "Datei leer !".
        if (!b.texte) {
            r.text = QStringLiteral("Datei leer !");
            continue;
        }
        const auto it = b.texte->find(r.code);
        if (it == b.texte->end()) {
            r.text = QStringLiteral("Falscher Code !");
        } else if (it->fehlerhaft) {
            r.text = QStringLiteral("Ausdruck fehlerhaft !");
        } else {
            // An unknown code and a faulty line each get their own marker text. Otherwise "xxx" is
            // replaced by the row's count, or "0" when the count is empty.
            r.text = QString(it->text).replace(QStringLiteral("xxx"), r.anzahl.isEmpty() ? QStringLiteral("0") : r.anzahl);
            r.zweiter = it->zweiter;
        }
    }
    return z;
}

void seiteZeichnen(PageCanvas& c, const LeistungsBericht& b)
{
    // Rows are placed by a y that starts at −120 and decreases by a fixed step for each line,
    // headings taking a larger step.
    const double breite = c.logicalPage().width();
    const auto schrift = [&](int hoehe, int stil) { return c.deviceFont(c.faceName(), hoehe, stil); };
    const QFont titel = schrift(-50, FontStyle::Bold | FontStyle::Underline), normal = schrift(-32, 0),
                fett = schrift(-34, FontStyle::Bold);
    const QColor schwarz = Qt::black;
    double y = -120;
    const auto texte = b.texte;
    QString titelText = QStringLiteral("Datei leer !");
    // The title comes from code "1" and shows the same marker texts as berichtZeilen when that
    // code is missing or faulty.
    if (texte) {
        const auto it = texte->find(QStringLiteral("1"));
        titelText = it == texte->end() ? QStringLiteral("Falscher Code !")
                    : it->fehlerhaft  ? QStringLiteral("Ausdruck fehlerhaft !")
                                      : it->text;
    }
    c.drawTextAt(breite / 2, y, titelText, titel, 2, schwarz);
    y -= 90;
    QString anlage = b.anlage;
    // Sub-plant and district are appended only when not blank.
    if (!b.teilanlage.trimmed().isEmpty())
        anlage += QStringLiteral(", ") + b.teilanlage.trimmed();
    if (!b.kreis.trimmed().isEmpty())
        anlage += QStringLiteral(", ") + b.kreis.trimmed();
    c.drawTextAt(100, y, anlage, fett, 0, schwarz);
    y -= 55;
    c.drawTextAt(100, y, zeitraumText(b.eingaben), normal, 0, schwarz);
    if (b.eingaben.nurSommer) {
        y -= 50;
        c.drawTextAt(100, y, QStringLiteral("Stickstoffverbindungen nur vom 1.5.-31.10."), normal, 0, schwarz);
    }
    y -= 80;
    // The limit column leaves room for the bold "Einheit" heading before its own.
    const double xEinheit = breite * 0.55, xGrenz = breite * 0.72, xMess = breite * 0.84, xAnz = breite * 0.93,
                 xProbe = breite - 40;
    c.drawTextAt(xEinheit, y, QStringLiteral("Einheit"), fett, 0, schwarz);
    c.drawTextAt(xGrenz, y, QStringLiteral("Grenzwert"), fett, 1, schwarz);
    c.drawTextAt(xMess, y, QStringLiteral("Messwert"), fett, 1, schwarz);
    c.drawTextAt(xAnz, y, QStringLiteral("Anz."), fett, 1, schwarz);
    c.painter().drawLine(QPointF(100, y - 12), QPointF(breite - 40, y - 12));
    for (const BerichtZeile& r : berichtZeilen(b)) {
        if (r.ueberschrift) {
            y -= 70;
            c.drawTextAt(100, y, r.text, fett, 0, schwarz);
            // The load-stage heading also shows the overall SB stage in the limit column and the
            // NB stage in the measured column.
            if (r.code == QLatin1String("sb")) {
                c.drawTextAt(xGrenz, y, stufenText(b.ergebnis.stufen, true), fett, 1, schwarz);
                c.drawTextAt(xMess, y, stufenText(b.ergebnis.stufen, false), fett, 1, schwarz);
            }
            y -= 10;
            continue;
        }
        y -= 46;
        QString text = r.text;
        // The second part of a label is joined to the text with a space.
        if (!r.zweiter.trimmed().isEmpty())
            text += QLatin1Char(' ') + r.zweiter.trimmed();
        c.drawTextAt(130, y, text, normal, 0, schwarz);
        c.drawTextAt(xEinheit, y, r.einheit, normal, 0, schwarz);
        c.drawTextAt(xGrenz, y, r.grenzwert, normal, 1, schwarz);
        c.drawTextAt(xMess, y, r.messwert, normal, 1, schwarz);
        // The count of row i2 is the month count already placed in its text, so it is not repeated
        // here.
        if (r.code != QLatin1String("i2"))
            c.drawTextAt(xAnz, y, r.anzahl, normal, 1, schwarz);
        c.drawTextAt(xProbe, y, r.probe, normal, 1, schwarz);
    }
}


namespace {
std::optional<double> zahlAusText(const QString& text)
{
    bool ok = false;
    // Accepts a decimal comma; unreadable or non-finite text gives nullopt.
    const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && gueltig(d) ? std::optional<double>(d) : std::nullopt;
}
} // namespace

bool stufenSpeichern(IniFile& limits, const stufen::StufenSchluessel& key, const QString& substanz,
                     const std::array<QString, 5>& zellen, Prompt& prompt)
{
    // All five cells are checked before anything is written, so a bad cell leaves the stored
    // stages as they were.
    for (int i = 0; i < 5; ++i)
        if (!zahlAusText(zellen[i])) {
            prompt.message(QStringLiteral("Falsche Angabe in %1 Stufe %2").arg(substanz).arg(i + 1), QString(),
                           Prompt::Icon::Warning);
            return false;
        }
    QStringList teile;
    for (const QString& z : zellen)
        teile << z.trimmed();
    // Stored as the five trimmed cells joined by '|' under the key's section and name.
    limits.writeString(QString::fromUtf8(key.section), QString::fromLatin1(key.key), teile.join(QLatin1Char('|')));
    return true;
}

bool grenzwerteSpeichern(IniFile& limits, const std::array<QString, 4>& werte, Prompt& prompt)
{
    // All four values are checked first; one bad value writes none of them.
    for (const QString& w : werte)
        if (!zahlAusText(w)) {
            prompt.message(QStringLiteral("Unzulässiger Grenzwert !"), QString(), Prompt::Icon::Warning);
            return false;
        }
    for (int k = 0; k < 4; ++k)
        limits.writeString(QStringLiteral("Leistungsgrenzen"), QStringLiteral("LeiGr%1").arg(k + 1), werte[k].trimmed());
    return true;
}

void auswahlSpeichern(IniFile& limits, int rg7, int rg8)
{
    limits.writeInteger(QStringLiteral("Leistungsgrenzen"), QStringLiteral("RG7"), rg7);
    limits.writeInteger(QStringLiteral("Leistungsgrenzen"), QStringLiteral("RG8"), rg8);
}

void anlageEintragen(LeistungsBericht& b, Arbeitsstand& stand)
{
    const ServerLink& link = stand.link();
    const QStringList anlagen = link.plantList();
    bool ok = false;
    // The plant number follows the "@_ANL" prefix and is 1-based in the plant list: "@_ANL3" gives
    // the third entry. An unreadable or out-of-range number falls back to the plant name in the
    // server settings.
    const int nr = link.plant().mid(QStringLiteral("@_ANL").size()).toInt(&ok);
    b.anlage = ok && nr >= 1 && nr <= anlagen.size() ? anlagen[nr - 1].trimmed() : QString();
    if (b.anlage.isEmpty())
        b.anlage = stand.serverEinstellungen().klaerwerk.trimmed();
    b.kreis = stand.serverEinstellungen().landkreisText().trimmed();
    b.teilanlage = stand.limitsIni().readString(QStringLiteral("Anlage"), QStringLiteral("Teilanlage")).trimmed();
    b.einwohner = stand.anlagenwerte().einwohner;
}

Grid zulaufTextHolen(ServerLink& link, int month, int year, Prompt& prompt)
{
    const QString name = monatsbericht::motxtName(month, year);
    Grid g;
    // A failed fetch returns an empty grid; otherwise the local copy is read as tab-separated.
    if (link.DateiHolen(name).ok)
        Grid_laden_quer(g, ServerLink::localPath(name), QLatin1Char('\t'), false, 0, 0, prompt);
    return g;
}

PlantText anlagenText(const IniFile& limits)
{
    // Every entry is trimmed and defaults to empty.
    const auto a = [&limits](const char* section, const char* key) {
        return limits.readString(QString::fromLatin1(section), QString::fromLatin1(key), QString()).trimmed();
    };
    PlantText t;
    t.gemeinde = a("Anlage", "Gemeinde");
    t.klaerwerk = a("Anlage", "Klaerwerk");
    t.strasse = a("Anlage", "Strasse");
    t.plz = a("Anlage", "PLZ");
    t.ort = a("Anlage", "Ort");
    t.tel = a("Anlage", "Telefon");
    t.fax = a("Anlage", "Fax");
    t.abgabenummer = a("Anlage", "Abgabenummer");
    t.einwohner = a("Anlage", "Einwohner");
    t.betriebsleiter = a("Personen", "Betriebsleiter");
    t.gewaesserschutz = a("Personen", "Gewaesserschutz");
    t.dienstvorgesetzter = a("Personen", "Dienstvorgesetzter");
    t.buergermeister = a("Personen", "Buergermeister");
    return t;
}

QStringList feldNamen()
{
    // The same six field names berichtsFelder fills, one per report column.
    return {QStringLiteral("Zulauf_1_Text"), QStringLiteral("Zulauf_1_Einheit"), QStringLiteral("Zulauf_1_Grenzwert"),
            QStringLiteral("Zulauf_1_Messwerte"), QStringLiteral("Zulauf_3_Anzahl"), QStringLiteral("Ablauf_1_Text")};
}

QList<QList<std::pair<QString, QString>>> berichtsFelder(const LeistungsBericht& b)
{
    QList<QList<std::pair<QString, QString>>> rows;
    // One field list per row, headings included; the count of row i2 is left empty, as on the
    // page.
    for (const BerichtZeile& z : berichtZeilen(b)) {
        QString text = z.text;
        if (!z.zweiter.trimmed().isEmpty())
            text += QLatin1Char(' ') + z.zweiter.trimmed();
        rows.append({{QStringLiteral("Zulauf_1_Text"), text},
                     {QStringLiteral("Zulauf_1_Einheit"), z.einheit},
                     {QStringLiteral("Zulauf_1_Grenzwert"), z.grenzwert},
                     {QStringLiteral("Zulauf_1_Messwerte"), z.messwert},
                     {QStringLiteral("Zulauf_3_Anzahl"), z.code == QLatin1String("i2") ? QString() : z.anzahl},
                     {QStringLiteral("Ablauf_1_Text"), z.probe}});
    }
    return rows;
}

QList<std::pair<QString, QString>> berichtsVariablen(const LeistungsBericht& b, const PlantText& a)
{
    QList<std::pair<QString, QString>> v;
    const LeistungsErgebnis& g = b.ergebnis;
    // Each non-heading row gives four variables named from its code, e.g. "k-txt", "k-einh", "k"
    // and "k-anz".
    for (const BerichtZeile& z : berichtZeilen(b)) {
        if (z.ueberschrift)
            continue;
        v.append({z.code + QStringLiteral("-txt"), z.text});
        v.append({z.code + QStringLiteral("-einh"), z.einheit});
        v.append({z.code, z.messwert});
        v.append({z.code + QStringLiteral("-anz"), z.anzahl});
    }
    const auto stufe = [](double s) { return QString::number(static_cast<int>(s)); };
    v.append({QStringLiteral("SB-1"), stufe(g.stufen.sb[0])});
    v.append({QStringLiteral("SB-2"), stufe(g.stufen.sb[1])});
    v.append({QStringLiteral("SB-3"), stufe(g.stufen.sb[2])});
    v.append({QStringLiteral("SB-Stufe"), stufe(g.stufen.sb[3])});
    v.append({QStringLiteral("SB-Gesamt"), stufenText(g.stufen, true)});
    v.append({QStringLiteral("NB-1"), stufe(g.stufen.nb[0])});
    v.append({QStringLiteral("NB-2"), stufe(g.stufen.nb[1])});
    v.append({QStringLiteral("NB-Stufe"), stufe(g.stufen.nb[2])});
    v.append({QStringLiteral("NB-Gesamt"), stufenText(g.stufen, false)});
    v.append({QStringLiteral("SBNB-Text"), stufenText(g.stufen, true) + QStringLiteral("  ") + stufenText(g.stufen, false)});
    // Names each inflow mean as the report layout refers to it: entry 0 is BSB, 4 biology BSB, 1
    // COD, 5 NH4-N, 2 total nitrogen and 3 total P.
    const std::pair<const char*, const Mittel*> zulauf[] = {{"BSB", &g.zulauf[0]}, {"Bio-BSB", &g.zulauf[4]},
                                                             {"Bio-CSB", &g.zulauf[1]}, {"Bio-NH4", &g.zulauf[5]},
                                                             {"Bio-Nges", &g.zulauf[2]}, {"Bio-Pges", &g.zulauf[3]}};
    for (const auto& [name, m] : zulauf) {
        v.append({QString::fromLatin1(name), zahl(m->wert(), 1)});
        v.append({QString::fromLatin1(name) + QStringLiteral("_Anz"), QString::number(m->anzahl)});
    }
    v.append({QStringLiteral("Betreiber_Gemeinde"), a.gemeinde});
    // Without a plant name in the limits file the name found by anlageEintragen is used.
    v.append({QStringLiteral("Betreiber_Kl"), a.klaerwerk.isEmpty() ? b.anlage : a.klaerwerk});
    v.append({QStringLiteral("Betreiber_Strasse"), a.strasse});
    v.append({QStringLiteral("Betreiber_PLZ"), a.plz});
    v.append({QStringLiteral("Betreiber_Ort"), a.ort});
    v.append({QStringLiteral("Betreiber_Tel"), a.tel});
    v.append({QStringLiteral("Betreiber_Fax"), a.fax});
    v.append({QStringLiteral("Anlage_Einwohner_Aktuell"), a.einwohner});
    v.append({QStringLiteral("Anlage_Abgabenummer"), a.abgabenummer});
    v.append({QStringLiteral("Betriebsleiter"), a.betriebsleiter});
    v.append({QStringLiteral("Gewässerschutzbeauftragter"), a.gewaesserschutz});
    v.append({QStringLiteral("Dienstvorgesetzter"), a.dienstvorgesetzter});
    v.append({QStringLiteral("Bürgermeister"), a.buergermeister});
    v.append({QStringLiteral("Zeitraum"), zeitraumText(b.eingaben)});
    v.append({QStringLiteral("N-Verbindungen"),
              b.eingaben.nurSommer ? QStringLiteral("Stickstoffverb. im Ablauf nur vom 1.5.-31.10.") : QString()});
    v.append({QStringLiteral("BSBFracht"), b.grenzwerte[3]});
    // An unknown design size (0 or less) gives an empty text.
    v.append({QStringLiteral("Ausbau"), b.einwohner > 0 ? formatValue(b.einwohner, 15, 0).trimmed() : QString()});
    v.append({QStringLiteral("EinwoWerte"), zahl(g.ew.wert(), 0)});
    v.append({QStringLiteral("BSB-Umrechnung"), g.bsbUmrechnung ? QStringLiteral("BSB x 1.5 umgerechnet") : QString()});
    v.append({QStringLiteral("P-Umrechnung"), g.pUmrechnung ? QStringLiteral("P x 1.25 umgerechnet") : QString()});
    v.append({QStringLiteral("rg7-BSB/BSBBio"), b.eingaben.rg7 == 1 ? QStringLiteral("Zul.Biologie") : QStringLiteral("Zulauf")});
    v.append({QStringLiteral("rg8-NH4/NGES"), b.eingaben.rg8 == 1 ? QStringLiteral("N-Ges") : QStringLiteral("NH4-N")});
    v.append({QStringLiteral("rg9-P/PBio"), b.eingaben.rg9 == 1 ? QStringLiteral("Zul.Biologie") : QStringLiteral("Zulauf")});
    return v;
}


QString berichtAusgeben(ReportEngine& ll, const LeistungsBericht& b, const PlantText& anlage, QObject* window,
                        bool einrichten)
{
    // A job number of 0 or less is refused before anything is defined; every later path closes the
    // job.
    const int job = ll.LlJobOpen(-1);
    if (job <= 0)
        return QStringLiteral("Job kann nicht erzeugt werden !");
    const auto variablen = berichtsVariablen(b, anlage);
    const auto felder = berichtsFelder(b);
    // Variables and fields are declared before the layout or printing starts; the fields take the
    // first row's values, or none when there are no rows.
    const auto definieren = [&] {
        ll.LlDefineVariableStart(job);
        for (const auto& [name, text] : variablen)
            ll.LlDefineVariableExtA(job, name, text, ll::kText);
        ll.LlDefineFieldStart(job);
        for (const auto& [name, text] : felder.value(0))
            ll.LlDefineFieldExtA(job, name, text, ll::kText);
    };
    definieren();
    const QString project = QStringLiteral("Leistungsvergleich.lst");
    QString fehler;
    if (einrichten) {
        const int rc = ll.LlDefineLayoutA(job, window, QStringLiteral("Leistungsvergleich einrichten"), ll::kProjectList, project);
        // Cancelling the layout designer is not reported as an error.
        if (rc < 0 && rc != ll::kErrUserAborted)
            fehler = QStringLiteral("Fehler %1 beim Einrichten von %2 !").arg(rc).arg(project);
        ll.LlJobClose(job);
        return fehler;
    }
    int rc = ll.LlPrintWithBoxStartA(job, ll::kProjectList, project, ll::kPrintPreview, 0, window,
                                     QStringLiteral("Optionen"));
    if (rc < 0) {
        ll.LlJobClose(job);
        return QStringLiteral("Fehler %1 beim Öffnen von %2 !").arg(rc).arg(project);
    }
    ll.LlPrintSetOption(job, 13, 2);
    ll.LlPrintSetOption(job, 0, -32768);
    // Cancelling the printer dialog ends the print and returns without an error text.
    if (ll.LlPrintOptionsDialogA(job, window, QStringLiteral("Drucker einstellen")) == ll::kErrUserAborted) {
        ll.LlPrintEnd(job, 0);
        ll.LlJobClose(job);
        return QString();
    }
    // Defined again after the options dialog, before the first page is printed.
    definieren();
    ll.LlPrint(job);
    // Each report row is set into the fields and printed as one list line.
    for (const auto& zeile : felder) {
        for (const auto& [name, text] : zeile)
            ll.LlDefineFieldExtA(job, name, text, ll::kText);
        ll.LlPrintFields(job);
    }
    rc = ll.LlPrintEnd(job, 0);
    // The preview is shown only when ending the print did not fail with anything other than a
    // cancel.
    if (rc < 0 && rc != ll::kErrUserAborted)
        fehler = QStringLiteral("Fehler %1 beim Drucken von %2 !").arg(rc).arg(project);
    else
        ll.LlPreviewDisplayA(job, project, QString(), window);
    ll.LlJobClose(job);
    return fehler;
}

std::optional<LeistungsBericht> berichtErstellen(Arbeitsstand& stand, const LeistungsEingaben& e,
                                                 const std::array<QString, 4>& grenzwerte)
{
    Prompt& prompt = stand.prompt();
    LeistungsBericht b;
    b.eingaben = e;
    b.grenzwerte = grenzwerte;
    // Aggregation reports its own errors through the prompt; nullopt means the user has already
    // been told.
    auto erg = aggregieren(b.eingaben, serverQuelle(stand.link()), stand.limitsIni(), prompt);
    if (!erg)
        return std::nullopt;
    // The period record is written before the conversion questions, so it holds the unconverted
    // means.
    if (!periodeSchreiben(*erg, WorkDir::file(QString::fromLatin1(kPeriodenDatei)), prompt))
        return std::nullopt;
    umrechnungenFragen(b.eingaben, *erg, prompt);
    b.ergebnis = *erg;
    anlageEintragen(b, stand);
    QFile texte(WorkDir::file(QString::fromLatin1(kTextDatei)));
    // A missing texts file is created with the default labels before reading; if it still cannot
    // be opened, texte stays empty and every row reads "Datei leer !".
    if (!texte.exists()) {
        QSaveFile neu(texte.fileName());
        if (neu.open(QIODevice::WriteOnly)) {
            neu.write(standardTexte());
            neu.commit();
        }
    }
    if (texte.open(QIODevice::ReadOnly))
        b.texte = texteLesen(texte.readAll());
    return b;
}

} // namespace leistung
