#pragma once
// Passwords of the data server's users: kept only as salted Argon2id hashes.
#include <QByteArray>
#include <QString>
#include <optional>

namespace server::passwords {

// The workstation upper-cases every password before it scrambles it, except this one text,
// which it sends unchanged. Passwords set by the administrator are normalised the same way so
// that the hash matches what a workstation sends.
QByteArray normalize(const QString& typed);
// Hash of the password bytes as the server receives them (after unscrambling). Empty on failure.
QByteArray hash(const QByteArray& password);
bool verify(const QByteArray& storedHash, const QByteArray& password);
// The one rule for every new password, set at log-on or by the administrator (already
// upper-cased as the workstation sends it): at least eight characters, only A … Z and 0 … 9. The
// text the workstation sends unchanged is no exception here: it only still logs on where it was
// set before. Empty when the password may be set, else the German reason.
inline constexpr int kMinNewLength = 8;
std::optional<QString> newPasswordRefused(const QByteArray& password);
// Splits a "PP" payload into the old and the (optional) new password, both unscrambled.
void splitLogon(const QByteArray& payload, QByteArray& oldPassword, QByteArray& newPassword, bool& hasNew);

} // namespace server::passwords
