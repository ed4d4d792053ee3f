#pragma once
// "AQS-Formular": the AQS values of a plant and year, their remarks and the one-page print.
#include "editors/aqs.h"
#include "output/ui/reportwindow.h"

#include <QDialog>

class Arbeitsstand;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

class TFo_AQS : public QDialog {
    Q_OBJECT
public:
    explicit TFo_AQS(Arbeitsstand& stand, QWidget* parent = nullptr);

    aqs::Formular& logik() { return m_logik; }

    // Before showing: the setting, the labels and the year of the working date (AQS_oeffnen).
    void FormShow();
    void Bt_SpeichernClick();
    void Bt_DruckenClick();
    void cbTextClick();
    void GrAQSClick(int row, int column);
    int offeneBemerkung() const { return m_bemerkung; }

    QSpinBox* SP_Jahr = nullptr;
    QPushButton* Bt_Speichern = nullptr;
    QPushButton* Bt_Drucken = nullptr;
    QCheckBox* cbText = nullptr;
    QPushButton* Bt_Back = nullptr;
    QLabel* lb_Jahr = nullptr;
    QTableWidget* GrAQS = nullptr;
    QWidget* Panel_AQS = nullptr;
    QLabel* lbDatum = nullptr;
    QPlainTextEdit* Memo_AQS = nullptr;

protected:
    void reject() override;

private:
    void gitterZeigen();
    void jahrLaden(int year);
    bool schliessenFragen();
    aqs::Druckdaten druckdaten();

    Arbeitsstand& m_stand;
    aqs::Formular m_logik;
    int m_bemerkung = 0;
    bool m_fuellen = false;
};

// The print preview of the AQS page, with print and PDF.
class TFo_AQSDruck : public ReportWindowBase {
    Q_OBJECT
public:
    TFo_AQSDruck(const aqs::Gitter& g, const aqs::Druckdaten& d, QWidget* parent = nullptr);

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;

private:
    aqs::Gitter m_gitter;
    aqs::Druckdaten m_daten;
};

// The menu item "AQS-Werte eingeben": log-on, the right, then the window.
void AQS_oeffnen(Arbeitsstand& stand, QWidget* parent);
