/*
 * A dialog base for editing role indices, with one of two layouts chosen by type: type 1 shows 36
 * fields in three boxes, and any other type shows 21 fields in six boxes. Each edit in edits
 * shares its index with the model's texts and fields, and the list of missing values is rebuilt
 * from the model after every user edit. On each showing the model is filled from the shared
 * RoleIndices and all fields are read-only; Ändern unlocks them only when the mayUnlock callback
 * agrees. store copies the fields into the model, lets the model write the roles, and shows its
 * refusal if there is one. runRoleDialog reads the roles from the limits file, runs the dialog
 * and, if it was unlocked, writes them back.
 */
#include "model/ui/ind.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/settings.h"
#include "model/ui/widgetprompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFo_IndBase::TFo_IndBase(int type, RoleIndices& roles, const ParameterCatalogue& catalogue,
                         std::function<bool()> mayUnlock, QWidget* parent, Prompt* prompt)
    : QDialog(parent), m_model(RoleDialogModel::forType(type)), m_roles(roles), m_catalogue(catalogue),
      m_mayUnlock(std::move(mayUnlock)), m_prompt(prompt)
{
    setModal(true);
    if (!m_prompt) {
        m_ownPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    if (type == 1) {
        setObjectName(QStringLiteral("Fo_Ind1"));
        setWindowTitle(QStringLiteral("Indizes der Messungen"));
    } else {
        setObjectName(QStringLiteral("Fo_Ind2"));
        setWindowTitle(QStringLiteral("Indizes für Fracht, Zulauf & Wirkgrad"));
    }

    // Column boxes in field order; type 2 shows its groups as boxes of their own.
    struct Box {
        QString title;
        int count;
    };
    QList<Box> boxes;
    // The loop below indexes m_model.fields() and editNumbers directly with a running counter, so
    // the box counts (36 or 21 in all) must not exceed their lengths.
    if (type == 1)
        boxes = {{QStringLiteral(" Zulauf "), 12}, {QStringLiteral(" Zulauf Biologie "), 12}, {QStringLiteral(" Ablauf "), 12}};
    else
        boxes = {{QStringLiteral(" Fracht Zulauf "), 4}, {QStringLiteral(" Fracht Zulauf Biologie "), 4},
                 {QStringLiteral(" Fracht Ablauf "), 4}, {QStringLiteral(" Zulaufmenge "), 3},
                 {QStringLiteral(" Abbauleistung "), 4}, {QStringLiteral(" Auslastung "), 2}};
    // Field names follow the numbering the plant's documentation uses.
    QList<int> editNumbers;
    if (type == 1) {
        for (int i = 1; i <= 36; ++i)
            editNumbers << i;
    } else {
        // For type 2 the numbers jump after 12, e.g. the 13th field, the first of Zulaufmenge, is
        // named Edit31.
        editNumbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    }

    auto* grid = new QGridLayout;
    int field = 0;
    int col = 0;
    for (const Box& b : boxes) {
        auto* box = new QGroupBox(b.title, this);
        auto* form = new QGridLayout(box);
        for (int r = 0; r < b.count; ++r, ++field) {
            const RoleField& f = m_model.fields()[field];
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QStringLiteral("Edit%1").arg(editNumbers[field]));
            edit->setMaximumWidth(70);
            form->addWidget(new QLabel(f.label, box), r, 0);
            form->addWidget(edit, r, 1);
            edits.append(edit);
            // field is captured by value as the index at creation. textEdited fires only on user
            // input and not on setText, so filling the fields does not come back here.
            connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& t) {
                m_model.texts[field] = t;
                refreshMissing();
            });
        }
        // Type 1 puts all boxes in one row; type 2 fills rows of three, e.g. the fourth box (col
        // 3) goes to row 1, column 0.
        grid->addWidget(box, type == 1 ? 0 : col / 3, type == 1 ? col : col % 3, Qt::AlignTop);
        ++col;
    }

    lb_fehlen = new QListWidget(this);
    lb_fehlen->setObjectName(QStringLiteral("lb_fehlen"));
    cbNull = new QCheckBox(QStringLiteral("Einträge auf >0< setzen"), this);
    btAendern = new QPushButton(QStringLiteral("Ändern"), this);
    btSpeichern = new QPushButton(QStringLiteral("Speichern && zurück"), this);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Folgende Werte fehlen :"), this));
    side->addWidget(lb_fehlen, 1);
    side->addWidget(cbNull);
    side->addWidget(btAendern);
    side->addWidget(btSpeichern);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(side);

    connect(btAendern, &QPushButton::clicked, this, &TFo_IndBase::aendern);
    connect(btSpeichern, &QPushButton::clicked, this, &TFo_IndBase::speichernUndZurueck);
}

TFo_IndBase::~TFo_IndBase() = default;

void TFo_IndBase::showEvent(QShowEvent* e)
{
    // Each showing starts locked and unstored, whatever happened in the previous one.
    m_unlocked = false;
    m_stored = false;
    m_model.fillFrom(m_roles);
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(m_model.texts[i]);
    setLocked(true);
    refreshMissing();
    QDialog::showEvent(e);
}

void TFo_IndBase::setLocked(bool locked)
{
    for (QLineEdit* e : edits)
        e->setReadOnly(locked);
}

void TFo_IndBase::refreshMissing()
{
    lb_fehlen->clear();
    lb_fehlen->addItems(m_model.missingLines(m_catalogue));
}

void TFo_IndBase::aendern()
{
    if (m_unlocked)
        return;
    // Without a callback the dialog can never be unlocked.
    if (m_mayUnlock && m_mayUnlock()) {
        m_unlocked = true;
        setLocked(false);
    }
}

bool TFo_IndBase::store()
{
    for (int i = 0; i < edits.size(); ++i)
        m_model.texts[i] = edits[i]->text();
    // Zero-filling applies only when the box is ticked and the missing list, as last refreshed, is
    // not empty.
    const bool zero = lb_fehlen->count() > 0 && cbNull->isChecked();
    const auto refusal = m_model.store(m_roles, m_catalogue, zero);
    // The fields are refilled from the model's texts after store, whatever store changed in them.
    for (int i = 0; i < edits.size(); ++i)
        edits[i]->setText(m_model.texts[i]);
    refreshMissing();
    if (refusal) {
        m_prompt->message(*refusal);
        return false;
    }
    // m_stored keeps reject from asking to save data that was already stored.
    m_stored = true;
    return true;
}

void TFo_IndBase::speichernUndZurueck()
{
    // Speichern on a locked dialog first tries to unlock. If that is refused, the dialog closes
    // without storing.
    if (!m_unlocked)
        aendern();
    if (m_unlocked && !store())
        return;
    // m_closing is raised only while accept runs, and reject checks it before asking.
    m_closing = true;
    accept();
    m_closing = false;
}

void TFo_IndBase::reject()
{
    // Closing an unlocked dialog offers to keep the changes; a refused store keeps it open.
    if (!m_closing && m_unlocked && !m_stored && m_prompt->question(QStringLiteral("Änderungen speichern ?"))) {
        if (!store())
            return;
    }
    QDialog::reject();
}

bool runRoleDialog(const RoleDialogRun& run)
{
    try {
        // fetchLimits is optional. PlantUnknown returns quietly, while Missing names the limits
        // file path.
        if (run.fetchLimits) {
            const LimitsFetchResult fetched = run.fetchLimits();
            if (fetched == LimitsFetchResult::PlantUnknown)
                return false;
            if (fetched == LimitsFetchResult::Missing) {
                run.prompt.message(QStringLiteral("Datei > %1 <  nicht gefunden.").arg(settings::limitsIniPath()));
                return false;
            }
        }
        {
            // This read-only IniFile exists only inside the block, before the dialog runs.
            const IniFile limits(settings::limitsIniPath());
            roles::Indizes_lesen(limits, run.roles);
        }
        std::unique_ptr<TFo_IndBase> dlg;
        if (run.type == 2)
            dlg = std::make_unique<TFo_Ind2>(run.roles, run.catalogue, run.mayUnlock, run.parent, &run.prompt);
        else
            dlg = std::make_unique<TFo_Ind1>(run.roles, run.catalogue, run.mayUnlock, run.parent, &run.prompt);
        dlg->exec();
        // Success depends on unlocking alone, not on whether store ran; the roles are written to
        // the limits file in both cases.
        if (!dlg->unlocked())
            return false;
        IniFile limits(settings::limitsIniPath());
        // Any type other than 2 is saved as type 1, matching the dialog choice above.
        roles::Indizes_speichern(limits, run.roles, run.type == 2 ? 2 : 1, run.prompt);
        if (run.sendLimits)
            run.sendLimits();
        return true;
    } catch (...) {
        // Every exception, of any type, ends here as a Meldung that names the dialog type, and the
        // function returns false.
        MeldungInfo(run.type == 2 ? QStringLiteral("Fehler ! Indizes2Click") : QStringLiteral("Fehler ! Indizes1Click"));
        return false;
    }
}
