#pragma once
// " Jahresberichts-Export": the annual report as a table, saved as a spreadsheet file. The
// figures come from the same evaluation and the same texts as the drawn annual report.
#include "reports/annual/jahresauswertung.h"

#include <QDialog>
#include <functional>

class Arbeitsstand;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFo_JahrExport : public QDialog {
    Q_OBJECT
public:
    explicit TFo_JahrExport(Arbeitsstand& stand, QWidget* parent = nullptr);

    // The year prepared by the caller and what the preparation found.
    void setVorbereitung(int jahr, const jahresbericht::Vorbereitung& v);
    // Asks for the file name; tests replace the dialog. Empty = cancelled.
    std::function<QString(const QString& proposal)> dateiWaehlen;

    QSpinBox* spJahr = nullptr;
    QPushButton* BitBtn1 = nullptr;   // "Bericht erstellen"
    QPushButton* bt_Export = nullptr; // "Tabelle als Excel-Datei speichern"
    QTableWidget* Gr1 = nullptr;

    void BerichtErstellen();
    void TabelleSpeichern();

    // The year's statistics of the last report built, for storing; nullopt before.
    const std::optional<YearStatistics>& jahresstatistik() const { return m_summen; }
    int jahr() const { return m_jahr; }
    const jahresbericht::Vorbereitung& vorbereitung() const { return m_vorbereitung; }

private:
    Arbeitsstand& m_stand;
    int m_jahr = 0;
    jahresbericht::Vorbereitung m_vorbereitung;
    std::optional<YearStatistics> m_summen;
};
