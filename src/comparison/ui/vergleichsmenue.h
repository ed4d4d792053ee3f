#pragma once
// Connects the main window's menu items of the performance comparison of neighbouring plants.
class Hauptfenster;

void Vergleich_anschliessen(Hauptfenster& w);
