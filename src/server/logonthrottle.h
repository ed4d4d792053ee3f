#pragma once
// Slows down the guessing of passwords without locking anybody out. After a failed log-on the
// next log-on of that account waits before its password is checked, and so does the next one from
// that address once it has failed more often than a busy address (every workstation of a local
// server is 127.0.0.1) fails by mistake; each further failure doubles the wait, up to a ceiling
// below the workstation's reply time-out. The right password is still taken, after the wait, and
// a log-on that succeeds clears its account and address. Repeated failures are reported once per
// doubling, so an attack is noticed but cannot flood the log. Not thread-safe: the caller locks.
#include <QString>
#include <map>
#include <optional>

namespace server {

class LogonThrottle {
public:
    LogonThrottle(int firstDelayMs, int maxDelayMs) : m_first(firstDelayMs), m_max(maxDelayMs) {}

    // Failures an address may have before its log-ons wait too.
    static constexpr int kAddressGrace = 5;
    // The first report comes at this many failures of an account (the address: this times four).
    static constexpr int kReportAt = 5;
    // Entries without a failure for this long are forgotten.
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;

    // The time (in the caller's milliseconds) from which a log-on of this user from this address
    // may be checked.
    qint64 readyAt(const QString& user, const QString& address) const;
    // Records a failure; the German report when this one is worth reporting.
    std::optional<QString> failed(const QString& user, const QString& address, qint64 nowMs);
    void succeeded(const QString& user, const QString& address);
    // The wait after n failures counted beyond the grace.
    qint64 delayAfter(int failures) const;

private:
    struct Count {
        int failures = 0;
        qint64 lastMs = 0;
        int reportedAt = 0;
    };
    qint64 readyAt(const std::map<QString, Count>& counts, const QString& key, int grace) const;
    void forgetOld(std::map<QString, Count>& counts, qint64 nowMs);

    int m_first;
    int m_max;
    std::map<QString, Count> m_accounts;
    std::map<QString, Count> m_addresses;
};

} // namespace server
