#pragma once
// The annual report's entries in the main window: "Jahresbericht" (button and menu item),
// "Jahresbericht als Excel-Export" and the annual overview button btLL7.
class Hauptfenster;
class Arbeitsstand;
class QWidget;

void Jahresbericht_anschliessen(Hauptfenster& w);

namespace jahresbericht {
// The runs behind the entries, for the main window and for tests: preparation, the window,
// storing the year afterwards when that is allowed.
void berichtOeffnen(Arbeitsstand& stand, QWidget* parent);
void exportOeffnen(Arbeitsstand& stand, QWidget* parent);
void uebersichtOeffnen(Arbeitsstand& stand, QWidget* parent);
} // namespace jahresbericht
