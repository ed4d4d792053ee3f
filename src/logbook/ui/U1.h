#pragma once
// The logbook window "TAROLOG - Betriebstagebuch für Kläranlagen ": layout, menus, modes.
#include <QAction>
#include "output/pagewriter.h"
#include "session/ui/hauptfenster.h"

#include <QColor>
#include <QPalette>
#include <QPushButton>
#include <QHash>
#include <QMainWindow>
#include <QStyledItemDelegate>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;
class QWidget;


// Draws the rows of the day list in two alternating colours, one per group block.
class MessnamDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Item data role holding the row's block number k (its group's place in the group order).
    static constexpr int BlockRole = Qt::UserRole + 1;
    QColor block1 = colorFromRef(33023);
    QColor block2 = colorFromRef(0x800000);
    bool enabled = true;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TForm1Layout : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1Layout(QWidget* parent = nullptr);

    // Menu items by their caption path, e.g. "Tagebuch/Lesen" or "Einstellungen/Netzwerk/Server-Port".
    QAction* action(const QString& path) const { return m_actions.value(path); }
    QMenu* menu(const QString& path) const { return m_menus.value(path); }
    QStringList actionPaths() const { return m_actions.keys(); }
    // The buttons a feature may connect, by their ids (Hauptfenster::kKnopf…).
    QPushButton* knopf(const QString& id) const { return m_knoepfe.value(id); }
    QStringList knopfIds() const { return m_knoepfe.keys(); }

    // Mode label text and colour: "Modus : Nur Lesen" green, "Modus : Ändern" yellow,
    // "Modus : Neueingabe" red, "Modus : GESPERRT" blue.
    void setModusLabel(const QString& text, const QColor& color);
    static QString modusText(Modus m);
    static QColor modusColor(Modus m);
    // Everything that must not be used while a day is being edited.
    void setEditState(bool editing);
    // Shows where the input is by a colour of the area's palette (a style sheet would polish its
    // controls anew, and their sizes would shift under the mouse); unmarking gives back the
    // colour it had before.
    static void markieren(QWidget* w, QPalette::ColorRole rolle, const QColor& farbe);
    static void entmarkieren(QWidget* w);
    static bool markiert(const QWidget* w);

    // Enables a menu item and connects its handler; items never connected stay disabled. A path
    // the menus do not have throws UnbekannterMenuepunkt: a renamed item must not go dead unseen.
    template <typename F>
    QAction* connectItem(const QString& path, F&& handler)
    {
        QAction* a = action(path);
        if (!a)
            throw UnbekannterMenuepunkt(path);
        a->setEnabled(true);
        a->setProperty("connected", true);
        connect(a, &QAction::triggered, this, std::forward<F>(handler));
        return a;
    }
    template <typename F>
    void connectButton(QPushButton* b, F&& handler)
    {
        b->setEnabled(true);
        b->setProperty("connected", true);
        connect(b, &QPushButton::clicked, this, std::forward<F>(handler));
    }

    // --- top bar and button bar ---
    QWidget* Panel4;
    QLabel* lb_kwerk;
    QWidget* Panel3;
    QPushButton* bt_Lesen;
    QPushButton* bt_Aendern;
    QPushButton* bt_Neueingabe;
    QPushButton* BitBt_Spei;
    QLabel* Label6;
    QPushButton* btLL7;
    QPushButton* bt_Monatsbericht;
    QPushButton* bt_Jahresbericht;
    QPushButton* bt_Statistik;
    QPushButton* bt_Tagesprotokoll;
    // --- work area ---
    QWidget* Panel1;
    QComboBox* lb_Subanlage;
    QProgressBar* BarNet;
    QPushButton* bt_Bemerkung;
    QLabel* Panel_Modus;
    QLabel* xP;
    QTabWidget* TabbedNotebook1;
    QWidget* Panel5;     // page "Messwerte"
    QListWidget* Messnam;
    MessnamDelegate* MessnamPainter;
    QComboBox* CB_Gruppe;
    QLabel* Panel_Gruppe;
    QLabel* Panel_Index;
    QLabel* Panel_Date;
    QLabel* Panel_Satz;
    QLineEdit* T_Messwert;
    QListWidget* lb_Alias;
    QLabel* lbcnt;
    QWidget* PageAuswahl;
    QWidget* PageSystem;
    // --- right column ---
    QWidget* Panel2;
    QCalendarWidget* Kalender;
    QToolButton* SpeedButton1; // "<"
    QToolButton* SpeedButton2; // ">"
    QPushButton* bt_Einzelgrafik;
    QPushButton* bt_Multigrafik;
    QPushButton* bt_Beenden;
    // --- pop-up menus ---
    QMenu* PopupFenster;
    QMenu* PopupEingabe;

protected:
    QAction* addItem(const QString& menuPath, const QString& caption, bool built = true);
    QMenu* addMenu(const QString& parentPath, const QString& caption);

private:
    void buildLayout();
    void buildMenus();
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QPushButton*> m_knoepfe;
};
