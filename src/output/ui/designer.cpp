/*
 * Edits a report project loaded from a file: a list of its objects, a panel with the selected
 * object's properties and a page preview drawn to scale from sample values. Data moves in two
 * directions. loadProperties copies the selected ProjectObject into the widgets, and any widget
 * signal runs applyProperties, which rewrites the whole object from the widgets. The shared
 * m_loading flag is set whenever the code fills widgets itself, so those fills do not flow back as
 * edits. DesignerPage maps mouse positions to project units (tenths of a millimetre, as the spin
 * boxes show) and drags the selection through moveSelected. Every change marks the project
 * modified and repaints the page, and closing asks whether to save.
 */
#include "output/ui/designer.h"

#include "model/meldungen.h"
#include "model/ui/formpos.h"
#include "output/reportdocument.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The index in this list is the alignment value: 0 left, 1 right, 2 centred. loadProperties shows
// an object's value by position, and applyProperties parses a column's text back by a lowercased
// lookup, using 0 when nothing matches.
const QStringList kAlignTexts = {QStringLiteral("links"), QStringLiteral("rechts"), QStringLiteral("zentriert")};

// Project-unit rectangle used for hit testing, outlines and placing new objects; it is at least 10
// units in each direction.
QRectF objectBox(const ProjectObject& o)
{
    // A line's width and height may be negative, so the box is normalized from start to end point
    // and grown 15 units on every side so a flat line stays clickable. For example, x=100, y=500,
    // w=1800, h=0 gives 85..1915 by 485..515.
    if (o.type == ProjectObject::Type::Line)
        return QRectF(QPointF(o.x, o.y), QPointF(o.x + o.width, o.y + o.height)).normalized().adjusted(-15, -15, 15, 15);
    double w = o.width;
    // A table is as wide as its columns when they add up to more than the object's own width.
    if (o.type == ProjectObject::Type::Table) {
        double cols = 0;
        for (const auto& c : o.columns)
            cols += c.width;
        w = std::max(w, cols);
    }
    return QRectF(o.x, o.y, std::max(w, 10.0), std::max(o.height, 10));
}

// Every length in the designer is entered in tenths of a millimetre, as the suffix says.
QSpinBox* spin(QWidget* parent, int lo, int hi, const QString& name)
{
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setObjectName(name);
    s->setSuffix(QStringLiteral(" x 0,1 mm"));
    return s;
}

// Keeps a column cell free of '|' and line breaks, so "a|b" plus a newline plus "c" becomes "a/b
// c".
QString cleanCell(QString s)
{
    s.replace(QLatin1Char('|'), QLatin1Char('/'));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

DesignerPage::DesignerPage(TFo_LLDesigner* owner) : QWidget(owner), m_owner(owner)
{
    // The page is drawn to scale in whatever room it gets; the panels beside it need theirs whole.
    setMinimumSize(240, 360);
    // With tracking off, move events arrive only while a button is held, so mouseMoveEvent sees
    // only drags.
    setMouseTracking(false);
}

// Fits the page's aspect ratio into the widget, less 8 px on each side, and centres it. For
// example, a 416x616 widget leaves 400x600, and a 2100x2970 page (r≈0.707) becomes 400x566 at (8,
// 25).
QRectF DesignerPage::pageRect() const
{
    const ReportProject& p = m_owner->project();
    const double avW = width() - 16.0, avH = height() - 16.0;
    const double r = double(p.pageWidth) / double(p.pageHeight);
    double w = avW, h = avW / r;
    if (h > avH) {
        h = avH;
        w = h * r;
    }
    return QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
}

// Inverse of the mapping used for drawing; a point off the page gives coordinates outside
// 0..pageWidth or 0..pageHeight.
QPointF DesignerPage::toProject(const QPointF& pos) const
{
    const QRectF r = pageRect();
    const ReportProject& p = m_owner->project();
    return QPointF((pos.x() - r.left()) / r.width() * p.pageWidth, (pos.y() - r.top()) / r.height() * p.pageHeight);
}

// Renders page 1 of a sample document built from the owner's sample variables and fields, then
// draws outlines on top.
void DesignerPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    const QRectF r = pageRect();
    p.fillRect(r, Qt::white);
    // Any exception from building or drawing the sample is reported as a message, and the grey
    // background and white page remain.
    try {
        const ReportProject& project = m_owner->project();
        ReportDocument doc = ReportDocument::sample(project, m_owner->sampleVariables(), m_owner->sampleFields());
        // save/restore keeps the report's painter state from leaking into the outlines drawn
        // afterwards.
        p.save();
        PageCanvas canvas(p, r, project.paper());
        p.setPen(Qt::black);
        doc.drawPage(canvas, 1);
        p.restore();
        // Switched-off objects and the selection as outlines, so every object can be found.
        const double sx = r.width() / project.pageWidth, sy = r.height() / project.pageHeight;
        for (int i = 0; i < project.objects.size(); ++i) {
            const ProjectObject& o = project.objects[i];
            const QRectF b = objectBox(o);
            const QRectF wr(r.left() + b.left() * sx, r.top() + b.top() * sy, b.width() * sx, b.height() * sy);
            // The selection is always drawn dashed blue, even when switched off. Other
            // switched-off objects get a dotted grey box with their name, and enabled unselected
            // objects get no outline.
            if (i == m_owner->selectedIndex()) {
                p.setPen(QPen(QColor(0, 90, 200), 1.5, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(wr);
            } else if (!o.enabled) {
                p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(wr);
                p.drawText(wr.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, o.name + QStringLiteral(" (aus)"));
            }
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Designer Vorschau"));
    }
}

// A left click selects the last-listed object under the point, or clears the selection with -1.
void DesignerPage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF pt = toProject(e->position());
    const int idx = m_owner->objectAt(pt);
    m_owner->selectObject(idx);
    // The grab point and the object's starting position are kept so each move is measured from the
    // press and small errors do not add up.
    if (idx >= 0) {
        const ProjectObject& o = m_owner->project().objects[idx];
        m_dragging = true;
        m_grab = pt;
        m_origin = QPoint(o.x, o.y);
    }
}

void DesignerPage::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    const QPointF d = toProject(e->position()) - m_grab;
    // Whole millimetres keep hand-placed objects in line with each other.
    const int dx = int(std::lround(d.x() / 10.0)) * 10;
    const int dy = int(std::lround(d.y() / 10.0)) * 10;
    // moveSelected ignores a position equal to the current one, so wiggling inside one step causes
    // no change or repaint.
    m_owner->moveSelected(m_origin.x() + dx, m_origin.y() + dy);
}

void DesignerPage::mouseReleaseEvent(QMouseEvent*)
{
    // Any button release ends a drag.
    m_dragging = false;
}

TFo_LLDesigner::TFo_LLDesigner(const QString& title, const QString& path, const ReportValues& variables,
                               const ReportValues& fields, QWidget* parent)
    : QDialog(parent), m_path(path), m_vars(variables), m_fields(fields)
{
    // If the project cannot be loaded, the warning is shown and the constructor returns before
    // building any widgets, with m_loaded not set.
    QString err;
    auto loaded = ReportProject::load(path, &err);
    if (!loaded) {
        QMessageBox::warning(parent, title, QStringLiteral("Das Berichtsprojekt %1 kann nicht geöffnet werden.\r\n%2")
                                                .arg(QFileInfo(path).fileName(), err));
        return;
    }
    m_project = *loaded;
    m_loaded = true;
    // The widgets must exist before refreshList and selectObject use them.
    buildUi(title);
    refreshList();
    selectObject(m_project.objects.isEmpty() ? -1 : 0);
    // Cleared last, so the freshly loaded project starts unmodified whatever the initial filling
    // triggered.
    m_modified = false;
}

void TFo_LLDesigner::buildUi(const QString& title)
{
    // Three panes in one splitter: the project and object list, the selected object's properties,
    // and the page.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Berichtsdesigner") : title);
    resize(1280, 820);
    anBildschirmAnpassen(this);
    auto* outer = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    outer->addWidget(split, 1);

    // left: project, objects, names
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    auto* proj = new QGroupBox(QStringLiteral(" Projekt "), left);
    auto* pf = new QFormLayout(proj);
    // Project fields are filled before the signals are connected at the end, so these setValue
    // calls do not reach applyProjectProperties.
    m_title = new QLineEdit(m_project.title, proj);
    m_pageW = spin(proj, 100, 20000, QStringLiteral("spBreite"));
    m_pageH = spin(proj, 100, 20000, QStringLiteral("spHoehe"));
    m_pageW->setValue(m_project.pageWidth);
    m_pageH->setValue(m_project.pageHeight);
    pf->addRow(QStringLiteral("Titel :"), m_title);
    pf->addRow(QStringLiteral("Seitenbreite :"), m_pageW);
    pf->addRow(QStringLiteral("Seitenhöhe :"), m_pageH);
    lv->addWidget(proj);
    lv->addWidget(new QLabel(QStringLiteral("Objekte :"), left));
    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("lbObjekte"));
    lv->addWidget(m_list, 1);
    auto* addRow = new QHBoxLayout;
    auto* addText = new QPushButton(QStringLiteral("Text"), left);
    auto* addTable = new QPushButton(QStringLiteral("Tabelle"), left);
    auto* addLine = new QPushButton(QStringLiteral("Linie"), left);
    auto* del = new QPushButton(QStringLiteral("Löschen"), left);
    addRow->addWidget(addText);
    addRow->addWidget(addTable);
    addRow->addWidget(addLine);
    addRow->addWidget(del);
    lv->addLayout(addRow);
    auto* namesLabel = new QLabel(QStringLiteral("Variablen und Felder (Doppelklick fügt ein) :"), left);
    namesLabel->setWordWrap(true);
    lv->addWidget(namesLabel);
    m_names = new QListWidget(left);
    // Variables come first, then fields, each sorted without regard to case, then the page
    // counters "Seite" and "Seiten"; a double click inserts "{name}".
    QStringList names = m_vars.keys();
    names.sort(Qt::CaseInsensitive);
    QStringList fieldNames = m_fields.keys();
    fieldNames.sort(Qt::CaseInsensitive);
    for (const QString& n : names)
        m_names->addItem(n);
    for (const QString& n : fieldNames)
        m_names->addItem(n);
    m_names->addItem(QStringLiteral("Seite"));
    m_names->addItem(QStringLiteral("Seiten"));
    lv->addWidget(m_names, 1);

    // middle: properties of the selected object
    m_props = new QWidget(split);
    auto* mv = new QVBoxLayout(m_props);
    auto* form = new QFormLayout;
    m_kind = new QLabel(m_props);
    m_name = new QLineEdit(m_props);
    m_name->setObjectName(QStringLiteral("edName"));
    // Position may lie off the page, and width and height may be negative because a line runs from
    // (x, y) by (width, height) in either direction.
    m_x = spin(m_props, -5000, 20000, QStringLiteral("spX"));
    m_y = spin(m_props, -5000, 20000, QStringLiteral("spY"));
    m_w = spin(m_props, -20000, 20000, QStringLiteral("spW"));
    m_h = spin(m_props, -20000, 20000, QStringLiteral("spH"));
    m_face = new QComboBox(m_props);
    m_face->setEditable(true);
    m_face->addItems({QStringLiteral("Arial"), QStringLiteral("Courier New"), QStringLiteral("Times New Roman")});
    m_fontH = spin(m_props, 1, 2000, QStringLiteral("spSchrift"));
    auto* styleRow = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("fett"), m_props);
    m_italic = new QCheckBox(QStringLiteral("kursiv"), m_props);
    m_underline = new QCheckBox(QStringLiteral("unterstrichen"), m_props);
    styleRow->addWidget(m_bold);
    styleRow->addWidget(m_italic);
    styleRow->addWidget(m_underline);
    m_align = new QComboBox(m_props);
    m_align->addItems(kAlignTexts);
    // A check box does not wrap: the explanation goes into the tool tip.
    m_enabled = new QCheckBox(QStringLiteral("gedruckt"), m_props);
    m_enabled->setToolTip(QStringLiteral("gedruckt, solange das Programm es nicht abschaltet"));
    m_enabled->setObjectName(QStringLiteral("cbAktiv"));
    m_pages = new QComboBox(m_props);
    m_pages->addItems({QStringLiteral("alle Seiten"), QStringLiteral("erste Seite"), QStringLiteral("letzte Seite")});
    form->addRow(QStringLiteral("Art :"), m_kind);
    form->addRow(QStringLiteral("Name :"), m_name);
    form->addRow(QStringLiteral("Links :"), m_x);
    form->addRow(QStringLiteral("Oben :"), m_y);
    form->addRow(QStringLiteral("Breite :"), m_w);
    form->addRow(QStringLiteral("Höhe :"), m_h);
    form->addRow(QStringLiteral("Schriftart :"), m_face);
    form->addRow(QStringLiteral("Schrifthöhe :"), m_fontH);
    form->addRow(QStringLiteral("Stil :"), styleRow);
    form->addRow(QStringLiteral("Ausrichtung :"), m_align);
    m_color = new QPushButton(m_props);
    m_color->setObjectName(QStringLiteral("btFarbe"));
    form->addRow(QStringLiteral("Farbe :"), m_color);
    form->addRow(QStringLiteral("Aktiv :"), m_enabled);
    form->addRow(QStringLiteral("Drucken auf :"), m_pages);
    mv->addLayout(form);
    // loadProperties picks the page by int(o.type), so the order of addWidget below must match the
    // order of ProjectObject::Type.
    m_kindPages = new QStackedWidget(m_props);
    // text lines
    auto* textPage = new QWidget(m_kindPages);
    auto* tv = new QVBoxLayout(textPage);
    tv->setContentsMargins(0, 0, 0, 0);
    auto* linesLabel = new QLabel(QStringLiteral("Zeilen ({Name} setzt einen Wert ein, {Name:2} mit 2 Nachkommastellen) :"), textPage);
    linesLabel->setWordWrap(true);
    tv->addWidget(linesLabel);
    m_lines = new QPlainTextEdit(textPage);
    m_lines->setObjectName(QStringLiteral("edZeilen"));
    tv->addWidget(m_lines);
    m_wrap = new QCheckBox(QStringLiteral("lange Zeilen umbrechen"), textPage);
    m_wrap->setObjectName(QStringLiteral("cbUmbruch"));
    tv->addWidget(m_wrap);
    // table columns
    auto* tablePage = new QWidget(m_kindPages);
    auto* tbv = new QVBoxLayout(tablePage);
    tbv->setContentsMargins(0, 0, 0, 0);
    auto* tform = new QFormLayout;
    m_rowH = spin(tablePage, 10, 2000, QStringLiteral("spZeilenhoehe"));
    m_headBold = new QCheckBox(QStringLiteral("Kopfzeile fett"), tablePage);
    m_frame = new QCheckBox(QStringLiteral("Rahmen und Trennlinien"), tablePage);
    tform->addRow(QStringLiteral("Zeilenhöhe :"), m_rowH);
    tform->addRow(QString(), m_headBold);
    tform->addRow(QString(), m_frame);
    tbv->addLayout(tform);
    m_columns = new QTableWidget(0, 4, tablePage);
    m_columns->setObjectName(QStringLiteral("grSpalten"));
    m_columns->setHorizontalHeaderLabels({QStringLiteral("Titel"), QStringLiteral("Breite"), QStringLiteral("Ausrichtung"), QStringLiteral("Inhalt")});
    m_columns->horizontalHeader()->setStretchLastSection(true);
    tbv->addWidget(m_columns, 1);
    auto* colRow = new QHBoxLayout;
    auto* colAdd = new QPushButton(QStringLiteral("Spalte hinzufügen"), tablePage);
    auto* colDel = new QPushButton(QStringLiteral("Spalte löschen"), tablePage);
    colRow->addWidget(colAdd);
    colRow->addWidget(colDel);
    colRow->addStretch(1);
    tbv->addLayout(colRow);
    // line
    auto* linePage = new QWidget(m_kindPages);
    auto* lf = new QFormLayout(linePage);
    m_pen = spin(linePage, 1, 200, QStringLiteral("spStaerke"));
    lf->addRow(QStringLiteral("Strichstärke :"), m_pen);
    m_kindPages->addWidget(textPage);
    m_kindPages->addWidget(tablePage);
    m_kindPages->addWidget(linePage);
    mv->addWidget(m_kindPages, 1);

    // right: the page. The two panels scroll rather than widen the window beyond a small screen.
    m_page = new DesignerPage(this);
    // Both panels are wrapped in scroll areas, so splitter indexes 0 and 1 are the scroll areas
    // and index 2 is the page, which gets all extra width.
    for (QWidget* panel : {left, m_props}) {
        auto* area = new QScrollArea(split);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(panel);
        split->addWidget(area);
    }
    split->addWidget(m_page);
    split->setStretchFactor(2, 1);
    // Each panel as wide as its controls need (and a scroll bar, as they scroll up and down on a
    // small screen); the page takes what is left. Fixed shares cut the "Titel" field and the
    // object buttons on a 1024-pixel screen.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int leftW = left->minimumSizeHint().width() + bar;
    const int propsW = m_props->minimumSizeHint().width() + bar;
    split->setSizes({leftW, propsW, std::max(m_page->minimumWidth(), width() - leftW - propsW)});
    split->setChildrenCollapsible(false);

    auto* bottom = new QHBoxLayout;
    auto* saveBtn = new QPushButton(QStringLiteral("Speichern"), this);
    saveBtn->setObjectName(QStringLiteral("btSpeichern"));
    auto* closeBtn = new QPushButton(QStringLiteral("Schließen"), this);
    bottom->addStretch(1);
    bottom->addWidget(saveBtn);
    bottom->addWidget(closeBtn);
    outer->addLayout(bottom);

    // refreshList and selectObject set the row themselves under m_loading; without this check the
    // signal would run selectObject again in the middle of them.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            selectObject(row);
    });
    connect(addText, &QPushButton::clicked, this, [this]() { addObject(ProjectObject::Type::Text); });
    connect(addTable, &QPushButton::clicked, this, [this]() { addObject(ProjectObject::Type::Table); });
    connect(addLine, &QPushButton::clicked, this, [this]() { addObject(ProjectObject::Type::Line); });
    connect(del, &QPushButton::clicked, this, &TFo_LLDesigner::removeSelected);
    connect(m_names, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { insertPlaceholder(it->text()); });
    connect(saveBtn, &QPushButton::clicked, this, &TFo_LLDesigner::save);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::close);
    // Columns are changed in the project, then the widgets are reloaded from it. A new column is
    // 300 wide, left-aligned and empty.
    connect(colAdd, &QPushButton::clicked, this, [this]() {
        if (m_selected < 0)
            return;
        m_project.objects[m_selected].columns.append({QStringLiteral("Spalte"), 300, 0, QString()});
        loadProperties();
        changed();
    });
    connect(colDel, &QPushButton::clicked, this, [this]() {
        const int r = m_columns->currentRow();
        // Checks the row against the project's columns, not the grid, before removing it.
        if (m_selected < 0 || r < 0 || r >= m_project.objects[m_selected].columns.size())
            return;
        m_project.objects[m_selected].columns.removeAt(r);
        loadProperties();
        changed();
    });

    // Every property widget funnels into applyProperties, which rebuilds the object from all
    // widgets at once.
    auto apply = [this]() { applyProperties(); };
    for (QSpinBox* s : {m_x, m_y, m_w, m_h, m_fontH, m_rowH, m_pen})
        connect(s, &QSpinBox::valueChanged, this, apply);
    for (QCheckBox* c : {m_bold, m_italic, m_underline, m_enabled, m_headBold, m_frame, m_wrap})
        connect(c, &QCheckBox::toggled, this, apply);
    for (QComboBox* c : {m_align, m_pages})
        connect(c, &QComboBox::currentIndexChanged, this, apply);
    connect(m_face, &QComboBox::currentTextChanged, this, apply);
    // A cancelled colour dialog returns an invalid colour and leaves the object unchanged.
    connect(m_color, &QPushButton::clicked, this, [this]() {
        if (m_selected < 0)
            return;
        ProjectObject& o = m_project.objects[m_selected];
        const QColor c = QColorDialog::getColor(colorFromRef(o.color), this, QStringLiteral("Farbe"));
        if (!c.isValid())
            return;
        o.color = colorRefFrom(c);
        loadProperties();
        changed();
    });
    // The name is taken only when editing finishes, because an invalid name is reverted, and
    // checking each keystroke would undo partial typing.
    connect(m_name, &QLineEdit::editingFinished, this, apply);
    connect(m_lines, &QPlainTextEdit::textChanged, this, apply);
    // Fires also for setItem calls from loadProperties, which m_loading blocks, and from
    // insertPlaceholder, which it does not, so an inserted placeholder is stored.
    connect(m_columns, &QTableWidget::itemChanged, this, apply);
    connect(m_title, &QLineEdit::textChanged, this, &TFo_LLDesigner::applyProjectProperties);
    connect(m_pageW, &QSpinBox::valueChanged, this, &TFo_LLDesigner::applyProjectProperties);
    connect(m_pageH, &QSpinBox::valueChanged, this, &TFo_LLDesigner::applyProjectProperties);
}

// Each entry reads "name  (kind)", plus " - aus" for switched-off objects. The list text depends
// on name and enabled, so applyProperties calls this after every edit.
void TFo_LLDesigner::refreshList()
{
    m_loading = true;
    m_list->clear();
    for (const ProjectObject& o : m_project.objects) {
        const QString kind = o.type == ProjectObject::Type::Table ? QStringLiteral("Tabelle")
                             : o.type == ProjectObject::Type::Line ? QStringLiteral("Linie")
                                                                   : QStringLiteral("Text");
        m_list->addItem(QStringLiteral("%1  (%2)%3").arg(o.name, kind, o.enabled ? QString() : QStringLiteral(" - aus")));
    }
    // Restores the current row under m_loading, so the row signal does not reselect.
    m_list->setCurrentRow(m_selected);
    m_loading = false;
}

// An index outside the object list becomes -1, meaning no selection.
void TFo_LLDesigner::selectObject(int index)
{
    if (index < -1 || index >= m_project.objects.size())
        index = -1;
    m_selected = index;
    m_loading = true;
    m_list->setCurrentRow(index);
    m_loading = false;
    loadProperties();
    m_page->update();
}

// With no selection the panel is only disabled, and it keeps the previous object's values on
// display.
void TFo_LLDesigner::loadProperties()
{
    m_loading = true;
    m_props->setEnabled(m_selected >= 0);
    if (m_selected >= 0) {
        const ProjectObject& o = m_project.objects[m_selected];
        m_kind->setText(o.type == ProjectObject::Type::Table ? QStringLiteral("Tabelle")
                        : o.type == ProjectObject::Type::Line ? QStringLiteral("Linie")
                                                              : QStringLiteral("Text"));
        m_name->setText(o.name);
        m_x->setValue(o.x);
        m_y->setValue(o.y);
        m_w->setValue(o.width);
        m_h->setValue(o.height);
        m_face->setCurrentText(o.face);
        // The magnitude is shown, and applyProperties writes the spin value back, so a negative
        // stored height becomes positive after any edit.
        m_fontH->setValue(std::abs(o.fontHeight));
        m_bold->setChecked(o.style & FontStyle::Bold);
        m_italic->setChecked(o.style & FontStyle::Italic);
        m_underline->setChecked(o.style & FontStyle::Underline);
        m_align->setCurrentIndex(std::clamp(o.align, 0, 2));
        m_enabled->setChecked(o.enabled);
        {
            const QColor c = colorFromRef(o.color);
            QPixmap swatch(28, 14);
            swatch.fill(c);
            m_color->setIcon(QIcon(swatch));
            m_color->setText(c.name());
        }
        m_pages->setCurrentIndex(int(o.pages));
        m_lines->setPlainText(o.lines.join(QLatin1Char('\n')));
        m_wrap->setChecked(o.wrap);
        m_rowH->setValue(o.rowHeight);
        m_headBold->setChecked(o.headerStyle & FontStyle::Bold);
        m_frame->setChecked(o.frame);
        m_pen->setValue(o.penWidth);
        m_columns->setRowCount(int(o.columns.size()));
        for (int r = 0; r < o.columns.size(); ++r) {
            const ProjectColumn& c = o.columns[r];
            m_columns->setItem(r, 0, new QTableWidgetItem(c.title));
            m_columns->setItem(r, 1, new QTableWidgetItem(QString::number(c.width)));
            // An alignment outside 0..2 shows as an empty cell, which applyProperties later reads
            // back as 0.
            m_columns->setItem(r, 2, new QTableWidgetItem(kAlignTexts.value(c.align)));
            m_columns->setItem(r, 3, new QTableWidgetItem(c.content));
        }
        m_kindPages->setCurrentIndex(int(o.type));
        const bool line = o.type == ProjectObject::Type::Line;
        // Lines have no font, and only text objects use the object-level alignment; tables align
        // per column.
        for (QWidget* w : std::initializer_list<QWidget*>{m_face, m_fontH, m_bold, m_italic, m_underline})
            w->setEnabled(!line);
        m_align->setEnabled(o.type == ProjectObject::Type::Text);
    }
    m_loading = false;
}

void TFo_LLDesigner::applyProperties()
{
    if (m_loading || m_selected < 0)
        return;
    // The name is accepted only if isValidObjectName passes and no other object has it. Otherwise
    // the field reverts: renaming "Text2" to an existing "Text1" puts "Text2" back.
    ProjectObject& o = m_project.objects[m_selected];
    const QString name = m_name->text().trimmed();
    const ProjectObject* other = m_project.find(name);
    if (isValidObjectName(name) && (!other || other == &o))
        o.name = name;
    else if (name != o.name) {
        m_loading = true;
        m_name->setText(o.name);
        m_loading = false;
    }
    o.x = m_x->value();
    o.y = m_y->value();
    o.width = m_w->value();
    o.height = m_h->value();
    if (!m_face->currentText().trimmed().isEmpty())
        o.face = m_face->currentText().trimmed();
    o.fontHeight = m_fontH->value();
    o.style = (m_bold->isChecked() ? FontStyle::Bold : 0) | (m_italic->isChecked() ? FontStyle::Italic : 0) |
              (m_underline->isChecked() ? FontStyle::Underline : 0);
    o.align = m_align->currentIndex();
    o.enabled = m_enabled->isChecked();
    o.pages = ProjectObject::Pages(std::clamp(m_pages->currentIndex(), 0, 2));
    // Lines and wrap are taken only for text objects, while row height, header style, frame and
    // pen width below are written for every type.
    if (o.type == ProjectObject::Type::Text) {
        const QString t = m_lines->toPlainText();
        // Empty text becomes an empty list rather than one empty line.
        o.lines = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
        o.wrap = m_wrap->isChecked();
    }
    o.rowHeight = m_rowH->value();
    o.headerStyle = m_headBold->isChecked() ? FontStyle::Bold : 0;
    o.frame = m_frame->isChecked();
    o.penWidth = m_pen->value();
    if (o.type == ProjectObject::Type::Table) {
        QList<ProjectColumn> cols;
        for (int r = 0; r < m_columns->rowCount(); ++r) {
            auto text = [&](int c) { return m_columns->item(r, c) ? m_columns->item(r, c)->text() : QString(); };
            ProjectColumn c;
            c.title = cleanCell(text(0));
            bool ok = false;
            const int w = text(1).trimmed().toInt(&ok);
            // An unreadable, non-positive or over-20000 width keeps the row's previous width, or
            // 300 for a new row. For example, "abc" in a row that was 600 stays 600.
            c.width = ok && w > 0 && w <= 20000 ? w : (r < o.columns.size() ? o.columns[r].width : 300);
            // " Rechts" trims and lowercases to "rechts", which is 1; unknown text gives 0.
            const int a = kAlignTexts.indexOf(text(2).trimmed().toLower());
            c.align = a >= 0 ? a : 0;
            c.content = cleanCell(text(3));
            cols.append(c);
        }
        o.columns = cols;
    }
    refreshList();
    changed();
}

void TFo_LLDesigner::applyProjectProperties()
{
    if (m_loading)
        return;
    // The title is stored trimmed, while the field keeps what was typed.
    m_project.title = m_title->text().trimmed();
    m_project.pageWidth = m_pageW->value();
    m_project.pageHeight = m_pageH->value();
    changed();
}

void TFo_LLDesigner::changed()
{
    m_modified = true;
    m_page->update();
}

// Creates an object with a free name from the stem, places it, selects it and returns its index.
int TFo_LLDesigner::addObject(ProjectObject::Type type)
{
    ProjectObject o;
    o.type = type;
    const QString stem = type == ProjectObject::Type::Table ? QStringLiteral("Tabelle")
                         : type == ProjectObject::Type::Line ? QStringLiteral("Linie")
                                                             : QStringLiteral("Text");
    o.name = m_project.freeName(stem);
    // Below everything there is, so a new object is not hidden under an old one.
    int bottom = 100;
    for (const ProjectObject& e : m_project.objects)
        bottom = std::max(bottom, int(objectBox(e).bottom()) + 20);
    o.x = 100;
    o.y = std::min(bottom, std::max(100, m_project.pageHeight - 300));
    // Leaves a 100-unit margin on both sides, since x is 100: a 2100 page gives 1900. The width is
    // never below 200.
    o.width = std::max(200, m_project.pageWidth - 200);
    switch (type) {
    case ProjectObject::Type::Text:
        o.height = 60;
        o.lines = {QStringLiteral("Neuer Text")};
        break;
    case ProjectObject::Type::Table:
        o.height = 400;
        o.fontHeight = 35;
        o.columns = {{QStringLiteral("Spalte"), 600, 0, QString()}};
        break;
    case ProjectObject::Type::Line:
        o.height = 0;
        break;
    }
    m_project.objects.append(o);
    refreshList();
    selectObject(int(m_project.objects.size()) - 1);
    changed();
    return m_selected;
}

void TFo_LLDesigner::removeSelected()
{
    if (m_selected < 0)
        return;
    m_project.objects.removeAt(m_selected);
    // Selects the object that moved into the removed slot, or the new last one, or -1 when the
    // list is empty.
    const int next = std::min(m_selected, int(m_project.objects.size()) - 1);
    // Reset before refreshList, so the list does not mark a row by a stale index.
    m_selected = -1;
    refreshList();
    selectObject(next);
    changed();
}

// Called while dragging. The spin boxes are updated under m_loading, so their valueChanged does
// not rerun applyProperties on every step.
void TFo_LLDesigner::moveSelected(int x, int y)
{
    if (m_selected < 0)
        return;
    ProjectObject& o = m_project.objects[m_selected];
    if (o.x == x && o.y == y)
        return;
    o.x = x;
    o.y = y;
    m_loading = true;
    m_x->setValue(x);
    m_y->setValue(y);
    m_loading = false;
    changed();
}

int TFo_LLDesigner::objectAt(const QPointF& pt) const
{
    // Searches from the end, so where boxes overlap the object later in the list wins.
    for (int i = int(m_project.objects.size()) - 1; i >= 0; --i)
        if (objectBox(m_project.objects[i]).contains(pt))
            return i;
    return -1;
}

// For text objects the placeholder goes in at the cursor, and textChanged stores it. For tables it
// is appended to the current row's content cell. Lines take nothing.
void TFo_LLDesigner::insertPlaceholder(const QString& name)
{
    const QString ph = QStringLiteral("{") + name + QLatin1Char('}');
    if (m_selected < 0)
        return;
    const ProjectObject& o = m_project.objects[m_selected];
    if (o.type == ProjectObject::Type::Text) {
        m_lines->insertPlainText(ph);
    } else if (o.type == ProjectObject::Type::Table) {
        int r = m_columns->currentRow();
        if (r < 0)
            return;
        QTableWidgetItem* it = m_columns->item(r, 3);
        m_columns->setItem(r, 3, new QTableWidgetItem((it ? it->text() : QString()) + ph));
    }
}

bool TFo_LLDesigner::save()
{
    QString err;
    // On failure the error goes to the message log and a warning box, and the project stays marked
    // modified.
    if (!m_project.save(m_path, &err)) {
        MeldungInfo(err);
        QMessageBox::warning(this, windowTitle(), err);
        return false;
    }
    m_modified = false;
    MeldungInfo(QStringLiteral("Berichtsprojekt %1 gespeichert.").arg(QFileInfo(m_path).fileName()));
    return true;
}

// Returns whether the dialog may close. Yes saves and returns false if saving fails, No discards
// by clearing the flag, and Cancel returns false.
bool TFo_LLDesigner::askSave()
{
    if (!m_modified)
        return true;
    const auto answer = QMessageBox::question(this, windowTitle(),
                                              QStringLiteral("Änderungen an %1 speichern ?").arg(QFileInfo(m_path).fileName()),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        return save();
    m_modified = false;
    return true;
}

void TFo_LLDesigner::reject()
{
    // Escape and closing the window, including through "Schließen", lead here, so unsaved changes
    // are always asked about, and a false answer keeps the dialog open.
    if (askSave())
        QDialog::reject();
}
