/*
 * Edits and views hydrograph value tables kept as text files in the working directory.
 * TFo_Gangwerte shows a ganglinie::Tabelle in a grid whose first kKopfzeilen rows are fixed
 * headers; each structural change reads the grid with tabelle(), hands the copy to a ganglinie
 * function and refills the grid with tabelleZeigen(). m_fuellen mutes the change signal during
 * refills, and m_gespeichert tracks unsaved edits for reject(). FormShow() has to run before
 * exec(), because it builds the first table and loads today's file. TFo_Ganglinie draws one
 * readable Ganglinie_*.txt series per page, and StartGanglinie opens either that viewer or an
 * external program taken from the ini file.
 */
#include "editors/ui/gangwerte.h"
#include "editors/ganglinieseite.h"
#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by the open and the save dialog.
const QString kFilter = QStringLiteral("Ganglinien (Gang*.txt);;Alle Dateien (*)");
const QString kFormatHinweis = QStringLiteral("Für Neueingaben müssen Sie das Datums-Format (Menü >Bezeichnung<) ändern !");
// Compared case-insensitively with the file name of the configured path; a match opens the
// built-in viewer instead of a program.
const QString kStandardProgramm = QStringLiteral("GANGLINIE.EXE");
} // namespace

TFo_Gangwerte::TFo_Gangwerte(Arbeitsstand& stand, const QString& parametername, const QString& einheit, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_name(parametername), m_einheit(einheit)
{
    setObjectName(QStringLiteral("TFo_Gangwerte"));
    setWindowTitle(QStringLiteral(" Ganglinien-Werte eingeben"));
    auto* menu = new QMenuBar(this);
    QMenu* datei = menu->addMenu(QStringLiteral("Datei"));
    connect(datei->addAction(QStringLiteral("Öffnen")), &QAction::triggered, this, &TFo_Gangwerte::OeffnenClick);
    connect(datei->addAction(QStringLiteral("Speichern als")), &QAction::triggered, this, &TFo_Gangwerte::SpeichernAlsClick);
    QMenu* bez = menu->addMenu(QStringLiteral("Bezeichnung"));
    connect(bez->addAction(QStringLiteral("Zeile 1 : Name ändern")), &QAction::triggered, this, &TFo_Gangwerte::NameAendernClick);
    connect(bez->addAction(QStringLiteral("Zeile 2 : Bezeichnung ändern")), &QAction::triggered, this,
            &TFo_Gangwerte::BezeichnungAendernClick);
    connect(bez->addAction(QStringLiteral("Zeile 3 : Einheit ändern")), &QAction::triggered, this, &TFo_Gangwerte::EinheitAendernClick);
    // The enabled state doubles as a flag: while enabled, the last date of the table is faulty, so
    // appending rows and key-marked edits are blocked.
    DatumsFormat = bez->addAction(QStringLiteral("Datums-Format ändern"));
    connect(DatumsFormat, &QAction::triggered, this, &TFo_Gangwerte::DatumsformatAendernClick);

    date1p = new QDateEdit(this);
    date1p->setCalendarPopup(true);
    date1p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    sp1 = new QSpinBox(this);
    // Row spacing in minutes, from 5 up to 1440 (one day), starting at 60; zeileAnfuegen passes it
    // on to ganglinie::zeileAnfuegen.
    sp1->setRange(5, 1440);
    sp1->setValue(60);
    auto* oben = new QHBoxLayout;
    oben->addWidget(date1p);
    oben->addSpacing(20);
    oben->addWidget(new QLabel(QStringLiteral("Abstand"), this));
    oben->addWidget(sp1);
    oben->addWidget(new QLabel(QStringLiteral("Minuten"), this));
    oben->addStretch();
    gr1 = new QTableWidget(this);
    gr1->setObjectName(QStringLiteral("gr1"));
    gr1->horizontalHeader()->hide();
    gr1->verticalHeader()->hide();
    gr1->setToolTip(QStringLiteral("Klicken Sie auf den Wert der letzten Zeile. Dann die <Eingabetaste>, um eine Zeile anzufügen"));
    gr1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Lets eventFilter see key presses on the table itself.
    gr1->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(oben);
    lay->addWidget(gr1, 1);
    resize(460, 520);

    // Refills by tabelleZeigen set m_fuellen, so only edits by the operator clear m_gespeichert.
    connect(gr1, &QTableWidget::itemChanged, this, [this] {
        if (!m_fuellen)
            m_gespeichert = false;
    });
    // Enter in a cell editor hands the text over and closes it; that Enter also appends a row.
    connect(gr1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Only an editor closed with SubmitModelCache appends a row; the append is queued
                // until the delegate is done with the editor, since tabelleZeigen clears and
                // rebuilds every item.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, &TFo_Gangwerte::zeileAnfuegen);
            });
    // Closing the date picker with column 1 selected puts its date there.
    connect(date1p, &QDateEdit::editingFinished, this, [this] {
        const int r = gr1->currentRow();
        // Header rows never take a date, and a missing item is left alone.
        if (gr1->currentColumn() == 0 && r >= ganglinie::kKopfzeilen)
            if (QTableWidgetItem* it = gr1->item(r, 0))
                it->setText(date1p->date().toString(QStringLiteral("dd.MM.yyyy")));
    });
    const QString dir = WorkDir::path();
    // Both dialogs start in the working directory as it was at construction; the save dialog
    // proposes the given file name inside it.
    oeffnenDialog = [this, dir] { return QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), dir, kFilter); };
    speichernDialog = [this, dir](const QString& vorschlag) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Speichern als"), dir + QLatin1Char('/') + vorschlag, kFilter);
    };
}

void TFo_Gangwerte::FormShow()
{
    // Disabled first, so a new table allows appending; dateiLaden enables it again when the loaded
    // last date is faulty.
    DatumsFormat->setEnabled(false);
    m_name = ganglinie::nameBereinigen(m_name);
    tabelleZeigen(ganglinie::neueTabelle(m_name, m_einheit));
    date1p->setDate(QDate::currentDate());
    // The default file comes from the cleaned name and today's date; if that file exists, it
    // replaces the empty table.
    m_datei = WorkDir::file(ganglinie::dateiname(m_name, QDate::currentDate()));
    if (QFileInfo::exists(m_datei))
        dateiLaden(m_datei);
    // A table just opened, whether new or loaded, counts as saved.
    m_gespeichert = true;
    // Warns once when the loaded file ended with a faulty date.
    datumsformatPruefen();
}

void TFo_Gangwerte::tabelleZeigen(const ganglinie::Tabelle& t)
{
    m_fuellen = true;
    // At least three columns, widened to the longest row; rows of 2, 3 and 5 cells give 5 columns,
    // and shorter rows get empty cells through value(c).
    int spalten = 3;
    for (const QStringList& z : t)
        spalten = std::max<int>(spalten, int(z.size()));
    // clear() deletes all items, so no item pointer survives a refill.
    gr1->clear();
    gr1->setRowCount(int(t.size()));
    gr1->setColumnCount(spalten);
    for (int r = 0; r < t.size(); ++r)
        for (int c = 0; c < spalten; ++c) {
            auto* it = new QTableWidgetItem(t[r].value(c));
            // Header rows are only enabled, neither editable nor selectable, and are painted in
            // the button colour.
            if (r < ganglinie::kKopfzeilen) {
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(palette().button());
            }
            gr1->setItem(r, c, it);
        }
    m_fuellen = false;
}

ganglinie::Tabelle TFo_Gangwerte::tabelle() const
{
    ganglinie::Tabelle t;
    for (int r = 0; r < gr1->rowCount(); ++r) {
        QStringList z;
        for (int c = 0; c < gr1->columnCount(); ++c)
            z.append(gr1->item(r, c) ? gr1->item(r, c)->text() : QString());
        // Trailing empty cells are dropped, but never below three columns: [a,b,c,"",""] becomes
        // [a,b,c], while [a,"",""] stays as it is.
        while (z.size() > 3 && z.back().isEmpty())
            z.removeLast();
        t.append(z);
    }
    return t;
}

bool TFo_Gangwerte::dateiLaden(const QString& pfad)
{
    // A failed load leaves the grid untouched and returns false.
    const auto t = ganglinie::laden(pfad, m_stand.prompt());
    if (!t)
        return false;
    tabelleZeigen(*t);
    const int letzte = gr1->rowCount() - 1;
    // The date picker follows the last row's date when its first cell parses; otherwise it keeps
    // its date.
    if (const auto d = ganglinie::datumLesen(t->back().value(0)))
        date1p->setDate(*d);
    DatumsFormat->setEnabled(ganglinie::letztesDatumFehlerhaft(*t));
    // Places the cursor in the value column of the last row, ready for Enter to append.
    gr1->setCurrentCell(letzte, 2);
    return true;
}

void TFo_Gangwerte::datumsformatPruefen()
{
    if (DatumsFormat->isEnabled())
        m_stand.prompt().message(kFormatHinweis);
}

void TFo_Gangwerte::zeileAnfuegen()
{
    // Nothing is appended while the date format still needs repair.
    if (DatumsFormat->isEnabled())
        return;
    ganglinie::Tabelle t = tabelle();
    QDate datum = date1p->date();
    // Appends after the current row on a copy of the grid; datum starts as the picker's date and
    // is set back into the picker afterwards, carrying whatever the call wrote into it.
    const auto neu = ganglinie::zeileAnfuegen(t, gr1->currentRow(), sp1->value(), datum);
    // A row without a readable time gives no next time; nothing is appended.
    if (!neu)
        return;
    date1p->setDate(datum);
    tabelleZeigen(t);
    // The cursor moves to the value column of the new row, whose index is *neu.
    gr1->setCurrentCell(*neu, 2);
    m_gespeichert = false;
}

bool TFo_Gangwerte::eventFilter(QObject* o, QEvent* e)
{
    if (o == gr1 && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // While the date format is faulty, keys neither mark the table changed nor append rows.
        if (!DatumsFormat->isEnabled()) {
            // Any key on the table, arrows included, counts as a change.
            m_gespeichert = false;
            // An Enter typed into a cell editor travels on to the table after the editor let it
            // pass; that one appends through the editor's hand-over, not here.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && QApplication::focusWidget() == gr1) {
                zeileAnfuegen();
                // Consumed, so the table does no handling of its own for this Enter.
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFo_Gangwerte::OeffnenClick()
{
    // At most two tries: a file that fails to load shows the message and opens the dialog once
    // more, while an empty choice ends at once.
    for (int versuch = 0; versuch < 2; ++versuch) {
        const QString p = oeffnenDialog ? oeffnenDialog() : QString();
        if (p.isEmpty())
            return;
        if (dateiLaden(p)) {
            // The file becomes the current one only after a successful load.
            m_datei = p;
            m_gespeichert = true;
            datumsformatPruefen();
            return;
        }
        m_stand.prompt().message(QStringLiteral("Parametername enthält ungültige Zeichen (/%$) !"));
    }
}

void TFo_Gangwerte::SpeichernAlsClick()
{
    // Only the file-name part of m_datei is proposed; the dialog places it in the working
    // directory.
    const QString p = speichernDialog ? speichernDialog(QFileInfo(m_datei).fileName()) : QString();
    if (p.isEmpty())
        return;
    // A failed save keeps the old file name and the unsaved state.
    if (!ganglinie::speichern(p, tabelle(), m_stand.prompt()))
        return;
    m_datei = p;
    m_gespeichert = true;
}

void TFo_Gangwerte::NameAendernClick()
{
    // Row 0, column 0 holds the parameter name.
    const QString alt = gr1->item(0, 0) ? gr1->item(0, 0)->text() : QString();
    const auto neu = m_stand.prompt().inputText(QStringLiteral("Name des Parameters ?"), alt, QStringLiteral("Text ändern"));
    if (!neu)
        return;
    // The cell keeps the text as typed, while the file name uses it trimmed.
    gr1->item(0, 0)->setText(*neu);
    // The name only proposes the file name; the save dialog decides where it goes.
    m_datei = QFileInfo(m_datei).absolutePath() + QLatin1Char('/') + ganglinie::dateiname(neu->trimmed(), QDate::currentDate());
    m_gespeichert = false;
}

void TFo_Gangwerte::BezeichnungAendernClick()
{
    // Row 1, column 2 holds the kind of measurement.
    const auto neu = m_stand.prompt().inputText(QStringLiteral("Art der Messung ?"), gr1->item(1, 2)->text(), QStringLiteral("Text ändern"));
    if (neu) {
        gr1->item(1, 2)->setText(*neu);
        m_gespeichert = false;
    }
}

void TFo_Gangwerte::EinheitAendernClick()
{
    // Row 2, column 2 holds the unit.
    const auto neu = m_stand.prompt().inputText(QStringLiteral("Einheit ?"), gr1->item(2, 2)->text(), QStringLiteral("Text ändern"));
    if (neu) {
        gr1->item(2, 2)->setText(*neu);
        m_gespeichert = false;
    }
}

void TFo_Gangwerte::DatumsformatAendernClick()
{
    // Repairs the dates on a copy and shows it, which unblocks appending; the table stays unsaved
    // so the operator can store it under a new name.
    ganglinie::Tabelle t = tabelle();
    ganglinie::datumsformatReparieren(t);
    tabelleZeigen(t);
    m_gespeichert = false;
    DatumsFormat->setEnabled(false);
    m_stand.prompt().message(QStringLiteral("Speichern Sie die Tabelle nun evtl. unter einem anderen Namen !"));
}

void TFo_Gangwerte::reject()
{
    // The question only comes with unsaved changes, and answering yes to "keep entering values"
    // keeps the dialog open.
    if (!m_gespeichert
        && m_stand.prompt().question(QStringLiteral("Evtl. Änderungen wurden noch nicht gesichert. Weiter Werte eingeben ?")))
        return;
    QDialog::reject();
}

TFo_Ganglinie::TFo_Ganglinie(Prompt& prompt, QWidget* parent)
    : ReportWindowBase(QStringLiteral("Ganglinie"), parent), m_prompt(prompt)
{
    setWindowTitle(QStringLiteral("Ganglinie"));
    // The file list and the series are read once, at construction.
    dateienLesen();
}

void TFo_Ganglinie::dateienLesen()
{
    QDir dir(WorkDir::path());
    // Both spellings of the extension are searched and sorted by name; removeDuplicates drops a
    // file matched by both patterns.
    m_dateien = dir.entryList({QStringLiteral("Ganglinie_*.txt"), QStringLiteral("Ganglinie_*.TXT")}, QDir::Files, QDir::Name);
    m_dateien.removeDuplicates();
    m_reihen.clear();
    QStringList lesbar;
    for (const QString& f : m_dateien)
        if (auto r = ganglinie::reiheLesen(dir.filePath(f), m_prompt)) {
            m_reihen.append(*r);
            lesbar.append(f);
        }
    // Only files whose series could be read are kept, so m_dateien and m_reihen stay
    // index-aligned.
    m_dateien = lesbar;
}

void TFo_Ganglinie::drawPage(PageCanvas& canvas, int page, bool)
{
    canvas.setCanvasFont(QStringLiteral("Arial"), 10);
    if (m_reihen.isEmpty()) {
        DC_Textausgabe(canvas, 100, -200, QStringLiteral("Keine Ganglinien-Dateien im Programmverzeichnis gefunden."), 45, false, 0, 0);
        return;
    }
    // Pages count from 1 and are clamped into range: with 3 series, page 0 shows the first and
    // page 7 the third.
    const int i = std::clamp(page, 1, int(m_reihen.size())) - 1;
    ganglinie::Ganglinie_Seite(canvas, m_reihen[i], m_dateien.value(i));
}

void Ganglinien_eingeben(Arbeitsstand& stand, int index, QWidget* parent)
{
    try {
        // Any exception from the catalogue lookup or the dialog ends in a single error message.
        const ParameterDef& d = stand.katalog().byIndex(index);
        TFo_Gangwerte w(stand, d.name, d.unit.trimmed(), parent);
        // Builds the table and loads today's file before the modal run.
        w.FormShow();
        w.exec();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Ganglinien eingeben"));
    }
}

void StartGanglinie(Arbeitsstand& stand, QWidget* parent)
{
    try {
        IniFile& ini = stand.tarologIni();
        const QString standard = WorkDir::file(kStandardProgramm);
        // Reads the configured path, defaulting to the program in the working directory, and
        // writes it back so the key exists afterwards.
        const QString pfad = ini.readString(QStringLiteral("Programm"), QStringLiteral("Ganglinie-Pfad"), standard);
        ini.writeString(QStringLiteral("Programm"), QStringLiteral("Ganglinie-Pfad"), pfad);
        // The Windows program does not exist here; its place is taken by the viewer of this program.
        if (pfad.isEmpty() || QFileInfo(pfad).fileName().compare(kStandardProgramm, Qt::CaseInsensitive) == 0) {
            // An empty path, or a file of that name in any folder and in any case, opens the
            // viewer modally.
            TFo_Ganglinie viewer(stand.prompt(), parent);
            viewer.setPrompt(&stand.prompt());
            viewer.exec();
            return;
        }
        // Any other path has to exist before it is started, in its own folder as the working
        // directory.
        if (!QFileInfo::exists(pfad)) {
            MeldungZeit(QStringLiteral("Programm %1 wurde nicht gefunden !").arg(pfad));
            return;
        }
        // Started directly, never through a shell: the path is the program and nothing else.
        if (!QProcess::startDetached(pfad, {}, QFileInfo(pfad).absolutePath()))
            MeldungInfo(QStringLiteral("Fehler bei StartGanglinie !"));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler bei StartGanglinie !"));
    }
}
