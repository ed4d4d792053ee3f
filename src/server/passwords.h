#pragma once
// Passwords of the data server's users: kept only as salted Argon2id hashes.
#include <QByteArray>
#include <QString>

namespace server::passwords {

// The workstation upper-cases every password before it scrambles it, except this one text,
// which it sends unchanged. Passwords set by the administrator are normalised the same way so
// that the hash matches what a workstation sends.
QByteArray normalize(const QString& typed);
// Hash of the password bytes as the server receives them (after unscrambling). Empty on failure.
QByteArray hash(const QByteArray& password);
bool verify(const QByteArray& storedHash, const QByteArray& password);
// The workstation's own rule for a new password (already upper-cased): at least two characters
// of A … Z and 0 … 9, or the one text sent unchanged.
bool acceptableNew(const QByteArray& password);
// Splits a "PP" payload into the old and the (optional) new password, both unscrambled.
void splitLogon(const QByteArray& payload, QByteArray& oldPassword, QByteArray& newPassword, bool& hasNew);

} // namespace server::passwords
