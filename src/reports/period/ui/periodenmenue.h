#pragma once
// The main window's buttons "Statistik" and "Tagesprotokoll" and the forms menu "Vordrucke /
// Tagesprotokoll": period and date dialogs, evaluation, window.
#include "output/pdfoutput.h"
#include "model/dayrecord.h"
#include "model/helpers.h"

#include <QObject>
#include <functional>
#include <optional>

class Arbeitsstand;
class QDialog;
class Hauptfenster;

class PeriodenMenue : public QObject {
    Q_OBJECT
public:
    explicit PeriodenMenue(Hauptfenster& w);

    static PeriodenMenue* von(QObject* window);

    void StatistikClick();
    void M_Tagesprotokoll1Click();
    void VordruckClick();

    // The steps that wait for the operator; tests replace them.
    // The period dialog; nullopt = cancelled.
    std::function<std::optional<Zeitraum>()> zeitraumWaehlen;
    // The start-date dialog with its count of days; nullopt = cancelled.
    std::function<std::optional<std::pair<QDate, int>>()> startdatumWaehlen;
    // Shows a report window or dialog modally.
    std::function<void(QDialog&)> zeigen;
    // Prints `seiten` pages of the blank forms; the print dialog by default. Empty or the reason.
    std::function<QString(const PageRoutine& seite, int seiten, int fontSize)> formulareDrucken;

private:
    Hauptfenster& m_w;
    Arbeitsstand& m_stand;
};

PeriodenMenue* Perioden_anschliessen(Hauptfenster& w);
