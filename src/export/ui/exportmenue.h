#pragma once
// "Tagebuch / Export (.TXT)" of the main window: the values selected on the page "Auswahl"
// (kind "Export") over a period the operator chooses, written by the export dialog.
#include "model/helpers.h"

#include <QObject>
#include <functional>
#include <optional>

class Hauptfenster;
class QDialog;

class ExportMenue : public QObject {
    Q_OBJECT
public:
    explicit ExportMenue(Hauptfenster& w);

    static ExportMenue* von(QObject* window);

    void Export1Click();

    // The steps that wait for the operator; tests replace them.
    // The period dialog; nullopt = cancelled.
    std::function<std::optional<Zeitraum>()> zeitraumWaehlen;
    // Shows the export dialog modally.
    std::function<void(QDialog&)> zeigen;

private:
    Hauptfenster& m_w;
};

ExportMenue* Export_anschliessen(Hauptfenster& w);
