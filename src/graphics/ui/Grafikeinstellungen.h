#pragma once
// "Grafikeinstellungen": how the multi graphic scales the band of each parameter of the current
// graphic selection, and the name the selection is stored under.
#include "session/auswahl.h"

#include <QDialog>

class Prompt;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

class TFo_Grafikeinstellungen : public QDialog {
    Q_OBJECT
public:
    // `names` gives the names of the catalogue's parameters by index (absent: not listed).
    TFo_Grafikeinstellungen(auswahl::GraphicSettings& settings, QWidget* parent = nullptr, Prompt* prompt = nullptr);

    // Lists the selected parameters that exist (index order) and sets the group name.
    void vorbereiten(const QList<std::pair<int, QString>>& parameters, const QString& groupName);
    // Modal run; the group name to store under once the dialog closed with a usable name.
    std::optional<QString> ausfuehren(const QList<std::pair<int, QString>>& parameters, const QString& groupName);

    QString groupName() const;
    bool editing() const { return m_editing; }

    QListWidget* lb_Werte = nullptr;
    QGroupBox* rg_Anzeige = nullptr;
    QRadioButton* rbModus[3] = {};
    QGroupBox* gb_Grenzen = nullptr;
    QLineEdit* ed_GrOben = nullptr;
    QLineEdit* ed_Grunten = nullptr;
    QLineEdit* ed_Step = nullptr;
    QLineEdit* ed_Gruppe = nullptr;
    QPushButton* btBack = nullptr;
    QWidget* pnEdit = nullptr;
    QPushButton* btSpeichern = nullptr;
    QPushButton* btAbbrechen = nullptr;

public slots:
    void done(int r) override;

private:
    void zeigen();       // shows the stored values of the chosen parameter
    void beginEdit();
    void endEdit();
    void speichern();
    int currentIndex() const;
    int chosenMode() const;

    auswahl::GraphicSettings& m_settings;
    Prompt* m_prompt;
    bool m_showing = false;
    bool m_editing = false;
    bool m_accepted = false;
};
