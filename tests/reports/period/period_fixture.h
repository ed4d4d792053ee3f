#pragma once
// A small plant in code for the period reports: a catalogue of a few parameters in groups and
// period files (month files joined) with values from a function of the day.
#include "session/auswahl.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"

#include <QByteArray>
#include <QDate>
#include <functional>

namespace periodfixture {

inline ParameterDef def(int index, int group, const QString& name, const QString& unit, int decimals,
                        uint8_t summary = SummaryMittelwert)
{
    ParameterDef d;
    d.index = uint16_t(index);
    d.group = uint16_t(group);
    d.name = name;
    d.unit = unit;
    d.precision = 10;
    d.decimals = uint8_t(decimals);
    d.upperLimit = 100000;
    d.upperWarn = 100000;
    d.summaryRows = summary;
    return d;
}

// Group 1 "Wetter": 1 Wetterschlüssel; group 2 "Zulauf": 61 Zulaufmenge (sum shown), 34 BSB5;
// group 4 "Ablauf": 42 NH4-N Ablauf.
inline ParameterCatalogue catalogue()
{
    ParameterCatalogue c;
    const QList<ParameterDef> defs = {
        def(1, 1, QStringLiteral("Wetterschlüssel"), QStringLiteral("-"), 0),
        def(61, 2, QStringLiteral("Zulaufmenge"), QStringLiteral("m³/d"), 0, SummarySumme | SummaryMittelwert),
        def(34, 2, QStringLiteral("BSB5 Zulauf"), QStringLiteral("mg/l"), 1),
        def(42, 4, QStringLiteral("NH4-N Ablauf"), QStringLiteral("mg/l"), 2),
    };
    c.readXnamData(xnam::encodeFile(defs), nullptr, 30);
    c.readXgrupData(xgrup::encodeFile({{1, QStringLiteral("Wetter"), {}},
                                       {2, QStringLiteral("Zulauf"), {}},
                                       {4, QStringLiteral("Ablauf"), {}}}));
    return c;
}

inline auswahl::ReportMarks marks(std::initializer_list<int> indices)
{
    auswahl::ReportMarks m{};
    for (int i : indices)
        m[i] = 1;
    return m;
}

// The days first … last as back-to-back day records; value(day, index) gives each value.
inline QByteArray period(QDate first, QDate last, const std::function<double(QDate, int)>& value)
{
    QByteArray out;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        DayRecord r;
        r.setDate(d);
        for (int i = 1; i <= DayRecord::kParameters; ++i)
            r.setParam(i, value(d, i));
        out += r.toBytes();
    }
    return out;
}

} // namespace periodfixture
