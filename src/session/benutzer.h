#pragma once
// The log-on state of the running program and the steps of a log-on: password rules, scrambling,
// the "PP" round trip and the check that guards every function needing a right.
#include "protocol/rechte.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class Prompt;

// The log-on state of the workstation. The program keeps it in the server link, which also
// logs on again silently after a reconnect; BenutzerDaten keeps it in plain fields.
class Benutzer {
public:
    virtual ~Benutzer() = default;
    virtual bool istAngemeldet() const = 0;
    virtual void setAngemeldet(bool on) = 0;
    virtual int attribut() const = 0; // 1 … 4, 1 = most rights
    virtual void setAttribut(int attribute) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;

    QByteArray passwordField; // scrambled password, optionally 0xFF and the scrambled new one
    bool changeRequested = false;
};

struct BenutzerDaten : Benutzer {
    bool loggedOn = false;
    QString userName = QStringLiteral("Gast");
    int attribute = 4;
    bool istAngemeldet() const override { return loggedOn; }
    void setAngemeldet(bool on) override { loggedOn = on; }
    int attribut() const override { return attribute; }
    void setAttribut(int a) override { attribute = a; }
    QString name() const override { return userName; }
    void setName(const QString& n) override { userName = n; }
};

// Sends "PP" with the upper-cased user name and the password field. Returns the level the
// server granted (1 … 4), or nullopt when the server refused or the request failed.
using SendeAnmeldung = std::function<std::optional<int>(const QString& userUpper, const QByteArray& passwordField)>;

struct AnmeldeEingabe {
    QString user;
    QString password;
    QString newPassword; // only read while a change was requested
    // The new password typed a second time. When given it must match: a typo in a hidden field
    // would otherwise lock the user out until the administrator sets a password.
    std::optional<QString> newPasswordRepeat;
};

enum class AnmeldeErgebnis {
    PasswortZuKurz, // dialog stays open
    NeuUngleich,    // the new password and its repetition differ: nothing sent, dialog stays open
    Angemeldet,
    KeineRechte,    // accepted, but the level does not allow entering values: logged off again
    Abgelehnt,      // "Falsches Kennwort !"
};

// Password texts are upper-cased, except the one the installation keeps in its original case.
QByteArray passwortText(const QString& text);
// "Nur die Zeichen A..Z, 0..9 sind erlaubt !" applies to a new password after upper-casing.
bool neuesPasswortErlaubt(const QString& upper);

// The OK button of the log-on dialog. Shows its messages through the prompt and logs the outcome.
AnmeldeErgebnis anmelden(Benutzer& user, const rechte::RightsTable& rights, const AnmeldeEingabe& eingabe,
                         const SendeAnmeldung& send, Prompt& prompt);

// The check before a guarded function: asks for log-on when nobody is logged on (showLogon runs
// the dialog), then refuses with "Sie haben keine ausreichenden Rechte !" when nobody is logged on
// or the level is too low.
bool rechtPruefen(Benutzer& user, const rechte::RightsTable& rights, int right,
                  const std::function<void()>& showLogon, Prompt& prompt);
