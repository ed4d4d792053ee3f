#pragma once
// The Hessian self-monitoring windows: the mapping dialog (settings menu) and the annual grid
// (reports menu).
#include "regulatory/ekvobericht.h"

#include <QDialog>

class Arbeitsstand;
class QCheckBox;
class QListWidget;
class QTableWidget;
class QLabel;

// The mapping: one table row per report line that the dialog has, columns label, index 1,
// choice, index 2, index 3 (cells of fields a line does not have are locked).
class TFo_EKVO_Hessen : public QDialog {
    Q_OBJECT
public:
    TFo_EKVO_Hessen(Arbeitsstand& stand, QWidget* parent = nullptr);
    bool btSpeichernClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void FormShow();
    EkvoKonfiguration ausTabelle() const;
    void inTabelle(const EkvoKonfiguration& k);
    void fehlendeFuellen();

    Arbeitsstand& m_stand;
    QTableWidget* m_tabelle;
    QListWidget* M_fehl;
    QCheckBox* cbAufNull;
    QList<int> m_zeilen; // report line of each table row
    bool m_geaendert = false;
    bool m_laedt = false;
};

class TFo_EKVO1ber : public QDialog {
    Q_OBJECT
public:
    TFo_EKVO1ber(Arbeitsstand& stand, const QString& anlage, QWidget* parent = nullptr);
    void BitBtn1Click();
    void bt_ExportClick();
    const Grid& grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    Arbeitsstand& m_stand;
    QString m_anlage;
    int m_jahr;
    QLabel* Label1;
    QListWidget* ListBox1;
    QTableWidget* Gr1;
    std::optional<EkvoKonfiguration> m_konfig;
    Grid m_grid;
};

// Menu "Hessen" under the settings: rights, fetch, dialog, send back.
void ekvoEinstellen(Arbeitsstand& stand, QWidget* parent);
// Menu "Hessen" under the reports: the year's period file, then the window.
void ekvoBerichtZeigen(Arbeitsstand& stand, const QString& anlage, QWidget* parent);
