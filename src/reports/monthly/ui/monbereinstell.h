#pragma once
// " Monatsbericht einstellen": what the monthly overview shows, the inflow measurements of the
// performance comparison, three free texts and the additional parameters of the overview. The
// logic is MonBerEinstellModell; this window only mirrors it. Opened through
// monatsberichtEinstellen(), which checks the right and moves the list to and from the server.
#include "reports/monthly/monatsoptionen.h"

#include <QDialog>
#include <array>
#include <memory>

class IniFile;
class ParameterCatalogue;
class Prompt;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
struct RoleIndices;

class TFo_MonBerEinstell : public QDialog {
    Q_OBJECT
public:
    TFo_MonBerEinstell(const ParameterCatalogue& katalog, const RoleIndices& rollen, IniFile& limits,
                       QWidget* parent = nullptr, Prompt* prompt = nullptr);
    ~TFo_MonBerEinstell() override;

    MonBerEinstellModell& modell() { return m_modell; }

    QTabWidget* seiten = nullptr;
    std::array<QCheckBox*, 9> cb{};       // CB1 … CB9
    std::array<QButtonGroup*, 4> rgm{};   // RGM1 … RGM4
    QCheckBox* cb11 = nullptr;
    QCheckBox* cb12 = nullptr;
    QCheckBox* cb13 = nullptr;
    QCheckBox* cb15 = nullptr;
    QTableWidget* indizes = nullptr;
    QButtonGroup* rg14 = nullptr;
    QCheckBox* cb16 = nullptr;
    std::array<QLineEdit*, 3> texte{};
    QSpinBox* parameterNr = nullptr;
    QLabel* parameterName = nullptr;
    QPushButton* btUebernehmen = nullptr;
    QPushButton* btEntfernen = nullptr;
    QListWidget* liste = nullptr;
    QButtonGroup* typ = nullptr;
    QPushButton* btSichern = nullptr;
    QPushButton* btSpeichern = nullptr;
    QPushButton* btBeenden = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // Escape and the frame's close box: asks "Änderungen speichern ?" when something changed.
    void reject() override;

private:
    void optionenZeigen();
    void optionenUebernehmen();
    void listeZeigen();
    void typZeigen();

    MonBerEinstellModell m_modell;
    const RoleIndices& m_rollen;
    IniFile& m_limits;
    MonatsOptionen m_gezeigt; // the options as the dialog showed them
    Prompt* m_prompt;
    std::unique_ptr<Prompt> m_eigenerPrompt;
};
