/*
 * A modal dialog that edits one report format section of the TAROLOG settings at a time. Clicking
 * a radio button loads that section's ReportFormat into the spin boxes and the line edit.
 * m_geladen records which section the fields belong to, and m_gezeigt holds a snapshot of the
 * fields as loaded or last saved. Übernehmen writes the fields back to the m_geladen section.
 * aenderungenFragen compares the fields with the snapshot and offers to save before another
 * section is loaded and on every close through done.
 */
#include "model/ui/formate.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "model/ui/widgetprompt.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// QSpinBox clamps values outside the range set here, e.g. a stored font size of 12 is shown as 10.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

} // namespace

TFo_Formate::TFo_Formate(QWidget* parent, Prompt* prompt) : QDialog(parent), m_prompt(prompt)
{
    if (!m_prompt) {
        m_ownPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    setObjectName(QStringLiteral("Fo_Formate"));
    setWindowTitle(QStringLiteral(" Berichtsformate einstellen"));
    setModal(true);

    auto* auswahl = new QGroupBox(QStringLiteral(" Auswahl "), this);
    auto* al = new QVBoxLayout(auswahl);
    rgAuswahl = new QButtonGroup(this);
    // Each button id is the index into kReportFormatSections that load and uebernehmen use to pick
    // the section.
    for (int i = 0; i < kReportFormatSections.size(); ++i) {
        auto* rb = new QRadioButton(kReportFormatSections[i], auswahl);
        rgAuswahl->addButton(rb, i);
        al->addWidget(rb);
    }

    auto* bild = new QGroupBox(QStringLiteral(" Bildschirm "), this);
    auto* bl = new QFormLayout(bild);
    spSchrift = spin(bild, "spSchrift", 3, 10);
    spSchrift2 = spin(bild, "spSchrift2", 3, 10);
    spBildspalten = spin(bild, "spBildspalten", 1, 15);
    spBildzeilen = spin(bild, "spBildzeilen", 1, 120);
    edSkalierung = new QLineEdit(bild);
    bl->addRow(QStringLiteral("Schriftgröße Übersicht"), spSchrift);
    bl->addRow(QStringLiteral("Schriftgröße Tabelle"), spSchrift2);
    bl->addRow(QStringLiteral("Spalten"), spBildspalten);
    bl->addRow(QStringLiteral("Zeilen"), spBildzeilen);
    bl->addRow(QStringLiteral("Skalierung"), edSkalierung);

    auto* druck = new QGroupBox(QStringLiteral(" Drucker "), this);
    auto* dl = new QFormLayout(druck);
    spDruckgroesse = spin(druck, "spDruckgroesse", 3, 10);
    spDruckspalten = spin(druck, "spDruckspalten", 1, 15);
    spDruckzeilen = spin(druck, "spDruckzeilen", 1, 120);
    dl->addRow(QStringLiteral("Schriftgröße"), spDruckgroesse);
    dl->addRow(QStringLiteral("Spalten"), spDruckspalten);
    dl->addRow(QStringLiteral("Zeilen"), spDruckzeilen);

    btUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    // There is nothing to write until a section has been loaded, so Übernehmen stays disabled
    // until then.
    btUebernehmen->setEnabled(false);
    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);

    auto* fields = new QHBoxLayout;
    fields->addWidget(auswahl);
    fields->addWidget(bild);
    fields->addWidget(druck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btUebernehmen);
    buttons->addWidget(btSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(rgAuswahl, &QButtonGroup::idClicked, this, &TFo_Formate::load);
    connect(btUebernehmen, &QPushButton::clicked, this, &TFo_Formate::uebernehmen);
    // accept ends in done, so Schließen also gets the save question.
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

TFo_Formate::~TFo_Formate() = default;

void TFo_Formate::done(int r)
{
    aenderungenFragen();
    QDialog::done(r);
}

void TFo_Formate::aenderungenFragen()
{
    // With no section loaded there is nothing to compare and no question. Otherwise the operator
    // is asked only when the fields differ from the snapshot.
    if (m_geladen >= 0 && !(ausFeldern() == m_gezeigt) && m_prompt->question(QStringLiteral("Änderungen speichern ?")))
        uebernehmen();
}

ReportFormat TFo_Formate::ausFeldern() const
{
    ReportFormat f;
    f.schriftgroesse = spSchrift->value();
    f.schriftgroesse2 = spSchrift2->value();
    f.bildspalten = spBildspalten->value();
    f.bildzeilen = spBildzeilen->value();
    f.druckgroesse = spDruckgroesse->value();
    f.druckspalten = spDruckspalten->value();
    f.druckzeilen = spDruckzeilen->value();
    // The text is trimmed here and in the snapshot, so added spaces alone never count as a change.
    f.skalierung = edSkalierung->text().trimmed();
    return f;
}

void TFo_Formate::load(int id)
{
    if (id < 0 || id >= kReportFormatSections.size())
        return;
    // The fields of the section shown so far are not dropped by choosing another one.
    aenderungenFragen();
    const IniFile& ini = settings::tarologIni();
    const ReportFormat f = ReportFormat::read(ini, kReportFormatSections[id]);
    spSchrift->setValue(f.schriftgroesse);
    spSchrift2->setValue(f.schriftgroesse2);
    spBildspalten->setValue(f.bildspalten);
    spBildzeilen->setValue(f.bildzeilen);
    spDruckgroesse->setValue(f.druckgroesse);
    spDruckspalten->setValue(f.druckspalten);
    spDruckzeilen->setValue(f.druckzeilen);
    edSkalierung->setText(f.skalierung);
    btUebernehmen->setEnabled(true);
    // m_geladen changes only after all fields hold the new section.
    m_geladen = id;
    // The snapshot is read back from the fields rather than taken from f, so values clamped by the
    // spin box ranges (12 shown as 10) do not count as a change.
    m_gezeigt = ausFeldern();
}

void TFo_Formate::uebernehmen()
{
    // The section the fields were loaded from, even while the choice already moved on.
    const int id = m_geladen;
    // The range check keeps an unloaded state (m_geladen of -1) from writing anything.
    if (id < 0 || id >= kReportFormatSections.size())
        return;
    const ReportFormat f = ausFeldern();
    IniFile& ini = settings::tarologIni();
    f.write(ini, kReportFormatSections[id]);
    // After writing, the snapshot equals the fields, so closing does not ask again.
    m_gezeigt = f;
}
