#pragma once
// " Berichtsformate einstellen": screen and print format of the four self-drawn reports.
#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFo_Formate : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Formate(QWidget* parent = nullptr);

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

private:
    void load(int id);
    void uebernehmen();
};
