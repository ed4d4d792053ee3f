#pragma once
// The workstation's composition: every feature hooks its menu items and buttons into the main
// window here, so the window itself knows none of them.
class Hauptfenster;

void menuesAnschliessen(Hauptfenster& w);
