#pragma once
// "Summenhäufigkeit": the cumulative-frequency tables of the multi graphic's curves — the
// overview, the interval table of the chosen curve, the report through the report engine and
// the spreadsheet export.
#include "graphics/summenhaeufigkeit.h"

#include <QDialog>

class Arbeitsstand;
class QComboBox;
class QPushButton;
class QTableWidget;

class TFo_Summenhauf : public QDialog {
    Q_OBJECT
public:
    TFo_Summenhauf(Arbeitsstand& stand, QWidget* parent = nullptr);

    void anzeigen(const summenhaeufigkeit::Tabellen& t);
    const summenhaeufigkeit::Tabellen& tabellen() const { return m_t; }

    void cbParaChange();
    void btDruckenClick();
    void btLL7Click();
    // Asks for the file (proposing "SUMMENHÄUFIGKEIT.XLS" in the working directory) and writes it.
    void bt_ExportClick();
    bool exportieren(const QString& datei);

    QTableWidget* GrAl = nullptr;
    QComboBox* cbPara = nullptr;
    QTableWidget* gr1 = nullptr;
    QPushButton* btDrucken = nullptr;
    QPushButton* btLL7 = nullptr;
    QPushButton* bt_Export = nullptr;
    QPushButton* btZurueck = nullptr;

private:
    Arbeitsstand& m_stand;
    summenhaeufigkeit::Tabellen m_t;
};
