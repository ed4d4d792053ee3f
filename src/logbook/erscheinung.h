#pragma once
// Appearance of the main window as TAROLOG.INI keeps it: font, overall size, colours of the
// window areas, the screen scale factor; and the export directory choice of the settings menu.
#include <QSize>
#include <QString>

class IniFile;
class Prompt;

struct Erscheinung {
    QString skalierung = QStringLiteral("Keine");
    QString schriftart = QStringLiteral("Arial");
    int schriftgroesse = 14;
    int formprozent = 100;
    bool warnungen = true;
    // Colours as stored (0x00BBGGRR, or a negative system colour).
    int farbe = 0, farbeP4 = 0, farbeP3 = 0, farbeKal = 0, farbeP5 = 0, farbeLabel = 0, farbeSchrift = 0;
    bool verkleinert = false; // first start reduced the window to 80 %
    double screenScale = 1.0;
    int listboxZeilen = 15;   // the stored row count + 1
};

// Reads [Programm] and [Hauptform], reduces the first start on a small screen (writes
// Formprozent 80 and shows the notice), takes Skalierung as screen factor on screens other than
// 1024 pixels wide, and stores ListboxZeilen 14 when missing or 0.
Erscheinung Init_Vars_3(IniFile& tarolog, bool firstStart, int screenWidth, double screenScale, Prompt& prompt);

// Window size after scaling by Formprozent; on a screen exactly 1024 pixels wide the scaled size
// is rounded down to tens and widened by 30 pixels.
QSize skalierteGroesse(QSize size, int formprozent, int screenWidth);

// "Größe der Bedieneroberfläche": asks for the new percentage (repeats on a text that is no
// whole number), stores it and shows the restart notice. False when cancelled.
bool Groesse1Click(IniFile& tarolog, Prompt& prompt);

// "Exportverzeichnis": asks for another export folder. `current` is the folder in use and is
// replaced by the answer even when it cannot be created (then only for this run).
bool Exportverzeichnis_waehlen(IniFile& tarolog, QString& current, Prompt& prompt);
