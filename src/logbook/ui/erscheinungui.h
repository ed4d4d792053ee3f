#pragma once
// Applies the appearance settings to the main window and serves the menu items under
// "Einstellungen" → "Darstellung" and "Größe der Bedieneroberfläche".
#include "logbook/erscheinung.h"

#include <QColor>
#include <QObject>
#include <functional>

class IniFile;
class Prompt;
class TForm1Layout;

// A stored colour as the window shows it; system colours (negative values) give an invalid
// colour, which leaves the area in the style's own colour.
QColor gespeicherteFarbe(int tcolor);

// Scales a whole window by `faktor`: its font, the fonts its controls set for themselves (the day
// list, the plant bar) and the pixel sizes given to named controls.
void fensterSkalieren(QWidget& w, double faktor);

// Font, size and colours of Init_Vars_3 applied to the window; the screen factor is shown in
// `scaleLabel` when given.
void Erscheinung_anwenden(TForm1Layout& w, const Erscheinung& e, int screenWidth);

class ErscheinungMenue : public QObject {
    Q_OBJECT
public:
    // The colour dialog: starts with a colour, returns the dialog's colour at closing and
    // whether it was confirmed.
    struct Farbwahl {
        QColor color;
        bool accepted = false;
    };
    using FarbDialog = std::function<Farbwahl(const QColor& initial, const QString& title)>;

    ErscheinungMenue(TForm1Layout& w, IniFile& tarolog, Prompt& prompt, QObject* parent = nullptr);
    // Connects and enables the items.
    void anschliessen();

    FarbDialog farbDialog; // the platform's colour dialog unless a test injects one
    // Called when "Grafikhintergrund weiß" changes (report windows read it).
    std::function<void(bool)> grafikWeissGeaendert;
    // Called after a colour item wrote its key (section, key, stored colour value).
    std::function<void(const QString&, const QString&, int)> farbeGeaendert;
    bool grafikWeiss() const { return m_weiss; }
    QColor highlight() const { return m_highlight; }
    void setHighlight(const QColor& c) { m_highlight = c; }

    // The menu items, callable by caption ("Formular", …, "Liste Block2").
    void farbe(const QString& item);
    void Laufleisten1Click();
    void GrafikWeissClick();

private:
    TForm1Layout& m_w;
    IniFile& m_ini;
    Prompt& m_prompt;
    bool m_weiss = false;
    QColor m_highlight;
};
