#include "server/recompute.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "server/storage.h"

#include <memory>
#include <set>

namespace server {

namespace {

// The catalogue cuts names to this length for the day view; the check's lines use them.
constexpr int kNameLength = 30;

bool holdsNoValue(const DayRecord& r)
{
    for (int n = 1; n <= DayRecord::kParameters; ++n)
        if (!isMissingTolerant(r.param(n)))
            return false;
    return true;
}

PlantInfo plantOrFail(Storage& db, int plant)
{
    const auto p = db.plant(plant);
    if (!p)
        throw RecomputeError(QStringLiteral("Die Anlage %1 existiert nicht.").arg(plant));
    return *p;
}

// Runs `fn(first, last, previous)` over each stretch of consecutive days that hold values; a day
// without any value separates stretches and is the previous day of the stretch after it.
template <class Fn>
void forEachStretch(const std::vector<DayRecord>& days, const DayRecord* before, Fn&& fn)
{
    size_t i = 0;
    while (i < days.size()) {
        if (holdsNoValue(days[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < days.size() && !holdsNoValue(days[end]))
            ++end;
        fn(i, end, i == 0 ? before : &days[i - 1]);
        i = end;
    }
}

} // namespace

PlantFormulas plantFormulas(const QByteArray& xnam, const QByteArray& xgrup, const QByteArray& limits)
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    ini.loadData(limits);
    auto cat = std::make_unique<ParameterCatalogue>();
    const auto r = cat->readXnamData(xnam, &ini, kNameLength);
    if (r.unexpectedError || r.status != CatalogueStatus::Loaded) {
        QString why = r.messages.join(QLatin1Char(' '));
        if (why.isEmpty())
            why = xnam.isEmpty() ? QStringLiteral("XNAM32.VMR fehlt.") : QStringLiteral("XNAM32.VMR ist fehlerhaft.");
        throw RecomputeError(QStringLiteral("Der Parameterkatalog kann nicht geladen werden: %1").arg(why));
    }
    const auto g = cat->readXgrupData(xgrup);
    if (g.unexpectedError || g.status != CatalogueStatus::Loaded)
        throw RecomputeError(QStringLiteral("Der Parameterkatalog kann nicht geladen werden: XGRUP.VMR ist fehlerhaft."));

    PlantFormulas out;
    std::vector<int> order(cat->displayOrder().begin(), cat->displayOrder().end());
    std::set<int> ordered(order.begin(), order.end());
    for (int p = 1; p <= cat->positionCount(); ++p) {
        const ParameterDef& d = cat->atPosition(p);
        out.formeln.setParameter(d.index, d.formula, d.missingAsZero);
        out.grenzen.setzen(d.index, d.name, d.lowerLimit, d.upperLimit, d.lowerWarn, d.upperWarn);
        if (d.isComputed() && !ordered.count(d.index)) {
            order.push_back(d.index);
            ordered.insert(d.index);
        }
    }
    out.formeln.reihenfolge = std::move(order);
    return out;
}

PlantFormulas plantFormulas(Storage& db, int plant)
{
    const auto xnam = db.file(plant, QStringLiteral("XNAM32.VMR"));
    if (!xnam)
        throw RecomputeError(QStringLiteral("Die Anlage %1 hat keinen Parameterkatalog (XNAM32.VMR).").arg(plant));
    return plantFormulas(*xnam, db.file(plant, QStringLiteral("XGRUP.VMR")).value_or(QByteArray()),
                         db.file(plant, QStringLiteral("LIMITS.INI")).value_or(QByteArray()));
}

static RecomputeReport recomputeInTransaction(Storage& db, int plant, const QDate& fromIn, const ChangeSource& who)
{
    const PlantInfo p = plantOrFail(db, plant);
    const PlantFormulas pf = plantFormulas(db, plant);
    RecomputeReport rep;
    QDate from = fromIn.isValid() ? fromIn : p.firstDay;
    if (from < p.firstDay)
        from = p.firstDay;
    if (p.lockedUntil.isValid() && from <= p.lockedUntil) {
        // A locked day refuses every write; recomputing the days after it from it as it stands
        // keeps the logbook consistent with what the workstations were shown.
        from = p.lockedUntil.addDays(1);
        rep.lockedUntil = p.lockedUntil;
    }
    if (from > p.lastDay)
        return rep;
    rep.from = from;
    rep.to = p.lastDay;

    std::vector<DayRecord> days = db.days(plant, from, p.lastDay);
    rep.days = static_cast<int>(days.size());
    const std::optional<DayRecord> before = db.day(plant, from.addDays(-1));
    std::vector<size_t> changed;
    std::set<QString> seen;

    std::vector<std::pair<size_t, size_t>> stretches;
    forEachStretch(days, before ? &*before : nullptr,
                   [&](size_t a, size_t b, const DayRecord*) { stretches.emplace_back(a, b); });
    rep.empty = rep.days;
    for (const auto& [a, b] : stretches)
        rep.empty -= static_cast<int>(b - a);
    for (const auto& [a, b] : stretches) {
        // The previous day of a stretch is stored and unchanged (an empty day, or the day before
        // `from`), so it can be read after the stretches before have been recomputed.
        const DayRecord* prev = a == 0 ? (before ? &*before : nullptr) : &days[a - 1];
        std::vector<DayRecord> part(days.begin() + static_cast<std::ptrdiff_t>(a),
                                    days.begin() + static_cast<std::ptrdiff_t>(b));
        const auto res = formel::neuberechnen(part, prev, pf.formeln);
        rep.locked += res.gesperrt;
        for (const QString& m : res.meldungen)
            if (seen.insert(m).second)
                rep.messages << m;
        for (int k : res.geaendert) {
            days[a + static_cast<size_t>(k)] = part[static_cast<size_t>(k)];
            changed.push_back(a + static_cast<size_t>(k));
        }
    }

    for (size_t k : changed) {
        const auto d = days[k].date();
        if (!d)
            continue; // a record without a valid date cannot have come from the workstation
        db.putDayRecorded(plant, *d, days[k], who);
        ++rep.written;
    }
    return rep;
}

RecomputeReport recompute(Storage& db, int plant, const QDate& fromIn)
{
    RecomputeReport rep;
    // Reading, recomputing and writing are one write transaction: a day a workstation saves
    // meanwhile waits for it instead of being overwritten with the values read before.
    db.transaction([&] {
        rep = recomputeInTransaction(db, plant, fromIn, adminSource(QStringLiteral("recompute")));
        if (rep.written > 0)
            db.addNotice(QStringLiteral("AKTU"),
                         QStringLiteral("Die berechneten Werte wurden neu berechnet (%1 Tage).").arg(rep.written));
    });
    return rep;
}

RecomputeReport recomputeFor(Storage& db, int plant, const QDate& from, const ChangeSource& who)
{
    RecomputeReport rep;
    db.transaction([&] { rep = recomputeInTransaction(db, plant, from, who); });
    return rep;
}

CheckReport check(Storage& db, int plant, const QDate& fromIn, const QDate& toIn)
{
    const PlantInfo p = plantOrFail(db, plant);
    const PlantFormulas pf = plantFormulas(db, plant);
    CheckReport rep;
    const QDate from = fromIn.isValid() && fromIn > p.firstDay ? fromIn : p.firstDay;
    const QDate to = toIn.isValid() && toIn < p.lastDay ? toIn : p.lastDay;
    if (from > to)
        return rep;
    rep.from = from;
    rep.to = to;
    const std::vector<DayRecord> days = db.days(plant, from, to);
    rep.days = static_cast<int>(days.size());
    const std::optional<DayRecord> before = db.day(plant, from.addDays(-1));
    QStringList messages;
    forEachStretch(days, before ? &*before : nullptr, [&](size_t a, size_t b, const DayRecord* prev) {
        const std::vector<DayRecord> part(days.begin() + static_cast<std::ptrdiff_t>(a),
                                          days.begin() + static_cast<std::ptrdiff_t>(b));
        const auto res = formel::pruefen(part, prev, pf.formeln, pf.grenzen);
        rep.findings << res.befunde;
        for (const QString& m : res.meldungen)
            if (!messages.contains(m))
                messages << m;
    });
    for (const QString& m : messages)
        rep.findings << QStringLiteral("Formel fehlerhaft: %1").arg(m);
    return rep;
}

} // namespace server
