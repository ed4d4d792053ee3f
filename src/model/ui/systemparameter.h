#pragma once
// The page "Systemparameter" of the main window: a settings file shown read-only (editable after
// the rights check), the catalogue counts, the screen scale factor and "Systemwarnungen ausgeben".
#include <QWidget>
#include <functional>
#include <memory>

class ParameterCatalogue;
class Prompt;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

class SystemparameterPage : public QWidget {
    Q_OBJECT
public:
    // `mayEdit` runs log-on and the rights check "Grenzwerte ändern" and tells whether editing
    // is allowed (it shows its own refusal).
    SystemparameterPage(std::function<bool()> mayEdit, QWidget* parent = nullptr, Prompt* prompt = nullptr);
    ~SystemparameterPage() override;

    // Catalogue counts after a load.
    void showCounts(const ParameterCatalogue& catalogue);
    void setScreenScale(double factor);
    // Call when the page is left: an edited file is saved.
    void leavePage();
    // Shows the chosen file again (after a fetch, on entering the page).
    void reloadFile();
    QString currentFile() const;

    QRadioButton* rbGrund = nullptr;  // "Grundeinstellungen" = TAROLOG.INI
    QRadioButton* rbGrenz = nullptr;  // "Grenzwerte" = LIMITS.INI
    QPlainTextEdit* MemoIni = nullptr;
    QCheckBox* cbAendern = nullptr;
    QCheckBox* cbWarn = nullptr;
    QLabel* lb_werte = nullptr;
    QLabel* lb_inv2 = nullptr;
    QLabel* lb_inv3 = nullptr;
    QLabel* lb_gruppen = nullptr;
    QLabel* lb_online = nullptr;
    QLabel* lb_ScrSca = nullptr;

private:
    void fileChosen(QRadioButton* button);
    void aendernToggled(bool on);
    bool saveMemo();

    std::function<bool()> m_mayEdit;
    Prompt* m_prompt;
    std::unique_ptr<Prompt> m_ownPrompt;
    QRadioButton* m_current = nullptr;
    bool m_reverting = false;
};
