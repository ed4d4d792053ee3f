#pragma once
// " Berichtsformate einstellen": screen and print format of the four self-drawn reports.
#include "model/settings.h"

#include <QDialog>
#include <memory>

class Prompt;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFo_Formate : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Formate(QWidget* parent = nullptr, Prompt* prompt = nullptr);
    ~TFo_Formate() override;

    QButtonGroup* rgAuswahl = nullptr; // ids 0 … 3: Tagesprotokoll, Statistik, Monatsbericht, Jahresbericht
    QSpinBox* spSchrift = nullptr;     // Übersicht
    QSpinBox* spSchrift2 = nullptr;    // Tabelle
    QSpinBox* spBildspalten = nullptr;
    QSpinBox* spBildzeilen = nullptr;
    QSpinBox* spDruckgroesse = nullptr;
    QSpinBox* spDruckspalten = nullptr;
    QSpinBox* spDruckzeilen = nullptr;
    QLineEdit* edSkalierung = nullptr;
    QPushButton* btUebernehmen = nullptr;
    QPushButton* btSchliessen = nullptr;

protected:
    // Every way out ("Schließen", Escape, the close box) offers changed fields for saving first.
    void done(int r) override;

private:
    void load(int id);
    void uebernehmen();
    ReportFormat ausFeldern() const;
    // "Änderungen speichern ?" when the fields differ from the section as loaded.
    void aenderungenFragen();

    Prompt* m_prompt;
    std::unique_ptr<Prompt> m_ownPrompt;
    int m_geladen = -1; // section whose values the fields show
    ReportFormat m_gezeigt;
};
