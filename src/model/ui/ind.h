#pragma once
// The role dialogs "Indizes der Messungen" (TFo_Ind1) and "Indizes für Fracht, Zulauf &
// Wirkgrad" (TFo_Ind2). They start locked; "Ändern" unlocks them after the rights check the
// caller supplies. After exec() the caller stores and sends LIMITS.INI when unlocked() is true.
#include "model/limitstransfer.h"
#include "model/roledialogmodel.h"

#include <QDialog>
#include <functional>
#include <memory>

class ParameterCatalogue;
class Prompt;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFo_IndBase : public QDialog {
    Q_OBJECT
public:
    // `roles` is changed when storing succeeds; `mayUnlock` runs log-on and the rights check
    // "Parameter-Indizes einstellen" and tells whether the fields may be changed.
    TFo_IndBase(int type, RoleIndices& roles, const ParameterCatalogue& catalogue, std::function<bool()> mayUnlock,
                QWidget* parent = nullptr, Prompt* prompt = nullptr);
    ~TFo_IndBase() override;

    bool unlocked() const { return m_unlocked; }
    bool stored() const { return m_stored; }

    QList<QLineEdit*> edits; // Edit1 … in field order
    QListWidget* lb_fehlen = nullptr;
    QCheckBox* cbNull = nullptr;
    QPushButton* btAendern = nullptr;
    QPushButton* btSpeichern = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void aendern();
    bool store();
    void speichernUndZurueck();
    void refreshMissing();
    void setLocked(bool locked);

    RoleDialogModel m_model;
    RoleIndices& m_roles;
    const ParameterCatalogue& m_catalogue;
    std::function<bool()> m_mayUnlock;
    Prompt* m_prompt;
    std::unique_ptr<Prompt> m_ownPrompt;
    bool m_unlocked = false;
    bool m_stored = false;
    bool m_closing = false;
};

class TFo_Ind1 : public TFo_IndBase {
    Q_OBJECT
public:
    TFo_Ind1(RoleIndices& roles, const ParameterCatalogue& catalogue, std::function<bool()> mayUnlock,
             QWidget* parent = nullptr, Prompt* prompt = nullptr)
        : TFo_IndBase(1, roles, catalogue, std::move(mayUnlock), parent, prompt)
    {
    }
};

class TFo_Ind2 : public TFo_IndBase {
    Q_OBJECT
public:
    TFo_Ind2(RoleIndices& roles, const ParameterCatalogue& catalogue, std::function<bool()> mayUnlock,
             QWidget* parent = nullptr, Prompt* prompt = nullptr)
        : TFo_IndBase(2, roles, catalogue, std::move(mayUnlock), parent, prompt)
    {
    }
};

// The whole menu action "Indizes einstellen" → "Messungen" (type 1) or "Fracht, Zulauf &&
// Wirkgrad" (type 2), and the dialogs after the configuration message of a catalogue load:
// LIMITS.INI fetched anew (when `fetchLimits` is given; a plant the server does not know ends
// here), the roles read, the dialog shown; when it was unlocked the roles are written and
// LIMITS.INI is sent (`sendLimits`). Returns true when the dialog was unlocked.
struct RoleDialogRun {
    int type = 1;
    RoleIndices& roles;
    const ParameterCatalogue& catalogue;
    Prompt& prompt;
    std::function<bool()> mayUnlock;
    std::function<LimitsFetchResult()> fetchLimits; // empty: use the local LIMITS.INI as it is
    std::function<void()> sendLimits;
    QWidget* parent = nullptr;
};
bool runRoleDialog(const RoleDialogRun& run);
