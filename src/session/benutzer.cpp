#include "session/benutzer.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/prompt.h"

namespace {
const QString kZuKurz = QStringLiteral("Das Kennwort muß mindestens zwei Zeichen lang sein !");
// A new password: what the server sets only (every password set there follows the same rule).
constexpr int kMinNeu = 8;
const QString kNeuZuKurz = QStringLiteral("Das Kennwort muß mindestens acht Zeichen lang sein !");
const QString kKeineRechte = QStringLiteral("Sie haben keine ausreichenden Rechte !");
// Kept in its original case when typed exactly like this; the server decides what it means.
const QString kUnveraendert = QStringLiteral("@pyxe");
} // namespace

QByteArray passwortText(const QString& text)
{
    return cp1252::encode(text == kUnveraendert ? text : text.toUpper());
}

bool neuesPasswortErlaubt(const QString& upper)
{
    for (QChar c : upper)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}

AnmeldeErgebnis anmelden(Benutzer& user, const rechte::RightsTable& rights, const AnmeldeEingabe& eingabe,
                         const SendeAnmeldung& send, Prompt& prompt)
{
    if (eingabe.password.size() < 2) {
        prompt.message(kZuKurz, QString(), Prompt::Icon::Warning);
        return AnmeldeErgebnis::PasswortZuKurz;
    }
    if (user.changeRequested && eingabe.newPasswordRepeat && *eingabe.newPasswordRepeat != eingabe.newPassword) {
        prompt.message(QStringLiteral("Die beiden neuen Kennwörter stimmen nicht überein !"), QString(),
                       Prompt::Icon::Warning);
        return AnmeldeErgebnis::NeuUngleich;
    }
    user.setAngemeldet(false);
    QByteArray field = rechte::scramble(passwortText(eingabe.password));

    if (user.changeRequested) {
        user.changeRequested = false;
        const QString neu = eingabe.newPassword;
        if (neu.size() < kMinNeu) {
            prompt.message(kNeuZuKurz, QString(), Prompt::Icon::Warning);
        } else {
            // The text kept in its original case still logs on where it is set, but is no new
            // password: it would pass the A..Z, 0..9 rule only by that exception.
            const QString upper = neu.toUpper();
            if (!neuesPasswortErlaubt(upper)) {
                prompt.message(QStringLiteral("Nur die Zeichen A..Z, 0..9 sind erlaubt !"), QString(),
                               Prompt::Icon::Warning);
            } else {
                field.append(rechte::kNewPasswordSeparator);
                field.append(rechte::scramble(cp1252::encode(upper)));
            }
        }
    }
    user.passwordField = field;

    const std::optional<int> level = send(eingabe.user.toUpper(), field);
    if (!level) {
        prompt.message(QStringLiteral("Falsches Kennwort !"), QString(), Prompt::Icon::Critical, QStringLiteral("Abbrechen"));
        return AnmeldeErgebnis::Abgelehnt;
    }
    int attribute = *level;
    if (attribute <= 0 || attribute > 4)
        attribute = 4;
    user.setAttribut(attribute);
    user.setName(eingabe.user);
    user.setAngemeldet(true);
    MeldungZeit(QStringLiteral("Benutzer %1 : Attribut=%2").arg(eingabe.user).arg(attribute));
    if (!rights.allows(rechte::MesswerteEingeben, attribute)) {
        user.setAngemeldet(false);
        prompt.message(kKeineRechte, QString(), Prompt::Icon::Warning);
        return AnmeldeErgebnis::KeineRechte;
    }
    return AnmeldeErgebnis::Angemeldet;
}

bool rechtPruefen(Benutzer& user, const rechte::RightsTable& rights, int right,
                  const std::function<void()>& showLogon, Prompt& prompt)
{
    if (!user.istAngemeldet() && showLogon)
        showLogon();
    // Only a user who is logged on now may use a right: the level of somebody who logged off or
    // a cancelled dialog must not open a guarded function to whoever sits at the workstation.
    if (!user.istAngemeldet() || !rights.allows(right, user.attribut())) {
        prompt.message(kKeineRechte, QString(), Prompt::Icon::Warning);
        return false;
    }
    return true;
}
