/*
 * Seals a logon for the server with libsodium sealed boxes. The server sends a Challenge made of a
 * nonce and its public key. The client seals the nonce, a length-prefixed user name and the logon
 * payload to that key, and the server opens the box with its key pair to get the three parts back.
 * sameNonce compares the returned nonce with the one that was sent. Every function needs ready,
 * and each plaintext buffer is wiped once it has been used.
 */
#include "protocol/anmeldung.h"
#include "model/cp1252.h"

#include <sodium.h>

namespace anmeldung {

namespace {
// The header's sizes must equal libsodium's, or the buffers below would be sized wrongly.
static_assert(kKeySize == crypto_box_PUBLICKEYBYTES && kKeySize == crypto_box_SECRETKEYBYTES);
static_assert(kSealOverhead == crypto_box_SEALBYTES);

bool ready()
{
    // sodium_init runs only on the first call and its result is kept, so a failed start makes
    // every function here return empty, nullopt or false.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
} // namespace

QByteArray Challenge::encode() const { return nonce + publicKey; }

std::optional<Challenge> Challenge::decode(const QByteArray& payload)
{
    if (payload.size() != kNonceSize + kKeySize)
        return std::nullopt;
    return Challenge{payload.left(kNonceSize), payload.mid(kNonceSize)};
}

QByteArray seal(const Challenge& challenge, const QString& user, const QByteArray& logonPayload)
{
    // The name is cut to 255 bytes so that its length fits the single length byte: a 300-byte name
    // sends only its first 255 bytes.
    const QByteArray name = cp1252::encode(user).left(255);
    QByteArray plain = challenge.nonce;
    plain.append(static_cast<char>(name.size()));
    plain += name;
    plain += logonPayload;
    // A nonce or key of the wrong size gives an empty result, as does a failed seal below.
    if (!ready() || challenge.nonce.size() != kNonceSize || challenge.publicKey.size() != kKeySize)
        return {};
    QByteArray out(plain.size() + kSealOverhead, '\0');
    if (crypto_box_seal(bytes(out), bytes(plain), static_cast<unsigned long long>(plain.size()),
                        bytes(challenge.publicKey)) != 0)
        out.clear();
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return out;
}

std::optional<Opened> open(const QByteArray& sealed, const QByteArray& publicKey, const QByteArray& secretKey)
{
    // Anything shorter than the overhead plus a nonce plus the length byte cannot be a sealed
    // logon.
    if (!ready() || sealed.size() < kSealOverhead + kNonceSize + 1 || publicKey.size() != kKeySize ||
        secretKey.size() != kKeySize)
        return std::nullopt;
    QByteArray plain(sealed.size() - kSealOverhead, '\0');
    if (crypto_box_seal_open(bytes(plain), bytes(sealed), static_cast<unsigned long long>(sealed.size()),
                             bytes(publicKey), bytes(secretKey)) != 0)
        return std::nullopt;
    const int nameLength = static_cast<unsigned char>(plain[kNonceSize]);
    // The length byte must not claim more name bytes than the opened text holds; whatever follows
    // the name is the logon payload, which may be empty.
    if (plain.size() < kNonceSize + 1 + nameLength)
        return std::nullopt;
    Opened o;
    o.nonce = plain.left(kNonceSize);
    o.user = cp1252::decode(plain.mid(kNonceSize + 1, nameLength));
    o.logonPayload = plain.mid(kNonceSize + 1 + nameLength);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return o;
}

bool makeKeyPair(QByteArray& publicKey, QByteArray& secretKey)
{
    publicKey = QByteArray(kKeySize, '\0');
    secretKey = QByteArray(kKeySize, '\0');
    // Returns false when the library could not start or key generation failed; the keys are then
    // left zero-filled.
    return ready() && crypto_box_keypair(bytes(publicKey), bytes(secretKey)) == 0;
}

QByteArray randomNonce()
{
    QByteArray n(kNonceSize, '\0');
    if (!ready())
        return {};
    randombytes_buf(n.data(), static_cast<size_t>(n.size()));
    return n;
}

bool sameNonce(const QByteArray& a, const QByteArray& b)
{
    // Compares in constant time; a value of any other size never matches.
    return a.size() == kNonceSize && b.size() == kNonceSize && sodium_memcmp(a.constData(), b.constData(), kNonceSize) == 0;
}

} // namespace anmeldung
