#pragma once
// TFo_Export "Export von Daten": heading, date column, missing values and format of the day-value
// export; "Exportieren" writes the file into the export folder through Export_schreiben.
#include "export/textexport.h"

#include <QDialog>

class Arbeitsstand;
class QCheckBox;
class QPushButton;
class QRadioButton;

class TFo_Export : public QDialog {
    Q_OBJECT
public:
    TFo_Export(Arbeitsstand& stand, QDate von, QDate bis, QWidget* parent = nullptr);

    ExportOptionen optionen() const;
    const ExportErgebnis& ergebnis() const { return m_ergebnis; }
    // Reads the days; the program's link by default, a table in tests.
    TagLeser leser;

    QRadioButton* rg_erstzeile[2] = {};  // "Parameter-Namen", "Parameter-Indizes"
    QCheckBox* cb_Datum = nullptr;
    QCheckBox* cb999 = nullptr;
    QRadioButton* rg_Format[3] = {};     // "Textdatei", "MS-Excel", "Office Open XML (.xlsx)"
    QPushButton* btExport = nullptr;
    QPushButton* button2 = nullptr;

    void rg_FormatClick();
    void btExportClick();

private:
    Arbeitsstand& m_stand;
    QDate m_von, m_bis;
    ExportErgebnis m_ergebnis;
};
