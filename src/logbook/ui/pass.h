#pragma once
// The log-on dialog "  Sicherheitsabfrage".
#include "session/benutzer.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    TPasswordDlg(Benutzer& user, const rechte::RightsTable& rights, Prompt& prompt, QWidget* parent = nullptr);

    // Runs the "PP" round trip; set by the owner of the server connection.
    void setSender(SendeAnmeldung send) { m_send = std::move(send); }
    AnmeldeErgebnis lastResult() const { return m_last; }
    // Esc and the close box cancel like "Abbrechen".
    void reject() override;

    QLineEdit* edUser;
    QLineEdit* Password;
    QLineEdit* edNeuPass;
    QLineEdit* edNeuPass2; // the new password once more
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void OKBtnClick();
    void CancelBtnClick();

private:
    Benutzer& m_user;
    const rechte::RightsTable& m_rights;
    Prompt& m_prompt;
    SendeAnmeldung m_send;
    AnmeldeErgebnis m_last = AnmeldeErgebnis::Abgelehnt;
};
