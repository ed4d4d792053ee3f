#pragma once
// The side editors hung into the main window: the button "Bemerkung" and the menu items of the
// AQS values, the quick-entry grid, the hydrograph values and the yearly remarks overview.
class Hauptfenster;

void Editoren_anschliessen(Hauptfenster& w);
