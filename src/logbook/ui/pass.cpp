/*
 * Log-on dialog with the user name, the password and, only when a change was requested, the new
 * password twice. Showing it logs the current user off. OK passes all four fields to anmelden,
 * with the sender from setSender, and the result decides whether the dialog stays open, accepts or
 * rejects. Cancelling by button, Esc or close box goes through the overridden reject, which drops
 * a pending change request.
 */
#include "logbook/ui/pass.h"
#include "model/meldungen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(Benutzer& user, const rechte::RightsTable& rights, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_user(user), m_rights(rights), m_prompt(prompt)
{
    setWindowTitle(QStringLiteral("  Sicherheitsabfrage"));
    setToolTip(QStringLiteral("Voreinstellung :   agrclrv/kiwam"));
    setObjectName(QStringLiteral("PasswordDlg"));

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setToolTip(QStringLiteral("Voreinstellung : agrclrv"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setToolTip(QStringLiteral("Voreinstellung : kiwam"));
    edNeuPass = new QLineEdit(this);
    edNeuPass->setObjectName(QStringLiteral("edNeuPass"));
    edNeuPass->setEchoMode(QLineEdit::Password);
    // Both new-password fields start disabled; showEvent enables them again from changeRequested
    // on each showing.
    edNeuPass->setEnabled(false);
    edNeuPass2 = new QLineEdit(this);
    edNeuPass2->setObjectName(QStringLiteral("edNeuPass2"));
    edNeuPass2->setEchoMode(QLineEdit::Password);
    edNeuPass2->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Benutzer :"), edUser);
    form->addRow(QStringLiteral("Kennwort :"), Password);
    form->addRow(QStringLiteral("Neues Kennwort :"), edNeuPass);
    form->addRow(QStringLiteral("Wiederholung :"), edNeuPass2);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPasswordDlg::CancelBtnClick);
}

void TPasswordDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Showing the dialog logs the current user off.
    m_user.setAngemeldet(false);
    // Only the password is cleared, so a returning user finds the name still filled in and types
    // just the password.
    Password->clear();
    edUser->setFocus();
    Password->selectAll();
    // The change fields follow changeRequested as it is at this showing. For example,
    // PasswNeuClick sets it before opening the dialog, which unlocks them.
    edNeuPass->setEnabled(m_user.changeRequested);
    edNeuPass2->setEnabled(m_user.changeRequested);
}

void TPasswordDlg::OKBtnClick()
{
    try {
        const AnmeldeEingabe eingabe{edUser->text(), Password->text(), edNeuPass->text(), edNeuPass2->text()};
        // When setSender was never called, a sender that always returns an empty optional is
        // passed instead.
        SendeAnmeldung send = m_send ? m_send : SendeAnmeldung([](const QString&, const QByteArray&) { return std::optional<int>(); });
        m_last = anmelden(m_user, m_rights, eingabe, send, m_prompt);
        // A too-short new password keeps the dialog open with every field as typed.
        if (m_last == AnmeldeErgebnis::PasswortZuKurz)
            return;
        // Other results close the dialog. The fields below are cleared first, so the next showing
        // starts empty.
        if (m_last == AnmeldeErgebnis::NeuUngleich) {
            // Both typed afresh: which of the two held the typo cannot be seen.
            edNeuPass->clear();
            edNeuPass2->clear();
            edNeuPass->setFocus();
            return;
        }
        edNeuPass->clear();
        edNeuPass->setEnabled(false);
        edNeuPass2->clear();
        edNeuPass2->setEnabled(false);
        Password->clear();
        // Abgelehnt goes through the overridden reject, which also clears changeRequested. Every
        // other result accepts.
        if (m_last == AnmeldeErgebnis::Abgelehnt)
            reject();
        else
            accept();
    } catch (...) {
        // An exception keeps the dialog open; the fields stay as they were.
        MeldungInfo(QStringLiteral("Fehler ! OKBtnClick"));
    }
}

void TPasswordDlg::CancelBtnClick()
{
    // Calls the override, so the button cancels exactly like Esc.
    reject();
}

void TPasswordDlg::reject()
{
    // A requested password change must not stay pending for the next, ordinary log-on.
    m_user.changeRequested = false;
    // Clears and locks the change fields as OKBtnClick does on success, so nothing typed survives
    // into the next showing.
    edNeuPass->clear();
    edNeuPass->setEnabled(false);
    edNeuPass2->clear();
    edNeuPass2->setEnabled(false);
    QDialog::reject();
}
