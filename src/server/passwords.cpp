/*
 * Turns typed passwords into the bytes the workstation sends, hashes and verifies them with
 * libsodium's crypto_pwhash string format, and checks and splits the passwords of a log-on. A hash
 * made by hash is checked by verify against the same normalised or unscrambled bytes.
 */
#include "server/passwords.h"
#include "protocol/rechte.h"
#include "model/cp1252.h"

#include <sodium.h>

namespace server::passwords {

namespace {
const QString kUnchanged = QStringLiteral("@pyxe");

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds only: at the real cost every log-on the fuzzer tries would take tens of
// milliseconds. Verifying reads the cost from the stored hash, so nothing else changes.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_MIN;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_MIN;
#else
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
#endif

bool initSodium()
{
    // sodium_init runs once. Later calls return the cached result, and a repeated init also
    // returns a non-negative value.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QByteArray normalize(const QString& typed)
{
    return cp1252::encode(typed == kUnchanged ? typed : typed.toUpper());
}

QByteArray hash(const QByteArray& password)
{
    if (!initSodium())
        return {};
    // crypto_pwhash_str writes a NUL-terminated string into this buffer, so QByteArray(out) stops
    // at that NUL.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), static_cast<unsigned long long>(password.size()),
                          kOpsLimit, kMemLimit) != 0)
        return {};
    return QByteArray(out);
}

bool verify(const QByteArray& storedHash, const QByteArray& password)
{
    // An empty stored hash never matches, whatever the password.
    if (!initSodium() || storedHash.isEmpty())
        return false;
    return crypto_pwhash_str_verify(storedHash.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

std::optional<QString> newPasswordRefused(const QByteArray& password)
{
    // Counts bytes, one per character. "ABC1234" has seven and is refused.
    if (password.size() < kMinNewLength)
        return QStringLiteral("Das Kennwort muß mindestens acht Zeichen lang sein !");
    for (char c : password)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return QStringLiteral("Nur die Zeichen A..Z, 0..9 sind erlaubt !");
    return std::nullopt;
}

void splitLogon(const QByteArray& payload, QByteArray& oldPassword, QByteArray& newPassword, bool& hasNew)
{
    // Only the first separator splits. "X<sep>Y" gives old X and new Y. Without a separator, the
    // whole payload is the old password.
    const qsizetype sep = payload.indexOf(rechte::kNewPasswordSeparator);
    hasNew = sep >= 0;
    oldPassword = rechte::unscramble(hasNew ? payload.left(sep) : payload);
    newPassword = hasNew ? rechte::unscramble(payload.mid(sep + 1)) : QByteArray();
}

} // namespace server::passwords
