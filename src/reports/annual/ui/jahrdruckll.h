#pragma once
// "Jahresübersicht drucken": the annual overview through the report engine with a project the
// user can adapt ("Jahresüberblick.lst", and "Jahresüberblick_{year}.lst" for one year).
#include "reports/annual/jparm.h"
#include "model/yearstatistics.h"

#include <QDialog>
#include <optional>

class Arbeitsstand;
class QPushButton;
class ReportEngine;
struct ReportValue;

class TFo_JahrDruckLL : public QDialog {
    Q_OBJECT
public:
    // engine: the program's engine; tests hand in their own.
    TFo_JahrDruckLL(Arbeitsstand& stand, ReportEngine& engine, QWidget* parent = nullptr);

    void setJahr(int jahr) { m_jahr = jahr; }
    // "Seitenzahl": the pages the printed annual report of these columns has.
    int seitenzahl() const { return m_seitenzahl; }

    // Fetches the year's record and the column list; "Drucken" is enabled when both are there.
    void laden();
    void drucken();
    void anpassen();

    QPushButton* btDrucken = nullptr;
    QPushButton* btAnpassen = nullptr;

    // The project "Drucken" proposes: the one the designer saved last ([Jahresüberblick] Projekt
    // in TAROLOG.INI) while that file exists, else "Jahresüberblick.lst".
    QString druckProjekt() const;

    // The variables as the engine gets them.
    QList<std::pair<QString, QString>> variablen() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void defineVariables(int job);
    void defineRow(int job, const AnnualColumnDef& c);

    Arbeitsstand& m_stand;
    ReportEngine& m_engine;
    int m_jahr = 0;
    int m_seitenzahl = 1;
    std::optional<YearStatistics> m_statistik;
    QVector<AnnualColumnDef> m_spalten;
};
