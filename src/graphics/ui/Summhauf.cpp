/*
 * Non-modal window showing cumulative-frequency tables. An overview goes in GrAl, and the level
 * table of one parameter, chosen in cbPara, goes in gr1. anzeigen stores the Tabellen in m_t and
 * fills both tables, and each change of parameter refills gr1. Printing, designing and the Excel
 * export pass m_t to the summenhaeufigkeit functions. Each of those handlers catches exceptions
 * and logs a message.
 */
#include "graphics/ui/Summhauf.h"

#include "session/arbeitsstand.h"
#include "model/meldungen.h"
#include "model/settings.h"
#include "model/workdir.h"
#include "output/ui/reporthost.h"
#include "output/ui/reportwindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The first row of zeilen is the header and the rest are data. Example: four rows of three cells
// give three header labels and a 3 × 3 body. An empty list leaves a 0 × 0 table. Cells are
// selectable but not editable.
void fuellen(QTableWidget* t, const QList<QStringList>& zeilen)
{
    t->clear();
    t->setRowCount(std::max<int>(0, int(zeilen.size()) - 1));
    t->setColumnCount(zeilen.isEmpty() ? 0 : int(zeilen.first().size()));
    if (zeilen.isEmpty())
        return;
    t->setHorizontalHeaderLabels(zeilen.first());
    for (int r = 1; r < zeilen.size(); ++r)
        for (int c = 0; c < zeilen[r].size(); ++c) {
            auto* it = new QTableWidgetItem(zeilen[r][c]);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Columns after the first are right-aligned. In gr1 the first column is right-aligned
            // too.
            if (c > 0 || t->objectName() == QLatin1String("gr1"))
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r - 1, c, it);
        }
}

} // namespace

TFo_Summenhauf::TFo_Summenhauf(Arbeitsstand& stand, QWidget* parent) : QDialog(parent), m_stand(stand)
{
    setObjectName(QStringLiteral("TFo_Summenhauf"));
    setWindowTitle(QStringLiteral("Summenhäufigkeit"));
    // The window is non-modal so the graphic behind it stays usable.
    setModal(false);
    resize(760, 620);
    auto* lay = new QVBoxLayout(this);
    GrAl = new QTableWidget(this);
    GrAl->setObjectName(QStringLiteral("GrAl"));
    GrAl->verticalHeader()->hide();
    GrAl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(GrAl, 2);
    auto* wahl = new QHBoxLayout;
    auto* lb = new QLabel(QStringLiteral("Parameter :"), this);
    cbPara = new QComboBox(this);
    cbPara->setObjectName(QStringLiteral("cbPara"));
    lb->setBuddy(cbPara);
    wahl->addWidget(lb);
    wahl->addWidget(cbPara, 1);
    lay->addLayout(wahl);
    gr1 = new QTableWidget(this);
    gr1->setObjectName(QStringLiteral("gr1"));
    gr1->verticalHeader()->hide();
    gr1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(gr1, 3);
    auto* knoepfe = new QHBoxLayout;
    btDrucken = new QPushButton(QStringLiteral(" Drucken"), this);
    btDrucken->setObjectName(QStringLiteral("btDrucken"));
    btLL7 = new QPushButton(QStringLiteral("Entwerfen"), this);
    btLL7->setObjectName(QStringLiteral("btLL7"));
    // The design button is shown only when the program settings enable the designer.
    btLL7->setVisible(stand.einstellungen().programm.ll7Designer);
    bt_Export = new QPushButton(QStringLiteral("MS-Excel Export"), this);
    bt_Export->setObjectName(QStringLiteral("bt_Export"));
    btZurueck = new QPushButton(QStringLiteral("Zurück"), this);
    btZurueck->setObjectName(QStringLiteral("btZurueck"));
    for (QPushButton* b : {btDrucken, btLL7, bt_Export})
        knoepfe->addWidget(b);
    knoepfe->addStretch(1);
    knoepfe->addWidget(btZurueck);
    lay->addLayout(knoepfe);
    connect(cbPara, &QComboBox::currentIndexChanged, this, [this] { cbParaChange(); });
    connect(btDrucken, &QPushButton::clicked, this, [this] { btDruckenClick(); });
    connect(btLL7, &QPushButton::clicked, this, [this] { btLL7Click(); });
    connect(bt_Export, &QPushButton::clicked, this, [this] { bt_ExportClick(); });
    connect(btZurueck, &QPushButton::clicked, this, &QDialog::close);
    keineStandardknoepfe(this); // Enter starts nothing here
}

void TFo_Summenhauf::anzeigen(const summenhaeufigkeit::Tabellen& t)
{
    m_t = t;
    fuellen(GrAl, summenhaeufigkeit::uebersicht(m_t));
    GrAl->setColumnWidth(0, 180);
    {
        // Signals are blocked while the combo is refilled, so clear and addItem do not call
        // cbParaChange each time. It is called once afterwards.
        const QSignalBlocker b(cbPara);
        cbPara->clear();
        for (const auto& k : m_t.kurven)
            cbPara->addItem(k.name);
        // With no curves the index is -1; that value is passed on to stufen.
        cbPara->setCurrentIndex(m_t.kurven.isEmpty() ? -1 : 0);
    }
    cbParaChange();
}

void TFo_Summenhauf::cbParaChange()
{
    fuellen(gr1, summenhaeufigkeit::stufen(m_t, cbPara->currentIndex()));
    gr1->setColumnWidth(0, 60);
}

void TFo_Summenhauf::btDruckenClick()
{
    try {
        summenhaeufigkeit::drucken(reportEngine(), this, m_t, cbPara->currentIndex(), m_stand.prompt());
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! btDruckenClick"));
    }
}

void TFo_Summenhauf::btLL7Click()
{
    try {
        summenhaeufigkeit::entwerfen(reportEngine(), this, m_stand.prompt());
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! btLL7Click"));
    }
}

bool TFo_Summenhauf::exportieren(const QString& datei)
{
    // The result is returned to callers; the button handler does not use it.
    return summenhaeufigkeit::exportieren(m_t, datei, m_stand.prompt());
}

void TFo_Summenhauf::bt_ExportClick()
{
    try {
        // The suggested file lies in the working directory. Cancelling returns an empty name, and
        // then nothing is exported.
        const QString vorschlag = WorkDir::file(summenhaeufigkeit::kExportDatei);
        const QString datei = QFileDialog::getSaveFileName(this, QStringLiteral("MS-Excel Export"), vorschlag,
                                                           QStringLiteral("MS-Excel (*.XLS *.xls)"));
        if (!datei.isEmpty())
            exportieren(datei);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! bt_ExportClick"));
    }
}
