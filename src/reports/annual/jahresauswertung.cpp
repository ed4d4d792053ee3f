/*
 * Turns a year's day records and the stored monthly results into per-month statistics and year
 * totals, and wraps the server steps around that evaluation. Jahresbericht_vorbereiten fetches the
 * annual records and builds the year file. eingabenLaden then reads that file, the monthly
 * results, the limits and the role indices into JahresEingaben. Jahr_berechnen groups the days by
 * month, runs tagAuswerten on each day against the per-parameter checks from pruefungen, and ends
 * with Jahr_kumulieren, which fills the year totals including the derived slots. speichern sends
 * those totals after a rights check.
 */
#include "reports/annual/jahresauswertung.h"

#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "model/binio.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"
#include "session/monatsergebnis.h"

#include <QFile>
#include <cmath>

// Limits come straight from the plant values and the window settings from LIMITS.INI. A
// temperature text that does not parse or is not finite falls back to 12.0.
JahresGrenzen JahresGrenzen::lesen(const PlantValues& plant, const IniFile& limits, const ParameterCatalogue& katalog)
{
    JahresGrenzen g;
    g.bsbLimit = plant.bsbLimit;
    g.csbLimit = plant.csbLimit;
    g.pLimit = plant.pLimit;
    g.nh4Limit = plant.nh4Limit;
    g.ngesLimit = plant.ngesLimit;
    const ExceedanceSettings e = ExceedanceSettings::read(limits);
    g.uebStart = e.uebStart;
    g.uebEnde = e.uebEnde;
    g.ueberZeit = e.ueberZeit;
    g.tempIndex = e.tempIndex;
    const auto t = numtext::parseDecimal(e.ueberTemp);
    g.ueberTemp = t && std::isfinite(*t) ? *t : 12.0;
    // A temperature index the catalogue lacks forces the month window, so tagAuswerten then reads
    // no temperature at all and NH4-N and N-Ges count only in months uebStart to uebEnde.
    if (!katalog.exists(g.tempIndex))
        g.ueberZeit = true;
    return g;
}

// Layout: the parameter records in slot order, then one byte of dry-weather days and three
// doubles. fromBytes reads them in the same order and expects the first YearStatistics::kSize
// bytes to be a year-statistics record.
QByteArray MonthStatistics::toBytes() const
{
    ByteWriter w;
    for (const auto& p : stat.param)
        p.write(w);
    w.u8(twAnzahl);
    w.f64(zulaufSumme);
    w.f64(schmutzwasser);
    w.f64(maxTwZulauf);
    return w.take();
}

// Rejects any size other than kSize, a year-statistics part its own parser refuses, a failed read
// and non-finite volumes, so a caller gets either a whole month or nullopt.
std::optional<MonthStatistics> MonthStatistics::fromBytes(const QByteArray& data)
{
    if (data.size() != kSize)
        return std::nullopt;
    const auto s = YearStatistics::fromBytes(data.left(YearStatistics::kSize));
    if (!s)
        return std::nullopt;
    MonthStatistics m;
    m.stat = *s;
    ByteReader r(data, YearStatistics::kSize);
    m.twAnzahl = r.u8();
    m.zulaufSumme = r.f64();
    m.schmutzwasser = r.f64();
    m.maxTwZulauf = r.f64();
    if (r.failed() || !std::isfinite(m.zulaufSumme) || !std::isfinite(m.schmutzwasser) || !std::isfinite(m.maxTwZulauf))
        return std::nullopt;
    return m;
}

namespace jahresbericht {

namespace {

constexpr int kTage = DayRecord::kParameters; // 249 day parameters

// The weather key is the truncated value if it lies in 1…7, else 0. Callers treat 1 and 2 as dry,
// 3 and above as wet and 0 as no key; e.g. 2.9 gives 2 (dry) and 8 gives 0.
int wetterSchluessel(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double k = std::trunc(v);
    return k < 1.0 || k > 7.0 ? 0 : static_cast<int>(k);
}

// A value counts only when it is finite and not the kMissing marker; every statistic below skips
// the others.
bool vorhanden(double v) { return v != kMissing && std::isfinite(v); }

// How each day parameter counts as an exceedance.
struct Pruefung {
    // Warngrenzen counts values outside unten…oben, Grenze counts values above grenze,
    // GrenzeImFenster does the same only inside the monitoring window, and Keine counts nothing.
    enum Art { Warngrenzen, Grenze, GrenzeImFenster, Keine } art = Keine;
    double unten = 0.0, oben = 0.0, grenze = 0.0;
};

// Indexed by parameter number 1…kTage, with slot 0 unused. The effluent roles BSB, CSB, P-Ges,
// NH4-N and N-Ges get the plant limits (the last two only in the window), except at a pump
// station. Any other catalogued parameter is held against its warning limits, and the rest stay
// Keine. A role index that is also catalogued gets the role check, because that is tested first.
std::array<Pruefung, kTage + 1> pruefungen(const JahresEingaben& in)
{
    std::array<Pruefung, kTage + 1> p{};
    const RoleIndices& r = *in.rollen;
    const JahresGrenzen& g = in.grenzen;
    for (int j = 1; j <= kTage; ++j) {
        Pruefung& q = p[j];
        if (!in.pumpstation && j == r.mesAbl[RoleIndices::BSB - 1]) {
            q = {Pruefung::Grenze, 0, 0, g.bsbLimit};
        } else if (!in.pumpstation && j == r.mesAbl[RoleIndices::CSB - 1]) {
            q = {Pruefung::Grenze, 0, 0, g.csbLimit};
        } else if (!in.pumpstation && j == r.mesAbl[RoleIndices::PGes - 1]) {
            q = {Pruefung::Grenze, 0, 0, g.pLimit};
        } else if (!in.pumpstation && j == r.mesAbl[RoleIndices::NH4N - 1]) {
            q = {Pruefung::GrenzeImFenster, 0, 0, g.nh4Limit};
        } else if (!in.pumpstation && j == r.mesAbl[RoleIndices::NGes - 1]) {
            q = {Pruefung::GrenzeImFenster, 0, 0, g.ngesLimit};
        } else if (in.katalog && in.katalog->exists(j)) {
            // A parameter the catalogue does not know has no warning limits to hold it against.
            const ParameterDef& d = in.katalog->byIndex(j);
            q = {Pruefung::Warngrenzen, d.lowerWarn, d.upperWarn, 0};
        }
    }
    return p;
}

// Per-month counters: days by weather class, plus the dry-weather sum, count and maximum of the
// total inflow.
struct MonatsZaehler {
    int trocken = 0, nass = 0, ohne = 0;
    int twAnzahl = 0;
    double twSumme = 0.0, twMax = 0.0;
};

// Adds one day to the month statistics s and the counters z. The weather class comes from
// parameter 1 and is skipped for pump stations, so there no day is dry and no dry-weather inflow
// is gathered. The window is the month range when ueberZeit is set; otherwise it is the day's
// temperature at or above ueberTemp, and a day without a temperature is outside it.
void tagAuswerten(const DayRecord& tag, int tagNr, int monat, const JahresEingaben& in,
                  const std::array<Pruefung, kTage + 1>& pruef, YearStatistics& s, MonatsZaehler& z)
{
    const int zulauf3 = in.rollen->zulauf[RoleIndices::ZulaufGesamt - 1];
    const JahresGrenzen& g = in.grenzen;
    bool trocken = false;
    if (!in.pumpstation) {
        const int k = wetterSchluessel(tag.param(1));
        if (k == 1 || k == 2) {
            ++z.trocken;
            trocken = true;
        } else if (k >= 3) {
            ++z.nass;
        } else {
            ++z.ohne;
        }
    }
    bool imFenster = false;
    if (g.ueberZeit) {
        imFenster = g.uebStart <= monat && monat <= g.uebEnde;
    } else {
        const double t = tag.param(g.tempIndex);
        imFenster = vorhanden(t) && t >= g.ueberTemp;
    }
    // tag.v is zero-based, while parameter numbers, pruef and the role indices start at 1.
    for (int j = 1; j <= kTage; ++j) {
        const double v = tag.v[j - 1];
        if (!vorhanden(v))
            continue;
        ParamStat& p = s.param[j - 1];
        const Pruefung& q = pruef[j];
        switch (q.art) {
        case Pruefung::Warngrenzen:
            if (v < q.unten || v > q.oben)
                ++p.exceedances;
            break;
        case Pruefung::Grenze:
            if (v > q.grenze)
                ++p.exceedances;
            break;
        case Pruefung::GrenzeImFenster:
            if (imFenster && v > q.grenze)
                ++p.exceedances;
            break;
        case Pruefung::Keine:
            break;
        }
        // Dry-weather inflow comes only from the total-inflow parameter on dry days; e.g. three
        // dry days with 400, 500 and 450 give sum 1350, count 3 and max 500.
        if (trocken && j == zulauf3) {
            z.twSumme += v;
            ++z.twAnzahl;
            z.twMax = std::max(z.twMax, v);
        }
        ++p.count;
        // The first value sets minimum and maximum: the empty markers are no bounds.
        if (p.count == 1 || v < p.minimum) {
            p.minimum = v;
            p.minDay = static_cast<uint8_t>(tagNr);
            p.minMonth = static_cast<uint8_t>(monat);
        }
        if (p.count == 1 || v > p.maximum) {
            p.maximum = v;
            p.maxDay = static_cast<uint8_t>(tagNr);
            p.maxMonth = static_cast<uint8_t>(monat);
        }
        p.sum += v;
    }
}

} // namespace

// Reads the whole file and splits it into DayRecord::kSize blocks in file order. out is cleared
// first, so on any failure it stays empty. A size that is not a multiple of kSize is refused
// instead of reading a partial last day.
bool jahresdateiLesen(const QString& path, QVector<DayRecord>& out, QString& error)
{
    out.clear();
    QFile f(path);
    if (!f.exists()) {
        error = QStringLiteral("Jahr_berechnen : Jahresdatei %1 nicht gefunden !").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Jahr_berechnen : Jahresdatei %1 kann nicht gelesen werden !").arg(path);
        return false;
    }
    const QByteArray data = f.readAll();
    if (data.size() % DayRecord::kSize != 0) {
        error = QStringLiteral("Jahr_berechnen : Jahresdatei ist nicht vollständig !");
        return false;
    }
    const qsizetype n = data.size() / DayRecord::kSize;
    out.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i].fromBytes(data, i * DayRecord::kSize);
    return true;
}

// Steps: input checks, the running-year decision, grouping days by month, the annual dirty and
// foreign water (plants only), the month loop up to letzterMonat, then Jahr_kumulieren. Every
// refusal goes through fail, which clears the months and sets letzterMonat to 0 so no partial
// result is left.
JahresAuswertung Jahr_berechnen(const JahresEingaben& in, Prompt& prompt)
{
    MeldungZeit(QStringLiteral("Jahr_berechnen"));
    JahresAuswertung a;
    a.jahr = in.jahr;
    a.pumpstation = in.pumpstation;
    const auto fail = [&](const QString& text) {
        prompt.message(text);
        a.fehlgeschlagen = true;
        a.letzterMonat = 0;
        a.monate.clear();
        return a;
    };
    // A null role table or a year outside 1900…9999 stops before any QDate is built from the year.
    if (!in.rollen || in.jahr < 1900 || in.jahr > 9999)
        return fail(QStringLiteral("Kein Jahresbericht möglich !"));
    const QDate jan1(in.jahr, 1, 1), dec31(in.jahr, 12, 31);
    // Only a known logbook range can refuse the year; invalid dates let it through.
    if ((in.letzterTag.isValid() && in.letzterTag < jan1) || (in.ersterTag.isValid() && in.ersterTag > dec31))
        return fail(QStringLiteral("Für %1 enthält das Tagebuch keine Tage !").arg(in.jahr));

    // The year is still running when the logbook's last day lies inside it.
    const bool laufend = in.letzterTag.isValid() && in.letzterTag.year() == in.jahr && dec31 > in.letzterTag;
    // Example: a last day of 14 August in the year gives letzterMonat 8; a last day of 31
    // December, or one in a later year, gives 12.
    a.letzterMonat = laufend ? in.letzterTag.month() : 12;

    prompt.message(QStringLiteral("Jahresbericht für %1 wird jetzt erstellt.\r\n  Bitte haben Sie dabei etwas Geduld.")
                       .arg(in.jahr));

    // Without the year file every month would later fail to read; say what is missing instead.
    if (!in.jahresdateiVorhanden)
        return fail(QStringLiteral("Jahr_berechnen : Jahresdatei %1 nicht gefunden !").arg(in.jahresdateiPfad));

    // The days of the year by month, in date order. A logbook may start within the year or have
    // gaps; what it holds is evaluated. A day twice or out of order means a damaged file.
    std::array<QVector<const DayRecord*>, 12> monatsTage;
    QDate vorher;
    int tageImJahr = 0;
    // Days without a date or from other years are skipped before the order check, so only the
    // order within the year matters.
    for (const DayRecord& t : in.tage) {
        const auto d = t.date();
        if (!d || d->year() != in.jahr)
            continue;
        // Each kept day must be later than the one before, so every month list is strictly
        // ascending, which the month loop's break on tag > d relies on.
        if (vorher.isValid() && *d <= vorher)
            return fail(QStringLiteral("Jahr_berechnen : Jahresdatei ist nicht kontinuierlich !"));
        vorher = *d;
        monatsTage[d->month() - 1].append(&t);
        ++tageImJahr;
    }

    const int zulauf3 = in.rollen->zulauf[RoleIndices::ZulaufGesamt - 1];
    // z3 guards every read of the total-inflow parameter against a role index outside 1…kTage.
    const bool z3 = zulauf3 >= 1 && zulauf3 <= kTage;

    // Annual dirty water: the mean dry-weather daily inflow times the days of the year held.
    if (!in.pumpstation) {
        if (laufend) {
            prompt.message(QStringLiteral("Jahresdaten sind nicht komplett.\r\nJahresschmutzwasserberechnung wird nicht durchgeführt !"));
        } else {
            // Example: dry days averaging 450 with 365 days held give 365 × 450 = 164250. Without
            // any dry day that has a value, the annual dirty water stays 0. A year with gaps is
            // still projected over the days held and only logged.
            double s = 0.0;
            int c = 0;
            for (const auto& monat : monatsTage)
                for (const DayRecord* t : monat) {
                    const int k = wetterSchluessel(t->param(1));
                    const double v = z3 ? t->param(zulauf3) : kMissing;
                    if ((k == 1 || k == 2) && vorhanden(v)) {
                        s += v;
                        ++c;
                    }
                }
            if (tageImJahr != jan1.daysTo(dec31) + 1)
                MeldungZeit(QStringLiteral("Jahresschmutzwasser %1 aus %2 Tagen des Tagebuchs").arg(in.jahr).arg(tageImJahr));
            if (c >= 1)
                a.jahresschmutzwasser = tageImJahr * s / c;
        }

        // Foreign water from the stored monthly results, weighted by the day inflows.
        double sa = 0.0, sb = 0.0;
        QString fehlen;
        // Months before the logbook's first month in this year are not reported as missing.
        const int ersterMonat = in.ersterTag.isValid() && in.ersterTag.year() == in.jahr ? in.ersterTag.month() : 1;
        for (int m = 1; m <= 12; ++m) {
            const auto& r = in.monatsergebnis[m - 1];
            if (r) {
                const double anteil = r->fremdwasserProzent;
                a.fremdwasserMonat[m - 1] = std::isfinite(anteil) ? anteil : 0.0;
                // Only months with both amounts finite enter the weighted sum, while the month's
                // own share is still kept.
                if (std::isfinite(r->fremdwasserMenge) && std::isfinite(r->zulaufAmMinimumTag)) {
                    sa += r->fremdwasserMenge;
                    sb += r->zulaufAmMinimumTag;
                }
                continue;
            }
            if (in.monatsergebnisDefekt[m - 1])
                prompt.message(QStringLiteral("%1 konnte nicht gelesen werden !").arg(monatsbericht::leistDatei(m, in.jahr)));
            // Months the logbook does not hold cannot have a monthly report.
            if (m >= ersterMonat && m <= a.letzterMonat)
                fehlen += QStringLiteral("%1,").arg(m);
        }
        if (!fehlen.isEmpty())
            prompt.message(QStringLiteral("Fremdwasserwerte : Monatsdatei für Monat(e) %1 fehlt!").arg(fehlen));
        // The share is foreign-water volume over inflow in percent, e.g. 3000 over 10000 gives 30.
        // It is -1 when no inflow was summed, so the range check also catches that case and falls
        // back to 0.
        double anteil = sb != 0.0 ? sa / sb * 100.0 : -1.0;
        if (!std::isfinite(anteil) || anteil < 0.0 || anteil > 100.0) {
            prompt.message(QStringLiteral("Das Jahresfremdwasser aus der Summe der \r\nEinzelzuläufe konnte nicht berechnet werden !\r\n"
                                          "Sie müssen die Monatsberichte neu erstellen."));
            anteil = 0.0;
        }
        a.jahresfremdwasser = anteil;
    }

    const auto pruef = pruefungen(in);
    // Only months up to letzterMonat are evaluated, so monate ends with letzterMonat entries and a
    // running year's later months have none.
    for (int m = 1; m <= a.letzterMonat; ++m) {
        MonthStatistics ms;
        ms.stat.reset();
        const int kalendertage = helpers::daysInMonth(m, in.jahr);
        // d is the number of days the dirty water is projected over: the calendar month, the
        // logbook's last day in a running month, or the days actually read when the month is
        // incomplete.
        int d = kalendertage;
        if (laufend && m == in.letzterTag.month())
            d = in.letzterTag.day();
        MonatsZaehler z;
        const auto& tage = monatsTage[m - 1];
        MeldungZeit(QStringLiteral("Jahresbericht : Lese Monat %1..").arg(m));
        int gelesen = 0;
        for (const DayRecord* t : tage) {
            const int tag = t->date()->day();
            if (tag > d)
                break;
            tagAuswerten(*t, tag, m, in, pruef, ms.stat, z);
            ++gelesen;
        }
        // Slot 1, the weather key, gets a mean only at pump stations.
        for (int j = in.pumpstation ? 1 : 2; j <= kTage; ++j) {
            ParamStat& p = ms.stat.param[j - 1];
            if (p.count > 0)
                p.mean = p.sum / p.count;
        }
        // An empty month is only logged; its statistics stay reset.
        if (tage.isEmpty()) {
            MeldungZeit(QStringLiteral("%1 : Monatsdaten %2/%3 nicht vorhanden")
                            .arg(in.pumpstation ? QStringLiteral("Einfache_Statistik") : QStringLiteral("Lese_Monat"))
                            .arg(m)
                            .arg(in.jahr));
        } else if (!in.pumpstation && gelesen != kalendertage) {
            // Pump stations skip this check, so their partial months keep the calendar length in
            // d.
            prompt.message(QStringLiteral("Achtung bei Jahresauswertung !\r\nMonatsdaten %1/%2 nicht vollständig.").arg(m).arg(in.jahr));
            // A month the logbook holds only partly (its first month, a gap) is projected from
            // the days it has, like a running month.
            d = gelesen;
        }

        if (!in.pumpstation) {
            ms.zulaufSumme = z3 ? ms.stat.param[zulauf3 - 1].sum : 0.0;
            // Dirty water is the mean dry-weather inflow times d, e.g. 10 dry days summing 4500 in
            // a 30-day month give 450 × 30 = 13500. This path is skipped when every counted day
            // was wet or d is 0. A month with dry days but no inflow value gets 0.
            if (d != z.nass && d != 0) {
                ms.schmutzwasser = z.twAnzahl > 0 ? z.twSumme / z.twAnzahl * d : 0.0;
                ms.maxTwZulauf = z.twMax;
            } else if (d == 0) {
                prompt.message(QStringLiteral("Jahresbericht, Schmutzwasserberechnung : SuTaEn=0 !\r\nMonat = %1/  MaxTWZulauf = %2")
                                   .arg(m)
                                   .arg(QString::number(z.twMax, 'f', 0)));
            } else {
                // When all days were wet, the month's values come from its stored monthly result
                // and are marked in swAusMonatsbericht; without one the month keeps 0 and a
                // message says why.
                const auto& r = in.monatsergebnis[m - 1];
                if (r) {
                    ms.schmutzwasser = std::isfinite(r->monatsschmutzwasser) ? r->monatsschmutzwasser : 0.0;
                    ms.maxTwZulauf = std::isfinite(r->twMaxZulauf3) ? r->twMaxZulauf3 : 0.0;
                    a.swAusMonatsbericht[m - 1] = true;
                } else if (in.monatsergebnisDefekt[m - 1]) {
                    prompt.message(QStringLiteral("Schmutzwasserberechnung : Monatsbericht konnte nicht gelesen werden !"));
                } else {
                    prompt.message(QStringLiteral("Jahresbericht, Schmutzwasserberechnung : Keine TW-Tage !\r\n"
                                                  "Monatsdatei für Monat %1 fehlt!\r\nBitte erst einen Monatsbericht erstellen.")
                                       .arg(helpers::monthName(m)));
                }
            }
            // The uint8_t cast holds because a month has at most 31 days.
            ms.twAnzahl = static_cast<uint8_t>(z.twAnzahl);
        }
        // Slot 187 gets the month's dry-weather inflow figures; a month without dry days has it
        // reset with both bounds set to 0.
        ParamStat& tw = ms.stat.slot(187);
        if (z.twAnzahl > 0) {
            tw.sum = z.twSumme;
            tw.count = z.twAnzahl;
            tw.maximum = z.twMax;
            tw.mean = z.twSumme / z.twAnzahl;
        } else {
            tw = ParamStat{};
            tw.minimum = 0.0;
            tw.maximum = 0.0;
        }
        a.monate.append(ms);
    }
    // A running year is announced as temporary but is still accumulated.
    if (a.letzterMonat != 12)
        prompt.message(QStringLiteral("Temporärer Jahresbericht erzeugt. Letzter Monat=%1").arg(a.letzterMonat));

    Jahr_kumulieren(a, *in.rollen);
    return a;
}

// Sums the months into a.summen. Slot 181 adds dry-weather days, 182 adds Zulauf3, 183 adds month
// dirty water, 184 keeps the largest dry inflow, 185 adds the monthly foreign-water shares, and
// 186 adds the mean daily dirty water of months whose maximum dry inflow exceeds 1. All other
// slots add exceedances, counts and sums and merge their bounds.
void Jahr_kumulieren(JahresAuswertung& a, const RoleIndices& rollen)
{
    YearStatistics& y = a.summen;
    y.reset();
    int fehlt185 = 0, fehlt186 = 0;
    for (int i = 0; i < a.monate.size(); ++i) {
        const MonthStatistics& ms = a.monate[i];
        const int m = i + 1;
        for (int j = 1; j <= kTage; ++j) {
            ParamStat& p = y.slot(j);
            switch (j) {
            case 181:
                p.count += ms.twAnzahl;
                break;
            case 182:
                p.sum += ms.zulaufSumme;
                break;
            case 183:
                p.sum += ms.schmutzwasser;
                break;
            case 184:
                p.maximum = std::max(p.maximum, ms.maxTwZulauf);
                break;
            case 185:
                p.mean += a.fremdwasserMonat[i];
                if (a.fremdwasserMonat[i] == 0.0)
                    ++fehlt185;
                break;
            case 186:
                if (ms.maxTwZulauf > 1.0)
                    p.mean += ms.schmutzwasser / helpers::daysInMonth(m, a.jahr);
                else
                    ++fehlt186;
                break;
            default: {
                const ParamStat& q = ms.stat.slot(j);
                p.exceedances += q.exceedances;
                // Only months with values bound the year, the first of them from its own figures:
                // the empty markers would cut off readings beyond 99999.
                if (q.count > 0) {
                    const bool erster = p.count == 0;
                    p.maximum = erster ? q.maximum : std::max(p.maximum, q.maximum);
                    p.minimum = erster ? q.minimum : std::min(p.minimum, q.minimum);
                }
                p.count += q.count;
                p.sum += q.sum;
            }
            }
        }
    }
    // Ordinary slots get their means recomputed from the year totals, 0 for a parameter without
    // any value; the special slots are set below.
    for (int j = 1; j <= kTage; ++j) {
        if (j >= 181 && j <= 186)
            continue;
        ParamStat& p = y.slot(j);
        p.mean = p.count > 0 ? p.sum / p.count : 0.0;
    }
    a.monateOhneTwDaten = fehlt186;
    (void)fehlt185;
    // The derived year values belong to the record itself, not to whichever page shows them.
    y.slot(183).sum = a.jahresschmutzwasser;
    y.slot(185).mean = a.jahresfremdwasser;
    // Slot 186 turns its summed daily means into their average over the months with dry-weather
    // data; e.g. 450 and 500, with a third month left out, give sum 950 and mean 475.
    ParamStat& sw = y.slot(186);
    sw.sum = sw.mean;
    const int monateMitTw = static_cast<int>(a.monate.size()) - fehlt186;
    sw.mean = monateMitTw > 0 ? sw.sum / monateMitTw : 0.0;
    // A negative mean of the fourth Abbau role is clamped to 0, but only when that role names a
    // valid parameter.
    const int abbau4 = rollen.abbau[3];
    if (abbau4 >= 1 && abbau4 <= kTage && y.slot(abbau4).mean < 0.0)
        y.slot(abbau4).mean = 0.0;
}

// The returned function holds a reference to prompt, so prompt must outlive every call.
Ersetzen ersetzenFragen(Prompt& prompt)
{
    return [&prompt] {
        return prompt.question(
            QStringLiteral("Eine Jahresauswertung existiert bereits.\r\nJahresdatei mit dieser Berechnung aktualisieren ?"));
    };
}

// Fetches the previous year's record, giving only a message if it is absent, and checks whether
// this year's record exists. If it does, saving needs a Yes from ersetzen and the rights check,
// and speichernBestaetigt is true only when both pass. A year outside the logbook deletes the
// local year file, so eingabenLaden then finds none. Any exception is logged and the Vorbereitung
// built so far is returned.
Vorbereitung Jahresbericht_vorbereiten(Arbeitsstand& stand, int jahr, Prompt& prompt, const Ersetzen& ersetzen)
{
    Vorbereitung v;
    ServerLink& link = stand.link();
    try {
        const Ergebnis<YearStatistics> vorjahr = link.jahresstatistikHolen(jahr - 1);
        if (!vorjahr.ok) {
            prompt.message(QStringLiteral("Vorjahres-Statistik ist noch nicht vorhanden !"));
        } else {
            v.vorjahrVorhanden = true;
            v.vorjahr = vorjahr.wert;
        }

        if (link.jahresstatistikHolen(jahr).ok) {
            v.speichernErlaubt = false;
            if (ersetzen && ersetzen())
                v.speichernErlaubt = v.speichernBestaetigt = stand.rechtPruefen(rechte::JahresberichtSpeichern);
        }

        const QDate erster = link.firstDay(), letzter = link.lastDay();
        if (erster.isValid() && letzter.isValid() && (jahr < erster.year() || jahr > letzter.year())) {
            prompt.message(QStringLiteral("Für %1 enthält das Tagebuch keine Tage !\r\nTagebuch vom %2 bis %3.")
                               .arg(jahr)
                               .arg(erster.toString(QStringLiteral("d.M.yyyy")), letzter.toString(QStringLiteral("d.M.yyyy"))));
            QFile::remove(ServerLink::localPath(kJahresdatei));
            return v;
        }
        // Only the months the logbook holds are fetched: a first year that starts in spring has
        // no earlier month files to ask for.
        QDate von(jahr, 1, 1), bis(jahr, 12, 1);
        if (erster.isValid() && erster.year() == jahr)
            von = QDate(jahr, erster.month(), 1);
        if (letzter.isValid() && letzter.year() == jahr)
            bis = QDate(jahr, letzter.month(), 1);
        // A negative return code leaves jahresdateiOk false and skips the monthly results.
        const int rc = link.Monate_Lesen(kJahresdatei, von, bis);
        if (rc < 0) {
            prompt.message(QStringLiteral("Lese_Monate : Fehler = %1").arg(rc));
            return v;
        }
        v.jahresdateiOk = true;
        // A monthly report that is merely missing (fehlt) raises no message here; Jahr_berechnen
        // reports missing months later.
        for (int m = von.month(); m <= bis.month(); ++m)
            if (const auto e = monatsbericht::holen(link, m, jahr); !e.ok && !e.fehlt)
                prompt.message(QStringLiteral("Fehler beim Übertragen der Monatsberichte !"));
    } catch (...) {
        MeldungFehler(QStringLiteral("Fehler ! Jahresbericht_vorbereiten"));
    }
    return v;
}

// jahresdateiVorhanden is true when the file parsed or merely exists. A damaged file therefore
// counts as present, with an empty day list and its error logged. A monthly result that fails to
// read is marked defective only when lesen gave an error text.
JahresEingaben eingabenLaden(Arbeitsstand& stand, int jahr)
{
    JahresEingaben in;
    in.jahr = jahr;
    in.pumpstation = stand.anlagenwerte().pumpstation;
    in.jahresdateiPfad = ServerLink::localPath(kJahresdatei);
    QString error;
    in.jahresdateiVorhanden = jahresdateiLesen(in.jahresdateiPfad, in.tage, error) || QFile::exists(in.jahresdateiPfad);
    if (!error.isEmpty() && in.jahresdateiVorhanden)
        MeldungFehler(error);
    for (int m = 1; m <= 12; ++m) {
        MonthResult r;
        QString e;
        if (monatsbericht::lesen(m, jahr, r, &e))
            in.monatsergebnis[m - 1] = r;
        else
            in.monatsergebnisDefekt[m - 1] = !e.isEmpty();
    }
    in.letzterTag = stand.link().lastDay();
    in.ersterTag = stand.link().firstDay();
    in.grenzen = JahresGrenzen::lesen(stand.anlagenwerte(), stand.limitsIni(), stand.katalog());
    in.katalog = &stand.katalog();
    // katalog and rollen point into stand, which must outlive the returned inputs.
    in.rollen = &stand.rollen();
    return in;
}

// Rights are checked again here. A failed send sets error when one is given and logs the text.
SpeichernErgebnis speichern(Arbeitsstand& stand, int jahr, const YearStatistics& s, QString* error)
{
    if (!stand.rechtPruefen(rechte::JahresberichtSpeichern))
        return SpeichernErgebnis::KeineRechte;
    ServerLink& link = stand.link();
    if (!link.jahresstatistikSenden(jahr, s).ok) {
        const QString text = QStringLiteral("Fehler beim Übertragen des Jahresberichts !");
        if (error)
            *error = text;
        MeldungZeit(text);
        return SpeichernErgebnis::Fehlgeschlagen;
    }
    return SpeichernErgebnis::Gespeichert;
}

} // namespace jahresbericht
