/*
 * Collects what a month's logbook lacks before the month is closed. monatsdateiTage reads
 * fixed-size day records from a month file and keeps those dated in the month. monatsLuecken scans
 * those records for missing days, weather keys and inflows, and looks for lab parameters of the
 * inflow and outflow sets that have no value all month. It then runs the formula check over the
 * days sorted by date. MonatsLuecken holds the result as day lists and text lines, which kurz
 * condenses into one line of counts and zeilen expands to one line per gap with the dates written
 * out.
 */
#include "reports/monthly/monatsluecken.h"

#include "calc/Formel.h"
#include "calc/Neuberechnung.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/roleindices.h"

#include <QFile>
#include <algorithm>
#include <set>

namespace {

// Chooses singular or plural by the count; n = 3 with "ohne Zulaufmenge" gives "3 Tage ohne
// Zulaufmenge", n = 1 gives "1 Tag ohne Zulaufmenge".
QString tage(int n, const QString& was)
{
    return n == 1 ? QStringLiteral("1 Tag %1").arg(was) : QStringLiteral("%1 Tage %2").arg(n).arg(was);
}

// Each day number is turned back into a date of the given month and written as dd.MM.yyyy. Days 3
// and 14 of May give "03.05.<year>, 14.05.<year>".
QString datumsliste(const QList<int>& tage, int month, int year)
{
    QStringList t;
    for (int d : tage)
        t << QDate(year, month, d).toString(QStringLiteral("dd.MM.yyyy"));
    return t.join(QStringLiteral(", "));
}

} // namespace

// True only when all five lists are empty, which is exactly when kurz returns an empty string.
bool MonatsLuecken::leer() const
{
    return ohneTag.isEmpty() && ohneWetter.isEmpty() && ohneZulauf.isEmpty() && ohneLaborwerte.isEmpty() &&
           befunde.isEmpty();
}

// Parts follow a fixed order (missing days, inflow, weather, lab values, findings), and only
// non-empty lists appear. Two missing days and one finding give "2 Tage fehlen im Tagebuch, 1
// Befund der Prüfung".
QString MonatsLuecken::kurz() const
{
    QStringList teile;
    if (!ohneTag.isEmpty())
        teile << tage(int(ohneTag.size()), QStringLiteral("fehlen im Tagebuch"));
    if (!ohneZulauf.isEmpty())
        teile << tage(int(ohneZulauf.size()), QStringLiteral("ohne Zulaufmenge"));
    if (!ohneWetter.isEmpty())
        teile << tage(int(ohneWetter.size()), QStringLiteral("ohne Wetterschlüssel"));
    if (!ohneLaborwerte.isEmpty())
        teile << (ohneLaborwerte.size() == 1 ? QStringLiteral("1 Laborwert ohne Messung")
                                             : QStringLiteral("%1 Laborwerte ohne Messung").arg(ohneLaborwerte.size()));
    if (!befunde.isEmpty())
        teile << (befunde.size() == 1 ? QStringLiteral("1 Befund der Prüfung")
                                      : QStringLiteral("%1 Befunde der Prüfung").arg(befunde.size()));
    return teile.join(QStringLiteral(", "));
}

// month and year must be the ones the day lists were built for, because each stored day number is
// rebuilt into a date. The findings are appended unchanged after one line per lab parameter
// without a value.
QStringList MonatsLuecken::zeilen(int month, int year) const
{
    QStringList z;
    if (!ohneTag.isEmpty())
        z << QStringLiteral("Tage ohne Datensatz: %1").arg(datumsliste(ohneTag, month, year));
    if (!ohneZulauf.isEmpty())
        z << QStringLiteral("Tage ohne Zulaufmenge: %1").arg(datumsliste(ohneZulauf, month, year));
    if (!ohneWetter.isEmpty())
        z << QStringLiteral("Tage ohne Wetterschlüssel: %1").arg(datumsliste(ohneWetter, month, year));
    for (const QString& p : ohneLaborwerte)
        z << QStringLiteral("Kein Wert im Monat: %1").arg(p);
    z << befunde;
    return z;
}

std::vector<DayRecord> monatsdateiTage(const QString& path, int month, int year)
{
    std::vector<DayRecord> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray data = f.readAll();
    // Records lie back to back, kSize bytes each. A trailing partial record is ignored because the
    // loop needs a whole kSize bytes from off.
    for (qsizetype off = 0; off + DayRecord::kSize <= data.size(); off += DayRecord::kSize) {
        DayRecord r;
        r.fromBytes(data, off);
        // Records without a valid date, or dated in another month or year, are skipped.
        const auto d = r.date();
        if (d && d->month() == month && d->year() == year)
            out.push_back(r);
    }
    return out;
}

MonatsLuecken monatsLuecken(const std::vector<DayRecord>& tage, const DayRecord* vortag, int month, int year,
                            const RoleIndices& rollen, const ParameterCatalogue& katalog,
                            const formel::FormulaSet& formeln)
{
    MonatsLuecken l;
    // amTag is indexed by day number 1 … days, and slot 0 stays unused. If two records share a
    // day, the later one in tage wins.
    const int days = QDate(year, month, 1).daysInMonth();
    std::vector<const DayRecord*> amTag(size_t(days) + 1, nullptr);
    for (const DayRecord& r : tage)
        if (const auto d = r.date(); d && d->month() == month && d->year() == year)
            amTag[size_t(d->day())] = &r;

    // The third inflow role is the daily inflow. A role number below 1 means the role is
    // unassigned, and then no day is reported without inflow.
    const int zulauf3 = rollen.zulauf[2];
    for (int d = 1; d <= days; ++d) {
        const DayRecord* r = amTag[size_t(d)];
        if (!r) {
            l.ohneTag << d;
            continue;
        }
        // The evaluation takes the integer part; anything outside 1 … 7 counts as no key.
        const double key = r->param(1);
        // For example, a key of 7.9 counts as 7 and is accepted, while 0.5 counts as 0 and lands
        // in ohneWetter.
        if (isMissing(key) || int(key) < 1 || int(key) > 7)
            l.ohneWetter << d;
        if (zulauf3 >= 1 && isMissing(r->param(zulauf3)))
            l.ohneZulauf << d;
    }

    // The concentrations of the monthly text file and the overview: inflow and outflow of the
    // seven measured substances.
    std::set<int> gesehen;
    for (const auto* set : {&rollen.mesZul, &rollen.mesAbl})
        for (int k = 0; k < 7; ++k) {
            const int p = (*set)[size_t(k)];
            // gesehen keeps a parameter used by both the inflow and the outflow set from being
            // reported twice. Indices outside the record's parameter range are skipped.
            if (p < 1 || p > DayRecord::kParameters || !gesehen.insert(p).second)
                continue;
            bool hat = false;
            for (const DayRecord& r : tage)
                hat = hat || !isMissing(r.param(p));
            // An empty month reports no lab gaps; its absence already shows as missing days in
            // ohneTag.
            if (!hat && !tage.empty())
                l.ohneLaborwerte << QStringLiteral("%1 (Parameter %2)").arg(katalog.byIndex(p).name.trimmed()).arg(p);
        }

    formel::GrenzwertTabelle grenzen;
    // The limit table gets one entry per catalogue position, keyed by the parameter index.
    for (int pos = 1; pos <= katalog.positionCount(); ++pos) {
        const ParameterDef& d = katalog.atPosition(pos);
        grenzen.setzen(d.index, d.name, d.lowerLimit, d.upperLimit, d.lowerWarn, d.upperWarn);
    }
    // The check recomputes each day from its previous one: it needs the days in date order, and
    // a day before the first only when it is the calendar day before.
    std::vector<DayRecord> geordnet(tage);
    std::sort(geordnet.begin(), geordnet.end(),
              [](const DayRecord& a, const DayRecord& b) { return a.date().value_or(QDate()) < b.date().value_or(QDate()); });
    const DayRecord* vor = nullptr;
    // vortag is used only when both it and the earliest record have dates and vortag lies exactly
    // one day before. Otherwise the first day is checked without a predecessor.
    if (vortag && !geordnet.empty() && vortag->date() && geordnet.front().date() &&
        vortag->date()->addDays(1) == *geordnet.front().date())
        vor = vortag;
    const auto pruef = formel::pruefen(geordnet, vor, formeln, grenzen);
    l.befunde = pruef.befunde;
    return l;
}

QString monatLaeuftNoch(int month, int year, const QDate& heute)
{
    const QDate erster(year, month, 1);
    // The result is empty for an invalid month or once heute has reached the first day of the
    // following month. For month 4, heute on the first of May gives empty, and any day in April
    // gives the "läuft noch" text.
    if (!erster.isValid() || erster.addMonths(1) <= heute)
        return {};
    const QString ab = erster.addMonths(1).toString(QStringLiteral("dd.MM.yyyy"));
    const QString name = QStringLiteral("%1 %2").arg(helpers::monthName(month)).arg(year);
    // A month whose first day lies after heute has not begun; otherwise heute falls inside the
    // month.
    if (erster > heute)
        return QStringLiteral("Der Monat %1 hat noch nicht begonnen.\r\nDer Monatsbericht kann ab dem %2 erstellt werden.")
            .arg(name, ab);
    return QStringLiteral("Der Monat %1 läuft noch.\r\nDer Monatsbericht kann ab dem %2 erstellt werden.").arg(name, ab);
}
