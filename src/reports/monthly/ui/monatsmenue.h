#pragma once
// Hooks the monthly report into the main window: the button "Monatsbericht" and the menu items
// "Berichte / Monatsbericht / Einzelner Monat" and "… / Tabelle".
class Hauptfenster;

void Monatsbericht_anschliessen(Hauptfenster& w);
