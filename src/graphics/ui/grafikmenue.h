#pragma once
// "Einzelwert-Grafik" and "Multi-Grafik" of the main window (buttons, the menu "Grafik" and the
// day list's pop-up menu), connected to their windows.
#include "session/auswahl.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class Hauptfenster;
class ParameterCatalogue;
class Prompt;
class QWidget;
class TFo_JGraf;
class TFo_Multigrafik;

class GrafikMenue : public QObject {
    Q_OBJECT
public:
    explicit GrafikMenue(Hauptfenster& w);

    // The curves for the current state of the main window, or nullopt after the refusal message.
    std::optional<QList<int>> einzelKurven() const;
    std::optional<QList<int>> multiKurven() const;

    void Einzelgrafik();
    void MultiGrafik();

    // The windows (made on first use); tests drive them while open.
    TFo_JGraf* jgraf() const { return m_jgraf; }
    TFo_Multigrafik* multigrafik() const { return m_multi; }

    static GrafikMenue* von(QObject* window);

private:
    bool auswahlGrafik() const;
    Hauptfenster& m_w;
    TFo_JGraf* m_jgraf = nullptr;
    TFo_Multigrafik* m_multi = nullptr;
};

// The graphic settings dialog the page "Auswahl" opens for a group of parameters; the dialog
// (a child of `parent`) edits the plant's graphic selection in place.
Auswahl::GraphicDialog grafikDialog(Auswahl& auswahl, const ParameterCatalogue& katalog, Prompt& prompt, QWidget* parent);
GrafikMenue* Grafik_anschliessen(Hauptfenster& w);
