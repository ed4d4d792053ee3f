/*
 * Builds the annual export dialog: a year spin box, a button that builds the report table into the
 * grid and a button that writes the grid to a spreadsheet file. The caller hands in a prepared
 * year. When another year is chosen in the spin box, BerichtErstellen prepares that year again and
 * drops the earlier statistics. The grid and m_summen come from the same report, so the statistics
 * the caller stores match the table shown. Saving reads the grid back, so it writes whatever the
 * last successful build left there.
 */
#include "reports/annual/ui/jahrexport.h"

#include "output/excel.h"
#include "reports/annual/jahresexport.h"
#include "output/ui/gridtable.h"
#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "reports/annual/jparm.h"
#include "serverlink/serverlink.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TFo_JahrExport::TFo_JahrExport(Arbeitsstand& stand, QWidget* parent) : QDialog(parent), m_stand(stand)
{
    setObjectName(QStringLiteral("Fo_JahrExport"));
    setWindowTitle(QStringLiteral(" Jahresberichts-Export"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Jahr :"), this));
    spJahr = new QSpinBox(this);
    spJahr->setObjectName(QStringLiteral("spJahr"));
    // The range bounds the year that the spin box can hand to the preparation and to the proposed
    // file name.
    spJahr->setRange(1900, 9999);
    row->addWidget(spJahr);
    BitBtn1 = new QPushButton(QStringLiteral("Bericht erstellen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bt_Export = new QPushButton(QStringLiteral("Tabelle als Excel-Datei speichern"), this);
    bt_Export->setObjectName(QStringLiteral("bt_Export"));
    auto* zurueck = new QPushButton(QStringLiteral("Zurück"), this);
    row->addWidget(BitBtn1);
    row->addWidget(bt_Export);
    row->addStretch();
    row->addWidget(zurueck);
    v->addLayout(row);
    // The table starts at 32 × 10 cells before any report is built, and its cells are read-only
    // because the grid only shows the computed report.
    Gr1 = new QTableWidget(32, 10, this);
    Gr1->setObjectName(QStringLiteral("Gr1"));
    Gr1->horizontalHeader()->setVisible(false);
    Gr1->verticalHeader()->setVisible(false);
    Gr1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(Gr1);
    resize(1000, 640);
    anBildschirmAnpassen(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFo_JahrExport::BerichtErstellen);
    connect(bt_Export, &QPushButton::clicked, this, &TFo_JahrExport::TabelleSpeichern);
    // "Zurück" only closes the dialog; the caller decides on storing from jahresstatistik() and
    // does not look at the dialog's result.
    connect(zurueck, &QPushButton::clicked, this, &QDialog::accept);
    // This is the default file chooser; the caller's replacement must follow the same rule, where
    // an empty string means cancelled and TabelleSpeichern then does nothing.
    dateiWaehlen = [this](const QString& proposal) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Tabelle als Excel-Datei speichern"), proposal,
                                            QStringLiteral("MS-Excel (*.XLS *.xls)"));
    };
}

// Setting the spin box to the prepared year lets a build with an unchanged year reuse this
// preparation instead of preparing again. m_summen is left as it is.
void TFo_JahrExport::setVorbereitung(int jahr, const jahresbericht::Vorbereitung& v)
{
    m_jahr = jahr;
    m_vorbereitung = v;
    spJahr->setValue(jahr);
}

void TFo_JahrExport::BerichtErstellen()
{
    try {
        Prompt& prompt = m_stand.prompt();
        const int jahr = spJahr->value();
        // Another year than the one prepared needs its own year file and records.
        if (jahr != m_jahr) {
            helpers::busyCursorOn();
            m_vorbereitung = jahresbericht::Jahresbericht_vorbereiten(m_stand, jahr, prompt, jahresbericht::ersetzenFragen(prompt));
            helpers::busyCursorOff();
            m_jahr = jahr;
            m_summen.reset();
        }
        // This also catches a failed preparation by the caller when the year is unchanged.
        if (!m_vorbereitung.jahresdateiOk) {
            prompt.message(QStringLiteral("Kein Jahresbericht möglich !"));
            return;
        }
        helpers::busyCursorOn();
        const jahresbericht::Bericht b = jahresbericht::berichtErstellen(m_stand, jahr, m_vorbereitung);
        helpers::busyCursorOff();
        // On failure the grid and m_summen keep what the previous build of the same year left in
        // them.
        if (b.fehlgeschlagen) {
            // A column list that could not be read has said so already.
            if (b.auswertung.fehlgeschlagen)
                prompt.message(QStringLiteral("Kein Jahresbericht möglich !"));
            return;
        }
        gridToTable(jahresexport::gridBauen(b.tabelle, JahresKopf::aus(m_stand)), *Gr1);
        Gr1->resizeColumnsToContents();
        // The statistics are set only after the grid was filled, so a successful build always
        // leaves both from one report.
        m_summen = b.auswertung.summen;
    } catch (...) {
        // This turns the busy cursor off in case the exception was thrown while it was on.
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! TFo_JahrExport.BitBtn1Click"));
    }
}

void TFo_JahrExport::TabelleSpeichern()
{
    try {
        // The export folder is created first so that the proposed file path points into a folder
        // that exists.
        QDir().mkpath(m_stand.exportverzeichnis());
        const QString file = dateiWaehlen(jahresexport::dateiname(m_stand.exportverzeichnis(), spJahr->value()));
        if (file.isEmpty())
            return;
        // The file receives the cells the grid shows and not the report data; a save before any
        // build writes the empty starting grid.
        Grid_nach_XLS(gridFromTable(*Gr1), file, m_stand.prompt());
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! TFo_JahrExport.bt_ExportClick"));
    }
}
