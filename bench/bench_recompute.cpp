// Recompute and check of two years of the demonstration plant "Musterstadt" (730 days, about
// 60 formulas, three settling passes per day) on the server's storage, without the process.
#include "server/demo.h"
#include "server/recompute.h"
#include "server/storage.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// 1 January of the previous year to 31 December: two full years.
const QDate kToday(2026, 12, 31);

struct DemoDb {
    QTemporaryDir dir;
    server::Storage db;
    DemoDb()
    {
        db.open(dir.path());
        server::installDemo(db, kToday);
    }
};

DemoDb& demo()
{
    static DemoDb d;
    return d;
}

// Nothing to correct: every day is read, recomputed and compared, nothing written.
void BM_RecomputeTwoYearsUnchanged(benchmark::State& state)
{
    auto& d = demo();
    int days = 0;
    for (auto _ : state) {
        const auto r = server::recompute(d.db, 1);
        days = r.days;
        benchmark::DoNotOptimize(r.written);
    }
    state.counters["days"] = days;
    state.SetItemsProcessed(state.iterations() * days);
}
BENCHMARK(BM_RecomputeTwoYearsUnchanged)->Unit(benchmark::kMillisecond);

// Every day's inflow spoilt before each run: every day is written again in one transaction.
void BM_RecomputeTwoYearsAllWritten(benchmark::State& state)
{
    auto& d = demo();
    const auto plant = *d.db.plant(1);
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.db.transaction([&] {
            for (QDate day = plant.firstDay; day < plant.lastDay; day = day.addDays(1)) {
                auto rec = *d.db.day(1, day);
                rec.setParam(61, -1);
                d.db.putDay(1, day, rec);
            }
        });
        state.ResumeTiming();
        written = server::recompute(d.db, 1).written;
    }
    state.counters["written"] = written;
    state.SetItemsProcessed(state.iterations() * written);
}
BENCHMARK(BM_RecomputeTwoYearsAllWritten)->Unit(benchmark::kMillisecond);

void BM_CheckTwoYears(benchmark::State& state)
{
    auto& d = demo();
    qsizetype findings = 0;
    for (auto _ : state)
        findings = server::check(d.db, 1).findings.size();
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckTwoYears)->Unit(benchmark::kMillisecond);

} // namespace
