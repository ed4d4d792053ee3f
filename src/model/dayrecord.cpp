/*
 * Implements DayRecord over its 253-double array: lock and date tests read single elements, and
 * the binary form is the doubles in order.
 */
#include "model/dayrecord.h"
#include "model/binio.h"

#include <bit>
#include <cmath>

bool DayRecord::isLocked() const
{
    const double m = v[kLockElement];
    // Truncation accepts 999999.5 as locked, and the finiteness test keeps NaN out of trunc.
    return std::isfinite(m) && std::trunc(m) == kLockMarker;
}

std::optional<QDate> DayRecord::date() const
{
    auto whole = [](double x) -> std::optional<int> {
        // The bound keeps the cast to int defined. A cleared record fails later anyway, since
        // month −999 is not a valid date.
        if (!std::isfinite(x) || x < -1e9 || x > 1e9)
            return std::nullopt;
        return static_cast<int>(std::trunc(x));
    };
    const auto y = whole(v[kYearElement]), m = whole(v[kMonthElement]), d = whole(v[kDayElement]);
    if (!y || !m || !d || !QDate::isValid(*y, *m, *d))
        return std::nullopt;
    return QDate(*y, *m, *d);
}

void DayRecord::setDate(const QDate& d)
{
    v[kDayElement] = d.day();
    v[kMonthElement] = d.month();
    v[kYearElement] = d.year();
}

QByteArray DayRecord::toBytes() const
{
    ByteWriter w(kSize);
    for (double x : v)
        w.f64(x);
    return w.take();
}

bool DayRecord::fromBytes(const QByteArray& data, qsizetype offset)
{
    // Checked before reading so the reader never passes the end; offset 10 in 2030 bytes leaves
    // 2020 < 2024 and gives false.
    if (offset < 0 || data.size() - offset < kSize)
        return false;
    ByteReader r(data, offset);
    for (double& x : v)
        x = r.f64();
    return true;
}

double DayRecord::valueSum() const
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

bool DayRecord::operator==(const DayRecord& o) const
{
    for (int i = 0; i < kValues; ++i)
        if (std::bit_cast<uint64_t>(v[i]) != std::bit_cast<uint64_t>(o.v[i]))
            return false;
    return true;
}
