/*
 * Runs the online self-monitoring window for one year's table at a time. m_t holds the grid, the
 * row-to-variable binding and the changed flag. The grid widget mirrors m_t through anzeigen, and
 * cell edits flow back through itemChanged. Year switches, closing and saving all pass through the
 * same save question and speichern, which writes both files locally and then sends them to the
 * server. m_laedt marks programmatic updates, so refills and spin-box resets are not taken as user
 * edits.
 */
#include "regulatory/ui/eigenueberwachung.h"

#include "calc/InterneVariablen.h"
#include "output/excel.h"
#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "serverlink/serverlink.h"
#include "session/monatsergebnis.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TFo_Eigenueberwachung::TFo_Eigenueberwachung(Arbeitsstand& stand, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_namen(eigenueb::dateinamen(stand.serverIni()))
{
    setWindowTitle(QStringLiteral(" Eigenüberwachung Online"));
    resize(1200, 700);
    anBildschirmAnpassen(this);
    auto* haupt = new QVBoxLayout(this);
    auto* menue = new QMenuBar(this);
    QMenu* datei = menue->addMenu(QStringLiteral("  Tabellen-Datei  "));
    datei->addAction(QStringLiteral("Aktuelle Tabelle und Bindung speichern"), this, [this] { speichern(); });
    datei->addAction(QStringLiteral("Neue Datei (leere Tabelle) erzeugen"), this, [this] { neueDatei(); });
    datei->addAction(QStringLiteral("Tabelle als MS-Excel Datei speichern"), this, [this] { alsExcel(); });
    datei->addAction(QStringLiteral("Tabelle als Datei zum Hochladen bereitstellen"), this, [this] { zumHochladen(); });
    datei->addAction(QStringLiteral("Datei öffnen"), this, [this] { dateiOeffnen(); });
    haupt->setMenuBar(menue);

    auto* oben = new QHBoxLayout;
    spJahr = new QSpinBox(this);
    spJahr->setRange(1998, 2050);
    cbMonat = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        cbMonat->addItem(helpers::monthName(m));
    btEinfuegen = new QPushButton(QStringLiteral("Berichtswerte einfügen"), this);
    cb1 = new QCheckBox(QStringLiteral("Überschreiben"), this);
    cbManu = new QCheckBox(QStringLiteral("Manuelle Eingabe"), this);
    cbErlauben = new QCheckBox(QStringLiteral(" Ändern erlauben"), this);
    btBindung_aufheben = new QPushButton(QStringLiteral("Bindung aufheben"), this);
    // Two rows of controls: in one they would not fit an 800-pixel screen.
    for (QWidget* w : std::initializer_list<QWidget*>{spJahr, cbMonat, btEinfuegen, cb1})
        oben->addWidget(w);
    oben->addStretch();
    haupt->addLayout(oben);
    auto* oben2 = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cbManu, cbErlauben, btBindung_aufheben})
        oben2->addWidget(w);
    oben2->addStretch();
    haupt->addLayout(oben2);

    auto* mitte = new QHBoxLayout;
    Gr1 = new QTableWidget(EigenTabelle::kZeilen, EigenTabelle::kSpalten, this);
    mitte->addWidget(Gr1, 4);
    grIntVar = new QTableWidget(100, 3, this);
    grIntVar->setHorizontalHeaderLabels({QStringLiteral("Interner Name"), QStringLiteral("Einheit"), QStringLiteral("Nr.")});
    grIntVar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grIntVar->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int v = 1; v <= 100; ++v) {
        grIntVar->setItem(v - 1, 0, new QTableWidgetItem(stand.interneVariablen()[v].name));
        grIntVar->setItem(v - 1, 1, new QTableWidgetItem(stand.interneVariablen()[v].unit));
        grIntVar->setItem(v - 1, 2, new QTableWidgetItem(QString::number(v)));
    }
    mitte->addWidget(grIntVar, 1);
    haupt->addLayout(mitte, 1);

    const QDate heute = QDate::currentDate();
    m_laedt = true;
    spJahr->setValue(heute.year());
    // Preselects the previous month; March (3) gives index 1, February. In January the index stays
    // 0, January, while the year stays the current one.
    cbMonat->setCurrentIndex(heute.month() == 1 ? 0 : heute.month() - 2);
    m_laedt = false;
    cbManu->setChecked(false);
    Gr1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gr1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Brings the binding controls into line with the unchecked "Ändern erlauben" box, so both
    // start disabled.
    erlaubenGeaendert();

    connect(btEinfuegen, &QPushButton::clicked, this, [this] { btEinfuegenClick(); });
    connect(spJahr, &QSpinBox::valueChanged, this, [this](int j) { jahrGewechselt(j); });
    connect(cbErlauben, &QCheckBox::toggled, this, [this] { erlaubenGeaendert(); });
    connect(cbManu, &QCheckBox::toggled, this, [this](bool an) {
        Gr1->setEditTriggers(an ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
        Gr1->setSelectionBehavior(an ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    });
    // Every user edit is written straight into m_t.grid and marks the table changed. The m_laedt
    // check keeps anzeigen's refill from counting as an edit.
    connect(Gr1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (m_laedt)
            return;
        m_t.grid.setCell(it->row(), it->column(), it->text());
        m_t.geaendert = true;
    });
    // Table rows 1 to 100 use the bindung entry with the same index. Variables are 1-based and
    // list rows 0-based, so variable 7 selects list row 6.
    connect(Gr1, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 1 && row <= 100 && m_t.bindung[row].variable > 0)
            grIntVar->selectRow(m_t.bindung[row].variable - 1);
    });
    // A click binds only while "Ändern erlauben" is checked and a row from 1 to 100 is current.
    // List row 6 binds variable 7 and copies its name.
    connect(grIntVar, &QTableWidget::cellClicked, this, [this](int row) {
        const int r = Gr1->currentRow();
        if (!cbErlauben->isChecked() || r < 1 || r > 100)
            return;
        m_t.bindung[r].variable = row + 1;
        m_t.bindung[r].name = m_stand.interneVariablen()[row + 1].name;
        m_t.geaendert = true;
    });
    connect(btBindung_aufheben, &QPushButton::clicked, this, [this] {
        const int r = Gr1->currentRow();
        if (r < 1 || r > 100)
            return;
        // Variable 0 stands for an unbound row, which is what the currentCellChanged handler
        // checks for.
        m_t.bindung[r].variable = 0;
        m_t.bindung[r].name.clear();
        m_t.geaendert = true;
    });
    // The initial load happens after all connections exist, so its refill already runs under the
    // itemChanged guard.
    jahrLaden(heute.year());
    Gr1->selectRow(1);
}

void TFo_Eigenueberwachung::erlaubenGeaendert()
{
    grIntVar->setEnabled(cbErlauben->isChecked());
    btBindung_aufheben->setEnabled(cbErlauben->isChecked());
}

void TFo_Eigenueberwachung::anzeigen()
{
    // Clears first, so cells emptied in m_t do not keep old text. Only non-empty cells get items.
    m_laedt = true;
    Gr1->clearContents();
    for (int r = 0; r < m_t.grid.rowCount(); ++r)
        for (int c = 0; c < m_t.grid.colCount(); ++c)
            if (!m_t.grid.cell(r, c).isEmpty())
                Gr1->setItem(r, c, new QTableWidgetItem(m_t.grid.cell(r, c)));
    m_laedt = false;
}

void TFo_Eigenueberwachung::jahrLaden(int jahr)
{
    // m_jahr is set before anything can call neueDatei, so a new file lands under this year's
    // name. m_t is reset, so a failed fetch leaves an empty table, not the previous year's.
    m_jahr = jahr;
    ServerLink& link = m_stand.link();
    const QString name = m_namen.tabelle(jahr);
    m_t = EigenTabelle{};
    const Dateiergebnis tabelle = eigenueb::holen(link, name, link.plant());
    if (tabelle.ok) {
        eigenueb::tabelleLaden(m_t, ServerLink::localPath(name), QLatin1Char('\t'), m_stand.prompt());
    } else if (!tabelle.fehlt) {
        // Not "not there yet": a new table saved now would replace the server's.
        m_stand.prompt().message(QStringLiteral("Datei für %1 konnte nicht gelesen werden !\r\n%2").arg(jahr).arg(tabelle.grund),
                                 QString(), Prompt::Icon::Warning);
    } else {
        m_stand.prompt().message(QStringLiteral("Datei für %1 ist noch nicht vorhanden !").arg(jahr));
        if (m_stand.prompt().question(QStringLiteral("Datei neu erzeugen ?")))
            neueDatei();
    }
    // A missing binding file is no error. bindungLaden still runs on the local path in every case.
    if (const Dateiergebnis b = eigenueb::holen(link, m_namen.bindung, link.plant()); !b.ok && !b.fehlt)
        m_stand.prompt().message(QStringLiteral("Datei %1 konnte nicht gelesen werden !\r\n%2").arg(m_namen.bindung, b.grund),
                                 QString(), Prompt::Icon::Warning);
    eigenueb::bindungLaden(m_t, ServerLink::localPath(m_namen.bindung), m_stand.prompt());
    anzeigen();
    // Both boxes are unchecked after every load; unchecking cbManu makes the grid read-only again
    // through its toggled handler.
    cb1->setChecked(false);
    cbManu->setChecked(false);
}

void TFo_Eigenueberwachung::jahrGewechselt(int jahr)
{
    // Ignores spin-box resets made under m_laedt and repeats of the shown year.
    if (m_laedt || jahr == m_jahr)
        return;
    // Answering no drops the old year's edits, because the switch reloads m_t.
    if (m_t.geaendert && m_stand.prompt().question(QStringLiteral("Änderungen speichern ?")))
        speichern();
    const QString name = m_namen.tabelle(jahr);
    ServerLink& link = m_stand.link();
    const Dateiergebnis tabelle = eigenueb::holen(link, name, link.plant());
    if (!tabelle.ok) {
        if (!tabelle.fehlt) {
            m_stand.prompt().message(QStringLiteral("Datei für %1 konnte nicht gelesen werden !\r\n%2").arg(jahr).arg(tabelle.grund),
                                     QString(), Prompt::Icon::Warning);
            // The spin box goes back to the shown year under m_laedt, so this handler does not run
            // again for the reset.
            m_laedt = true;
            spJahr->setValue(m_jahr);
            m_laedt = false;
            return;
        }
        m_stand.prompt().message(QStringLiteral("Datei für %1 ist noch nicht vorhanden !").arg(jahr));
        if (!m_stand.prompt().question(QStringLiteral("Datei neu erzeugen ?"))) {
            m_laedt = true;
            spJahr->setValue(m_jahr);
            m_laedt = false;
            return;
        }
        // The year changes only after the user agrees to a new file. m_t is emptied before
        // neueDatei, so the new table starts with no binding, and the binding file is read
        // afterwards. If the template is missing, the new year stays shown with an empty table.
        m_jahr = jahr;
        m_t = EigenTabelle{};
        neueDatei();
        eigenueb::bindungLaden(m_t, ServerLink::localPath(m_namen.bindung), m_stand.prompt());
        anzeigen();
        return;
    }
    // The year's file exists; jahrLaden fetches it again and reads it together with the binding.
    jahrLaden(jahr);
}

void TFo_Eigenueberwachung::neueDatei()
{
    ServerLink& link = m_stand.link();
    const QString vorlage = QString::fromLatin1(eigenueb::kVorlage);
    // The template is fetched under the fixed key "@_ANL0", not link.plant().
    if (!eigenueb::holen(link, vorlage, QStringLiteral("@_ANL0")).ok) {
        m_stand.prompt().message(QStringLiteral("Die Vorlage %1 ist auf dem Server nicht vorhanden !").arg(vorlage),
                                 QString(), Prompt::Icon::Warning);
        return;
    }
    const QString ziel = ServerLink::localPath(m_namen.tabelle(m_jahr));
    // Answering yes to "Alte Daten behalten" leaves m_t and the local file untouched.
    if (QFile::exists(ziel)) {
        m_stand.prompt().message(QStringLiteral("Datei für %1 ist schon vorhanden !").arg(m_jahr));
        if (m_stand.prompt().question(QStringLiteral("Alte Daten behalten ?")))
            return;
    }
    EigenTabelle neu;
    // The new table keeps the current binding; if the template cannot be read, m_t stays as it
    // was.
    neu.bindung = m_t.bindung;
    if (!eigenueb::tabelleLaden(neu, ServerLink::localPath(vorlage), QLatin1Char('\t'), m_stand.prompt()))
        return;
    // Marked changed so closing or switching years asks to save; nothing reaches the server before
    // speichern.
    neu.geaendert = true;
    m_t = neu;
    m_stand.prompt().message(QStringLiteral("Neue Datei für %1 erzeugt.").arg(m_jahr));
    anzeigen();
}

void TFo_Eigenueberwachung::btEinfuegenClick()
{
    QString grund;
    // Combo index 0 to 11 gives month 1 to 12. cb1 asks for existing values to be overwritten, and
    // grund receives the message for the two failure cases.
    switch (eigenueb::monatEinfuegen(m_stand, m_t, m_jahr, cbMonat->currentIndex() + 1, cb1->isChecked(), grund)) {
    case eigenueb::Einfuegung::Eingefuegt:
        anzeigen();
        break;
    case eigenueb::Einfuegung::Unveraendert:
        break;
    case eigenueb::Einfuegung::KeinBericht:
        m_stand.prompt().message(grund);
        break;
    case eigenueb::Einfuegung::OhneVariablen:
        m_stand.prompt().message(grund, QString(), Prompt::Icon::Warning);
        break;
    }
}

bool TFo_Eigenueberwachung::speichern()
{
    ServerLink& link = m_stand.link();
    const QString name = m_namen.tabelle(m_jahr);
    // Both files are written locally before anything is sent. A local failure returns false and
    // sends nothing.
    if (!eigenueb::speichern(m_t, ServerLink::localPath(name), ServerLink::localPath(m_namen.bindung), m_stand.prompt()))
        return false;
    // The binding is sent only after the table arrived. On any failure geaendert stays set, so the
    // save question comes again on close.
    Dateiergebnis gesendet = eigenueb::senden(link, name);
    if (gesendet.ok)
        gesendet = eigenueb::senden(link, m_namen.bindung);
    if (!gesendet.ok) {
        m_stand.prompt().message(QStringLiteral("Tabelle und Bindung konnten nicht auf dem Server gespeichert werden !\r\n%1")
                                     .arg(gesendet.grund),
                                 QString(), Prompt::Icon::Warning);
        return false;
    }
    m_t.geaendert = false;
    return true;
}

void TFo_Eigenueberwachung::alsExcel()
{
    // Proposes a year-named file in the local server directory; cancelling the dialog writes
    // nothing.
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Tabelle als MS-Excel Datei speichern"),
                                                   ServerLink::localPath(QStringLiteral("EIGENUEBER_VMR_%1.XLS").arg(m_jahr)));
    if (!f.isEmpty())
        Grid_nach_XLS(m_t.grid, f, m_stand.prompt());
}

void TFo_Eigenueberwachung::zumHochladen()
{
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Tabelle als Datei zum Hochladen bereitstellen"),
                                                   ServerLink::localPath(QStringLiteral("EIGENUEBER_%1.CSV").arg(m_jahr)));
    if (!f.isEmpty())
        eigenueb::hochladeDateiSchreiben(m_t, f, m_stand.prompt());
}

void TFo_Eigenueberwachung::dateiOeffnen()
{
    const QString f = QFileDialog::getOpenFileName(
        this, QStringLiteral("Datei öffnen"), QString(),
        QStringLiteral(".TXT (mit TAB getrennt) (*.TXT *.txt);;.CSV (mit Semikolon getrennt) (*.CSV *.csv);;alle Dateien (*)"));
    if (f.isEmpty())
        return;
    // CSV means ';', TXT means tab, and any other extension asks for the character code, where the
    // default 9 gives tab. Codes outside 1 to 255 or non-numbers stop the load.
    const QString endung = QFileInfo(f).suffix().toUpper();
    QChar trenner = QLatin1Char('\t');
    if (endung == QLatin1String("CSV")) {
        trenner = QLatin1Char(';');
    } else if (endung != QLatin1String("TXT")) {
        const auto code = m_stand.prompt().inputText(QStringLiteral("Trennzeichen (9=TAB) ?"), QStringLiteral("9"),
                                                     QStringLiteral("ASCII-Code für Trennzeichen eingeben"), false);
        if (!code)
            return;
        bool ok = false;
        const int c = code->trimmed().toInt(&ok);
        if (!ok || c < 1 || c > 255) {
            m_stand.prompt().message(QStringLiteral("Fehlerhafte Eingabe !"));
            return;
        }
        trenner = QChar(c);
    }
    // A loaded file replaces the shown table and counts as an unsaved change.
    if (eigenueb::tabelleLaden(m_t, f, trenner, m_stand.prompt())) {
        m_t.geaendert = true;
        anzeigen();
    }
}

// Escape and the frame's close box both end here (QDialog::closeEvent rejects); a refused save
// keeps the window open with the edits.
void TFo_Eigenueberwachung::reject()
{
    // With no edits, or with "no" to the question, the window closes and drops the edits. Only
    // "yes" followed by a failed save keeps it open.
    if (m_t.geaendert && m_stand.prompt().question(QStringLiteral("Änderungen speichern ?")) && !speichern())
        return;
    QDialog::reject();
}

void eigenueberwachungZeigen(Arbeitsstand& stand, QWidget* parent)
{
    // The dialog is modal and lives on the stack, so it is destroyed as soon as exec returns.
    TFo_Eigenueberwachung w(stand, parent);
    w.exec();
}
