/*
 * Builds a modal dialog that lists the given rows in a read-only four-column table, with one whole
 * row selectable at a time, and records which row the operator took. The constructor fills the
 * table and wires the buttons. auswahl wraps building the dialog and running it into a callback
 * that returns the chosen row index. m_gewaehlt is set only by the take button, which Enter on a
 * row also clicks, just before accept. Any other way out leaves it nullopt.
 */
#include "reports/monthly/ui/fremd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFo_Fremd::TFo_Fremd(const QList<FremdZeile>& zeilen, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fo_Fremd"));
    setWindowTitle(QStringLiteral("Fremdwasserberechnung"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bitte wählen Sie den minimalen TW-Zulauf zur Fremdwasserberechnung :"), this));
    layout->addWidget(new QLabel(QStringLiteral("* = kein Werktag"), this));
    Gr_Fremd = new QTableWidget(int(zeilen.size()), 4, this);
    Gr_Fremd->setObjectName(QStringLiteral("Gr_Fremd"));
    Gr_Fremd->setHorizontalHeaderLabels(
        {QStringLiteral("Tag"), QStringLiteral("Datum"), QStringLiteral("Wert [l/s]"), QStringLiteral("Zulauf [m³/d]")});
    Gr_Fremd->verticalHeader()->hide();
    Gr_Fremd->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gr_Fremd->setSelectionMode(QAbstractItemView::SingleSelection);
    Gr_Fremd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths in pixels. The minimum width set further down is their sum plus a margin of
    // 24.
    const int widths[4] = {43, 108, 142, 176};
    for (int c = 0; c < 4; ++c)
        Gr_Fremd->setColumnWidth(c, widths[c]);
    for (int r = 0; r < zeilen.size(); ++r) {
        const FremdZeile& z = zeilen.at(r);
        const QString texts[4] = {z.tag, z.datum, z.wert, z.zulauf};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Only columns 2 and 3 hold the figures, so only they are right-aligned and their
            // digits line up.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Gr_Fremd->setItem(r, c, item);
        }
    }
    // Preselects the first row so the take button has a current row without a click. With no rows
    // nothing is selected.
    if (!zeilen.isEmpty())
        Gr_Fremd->selectRow(0);
    Gr_Fremd->setMinimumWidth(43 + 108 + 142 + 176 + 24);
    layout->addWidget(Gr_Fremd);

    btNeu = new QPushButton(QStringLiteral(" Neuen Wert übernehmen"), this);
    btAlt = new QPushButton(QStringLiteral("Alten Wert beibehalten"), this);
    btNeu->setAutoDefault(false);
    btAlt->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btNeu);
    buttons->addWidget(btAlt);
    layout->addLayout(buttons);

    connect(btNeu, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is current; the dialog is then accepted but m_gewaehlt
        // stays nullopt.
        const int row = Gr_Fremd->currentRow();
        if (row >= 0)
            m_gewaehlt = row;
        accept();
    });
    connect(btAlt, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on a row takes it, like the button.
    connect(Gr_Fremd, &QTableWidget::activated, btNeu, &QPushButton::click);
}

FremdAuswahl TFo_Fremd::auswahl(QWidget* parent)
{
    // Captures only parent, so each call builds a fresh dialog on the stack and no earlier choice
    // carries over. The result of exec is ignored: gewaehlt alone tells a taken row from a kept
    // old value.
    return [parent](const QList<FremdZeile>& zeilen) -> std::optional<int> {
        TFo_Fremd dlg(zeilen, parent);
        dlg.exec();
        return dlg.gewaehlt();
    };
}
