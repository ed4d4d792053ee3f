// libFuzzer target: the plant files a workstation loads with every catalogue load and every
// report, and the server reads when it recomputes: the catalogue XNAM32.VMR (with the alias flags
// and formula parameters of LIMITS.INI, then its formulas), the groups XGRUP.VMR, the annual
// columns JPARM32.VMR, and the stored results of a month ("WM"/"RM") and a year ("WJ"/"RJ").
// The first byte chooses the file, the rest is its content; the other files of the plant are
// the demonstration plant's. None may crash on any content; what was read writes back the same.
#include "fuzz_scratch.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/jparm.h"
#include "model/yearstatistics.h"
#include "model/monthresult.h"
#include "server/demo.h"
#include "server/recompute.h"
#include "server/settings.h"
#include "server/storage.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kNameWidth = 40;

struct DemoPlant {
    QByteArray xnam, xgrup, limits;
};

const DemoPlant& demo()
{
    static const DemoPlant* d = [] {
        auto* p = new DemoPlant;
        const QString dir = fuzzscratch::makeDir("dateien");
        server::Storage db;
        db.open(dir);
        server::installDemo(db, server::today());
        p->xnam = db.file(1, QStringLiteral("XNAM32.VMR")).value_or(QByteArray());
        p->xgrup = db.file(1, QStringLiteral("XGRUP.VMR")).value_or(QByteArray());
        p->limits = db.file(1, QStringLiteral("LIMITS.INI")).value_or(QByteArray());
        if (p->xnam.isEmpty() || p->xgrup.isEmpty())
            std::abort();
        return p;
    }();
    return *d;
}

void catalogue(const QByteArray& xnam, const QByteArray& xgrup)
{
    const DemoPlant& d = demo();
    IniFile limits{QString()};
    limits.setAutoSave(false);
    limits.loadData(d.limits);
    ParameterCatalogue cat;
    const auto r = cat.readXnamData(xnam, &limits, kNameWidth);
    if (r.unexpectedError || r.status != CatalogueStatus::Loaded)
        return;
    cat.padNamesAndUnits(kNameWidth);
    const auto g = cat.readXgrupData(xgrup);
    // Every position the day view lists is a parameter the catalogue holds. (A failed group load
    // ends the catalogue load with its message; the list is not shown then.)
    const bool listed = !g.unexpectedError && g.status == CatalogueStatus::Loaded;
    for (int p = 1; p <= cat.visibleCount(); ++p) {
        const int index = cat.indexAtDisplay(p);
        if (listed && !cat.exists(index))
            std::abort();
        (void)cat.displayValue(index, 1234.5678);
    }
    for (int k = 1; k <= cat.highestGroup(); ++k)
        (void)cat.groupName(cat.groupAtCombo(k));
    // The server's recompute reads the same files and parses every formula.
    try {
        (void)server::plantFormulas(xnam, xgrup, d.limits);
    } catch (const server::RecomputeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const DemoPlant& d = demo();
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 5) {
    case 0:
        catalogue(bytes, d.xgrup);
        break;
    case 1:
        catalogue(d.xnam, bytes);
        break;
    case 2: {
        const AnnualColumns cols = readAnnualColumnsData(bytes);
        if (cols.columns.size() > static_cast<size_t>(AnnualColumns::kMaxColumns) || (cols.failed && !cols.columns.empty()))
            std::abort();
        for (const AnnualColumnDef& c : cols.columns)
            if (!(AnnualColumnDef::decode(c.encode(), 0) == c))
                std::abort();
        break;
    }
    case 3:
        if (const auto m = MonthResult::fromBytes(bytes)) {
            (void)m->allFinite();
            // Reserved ranges included: a record fetched and stored again is the same record.
            if (m->toBytes() != bytes)
                std::abort();
        }
        break;
    default:
        if (const auto y = YearStatistics::fromBytes(bytes)) {
            if (y->toBytes() != bytes)
                std::abort();
        }
        break;
    }
    return 0;
}
