#pragma once
// "Einstellungen": the plant values of LIMITS.INI (foreign-water evaluation, effluent limits,
// operating parameters). The caller checks the right "Grenzwerte ändern" before showing it.
// The values in memory are refreshed at the next catalogue load; the file goes to the server at
// log-off or program end.
#include "model/settings.h"

#include <QDialog>
#include <memory>

class ParameterCatalogue;
class Prompt;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TFo_ini2 : public QDialog {
    Q_OBJECT
public:
    TFo_ini2(const ParameterCatalogue& catalogue, QWidget* parent = nullptr, Prompt* prompt = nullptr);
    ~TFo_ini2() override;

    QTabWidget* pages = nullptr;
    // " Fremdwasserberechnung "
    QCheckBox* cbAutoTag = nullptr;
    QComboBox* CB_Fremdwassertage = nullptr;
    QLineEdit* edNachtzufluss = nullptr;
    // " Ablaufwerte "
    QLineEdit* edBSB = nullptr;
    QLineEdit* edCSB = nullptr;
    QLineEdit* edNGes = nullptr;
    QLineEdit* edNH4 = nullptr;
    QLineEdit* edP = nullptr;
    QRadioButton* rbZeit = nullptr;
    QRadioButton* rbTemp = nullptr;
    QComboBox* CB_UebStart = nullptr;
    QComboBox* CB_UebEnde = nullptr;
    QSpinBox* spTempIndex = nullptr;
    QLabel* lb_TempName = nullptr;
    QLineEdit* edUeberTemp = nullptr;
    // "Betriebsparameter"
    QLineEdit* edEinwohner = nullptr;
    QLineEdit* edAusbaugroesse = nullptr;
    QLineEdit* edQmax = nullptr;
    QLineEdit* edAbgabenummer = nullptr;
    QLineEdit* edNachbarschaft = nullptr;
    QLineEdit* edTeilanlage = nullptr;

    QPushButton* btSpeichern = nullptr;
    QPushButton* btBeenden = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // Escape and the frame's close box: asks "Änderungen speichern ?" when a field changed.
    void reject() override;

private:
    PlantSettingsForm formFromFields() const;
    void fieldsFromForm(const PlantSettingsForm& f);
    void showTempName();
    void updatePanels();
    void speichern();
    bool temperatureIndexExists(int index) const;

    const ParameterCatalogue& m_catalogue;
    Prompt* m_prompt;
    std::unique_ptr<Prompt> m_ownPrompt;
    QWidget* m_monthPanel = nullptr;
    QWidget* m_tempPanel = nullptr;
    PlantSettingsForm m_gezeigt; // the fields as the dialog showed them
};
