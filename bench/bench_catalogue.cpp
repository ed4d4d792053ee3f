// A catalogue load of a full plant: 249 parameter records with their LIMITS.INI lookups
// (alias flag of every parameter, formula parameters of the difference/sum/comparison formulas),
// the group file and the display order.
#include "model/catalogue.h"
#include "model/inifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a plant in a temporary directory: 249 parameter records in 12 groups, and a LIMITS.INI.
struct Fixture {
    QTemporaryDir dir;
    QString xnam, xgrup, limits;

    Fixture()
    {
        QList<ParameterDef> defs;
        int index = 1;
        // Trace: i=0..179 get indices 1..180; at i=180 index jumps to 190, so i=180..242 get
        // 190..252; i=243..248 get 181..186. Indices 187..189 are never used.
        for (int i = 0; i < 249; ++i) {
            if (index == 181)
                index = 190;
            ParameterDef d;
            d.index = uint16_t(i < 243 ? index++ : 181 + (i - 243)); // six annual-report records
            // Groups cycle 1..12, so each group gets about 21 records.
            d.group = uint16_t(1 + i % 12);
            d.name = QStringLiteral("Parameter Nummer %1").arg(d.index);
            d.unit = QStringLiteral("mg/l");
            d.precision = 8;
            d.decimals = 2;
            // Each i with i % 5 == 0 keeps an empty formula; the other four cases each reference a
            // different formula kind.
            switch (i % 5) {
            case 1: d.formula = QStringLiteral("w00012+w00013"); break;
            case 2: d.formula = QStringLiteral("d00005"); break;
            case 3: d.formula = QStringLiteral("v00031"); break;
            case 4: d.formula = QStringLiteral("s00007"); break;
            default: break;
            }
            defs.append(d);
        }
        QList<GroupDef> groups;
        for (int g = 1; g <= 12; ++g)
            groups.append({g, QStringLiteral("Gruppe %1").arg(g), {}});
        writeCatalogueFiles(dir.path(), defs, groups);

        // Alias entries for every third index (3..180) and difference entries for every fourth
        // (4..240), so the lookups hit for some parameters and miss for others. Lines end in CRLF.
        QByteArray ini = "[Textausgabe]\r\n";
        for (int i = 1; i <= 60; ++i)
            ini += "Alias_" + QByteArray::number(i * 3) + "=Ja|Nein\r\n";
        ini += "[Differenzberechnung]\r\n";
        for (int i = 1; i <= 60; ++i)
            ini += "Par_" + QByteArray::number(i * 4) + "=1\r\n";
        ini += "[Vergleichsberechnung]\r\nPar_31=0\r\n[Summenberechnung]\r\nPar_7=2\r\n";
        ini += "[Anlage]\r\nEinwohner=12000\r\nAusbaugroesse=15000\r\n";
        limits = QDir(dir.path()).filePath("LIMITS.INI");
        QFile f(limits);
        f.open(QIODevice::WriteOnly);
        f.write(ini);
        // The names the benchmarks read back.
        xnam = QDir(dir.path()).filePath("XNAM32.VMR");
        xgrup = QDir(dir.path()).filePath("XGRUP.VMR");
    }
};

void BM_CatalogueLoad249(benchmark::State& state)
{
    // The same catalogue object is reused, so each iteration reloads over the previous load.
    Fixture fx;
    ParameterCatalogue cat;
    for (auto _ : state) {
        const IniFile limits(fx.limits);
        auto r = cat.readXnam(fx.xnam, &limits, 30);
        cat.padNamesAndUnits(30);
        auto g = cat.readXgrup(fx.xgrup);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(g);
        // 243 is the number of records with indices 1..180 and 190..252, without the six records
        // 181..186.
        if (cat.visibleCount() != 243)
            state.SkipWithError("catalogue not loaded");
    }
}
BENCHMARK(BM_CatalogueLoad249)->Unit(benchmark::kMicrosecond);

void BM_DisplayValue(benchmark::State& state)
{
    // v grows each iteration, so the formatted input is never the same value twice.
    double v = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatValue(1234.5678 + v, 8, 2));
        v += 0.01;
    }
}
BENCHMARK(BM_DisplayValue);

} // namespace
namespace {

// The parts of a load, to see where the time goes.
void BM_LimitsIniParse(benchmark::State& state)
{
    Fixture fx;
    for (auto _ : state) {
        const IniFile limits(fx.limits);
        benchmark::DoNotOptimize(&limits);
    }
}
BENCHMARK(BM_LimitsIniParse)->Unit(benchmark::kMicrosecond);

void BM_XnamWithLimitsLookups(benchmark::State& state)
{
    Fixture fx;
    ParameterCatalogue cat;
    // LIMITS.INI is parsed once outside the loop, so only the record read and its lookups are
    // timed.
    const IniFile limits(fx.limits);
    for (auto _ : state) {
        auto r = cat.readXnam(fx.xnam, &limits, 30);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_XnamWithLimitsLookups)->Unit(benchmark::kMicrosecond);

void BM_XgrupAndOrders(benchmark::State& state)
{
    Fixture fx;
    ParameterCatalogue cat;
    // Read once without LIMITS.INI, so only padding and the group-file read are timed.
    cat.readXnam(fx.xnam, nullptr, 30);
    for (auto _ : state) {
        cat.padNamesAndUnits(30);
        auto r = cat.readXgrup(fx.xgrup);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_XgrupAndOrders)->Unit(benchmark::kMicrosecond);

} // namespace
