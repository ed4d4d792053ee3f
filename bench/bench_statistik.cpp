// The period statistics over one year of 100 parameters once the period file is there, and the
// year's day-value export of 100 parameters in each file format.
#include "export/textexport.h"
#include "session/auswahl.h"
#include "model/catalogue.h"
#include "support/scripted_prompt.h"
#include "reports/period/statistik.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kParameter = 100;

// Builds once the input shared by both benchmarks: a catalogue of 100 parameters in 10 groups, and
// the 365 days of 2025, kept both as records and concatenated into one byte array.
struct Jahr {
    ParameterCatalogue katalog;
    auswahl::ReportMarks marks{};
    QList<int> spalten;
    QList<DayRecord> tage;
    QByteArray datei;
    QTemporaryDir dir;

    Jahr()
    {
        QList<ParameterDef> defs;
        for (int i = 1; i <= kParameter; ++i) {
            ParameterDef d;
            d.index = uint16_t(i);
            // Gives groups 1 to 10, e.g. parameter 10 falls into group 1; these match the ten
            // groups registered below.
            d.group = uint16_t(1 + i % 10);
            d.name = QStringLiteral("Parameter %1").arg(i);
            d.unit = QStringLiteral("mg/l");
            d.precision = 10;
            d.decimals = 2;
            d.upperLimit = 1e6;
            d.summaryRows = SummarySumme;
            defs << d;
            marks[i] = 1;
            spalten << i;
        }
        katalog.readXnamData(xnam::encodeFile(defs), nullptr, 30);
        QList<GroupDef> groups;
        for (int g = 1; g <= 10; ++g)
            groups.append({g, QStringLiteral("Gruppe %1").arg(g), {}});
        katalog.readXgrupData(xgrup::encodeFile(groups));
        // Records are appended in date order, so tage[dayOfYear - 1] is that day's record.
        for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1)) {
            DayRecord r;
            r.setDate(d);
            for (int i = 1; i <= kParameter; ++i)
                r.setParam(i, (d.dayOfYear() * 7 + i * 13) % 97 == 0 ? kMissing : 100.0 + std::sin(d.dayOfYear() + i) * 50);
            tage << r;
            datei += r.toBytes();
        }
    }
};

// The static is built on the first call, so its setup stays outside the timed loops.
Jahr& jahr()
{
    static Jahr j;
    return j;
}

void BM_StatistikJahr100Parameter(benchmark::State& state)
{
    Jahr& j = jahr();
    ScriptedPrompt p;
    for (auto _ : state) {
        StatistikErgebnis e = Statistik_berechnen(j.datei, QDate(2025, 1, 1), QDate(2025, 12, 31), j.marks, j.katalog,
                                                  StatistikEinstellungen{}, p);
        // Keeps the result in use so the computation is not optimized away.
        benchmark::DoNotOptimize(e.werte[50].pOben);
    }
}
BENCHMARK(BM_StatistikJahr100Parameter)->Unit(benchmark::kMillisecond);

void BM_ExportJahr100Parameter(benchmark::State& state)
{
    Jahr& j = jahr();
    ScriptedPrompt p;
    ExportOptionen o;
    o.format = ExportFormat(state.range(0));
    o.mitDatum = true;
    // Looks up by day of year, so it holds only for dates in 2025.
    const TagLeser leser = [&j](const QDate& d) -> std::optional<DayRecord> { return j.tage[d.dayOfYear() - 1]; };
    for (auto _ : state) {
        // Every iteration writes into the same temporary directory.
        const ExportErgebnis e =
            Export_schreiben(j.dir.path(), QDate(2025, 1, 1), QDate(2025, 12, 31), j.spalten, j.katalog, o, leser, p);
        if (!e.geschrieben)
            state.SkipWithError("export failed");
    }
}
// Each format is a separate run, reported under the argument name "format".
BENCHMARK(BM_ExportJahr100Parameter)
    ->ArgName("format")
    ->Arg(int(ExportFormat::Text))
    ->Arg(int(ExportFormat::Xls))
    ->Arg(int(ExportFormat::Xlsx))
    ->Unit(benchmark::kMillisecond);

} // namespace
