#pragma once
// The page "Auswahl" of the main window: which parameters reports, graphics and exports use.
#include "session/auswahl.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class AuswahlSeite : public QWidget {
    Q_OBJECT
public:
    // Fills `page` (the empty page container of the main window).
    AuswahlSeite(Auswahl& auswahl, QWidget* page);

    // Opens the graphic settings dialog; set by the main window's hookup.
    Auswahl::GraphicDialog grafikDialog;

    Auswahl::Art art() const;
    // After a catalogue load (which fetched the name lists): the parameter names in day-list
    // order into both lists, the kind back to "Berichte", the report marks applied and the
    // choice list filled.
    void setParameter(const QList<std::pair<int, QString>>& items);
    // Fetch the name lists and refill the combo box for the current kind.
    void neuLaden();
    // Marks/modes → list selection.
    void anwenden();

    QGroupBox* RgWahl = nullptr;
    QRadioButton* rbWahl[3] = {};
    QComboBox* CB_Auswahl = nullptr;
    QListWidget* LB_Auswahl = nullptr;
    QListWidget* lb_wahlgraf = nullptr;
    QPushButton* Bt_Speichern = nullptr;
    QPushButton* bt_Bearb = nullptr;
    QPushButton* bt_Loeschen = nullptr;
    QPushButton* bt_Umbenennen = nullptr;

    // The handlers, callable from tests as the controls call them.
    void RgWahlClick();
    void CB_AuswahlChange();
    void LB_AuswahlMouseUp();
    void lb_wahlgrafMouseUp();
    void Bt_SpeichernClick();
    void bt_bearbClick();
    // The stored selection shown in the combo box is deleted or renamed on the server.
    void bt_LoeschenClick();
    void bt_UmbenennenClick();

private:
    void fillCombo();
    // Deleting and renaming concern a stored selection, never a built-in choice.
    void knoepfe();
    void addName(const QString& name);
    static QList<int> selectedIndices(const QListWidget* list);

    Auswahl& m_auswahl;
    bool m_filling = false;
};
