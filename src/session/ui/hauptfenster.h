#pragma once
// What a feature's menu may reach of the main window: its frame (menu items, buttons, pages), the
// working state, and the few services of the window itself. The program hands every feature this
// host when it connects the menus, so no feature needs to know the window that implements it.
#include "model/prompt.h"
#include "session/arbeitsstand.h"
#include "session/ui/U1.h"

#include <new>

class AuswahlSeite;
class TFo_Datum;
class TFo_SDat;

class Hauptfenster : public TForm1Layout, public Arbeitsstand {
public:
    using TForm1Layout::TForm1Layout;

    virtual Modus modus() const = 0;
    // Parameter index of the selected row of the day list; 0 when none.
    virtual int currentIndex() const = 0;
    virtual double screenScale() const = 0;
    // The period and start-date dialogs, set to the logbook range and the working date.
    virtual TFo_Datum* foDatum() = 0;
    virtual TFo_SDat* foSDat() = 0;
    // The page "Auswahl"; null until the settings are connected.
    virtual AuswahlSeite* auswahlSeite() = 0;
    // Whether graphics are drawn on white ("Erscheinung").
    virtual bool grafikWeiss() const = 0;
};

// A window that cannot be created is reported instead of taking the program down.
template <typename F>
void fensterZeigen(Prompt& prompt, F&& zeigen)
{
    try {
        zeigen();
    } catch (const std::bad_alloc&) {
        prompt.message(QStringLiteral("Kann das Fenster nicht erzeugen !\r\nBitte benachrichtigen Sie Venmarel Systems."),
                       QString(), Prompt::Icon::Critical);
    }
}
