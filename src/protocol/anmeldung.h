#pragma once
// The log-on that cannot be replayed. The workstation first asks the server for a one-time value
// ("AN"); the answer carries it together with the server's public key. The log-on ("PV") then
// seals that value, the user name and the usual "PP" payload (scrambled password, a new one after
// the separator) for the server's key: only the server can open it, and it takes each one-time
// value once, on the connection that asked for it. A recorded log-on sent again finds its value
// used up, and nobody who listens learns the password from it.
#include <QByteArray>
#include <QString>
#include <optional>

namespace anmeldung {

inline constexpr int kNonceSize = 32;
inline constexpr int kKeySize = 32;
// What sealing adds to the sealed bytes (an ephemeral public key and the authenticator).
inline constexpr int kSealOverhead = 48;

// The "AN" reply: the one-time value, then the server's public key.
struct Challenge {
    QByteArray nonce;
    QByteArray publicKey;

    QByteArray encode() const;
    static std::optional<Challenge> decode(const QByteArray& payload);
};

// The "PV" payload for this challenge.
QByteArray seal(const Challenge& challenge, const QString& user, const QByteArray& logonPayload);

struct Opened {
    QByteArray nonce;
    QString user;
    QByteArray logonPayload; // as "PP" carries it
};
// Empty when the bytes were not sealed for this key pair or are malformed.
std::optional<Opened> open(const QByteArray& sealed, const QByteArray& publicKey, const QByteArray& secretKey);

// A fresh key pair for the server (public, secret) and fresh one-time values.
bool makeKeyPair(QByteArray& publicKey, QByteArray& secretKey);
QByteArray randomNonce();
// Compares without leaking through the time it takes how much of it matched.
bool sameNonce(const QByteArray& a, const QByteArray& b);

} // namespace anmeldung
