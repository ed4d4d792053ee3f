#pragma once
// A small plant for the annual evaluation: weather key 1, temperature 5, total inflow 11
// (Zulauf3), BSB effluent 36 (MesAbl1), NH4-N effluent 42 (MesAbl3), an ordinary parameter 50
// with warning limits 10 … 20, and Abbau4 on 60. Days are built per test.
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"
#include "reports/annual/jahresauswertung.h"

#include <functional>

struct AnnualPlant {
    ParameterCatalogue katalog;
    RoleIndices rollen;

    AnnualPlant()
    {
        QList<ParameterDef> defs;
        const auto add = [&](int index, double lowerWarn, double upperWarn, int decimals) {
            ParameterDef d;
            d.index = uint16_t(index);
            d.group = 1;
            d.name = QStringLiteral("P%1").arg(index);
            d.lowerLimit = -1e6;
            d.upperLimit = 1e6;
            d.lowerWarn = lowerWarn;
            d.upperWarn = upperWarn;
            d.decimals = uint8_t(decimals);
            defs.append(d);
        };
        add(1, 0, 7, 0);
        add(5, -50, 50, 1);
        add(11, 0, 1e6, 0);
        add(36, 0, 1, 1); // warning limits BSB-Limit must override
        add(42, 0, 100, 2);
        add(50, 10, 20, 1);
        add(60, -100, 100, 1);
        katalog.readXnamData(xnam::encodeFile(defs), nullptr, 30);
        rollen.fillAll(0);
        rollen.zulauf[RoleIndices::ZulaufGesamt - 1] = 11;
        rollen.mesAbl[RoleIndices::BSB - 1] = 36;
        rollen.mesAbl[RoleIndices::NH4N - 1] = 42;
        rollen.abbau[3] = 60;
    }

    // Days from..to, each dry (key 1) with 100 m³ total inflow unless fill changes it.
    static QVector<DayRecord> tage(QDate from, QDate to, const std::function<void(const QDate&, DayRecord&)>& fill = {})
    {
        QVector<DayRecord> out;
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            DayRecord r;
            r.clear();
            r.setDate(d);
            r.setParam(1, 1);
            r.setParam(11, 100);
            if (fill)
                fill(d, r);
            out.append(r);
        }
        return out;
    }

    JahresEingaben eingaben(int jahr, QVector<DayRecord> days) const
    {
        JahresEingaben in;
        in.jahr = jahr;
        in.tage = std::move(days);
        in.ersterTag = QDate(jahr, 1, 1);
        in.letzterTag = QDate(jahr + 1, 3, 1);
        in.katalog = &katalog;
        in.rollen = &rollen;
        in.grenzen.bsbLimit = 20;
        in.grenzen.nh4Limit = 10;
        return in;
    }
};

inline bool enthaelt(const QStringList& list, const QString& fragment)
{
    for (const QString& s : list)
        if (s.contains(fragment))
            return true;
    return false;
}
