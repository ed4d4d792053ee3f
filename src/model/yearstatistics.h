#pragma once
// The stored statistics of one year: 253 ParamStat back to back (slot n = parameter n), 11,132
// bytes, no header — the payload of "WJ" and of the "RJ" reply. Slots 181 … 187 carry the
// annual report's computed figures (dry-weather days, inflow, dirty water, foreign water).
#include "model/monthresult.h"

#include <QByteArray>
#include <array>
#include <optional>

struct YearStatistics {
    static constexpr int kSlots = 253;
    static constexpr int kSize = kSlots * ParamStat::kSize;

    std::array<ParamStat, kSlots> param{};

    // Slot n (1 … 253).
    ParamStat& slot(int n) { return param[n - 1]; }
    const ParamStat& slot(int n) const { return param[n - 1]; }
    void reset() { param.fill(ParamStat{}); }

    QByteArray toBytes() const;
    // nullopt unless exactly kSize bytes, or when a number in it is not finite (such a record
    // would print garbage as the previous year and could never be compared).
    static std::optional<YearStatistics> fromBytes(const QByteArray& data);
    bool operator==(const YearStatistics&) const = default;
};
static_assert(YearStatistics::kSize == 11132);
