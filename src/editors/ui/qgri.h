#pragma once
// " Schnelleingabe als Tabelle": the quick-entry month grid.
#include "editors/qgri.h"

#include <QDialog>

class Arbeitsstand;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

class TFo_QGrid : public QDialog {
    Q_OBJECT
public:
    // The month of `tag` is shown.
    TFo_QGrid(Arbeitsstand& stand, const QDate& tag, QWidget* parent = nullptr);

    Schnelleingabe& logik() { return m_logik; }
    QTableWidget* QGrid = nullptr;
    QToolButton* SpeedButton3 = nullptr; // previous month
    QToolButton* SpeedButton4 = nullptr; // next month
    QLabel* Label1 = nullptr;
    QPushButton* BitBtnSpeichern = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void SpeedButton3Click();
    void SpeedButton4Click();
    void BitBtnSpeichernClick();
    void BitBtn2Click();

protected:
    void reject() override;

private:
    void tabelleFuellen();
    Schnelleingabe m_logik;
    bool m_fuellen = false;
};

// The menu item "Schnelleingabe": log-on and right, the two warnings, then the grid for the month
// of the working date.
void Schnelleingabe_oeffnen(Arbeitsstand& stand, QWidget* parent);
