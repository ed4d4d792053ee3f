/*
 * Builds the selection page and keeps its widgets in step with Auswahl. Two lists carry catalogue
 * parameter indices in Qt::UserRole: one for reports, and one shared by graphic and export.
 * Choosing a saved selection in the combo box applies its marks through waehlen and anwenden. A
 * mouse release writes the list selection back into the marks. The buttons save, edit, delete or
 * rename a selection; delete and rename then reload the name lists. m_filling stops refills from
 * feeding back. Every handler catches any exception and reports it as an info message naming the
 * handler.
 */
#include "session/ui/auswahlseite.h"

#include "model/meldungen.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Mouse release on a list's viewport: the marks follow the selection only then, so keyboard
// scrolling through the list does not change a stored choice.
class MouseUpFilter : public QObject {
public:
    MouseUpFilter(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    // Returning false lets the list handle the event as usual; the filter only observes it.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            m_f();
        return false;
    }

private:
    std::function<void()> m_f;
};
} // namespace

AuswahlSeite::AuswahlSeite(Auswahl& auswahl, QWidget* page) : QWidget(page), m_auswahl(auswahl)
{
    setObjectName(QStringLiteral("AuswahlSeite"));
    // Without a layout on the page, a vertical one is made so the page widget still fills it.
    if (page) {
        auto* outer = page->layout() ? page->layout() : new QVBoxLayout(page);
        outer->addWidget(this);
    }
    auto* lay = new QVBoxLayout(this);
    RgWahl = new QGroupBox(QStringLiteral(" Auswahl für "), this);
    RgWahl->setObjectName(QStringLiteral("RgWahl"));
    auto* rgLay = new QHBoxLayout(RgWahl);
    auto* group = new QButtonGroup(this);
    const QString captions[3] = {QStringLiteral("Berichte"), QStringLiteral("Grafik"), QStringLiteral("Export")};
    for (int i = 0; i < 3; ++i) {
        rbWahl[i] = new QRadioButton(captions[i], RgWahl);
        // The button ids 0..2 match the Art values, but art() reads the checked states, not the
        // ids.
        group->addButton(rbWahl[i], i);
        rgLay->addWidget(rbWahl[i]);
    }
    rbWahl[0]->setChecked(true);
    lay->addWidget(RgWahl);

    CB_Auswahl = new QComboBox(this);
    CB_Auswahl->setObjectName(QStringLiteral("CB_Auswahl"));
    CB_Auswahl->setToolTip(QStringLiteral("Wählen Sie hier eine gespeicherte Auswahl"));
    lay->addWidget(CB_Auswahl);

    LB_Auswahl = new QListWidget(this);
    LB_Auswahl->setObjectName(QStringLiteral("LB_Auswahl"));
    // In MultiSelection a plain click toggles an item, so several parameters can be marked without
    // modifier keys.
    LB_Auswahl->setSelectionMode(QAbstractItemView::MultiSelection);
    lb_wahlgraf = new QListWidget(this);
    lb_wahlgraf->setObjectName(QStringLiteral("lb_wahlgraf"));
    lb_wahlgraf->setSelectionMode(QAbstractItemView::MultiSelection);
    // The graphic list and "Gruppe bearbeiten" stay hidden while reports are chosen; fillCombo
    // switches them.
    lb_wahlgraf->setVisible(false);
    lay->addWidget(LB_Auswahl, 1);
    lay->addWidget(lb_wahlgraf, 1);

    auto* buttons = new QHBoxLayout;
    Bt_Speichern = new QPushButton(QStringLiteral("  Auswahl speichern"), this);
    Bt_Speichern->setObjectName(QStringLiteral("Bt_Speichern"));
    bt_Bearb = new QPushButton(QStringLiteral("Gruppe bearbeiten"), this);
    bt_Bearb->setObjectName(QStringLiteral("bt_Bearb"));
    bt_Bearb->setVisible(false);
    bt_Loeschen = new QPushButton(QStringLiteral("Auswahl löschen"), this);
    bt_Loeschen->setObjectName(QStringLiteral("bt_Loeschen"));
    bt_Umbenennen = new QPushButton(QStringLiteral("Auswahl umbenennen"), this);
    bt_Umbenennen->setObjectName(QStringLiteral("bt_Umbenennen"));
    buttons->addWidget(Bt_Speichern);
    buttons->addWidget(bt_Bearb);
    buttons->addWidget(bt_Umbenennen);
    buttons->addWidget(bt_Loeschen);
    buttons->addStretch();
    lay->addLayout(buttons);

    connect(group, &QButtonGroup::idClicked, this, [this] { RgWahlClick(); });
    // activated fires only on a user choice, so the programmatic setCurrentIndex in fillCombo
    // never applies a selection.
    connect(CB_Auswahl, &QComboBox::activated, this, [this] { CB_AuswahlChange(); });
    LB_Auswahl->viewport()->installEventFilter(new MouseUpFilter(this, [this] { LB_AuswahlMouseUp(); }));
    lb_wahlgraf->viewport()->installEventFilter(new MouseUpFilter(this, [this] { lb_wahlgrafMouseUp(); }));
    connect(Bt_Speichern, &QPushButton::clicked, this, [this] { Bt_SpeichernClick(); });
    connect(bt_Bearb, &QPushButton::clicked, this, [this] { bt_bearbClick(); });
    connect(bt_Loeschen, &QPushButton::clicked, this, [this] { bt_LoeschenClick(); });
    // currentIndexChanged also fires on programmatic changes, so the delete and rename buttons
    // follow fillCombo and the switch to "Variabel".
    connect(CB_Auswahl, &QComboBox::currentIndexChanged, this, [this] { knoepfe(); });
    connect(bt_Umbenennen, &QPushButton::clicked, this, [this] { bt_UmbenennenClick(); });
    // The combo box is still empty here, so delete and rename start disabled.
    knoepfe();
}

Auswahl::Art AuswahlSeite::art() const
{
    if (rbWahl[1]->isChecked())
        return Auswahl::Art::Grafik;
    if (rbWahl[2]->isChecked())
        return Auswahl::Art::Export;
    return Auswahl::Art::Berichte;
}

// Returns the stored parameter indices, not the row numbers, because Auswahl keys its marks by
// catalogue index.
QList<int> AuswahlSeite::selectedIndices(const QListWidget* list)
{
    QList<int> out;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            out << list->item(row)->data(Qt::UserRole).toInt();
    return out;
}

void AuswahlSeite::setParameter(const QList<std::pair<int, QString>>& items)
{
    // Both lists get the same items in the same order; m_filling blocks mouse-up handling while
    // they are rebuilt.
    m_filling = true;
    LB_Auswahl->clear();
    lb_wahlgraf->clear();
    for (const auto& [index, name] : items) {
        for (QListWidget* list : {LB_Auswahl, lb_wahlgraf}) {
            auto* it = new QListWidgetItem(name, list);
            it->setData(Qt::UserRole, index);
        }
    }
    m_filling = false;
    // A new catalogue starts with reports, every mark set; the name lists were fetched by the
    // load itself.
    rbWahl[0]->setChecked(true);
    // Marks are shown before the combo box is filled, so the lists already reflect the reset
    // state.
    anwenden();
    fillCombo();
}

void AuswahlSeite::anwenden()
{
    // setSelected here bypasses the mouse filter, so showing marks never writes them back into
    // Auswahl.
    for (int row = 0; row < LB_Auswahl->count(); ++row) {
        QListWidgetItem* it = LB_Auswahl->item(row);
        it->setSelected(m_auswahl.isSelected(Auswahl::Art::Berichte, it->data(Qt::UserRole).toInt()));
    }
    for (int row = 0; row < lb_wahlgraf->count(); ++row) {
        QListWidgetItem* it = lb_wahlgraf->item(row);
        it->setSelected(m_auswahl.isSelected(Auswahl::Art::Grafik, it->data(Qt::UserRole).toInt()));
    }
}

void AuswahlSeite::fillCombo()
{
    const Auswahl::Art a = art();
    const bool report = a == Auswahl::Art::Berichte;
    LB_Auswahl->setVisible(report);
    lb_wahlgraf->setVisible(!report);
    bt_Bearb->setVisible(!report);
    CB_Auswahl->clear();
    CB_Auswahl->addItems(m_auswahl.choiceItems(a));
    // When the default choice is not among the items, findText gives -1 and nothing is current;
    // the empty text then disables delete and rename.
    CB_Auswahl->setCurrentIndex(CB_Auswahl->findText(Auswahl::defaultChoice(a)));
}

void AuswahlSeite::knoepfe()
{
    const QString name = CB_Auswahl->currentText();
    // Only a non-empty name outside the built-in choices is a stored selection that can be deleted
    // or renamed.
    const bool gespeichert = !name.isEmpty() && !Auswahl::isReserved(art(), name);
    bt_Loeschen->setEnabled(gespeichert);
    bt_Umbenennen->setEnabled(gespeichert);
}

void AuswahlSeite::neuLaden()
{
    // The names are fetched afresh, so changes made by other workstations show up before the combo
    // box is refilled.
    m_auswahl.AuswahlHolen();
    fillCombo();
}

void AuswahlSeite::RgWahlClick()
{
    try {
        neuLaden();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! RgWahlClick"));
    }
}

void AuswahlSeite::CB_AuswahlChange()
{
    try {
        // Only when marks or modes may have changed are the lists redrawn from them.
        if (m_auswahl.waehlen(art(), CB_Auswahl->currentText()))
            anwenden();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CB_AuswahlChange"));
    }
}

void AuswahlSeite::LB_AuswahlMouseUp()
{
    // Only the list of the chosen kind may change marks; a release on the other list is ignored.
    if (m_filling || art() != Auswahl::Art::Berichte)
        return;
    m_auswahl.reportFromSelection(selectedIndices(LB_Auswahl));
}

void AuswahlSeite::lb_wahlgrafMouseUp()
{
    if (m_filling || art() == Auswahl::Art::Berichte)
        return;
    // A hand-made graphic choice switches the combo box to "Variabel" when it exists; activated
    // does not fire, so waehlen is not run for it.
    const int v = CB_Auswahl->findText(QStringLiteral("Variabel"));
    if (v >= 0)
        CB_Auswahl->setCurrentIndex(v);
    m_auswahl.graphicFromSelection(selectedIndices(lb_wahlgraf));
}

void AuswahlSeite::addName(const QString& name)
{
    // Saving under an existing name must not add a duplicate combo entry.
    if (CB_Auswahl->findText(name) < 0)
        CB_Auswahl->addItem(name);
}

void AuswahlSeite::Bt_SpeichernClick()
{
    try {
        if (const auto name = m_auswahl.speichern(art(), grafikDialog))
            addName(*name);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Bt_SpeichernClick"));
    }
}

void AuswahlSeite::bt_bearbClick()
{
    try {
        // bearbeiten refuses unless at least one item of the graphic list is selected.
        const bool any = !selectedIndices(lb_wahlgraf).isEmpty();
        if (const auto name = m_auswahl.bearbeiten(CB_Auswahl->currentText(), any, grafikDialog))
            addName(*name);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! bt_bearbClick"));
    }
}

void AuswahlSeite::bt_LoeschenClick()
{
    try {
        // After a confirmed delete or rename, the names are reloaded and the combo box returns to
        // the default choice.
        if (m_auswahl.loeschen(art(), CB_Auswahl->currentText()))
            neuLaden();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! bt_LoeschenClick"));
    }
}

void AuswahlSeite::bt_UmbenennenClick()
{
    try {
        if (m_auswahl.umbenennen(art(), CB_Auswahl->currentText()))
            neuLaden();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! bt_UmbenennenClick"));
    }
}
