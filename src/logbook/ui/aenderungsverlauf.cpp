/*
 * Shows who changed which values of one day, when, and through which operation, in a table dialog.
 * Aenderungsverlauf_zeigen takes the selected parameter from the main window and makes sure a user
 * is logged on. It then fetches the working day's history from the server and opens the dialog
 * modally. The dialog keeps all of the day's entries and refills the table whenever the checkbox
 * switches between this parameter and the whole day.
 */
#include "logbook/ui/aenderungsverlauf.h"
#include "logbook/ui/tform1.h"
#include "model/catalogue.h"
#include "model/prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A name falls back to "Wert <index>" when the catalogue lacks the index or its name is blank;
// index 7 with no name gives "Wert 7".
QString parameterName(const ParameterCatalogue& k, int index)
{
    const QString n = k.exists(index) ? k.byIndex(index).name.trimmed() : QString();
    return n.isEmpty() ? QStringLiteral("Wert %1").arg(index) : n;
}

// Server operation codes get German labels; any other code is shown as it came.
QString vorgangText(const QString& v)
{
    if (v == QLatin1String(req::kDayWrite))
        return QStringLiteral("Tageseingabe");
    if (v == QLatin1String(req::kQuickEntryWrite))
        return QStringLiteral("Schnelleingabe");
    if (v == QLatin1String("import"))
        return QStringLiteral("Import");
    if (v == QLatin1String("recompute"))
        return QStringLiteral("Neuberechnung");
    return v;
}

} // namespace

// A missing value reads "leer". Others use the shortest digits that give the double back, with a
// decimal comma: 12.5 becomes "12,5".
QString TFo_Aenderungsverlauf::wertText(double v)
{
    if (isMissing(v))
        return QStringLiteral("leer");
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The entries are moved in and kept for the dialog's lifetime; fuellen runs last, once the
// checkbox and table exist.
TFo_Aenderungsverlauf::TFo_Aenderungsverlauf(const ParameterCatalogue& katalog, const QDate& tag, int index,
                                             std::vector<ServerLink::VerlaufEintrag> eintraege, QWidget* parent)
    : QDialog(parent), m_katalog(katalog), m_index(index), m_eintraege(std::move(eintraege))
{
    setWindowTitle(QStringLiteral("Änderungsverlauf"));
    auto* lay = new QVBoxLayout(this);
    LB_Titel = new QLabel(QStringLiteral("%1 am %2").arg(parameterName(katalog, index), tag.toString(QStringLiteral("dd.MM.yyyy"))), this);
    lay->addWidget(LB_Titel);
    CB_GanzerTag = new QCheckBox(QStringLiteral("Alle Werte des Tages"), this);
    lay->addWidget(CB_GanzerTag);
    Liste = new QTableWidget(this);
    Liste->setColumnCount(7);
    Liste->setHorizontalHeaderLabels({QStringLiteral("Zeitpunkt"), QStringLiteral("Parameter"), QStringLiteral("Alter Wert"),
                                      QStringLiteral("Neuer Wert"), QStringLiteral("Benutzer"), QStringLiteral("Arbeitsplatz"),
                                      QStringLiteral("Vorgang")});
    Liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    Liste->verticalHeader()->hide();
    Liste->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(Liste);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    // Each toggle rebuilds the table from the stored entries; nothing is fetched again.
    connect(CB_GanzerTag, &QCheckBox::toggled, this, [this] { fuellen(); });
    resize(760, 320);
    fuellen();
}

void TFo_Aenderungsverlauf::fuellen()
{
    const bool all = CB_GanzerTag->isChecked();
    // The old rows are dropped before refilling, so toggling never stacks rows.
    Liste->setRowCount(0);
    // Newest first: the question is nearly always about the last change.
    for (auto it = m_eintraege.rbegin(); it != m_eintraege.rend(); ++it) {
        const ServerLink::VerlaufEintrag& e = *it;
        // Without "Alle Werte des Tages", only entries for the parameter the dialog was opened for
        // are shown.
        if (!all && e.index != m_index)
            continue;
        const int row = Liste->rowCount();
        Liste->insertRow(row);
        // The server's timestamp is shown in local time.
        const QStringList cells{e.zeit.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                parameterName(m_katalog, e.index), wertText(e.alt), wertText(e.neu),
                                e.benutzer, e.adresse, vorgangText(e.vorgang)};
        for (int c = 0; c < cells.size(); ++c)
            Liste->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // When no entry matches, one row spanning all seven columns says so, worded for the whole day
    // or for the single value.
    if (Liste->rowCount() == 0) {
        Liste->insertRow(0);
        Liste->setItem(0, 0, new QTableWidgetItem(all ? QStringLiteral("An diesem Tag wurde nichts geändert.")
                                                      : QStringLiteral("Dieser Wert wurde nicht geändert.")));
        Liste->setSpan(0, 0, 1, Liste->columnCount());
    }
    Liste->resizeColumnsToContents();
}

// An index below 1 returns at once. The logon dialog is offered when needed, and the login state
// is checked again, so a cancelled logon ends quietly. On failure, the server's reason is shown.
// When the server keeps no history, the pop-up item's caption also says so. The dialog lives on
// the stack and is destroyed after exec returns.
void Aenderungsverlauf_zeigen(TForm1& w)
{
    const int index = w.currentIndex();
    if (index < 1)
        return;
    // The history names who changed what, so the server shows it to logged-on users only.
    if (!w.link().loggedIn())
        w.showLogon();
    if (!w.link().loggedIn())
        return;
    ServerLink::Verlauf v = w.link().Verlauf_Holen(w.workingDate());
    if (v.status != ServerLink::VerlaufStatus::Ok) {
        if (v.status == ServerLink::VerlaufStatus::NichtGefuehrt)
            if (QAction* a = w.action(QStringLiteral("Popup/Änderungsverlauf …")))
                a->setText(QStringLiteral("Änderungsverlauf … (vom Server nicht geführt)"));
        w.prompt().message(v.grund);
        return;
    }
    TFo_Aenderungsverlauf dlg(w.katalog(), w.workingDate(), index, std::move(v.eintraege), &w);
    dlg.exec();
}
