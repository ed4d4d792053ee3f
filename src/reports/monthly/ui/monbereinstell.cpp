/*
 * Builds the monthly report settings window as four tabs and mirrors MonBerEinstellModell in it.
 * showEvent has zeigen load the model from the limits file and then fills the widgets from it.
 * optionenUebernehmen reads the widgets back into m_modell.optionen before each save or leave.
 * m_gezeigt keeps the options as shown, so reject can tell whether anything changed. Each action
 * on the extra-parameter list calls a model method and then refreshes the list and type from the
 * model, with signals blocked so a refresh never feeds back into it. Without a Prompt the dialog
 * creates and owns a WidgetPrompt.
 */
#include "reports/monthly/ui/monbereinstell.h"

#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/roleindices.h"
#include "model/ui/widgetprompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Button ids are the item indices 0 … n-1, so checkedId maps straight to an option value, and -1
// means none is checked.
QButtonGroup* radioGruppe(QWidget* box, QLayout* layout, const QStringList& items)
{
    auto* g = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items.at(i), box);
        g->addButton(r, i);
        layout->addWidget(r);
    }
    return g;
}

// Checks the button for id. An id without a button, such as -1, clears the group instead.
void waehle(QButtonGroup* g, int id)
{
    if (QAbstractButton* b = g->button(id)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = g->checkedButton()) {
        // No item: an exclusive group cannot show none unless exclusivity is lifted briefly.
        g->setExclusive(false);
        c->setChecked(false);
        g->setExclusive(true);
    }
}

} // namespace

TFo_MonBerEinstell::TFo_MonBerEinstell(const ParameterCatalogue& katalog, const RoleIndices& rollen, IniFile& limits,
                                       QWidget* parent, Prompt* prompt)
    : QDialog(parent), m_modell(katalog), m_rollen(rollen), m_limits(limits), m_prompt(prompt)
{
    setObjectName(QStringLiteral("Fo_MonBerEinstell"));
    setWindowTitle(QStringLiteral(" Monatsbericht einstellen"));
    setModal(true);
    // m_eigenerPrompt owns the fallback and m_prompt points at whichever prompt is used, so
    // m_prompt is non-null from here on.
    if (!m_prompt) {
        m_eigenerPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_eigenerPrompt.get();
    }
    seiten = new QTabWidget(this);

    // " Monatsüberblick "
    auto* ueber = new QWidget(seiten);
    auto* ul = new QHBoxLayout(ueber);
    auto* werte = new QGroupBox(QStringLiteral(" Diese Werte anzeigen : "), ueber);
    auto* wl = new QVBoxLayout(werte);
    const char* const cbText[9] = {" TW-Tage", " Tages-TW-Mittel", " Max. Trockenwetterzulauf", " Gesamtzulauf",
                                   " Monatsschmutzwasser", " Fremdwasser", " Einwohnerwerte", " Auslastung",
                                   " Summe Zulauf TW-Tage"};
    // Object names CB1 … CB9 follow index + 1, matching the option index used in optionenZeigen.
    for (int i = 0; i < 9; ++i) {
        cb[i] = new QCheckBox(QString::fromUtf8(cbText[i]), werte);
        cb[i]->setObjectName(QStringLiteral("CB%1").arg(i + 1));
        wl->addWidget(cb[i]);
    }
    auto* mess = new QGroupBox(QStringLiteral(" Messungen "), ueber);
    auto* ml = new QVBoxLayout(mess);
    const char* const rgmText[4] = {" BSB ", " CSB ", " Nges ", " Pges "};
    for (int i = 0; i < 4; ++i) {
        auto* g = new QGroupBox(QString::fromLatin1(rgmText[i]), mess);
        auto* gl = new QHBoxLayout(g);
        // In each measurement group id 0 is " Zulauf" and id 1 is " Zul.Biol.".
        rgm[i] = radioGruppe(g, gl, {QStringLiteral(" Zulauf"), QStringLiteral(" Zul.Biol.")});
        ml->addWidget(g);
    }
    ul->addWidget(werte);
    ul->addWidget(mess);
    seiten->addTab(ueber, QStringLiteral(" Monatsüberblick "));

    // " Tagesfrachten "
    auto* fracht = new QWidget(seiten);
    auto* fl = new QVBoxLayout(fracht);
    auto* fb = new QGroupBox(QStringLiteral(" Diese Werte berechnen und anzeigen : "), fracht);
    auto* fbl = new QVBoxLayout(fb);
    cb11 = new QCheckBox(QStringLiteral(" BSB Abbauleistung"), fb);
    cb12 = new QCheckBox(QStringLiteral(" P-Ges Abbauleistung"), fb);
    cb13 = new QCheckBox(QStringLiteral(" N-Ges Abbauleistung"), fb);
    cb15 = new QCheckBox(QStringLiteral(" CSB Abbauleistung"), fb);
    for (QCheckBox* c : {cb11, cb12, cb13, cb15})
        fbl->addWidget(c);
    fl->addWidget(fb);
    fl->addWidget(new QLabel(QStringLiteral("Einstellung hat Einfluß auf den Leistungsvergleich !"), fracht));
    fl->addStretch();
    seiten->addTab(fracht, QStringLiteral(" Tagesfrachten "));

    // " Zulauf-Messungen "
    auto* zul = new QWidget(seiten);
    auto* zl = new QVBoxLayout(zul);
    auto* zb = new QGroupBox(QStringLiteral(" Zulauf-Biologie "), zul);
    auto* zbl = new QVBoxLayout(zb);
    zbl->addWidget(new QLabel(QStringLiteral("Benutzte Indizes für den Leistungsvergleich :  "), zb));
    indizes = new QTableWidget(2, 6, zb);
    indizes->setObjectName(QStringLiteral("Gr_Indizes"));
    indizes->horizontalHeader()->hide();
    indizes->verticalHeader()->hide();
    indizes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The height fits exactly the two rows plus a 4-pixel margin.
    indizes->setFixedHeight(indizes->rowHeight(0) * 2 + 4);
    zbl->addWidget(indizes);
    auto* rgBox = new QGroupBox(QStringLiteral(" Leistungsvergleich (Zulaufwerte) ermitteln bei : "), zb);
    auto* rgl = new QVBoxLayout(rgBox);
    // Ids 0 … 2 follow the three choices in order. optionenUebernehmen stores 1 when none is
    // checked.
    rg14 = radioGruppe(rgBox, rgl,
                       {QStringLiteral(" Nur Trockenwetter-Messungen berücksichtigen"),
                        QStringLiteral(" TW-Messungen (falls vorhanden), sonst andere"),
                        QStringLiteral(" Immer alle Messungen berücksichtigen")});
    zbl->addWidget(rgBox);
    cb16 = new QCheckBox(QStringLiteral(" Einstellungen für Leistungsvergleich in den Monatsbericht "), zb);
    zbl->addWidget(cb16);
    zbl->addWidget(new QLabel(QStringLiteral("übernehmen"), zb));
    zl->addWidget(zb);
    seiten->addTab(zul, QStringLiteral(" Zulauf-Messungen "));

    // " Optional "
    auto* opt = new QWidget(seiten);
    auto* ol = new QVBoxLayout(opt);
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Text %1").arg(i + 1), opt));
        texte[i] = new QLineEdit(opt);
        texte[i]->setObjectName(QStringLiteral("Textzusatz%1").arg(i + 1));
        row->addWidget(texte[i]);
        ol->addLayout(row);
    }
    auto* zus = new QGroupBox(QStringLiteral(" Zusätzlich in Übersicht anzeigen "), opt);
    auto* zsl = new QHBoxLayout(zus);
    auto* links = new QVBoxLayout;
    auto* nrRow = new QHBoxLayout;
    nrRow->addWidget(new QLabel(QStringLiteral("Parameter Nr."), zus));
    parameterNr = new QSpinBox(zus);
    // The start value 5 is set before the valueChanged connection below, so it reaches the model
    // only when showEvent takes the stored number.
    parameterNr->setRange(2, 180);
    parameterNr->setValue(5);
    nrRow->addWidget(parameterNr);
    links->addLayout(nrRow);
    parameterName = new QLabel(zus);
    links->addWidget(parameterName);
    btUebernehmen = new QPushButton(QStringLiteral("In die Liste übernehmen"), zus);
    btEntfernen = new QPushButton(QStringLiteral("Aus der Liste entfernen"), zus);
    links->addWidget(btUebernehmen);
    links->addWidget(btEntfernen);
    liste = new QListWidget(zus);
    links->addWidget(liste);
    zsl->addLayout(links);
    auto* rechts = new QVBoxLayout;
    auto* typBox = new QGroupBox(QStringLiteral(" Typ "), zus);
    auto* tl = new QVBoxLayout(typBox);
    typ = radioGruppe(typBox, tl,
                      {QStringLiteral("Min."), QStringLiteral("Max."), QStringLiteral("Anz."), QStringLiteral("Sum."),
                       QStringLiteral("Mit.")});
    rechts->addWidget(typBox);
    btSichern = new QPushButton(QStringLiteral("Sichern"), zus);
    rechts->addWidget(btSichern);
    rechts->addStretch();
    zsl->addLayout(rechts);
    ol->addWidget(zus);
    seiten->addTab(opt, QStringLiteral(" Optional "));

    btSpeichern = new QPushButton(QStringLiteral("Speichern und Ende"), this);
    btBeenden = new QPushButton(QStringLiteral("Beenden ohne Sichern"), this);
    auto* unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(btSpeichern);
    unten->addWidget(btBeenden);
    auto* main = new QVBoxLayout(this);
    main->addWidget(seiten);
    main->addLayout(unten);

    // Each new number is handed to the model, and then its name and type are shown. showEvent
    // blocks this signal so loading the stored number does not count as a choice.
    connect(parameterNr, &QSpinBox::valueChanged, this, [this](int nr) {
        m_modell.parameterGewaehlt(nr);
        parameterName->setText(m_modell.parameterName());
        typZeigen();
    });
    connect(btUebernehmen, &QPushButton::clicked, this, [this] {
        m_modell.uebernehmen();
        listeZeigen();
    });
    connect(btEntfernen, &QPushButton::clicked, this, [this] {
        m_modell.entfernen();
        listeZeigen();
    });
    connect(liste, &QListWidget::currentRowChanged, this, [this](int row) {
        m_modell.eintragGewaehlt(row);
        typZeigen();
    });
    // The selected entry is read before listeZeigen rebuilds the list. Restoring it under a
    // blocker keeps currentRowChanged from calling eintragGewaehlt and typZeigen again.
    connect(typ, &QButtonGroup::idClicked, this, [this](int id) {
        m_modell.typGewaehlt(id);
        const int row = m_modell.gewaehlterEintrag();
        listeZeigen();
        if (row >= 0) {
            const QSignalBlocker b(liste);
            liste->setCurrentRow(row);
        }
    });
    connect(btSichern, &QPushButton::clicked, this, [this] {
        m_modell.sichern(*m_prompt);
        listeZeigen();
    });
    // The widgets are copied into the model before speichernUndEnde writes. A false result keeps
    // the dialog open.
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        optionenUebernehmen();
        if (m_modell.speichernUndEnde(m_limits, *m_prompt))
            accept();
    });
    // The button says it drops the changes; only the other ways out ask.
    connect(btBeenden, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

// Defined here because the unique_ptr to the forward-declared Prompt needs the complete type where
// the destructor is generated.
TFo_MonBerEinstell::~TFo_MonBerEinstell() = default;

void TFo_MonBerEinstell::reject()
{
    // Reading the widgets first lets the comparison with m_gezeigt see the current edits.
    // Declining the question falls through to reject without saving.
    optionenUebernehmen();
    if (m_modell.optionen != m_gezeigt || m_modell.listeGeaendert()) {
        if (m_prompt->question(QStringLiteral("Änderungen speichern ?"))) {
            // A refused save (list not saved yet) keeps the dialog open with its message.
            if (m_modell.speichernUndEnde(m_limits, *m_prompt))
                accept();
            return;
        }
    }
    QDialog::reject();
}

void TFo_MonBerEinstell::showEvent(QShowEvent* e)
{
    QStringList meldungen;
    // zeigen loads from the limits file and may collect warnings. These are shown only after
    // QDialog::showEvent, so the message boxes appear over the visible window.
    m_modell.zeigen(m_limits, &meldungen);
    // This snapshot is taken right after loading and before any user edit, and it is the baseline
    // reject compares against.
    m_gezeigt = m_modell.optionen;
    optionenZeigen();
    listeZeigen();
    {
        const QSignalBlocker b(parameterNr);
        parameterNr->setValue(m_modell.parameterNr());
    }
    parameterName->setText(m_modell.parameterName());
    typZeigen();
    QDialog::showEvent(e);
    for (const QString& m : meldungen)
        m_prompt->message(m, QString(), Prompt::Icon::Warning);
}

void TFo_MonBerEinstell::optionenZeigen()
{
    const MonatsOptionen& o = m_modell.optionen;
    for (int i = 0; i < 9; ++i)
        cb[i]->setChecked(o.anzeigen[i]);
    for (int i = 0; i < 4; ++i)
        waehle(rgm[i], o.messungen[i]);
    cb11->setChecked(o.bsbAbbau);
    cb12->setChecked(o.pgesAbbau);
    cb13->setChecked(o.ngesAbbau);
    cb15->setChecked(o.csbAbbau);
    waehle(rg14, o.rg14);
    cb16->setChecked(o.cb16);
    for (int i = 0; i < 3; ++i)
        texte[i]->setText(o.textzusatz[i]);
    // Row 0 of the indices table holds the names and row 1 holds m_rollen.inflow[0 … 5]. The items
    // are rebuilt on each show; setItem takes ownership and deletes the item it replaces.
    const char* const namen[6] = {"BSB", "CSB", "N-Ges", "P-Ges", "BSB-Bio", "NH4-N"};
    for (int k = 0; k < 6; ++k) {
        indizes->setItem(0, k, new QTableWidgetItem(QString::fromLatin1(namen[k])));
        indizes->setItem(1, k, new QTableWidgetItem(QString::number(m_rollen.inflow[k])));
    }
}

void TFo_MonBerEinstell::optionenUebernehmen()
{
    MonatsOptionen& o = m_modell.optionen;
    for (int i = 0; i < 9; ++i)
        o.anzeigen[i] = cb[i]->isChecked();
    for (int i = 0; i < 4; ++i)
        o.messungen[i] = std::max(0, rgm[i]->checkedId());
    o.bsbAbbau = cb11->isChecked();
    o.pgesAbbau = cb12->isChecked();
    o.ngesAbbau = cb13->isChecked();
    o.csbAbbau = cb15->isChecked();
    // No checked button gives 1, the second of the three choices.
    o.rg14 = rg14->checkedId() < 0 ? 1 : rg14->checkedId();
    o.cb16 = cb16->isChecked();
    for (int i = 0; i < 3; ++i)
        o.textzusatz[i] = texte[i]->text();
}

void TFo_MonBerEinstell::listeZeigen()
{
    // The blocker keeps clear and refill from firing currentRowChanged, which would pass a passing
    // row to eintragGewaehlt.
    const QSignalBlocker b(liste);
    liste->clear();
    liste->addItems(m_modell.liste());
    if (m_modell.gewaehlterEintrag() >= 0)
        liste->setCurrentRow(m_modell.gewaehlterEintrag());
}

void TFo_MonBerEinstell::typZeigen()
{
    // No type (nullopt) becomes -1, which waehle turns into no checked button.
    waehle(typ, m_modell.typ().value_or(-1));
}
