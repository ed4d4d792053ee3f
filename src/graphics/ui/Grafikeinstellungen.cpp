/*
 * Modal dialog that edits, in place, the shared graphic setting of each listed parameter and asks
 * for a group name. Choosing a list row shows its mode and, for mode 2, the three limit fields.
 * Clicking a mode or typing in a field opens an edit that locks the list and the group button
 * until Speichern or Abbrechen. speichern() checks the fields and writes them. done() guards every
 * exit with the name check and offers an open edit for saving; ausfuehren() then returns the name.
 */
#include "graphics/ui/Grafikeinstellungen.h"

#include "graphics/grafikeinstellungen.h"
#include "model/meldungen.h"
#include "model/prompt.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFo_Grafikeinstellungen::TFo_Grafikeinstellungen(auswahl::GraphicSettings& settings, QWidget* parent, Prompt* prompt)
    : QDialog(parent), m_settings(settings), m_prompt(prompt)
{
    setObjectName(QStringLiteral("TFo_Grafikeinstellungen"));
    setWindowTitle(QStringLiteral("Grafikeinstellungen"));
    setModal(true);

    auto* top = new QHBoxLayout(this);
    lb_Werte = new QListWidget(this);
    lb_Werte->setObjectName(QStringLiteral("lb_Werte"));
    lb_Werte->setMinimumWidth(260);
    top->addWidget(lb_Werte);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    rg_Anzeige = new QGroupBox(QStringLiteral(" Grafik anzeigen "), this);
    rg_Anzeige->setObjectName(QStringLiteral("rg_Anzeige"));
    auto* rgLay = new QVBoxLayout(rg_Anzeige);
    // Button ids 0…2 are modes 0…2, which chosenMode() reads back from the buttons.
    auto* group = new QButtonGroup(this);
    const char* captions[3] = {"bezogen auf Null", "relativ (Min./Max.)", "selbstdefinierte Grenzen"};
    for (int i = 0; i < 3; ++i) {
        rbModus[i] = new QRadioButton(QString::fromUtf8(captions[i]), rg_Anzeige);
        group->addButton(rbModus[i], i);
        rgLay->addWidget(rbModus[i]);
    }
    right->addWidget(rg_Anzeige);

    gb_Grenzen = new QGroupBox(QStringLiteral(" Selbstdefinierte Grenzen "), this);
    gb_Grenzen->setObjectName(QStringLiteral("gb_Grenzen"));
    auto* form = new QFormLayout(gb_Grenzen);
    // These defaults match the fallbacks speichern() uses for unreadable fields.
    ed_GrOben = new QLineEdit(QStringLiteral("1000"), gb_Grenzen);
    ed_Grunten = new QLineEdit(QStringLiteral("0"), gb_Grenzen);
    ed_Step = new QLineEdit(QStringLiteral("100"), gb_Grenzen);
    form->addRow(QStringLiteral("oben"), ed_GrOben);
    form->addRow(QStringLiteral("unten"), ed_Grunten);
    form->addRow(QStringLiteral("Schrittweite"), ed_Step);
    gb_Grenzen->setVisible(false);
    right->addWidget(gb_Grenzen);

    pnEdit = new QWidget(this);
    auto* editLay = new QHBoxLayout(pnEdit);
    btSpeichern = new QPushButton(QStringLiteral("Speichern"), pnEdit);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), pnEdit);
    editLay->addWidget(btSpeichern);
    editLay->addWidget(btAbbrechen);
    pnEdit->setVisible(false);
    right->addWidget(pnEdit);
    right->addStretch();

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Gruppe :"), this));
    ed_Gruppe = new QLineEdit(this);
    ed_Gruppe->setObjectName(QStringLiteral("ed_Gruppe"));
    nameRow->addWidget(ed_Gruppe);
    right->addLayout(nameRow);
    btBack = new QPushButton(QStringLiteral("Gruppe speichern"), this);
    btBack->setObjectName(QStringLiteral("btBack"));
    right->addWidget(btBack);

    connect(lb_Werte, &QListWidget::currentRowChanged, this, [this] { zeigen(); });
    // Clicking a mode shows the limit fields only for mode 2 and opens an edit.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        gb_Grenzen->setVisible(id == 2);
        beginEdit();
    });
    for (QLineEdit* e : {ed_GrOben, ed_Grunten, ed_Step})
        connect(e, &QLineEdit::textEdited, this, [this] { beginEdit(); });
    connect(btSpeichern, &QPushButton::clicked, this, [this] { speichern(); });
    // Abbrechen drops the edit and shows the stored values again.
    connect(btAbbrechen, &QPushButton::clicked, this, [this] {
        endEdit();
        zeigen();
    });
    // The group button goes through done(), so the name check applies.
    connect(btBack, &QPushButton::clicked, this, [this] { accept(); });
}

// Resets the dialog for a run. Parameters are listed in index order, skipping indices outside
// 1…auswahl::kIndices and those whose mode is negative. Each item keeps its index in Qt::UserRole.
void TFo_Grafikeinstellungen::vorbereiten(const QList<std::pair<int, QString>>& parameters, const QString& name)
{
    m_accepted = false;
    endEdit();
    lb_Werte->clear();
    QList<std::pair<int, QString>> sorted = parameters;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, text] : sorted) {
        if (index < 1 || index > auswahl::kIndices || m_settings[index].mode < 0)
            continue;
        auto* item = new QListWidgetItem(text.trimmed(), lb_Werte);
        item->setData(Qt::UserRole, index);
    }
    ed_Gruppe->setText(name);
    // Selecting row 0 already calls zeigen() through currentRowChanged; the explicit call also
    // covers an empty list.
    if (lb_Werte->count() > 0)
        lb_Werte->setCurrentRow(0);
    zeigen();
}

std::optional<QString> TFo_Grafikeinstellungen::ausfuehren(const QList<std::pair<int, QString>>& parameters,
                                                           const QString& name)
{
    vorbereiten(parameters, name);
    exec();
    // m_accepted is set by done() on any close that passes the name check, whatever the result
    // code.
    if (!m_accepted)
        return std::nullopt;
    return groupName();
}

QString TFo_Grafikeinstellungen::groupName() const
{
    return ed_Gruppe->text().trimmed();
}

int TFo_Grafikeinstellungen::currentIndex() const
{
    const QListWidgetItem* item = lb_Werte->currentItem();
    // 0 stands for no row, and the other methods treat it as no parameter.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

int TFo_Grafikeinstellungen::chosenMode() const
{
    for (int i = 0; i < 3; ++i)
        if (rbModus[i]->isChecked())
            return i;
    // With no button checked, mode 0 is reported.
    return 0;
}

void TFo_Grafikeinstellungen::zeigen()
{
    // An open edit keeps its widgets; nothing stored is shown over them.
    if (m_editing)
        return;
    const int index = currentIndex();
    // While m_showing is set, beginEdit() does nothing.
    m_showing = true;
    // Without a row the mode is -1: no button is checked anew and the mode group is disabled.
    const int mode = index > 0 ? m_settings[index].mode : -1;
    if (mode >= 0 && mode < 3)
        rbModus[mode]->setChecked(true);
    rg_Anzeige->setEnabled(index > 0);
    gb_Grenzen->setVisible(mode == 2);
    if (mode == 2) {
        ed_GrOben->setText(grafikeinstellungen::showField(m_settings[index].upper));
        ed_Grunten->setText(grafikeinstellungen::showField(m_settings[index].lower));
        ed_Step->setText(grafikeinstellungen::showField(m_settings[index].step));
    }
    m_showing = false;
}

void TFo_Grafikeinstellungen::beginEdit()
{
    // No edit can start without a parameter or while zeigen() fills the widgets.
    if (m_showing || currentIndex() == 0)
        return;
    m_editing = true;
    lb_Werte->setEnabled(false);
    btBack->setEnabled(false);
    pnEdit->setVisible(true);
}

void TFo_Grafikeinstellungen::endEdit()
{
    m_editing = false;
    lb_Werte->setEnabled(true);
    btBack->setEnabled(true);
    pnEdit->setVisible(false);
}

void TFo_Grafikeinstellungen::speichern()
{
    try {
        const int index = currentIndex();
        if (index > 0) {
            GraphicSetting& g = m_settings[index];
            const int mode = chosenMode();
            // Only mode 2 reads and checks the fields; other modes keep the stored limits and
            // change just the mode.
            if (mode == 2) {
                const double upper = grafikeinstellungen::readField(ed_GrOben->text(), 1000.0);
                const double lower = grafikeinstellungen::readField(ed_Grunten->text(), 0.0);
                const double step = grafikeinstellungen::readField(ed_Step->text(), 100.0);
                // Limits the other way round would scale the band upside down: the edit stays
                // open for the correction.
                if (const auto problem = grafikeinstellungen::checkLimits(lower, upper, step)) {
                    if (m_prompt)
                        m_prompt->message(*problem);
                    else
                        QMessageBox::information(this, windowTitle(), *problem);
                    // A rejected limit writes nothing, not even the mode, and leaves the edit
                    // open.
                    return;
                }
                g.upper = upper;
                g.lower = lower;
                g.step = step;
            }
            g.mode = mode;
        }
        // After a save, the edit closes and the stored values are shown.
        endEdit();
        zeigen();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! btSpeichernClick"));
    }
}

void TFo_Grafikeinstellungen::done(int r)
{
    // Every way out (button, window close, Escape) needs a name the selection can be stored
    // under; an entry still being edited is offered for saving first.
    if (const auto problem = grafikeinstellungen::checkGroupName(groupName())) {
        if (m_prompt)
            m_prompt->message(*problem);
        else
            QMessageBox::information(this, windowTitle(), *problem);
        return;
    }
    // A yes runs speichern(), which may reject the limits; the dialog closes in either case.
    if (m_editing) {
        const QString frage = QStringLiteral("Änderungen speichern ?");
        const bool ja = m_prompt ? m_prompt->question(frage)
                                 : QMessageBox::question(this, windowTitle(), frage) == QMessageBox::Yes;
        if (ja)
            speichern();
    }
    endEdit();
    m_accepted = true;
    QDialog::done(r);
}
