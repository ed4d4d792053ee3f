#pragma once
// Connects the main window's menu items of the state self-monitoring reports.
class Hauptfenster;

void Eigenkontrolle_anschliessen(Hauptfenster& w);
