/*
 * Evaluates one month of daily records, either as a treatment plant (Monat_Auswerten) or as a pump
 * station (Pumpe_Auswerten). A Lauf bundles the inputs, the operator decisions, the prompt and the
 * MonatsAuswertung being built, and each step writes into that shared result. Monat_Auswerten runs
 * in a fixed order: offer a stored result, read the previous month's proposals, read and classify
 * the days, settle the inflows and estimates, compute the foreign-water share, then loads and
 * stages, and finally the stored record and the month text. Each step uses fields set by the one
 * before. A failed read or a cancelled foreign-water loop returns the partial result with beendet
 * unset. Questions go only through the MonatsEntscheidungen callbacks, and an unset callback
 * counts as "no" or zero.
 */
#include "reports/monthly/monatsauswertung.h"

#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "reports/monthly/monatsoptionen.h"
#include "serverlink/serverlink.h"
#include "session/monatsergebnis.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Settings and inputs

MonatsEinstellungen MonatsEinstellungen::lesen(const IniFile& limits)
{
    MonatsEinstellungen e;
    const QString s = QStringLiteral("Monatsbericht");
    // A value outside 0 to 2 falls back to 0, which wochentagErlaubt treats as Monday to Friday.
    e.fremdwassertage = limits.readInteger(s, QStringLiteral("Fremdwassertage"), 0);
    if (e.fremdwassertage < 0 || e.fremdwassertage > 2)
        e.fremdwassertage = 0;
    // The overview labels its concentrations with the same choice: one reader, one default.
    const MonatsOptionen o = MonatsOptionen::lesen(limits);
    e.rg14 = o.rg14;
    e.cb16 = o.cb16;
    // The value is kept as read, with "16" as default; the night-inflow question reads its preset
    // again through nachtzuflussVorgabe.
    e.nachtzufluss = limits.readString(s, QStringLiteral("Nachtzufluss"), QStringLiteral("16"));
    return e;
}

MonatsEingaben MonatsEingaben::aus(Arbeitsstand& stand, int month, int year, Fenster fenster)
{
    MonatsEingaben in;
    in.month = month;
    in.year = year;
    // leseMonat reports the month file as missing when this path is empty or cannot be opened.
    in.monatsdatei = ServerLink::localPath(stand.link().monthFileName(month, year));
    // katalog and limits point into stand, so these inputs stay usable only while stand lives.
    in.katalog = &stand.katalog();
    in.rollen = stand.rollen();
    const PlantValues& pv = stand.anlagenwerte();
    in.bsbLimit = pv.bsbLimit;
    in.csbLimit = pv.csbLimit;
    in.nh4Limit = pv.nh4Limit;
    in.pLimit = pv.pLimit;
    in.ngesLimit = pv.ngesLimit;
    in.ausbaugroesse = pv.ausbaugroesse;
    in.limits = &stand.limitsIni();
    in.fremdwasserAutomatisch = stand.einstellungen().fremdwasserberechnung;
    in.fenster = fenster;
    return in;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A value counts only when it is finite and not the missing marker; leseMonat already turns
// non-finite file values into kMissing.
inline bool hatWert(double v) { return std::isfinite(v) && !isMissing(v); }

// Text for messages and input presets: a non-finite value shows as "?", so no question offers a
// number that cannot be read.
QString zahl(double v, int precision, int decimals)
{
    if (!std::isfinite(v))
        return QStringLiteral("?");
    const QString t = formatValue(v, precision, decimals);
    if (!t.isEmpty())
        return t;
    // formatValue leaves the missing-value pattern empty; a computed −999 is still a number.
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// One decimal with a decimal comma, and empty when there is no value; for example 12.34 gives
// "12,3".
QString einDezimal(double v)
{
    if (!hatWert(v))
        return QString();
    return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The array is indexed with dayOfWeek % 7, so Qt's Sunday (7) lands on "So" at index 0.
const char* const kWochentag[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

// A setting of 2 allows every day, 1 allows Monday to Saturday and any other value allows Monday
// to Friday; a Saturday (6) therefore counts only with 1 or 2.
bool wochentagErlaubt(int dayOfWeek /* 1 Mo … 7 So */, int fremdwassertage)
{
    switch (fremdwassertage) {
    case 2:
        return true;
    case 1:
        return dayOfWeek <= 6;
    default:
        return dayOfWeek <= 5;
    }
}

// A role index is usable only within 1 to kParameters; any other value becomes 0, which every
// caller reads as "role not assigned".
int rolle(int index) { return index >= 1 && index <= DayRecord::kParameters ? index : 0; }

class Lauf {
public:
    Lauf(const MonatsEingaben& in, const MonatsEntscheidungen& e, Prompt& prompt, MonatsAuswertung& a)
        : in(in), e(e), prompt(prompt), a(a)
    {
    }

    // The result keeps every message shown during the run, so the caller can list them afterwards.
    void melden(const QString& text)
    {
        a.meldungen.append(text);
        prompt.message(text);
    }

    enum class Lesen { Vollstaendig, Fehlt, Abgebrochen };
    // Reads the month file into the day slots; onRecord runs for each record used.
    Lesen leseMonat(const QString& routine, const std::function<void(int slot, const DayRecord&)>& onRecord);

    // Lauf holds only references, so it must not outlive the inputs, decisions, prompt and result
    // handed to its constructor.
    const MonatsEingaben& in;
    const MonatsEntscheidungen& e;
    Prompt& prompt;
    MonatsAuswertung& a;
    int ungueltigeWerte = 0;
};

Lauf::Lesen Lauf::leseMonat(const QString& routine, const std::function<void(int, const DayRecord&)>& onRecord)
{
    QFile f(in.monatsdatei);
    if (in.monatsdatei.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        melden(QStringLiteral("%1 : Monatsdatei %2 nicht gefunden !").arg(routine, QFileInfo(in.monatsdatei).fileName()));
        a.fehler = true;
        return Lesen::Fehlt;
    }
    // At most 32 records matter: the 32nd is already one too many.
    const QByteArray data = f.read(32LL * DayRecord::kSize);
    const int lastDay = helpers::daysInMonth(in.month, in.year);
    const QDate first(in.year, in.month, 1);
    const QDate last(in.year, in.month, lastDay);
    int previousDay = 0;
    // The loop ends only by returning: on the month's last day, on a record dated after the month,
    // at the end of the data, or at a 32nd record.
    for (int k = 1;; ++k) {
        const qsizetype off = qsizetype(k - 1) * DayRecord::kSize;
        // For example, a 30-day month whose file holds 28 records dated 1 to 28 runs out of data
        // at record 29 and ends as Abgebrochen.
        if (off + DayRecord::kSize > data.size()) {
            melden(QStringLiteral("%1 : Monatsdaten sind nicht vollständig !").arg(routine));
            a.fehler = true;
            return Lesen::Abgebrochen;
        }
        // This is reached only when 32 records were read and the first 31 did not end the month,
        // for example because some of them had no valid date and were skipped.
        if (k > 31) {
            melden(QStringLiteral("Fehler in %1 !\r\nMehr als 31 Monatstage.").arg(routine));
            a.fehler = true;
            return Lesen::Abgebrochen;
        }
        DayRecord rec;
        rec.fromBytes(data, off);
        const auto date = rec.date();
        // A record without a date is skipped and reading goes on, but a.fehler marks the result.
        if (!date) {
            melden(QStringLiteral("%1 : Datensatz %2 der Monatsdatei hat kein gültiges Datum !").arg(routine).arg(k));
            a.fehler = true;
            continue;
        }
        // A record after the month ends reading as complete even if days are missing;
        // zulaufBestimmen then reports the gap through tageGelesen.
        if (*date > last)
            return Lesen::Vollstaendig;
        // Records are placed by their date; one of another month or out of order would put its
        // values on a wrong day.
        if (*date < first || date->day() <= previousDay) {
            melden(QStringLiteral("%1 : Datensatz %2 vom %3 passt nicht in den Monat %4/%5 !")
                       .arg(routine)
                       .arg(k)
                       .arg(date->toString(QStringLiteral("d.M.yyyy")))
                       .arg(in.month)
                       .arg(in.year));
            a.fehler = true;
            continue;
        }
        previousDay = date->day();
        // Replacing non-finite values by kMissing makes later steps treat them as missing through
        // hatWert, and each one is counted for ungueltigeMelden.
        for (int i = 0; i < DayRecord::kParameters; ++i) {
            if (!std::isfinite(rec.v[i])) {
                rec.v[i] = kMissing;
                ++ungueltigeWerte;
            }
        }
        // Slots are 0-based, so day 1 goes to slot 0.
        a.tage[date->day() - 1] = rec;
        onRecord(date->day() - 1, rec);
        if (*date == last)
            return Lesen::Vollstaendig;
    }
}

// A tie keeps the earlier day because the comparisons are strict: values 5, 3, 3 on days 1, 2, 3
// give a minimum of 3 on day 2.
void zaehle(ParamStat& s, double v, const QDate& d)
{
    ++s.count;
    // The empty record's markers (99999 / −99999) are no values: meter readings and other large
    // figures lie beyond them, so the first value sets both.
    if (s.count == 1 || v < s.minimum) {
        s.minimum = v;
        s.minDay = static_cast<uint8_t>(d.day());
        s.minMonth = static_cast<uint8_t>(d.month());
    }
    if (s.count == 1 || v > s.maximum) {
        s.maximum = v;
        s.maxDay = static_cast<uint8_t>(d.day());
        s.maxMonth = static_cast<uint8_t>(d.month());
    }
    s.sum += v;
}

// Without a catalogue, or for a parameter the catalogue does not know, no value counts as outside
// the warning limits.
bool ausserhalbWarngrenzen(const ParameterCatalogue* cat, int p, double v)
{
    if (!cat || !cat->exists(p))
        return false;
    const ParameterDef& d = cat->byIndex(p);
    return v < d.lowerWarn || v > d.upperWarn;
}

void ungueltigeMelden(Lauf& l, const QString& routine)
{
    if (l.ungueltigeWerte > 0)
        l.melden(QStringLiteral("%1 : %2 Werte der Monatsdatei sind keine Zahl und wurden übergangen.")
                     .arg(routine)
                     .arg(l.ungueltigeWerte));
}

// Takes a row of the selection list as the restricted minimum; a row that cannot be read
// changes nothing.
void fremdAuswaehlen(Lauf& l)
{
    // Without a selection callback the tracked weekday minimum stays as it is.
    if (!l.e.fremdAuswahl)
        return;
    const auto row = l.e.fremdAuswahl(l.a.fremdZeilen);
    if (!row || *row < 0 || *row >= l.a.fremdZeilen.size())
        return;
    const FremdZeile& z = l.a.fremdZeilen[*row];
    const auto wert = numtext::parseDecimal(z.wert);
    const auto zulauf = numtext::parseDecimal(z.zulauf);
    // The day is the text before the first dot of the row's d.M.yyyy date.
    const auto tag = numtext::parseInteger(z.datum.section(QLatin1Char('.'), 0, 0));
    if (!wert || !zulauf || !tag || !std::isfinite(*wert) || !std::isfinite(*zulauf) || *tag < 1 || *tag > 31)
        return;
    // Only the weekday-restricted minimum changes; a.minimum keeps the overall minimum.
    l.a.minimumWochentag.wert = *wert;
    l.a.minimumWochentag.zulauf = *zulauf;
    l.a.minimumWochentag.tag = *tag;
}

// An unset decision counts as "no".
bool entschieden(const std::function<bool()>& f) { return f && f(); }
bool abgebrochen(const Lauf& l) { return entschieden(l.e.abbrechen); }

// Keeps the smallest value; on a tie the day with the larger total inflow wins. For example, with
// 10 l/s and 4000 on day 3, day 9 with 10 and 4500 replaces it, and day 12 with 9 replaces it
// whatever its inflow.
void tracke(MinimumTracker& t, double v, double zulauf3, int tag)
{
    if (v > t.wert)
        return;
    if (v == t.wert) {
        if (zulauf3 > t.zulauf) {
            t.zulauf = zulauf3;
            t.tag = tag;
        }
        return;
    }
    t.wert = v;
    t.zulauf = zulauf3;
    t.tag = tag;
}

// The names are only for messages and follow the order of rollen.inflow, zulaufTw and zulaufSonst.
const char* const kVergleichName[6] = {"BSB", "CSB-Bio", "Nges-Bio.", "Pges-Bio.", "BSB-Bio.", "NH4-N"};

// index is a 1-based role number, and an unassigned role gives 0.
double mittelOf(const std::array<ParamStat, MonthResult::kParams>& stat, int index)
{
    return rolle(index) ? stat[index - 1].mean : 0.0;
}
int anzahlOf(const std::array<ParamStat, MonthResult::kParams>& stat, int index)
{
    return rolle(index) ? stat[index - 1].count : 0;
}

// Restores the overview values of a stored result.
void uebersichtAusErgebnis(MonatsAuswertung& a, const MonthResult& r, const RoleIndices& ro)
{
    a.stufen.sb = r.sb;
    a.stufen.nb = r.nb;
    a.stat = r.param;
    a.twTage = r.twTage;
    a.minimumGefunden = r.twTage > 0;
    a.twTagesMittel = r.twTagesMittel;
    a.twTageMitZulauf = r.twTageMitZulauf3;
    a.twMaxZulauf2 = r.twMaxZulauf2;
    a.tagTwMaxZulauf2 = r.tagTwMaxZulauf2;
    a.twMaxZulauf3 = r.twMaxZulauf3;
    a.tagTwMaxZulauf3 = r.tagTwMaxZulauf3;
    a.minimum.wert = r.twMinimum;
    a.minimum.tag = r.tagTwMinimum;
    if (const int z3 = rolle(ro.zulauf[RoleIndices::ZulaufGesamt - 1]))
        a.stat[z3 - 1].sum = r.summeZulauf3;
    a.monatsschmutzwasser = r.monatsschmutzwasser;
    a.fremdwasserProzent = r.fremdwasserProzent;
    a.nachtzufluss = r.nachtzufluss;
    a.fremdwasserMenge = r.fremdwasserMenge;
    a.minimumWochentag.zulauf = r.zulaufAmMinimumTag;
    a.minimumWochentag.tag = r.tagMinimumWochentag;
    a.einwohnerwerte = r.einwohnerwerte;
    a.auslastung = r.auslastung;
    a.tageGelesen = r.tageGelesen;
    a.twSummeZulauf3 = r.twSummeZulauf3;
    a.zulaufAmMaxTag = r.zulaufAmMaxTagAbl;
    a.abbau = r.mittelAbbau;
    for (int k = 0; k < 4; ++k) {
        a.frachtZulauf[k] = mittelOf(a.stat, ro.fraZul[k]);
        a.frachtZulaufBio[k] = mittelOf(a.stat, ro.fraZulBio[k]);
        a.frachtAblauf[k] = mittelOf(a.stat, ro.fraAbl[k]);
    }
}

// A stored result of the month, shown instead of a new evaluation when the operator wants it.
// False when there is none or a new evaluation was chosen.
bool gespeichertZeigen(Lauf& l)
{
    MonatsAuswertung& a = l.a;
    MonthResult buffer;
    QString leseFehler;
    // A missing stored result without error text stays quiet; a read error is reported; in both
    // cases a new evaluation follows.
    if (!monatsbericht::lesen(l.in.month, l.in.year, buffer, &leseFehler)) {
        if (!leseFehler.isEmpty())
            l.melden(leseFehler);
        return false;
    }
    if (!entschieden(l.e.gespeicherteZeigen))
        return false;
    // The month is still read so that the dry-weather days can be marked; all figures come from
    // the stored record.
    const Lauf::Lesen ergebnis = l.leseMonat(QStringLiteral("Monat_Auswerten"), [&](int slot, const DayRecord& r) {
        const double key = r.v[0];
        const int k = hatWert(key) ? static_cast<int>(std::trunc(key)) : 0;
        a.trockenwetter[slot] = k == 1 || k == 2;
    });
    a.nurUebersicht = true;
    a.neu = false;
    uebersichtAusErgebnis(a, buffer, l.in.rollen);
    a.ergebnis = buffer;
    a.motxt = monatsbericht::motxtText(buffer, l.in.rollen);
    // The stored overview is returned even when the month file could not be read to its end; only
    // beendet shows that.
    a.beendet = ergebnis == Lauf::Lesen::Vollstaendig;
    return true;
}

// The previous month's dry-weather figures propose the estimates.
struct Schaetzvorgaben {
    // These defaults stay when the previous month's result cannot be read or is not finite.
    double tagesMittel = 5000.0;
    double minimum = 20.0;
};

Schaetzvorgaben vormonatLesen(Lauf& l)
{
    Schaetzvorgaben v;
    // Going back one month from the first of January gives December of the year before.
    const QDate prev = QDate(l.in.year, l.in.month, 1).addMonths(-1);
    MonthResult vormonat;
    QString fehler;
    if (monatsbericht::lesen(prev.month(), prev.year(), vormonat, &fehler)) {
        if (std::isfinite(vormonat.twTagesMittel) && std::isfinite(vormonat.twMinimum)) {
            v.tagesMittel = vormonat.twTagesMittel;
            v.minimum = vormonat.twMinimum;
        }
    } else if (fehler.isEmpty()) {
        l.melden(QStringLiteral("Übersicht des Vormonats konnte nicht gelesen werden !"));
    } else {
        l.melden(fehler);
    }
    return v;
}

// The inflow roles the classification uses, resolved once.
struct Zulaeufe {
    // Each field is a 1-based parameter number, or 0 when the role is not assigned.
    int z1 = 0, z2 = 0, z3 = 0;
    explicit Zulaeufe(const RoleIndices& ro)
        : z1(rolle(ro.zulauf[RoleIndices::ZulaufMin - 1])), z2(rolle(ro.zulauf[RoleIndices::ZulaufMax - 1])),
          z3(rolle(ro.zulauf[RoleIndices::ZulaufGesamt - 1]))
    {
    }
};

// Weather key of a day: counts it as dry weather, rain or without key. True for dry weather.
bool wetterZaehlen(MonatsAuswertung& a, int slot, double v)
{
    // Only values from 1 up to below 8 are keys; 2.7 gives 2 (dry weather), 3 counts as rain, and
    // 0, 8.5 or a missing value count as without key.
    const int key = hatWert(v) && v >= 1.0 && v < 8.0 ? static_cast<int>(std::trunc(v)) : 0;
    if (key == 1 || key == 2) {
        ++a.twTage;
        a.trockenwetter[slot] = true;
        return true;
    }
    if (key >= 3)
        ++a.regenTage;
    else
        ++a.ohneSchluessel;
    return false;
}

// The dry-weather inflow figures of one day: minima, the selection list, maxima and sums.
void trockenwetterZulauf(Lauf& l, const Zulaeufe& z, int fremdwassertage, const DayRecord& r, int p, double v)
{
    MonatsAuswertung& a = l.a;
    // Only records that leseMonat placed reach this point, so the date is always set.
    const QDate date = *r.date();
    const int tag = date.day();
    // The minimum-inflow parameter feeds both minima and the selection list. Minima are tracked
    // only when a total-inflow role exists, because each minimum is paired with that day's total.
    if (p == z.z1) {
        const int dow = date.dayOfWeek();
        const bool erlaubt = wochentagErlaubt(dow, fremdwassertage);
        // A day without its total inflow has none to offer the foreign-water share.
        const double zul = z.z3 && hatWert(r.v[z.z3 - 1]) ? r.v[z.z3 - 1] : 0.0;
        if (z.z3) {
            if (erlaubt)
                tracke(a.minimumWochentag, v, zul, tag);
            tracke(a.minimum, v, zul, tag);
        }
        // Each dry day with a minimum-inflow value adds one row; a weekday not allowed is marked "
        // *" but can still be selected.
        a.fremdZeilen.append(FremdZeile{QString::fromLatin1(kWochentag[dow % 7]) + (erlaubt ? QString() : QStringLiteral(" *")),
                                        date.toString(QStringLiteral("d.M.yyyy")), einDezimal(v),
                                        z.z3 ? einDezimal(r.v[z.z3 - 1]) : QString()});
    }
    // This sum and this count give the dry-weather daily mean in zulaufBestimmen.
    if (p == z.z3) {
        a.twSummeZulauf3 += v;
        ++a.twTageMitZulauf;
        if (v > a.twMaxZulauf3) {
            a.twMaxZulauf3 = v;
            a.tagTwMaxZulauf3 = tag;
        }
    }
    if (p == z.z2 && v > a.twMaxZulauf2) {
        a.twMaxZulauf2 = v;
        a.tagTwMaxZulauf2 = tag;
    }
}

// Whether a value lies beyond its discharge limit (outflow roles) or its warning limits.
bool ueberschritten(const MonatsEingaben& in, int p, double v)
{
    // The outflow roles at positions 0, 1, 2, 5 and 6 are compared with their discharge limits;
    // every other parameter, including outflow positions 3 and 4, is compared with the catalogue's
    // warning limits.
    const RoleIndices& ro = in.rollen;
    if (p == rolle(ro.mesAbl[0]))
        return v > in.bsbLimit;
    if (p == rolle(ro.mesAbl[1]))
        return v > in.csbLimit;
    if (p == rolle(ro.mesAbl[2]))
        return v > in.nh4Limit;
    if (p == rolle(ro.mesAbl[5]))
        return v > in.pLimit;
    if (p == rolle(ro.mesAbl[6]))
        return v > in.ngesLimit;
    return ausserhalbWarngrenzen(in.katalog, p, v);
}

// Reads the month and classifies its days: weather, dry-weather inflows, statistics of every
// parameter, the comparison inflows and the exceedances.
Lauf::Lesen tageKlassifizieren(Lauf& l, const MonatsEinstellungen& opt)
{
    MonatsAuswertung& a = l.a;
    const Zulaeufe z(l.in.rollen);
    const std::array<int, 6> vergleich = l.in.rollen.inflow;
    const auto lesen = l.leseMonat(QStringLiteral("Monat_Auswerten"), [&](int slot, const DayRecord& r) {
        const QDate date = *r.date();
        // The weather is counted once per record, before the parameters, so a day without a key
        // still counts in ohneSchluessel.
        const bool trocken = wetterZaehlen(a, slot, r.v[0]);
        for (int p = 1; p <= DayRecord::kParameters; ++p) {
            const double v = r.v[p - 1];
            const bool wert = hatWert(v);
            // tageMitZulauf counts every day with a total inflow, dry or not, and it drives the
            // projection in zulaufBestimmen.
            if (p == z.z3 && wert)
                ++a.tageMitZulauf;
            if (trocken && wert)
                trockenwetterZulauf(l, z, opt.fremdwassertage, r, p, v);
            if (!wert)
                continue;
            // A parameter assigned to several comparison slots is collected by each of them.
            for (int k = 0; k < 6; ++k)
                if (vergleich[k] == p)
                    (trocken ? a.zulaufTw[k] : a.zulaufSonst[k]).add(v);
            ParamStat& s = a.stat[p - 1];
            zaehle(s, v, date);
            if (ueberschritten(l.in, p, v))
                ++s.exceedances;
        }
    });
    ungueltigeMelden(l, QStringLiteral("Monat_Auswerten"));
    return lesen;
}

// Estimates of the minimum and the daily dry-weather inflow for a month without a dry-weather
// minimum.
void schaetzen(Lauf& l, const Schaetzvorgaben& vorgabe)
{
    MonatsAuswertung& a = l.a;
    // Without the estimate callback both estimates are 0.
    const auto wert = [&](Schaetzung s, double vorschlag) { return l.e.schaetzwert ? l.e.schaetzwert(s, vorschlag) : 0.0; };
    a.twTage = 0;
    const double min = wert(Schaetzung::Minimum, vorgabe.minimum);
    // Day 0 marks the minimum as estimated; its inflow is set once the daily mean has been asked.
    a.minimum = MinimumTracker{min, a.minimum.zulauf, 0};
    a.minimumWochentag = MinimumTracker{min, a.minimumWochentag.zulauf, 0};
    double zulauf = 0.0;
    // A zero answer, such as a cancelled input, asks whether to try again; the loop ends on a
    // non-zero value, a refusal or a cancelled run.
    for (;;) {
        zulauf = wert(Schaetzung::Tagesmittel, vorgabe.tagesMittel);
        if (zulauf != 0.0 || !entschieden(l.e.schaetzungWiederholen) || abgebrochen(l))
            break;
    }
    a.minimum.zulauf = zulauf;
    a.minimumWochentag.zulauf = zulauf;
}

// Completeness of the month, projection of the total inflow, estimates, the chosen minimum and
// the means of every parameter.
void zulaufBestimmen(Lauf& l, const Schaetzvorgaben& vorgabe)
{
    MonatsAuswertung& a = l.a;
    const int z3 = Zulaeufe(l.in.rollen).z3;
    const int monatstage = helpers::daysInMonth(l.in.month, l.in.year);
    // wetterZaehlen counts each placed day exactly once, so this sum is the number of days read; a
    // 30-day month with 28 days read sets fehler.
    a.tageGelesen = a.twTage + a.regenTage + a.ohneSchluessel;
    if (a.tageGelesen != monatstage) {
        l.melden(QStringLiteral("Monatsdaten für%1/%2 nicht vollständig.").arg(l.in.month).arg(l.in.year));
        a.fehler = true;
    }
    // For example, 28 days read, of which 21 have a total inflow summing to 63000, gives 28 ×
    // 63000 / 21 = 84000.
    if (a.tageMitZulauf < a.tageGelesen && entschieden(l.e.zulaufHochrechnen) && a.tageMitZulauf > 0 && z3)
        a.stat[z3 - 1].sum = a.tageGelesen * a.stat[z3 - 1].sum / a.tageMitZulauf;

    // A minimum above 99999 means no dry day set one.
    a.minimumGefunden = a.minimum.wert <= 99999.0;
    if (!a.minimumGefunden) {
        if (l.in.fenster == Fenster::Monatsbericht)
            l.melden(QStringLiteral("Kein minimaler Zulauf [l/s] gefunden oder keine TW-Tage vorhanden !"));
        // A month is estimated only when no minimum was found and the operator agrees.
        a.geschaetzt = entschieden(l.e.schaetzwerteEingeben);
    }
    if (a.geschaetzt)
        schaetzen(l, vorgabe);
    // Manual selection is offered only for a found minimum and only when foreign water is not
    // computed automatically.
    if (a.minimumGefunden && !l.in.fremdwasserAutomatisch)
        fremdAuswaehlen(l);

    // Parameter 1 holds the weather key and gets no mean.
    for (int p = 2; p <= DayRecord::kParameters; ++p)
        if (a.stat[p - 1].count > 0)
            a.stat[p - 1].mean = a.stat[p - 1].sum / a.stat[p - 1].count;
    a.twTagesMittel = a.twTageMitZulauf > 0 ? a.twSummeZulauf3 / a.twTageMitZulauf : 0.0;
    // For an estimated month without dry days the mean is 0, so the estimated daily inflow in
    // minimum.zulauf takes its place.
    if (a.twTagesMittel == 0.0 && (a.geschaetzt || a.minimumGefunden))
        a.twTagesMittel = a.minimum.zulauf;
    // For example, 30 days read at 5000 per day give 150000.
    a.monatsschmutzwasser = a.tageGelesen * a.twTagesMittel;
}

// One pass of the foreign-water share with the night inflow given: the checks of its inputs and
// the share in percent (> 100: not usable).
double fremdwasserRechnen(Lauf& l, std::optional<double> nachtzufluss)
{
    MonatsAuswertung& a = l.a;
    // 101 means "not yet computed"; each check below that gives up sets 0, and then the
    // computation is skipped.
    double pct = 101.0;
    // A negative night inflow is no estimate: it counts as a cancelled input.
    if (nachtzufluss && *nachtzufluss < -0.001)
        nachtzufluss.reset();
    double night = nachtzufluss.value_or(0.0);
    if (!nachtzufluss) {
        a.fehler = true;
        l.melden(QStringLiteral("Sie haben die Eingabe abgebrochen. \r\nGeschätzter Nachtzufluß wird auf 0 gesetzt !"));
        pct = 0.0;
    }
    if (a.minimum.wert > 99999.0) {
        l.melden(QStringLiteral("Es konnte kein min. TW-Zulauf ermittelt werden ! \r\nMin. TW-Zulauf wird auf 0 gesetzt."));
        a.minimum.wert = 0.0;
        a.minimumWochentag.wert = 0.0;
        night = 0.0;
        pct = 0.0;
    }
    if (a.minimumWochentag.wert < night) {
        if (l.in.fenster == Fenster::Monatsbericht)
            l.melden(QStringLiteral("Min.TW-Zulauf %1 l/s bei %2 m³/d am %3.%4.\r\nGeschätzter Nachtzufluß > "
                                    "Min. TW-Zulauf !\r\nNachtzufluß wird auf min.TW-Zulauf gesetzt.")
                         .arg(zahl(a.minimumWochentag.wert, 4, 1), zahl(a.minimumWochentag.zulauf, 6, 1))
                         .arg(a.minimumWochentag.tag)
                         .arg(l.in.month));
        else
            l.melden(QStringLiteral("Geschätzter Nachtzufluß > Min. TW-Zulauf !\r\nNachtzufluß wird auf "
                                    "min.TW-Zulauf gesetzt."));
        night = a.minimumWochentag.wert;
        pct = 0.0;
    }
    if (a.minimum.zulauf < 0.001) {
        l.melden(QStringLiteral("Gesamter Zulauf bei TW = 0  !\r\nFremdwasser wird auf 0 gesetzt."));
        pct = 0.0;
    }
    if (pct > 100.0) {
        // The factor 86.4 turns l/s into m³/d and 8640 also gives percent. For example, a minimum
        // of 20 l/s, a night inflow of 16 and a total of 5000 give 86.4 × 4 = 345.6 and 4 × 8640 /
        // 5000 = 6.912 %.
        a.fremdwasserMenge = 86.4 * (a.minimumWochentag.wert - night);
        const double neu = (a.minimumWochentag.wert - night) * 8640.0 / a.minimumWochentag.zulauf;
        // A zero or non-finite division keeps 101 and reports the total instead.
        if (std::isfinite(neu) && a.minimumWochentag.zulauf != 0.0)
            pct = neu;
        else
            l.melden(QStringLiteral("Fehler bei der Fremdwasserberechnung. GesZuBeiMin=%1").arg(zahl(a.minimumWochentag.zulauf, 5, 1)));
    } else {
        a.fremdwasserMenge = 0.0;
    }
    if (pct > 100.0)
        l.melden(QStringLiteral("Achtung ! Fremdwasserberechnung ergibt %1 %  !\r\nSie müssen den Wert für "
                                "Nachtzulauf ändern.")
                     .arg(zahl(pct, 6, 1)));
    // The night inflow is stored as actually used, which may be cut to the minimum or set to 0.
    a.nachtzufluss = night;
    return pct;
}

// The foreign-water share, repeated until the operator keeps a share of at most 100 %. False
// when the caller stopped the repetition.
bool fremdwasser(Lauf& l)
{
    MonatsAuswertung& a = l.a;
    // A month with neither a minimum nor an estimate gets zero foreign-water figures without any
    // question.
    if (!a.geschaetzt && !a.minimumGefunden) {
        a.minimum.wert = 0.0;
        a.minimumWochentag.wert = 0.0;
        a.nachtzufluss = 0.0;
        a.fremdwasserProzent = 0.0;
        a.fremdwasserMenge = 0.0;
        a.monatsschmutzwasser = 0.0;
        return true;
    }
    double pct = 101.0;
    // Each pass asks for the night inflow again; a share that is rejected reopens the selection
    // list and is reset to 101, which forces another pass.
    do {
        if (abgebrochen(l))
            return false;
        pct = fremdwasserRechnen(l, l.e.nachtzufluss ? l.e.nachtzufluss() : std::nullopt);
        const FremdwasserVorschlag v{pct, a.minimumWochentag.wert, a.minimumWochentag.zulauf, a.minimumWochentag.tag};
        if (!l.e.fremdwasserBeibehalten || !l.e.fremdwasserBeibehalten(v)) {
            fremdAuswaehlen(l);
            pct = 101.0;
        }
    } while (pct < 0.0 || pct > 100.0);
    a.fremdwasserProzent = pct;
    return true;
}

// Loads, removal, population equivalents, utilisation, the inflow on each outflow maximum's day
// and the load stages.
void frachtenUndStufen(Lauf& l)
{
    MonatsAuswertung& a = l.a;
    const RoleIndices& ro = l.in.rollen;
    const int z3 = Zulaeufe(ro).z3;
    for (int k = 0; k < 4; ++k) {
        a.frachtZulauf[k] = mittelOf(a.stat, ro.fraZul[k]);
        a.frachtZulaufBio[k] = mittelOf(a.stat, ro.fraZulBio[k]);
        a.frachtAblauf[k] = mittelOf(a.stat, ro.fraAbl[k]);
        a.abbau[k] = mittelOf(a.stat, ro.abbau[k]);
    }
    // The first inflow load is divided by 60 per inhabitant; for example, 120 gives 2000
    // population equivalents.
    a.einwohnerwerte = a.frachtZulauf[0] * 1000.0 / 60.0;
    // The utilisation is the percentage of the design size, so 2000 of 2500 gives 80; a design
    // size that is zero or non-finite gives 0.
    a.auslastung = l.in.ausbaugroesse > 0.0 && std::isfinite(l.in.ausbaugroesse)
                       ? a.einwohnerwerte / l.in.ausbaugroesse * 100.0
                       : 0.0;
    // For each outflow role this takes the total inflow on the day of that role's maximum, which
    // is the first such day when values tie.
    for (int k = 0; k < 7; ++k) {
        a.zulaufAmMaxTag[k] = 0.0;
        const int p = rolle(ro.mesAbl[k]);
        if (!p || !z3)
            continue;
        const ParamStat& s = a.stat[p - 1];
        if (s.count == 0 || s.maxDay < 1 || s.maxDay > 31)
            continue;
        const double q = a.tage[s.maxDay - 1].param(z3);
        if (hatWert(q))
            a.zulaufAmMaxTag[k] = q;
    }
    const StufenWerte werte{mittelOf(a.stat, ro.mesAbl[0]), mittelOf(a.stat, ro.mesAbl[1]), mittelOf(a.stat, ro.mesAbl[2]),
                            mittelOf(a.stat, ro.mesAbl[5]), mittelOf(a.stat, ro.mesAbl[6])};
    // The stages come from the limits file when there is one, otherwise from default limits
    // without any prompt.
    a.stufen = l.in.limits ? stufen::SBNB_Stufen(*l.in.limits, werte, l.prompt) : stufen::bewerten(StufenGrenzen{}, werte);
}

// The inputs of the performance comparison: mean and count of each comparison inflow, from the
// measurements the settings choose.
void vergleichBauen(Lauf& l, const MonatsEinstellungen& opt)
{
    MonatsAuswertung& a = l.a;
    MonthResult& r = a.ergebnis;
    for (int k = 0; k < 6; ++k) {
        const int p = rolle(l.in.rollen.inflow[k]);
        const QString name = QString::fromLatin1(kVergleichName[k]);
        if (!p) {
            l.melden(QStringLiteral("Nicht vorhanden : %1-Zulauf !").arg(name));
            continue;
        }
        ParamStat& s = a.stat[p - 1];
        const Sammler& tw = a.zulaufTw[k];
        const Sammler& sonst = a.zulaufSonst[k];
        double mittel = 0.0, maximum = 0.0;
        int anzahl = 0;
        // With 2, every measurement counts. Otherwise dry-weather measurements come first; with 0
        // there is no fallback, and any other value falls back to the remaining days. For example,
        // with 1, no dry value and 4 other values, the mean of those 4 is used.
        if (opt.rg14 == 2) {
            mittel = s.mean;
            anzahl = s.count;
        } else if (tw.anzahl > 0) {
            mittel = tw.summe / tw.anzahl;
            anzahl = tw.anzahl;
            maximum = tw.maximum;
        } else if (opt.rg14 == 0) {
            l.melden(QStringLiteral("Kein TW-Meßwert für %1-Zulauf !").arg(name));
        } else if (sonst.anzahl > 0) {
            mittel = sonst.summe / sonst.anzahl;
            anzahl = sonst.anzahl;
            maximum = sonst.maximum;
        }
        r.vergleichMittel[k] = mittel;
        r.vergleichAnzahl[k] = anzahl;
        // cb16 makes the parameter's statistics use the same measurements as the comparison; its
        // minimum stays as counted.
        if (opt.cb16 && opt.rg14 != 2) {
            s.mean = mittel;
            s.count = anzahl;
            s.maximum = maximum;
        }
    }
}

// The record the window stores, and the month text.
void ergebnisBauen(Lauf& l, const MonatsEinstellungen& opt)
{
    MonatsAuswertung& a = l.a;
    const RoleIndices& ro = l.in.rollen;
    const int z3 = Zulaeufe(ro).z3;
    MonthResult& r = a.ergebnis;
    // The record is rebuilt from zero; vergleichBauen runs before r.param is copied, so statistics
    // changed by cb16 reach the stored record.
    r = MonthResult{};
    // An estimated month is stored with twTage and its days set to 0, which uebersichtAusErgebnis
    // reads back as "no minimum found".
    r.twTage = a.geschaetzt ? 0 : a.twTage;
    r.twTagesMittel = a.twTagesMittel;
    r.twMaxZulauf2 = a.twMaxZulauf2;
    r.twMaxZulauf3 = a.twMaxZulauf3;
    r.twMinimum = a.minimum.wert;
    r.summeZulauf3 = z3 ? a.stat[z3 - 1].sum : 0.0;
    r.monatsschmutzwasser = a.monatsschmutzwasser;
    r.fremdwasserProzent = a.fremdwasserProzent;
    r.nachtzufluss = a.nachtzufluss;
    r.einwohnerwerte = a.einwohnerwerte;
    r.auslastung = a.auslastung;
    r.twTageMitZulauf3 = a.twTageMitZulauf;
    r.anzahlFraZul1Bsb = anzahlOf(a.stat, ro.fraZul[0]);
    r.tagTwMaxZulauf2 = static_cast<uint8_t>(a.tagTwMaxZulauf2);
    r.tagTwMaxZulauf3 = static_cast<uint8_t>(a.tagTwMaxZulauf3);
    r.tagTwMinimum = static_cast<uint8_t>(a.geschaetzt ? 0 : a.minimum.tag);
    r.mittelFraZul1 = a.frachtZulauf[0];
    r.mittelFraZulBio1 = a.frachtZulaufBio[0];
    r.anzahlFraZul1 = anzahlOf(a.stat, ro.fraZul[0]);
    r.anzahlFraZulBio1 = anzahlOf(a.stat, ro.fraZulBio[0]);
    vergleichBauen(l, opt);
    for (int k = 0; k < 7; ++k) {
        const int p = rolle(ro.mesAbl[k]);
        if (!p)
            continue;
        const ParamStat& s = a.stat[p - 1];
        r.anzahlAbl[k] = s.count;
        r.maxAbl[k] = s.maximum;
        r.mittelAbl[k] = s.mean;
        r.ueberschreitungenAbl[k] = s.exceedances;
    }
    r.mittelFraAbl1 = a.frachtAblauf[0];
    r.mittelFraAbl3 = a.frachtAblauf[2];
    r.mittelFraAbl4 = a.frachtAblauf[3];
    r.anzahlFraAbl1 = anzahlOf(a.stat, ro.fraAbl[0]);
    r.anzahlFraAbl3 = anzahlOf(a.stat, ro.fraAbl[2]);
    r.anzahlFraAbl4 = anzahlOf(a.stat, ro.fraAbl[3]);
    for (int k = 0; k < 4; ++k) {
        r.mittelAbbau[k] = a.abbau[k];
        r.anzahlAbbau[k] = anzahlOf(a.stat, ro.abbau[k]);
    }
    r.fremdwasserMenge = a.fremdwasserMenge;
    r.zulaufAmMinimumTag = a.minimumWochentag.zulauf;
    r.twSummeZulauf3 = a.twSummeZulauf3;
    r.zulaufAmMaxTagAbl = a.zulaufAmMaxTag;
    r.tageGelesen = a.tageGelesen;
    r.tagMinimumWochentag = a.geschaetzt ? 0 : a.minimumWochentag.tag;
    r.param = a.stat;
    r.sb = a.stufen.sb;
    r.nb = a.stufen.nb;
    a.motxt = monatsbericht::motxtText(r, ro);
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString monatsFrage(int month, int year, const QString& frage)
{
    // A month outside 1 to 12 leaves the question without the month heading.
    if (month < 1 || month > 12)
        return frage;
    return QStringLiteral("%1 %2:\r\n%3").arg(helpers::monthName(month)).arg(year).arg(frage);
}

QString nachtzuflussVorgabe(const IniFile* limits)
{
    QString preset = limits ? limits->readString(QStringLiteral("Monatsbericht"), QStringLiteral("Nachtzufluss"),
                                                 QStringLiteral("16"))
                            : QStringLiteral("16");
    // For example, "16.5" becomes "16,5", so the preset is shown with a decimal comma.
    preset.replace(QLatin1Char('.'), QLatin1Char(','));
    return preset;
}

MonatsEntscheidungen MonatsEntscheidungen::fragen(Prompt& prompt, const IniFile* limits, Fenster fenster, int month,
                                                  int year)
{
    const bool bericht = fenster == Fenster::Monatsbericht;
    const auto melden = [&prompt](const QString& t) { prompt.message(t); };
    MonatsEntscheidungen e;
    // Every callback captures prompt by reference, and the night-inflow callback also captures
    // limits, so the decisions must not be used after either is gone.
    e.gespeicherteZeigen = [&prompt, bericht] {
        return prompt.question(bericht ? QStringLiteral("Ein alter Monatsbericht ist schon vorhanden.\r\n  Wollen Sie die "
                                                        "alte Übersicht anzeigen ?\r\nBei <Nein> wird der "
                                                        "Monatsbericht neu berechnet.")
                                       : QStringLiteral("Ein Monatsbericht ist schon vorhanden.\r\nWollen Sie nur die "
                                                        "Übersicht anzeigen ?"));
    };
    e.zulaufHochrechnen = [&prompt] {
        return prompt.question(QStringLiteral("Ihre Gesamtzulauf-Messungen sind nicht vollständig.\r\nSoll der Wert auf "
                                              "die Anzahl der Monatstage hochgerechnet werden ?"));
    };
    e.schaetzwerteEingeben = [&prompt, bericht] {
        return prompt.question(bericht ? QStringLiteral("Wollen Sie Schätzwerte für den minimalen\r\nTW-Zulauf/Tages-TW-"
                                                        "Zulauf eingeben ?")
                                       : QStringLiteral("Kein TW-Tag vorhanden ! Wollen Sie Schätzwerte für\r\nden "
                                                        "minimalen TW-Zulauf/Tages-TW-Zulauf eingeben ?"));
    };
    // Asked until a number comes; cancel gives 0. The question names the month: the caption
    // alone is easily overlooked.
    e.schaetzwert = [&prompt, melden, bericht, month, year](Schaetzung s, double vorschlag) {
        const bool minimum = s == Schaetzung::Minimum;
        const QString caption = !minimum || !bericht ? QStringLiteral("Kein TW-Tag gefunden")
                                                     : QStringLiteral("Kein TW-Tag/Zulauf gefunden");
        const QString frage = minimum ? QStringLiteral("Geschätzter min. TW-Zulauf [l/s]  ?")
                                      : QStringLiteral("Geschätzt. Tages-TW-Zulauf [m³/d] ?");
        for (;;) {
            const auto answer = prompt.inputText(monatsFrage(month, year, frage), zahl(vorschlag, 8, 1), caption);
            if (!answer)
                return 0.0;
            const auto v = numtext::parseDecimal(*answer);
            if (v && std::isfinite(*v))
                return *v;
            melden(QStringLiteral("Falsche Eingabe !"));
        }
    };
    e.schaetzungWiederholen = [&prompt] {
        return prompt.question(QStringLiteral("Ohne geschätzten Zulauf kann kein Monatsschmutzwasser\r\nberechnet "
                                              "werden. Wollen Sie doch einen Wert eingeben  ?"));
    };
    e.nachtzufluss = [&prompt, melden, limits, month, year]() -> std::optional<double> {
        const QString preset = nachtzuflussVorgabe(limits);
        const auto presetValue = numtext::parseDecimal(preset);
        // A preset that cannot be read is reported but still offered as the proposal.
        if (!presetValue || !std::isfinite(*presetValue))
            melden(QStringLiteral("Wert für Nachtzufluss in LIMITS.INI fehlerhaft !"));
        for (;;) {
            const QString frage = QStringLiteral("Geschätzt.Nachtzufluß(EW+Ind.) l/s  ?");
            const auto answer = prompt.inputText(monatsFrage(month, year, frage), preset, frage);
            if (!answer)
                return std::nullopt;
            const auto v = numtext::parseDecimal(*answer);
            if (v && std::isfinite(*v))
                return *v;
            melden(QStringLiteral("Fehlerhafte Eingabe !"));
        }
    };
    e.fremdwasserBeibehalten = [&prompt, month](const FremdwasserVorschlag& v) {
        // Only with a known day does the question name the day and the month.
        const QString frage =
            v.tag > 0 ? QStringLiteral("Fremdwasser = %1 % bei TW-Zulauf %2 l/s\r\nund Gesamtzulauf %3 m³ am %4.%5.\r\n"
                                       "Wollen Sie diesen Wert beibehalten ?")
                            .arg(zahl(v.prozent, 4, 1), zahl(v.minimum, 4, 1), zahl(v.zulauf, 6, 1))
                            .arg(v.tag)
                            .arg(month)
                      : QStringLiteral("Fremdwasser = %1 % bei TW-Zulauf %2 l/s\r\nund Gesamtzulauf %3 m³ \r\nWollen Sie "
                                       "diesen Wert beibehalten ?")
                            .arg(zahl(v.prozent, 4, 1), zahl(v.minimum, 4, 1), zahl(v.zulauf, 6, 1));
        return prompt.question(frage);
    };
    return e;
}

MonatsAuswertung Monat_Auswerten(const MonatsEingaben& in, Prompt& prompt)
{
    const MonatsEntscheidungen e = MonatsEntscheidungen::fragen(prompt, in.limits, in.fenster, in.month, in.year);
    return Monat_Auswerten(in, e, prompt);
}

MonatsAuswertung Monat_Auswerten(const MonatsEingaben& in, const MonatsEntscheidungen& e, Prompt& prompt)
{
    MonatsAuswertung a;
    Lauf l(in, e, prompt, a);
    const MonatsEinstellungen opt = in.limits ? MonatsEinstellungen::lesen(*in.limits) : MonatsEinstellungen{};
    a.neu = true;
    // A stored result that is shown becomes the evaluation, with neu unset.
    if (gespeichertZeigen(l))
        return a;
    const Schaetzvorgaben vorgabe = vormonatLesen(l);
    // A missing or broken month file returns the partial evaluation with beendet unset.
    if (tageKlassifizieren(l, opt) != Lauf::Lesen::Vollstaendig)
        return a;
    zulaufBestimmen(l, vorgabe);
    if (!fremdwasser(l))
        return a;
    frachtenUndStufen(l);
    ergebnisBauen(l, opt);
    a.beendet = true;
    return a;
}

QString monatsdatenHolen(Arbeitsstand& stand, int month, int year)
{
    ServerLink& link = stand.link();
    // A non-zero result gives the month file's name. Otherwise the stored reports of the previous
    // and the current month are transferred; reports that are simply missing are not errors, and
    // the empty return means there is no month file.
    if (link.Monat_Holen(month, year) != 0)
        return link.monthFileName(month, year);
    const QDate prev = QDate(year, month, 1).addMonths(-1);
    bool fehler = false;
    for (const QDate& d : {prev, QDate(year, month, 1)}) {
        const auto e = monatsbericht::holen(link, d.month(), d.year());
        fehler |= !e.ok && !e.fehlt;
    }
    if (fehler)
        stand.prompt().message(QStringLiteral("Fehler beim Übertragen der Monatsberichte !"));
    return QString();
}

MonatsAuswertung monatAuswerten(Arbeitsstand& stand, int month, int year, Fenster fenster, const MonatsEntscheidungen& e)
{
    const MonatsEingaben in = MonatsEingaben::aus(stand, month, year, fenster);
    // Pump stations are evaluated without operator decisions, so e is not used for them.
    return stand.anlagenwerte().pumpstation ? Pumpe_Auswerten(in, stand.prompt()) : Monat_Auswerten(in, e, stand.prompt());
}

MonatsAuswertung Pumpe_Auswerten(const MonatsEingaben& in, Prompt& prompt)
{
    MonatsAuswertung a;
    // The empty decisions ask nothing.
    const MonatsEntscheidungen keine;
    Lauf l(in, keine, prompt, a);
    const auto lesen = l.leseMonat(QStringLiteral("Pumpe_Auswerten"), [&](int, const DayRecord& r) {
        const QDate date = *r.date();
        for (int p = 1; p <= DayRecord::kParameters; ++p) {
            const double v = r.v[p - 1];
            if (!hatWert(v))
                continue;
            ParamStat& s = a.stat[p - 1];
            zaehle(s, v, date);
            // Pump stations compare every value only with the catalogue's warning limits.
            if (ausserhalbWarngrenzen(in.katalog, p, v))
                ++s.exceedances;
        }
    });
    ungueltigeMelden(l, QStringLiteral("Pumpe_Auswerten"));
    // Pump stations have no weather classification, so no day counts as dry.
    a.trockenwetter.fill(false);
    // Starting at parameter 1, unlike the plant evaluation, because no weather key is skipped
    // here.
    for (int p = 1; p <= DayRecord::kParameters; ++p)
        if (a.stat[p - 1].count > 0)
            a.stat[p - 1].mean = a.stat[p - 1].sum / a.stat[p - 1].count;
    a.beendet = lesen == Lauf::Lesen::Vollstaendig;
    // Only the parameter statistics go into the record.
    a.ergebnis.param = a.stat;
    return a;
}
