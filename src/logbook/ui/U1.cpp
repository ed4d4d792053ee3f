/*
 * Builds the logbook main window's widgets, menus and mode label, and keeps them where features
 * can reach them later. The constructor runs buildLayout before buildMenus. buildMenus registers
 * every menu and item under its slash-joined caption path in m_menus and m_actions, so each parent
 * menu must be added before anything under it. Items and feature buttons start disabled.
 * connectItem and connectButton in the header enable them and set the "connected" property, which
 * setEditState reads so it only re-enables things that have a handler. markieren keeps a widget's
 * old palette in a dynamic property, and entmarkieren restores it from there.
 */
#include "logbook/ui/U1.h"
#include "model/ui/formpos.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// With enabled off, the default delegate paints the row. Otherwise the row is filled with the
// highlight or base colour and its text is drawn in one of two pens chosen by block number. An
// even k above zero gets block2; k = 0 (also a row without BlockRole data, since toInt gives 0)
// and odd k get block1. So k = 1, 2, 3 paint block1, block2, block1.
void MessnamDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!enabled) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    // The fill and text are all that is drawn, so the style's own item background and focus frame
    // do not appear.
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const int k = index.data(BlockRole).toInt();
    painter->setPen(k % 2 == 0 && k > 0 ? block2 : block1);
    painter->setFont(option.font);
    // The text starts 2 px in from the left edge and is centred vertically on one line.
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
}

namespace {

// The day list shows whole rows only: the strip a row cut in half would take stays empty below
// the last one (the list's height follows the window).
class GanzeZeilenListe : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The base handler runs first, so anpassen measures the viewport at its new height.
    void resizeEvent(QResizeEvent* e) override
    {
        QListWidget::resizeEvent(e);
        anpassen();
    }
    bool viewportEvent(QEvent* e) override
    {
        // The base result is passed on unchanged; the margin update only rides along on resize
        // events.
        const bool r = QListWidget::viewportEvent(e);
        // A scroll bar coming or going changes the viewport without resizing the list.
        if (e->type() == QEvent::Resize)
            anpassen();
        return r;
    }
    // The row height is only known once a row exists, because anpassen returns early on an empty
    // list; the first insert therefore triggers the first real adjustment.
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        QListWidget::rowsInserted(parent, start, end);
        anpassen();
    }
    // A new font or style changes the row height, so the leftover strip is worked out again.
    void changeEvent(QEvent* e) override
    {
        QListWidget::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            anpassen();
    }

private:
    // Reserves the strip left below the last whole row as a bottom viewport margin. The current
    // margin already shrinks the viewport, so m_rest is added back to get the full height.
    // Example: full height 100, row 16. (100 + 0) % 16 = 4 sets a margin of 4 and the viewport
    // becomes 96. The next call gives (96 + 4) % 16 = 4, equal to m_rest, and stops. Only row 0 is
    // measured, which holds because the list uses uniform item sizes.
    void anpassen()
    {
        const int zeile = count() > 0 ? sizeHintForRow(0) : 0;
        // With no rows, or a row height of zero, there is nothing to divide by, and the margin
        // keeps its previous value.
        if (zeile <= 0)
            return;
        const int rest = (viewport()->height() + m_rest) % zeile;
        // Returning when nothing changed also ends the chain: setting the margin resizes the
        // viewport, which calls anpassen again through viewportEvent.
        if (rest == m_rest)
            return;
        m_rest = rest;
        setViewportMargins(0, 0, 0, rest);
    }
    // Bottom margin currently set, in pixels; always between 0 and one row height less one.
    int m_rest = 0;
};

} // namespace

// The layout comes first because buildLayout creates Panel_Modus and the buttons. The window is
// sized to 1024 × 766 before it is handed to anBildschirmAnpassen.
TForm1Layout::TForm1Layout(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("TAROLOG - Betriebstagebuch für Kläranlagen "));
    setFont(QFont(QStringLiteral("Arial"), 10));
    buildLayout();
    buildMenus();
    resize(1024, 766);
    anBildschirmAnpassen(this);
}

QString TForm1Layout::modusText(Modus m)
{
    // A Modus value outside the three cases gives an empty string.
    switch (m) {
    case Modus::Lesen: return QStringLiteral("Modus : Nur Lesen");
    case Modus::Aendern: return QStringLiteral("Modus : Ändern");
    case Modus::Neueingabe: return QStringLiteral("Modus : Neueingabe");
    }
    return QString();
}

QColor TForm1Layout::modusColor(Modus m)
{
    // A Modus value outside the three cases gives an invalid QColor.
    switch (m) {
    case Modus::Lesen: return QColor(Qt::green);
    case Modus::Aendern: return QColor(Qt::yellow);
    case Modus::Neueingabe: return QColor(Qt::red);
    }
    return QColor();
}

void TForm1Layout::setModusLabel(const QString& text, const QColor& color)
{
    // Each call replaces the label's whole style sheet; the colour goes in by its name, such as
    // "#00ff00" for green.
    Panel_Modus->setText(text);
    Panel_Modus->setStyleSheet(QStringLiteral("QLabel { background-color: %1; padding: 4px; font-weight: bold; }")
                                   .arg(color.name()));
}

// The object name lets findChild or object-name style rules reach the button.
static QPushButton* makeButton(const QString& text, QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Widget tree: scroll area, then the central widget with a vertical root layout holding the top
// bar (Panel4), the button bar (Panel3) and a body row. The body row holds the work column
// (Panel1) and the right column (calendar and buttons). It also fills m_knoepfe and sets the
// initial reading-mode label.
void TForm1Layout::buildLayout()
{
    // The work area scrolls when the window is smaller than it ("Laufleisten"): on a small screen
    // the window fits, and nothing is out of reach.
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("Laufleisten"));
    // The central widget follows the area's size while there is room; scroll bars appear only when
    // the window gets smaller than the content's minimum size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // A click on a button that takes no focus ("<", ">") or on a free spot would otherwise give
    // the focus to the area itself, away from the control the keyboard was working in.
    area->setFocusPolicy(Qt::NoFocus);
    auto* central = new QWidget(area);
    area->setWidget(central);
    setCentralWidget(area);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(4, 4, 4, 4);

    Panel4 = new QWidget(central);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // Background filling is on so a colour set in the panel's palette actually shows.
    Panel4->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(Panel4);
    lb_kwerk = new QLabel(QStringLiteral("Klärwerk"), Panel4);
    lb_kwerk->setObjectName(QStringLiteral("lb_kwerk"));
    QFont big = lb_kwerk->font();
    big.setPointSize(14);
    big.setBold(true);
    lb_kwerk->setFont(big);
    top->addWidget(lb_kwerk);
    root->addWidget(Panel4);

    Panel3 = new QWidget(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(Panel3);
    bt_Lesen = makeButton(QStringLiteral(" Lesen"), Panel3, QStringLiteral("bt_Lesen"));
    bt_Aendern = makeButton(QStringLiteral(" Ändern"), Panel3, QStringLiteral("bt_Aendern"));
    bt_Neueingabe = makeButton(QStringLiteral(" Neueingabe"), Panel3, QStringLiteral("bt_Neueingabe"));
    BitBt_Spei = makeButton(QStringLiteral(" Speichern"), Panel3, QStringLiteral("BitBt_Spei"));
    Label6 = new QLabel(Panel3);
    Label6->setObjectName(QStringLiteral("Label6"));
    btLL7 = makeButton(QStringLiteral("LL7"), Panel3, QStringLiteral("btLL7"));
    // btLL7 stays in the layout while hidden; it is still registered in m_knoepfe under
    // kKnopfJahresuebersicht.
    btLL7->setVisible(false);
    // The single "&" makes the next letter an Alt mnemonic, so Alt+M presses this button.
    bt_Monatsbericht = makeButton(QStringLiteral("  &Monatsbericht"), Panel3, QStringLiteral("bt_Monatsbericht"));
    bt_Jahresbericht = makeButton(QStringLiteral("  Jahresbericht"), Panel3, QStringLiteral("bt_Jahresbericht"));
    bt_Statistik = makeButton(QStringLiteral("  &Statistik"), Panel3, QStringLiteral("bt_Statistik"));
    bt_Tagesprotokoll = makeButton(QStringLiteral("  &Tagesprotokoll"), Panel3, QStringLiteral("bt_Tagesprotokoll"));
    for (QWidget* w : {static_cast<QWidget*>(bt_Lesen), static_cast<QWidget*>(bt_Aendern),
                       static_cast<QWidget*>(bt_Neueingabe), static_cast<QWidget*>(BitBt_Spei)})
        bar->addWidget(w);
    // The stretch pushes Label6, btLL7 and the report buttons to the right end of the bar.
    bar->addStretch();
    bar->addWidget(Label6);
    bar->addWidget(btLL7);
    for (QWidget* w : {static_cast<QWidget*>(bt_Monatsbericht), static_cast<QWidget*>(bt_Jahresbericht),
                       static_cast<QWidget*>(bt_Statistik), static_cast<QWidget*>(bt_Tagesprotokoll)})
        bar->addWidget(w);
    root->addWidget(Panel3);

    auto* body = new QHBoxLayout;
    // Stretch factor 1 gives all spare height to the body row, so the two bars keep their natural
    // height.
    root->addLayout(body, 1);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* work = new QVBoxLayout(Panel1);
    auto* plantRow = new QHBoxLayout;
    lb_Subanlage = new QComboBox(Panel1);
    lb_Subanlage->setObjectName(QStringLiteral("lb_Subanlage"));
    lb_Subanlage->setMinimumWidth(220);
    BarNet = new QProgressBar(Panel1);
    BarNet->setObjectName(QStringLiteral("BarNet"));
    // BarNet runs from 0 to 20, shows no percentage text and stays at most 12 px high; stretch 1
    // in the row lets it take the free width.
    BarNet->setRange(0, 20);
    BarNet->setValue(0);
    BarNet->setTextVisible(false);
    BarNet->setMaximumHeight(12);
    bt_Bemerkung = makeButton(QStringLiteral("Bemerkung"), Panel1, QStringLiteral("bt_Bemerkung"));
    Panel_Modus = new QLabel(Panel1);
    Panel_Modus->setObjectName(QStringLiteral("Panel_Modus"));
    Panel_Modus->setAlignment(Qt::AlignCenter);
    Panel_Modus->setMinimumWidth(200);
    xP = new QLabel(QStringLiteral("P"), Panel1);
    xP->setObjectName(QStringLiteral("xP"));
    xP->setVisible(false);
    plantRow->addWidget(lb_Subanlage);
    plantRow->addWidget(BarNet, 1);
    plantRow->addWidget(bt_Bemerkung);
    plantRow->addWidget(xP);
    plantRow->addWidget(Panel_Modus);
    work->addLayout(plantRow);

    TabbedNotebook1 = new QTabWidget(Panel1);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));

    // Panel5 has no parent here; addTab reparents it into the tab widget, as it does for
    // PageAuswahl and PageSystem.
    Panel5 = new QWidget;
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setAutoFillBackground(true);
    auto* page = new QGridLayout(Panel5);
    CB_Gruppe = new QComboBox(Panel5);
    CB_Gruppe->setObjectName(QStringLiteral("CB_Gruppe"));
    Panel_Gruppe = new QLabel(Panel5);
    Panel_Gruppe->setObjectName(QStringLiteral("Panel_Gruppe"));
    Panel_Index = new QLabel(Panel5);
    Panel_Index->setObjectName(QStringLiteral("Panel_Index"));
    Panel_Date = new QLabel(Panel5);
    Panel_Date->setObjectName(QStringLiteral("Panel_Date"));
    Panel_Satz = new QLabel(Panel5);
    Panel_Satz->setObjectName(QStringLiteral("Panel_Satz"));
    Messnam = new GanzeZeilenListe(Panel5);
    Messnam->setObjectName(QStringLiteral("Messnam"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    Messnam->setFont(mono);
    // Uniform sizes make row 0's height valid for every row, which is what
    // GanzeZeilenListe::anpassen relies on.
    Messnam->setUniformItemSizes(true);
    // The delegate is a child of the list and is deleted with it.
    MessnamPainter = new MessnamDelegate(Messnam);
    Messnam->setItemDelegate(MessnamPainter);
    T_Messwert = new QLineEdit(Panel5);
    T_Messwert->setObjectName(QStringLiteral("T_Messwert"));
    T_Messwert->setToolTip(QStringLiteral("<Esc>=Abbrechen,  <Entf>=Löschen  <Eingabe>=Übernehmen"));
    T_Messwert->setEnabled(false);
    // With a custom context menu policy the line edit shows no built-in edit menu on right click;
    // it emits customContextMenuRequested instead.
    T_Messwert->setContextMenuPolicy(Qt::CustomContextMenu);
    lb_Alias = new QListWidget(Panel5);
    lb_Alias->setObjectName(QStringLiteral("lb_Alias"));
    lb_Alias->setVisible(false);
    lb_Alias->setMaximumWidth(200);
    lbcnt = new QLabel(Panel5);
    lbcnt->setObjectName(QStringLiteral("lbcnt"));
    lbcnt->setVisible(false);

    // Grid rows: row 0 holds the group box and the group and index labels; row 1 holds the date
    // and the record label spanning two columns; row 2 holds the day list across columns 0–2 and
    // the entry column in column 3.
    page->addWidget(CB_Gruppe, 0, 0);
    page->addWidget(Panel_Gruppe, 0, 1);
    page->addWidget(Panel_Index, 0, 2);
    page->addWidget(Panel_Date, 1, 0);
    page->addWidget(Panel_Satz, 1, 1, 1, 2);
    page->addWidget(Messnam, 2, 0, 1, 3);
    auto* entry = new QVBoxLayout;
    entry->addWidget(new QLabel(QStringLiteral("Wert :"), Panel5));
    entry->addWidget(T_Messwert);
    entry->addWidget(lb_Alias, 1);
    entry->addStretch();
    entry->addWidget(lbcnt);
    page->addLayout(entry, 2, 3);
    // Column 0 and row 2 take the spare space, so the day list grows with the window.
    page->setColumnStretch(0, 2);
    page->setRowStretch(2, 1);

    PageAuswahl = new QWidget;
    PageAuswahl->setObjectName(QStringLiteral("PageAuswahl"));
    PageSystem = new QWidget;
    PageSystem->setObjectName(QStringLiteral("PageSystem"));
    TabbedNotebook1->addTab(Panel5, QStringLiteral("Messwerte"));
    TabbedNotebook1->addTab(PageAuswahl, QStringLiteral("Auswahl"));
    TabbedNotebook1->addTab(PageSystem, QStringLiteral("Systemparameter"));
    work->addWidget(TabbedNotebook1, 1);
    body->addWidget(Panel1, 1);

    auto* right = new QVBoxLayout;
    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    auto* cal = new QVBoxLayout(Panel2);
    Kalender = new QCalendarWidget(Panel2);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    // Rows of the calendar are labelled with ISO week numbers; the German locale gives German day
    // and month names.
    Kalender->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    Kalender->setLocale(QLocale(QLocale::German, QLocale::Germany));
    Kalender->setToolTip(QStringLiteral("Wählen Sie hier das Datum des Datensatzes"));
    auto* nav = new QHBoxLayout;
    SpeedButton1 = new QToolButton(Panel2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("<"));
    SpeedButton1->setToolTip(QStringLiteral("Vorheriger Tag"));
    SpeedButton2 = new QToolButton(Panel2);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral(">"));
    SpeedButton2->setToolTip(QStringLiteral("Nächster Tag"));
    nav->addWidget(SpeedButton1);
    nav->addStretch();
    nav->addWidget(SpeedButton2);
    cal->addWidget(Kalender);
    cal->addLayout(nav);
    right->addWidget(Panel2);
    bt_Einzelgrafik = makeButton(QStringLiteral("&Einzelwert-Grafik"), central, QStringLiteral("bt_Einzelgrafik"));
    bt_Multigrafik = makeButton(QStringLiteral("Multi-Grafik"), central, QStringLiteral("bt_Multigrafik"));
    bt_Beenden = makeButton(QStringLiteral("  Abmelden / Beenden"), central, QStringLiteral("bt_Beenden"));
    right->addWidget(bt_Einzelgrafik);
    right->addWidget(bt_Multigrafik);
    right->addStretch();
    right->addWidget(bt_Beenden);
    body->addLayout(right);

    // Buttons whose windows are not part of this build stay disabled until they are connected.
    for (QPushButton* b : {bt_Monatsbericht, bt_Jahresbericht, bt_Statistik, bt_Tagesprotokoll, bt_Bemerkung,
                           bt_Einzelgrafik, bt_Multigrafik, btLL7})
        b->setEnabled(false);

    // The window opens in reading mode, showing "Modus : Nur Lesen" on green.
    setModusLabel(modusText(Modus::Lesen), modusColor(Modus::Lesen));
    // Only the buttons listed here can be fetched by id through knopf(); bt_Lesen, bt_Aendern,
    // bt_Neueingabe, BitBt_Spei and bt_Beenden are reached through their members instead.
    m_knoepfe = {{Hauptfenster::kKnopfMonatsbericht, bt_Monatsbericht},
                 {Hauptfenster::kKnopfJahresbericht, bt_Jahresbericht},
                 {Hauptfenster::kKnopfJahresuebersicht, btLL7},
                 {Hauptfenster::kKnopfStatistik, bt_Statistik},
                 {Hauptfenster::kKnopfTagesprotokoll, bt_Tagesprotokoll},
                 {Hauptfenster::kKnopfEinzelgrafik, bt_Einzelgrafik},
                 {Hauptfenster::kKnopfMultigrafik, bt_Multigrafik},
                 {Hauptfenster::kKnopfBemerkung, bt_Bemerkung}};
    // Made at once: a status bar that appears with its first message pushes the whole work area
    // up under the mouse.
    statusBar()->setSizeGripEnabled(false);
}

QMenu* TForm1Layout::addMenu(const QString& parentPath, const QString& caption)
{
    // Example: parent "Einstellungen" and caption "Darstellung" give the key
    // "Einstellungen/Darstellung"; an empty parent gives just the caption.
    const QString path = parentPath.isEmpty() ? caption : parentPath + QLatin1Char('/') + caption;
    // A non-empty parent path must already be in m_menus, because the new submenu is added to the
    // menu found there. A repeated path overwrites the hash entry, but both menus stay on screen.
    QMenu* m = parentPath.isEmpty() ? menuBar()->addMenu(caption) : m_menus.value(parentPath)->addMenu(caption);
    m_menus.insert(path, m);
    return m;
}

// Uses the same key scheme as addMenu. An empty menuPath puts the action straight onto the menu
// bar. The menu for any other path must be registered first. built defaults to true, but every
// call in buildMenus passes false.
QAction* TForm1Layout::addItem(const QString& menuPath, const QString& caption, bool built)
{
    QAction* a;
    if (menuPath.isEmpty())
        a = menuBar()->addAction(caption);
    else
        a = m_menus.value(menuPath)->addAction(caption);
    // An item stays disabled until a handler is connected: nothing is offered that does not work.
    a->setEnabled(built);
    // Example key: "Tagebuch/Tagebuchdatei/Überprüfen". A second item with the same caption in the
    // same menu would replace the first in m_actions.
    m_actions.insert(menuPath.isEmpty() ? caption : menuPath + QLatin1Char('/') + caption, a);
    return a;
}

// Each addMenu comes before the items under its path, because addItem and addMenu look the parent
// up in m_menus. The pop-up menus are not on the menu bar, so their top entries are registered by
// hand under "Popup/…" and "PopupEingabe/…". "Popup/Neueingabe" goes into m_menus by hand so
// addItem can fill it.
void TForm1Layout::buildMenus()
{
    addMenu({}, QStringLiteral("Info"));
    addItem(QStringLiteral("Info"), QStringLiteral("Über die Autoren"), false);
    addItem(QStringLiteral("Info"), QStringLiteral("Was ist neu ?"), false);

    const QString tb = QStringLiteral("Tagebuch");
    addMenu({}, tb);
    for (const char* c : {"Lesen", "Ändern", "Neueingabe"})
        addItem(tb, QString::fromUtf8(c), false);
    addMenu(tb, QStringLiteral("Tagebuchdatei"));
    addItem(tb + QStringLiteral("/Tagebuchdatei"), QStringLiteral("Überprüfen"), false);
    addItem(tb + QStringLiteral("/Tagebuchdatei"), QStringLiteral("Neuberechnung"), false);
    for (const char* c : {"AQS-Werte eingeben", "Ganglinien eingeben", "Schnelleingabe", "Export (.TXT)",
                          "Import (.TXT)", "ONDAX-Daten neu abrufen", "Kanaldaten abrufen"})
        addItem(tb, QString::fromUtf8(c), false);

    const QString es = QStringLiteral("Einstellungen");
    addMenu({}, es);
    const QString gr = es + QStringLiteral("/Grundeinstellungen");
    addMenu(es, QStringLiteral("Grundeinstellungen"));
    for (const char* c : {"Passwort ändern", "Rechte Maustaste benutzen", "Fremdwasserberechnung",
                          "Größe der Bedieneroberfläche", "Beenden ohne Rückfrage"})
        addItem(gr, QString::fromUtf8(c), false);
    // These lookups use keys that addItem has just created, so action() finds them here.
    action(gr + QStringLiteral("/Rechte Maustaste benutzen"))->setCheckable(true);
    action(gr + QStringLiteral("/Beenden ohne Rückfrage"))->setCheckable(true);
    const QString da = es + QStringLiteral("/Darstellung");
    addMenu(es, QStringLiteral("Darstellung"));
    QAction* laufleisten = addItem(da, QStringLiteral("Laufleisten"), false);
    laufleisten->setCheckable(true);
    // "Laufleisten" starts checked, in step with the scroll area that buildLayout always creates.
    laufleisten->setChecked(true);
    addItem(da, QStringLiteral("Grafikhintergrund weiß"), false)->setCheckable(true);
    addMenu(da, QStringLiteral("Farbe"));
    for (const char* c : {"Formular", "Obere Leiste", "Mittlere Leiste", "Hauptfenster", "Klärwerk", "Schrift",
                          "Liste Block1", "Liste Block2"})
        addItem(da + QStringLiteral("/Farbe"), QString::fromUtf8(c), false);
    const QString ka = es + QStringLiteral("/KA-Parameter");
    addMenu(es, QStringLiteral("KA-Parameter"));
    addItem(ka, QStringLiteral("Fremdwasser / Ablaufwerte / Betriebsparameter"), false);
    addItem(ka, QStringLiteral("Interne variable Parameter"), false);
    const QString be = es + QStringLiteral("/Berichte");
    addMenu(es, QStringLiteral("Berichte"));
    // "&&" shows a literal ampersand; a single "&" would mark a mnemonic.
    addItem(be, QStringLiteral("Schriftart && Größe"), false);
    addItem(be, QStringLiteral("Monatsbericht"), false);
    addMenu(be, QStringLiteral("Summenhäufigkeit"));
    addItem(be + QStringLiteral("/Summenhäufigkeit"), QStringLiteral("Anzahl der Intervalle"), false);
    addItem(be + QStringLiteral("/Summenhäufigkeit"), QStringLiteral("Percentil 1"), false);
    addMenu(be, QStringLiteral("Eigenkontrollbericht"));
    addItem(be + QStringLiteral("/Eigenkontrollbericht"), QStringLiteral("Hessen"), false);
    addItem(be, QStringLiteral("Exportverzeichnis"), false);
    const QString ix = es + QStringLiteral("/Indizes einstellen");
    addMenu(es, QStringLiteral("Indizes einstellen"));
    addItem(ix, QStringLiteral("Messungen"), false);
    addItem(ix, QStringLiteral("Fracht, Zulauf && Wirkgrad"), false);
    addItem(es, QStringLiteral("Drucker"), false);
    const QString nw = es + QStringLiteral("/Netzwerk");
    addMenu(es, QStringLiteral("Netzwerk"));
    for (const char* c : {"Server-Adresse", "Server-Port", "Max. Wartezeit", "Server wechseln",
                          "Aktualisierung der Monatsdaten"})
        addItem(nw, QString::fromUtf8(c), false);

    const QString br = QStringLiteral("Berichte");
    addMenu({}, br);
    addItem(br, QStringLiteral("Tagesprotokoll"), false);
    addMenu(br, QStringLiteral("Monatsbericht"));
    addItem(br + QStringLiteral("/Monatsbericht"), QStringLiteral("Einzelner Monat"), false);
    addItem(br + QStringLiteral("/Monatsbericht"), QStringLiteral("Tabelle"), false);
    addItem(br, QStringLiteral("Jahresbericht"), false);
    addItem(br, QStringLiteral("Statistik"), false);
    addMenu(br, QStringLiteral("Leistungsvergleich KA-Nachbarschaften"));
    addItem(br + QStringLiteral("/Leistungsvergleich KA-Nachbarschaften"), QStringLiteral("Alte Version (nur Ausdruck)"), false);
    addItem(br + QStringLiteral("/Leistungsvergleich KA-Nachbarschaften"), QStringLiteral("Neue Version mit Voransicht"), false);
    for (const char* c : {"Jahresübersicht der Bemerkungen", "Eigenüberwachung Online", "Jahresbericht als Excel-Export",
                          "Percentil (Summenhäufigkeit)"})
        addItem(br, QString::fromUtf8(c), false);
    addMenu(br, QStringLiteral("Eigenkontrollverordnung"));
    for (const char* c : {"Hessen", "Rheinland-Pfalz", "Baden-Württemberg"})
        addItem(br + QStringLiteral("/Eigenkontrollverordnung"), QString::fromUtf8(c), false);

    const QString gf = QStringLiteral("Grafik");
    addMenu({}, gf);
    for (const char* c : {"Einzelwert-Grafik", "Multi-Grafik", "Ganglinie", "Percentil (Summenhäufigkeit)"})
        addItem(gf, QString::fromUtf8(c), false);

    addItem({}, QStringLiteral("Datensicherung"), false);
    addMenu({}, QStringLiteral("Vordrucke"));
    addItem(QStringLiteral("Vordrucke"), QStringLiteral("Tagesprotokoll"), false);
    addItem({}, QStringLiteral("Meldungen"), false);
    addItem({}, QStringLiteral("Hilfe"), false);

    // Parented to the window and never added to the menu bar; a feature has to pop it up itself.
    PopupFenster = new QMenu(this);
    for (const char* c : {"Lesen", "Ändern"}) {
        QAction* a = PopupFenster->addAction(QString::fromUtf8(c));
        a->setEnabled(false);
        m_actions.insert(QStringLiteral("Popup/") + QString::fromUtf8(c), a);
    }
    QMenu* neu = PopupFenster->addMenu(QStringLiteral("Neueingabe"));
    m_menus.insert(QStringLiteral("Popup/Neueingabe"), neu);
    // This works only because "Popup/Neueingabe" was put into m_menus just above.
    addItem(QStringLiteral("Popup/Neueingabe"), QStringLiteral("Tagesdaten"), false);
    addItem(QStringLiteral("Popup/Neueingabe"), QStringLiteral("Stundendaten"), false);
    for (const char* c : {"Einzelwert-Grafik", "Multi-Grafik", "Änderungsverlauf …", "Server wechseln"}) {
        QAction* a = PopupFenster->addAction(QString::fromUtf8(c));
        a->setEnabled(false);
        m_actions.insert(QStringLiteral("Popup/") + QString::fromUtf8(c), a);
    }
    PopupEingabe = new QMenu(this);
    QAction* schl = PopupEingabe->addAction(QStringLiteral("Schlüsselwerte anzeigen"));
    schl->setEnabled(false);
    m_actions.insert(QStringLiteral("PopupEingabe/Schlüsselwerte anzeigen"), schl);
}

void TForm1Layout::markieren(QWidget* w, QPalette::ColorRole rolle, const QColor& farbe)
{
    // A null widget or an invalid colour leaves the widget as it is.
    if (!w || !farbe.isValid())
        return;
    // The palette is saved on the first mark only, so marking again in another colour still
    // restores the unmarked look.
    if (!markiert(w))
        w->setProperty("vorMarkierung", QVariant::fromValue(w->palette()));
    // A disabled control keeps its greyed look.
    QPalette p = w->palette();
    p.setColor(QPalette::Active, rolle, farbe);
    p.setColor(QPalette::Inactive, rolle, farbe);
    w->setPalette(p);
}

void TForm1Layout::entmarkieren(QWidget* w)
{
    // An unmarked widget is left alone, so calling this twice is harmless.
    if (!markiert(w))
        return;
    w->setPalette(w->property("vorMarkierung").value<QPalette>());
    // Clearing the property is what makes markiert report false again.
    w->setProperty("vorMarkierung", QVariant());
}

bool TForm1Layout::markiert(const QWidget* w)
{
    // A null widget counts as unmarked.
    return w && w->property("vorMarkierung").isValid();
}

void TForm1Layout::setEditState(bool editing)
{
    // Only actions that have a handler are switched back on when editing ends; unconnected ones
    // stay disabled. An unknown path yields null and is skipped.
    for (const char* p : {"Tagebuch/Export (.TXT)", "Tagebuch/Import (.TXT)", "Tagebuch/Schnelleingabe", "Datensicherung"})
        if (QAction* a = action(QString::fromUtf8(p)); a && a->property("connected").toBool())
            a->setEnabled(!editing);
    // Whole menus are disabled during editing, including their unconnected items.
    for (const char* m : {"Einstellungen", "Tagebuch/Tagebuchdatei", "Berichte", "Grafik"})
        if (QMenu* menu = this->menu(QString::fromUtf8(m)))
            menu->setEnabled(!editing);
    // The plant selector is switched unconditionally, since no handler gates it.
    lb_Subanlage->setEnabled(!editing);
    for (QPushButton* b : {bt_Multigrafik, bt_Einzelgrafik, bt_Statistik, bt_Monatsbericht, bt_Jahresbericht,
                           bt_Tagesprotokoll})
        if (b->property("connected").toBool())
            b->setEnabled(!editing);
    // Saving is possible only while editing, the opposite of everything above.
    BitBt_Spei->setEnabled(editing);
}
