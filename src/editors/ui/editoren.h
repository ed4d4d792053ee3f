#pragma once
// The side editors hung into the main window: the button "Bemerkung" and the menu items of the
// AQS values, the quick-entry grid, the hydrograph values and the yearly remarks overview.
class TForm1;

void Editoren_anschliessen(TForm1& w);
