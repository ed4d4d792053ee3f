#pragma once
// One day of one plant: 253 little-endian doubles. Elements 0 … 248 hold parameters 1 … 249,
// 249 the lock marker, 250/251/252 day, month and year of the date.
#include <QByteArray>
#include <QDate>
#include <array>
#include <optional>

inline constexpr double kMissing = -999.0;

// Exact test, as displays and grids use it.
inline bool isMissing(double v) { return v == kMissing; }
// Tolerant test for values that may have passed through rounding.
inline bool isMissingTolerant(double v) { return v > -999.01 && v < -998.99; }

struct DayRecord {
    static constexpr int kValues = 253;
    static constexpr int kSize = kValues * 8;
    static constexpr int kParameters = 249;
    static constexpr int kLockElement = 249;
    static constexpr int kDayElement = 250;
    static constexpr int kMonthElement = 251;
    static constexpr int kYearElement = 252;
    static constexpr int kLockMarker = 999999;

    std::array<double, kValues> v;

    DayRecord() { clear(); }
    void clear() { v.fill(kMissing); }

    // Parameter n (1 … 249) is element n − 1; out-of-range numbers read as missing.
    double param(int n) const { return (n >= 1 && n <= kValues) ? v[n - 1] : kMissing; }
    void setParam(int n, double value) { if (n >= 1 && n <= kValues) v[n - 1] = value; }

    bool isLocked() const;
    // Date from elements 252/251/250, each truncated; nullopt when they form no valid date.
    std::optional<QDate> date() const;
    void setDate(const QDate& d);

    QByteArray toBytes() const;
    // Reads 2024 bytes from offset; false when fewer are there.
    bool fromBytes(const QByteArray& data, qsizetype offset = 0);
    // Arithmetic sum of the 253 doubles, the checksum of day-record replies.
    double valueSum() const;

    bool operator==(const DayRecord& o) const;
};
static_assert(DayRecord::kSize == 2024);
