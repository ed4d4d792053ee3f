// The change history's cost: time of a day write with and without its history rows, and the
// space one year of the demonstration plant "Musterstadt" takes when every value of every day is
// entered once (the first entry of a day changes each of its values from missing) and then one
// value a day is corrected. Counters: history_rows (values changed), history_bytes (database
// growth against the same writes without history, per year), bytes_per_row.
#include "server/demo.h"
#include "protocol/requestcodes.h"
#include "server/storage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

const QDate kToday(2026, 1, 1); // the demo's previous year is 2025: one full year

const std::vector<DayRecord>& demoYear()
{
    static const std::vector<DayRecord> days = [] {
        QTemporaryDir dir;
        server::Storage db;
        db.open(dir.path());
        server::installDemo(db, kToday);
        return db.days(1, QDate(2025, 1, 1), QDate(2025, 12, 31));
    }();
    return days;
}

// Writes the year into a new logbook; returns the database size once closed (WAL folded in).
qint64 writeYear(bool recorded, qint64& rows)
{
    QTemporaryDir dir;
    qint64 changed = 0;
    {
        server::Storage db;
        db.open(dir.path());
        const int plant = db.addPlant(QStringLiteral("Musterstadt"), QDate(2025, 1, 1), QDate(2025, 12, 31));
        const server::ChangeSource who{QStringLiteral("AGRCLRV"), QStringLiteral("192.168.10.23"), QString::fromLatin1(req::kDayWrite)};
        for (const DayRecord& r : demoYear()) {
            const QDate d = *r.date();
            if (recorded)
                changed += db.putDayRecorded(plant, d, r, who);
            else
                db.putDay(plant, d, r);
            // One correction a day.
            DayRecord fixed = r;
            fixed.setParam(34, r.param(34) + 1);
            if (recorded)
                changed += db.putDayRecorded(plant, d, fixed, who);
            else
                db.putDay(plant, d, fixed);
        }
    }
    rows = changed;
    return QFileInfo(server::Storage::databaseFile(dir.path())).size();
}

void BM_HistoryYearOfDemoPlant(benchmark::State& state)
{
    demoYear();
    qint64 rows = 0, plain = 0, recorded = 0;
    for (auto _ : state) {
        recorded = writeYear(true, rows);
        state.PauseTiming();
        qint64 none = 0;
        plain = writeYear(false, none);
        state.ResumeTiming();
    }
    state.counters["days"] = static_cast<double>(demoYear().size());
    state.counters["history_rows"] = static_cast<double>(rows);
    state.counters["history_bytes"] = static_cast<double>(recorded - plain);
    state.counters["bytes_per_row"] = rows ? static_cast<double>(recorded - plain) / static_cast<double>(rows) : 0.0;
}
BENCHMARK(BM_HistoryYearOfDemoPlant)->Unit(benchmark::kMillisecond)->Iterations(1);

// One day write with its history against one without, each a committed transaction.
void BM_DayWrite(benchmark::State& state)
{
    const bool recorded = state.range(0) != 0;
    QTemporaryDir dir;
    server::Storage db;
    db.open(dir.path());
    const int plant = db.addPlant(QStringLiteral("Musterstadt"), QDate(2025, 1, 1), QDate(2025, 12, 31));
    const server::ChangeSource who{QStringLiteral("AGRCLRV"), QStringLiteral("192.168.10.23"), QString::fromLatin1(req::kDayWrite)};
    DayRecord r = demoYear().at(100);
    double v = 0;
    for (auto _ : state) {
        r.setParam(34, ++v);
        if (recorded)
            db.putDayRecorded(plant, *r.date(), r, who);
        else
            db.putDay(plant, *r.date(), r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DayWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
