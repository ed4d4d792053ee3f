/*
 * Shows one month of day values for all parameters as an editable grid and passes each edit to the
 * Schnelleingabe in m_logik, which holds the rows, reads and saves months and decides whether
 * closing is allowed. tabelleFuellen rebuilds the whole grid from m_logik after construction and
 * after each month change. m_fuellen mutes itemChanged during the rebuild, so only user edits
 * reach setzeZelle. Row 0 carries the day numbers and columns 0 to 2 the number, name and unit;
 * FesteKoepfeTabelle keeps them in view while scrolling.
 */
#include "editors/ui/qgri.h"
#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "serverlink/serverlink.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Leading columns (number, name, unit) that stay in place; day t sits in column kFesteSpalten + t
// - 1.
constexpr int kFesteSpalten = 3;

// The grid with row 0 and the first three columns fixed in place: scrolled to day 25, a cell
// must still show which parameter and which day it belongs to. Three views of the same model lie
// over the scrolled one (the day row, the name columns and their corner); they follow its
// scrolling and its column widths and never take the focus.
class FesteKoepfeTabelle : public QTableWidget {
public:
    explicit FesteKoepfeTabelle(QWidget* parent) : QTableWidget(parent)
    {
        setHorizontalScrollMode(ScrollPerPixel);
        setVerticalScrollMode(ScrollPerPixel);
        m_kopf = neueAuflage();
        m_spalten = neueAuflage();
        m_ecke = neueAuflage();
        // The grid's horizontal bar drives the day row and its vertical bar drives the name
        // columns; the corner is never scrolled.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_kopf->horizontalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_spalten->verticalScrollBar(), &QScrollBar::setValue);
        // The wheel over the name columns scrolls the grid.
        connect(m_spalten->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        // The back links make no loop: QScrollBar::setValue emits valueChanged only when the value
        // actually changes.
        connect(m_kopf->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar(), &QScrollBar::setValue);
        // Column widths and row heights belong to each view, not to the shared model, so they are
        // copied whenever a section is resized or rows or columns arrive.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) { abgleichen(); });
        connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) { abgleichen(); });
        auto* m = model();
        connect(m, &QAbstractItemModel::columnsInserted, this, &FesteKoepfeTabelle::abgleichen);
        connect(m, &QAbstractItemModel::rowsInserted, this, &FesteKoepfeTabelle::abgleichen);
        connect(m, &QAbstractItemModel::modelReset, this, &FesteKoepfeTabelle::abgleichen);
    }

    // The model goes with the base class, after this part of the object: its reset must not
    // reach abgleichen then.
    ~FesteKoepfeTabelle() override { disconnect(model(), nullptr, this, nullptr); }

    // Width covered by the fixed columns, counting fewer than three when the table has fewer
    // columns.
    int festeBreite() const
    {
        int b = 0;
        for (int c = 0; c < std::min(kFesteSpalten, columnCount()); ++c)
            b += columnWidth(c);
        return b;
    }
    int festeHoehe() const { return rowCount() > 0 ? rowHeight(0) : 0; }

    // Copies every column width and row height to all three overlays, then repositions them.
    void abgleichen()
    {
        for (QTableView* v : {m_kopf, m_spalten, m_ecke}) {
            for (int c = 0; c < columnCount(); ++c)
                v->setColumnWidth(c, columnWidth(c));
            for (int r = 0; r < rowCount(); ++r)
                v->setRowHeight(r, rowHeight(r));
        }
        lagen();
    }

    // The base scrollTo treats the whole viewport as free. Example: a day cell whose left edge
    // lands at x 40 with festeBreite 300 moves the bar by 40 - 300 = -260, so the cell starts just
    // right of the fixed columns.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        QTableWidget::scrollTo(index, hint);
        if (!index.isValid())
            return;
        // A cell must not end up under the fixed row or columns.
        const QRect r = visualRect(index);
        // Cells of the fixed columns or of row 0 are exempt, because the overlays always show
        // them.
        if (index.column() >= kFesteSpalten && r.left() < festeBreite())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + r.left() - festeBreite());
        if (index.row() >= 1 && r.top() < festeHoehe())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - festeHoehe());
    }

protected:
    // Repositions the overlays after the base class has laid out the viewport and headers.
    void updateGeometries() override
    {
        QTableWidget::updateGeometries();
        lagen();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QTableWidget::resizeEvent(e);
        lagen();
    }

private:
    // Creates an overlay on the grid's model, so it shows the same cells. It takes no focus, edits
    // or selections, has no headers or visible scroll bars, and is moved only by setting its bars'
    // values.
    QTableView* neueAuflage()
    {
        auto* v = new QTableView(this);
        v->setModel(model());
        v->setFocusPolicy(Qt::NoFocus);
        v->setEditTriggers(NoEditTriggers);
        v->setSelectionMode(NoSelection);
        v->horizontalHeader()->hide();
        v->verticalHeader()->hide();
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setHorizontalScrollMode(ScrollPerPixel);
        v->setVerticalScrollMode(ScrollPerPixel);
        v->setFrameShape(QFrame::NoFrame);
        v->setAutoScroll(false);
        v->show();
        return v;
    }

    void lagen()
    {
        // m_ecke is created last in the constructor; while it is null, not all three overlays
        // exist and nothing is positioned.
        if (!m_ecke)
            return;
        const QRect vp = viewport()->geometry();
        // Clamped to the viewport, so on a small window an overlay never reaches past it.
        const int b = std::min(festeBreite(), vp.width());
        const int h = std::min(festeHoehe(), vp.height());
        // The day row spans the full width, the name columns the full height, and the corner
        // covers their overlap.
        m_kopf->setGeometry(vp.x(), vp.y(), vp.width(), h);
        m_spalten->setGeometry(vp.x(), vp.y(), b, vp.height());
        m_ecke->setGeometry(vp.x(), vp.y(), b, h);
        // A geometry change can change an overlay's scroll range and clip its value, so the grid's
        // values are copied again.
        m_kopf->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        m_spalten->verticalScrollBar()->setValue(verticalScrollBar()->value());
        // This raise order leaves the corner above both other overlays.
        m_kopf->raise();
        m_spalten->raise();
        m_ecke->raise();
    }

    QTableView* m_kopf = nullptr;
    QTableView* m_spalten = nullptr;
    QTableView* m_ecke = nullptr;
};
} // namespace

TFo_QGrid::TFo_QGrid(Arbeitsstand& stand, const QDate& tag, QWidget* parent)
    : QDialog(parent), m_logik(stand.link(), stand.katalog(), stand.formeln(), stand.prompt())
{
    setObjectName(QStringLiteral("TFo_QGrid"));
    setWindowTitle(QStringLiteral(" Schnelleingabe als Tabelle"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    setFont(f);
    auto* oben = new QHBoxLayout;
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(QStringLiteral("<"));
    SpeedButton3->setToolTip(QStringLiteral("Vorheriger Monat"));
    Label1 = new QLabel(this);
    Label1->setMinimumWidth(160);
    Label1->setAlignment(Qt::AlignCenter);
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText(QStringLiteral(">"));
    SpeedButton4->setToolTip(QStringLiteral("Nächster Monat"));
    auto* label2 = new QLabel(QStringLiteral("Löschen = X"), this);
    BitBtnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Zurück"), this);
    // Without auto-default, Enter in the grid does not press Save or Back.
    BitBtnSpeichern->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    oben->addWidget(SpeedButton3);
    oben->addWidget(Label1);
    oben->addWidget(SpeedButton4);
    oben->addSpacing(20);
    oben->addWidget(label2);
    oben->addStretch();
    oben->addWidget(BitBtnSpeichern);
    oben->addWidget(BitBtn2);
    QGrid = new FesteKoepfeTabelle(this);
    QGrid->setObjectName(QStringLiteral("QGrid"));
    // The table scrolls: its minimum leaves room for the buttons on an 800-pixel screen.
    QGrid->setMinimumSize(600, 300);
    QGrid->verticalHeader()->hide();
    QGrid->horizontalHeader()->hide();
    QGrid->verticalHeader()->setDefaultSectionSize(22);
    QGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(oben);
    lay->addWidget(QGrid, 1);
    resize(1000, 560);
    anBildschirmAnpassen(this);

    connect(SpeedButton3, &QToolButton::clicked, this, &TFo_QGrid::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFo_QGrid::SpeedButton4Click);
    connect(BitBtnSpeichern, &QPushButton::clicked, this, &TFo_QGrid::BitBtnSpeichernClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFo_QGrid::BitBtn2Click);
    connect(QGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (m_fuellen)
            return;
        // Grid row 1 is logic row 0 and grid column kFesteSpalten is day 1, so cell (1, 3) becomes
        // setzeZelle(0, 1, text).
        m_logik.setzeZelle(it->row() - 1, it->column() - kFesteSpalten + 1, it->text());
    });

    // The rows must exist before a month is read into them, and the grid is filled only after
    // both.
    m_logik.zeilenAufbauen();
    m_logik.monatLesen(tag);
    tabelleFuellen();
}

void TFo_QGrid::tabelleFuellen()
{
    m_fuellen = true;
    const auto& zeilen = m_logik.zeilen();
    Label1->setText(m_logik.titel());
    // Removes every item, fixed cells included, so each fill starts from an empty grid.
    QGrid->clear();
    // One empty row after the last parameter.
    QGrid->setRowCount(int(zeilen.size()) + 2);
    QGrid->setColumnCount(kFesteSpalten + m_logik.tage());
    // Fixed cells get only ItemIsEnabled, so they can be neither selected nor edited.
    auto fest = [this](int r, int c, const QString& t) {
        auto* it = new QTableWidgetItem(t);
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(palette().button());
        QGrid->setItem(r, c, it);
    };
    fest(0, 0, QStringLiteral("  Nr."));
    fest(0, 1, QStringLiteral("         Name"));
    fest(0, 2, QStringLiteral("  Einheit"));
    for (int t = 1; t <= m_logik.tage(); ++t)
        fest(0, kFesteSpalten + t - 1, QString::number(t));
    for (int r = 0; r < zeilen.size(); ++r) {
        fest(r + 1, 0, QString::number(zeilen[r].nr));
        fest(r + 1, 1, zeilen[r].name);
        fest(r + 1, 2, zeilen[r].einheit);
        // Only as many day cells as the row's zellen holds get an editable item.
        for (int t = 0; t < zeilen[r].zellen.size(); ++t)
            QGrid->setItem(r + 1, kFesteSpalten + t, new QTableWidgetItem(zeilen[r].zellen[t]));
    }
    // Row after the last parameter, for example row 6 with 5 parameters; its disabled items make
    // it uneditable.
    const int leer = int(zeilen.size()) + 1;
    for (int c = 0; c < QGrid->columnCount(); ++c)
        fest(leer, c, QString());
    QGrid->setColumnWidth(1, 4 * 64);
    // Copies the widened name column and all other sizes to the overlays.
    static_cast<FesteKoepfeTabelle*>(QGrid)->abgleichen();
    // Starts on day 1 of the first parameter, but only when there is at least one parameter and
    // one day.
    if (!zeilen.isEmpty() && m_logik.tage() > 0)
        QGrid->setCurrentCell(1, kFesteSpalten);
    // Cleared only now, so that setCurrentCell and all the setItem calls above stay muted too.
    m_fuellen = false;
}

void TFo_QGrid::SpeedButton3Click()
{
    // A read error closes the dialog directly, without asking schliessenErlaubt; any result other
    // than Gewechselt leaves the grid as it is.
    const auto w = m_logik.vorherigerMonat();
    if (w == Schnelleingabe::Wechsel::Lesefehler) {
        QDialog::reject();
        return;
    }
    if (w == Schnelleingabe::Wechsel::Gewechselt)
        tabelleFuellen();
}

void TFo_QGrid::SpeedButton4Click()
{
    const auto w = m_logik.naechsterMonat();
    if (w == Schnelleingabe::Wechsel::Lesefehler) {
        QDialog::reject();
        return;
    }
    if (w == Schnelleingabe::Wechsel::Gewechselt)
        tabelleFuellen();
}

void TFo_QGrid::BitBtnSpeichernClick()
{
    // A cell still being edited belongs to the month that is saved.
    if (QWidget* ed = QGrid->focusWidget(); ed && ed != QGrid)
        QGrid->setFocus();
    m_logik.speichern();
}

void TFo_QGrid::BitBtn2Click()
{
    // zurueck runs first, and the dialog closes only if m_logik then allows it.
    m_logik.zurueck();
    if (m_logik.schliessenErlaubt())
        QDialog::reject();
}

void TFo_QGrid::reject()
{
    // Esc and the frame's close button take the close request's way.
    if (m_logik.schliessenErlaubt())
        QDialog::reject();
}

void Schnelleingabe_oeffnen(Arbeitsstand& stand, QWidget* parent)
{
    // Order of checks: the right, then the log-on, then both warnings, then the modal grid.
    if (!stand.rechtPruefen(rechte::Schnelleingabe))
        return;
    if (!stand.link().loggedIn())
        return;
    Prompt& p = stand.prompt();
    p.message(QStringLiteral("Achtung ! Benutzen Sie die Schnelleingabe möglichst nur\r\nzum Nachtragen alter Werte und NICHT "
                             "zur täglichen Eingabe.\r\nSie müssen evtl. eine Neuberechnung des Tagebuchs vornehmen,\r\num die "
                             "korrekte Berechnung von Formelwerten zu gewährleisten."));
    p.message(QStringLiteral("Achtung bei Fehleingaben : Es wird keine Grenzwertüberprüfung vorgenommen !"));
    // Lives on the stack: exec blocks until the dialog closes, and the dialog is destroyed on
    // return.
    TFo_QGrid w(stand, stand.workingDate(), parent);
    w.exec();
}
