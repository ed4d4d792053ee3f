#pragma once
// Connects the main window's menu items of the performance comparison and the state
// self-monitoring reports.
class Arbeitsstand;
class TForm1Layout;

void vergleichUndEigenkontrolleAnschliessen(TForm1Layout& w, Arbeitsstand& stand);
