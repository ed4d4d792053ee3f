/*
 * Writes a year's statistics as its slots' records in slot order. Reads them back only from
 * exactly kSize bytes in which every slot's minimum, maximum, sum and mean are finite.
 */
#include "model/yearstatistics.h"

#include "model/binio.h"

#include <cmath>

QByteArray YearStatistics::toBytes() const
{
    ByteWriter w;
    for (const auto& p : param)
        p.write(w);
    return w.take();
}

std::optional<YearStatistics> YearStatistics::fromBytes(const QByteArray& data)
{
    if (data.size() != kSize)
        return std::nullopt;
    YearStatistics s;
    ByteReader r(data);
    for (auto& p : s.param) {
        p.read(r);
        if (!std::isfinite(p.minimum) || !std::isfinite(p.maximum) || !std::isfinite(p.sum) || !std::isfinite(p.mean))
            return std::nullopt;
    }
    if (r.failed())
        return std::nullopt;
    return s;
}
