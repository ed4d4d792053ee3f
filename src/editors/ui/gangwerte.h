#pragma once
// " Ganglinien-Werte eingeben": the table editor of a hydrograph series, and the viewer that
// plots the series files of the working directory.
#include "editors/gangwerte.h"
#include "output/ui/reportwindow.h"

#include <QDialog>
#include <functional>

class Arbeitsstand;
class Prompt;
class QAction;
class QDateEdit;
class QSpinBox;
class QTableWidget;

class TFo_Gangwerte : public QDialog {
    Q_OBJECT
public:
    TFo_Gangwerte(Arbeitsstand& stand, const QString& parametername, const QString& einheit, QWidget* parent = nullptr);

    void FormShow();
    // Enter in the grid: a new row after the current one.
    void zeileAnfuegen();
    void OeffnenClick();
    void SpeichernAlsClick();
    void NameAendernClick();
    void BezeichnungAendernClick();
    void EinheitAendernClick();
    void DatumsformatAendernClick();

    ganglinie::Tabelle tabelle() const;
    QString aktuelleDatei() const { return m_datei; }
    bool gespeichert() const { return m_gespeichert; }

    // File dialogs; tests replace them.
    std::function<QString()> oeffnenDialog;
    std::function<QString(const QString& vorschlag)> speichernDialog;

    QDateEdit* date1p = nullptr;
    QSpinBox* sp1 = nullptr;
    QTableWidget* gr1 = nullptr;
    QAction* DatumsFormat = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    void tabelleZeigen(const ganglinie::Tabelle& t);
    bool dateiLaden(const QString& pfad);
    void datumsformatPruefen();

    Arbeitsstand& m_stand;
    QString m_name;
    QString m_einheit;
    QString m_datei;
    bool m_gespeichert = true;
    bool m_fuellen = false;
};

// One page per series file of the working directory, value over time, with print and PDF.
class TFo_Ganglinie : public ReportWindowBase {
    Q_OBJECT
public:
    explicit TFo_Ganglinie(Prompt& prompt, QWidget* parent = nullptr);
    // Reads every "Ganglinie_*.txt" of the working directory again.
    void dateienLesen();
    const QStringList& dateien() const { return m_dateien; }
    const QList<ganglinie::Reihe>& reihen() const { return m_reihen; }

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    int pageCount() const override { return std::max<int>(1, int(m_reihen.size())); }

private:
    Prompt& m_prompt;
    QStringList m_dateien;
    QList<ganglinie::Reihe> m_reihen;
};

// "Ganglinien eingeben" for a parameter of the day list.
void Ganglinien_eingeben(Arbeitsstand& stand, int index, QWidget* parent);
// "Ganglinie": the program of [Programm] Ganglinie-Pfad; the default opens the viewer.
void StartGanglinie(Arbeitsstand& stand, QWidget* parent);
