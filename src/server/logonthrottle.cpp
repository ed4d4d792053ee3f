#include "server/logonthrottle.h"

#include <algorithm>

namespace server {

namespace {
// Names are kept for unknown users as well (guessing names is guessing too), so an attacker who
// makes up names must not grow the tables without end.
constexpr size_t kMaxEntries = 10000;
} // namespace

qint64 LogonThrottle::delayAfter(int failures) const
{
    if (failures <= 0 || m_first <= 0)
        return 0;
    qint64 d = m_first;
    for (int i = 1; i < failures && d < m_max; ++i)
        d *= 2;
    return std::min<qint64>(d, m_max);
}

qint64 LogonThrottle::readyAt(const std::map<QString, Count>& counts, const QString& key, int grace) const
{
    const auto it = counts.find(key);
    if (it == counts.end())
        return 0;
    return it->second.lastMs + delayAfter(it->second.failures - grace);
}

qint64 LogonThrottle::readyAt(const QString& user, const QString& address) const
{
    return std::max(readyAt(m_accounts, user, 0), readyAt(m_addresses, address, kAddressGrace));
}

void LogonThrottle::forgetOld(std::map<QString, Count>& counts, qint64 nowMs)
{
    if (counts.size() < kMaxEntries)
        return;
    std::erase_if(counts, [&](const auto& e) { return nowMs - e.second.lastMs > kForgetMs; });
    // Still full of recent entries: the oldest go, they wait the least anyway.
    while (counts.size() >= kMaxEntries)
        counts.erase(std::min_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second.lastMs < b.second.lastMs;
        }));
}

std::optional<QString> LogonThrottle::failed(const QString& user, const QString& address, qint64 nowMs)
{
    auto count = [&](std::map<QString, Count>& counts, const QString& key) -> Count& {
        forgetOld(counts, nowMs);
        Count& c = counts[key];
        if (c.failures > 0 && nowMs - c.lastMs > kForgetMs)
            c = Count{};
        ++c.failures;
        c.lastMs = nowMs;
        return c;
    };
    Count& acc = count(m_accounts, user);
    Count& addr = count(m_addresses, address);
    // Reported at the first threshold and then at every doubling.
    auto due = [](Count& c, int first) {
        const int next = c.reportedAt == 0 ? first : c.reportedAt * 2;
        if (c.failures < next)
            return false;
        c.reportedAt = c.failures;
        return true;
    };
    const bool accountDue = due(acc, kReportAt);
    const bool addressDue = due(addr, kReportAt * 4);
    if (!accountDue && !addressDue)
        return std::nullopt;
    return QStringLiteral("Wiederholt falsche Anmeldungen: %1 Fehlversuche für Benutzer %2, %3 von Adresse %4.")
        .arg(acc.failures)
        .arg(user)
        .arg(addr.failures)
        .arg(address);
}

void LogonThrottle::succeeded(const QString& user, const QString& address)
{
    m_accounts.erase(user);
    m_addresses.erase(address);
}

} // namespace server
