#pragma once
// What a feature's menu may reach of the main window: the working state, a few facts about what
// the window shows, and the stable ids under which a feature hangs its actions into the window's
// menus and buttons. The window's own widgets stay the window's: a feature that needs more than
// this asks for a call here instead of reaching into the layout.
#include "model/prompt.h"
#include "session/arbeitsstand.h"
#include "session/auswahl.h"

#include <QString>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

class QWidget;
class TFo_Datum;
class TFo_SDat;

enum class Modus { Lesen, Aendern, Neueingabe };

// A feature hangs an action under an id the main window does not have (a menu item renamed or
// gone, a button never built): a fault of the program's composition, reported at start.
class UnbekannterMenuepunkt : public std::logic_error {
public:
    explicit UnbekannterMenuepunkt(const QString& id)
        : std::logic_error(QStringLiteral("Der Menüpunkt „%1“ fehlt im Hauptfenster.").arg(id).toStdString()), m_id(id)
    {
    }
    const QString& id() const { return m_id; }

private:
    QString m_id;
};

class Hauptfenster {
public:
    // Ids of the main window's buttons; a menu item's id is its caption path ("Berichte/Statistik",
    // "Popup/Multi-Grafik" for the day list's pop-up menu).
    static inline const QString kKnopfMonatsbericht = QStringLiteral("Knopf/Monatsbericht");
    static inline const QString kKnopfJahresbericht = QStringLiteral("Knopf/Jahresbericht");
    static inline const QString kKnopfJahresuebersicht = QStringLiteral("Knopf/Jahresübersicht");
    static inline const QString kKnopfStatistik = QStringLiteral("Knopf/Statistik");
    static inline const QString kKnopfTagesprotokoll = QStringLiteral("Knopf/Tagesprotokoll");
    static inline const QString kKnopfEinzelgrafik = QStringLiteral("Knopf/Einzelgrafik");
    static inline const QString kKnopfMultigrafik = QStringLiteral("Knopf/Multigrafik");
    static inline const QString kKnopfBemerkung = QStringLiteral("Knopf/Bemerkung");

    // What the page "Auswahl" shows while it is the window's current page.
    struct AuswahlAnzeige {
        Auswahl::Art art = Auswahl::Art::Berichte;
        // Whether a parameter is marked in the list of graphic curves.
        bool grafikMarkiert = false;
    };

    virtual ~Hauptfenster() = default;

    // Enables the menu item or button `id` and runs `handler` when it is chosen. Throws
    // UnbekannterMenuepunkt when the window has no such item.
    virtual void anschliessen(const QString& id, std::function<void()> handler) = 0;

    virtual Arbeitsstand& stand() = 0;
    // The parent of a feature's windows and of its menu object.
    virtual QWidget* fenster() = 0;
    // The plant chosen in the window's plant box.
    virtual QString anlagenName() const = 0;
    virtual Modus modus() const = 0;
    // Parameter index of the selected row of the day list; 0 when none.
    virtual int currentIndex() const = 0;
    virtual double screenScale() const = 0;
    // Whether graphics are drawn on white ("Erscheinung").
    virtual bool grafikWeiss() const = 0;
    // The period and start-date dialogs, set to the logbook range and the working date.
    virtual TFo_Datum* foDatum() = 0;
    virtual TFo_SDat* foSDat() = 0;

    // nullopt while another page than "Auswahl" is shown.
    virtual std::optional<AuswahlAnzeige> auswahlGezeigt() const = 0;
    // Brings the page "Auswahl" to the front with `art` chosen and its lists fetched anew.
    virtual void auswahlZeigen(Auswahl::Art art) = 0;
    // Whether the page with the day list is shown.
    virtual bool tageslisteGezeigt() const = 0;
    // Gives the day list the keyboard focus when its page is shown (after a window closed).
    virtual void tageslisteFokussieren() = 0;
    // The text of the window's date panel.
    virtual void datumstextSetzen(const QString& text) = 0;
    // The dialog the page "Auswahl" opens to edit the graphic settings of a group.
    virtual void grafikDialogSetzen(Auswahl::GraphicDialog dialog) = 0;
    // The day the window shows as it stands, typed values included, and its record number.
    virtual const DayRecord& tagesdaten() const = 0;
    virtual qint64 satznummer() const = 0;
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
