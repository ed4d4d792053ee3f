/*
 * Tests the log-on, rights check and password dialog against two recorders: a FakeServer that
 * stores what it was sent and returns a preset level, and a ScriptedPrompt that collects messages
 * instead of showing them. The anmelden cases weigh the server's answer against the rights table
 * and check the old, new and repeated password rules. The rechtPruefen cases cover when the log-on
 * dialog is shown. The TPasswordDlg cases drive the real widgets from QTimer::singleShot
 * callbacks, which run only once exec() has entered its event loop and the dialog is visible.
 */
#include "session/benutzer.h"
#include "logbook/ui/pass.h"
#include "support/scripted_prompt.h"
#include "support/printers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Stands in for the server: each call through sender() is counted, the user and field it got are
// stored, and answer is returned. An empty optional is how a test makes the server reject the
// password.
struct FakeServer {
    QString lastUser;
    QByteArray lastField;
    std::optional<int> answer = 2;
    int calls = 0;
    SendeAnmeldung sender()
    {
        // The lambda captures this, so the FakeServer must outlive every call of the returned
        // sender; each test keeps it on the stack for the whole check.
        return [this](const QString& u, const QByteArray& f) {
            ++calls;
            lastUser = u;
            lastField = f;
            return answer;
        };
    }
};

// Sets the level of the MesswerteEingeben entry in an otherwise default table; entries is indexed
// by right number minus one.
rechte::RightsTable rightsWithEntryLevel(int level)
{
    rechte::RightsTable t;
    t.entries[rechte::MesswerteEingeben - 1].level = static_cast<quint8>(level);
    return t;
}

} // namespace

TEST(Anmelden, OutcomesByLevelAndServerAnswer)
{
    struct Case {
        std::optional<int> serverLevel;
        AnmeldeErgebnis expected;
        bool loggedOn;
        int attribute;
        QString message;
    } cases[] = {
        {2, AnmeldeErgebnis::Angemeldet, true, 2, QString()},
        {4, AnmeldeErgebnis::KeineRechte, false, 4, QStringLiteral("Sie haben keine ausreichenden Rechte !")},
        {0, AnmeldeErgebnis::KeineRechte, false, 4, QStringLiteral("Sie haben keine ausreichenden Rechte !")}, // 0 counts as 4
        {std::nullopt, AnmeldeErgebnis::Abgelehnt, false, 4, QStringLiteral("Falsches Kennwort !")},
    };
    // The entry level is 3: server level 2 logs on, 4 is refused, 0 is handled like 4, and a
    // rejected password also leaves attribute at 4.
    const auto rights = rightsWithEntryLevel(3);
    for (const auto& c : cases) {
        BenutzerDaten user;
        FakeServer server;
        server.answer = c.serverLevel;
        ScriptedPrompt prompt;
        const auto res = anmelden(user, rights, {QStringLiteral("agrclrv"), QStringLiteral("kiwam"), {}},
                                  server.sender(), prompt);
        EXPECT_EQ(res, c.expected);
        EXPECT_EQ(user.loggedOn, c.loggedOn);
        EXPECT_EQ(user.attribute, c.attribute);
        // Both inputs are sent upper-cased, and the password only in scrambled form.
        EXPECT_EQ(server.lastUser, QStringLiteral("AGRCLRV"));
        EXPECT_EQ(server.lastField, rechte::scramble("KIWAM"));
        EXPECT_EQ(prompt.messages.value(0), c.message);
        // The refusal is an error box whose only button reads "Abbrechen".
        EXPECT_EQ(prompt.messageButtons.value(0),
                  c.expected == AnmeldeErgebnis::Abgelehnt ? QStringLiteral("Abbrechen") : QString());
    }
}

TEST(Anmelden, ShortPasswordIsNotSent)
{
    BenutzerDaten user;
    FakeServer server;
    ScriptedPrompt prompt;
    // A one-character password ends with PasswortZuKurz before the server is contacted.
    EXPECT_EQ(anmelden(user, rechte::RightsTable(), {QStringLiteral("x"), QStringLiteral("k"), {}}, server.sender(), prompt),
              AnmeldeErgebnis::PasswortZuKurz);
    EXPECT_EQ(server.calls, 0);
    EXPECT_EQ(prompt.messages.value(0), QStringLiteral("Das Kennwort muß mindestens zwei Zeichen lang sein !"));
}

TEST(Anmelden, NewPasswordRules)
{
    struct Case {
        QString neu;
        QByteArray expectedField;
        QString message;
    } cases[] = {
        {QStringLiteral("abc12345"), rechte::scramble("KIWAM") + '\xFF' + rechte::scramble("ABC12345"), QString()},
        {QStringLiteral("ab-12345"), rechte::scramble("KIWAM"), QStringLiteral("Nur die Zeichen A..Z, 0..9 sind erlaubt !")},
        {QStringLiteral("abc1234"), rechte::scramble("KIWAM"), QStringLiteral("Das Kennwort muß mindestens acht Zeichen lang sein !")},
        {QStringLiteral("a"), rechte::scramble("KIWAM"), QStringLiteral("Das Kennwort muß mindestens acht Zeichen lang sein !")},
        // Kept in its case when it logs on, but no new password: not A..Z, 0..9 (and short).
        {QStringLiteral("@pyxe123"), rechte::scramble("KIWAM"), QStringLiteral("Nur die Zeichen A..Z, 0..9 sind erlaubt !")},
    };
    // With changeRequested set, a valid new password (eight or more characters from A..Z, 0..9
    // after upper-casing) is appended to the scrambled old one after a 0xFF byte. An invalid one
    // gives a message, and only the old one is sent.
    for (const auto& c : cases) {
        BenutzerDaten user;
        user.changeRequested = true;
        FakeServer server;
        ScriptedPrompt prompt;
        anmelden(user, rightsWithEntryLevel(3), {QStringLiteral("agrclrv"), QStringLiteral("kiwam"), c.neu}, server.sender(), prompt);
        EXPECT_EQ(server.lastField, c.expectedField) << c.neu.toStdString();
        EXPECT_EQ(prompt.messages.value(0), c.message);
        // The request is dropped even when the new password was refused.
        EXPECT_FALSE(user.changeRequested);
        EXPECT_EQ(server.calls, 1); // the log-on goes ahead with the old password
    }
}

TEST(RechtPruefen, AsksForLogOnAndNeedsALoggedOnUser)
{
    rechte::RightsTable rights;
    rights.entries[rechte::GrenzwerteAendern - 1].level = 2;
    BenutzerDaten user;
    ScriptedPrompt prompt;
    int shown = 0;
    // Nobody logs on in the dialog: refused, even though an earlier attribute would suffice.
    user.attribute = 1;
    // An attribute set before the check does not count while loggedOn is false. The callback
    // stands in for the log-on dialog, and the user is read again after it returns.
    EXPECT_FALSE(rechtPruefen(user, rights, rechte::GrenzwerteAendern, [&] { ++shown; }, prompt));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompt.messages.value(0), QStringLiteral("Sie haben keine ausreichenden Rechte !"));

    auto logOnAs = [&](int attribute) { return [&user, attribute] { user.loggedOn = true; user.attribute = attribute; }; };
    user = BenutzerDaten();
    EXPECT_TRUE(rechtPruefen(user, rights, rechte::GrenzwerteAendern, logOnAs(2), prompt));
    user = BenutzerDaten();
    EXPECT_FALSE(rechtPruefen(user, rights, rechte::GrenzwerteAendern, logOnAs(3), prompt));
    // Already logged on: no dialog.
    shown = 0;
    user.loggedOn = true;
    user.attribute = 1;
    // A user who is already logged on with attribute 1 passes without the dialog being called.
    EXPECT_TRUE(rechtPruefen(user, rights, rechte::GrenzwerteAendern, [&] { ++shown; }, prompt));
    EXPECT_EQ(shown, 0);
}

TEST(PasswordDialog, ShowLogsOffAndOkSendsTheFields)
{
    BenutzerDaten user;
    user.loggedOn = true;
    user.changeRequested = true;
    rechte::RightsTable rights;
    rights.entries[rechte::MesswerteEingeben - 1].level = 3;
    ScriptedPrompt prompt;
    FakeServer server;
    TPasswordDlg dlg(user, rights, prompt);
    dlg.setSender(server.sender());

    // Showing the dialog logs the user off and, because changeRequested is set, enables the
    // new-password field.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_FALSE(user.loggedOn);
        EXPECT_TRUE(dlg.edNeuPass->isEnabled());
        dlg.edUser->setText(QStringLiteral("meier"));
        dlg.Password->setText(QStringLiteral("alt1"));
        dlg.edNeuPass->setText(QStringLiteral("neu23456"));
        dlg.edNeuPass2->setText(QStringLiteral("neu23456"));
        dlg.OKBtn->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(user.loggedOn);
    EXPECT_EQ(user.userName, QStringLiteral("meier"));
    EXPECT_EQ(server.lastUser, QStringLiteral("MEIER"));
    // The new password is sent only after the old one and the 0xFF byte.
    EXPECT_EQ(server.lastField, rechte::scramble("ALT1") + '\xFF' + rechte::scramble("NEU23456"));
    // After OK, the old password field is emptied and the new-password field is disabled again.
    EXPECT_TRUE(dlg.Password->text().isEmpty());
    EXPECT_FALSE(dlg.edNeuPass->isEnabled());
}

TEST(PasswordDialog, EscapeCancelsARequestedPasswordChange)
{
    BenutzerDaten user;
    user.changeRequested = true;
    rechte::RightsTable rights;
    ScriptedPrompt prompt;
    TPasswordDlg dlg(user, rights, prompt);
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.edNeuPass->isEnabled());
        // Escape rejects the dialog, clears the pending change request and disables the
        // new-password field.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_FALSE(user.changeRequested);
    EXPECT_FALSE(dlg.edNeuPass->isEnabled());
}

// A password change asks for the new password twice: a typo in the hidden field would lock the
// user out. A mismatch sends nothing and keeps the dialog open for both to be typed again.
TEST(PasswordDialog, NewPasswordTypedTwiceMustMatch)
{
    BenutzerDaten user;
    user.changeRequested = true;
    rechte::RightsTable rights;
    rights.entries[rechte::MesswerteEingeben - 1].level = 3;
    ScriptedPrompt prompt;
    FakeServer server;
    TPasswordDlg dlg(user, rights, prompt);
    dlg.setSender(server.sender());
    dlg.resize(400, 200);

    // Typing goes through QTest, so Tab moves the focus and Return triggers the default button as
    // it would for a user.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.edNeuPass2->isEnabled());
        QTest::keyClicks(dlg.edUser, QStringLiteral("meier"));
        QTest::keyClick(dlg.edUser, Qt::Key_Tab);
        QTest::keyClicks(dlg.Password, QStringLiteral("alt1"));
        QTest::keyClick(dlg.Password, Qt::Key_Tab);
        QTest::keyClicks(dlg.edNeuPass, QStringLiteral("neu23456"));
        QTest::keyClick(dlg.edNeuPass, Qt::Key_Tab);
        QTest::keyClicks(dlg.edNeuPass2, QStringLiteral("nue23456"));
        QTest::keyClick(dlg.edNeuPass2, Qt::Key_Return);

        EXPECT_EQ(prompt.messages, QStringList{"Die beiden neuen Kennwörter stimmen nicht überein !"});
        EXPECT_EQ(server.calls, 0);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.edNeuPass->text().isEmpty());
        EXPECT_TRUE(dlg.edNeuPass2->text().isEmpty());
        // After the mismatch both new fields are emptied and focus returns to the first of them,
        // while the old password stays for the second attempt.
        EXPECT_EQ(dlg.focusWidget(), dlg.edNeuPass);
        EXPECT_EQ(dlg.Password->text(), QStringLiteral("alt1"));

        QTest::keyClicks(dlg.edNeuPass, QStringLiteral("neu23456"));
        QTest::keyClick(dlg.edNeuPass, Qt::Key_Tab);
        QTest::keyClicks(dlg.edNeuPass2, QStringLiteral("neu23456"));
        QTest::keyClick(dlg.edNeuPass2, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(server.calls, 1);
    EXPECT_EQ(server.lastField, rechte::scramble("ALT1") + '\xFF' + rechte::scramble("NEU23456"));
    EXPECT_FALSE(user.changeRequested);
}

TEST(Anmelden, RepeatedNewPasswordIsCheckedOnlyWhenAChangeWasRequested)
{
    struct Case {
        bool change;
        QString neu, wiederholung;
        int calls;
    } cases[] = {
        {true, "abc123", "abc123", 1},
        {true, "abc123", "abc124", 0},
        {true, "abc123", "", 0},
        {false, "", "irgendwas", 1}, // no change requested: the fields are not read
    };
    // With a change requested, the fourth field must equal the new password. A mismatch or an
    // empty repeat returns NeuUngleich before the server is called and keeps changeRequested set.
    // Without a request the repeat field is ignored.
    for (const Case& c : cases) {
        BenutzerDaten user;
        user.changeRequested = c.change;
        FakeServer server;
        ScriptedPrompt prompt;
        const auto r = anmelden(user, rightsWithEntryLevel(3),
                                {QStringLiteral("agrclrv"), QStringLiteral("kiwam"), c.neu, c.wiederholung}, server.sender(),
                                prompt);
        EXPECT_EQ(server.calls, c.calls) << c.neu.toStdString() << "/" << c.wiederholung.toStdString();
        // NeuUngleich is returned exactly when nothing was sent.
        EXPECT_EQ(r == AnmeldeErgebnis::NeuUngleich, c.calls == 0);
        EXPECT_EQ(user.changeRequested, c.change && c.calls == 0) << "a mismatch keeps the change pending";
    }
}
