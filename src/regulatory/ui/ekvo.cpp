/*
 * Holds the two EKVO Hessen dialogs and their entry points. The settings dialog edits, per
 * numbered row that has a label field, the label, three index fields and an analysis choice; it
 * loads and saves the local copy of the mapping file. ekvoEinstellen checks the right, fetches the
 * mapping from the server, runs that dialog and sends the local file back. ekvoBerichtZeigen
 * fetches the mapping and the year's data, then opens the yearly overview. The overview builds its
 * grid from STATDAT.ZZZ and exports it as XLS and tab-separated text.
 */
#include "regulatory/ui/ekvo.h"

#include "output/excel.h"
#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "model/settings.h"
#include "model/workdir.h"
#include "output/ui/reportwindow.h"
#include "serverlink/serverlink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Local copy of the mapping file; both dialogs read it and the settings dialog writes it.
QString localMapping() { return ServerLink::localPath(QString::fromLatin1(ekvo::kDatei)); }
} // namespace

TFo_EKVO_Hessen::TFo_EKVO_Hessen(Arbeitsstand& stand, QWidget* parent) : QDialog(parent), m_stand(stand)
{
    setWindowTitle(QStringLiteral(" Eigenkontrollbericht Hessen einstellen"));
    resize(1000, 640);
    anBildschirmAnpassen(this);
    auto* haupt = new QHBoxLayout(this);
    auto* links = new QVBoxLayout;
    links->addWidget(new QLabel(QStringLiteral("Indizes, die es nicht gibt:"), this));
    M_fehl = new QListWidget(this);
    links->addWidget(M_fehl);
    cbAufNull = new QCheckBox(QStringLiteral("Einträge auf >0< setzen"), this);
    links->addWidget(cbAufNull);
    auto* speichern = new QPushButton(QStringLiteral("Speichern"), this);
    auto* zurueck = new QPushButton(QStringLiteral("Zurück"), this);
    links->addWidget(speichern);
    links->addWidget(zurueck);
    haupt->addLayout(links, 1);
    m_tabelle = new QTableWidget(this);
    m_tabelle->setColumnCount(6);
    m_tabelle->setHorizontalHeaderLabels({QStringLiteral("Gruppe"), QStringLiteral("Bezeichnung"), QStringLiteral("Index 1"),
                                          QStringLiteral("Analyse / Entsorgung"), QStringLiteral("Index 2"),
                                          QStringLiteral("Index 3")});
    // Only numbers 1 to 100 with a label field get a row, and m_zeilen maps each table row to its
    // number. If only 1 and 3 have labels, table row 1 stands for number 3.
    for (int n = 1; n <= 100; ++n)
        if (ekvo::feldVorhanden(n, ekvo::Label))
            m_zeilen << n;
    m_tabelle->setRowCount(m_zeilen.size());
    for (int r = 0; r < m_zeilen.size(); ++r) {
        const int n = m_zeilen[r];
        auto* g = new QTableWidgetItem(ekvo::gruppe(n));
        g->setFlags(Qt::ItemIsEnabled);
        m_tabelle->setItem(r, 0, g);
        // Columns 1 to 5 stand for Feld values 0 to 4. This is the same order as the werte and
        // felder arrays in inTabelle and ausTabelle.
        for (int c = 1; c <= 5; ++c) {
            const auto feld = static_cast<ekvo::Feld>(c - 1);
            // A present choice field is a combo box, and its changes count as edits only outside
            // loading.
            if (feld == ekvo::Wahl && ekvo::feldVorhanden(n, feld)) {
                auto* cb = new QComboBox(m_tabelle);
                cb->addItems(ekvo::auswahl(n));
                connect(cb, &QComboBox::currentIndexChanged, this, [this] {
                    if (!m_laedt)
                        m_geaendert = true;
                });
                m_tabelle->setCellWidget(r, c, cb);
                continue;
            }
            auto* it = new QTableWidgetItem;
            // A field the row lacks gets an item that can be neither selected nor edited.
            // inTabelle and ausTabelle skip it, so it stays empty.
            if (!ekvo::feldVorhanden(n, feld))
                it->setFlags(Qt::NoItemFlags);
            m_tabelle->setItem(r, c, it);
        }
    }
    m_tabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    haupt->addWidget(m_tabelle, 4);
    connect(m_tabelle, &QTableWidget::itemChanged, this, [this] {
        if (!m_laedt)
            m_geaendert = true;
    });
    connect(speichern, &QPushButton::clicked, this, [this] { btSpeichernClick(); });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::close);
}

void TFo_EKVO_Hessen::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Every show event reloads from the local file and clears the changed flag.
    FormShow();
}

void TFo_EKVO_Hessen::FormShow()
{
    const auto k = ekvo::laden(localMapping(), m_stand.prompt());
    // A file that is missing or cannot be read leaves the table on the presets.
    inTabelle(k.value_or(ekvo::voreinstellung()));
    fehlendeFuellen();
    // Cleared after filling, since the combo boxes and items may have reported changes while
    // loading.
    m_geaendert = false;
}

void TFo_EKVO_Hessen::inTabelle(const EkvoKonfiguration& k)
{
    m_laedt = true;
    for (int r = 0; r < m_zeilen.size(); ++r) {
        const EkvoZeile& z = k.zeile(m_zeilen[r]);
        const QString werte[5] = {z.label, z.index1, z.wahl, z.index2, z.index3};
        for (int c = 1; c <= 5; ++c) {
            if (auto* cb = qobject_cast<QComboBox*>(m_tabelle->cellWidget(r, c))) {
                // A stored value that is not among the choices leaves the combo box on its current
                // entry.
                const int i = cb->findText(werte[c - 1]);
                if (i >= 0)
                    cb->setCurrentIndex(i);
            } else if (ekvo::feldVorhanden(m_zeilen[r], static_cast<ekvo::Feld>(c - 1))) {
                m_tabelle->item(r, c)->setText(werte[c - 1]);
            }
        }
    }
    m_laedt = false;
}

EkvoKonfiguration TFo_EKVO_Hessen::ausTabelle() const
{
    // Starting from the presets keeps every number without a table row at its preset values.
    EkvoKonfiguration k = ekvo::voreinstellung();
    for (int r = 0; r < m_zeilen.size(); ++r) {
        EkvoZeile& z = k.zeile(m_zeilen[r]);
        QString* felder[5] = {&z.label, &z.index1, &z.wahl, &z.index2, &z.index3};
        for (int c = 1; c <= 5; ++c) {
            if (auto* cb = qobject_cast<QComboBox*>(m_tabelle->cellWidget(r, c)))
                *felder[c - 1] = cb->currentText();
            else if (ekvo::feldVorhanden(m_zeilen[r], static_cast<ekvo::Feld>(c - 1)))
                *felder[c - 1] = m_tabelle->item(r, c)->text();
        }
    }
    return k;
}

void TFo_EKVO_Hessen::fehlendeFuellen()
{
    M_fehl->clear();
    // Computed from what the table shows now, not from the saved file.
    M_fehl->addItems(ekvo::fehlendeIndizes(ausTabelle(), m_stand.katalog()));
}

bool TFo_EKVO_Hessen::btSpeichernClick()
{
    EkvoKonfiguration k = ausTabelle();
    // A non-empty result is the reason the mapping cannot be saved; it is shown and nothing is
    // written. The "auf 0 setzen" box is passed into the check.
    if (const auto f = ekvo::speichernPruefen(k, m_stand.katalog(), cbAufNull->isChecked())) {
        m_stand.prompt().message(*f, QString(), Prompt::Icon::Warning);
        return false;
    }
    if (!ekvo::speichern(k, localMapping(), m_stand.prompt()))
        return false;
    // The table and the list of missing indices are refilled from k after the save, and the
    // changed flag is cleared.
    inTabelle(k);
    fehlendeFuellen();
    m_geaendert = false;
    return true;
}

// Escape, the frame's close box and "Zurück" all end here (QDialog::closeEvent rejects), so the
// question comes on every way out; a refused save keeps the window open with the edits.
void TFo_EKVO_Hessen::reject()
{
    // Saving happens only with pending edits and "yes". A failed check or write keeps the window
    // open.
    if (m_geaendert && m_stand.prompt().question(QStringLiteral("Änderungen speichern ?")) && !btSpeichernClick())
        return;
    QDialog::reject();
}

TFo_EKVO1ber::TFo_EKVO1ber(Arbeitsstand& stand, const QString& anlage, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_anlage(anlage), m_jahr(stand.workingDate().year())
{
    setWindowTitle(QStringLiteral(" Jahresübersicht nach EKVO Hessen"));
    resize(1100, 700);
    anBildschirmAnpassen(this);
    auto* haupt = new QVBoxLayout(this);
    auto* oben = new QHBoxLayout;
    Label1 = new QLabel(this);
    oben->addWidget(Label1);
    auto* erstellen = new QPushButton(QStringLiteral("Bericht erstellen"), this);
    auto* exportieren = new QPushButton(QStringLiteral("Tabelle speichern"), this);
    auto* zurueck = new QPushButton(QStringLiteral("Zurück"), this);
    oben->addStretch();
    oben->addWidget(erstellen);
    oben->addWidget(exportieren);
    oben->addWidget(zurueck);
    haupt->addLayout(oben);
    ListBox1 = new QListWidget(this);
    ListBox1->setMaximumHeight(120);
    haupt->addWidget(ListBox1);
    Gr1 = new QTableWidget(100, 100, this);
    haupt->addWidget(Gr1, 1);
    connect(erstellen, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(exportieren, &QPushButton::clicked, this, [this] { bt_ExportClick(); });
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    keineStandardknoepfe(this); // Enter starts nothing here
}

void TFo_EKVO1ber::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Label1->setText(QString::number(m_jahr));
    m_konfig = ekvo::laden(localMapping(), m_stand.prompt());
    ListBox1->clear();
    // The mapping is listed only when it loaded and the local file exists.
    if (m_konfig && QFile::exists(localMapping()))
        ListBox1->addItems(ekvo::listenZeilen(*m_konfig));
}

void TFo_EKVO1ber::BitBtn1Click()
{
    helpers::busyCursorOn();
    // The configuration from showEvent replaces the one eingaben supplies only under the same two
    // conditions.
    const EkvoJahr j = ekvo::jahrLesen(WorkDir::file(QStringLiteral("STATDAT.ZZZ")), m_jahr, m_stand.prompt());
    EkvoEingaben e = ekvo::eingaben(m_stand, m_jahr, m_anlage);
    if (m_konfig && QFile::exists(localMapping()))
        e.konfig = m_konfig;
    m_grid = ekvo::berichtFuellen(e, j);
    helpers::busyCursorOff();
    Gr1->clearContents();
    for (int r = 0; r < m_grid.rowCount(); ++r)
        for (int c = 0; c < m_grid.colCount(); ++c)
            if (!m_grid.cell(r, c).isEmpty())
                Gr1->setItem(r, c, new QTableWidgetItem(m_grid.cell(r, c)));
}

void TFo_EKVO1ber::bt_ExportClick()
{
    // Exporting before creating builds the report first. Both files are named by year and written
    // to the work directory.
    if (m_grid.rowCount() == 0)
        BitBtn1Click();
    Grid_nach_XLS(m_grid, WorkDir::file(ekvo::xlsName(m_jahr)), m_stand.prompt());
    Grid_speichern_ab(m_grid, WorkDir::file(ekvo::txtName(m_jahr)), QLatin1Char('\t'), 0, 0, m_stand.prompt());
}

void ekvoEinstellen(Arbeitsstand& stand, QWidget* parent)
{
    // Without the right, neither the server nor the dialog is touched.
    if (!stand.rechtPruefen(rechte::ParameterIndizesEinstellen))
        return;
    ServerLink& link = stand.link();
    // A file missing on the server is fine, because the dialog then starts from the presets.
    const Dateiergebnis geholt = ekvo::holen(link);
    if (!geholt.ok && !geholt.fehlt) {
        // The dialog would start from the presets, and closing it would send them over the
        // server's mapping.
        stand.prompt().message(QStringLiteral("Die EKVO-Konfiguration konnte nicht vom Server gelesen werden !\r\n%1")
                                   .arg(geholt.grund),
                               QString(), Prompt::Icon::Warning);
        return;
    }
    {
        // The dialog is scoped so it is gone before anything is sent.
        TFo_EKVO_Hessen dlg(stand, parent);
        dlg.exec();
    }
    // Whatever local mapping file exists after the dialog is sent, whether or not it was saved in
    // this session.
    if (!QFile::exists(localMapping()))
        return;
    const Dateiergebnis gesendet = ekvo::senden(link);
    if (!gesendet.ok)
        stand.prompt().message(QStringLiteral("Die EKVO-Konfiguration konnte nicht zum Server gesendet werden !\r\n%1")
                                   .arg(gesendet.grund),
                               QString(), Prompt::Icon::Warning);
}

void ekvoBerichtZeigen(Arbeitsstand& stand, const QString& anlage, QWidget* parent)
{
    const int jahr = stand.workingDate().year();
    helpers::busyCursorOn();
    // The mapping as the server holds it now, not what an earlier session left behind.
    const Dateiergebnis zuordnung = ekvo::holen(stand.link());
    // Mapping problems only inform, and the report still opens. A negative result from the year
    // fetch stops here before the dialog.
    const int rc = ekvo::jahrHolen(stand, jahr);
    helpers::busyCursorOff();
    if (zuordnung.fehlt)
        stand.prompt().message(ekvo::kOhneZuordnung);
    else if (!zuordnung.ok)
        stand.prompt().message(QStringLiteral("Die EKVO-Konfiguration konnte nicht vom Server gelesen werden !\r\n%1")
                                   .arg(zuordnung.grund));
    if (rc < 0) {
        stand.prompt().message(QStringLiteral("Monate_Lesen : Fehler = %1").arg(rc), QString(), Prompt::Icon::Warning);
        return;
    }
    TFo_EKVO1ber w(stand, anlage, parent);
    w.exec();
}
