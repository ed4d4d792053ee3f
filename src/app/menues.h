#pragma once
// The workstation's composition: every feature hooks its menu items and buttons into the main
// window here, so the window itself knows none of them. Throws UnbekannterMenuepunkt when a
// feature names an item or button the window does not have; the window then does not start.
class Hauptfenster;

void menuesAnschliessen(Hauptfenster& w);
