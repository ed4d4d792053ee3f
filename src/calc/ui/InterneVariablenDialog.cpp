/*
 * Shows the installation's internal variables in a table that is read-only until Bearbeiten is
 * checked, and stores, sends and reloads them when it is unchecked. The table widget and the
 * shared grid data are kept apart: gridAnzeigen copies grid to widget, widgetNachGrid copies
 * widget to grid. showEvent refreshes from the grid only while not editing, so typed entries
 * survive a re-show. The three optional callbacks carry the rights check, the upload and the
 * reload of the other window; each is skipped when unset. done applies pending edits before the
 * dialog closes.
 */
#include "calc/ui/InterneVariablenDialog.h"

#include "calc/InterneVariablen.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

TFo_InterneVariablen::TFo_InterneVariablen(InterneVariablen& table, VariablenGrid& grid, const QString& fileName,
                                           Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_table(table), m_grid(grid), m_fileName(fileName), m_prompt(prompt)
{
    setObjectName(QStringLiteral("TFo_InterneVariablen"));
    setWindowTitle(QStringLiteral(" Interne Variable"));
    setModal(true);
    resize(560, 520);
    auto* lay = new QVBoxLayout(this);
    // The table has the grid's full row count including the unused heading row, so widget rows and
    // grid rows share their numbers.
    grIntVar = new QTableWidget(VariablenGrid::kZeilen, VariablenGrid::kSpalten, this);
    grIntVar->setObjectName(QStringLiteral("grIntVar"));
    grIntVar->setHorizontalHeaderLabels(
        {QStringLiteral("Interner Name"), QStringLiteral("Einheit"), QStringLiteral("Index"), QStringLiteral("NK")});
    grIntVar->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Row 0 is the heading row of the file's grid and is never used. Hidden, it would still
    // count in Qt's own labels, and the row labelled 4 would be row 3 of the file, the index
    // "Initialisieren" gives it.
    grIntVar->setRowHidden(0, true);
    // The hidden row 0 gets an empty label and the others their own number, so the visible label
    // equals the grid row.
    QStringList zeilen{QString()};
    for (int r = 1; r < VariablenGrid::kZeilen; ++r)
        zeilen << QString::number(r);
    grIntVar->setVerticalHeaderLabels(zeilen);
    lay->addWidget(grIntVar, 1);
    auto* boxes = new QHBoxLayout;
    cb1 = new QCheckBox(QStringLiteral("Bearbeiten"), this);
    cbInit = new QCheckBox(QStringLiteral("Initialisieren"), this);
    boxes->addWidget(cb1);
    boxes->addWidget(cbInit);
    boxes->addStretch();
    lay->addLayout(boxes);
    // Starts read-only with whole rows selected; cb1Click switches to editing.
    setEditable(false);
    // Connected to clicked, which is emitted only for user clicks; the setChecked calls inside
    // cb1Click do not call it again.
    connect(cb1, &QCheckBox::clicked, this, [this](bool on) { cb1Click(on); });
}

void TFo_InterneVariablen::showEvent(QShowEvent* e)
{
    // Refreshing while editing would overwrite what the user has typed but not yet applied.
    if (!bearbeiten())
        gridAnzeigen();
    QDialog::showEvent(e);
}

bool TFo_InterneVariablen::bearbeiten() const
{
    return cb1->isChecked();
}

void TFo_InterneVariablen::gridAnzeigen()
{
    // Row 0 is skipped in both directions; missing items are created so every visible cell can be
    // edited.
    for (int r = 1; r < VariablenGrid::kZeilen; ++r)
        for (int c = 0; c < VariablenGrid::kSpalten; ++c) {
            QTableWidgetItem* it = grIntVar->item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                grIntVar->setItem(r, c, it);
            }
            it->setText(m_grid.zelle(r, c));
        }
}

void TFo_InterneVariablen::widgetNachGrid()
{
    for (int r = 1; r < VariablenGrid::kZeilen; ++r)
        for (int c = 0; c < VariablenGrid::kSpalten; ++c) {
            const QTableWidgetItem* it = grIntVar->item(r, c);
            // A cell that was never created is written back as an empty text.
            m_grid.setzeZelle(r, c, it ? it->text() : QString());
        }
}

void TFo_InterneVariablen::setEditable(bool on)
{
    grIntVar->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    // Editing selects single cells; read-only selects whole rows.
    grIntVar->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void TFo_InterneVariablen::cb1Click(bool checked)
{
    try {
        if (checked) {
            // The variables are the installation's and the server takes the file only from a
            // user with this right: checking it here spares an edit that could not be stored.
            if (rechtPruefen && !rechtPruefen()) {
                const QSignalBlocker b(cb1);
                cb1->setChecked(false);
                return;
            }
            const QSignalBlocker b(cb1);
            cb1->setChecked(true);
            setEditable(true);
            return;
        }
        const QSignalBlocker b(cb1);
        cb1->setChecked(false);
        setEditable(false);
        // The widget is copied into the grid before uebernehmen, which reads the grid and the
        // Initialisieren box and writes the file in the working directory.
        widgetNachGrid();
        const QString pfad = WorkDir::file(m_fileName);
        const auto result = m_table.uebernehmen(m_grid, cbInit->isChecked(), pfad, &m_prompt);
        // Redisplayed whatever uebernehmen returned, so the table shows the grid's state even when
        // storing did not happen.
        gridAnzeigen();
        // Only a stored file is reloaded into the self-monitoring window and sent to the server;
        // any other outcome ends here.
        if (result != InterneVariablen::Uebernahme::Gespeichert)
            return;
        if (eigenueberwachungNeuLaden)
            eigenueberwachungNeuLaden(pfad);
        // A failed upload only informs the user; the local file stays written.
        if (senden && !senden(m_fileName))
            m_prompt.message(QStringLiteral("Datei %1 konnte nicht übertragen werden !").arg(m_fileName));
    } catch (...) {
        // Any exception from the steps above is shown as a message instead of leaving the dialog.
        MeldungInfo(QStringLiteral("Fehler ! cb1Click"));
    }
}

void TFo_InterneVariablen::done(int r)
{
    // Closing while editing applies the grid as unchecking does, so no typed entry is lost.
    if (bearbeiten())
        cb1Click(false);
    QDialog::done(r);
}
