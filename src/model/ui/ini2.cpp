/*
 * Builds the modal "Einstellungen" dialog, whose three tabs mirror the fields of one
 * PlantSettingsForm read from LIMITS.INI and the TAROLOG settings. Each showEvent loads the form,
 * pushes it into the widgets with fieldsFromForm and then reads it back with formFromFields as the
 * snapshot m_gezeigt. speichern reads the widgets into a form and lets PlantSettingsForm::check
 * refuse it, asking the catalogue about the temperature index. Only a form that passes is saved to
 * both files, and then the dialog is accepted. reject compares the current fields with the
 * snapshot and offers to save; "Beenden ohne Sichern" bypasses that question.
 */
#include "model/ui/ini2.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/ui/widgetprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates a line edit owned by `parent` and gives it the Latin-1 object name, so widgets can be
// looked up under the same names as the header members.
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Item i (0-based) is month i+1, so combo index and month number always differ by one;
// fieldsFromForm subtracts and formFromFields adds that one.
QComboBox* monthCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (int m = 1; m <= 12; ++m)
        c->addItem(helpers::monthName(m));
    return c;
}

} // namespace

// Without a supplied Prompt the dialog creates and owns a WidgetPrompt; a supplied one is only
// borrowed. The fields stay empty here because every show fills them from the files.
TFo_ini2::TFo_ini2(const ParameterCatalogue& catalogue, QWidget* parent, Prompt* prompt)
    : QDialog(parent), m_catalogue(catalogue), m_prompt(prompt)
{
    setObjectName(QStringLiteral("Fo_ini2"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setModal(true);
    if (!m_prompt) {
        m_ownPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    pages = new QTabWidget(this);

    auto* fw = new QWidget(pages);
    auto* fl = new QFormLayout(fw);
    cbAutoTag = new QCheckBox(QStringLiteral("Tag mit minimalem TW-Zulauf automatisch auswählen"), fw);
    CB_Fremdwassertage = new QComboBox(fw);
    // The item order is the value stored in fremdwassertage: 0 = weekdays only, 1 = plus Saturday,
    // 2 = all days.
    CB_Fremdwassertage->addItems({QStringLiteral("Nur Werktage (Montag..Freitag)"), QStringLiteral("Werktage + Samstag"),
                                  QStringLiteral("Alle Wochentage")});
    edNachtzufluss = edit(fw, "edNachtzufluss");
    fl->addRow(cbAutoTag);
    fl->addRow(QStringLiteral("Trockenwettertage"), CB_Fremdwassertage);
    fl->addRow(QStringLiteral("Nachtzufluss Einwohner + Industrie [l/s]"), edNachtzufluss);
    pages->addTab(fw, QStringLiteral(" Fremdwasserberechnung "));

    auto* ab = new QWidget(pages);
    auto* abl = new QVBoxLayout(ab);
    auto* limits = new QGroupBox(QStringLiteral(" Grenzwerte [mg/l] "), ab);
    auto* ll = new QFormLayout(limits);
    edBSB = edit(limits, "edBSB");
    edCSB = edit(limits, "edCSB");
    edNGes = edit(limits, "edNGes");
    edNH4 = edit(limits, "edNH4");
    edP = edit(limits, "edP");
    ll->addRow(QStringLiteral("BSB"), edBSB);
    ll->addRow(QStringLiteral("CSB"), edCSB);
    ll->addRow(QStringLiteral("N-Ges"), edNGes);
    ll->addRow(QStringLiteral("NH4-N"), edNH4);
    ll->addRow(QStringLiteral("P-Ges"), edP);
    abl->addWidget(limits);
    rbZeit = new QRadioButton(QStringLiteral(" während der"), ab);
    rbTemp = new QRadioButton(QStringLiteral(" wenn die Temperatur"), ab);
    m_monthPanel = new QWidget(ab);
    auto* ml = new QFormLayout(m_monthPanel);
    CB_UebStart = monthCombo(m_monthPanel, "CB_UebStart");
    CB_UebEnde = monthCombo(m_monthPanel, "CB_UebEnde");
    ml->addRow(QStringLiteral("Sommermonate von"), CB_UebStart);
    ml->addRow(QStringLiteral("bis einschließlich"), CB_UebEnde);
    m_tempPanel = new QWidget(ab);
    auto* tl = new QFormLayout(m_tempPanel);
    spTempIndex = new QSpinBox(m_tempPanel);
    spTempIndex->setObjectName(QStringLiteral("spTempIndex"));
    // The spin box only limits the choosable index to 2..180; whether that index exists is decided
    // separately by temperatureIndexExists and shown in lb_TempName.
    spTempIndex->setRange(2, 180);
    lb_TempName = new QLabel(m_tempPanel);
    lb_TempName->setObjectName(QStringLiteral("lb_TempName"));
    edUeberTemp = edit(m_tempPanel, "edUeberTemp");
    tl->addRow(QStringLiteral("Index Temperatur Zulauf Biologie"), spTempIndex);
    // The empty label text places the name of the chosen index in the value column, directly under
    // the spin box.
    tl->addRow(QString(), lb_TempName);
    tl->addRow(QStringLiteral("erreicht [°C]"), edUeberTemp);
    abl->addWidget(new QLabel(QStringLiteral("Überschreitungen zählen"), ab));
    abl->addWidget(rbZeit);
    abl->addWidget(m_monthPanel);
    abl->addWidget(rbTemp);
    abl->addWidget(m_tempPanel);
    pages->addTab(ab, QStringLiteral(" Ablaufwerte "));

    auto* bp = new QWidget(pages);
    auto* bl = new QFormLayout(bp);
    edEinwohner = edit(bp, "edEinwohner");
    edAusbaugroesse = edit(bp, "edAusbaugroesse");
    edQmax = edit(bp, "edQmax");
    edAbgabenummer = edit(bp, "edAbgabenummer");
    edNachbarschaft = edit(bp, "edNachbarschaft");
    edTeilanlage = edit(bp, "edTeilanlage");
    bl->addRow(QStringLiteral("Einwohner"), edEinwohner);
    bl->addRow(QStringLiteral("Ausbaugröße [EW]"), edAusbaugroesse);
    bl->addRow(QStringLiteral("Qmax [l/s]"), edQmax);
    bl->addRow(QStringLiteral("Abgabenummer"), edAbgabenummer);
    bl->addRow(QStringLiteral("Nachbarschaft"), edNachbarschaft);
    bl->addRow(QStringLiteral("Teilanlage"), edTeilanlage);
    pages->addTab(bp, QStringLiteral("Betriebsparameter"));

    btSpeichern = new QPushButton(QStringLiteral("Speichern und Ende"), this);
    btBeenden = new QPushButton(QStringLiteral("Beenden ohne Sichern"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSpeichern);
    buttons->addWidget(btBeenden);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // Only rbZeit is connected, because both radio buttons share the parent `ab` and are
    // auto-exclusive: checking rbTemp unchecks rbZeit, which still fires this signal.
    connect(rbZeit, &QRadioButton::toggled, this, &TFo_ini2::updatePanels);
    connect(spTempIndex, &QSpinBox::valueChanged, this, &TFo_ini2::showTempName);
    connect(btSpeichern, &QPushButton::clicked, this, &TFo_ini2::speichern);
    // The button drops the changes by its name; only the other ways out ask.
    connect(btBeenden, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

TFo_ini2::~TFo_ini2() = default;

// A catalogue position below 2 counts as "not present" for the temperature index.
bool TFo_ini2::temperatureIndexExists(int index) const { return m_catalogue.positionOf(index) >= 2; }

// The files are read again on every show, so changes dropped earlier disappear and changes made
// elsewhere appear. The snapshot comes from the widgets rather than from the loaded form, so
// values the widgets adjust do not look like user edits. For example, tempIndex 1 in the file
// shows as 2 in the spin box, the snapshot also holds 2, and closing asks nothing.
void TFo_ini2::showEvent(QShowEvent* e)
{
    IniFile limits(settings::limitsIniPath());
    const IniFile& tarolog = settings::tarologIni();
    fieldsFromForm(PlantSettingsForm::load(limits, tarolog));
    m_gezeigt = formFromFields();
    // The dialog always opens on the first tab, whichever tab was open when it last closed.
    pages->setCurrentIndex(0);
    QDialog::showEvent(e);
}

void TFo_ini2::fieldsFromForm(const PlantSettingsForm& f)
{
    cbAutoTag->setChecked(f.fremdwasserberechnung);
    CB_Fremdwassertage->setCurrentIndex(f.fremdwassertage);
    edNachtzufluss->setText(f.nachtzufluss);
    edBSB->setText(f.bsbLimit);
    edCSB->setText(f.csbLimit);
    edNGes->setText(f.ngesLimit);
    edNH4->setText(f.nh4Limit);
    edP->setText(f.pLimit);
    CB_UebStart->setCurrentIndex(f.uebStart - 1);
    CB_UebEnde->setCurrentIndex(f.uebEnde - 1);
    (f.ueberZeit ? rbZeit : rbTemp)->setChecked(true);
    spTempIndex->setValue(f.tempIndex);
    // setValue emits valueChanged only when the value differs, so the label is refreshed directly
    // for an unchanged index.
    showTempName();
    edUeberTemp->setText(f.ueberTemp);
    edEinwohner->setText(f.einwohner);
    edAusbaugroesse->setText(f.ausbaugroesse);
    edQmax->setText(f.qmax);
    edAbgabenummer->setText(f.abgabenummer);
    edNachbarschaft->setText(f.nachbarschaft);
    edTeilanlage->setText(f.teilanlage);
    // Checking an already checked radio button emits no toggle, so the panels are enabled here
    // explicitly to match the loaded mode.
    updatePanels();
}

PlantSettingsForm TFo_ini2::formFromFields() const
{
    PlantSettingsForm f;
    f.fremdwasserberechnung = cbAutoTag->isChecked();
    f.fremdwassertage = CB_Fremdwassertage->currentIndex();
    f.nachtzufluss = edNachtzufluss->text();
    f.bsbLimit = edBSB->text();
    f.csbLimit = edCSB->text();
    f.ngesLimit = edNGes->text();
    f.nh4Limit = edNH4->text();
    f.pLimit = edP->text();
    // Combo index 0 gives month 1; a combo without a current item (index -1) gives 0.
    f.uebStart = CB_UebStart->currentIndex() + 1;
    f.uebEnde = CB_UebEnde->currentIndex() + 1;
    f.ueberZeit = rbZeit->isChecked();
    f.tempIndex = spTempIndex->value();
    f.ueberTemp = edUeberTemp->text();
    f.einwohner = edEinwohner->text();
    f.ausbaugroesse = edAusbaugroesse->text();
    f.qmax = edQmax->text();
    f.abgabenummer = edAbgabenummer->text();
    f.nachbarschaft = edNachbarschaft->text();
    f.teilanlage = edTeilanlage->text();
    return f;
}

void TFo_ini2::showTempName()
{
    const int index = spTempIndex->value();
    if (temperatureIndexExists(index))
        lb_TempName->setText(QStringLiteral("(%1)").arg(m_catalogue.byIndex(index).name.trimmed()));
    else
        lb_TempName->setText(QStringLiteral("NICHT VORHANDEN !"));
}

void TFo_ini2::updatePanels()
{
    m_monthPanel->setEnabled(rbZeit->isChecked());
    m_tempPanel->setEnabled(!rbZeit->isChecked());
}

void TFo_ini2::reject()
{
    // Nothing changed, or the answer "no", closes without saving. The answer "yes" goes through
    // speichern, which keeps the dialog open when check refuses the form.
    if (!(formFromFields() == m_gezeigt) && m_prompt->question(QStringLiteral("Änderungen speichern ?"))) {
        speichern(); // closes, or stays open with the reason
        return;
    }
    QDialog::reject();
}

void TFo_ini2::speichern()
{
    PlantSettingsForm f = formFromFields();
    // check yields a value that tests false when the form passes and otherwise dereferences to the
    // refusal text. The lambda lets check test the temperature index against the catalogue.
    const auto refusal = f.check([this](int index) { return temperatureIndexExists(index); });
    if (refusal) {
        // f.ueberZeit came from rbZeit, so this is true only when check itself switched the form
        // to the time mode; the radio buttons are then switched to match.
        if (f.ueberZeit && !rbZeit->isChecked())
            rbZeit->setChecked(true);
        m_prompt->message(*refusal);
        return;
    }
    // The files are opened fresh here rather than reused from showEvent; save writes the form into
    // both, and only then does the dialog close as accepted.
    IniFile limits(settings::limitsIniPath());
    IniFile& tarolog = settings::tarologIni();
    f.save(limits, tarolog);
    accept();
}
