/*
 * Builds the window that prepares the performance comparison and turns its choices into a report.
 * The window has a period tab with sample-type radio groups, a limits tab, and two tabs of
 * five-stage tables, all refilled from the limits ini each time it is shown. The create button
 * collects the choices through eingaben(), has leistung::berichtErstellen aggregate them, and
 * passes the result to the subclass's ausgeben. TFo_Leist opens a LeistungsSeite in the report
 * window, while TFo_Leistung_LL hands the report to the report engine. Each save button first
 * checks the right to change limits, then writes into the limits ini and calls LimitsSenden.
 */
#include "comparison/ui/leistung.h"

#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "model/ui/formpos.h"
#include "model/workdir.h"
#include "output/ui/gridtable.h"
#include "output/ui/reporthost.h"
#include "serverlink/serverlink.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Index c ties these keys to kSauerNamen[c] and to column c of Gr_Sauer, so all three lists must
// keep the same order.
const std::array<const stufen::StufenSchluessel*, 3> kSauer{&stufen::kBsb, &stufen::kCsb, &stufen::kNh4};
// Same index pairing as kSauer, here with kNaehrNamen and the columns of Gr_Naehr.
const std::array<const stufen::StufenSchluessel*, 2> kNaehr{&stufen::kPges, &stufen::kNges};
const QStringList kSauerNamen{QStringLiteral("BSB"), QStringLiteral("CSB"), QStringLiteral("NH4-N")};
const QStringList kNaehrNamen{QStringLiteral("P-Gesamt"), QStringLiteral("N-Gesamt")};

// The five rows match the std::array<QString, 5> that FormShow fills and stufenSpeichern reads,
// with row r holding stage r+1.
QTableWidget* stufenGrid(const QStringList& spalten, QWidget* parent)
{
    auto* t = new QTableWidget(5, spalten.size(), parent);
    t->setHorizontalHeaderLabels(spalten);
    QStringList zeilen;
    for (int i = 1; i <= 5; ++i)
        zeilen << QStringLiteral("Stufe %1").arg(i);
    t->setVerticalHeaderLabels(zeilen);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}
} // namespace

LeistungsDialog::LeistungsDialog(Arbeitsstand& stand, bool neu, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_neu(neu)
{
    setWindowTitle(QStringLiteral("Leistungsvergleich vorbereiten"));
    auto* haupt = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    haupt->addWidget(tabs);

    auto* seite = new QWidget(tabs);
    auto* sl = new QVBoxLayout(seite);
    auto* zeitraum = new QHBoxLayout;
    cb_Start = new QComboBox(seite);
    cb_Ende = new QComboBox(seite);
    // Combo index m-1 stands for month m; eingaben() adds 1 and FormShow subtracts 1 to convert.
    for (int m = 1; m <= 12; ++m) {
        cb_Start->addItem(helpers::monthName(m));
        cb_Ende->addItem(helpers::monthName(m));
    }
    sp_Jahr1 = new QSpinBox(seite);
    sp_Jahr2 = new QSpinBox(seite);
    // QSpinBox clamps setValue to this range, so a default year outside 1997–2030 shows as the
    // nearest bound.
    for (QSpinBox* s : {sp_Jahr1, sp_Jahr2})
        s->setRange(1997, 2030);
    zeitraum->addWidget(cb_Start);
    zeitraum->addWidget(sp_Jahr1);
    zeitraum->addWidget(new QLabel(QStringLiteral("bis einschl."), seite));
    zeitraum->addWidget(cb_Ende);
    zeitraum->addWidget(sp_Jahr2);
    sl->addLayout(zeitraum);
    auto* proben = new QHBoxLayout;
    const QStringList stoffe{QStringLiteral("BSB"), QStringLiteral("CSB"), QStringLiteral("NH4"), QStringLiteral("NO3"),
                             QStringLiteral("NO2"), QStringLiteral("Pges"), QStringLiteral("Nges")};
    const QStringList arten{QStringLiteral("  2 h"), QStringLiteral("24 h"), QStringLiteral("SP")};
    // The seventh group (Nges) exists only in the new window; in the old one rg[6] stays null and
    // eingaben() falls back to 2 for probenartNges.
    for (int i = 0; i < 7; ++i)
        if (i < 6 || neu)
            rg[i] = radioGruppe(stoffe[i], arten, seite, proben);
    sl->addLayout(proben);
    auto* wahl = new QHBoxLayout;
    // In each of these groups, id 0 is the first listed option and id 1 the second, as radioGruppe
    // assigns them.
    rg7 = radioGruppe(QStringLiteral(" BSB "), {QStringLiteral(" Zulauf"), QStringLiteral(" Zul.Biologie")}, seite, wahl);
    rg8 = radioGruppe(QStringLiteral(" Stickstoff "), {QStringLiteral(" NH4-N"), QStringLiteral(" N-Ges / N-Total")}, seite,
                      wahl);
    rg9 = radioGruppe(QStringLiteral(" P-Ges "), {QStringLiteral(" Zulauf"), QStringLiteral(" Zul.Biologie")}, seite, wahl);
    sl->addLayout(wahl);
    auto* auswahlKnopf = new QPushButton(QStringLiteral("Auswahl speichern"), seite);
    connect(auswahlKnopf, &QPushButton::clicked, this, [this] { auswahlSpeichern(); });
    sl->addWidget(auswahlKnopf);
    cbN = new QCheckBox(QStringLiteral(" N-Verbindungen nur von 1.Mai - 31.Oktober"), seite);
    sl->addWidget(cbN);
    // grZulauf and cbDesign stay null in the old window, which is why cb_StartChange and
    // TFo_Leistung_LL::ausgeben test them before use.
    if (neu) {
        // The first month's inflow figures as the monthly report stored them.
        sl->addWidget(new QLabel(QStringLiteral("Zulaufwerte des ersten Monats :"), seite));
        grZulauf = new QTableWidget(seite);
        grZulauf->setObjectName(QStringLiteral("grZulauf"));
        grZulauf->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grZulauf->horizontalHeader()->hide();
        grZulauf->verticalHeader()->hide();
        sl->addWidget(grZulauf);
        // Both the month and the year trigger a refetch, so the grid always shows the selected
        // first month.
        connect(cb_Start, &QComboBox::currentIndexChanged, this, [this] { cb_StartChange(); });
        connect(sp_Jahr1, &QSpinBox::valueChanged, this, [this] { cb_StartChange(); });
        cbDesign = new QCheckBox(QStringLiteral("Einrichten"), seite);
        cbDesign->setToolTip(QStringLiteral("Nur für Experten ! Undokumentiert."));
        sl->addWidget(cbDesign);
    }
    tabs->addTab(seite, QStringLiteral("Zeitraum"));

    auto* grenz = new QWidget(tabs);
    auto* gl = new QFormLayout(grenz);
    const QStringList grenzText{QStringLiteral("Abwasserzufluß bei TW : "), QStringLiteral("Tageszufluß bei TW : "),
                                QStringLiteral("Fremdwasseranteil :"), QStringLiteral("BSB-Fracht :")};
    const QStringList einheiten{QStringLiteral("l/s"), QStringLiteral("m³/d"), QStringLiteral("%"), QStringLiteral("kg/d")};
    for (int i = 0; i < 4; ++i) {
        LeiGr[i] = new QLineEdit(grenz);
        auto* zeile = new QHBoxLayout;
        zeile->addWidget(LeiGr[i]);
        zeile->addWidget(new QLabel(einheiten[i], grenz));
        gl->addRow(grenzText[i], zeile);
    }
    auto* grSpeichern = new QPushButton(QStringLiteral("Grenzwerte speichern"), grenz);
    connect(grSpeichern, &QPushButton::clicked, this, [this] { grenzenSpeichern(); });
    gl->addRow(grSpeichern);
    tabs->addTab(grenz, QStringLiteral("Grenzwerte"));

    auto* sb = new QWidget(tabs);
    auto* sbl = new QVBoxLayout(sb);
    // The column order here must follow kSauer, because stufenSpeichern writes column c under key
    // kSauer[c].
    Gr_Sauer = stufenGrid({QStringLiteral("BSB [mg/l]"), QStringLiteral("CSB [mg/l]"), QStringLiteral("NH4-N [mg/l]")}, sb);
    sbl->addWidget(Gr_Sauer);
    auto* sbKnopf = new QPushButton(QStringLiteral("SB-Stufen speichern"), sb);
    connect(sbKnopf, &QPushButton::clicked, this, [this] { stufenSpeichern(true); });
    sbl->addWidget(sbKnopf);
    tabs->addTab(sb, QStringLiteral("SB-Stufen"));
    auto* nb = new QWidget(tabs);
    auto* nbl = new QVBoxLayout(nb);
    Gr_Naehr = stufenGrid({QStringLiteral("P-Gesamt [mg/l]"), QStringLiteral("N-Gesamt [mg/l]")}, nb);
    nbl->addWidget(Gr_Naehr);
    auto* nbKnopf = new QPushButton(QStringLiteral("NB-Stufen speichern"), nb);
    connect(nbKnopf, &QPushButton::clicked, this, [this] { stufenSpeichern(false); });
    nbl->addWidget(nbKnopf);
    tabs->addTab(nb, QStringLiteral("NB-Stufen"));

    auto* knoepfe = new QHBoxLayout;
    // Only the caption differs; both captions lead to bt_ErstellenClick, and the virtual ausgeben
    // then picks the output path.
    bt_Erstellen = new QPushButton(neu ? QStringLiteral(" Ansicht") : QStringLiteral("Erstellen"), this);
    auto* zurueck = new QPushButton(QStringLiteral("Zurück"), this);
    knoepfe->addStretch();
    knoepfe->addWidget(bt_Erstellen);
    knoepfe->addWidget(zurueck);
    haupt->addLayout(knoepfe);
    connect(bt_Erstellen, &QPushButton::clicked, this, [this] { bt_ErstellenClick(); });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::reject);

    // Opens at the place it had last time, else at the size its contents ask for.
    setObjectName(neu ? QStringLiteral("Fo_Leistung_LL") : QStringLiteral("Fo_Leist"));
    // The object name set just above is the key under which restoreFormPosition and
    // saveFormPosition store the place, so each of the two windows keeps its own. adjustSize runs
    // first so there is a size to fall back on when nothing is stored.
    adjustSize();
    restoreFormPosition(this, objectName());
    anBildschirmAnpassen(this);
}

// Accept, reject and the Zurück button all end here, so the place is saved under objectName()
// before the base class closes the window.
void LeistungsDialog::done(int r)
{
    saveFormPosition(this, objectName());
    QDialog::done(r);
}

// Each button's id is its index in items; for example, with "  2 h", "24 h", "SP" the ids are 0, 1
// and 2. The first button starts checked, so checkedId() has a valid id from the start. The group
// box owns the button group.
QButtonGroup* LeistungsDialog::radioGruppe(const QString& titel, const QStringList& items, QWidget* parent, QLayout* layout)
{
    auto* box = new QGroupBox(titel, parent);
    auto* l = new QVBoxLayout(box);
    auto* g = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        l->addWidget(b);
        g->addButton(b, i);
    }
    g->button(0)->setChecked(true);
    layout->addWidget(box);
    return g;
}

// FormShow runs on every show, so defaults and ini values overwrite whatever the fields held
// before.
void LeistungsDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// text and icon are captured by value, because the lambda runs after this call has returned.
void LeistungsDialog::meldenNachDemZeigen(const QString& text, Prompt::Icon icon)
{
    // A message box opened while the window is still being shown leaves it without its size (a
    // sliver behind the box); it comes once the window stands.
    QTimer::singleShot(0, this, [this, text, icon] { m_stand.prompt().message(text, QString(), icon); });
}

// Combo index plus 1 gives the month; the fetched Grid replaces the table contents, and the
// columns are then fitted to it.
void LeistungsDialog::cb_StartChange()
{
    if (!grZulauf)
        return;
    const Grid g = leistung::zulaufTextHolen(m_stand.link(), cb_Start->currentIndex() + 1, sp_Jahr1->value(),
                                             m_stand.prompt());
    gridToTable(g, *grZulauf);
    grZulauf->resizeColumnsToContents();
}

// Resets the period to LeistungsEingaben::standard for the current year, fills the stage tables
// and limits from the limits ini, and applies the role check that may disable creation.
void LeistungsDialog::FormShow()
{
    const int jahr = QDate::currentDate().year();
    const LeistungsEingaben vorgabe = LeistungsEingaben::standard(jahr);
    {
        // One fetch for the first month, after both fields are set.
        const QSignalBlocker b1(cb_Start);
        const QSignalBlocker b2(sp_Jahr1);
        cb_Start->setCurrentIndex(vorgabe.startMonat - 1);
        sp_Jahr1->setValue(vorgabe.startJahr);
    }
    // Called explicitly because the blocked signals did not fire; this way only one fetch happens,
    // for the final month and year.
    cb_StartChange();
    cb_Ende->setCurrentIndex(vorgabe.endMonat - 1);
    sp_Jahr2->setValue(vorgabe.endJahr);
    cbN->setChecked(true);
    // Option 1 of rg9 is only a preset; when the role check passes, rg9Wert overrides it.
    rg9->button(1)->setChecked(true);

    Prompt& prompt = m_stand.prompt();
    const IniFile& limits = m_stand.limitsIni();
    // Reads the key's text from the limits ini (its defaultText if the key is absent), has
    // InitStufenStr turn it into five strings, and puts them as new items into rows 0–4 of the
    // given column.
    const auto fuellen = [&](QTableWidget* t, int spalte, const stufen::StufenSchluessel& k) {
        std::array<QString, 5> texte;
        stufen::InitStufenStr(limits.readString(QString::fromUtf8(k.section), QString::fromLatin1(k.key),
                                                QString::fromLatin1(k.defaultText)),
                              texte, prompt);
        for (int r = 0; r < 5; ++r)
            t->setItem(r, spalte, new QTableWidgetItem(texte[r]));
    };
    for (int i = 0; i < 3; ++i)
        fuellen(Gr_Sauer, i, *kSauer[i]);
    for (int i = 0; i < 2; ++i)
        fuellen(Gr_Naehr, i, *kNaehr[i]);

    leistung::LeistungsBericht b;
    LeistungsEingaben e;
    // When it returns false, the fields are still filled from b and e, and the missing-limits note
    // appears once the window is shown.
    const bool vollstaendig = leistung::einstellungenLesen(limits, b, e);
    for (int i = 0; i < 4; ++i)
        LeiGr[i]->setText(b.grenzwerte[i]);
    rg7->button(e.rg7)->setChecked(true);
    rg8->button(e.rg8)->setChecked(true);
    if (!vollstaendig)
        meldenNachDemZeigen(leistung::kOhneGrenzwerte);
    // rollenFehler may change rg9Wert through the pointer. A non-empty text means the roles are
    // unusable: creation is disabled and rg9 keeps its preset.
    int rg9Wert = 1;
    const QString rollen = leistung::rollenFehler(m_stand.rollen(), &rg9Wert);
    if (!rollen.isEmpty()) {
        bt_Erstellen->setEnabled(false);
        meldenNachDemZeigen(rollen, Prompt::Icon::Warning);
    } else {
        rg9->button(rg9Wert)->setChecked(true);
        const RoleIndices& r = m_stand.rollen();
        // Both P-Ges options stay selectable only when the P-Ges role has a measurement index
        // above 0 for both the inflow and the biological inflow; otherwise rg9 is locked to
        // rg9Wert.
        const bool beide = r.mesZul[RoleIndices::PGes - 1] > 0 && r.mesZulBio[RoleIndices::PGes - 1] > 0;
        for (QAbstractButton* b : rg9->buttons())
            b->setEnabled(beide);
    }
}

LeistungsEingaben LeistungsDialog::eingaben() const
{
    LeistungsEingaben e;
    e.startMonat = cb_Start->currentIndex() + 1;
    e.startJahr = sp_Jahr1->value();
    e.endMonat = cb_Ende->currentIndex() + 1;
    e.endJahr = sp_Jahr2->value();
    // Maps id 0 to 2 and id 1 to 24, and any other id to 0; for example, checking "24 h" gives 24
    // and "SP" gives 0.
    const auto art = [](QButtonGroup* g) { return g->checkedId() == 0 ? 2 : g->checkedId() == 1 ? 24 : 0; };
    for (int i = 0; i < 6; ++i)
        e.probenart[i] = art(rg[i]);
    e.probenartNges = rg[6] ? art(rg[6]) : 2;
    e.nurSommer = cbN->isChecked();
    e.rg7 = rg7->checkedId();
    e.rg8 = rg8->checkedId();
    e.rg9 = rg9->checkedId();
    return e;
}

std::optional<leistung::LeistungsBericht> LeistungsDialog::berichtErstellen()
{
    Prompt& prompt = m_stand.prompt();
    // A pumping station gets a warning and no aggregation at all.
    if (m_stand.anlagenwerte().pumpstation) {
        prompt.message(leistung::pumpstationMeldung(), QString(), Prompt::Icon::Warning);
        return std::nullopt;
    }
    std::array<QString, 4> grenzwerte;
    // Whitespace around each limit is stripped before the values go into the aggregation.
    for (int i = 0; i < 4; ++i)
        grenzwerte[i] = LeiGr[i]->text().trimmed();
    // The busy cursor covers only the aggregation call.
    helpers::busyCursorOn();
    auto b = leistung::berichtErstellen(m_stand, eingaben(), grenzwerte);
    helpers::busyCursorOff();
    return b;
}

void LeistungsDialog::bt_ErstellenClick()
{
    // A nullopt means a message has already been shown, so nothing is output.
    if (auto b = berichtErstellen())
        ausgeben(*b);
}

void LeistungsDialog::stufenSpeichern(bool sb)
{
    // Without the limits right, nothing is written to the ini and nothing is sent.
    if (!m_stand.rechtPruefen(rechte::GrenzwerteAendern))
        return;
    QTableWidget* t = sb ? Gr_Sauer : Gr_Naehr;
    const int spalten = sb ? 3 : 2;
    for (int c = 0; c < spalten; ++c) {
        std::array<QString, 5> zellen;
        for (int r = 0; r < 5; ++r)
            zellen[r] = t->item(r, c) ? t->item(r, c)->text() : QString();
        const stufen::StufenSchluessel& k = sb ? *kSauer[c] : *kNaehr[c];
        // Columns are saved one at a time; at the first failing column the method returns, so
        // earlier columns stay written in the ini but LimitsSenden is not called.
        if (!leistung::stufenSpeichern(m_stand.limitsIni(), k, sb ? kSauerNamen[c] : kNaehrNamen[c], zellen,
                                       m_stand.prompt()))
            return;
    }
    // Limits are sent only after every column of the table has been saved.
    m_stand.link().LimitsSenden();
}

void LeistungsDialog::grenzenSpeichern()
{
    if (!m_stand.rechtPruefen(rechte::GrenzwerteAendern))
        return;
    std::array<QString, 4> werte;
    for (int i = 0; i < 4; ++i)
        werte[i] = LeiGr[i]->text();
    // Limits are sent only when grenzwerteSpeichern reports success.
    if (leistung::grenzwerteSpeichern(m_stand.limitsIni(), werte, m_stand.prompt()))
        m_stand.link().LimitsSenden();
}

void LeistungsDialog::auswahlSpeichern()
{
    if (!m_stand.rechtPruefen(rechte::GrenzwerteAendern))
        return;
    // Only the rg7 and rg8 choices are stored; rg9 and the period are not.
    leistung::auswahlSpeichern(m_stand.limitsIni(), rg7->checkedId(), rg8->checkedId());
    m_stand.link().LimitsSenden();
}

// Printing happens only after the user confirms. If portrait orientation cannot be set, a message
// is shown but the page still opens, modally, with the session prompt attached.
void TFo_Leist::ausgeben(const leistung::LeistungsBericht& b)
{
    if (!m_stand.prompt().question(QStringLiteral("Leistungsbericht jetzt drucken ?")))
        return;
    QPrinter& p = ReportWindowBase::printer();
    if (!p.setPageOrientation(QPageLayout::Portrait))
        m_stand.prompt().message(QStringLiteral("Leistungsvergleich : Kann Hochformat nicht einstellen !"));
    LeistungsSeite w(b, this);
    w.setPrompt(&m_stand.prompt());
    w.exec();
}

// The design flag is true only in this window, and only when its checkbox is ticked. A non-empty
// returned text is shown as a warning.
void TFo_Leistung_LL::ausgeben(const leistung::LeistungsBericht& b)
{
    const QString f = leistung::berichtAusgeben(reportEngine(), b, leistung::anlagenText(m_stand.limitsIni()), this,
                                                cbDesign && cbDesign->isChecked());
    if (!f.isEmpty())
        m_stand.prompt().message(f, QString(), Prompt::Icon::Warning);
}

// The report is moved into the window. drawPage ignores the page number and the printing flag, so
// preview and print draw the same single page.
LeistungsSeite::LeistungsSeite(leistung::LeistungsBericht b, QWidget* parent)
    : ReportWindowBase(QStringLiteral("Leistungsvergleich"), parent), m_bericht(std::move(b))
{
    setWindowTitle(QStringLiteral("Leistungsvergleich"));
}

PaperSize LeistungsSeite::sheetPaper() const { return leistung::kSeitenflaeche; }

void LeistungsSeite::drawPage(PageCanvas& canvas, int, bool)
{
    leistung::seiteZeichnen(canvas, m_bericht);
}
