// Formula engine figures: one day-view refresh of a full catalogue (three settling passes plus the
// pass that builds the list) and recomputing two years of a logbook as the data server does.
#include "calc/Formel.h"
#include "calc/Neuberechnung.h"

#include <benchmark/benchmark.h>

using namespace formel;

namespace {

// 249 parameters, 129 entered and 120 computed: loads with brackets, sums, meter differences,
// running totals, comparisons and flags, some referring to computed values later in the order.
FormulaSet katalog()
{
    FormulaSet s;
    std::vector<int> eingaben, formeln;
    for (int i = 1; i <= 249; ++i) {
        if (i >= 181 && i <= 189)
            continue;
        if (i % 2 == 0 && formeln.size() < 120)
            formeln.push_back(i);
        else
            eingaben.push_back(i);
    }
    for (int i : eingaben)
        s.setParameter(i, QString(), false);
    auto w = [](int i) { return QStringLiteral("W%1").arg(i, 5, 10, QLatin1Char('0')); };
    for (size_t k = 0; k < formeln.size(); ++k) {
        const int i = formeln[k];
        const int a = eingaben[k % eingaben.size()], b = eingaben[(k * 7 + 3) % eingaben.size()];
        QString rumpf;
        switch (k % 8) {
        case 0: rumpf = w(a) + u'*' + w(b) + QStringLiteral("/1000"); break;
        case 1: rumpf = u'(' + w(a) + u'+' + w(b) + QStringLiteral(")*(") + w(a) + u'-' + w(b) + QStringLiteral(")/2"); break;
        case 2: rumpf = QStringLiteral("D%1*1").arg(a, 5, 10, QLatin1Char('0')); break;
        case 3: rumpf = QStringLiteral("S%1*1").arg(a, 5, 10, QLatin1Char('0')); break;
        case 4: rumpf = QStringLiteral("V%1*-999,0|50:1/0").arg(a, 5, 10, QLatin1Char('0')); break;
        case 5: rumpf = QStringLiteral("J%1").arg(b, 5, 10, QLatin1Char('0')); break;
        case 6: rumpf = w(formeln[(k + 1) % formeln.size()]) + u'+' + w(a) + QStringLiteral("*0,5"); break; // later value
        default: rumpf = w(a) + u'/' + w(b) + u'*' + w(a) + u'-' + w(b) + QStringLiteral("+12,5"); break;
        }
        s.setParameter(i, QStringLiteral("$F") + rumpf + u'$', k % 5 == 0);
    }
    for (int i = 1; i <= 249; ++i)
        if (s.slot(i).hatPosition)
            s.reihenfolge.push_back(i);
    return s;
}

DayRecord tag(QDate d, int n)
{
    DayRecord r;
    r.setDate(d);
    for (int i = 1; i <= 249; ++i)
        r.setParam(i, (i * 37 + n * 11) % 997 + 0.125 * (i % 8) + n * 3.5);
    return r;
}

void BM_TagesansichtAktualisieren(benchmark::State& state)
{
    const FormulaSet s = katalog();
    const DayRecord gestern = tag(QDate(2024, 3, 14), 0);
    const DayRecord basis = tag(QDate(2024, 3, 15), 1);
    for (auto _ : state) {
        DayRecord heute = basis;
        berechneTag(heute, gestern, s, static_cast<Prompt*>(nullptr), 3);
        for (int i : s.reihenfolge) // the pass that builds the list
            Berechnung(heute, gestern, s, i, static_cast<Prompt*>(nullptr));
        benchmark::DoNotOptimize(heute);
    }
}
BENCHMARK(BM_TagesansichtAktualisieren)->Unit(benchmark::kMicrosecond);

void BM_NeuberechnungZweiJahre(benchmark::State& state)
{
    const FormulaSet s = katalog();
    std::vector<DayRecord> basis;
    for (int n = 0; n < 731; ++n)
        basis.push_back(tag(QDate(2023, 1, 1).addDays(n), n));
    for (auto _ : state) {
        std::vector<DayRecord> tage = basis;
        const auto e = neuberechnen(tage, nullptr, s);
        benchmark::DoNotOptimize(e.geaendert.data());
    }
}
BENCHMARK(BM_NeuberechnungZweiJahre)->Unit(benchmark::kMillisecond);

} // namespace
