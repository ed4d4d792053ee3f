/*
 * Collects the export options in a dialog and runs the export for the period fixed at
 * construction. optionen reads the widgets into an ExportOptionen, and rg_FormatClick ties the
 * missing-values box to the chosen format. btExportClick gathers the columns from the catalogue
 * and the export selection, writes through Export_schreiben into the export folder of the working
 * set, and closes the dialog.
 */
#include "export/ui/exp.h"

#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/meldungen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFo_Export::TFo_Export(Arbeitsstand& stand, QDate von, QDate bis, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_von(von), m_bis(bis)
{
    setObjectName(QStringLiteral("Fo_Export"));
    setWindowTitle(QStringLiteral("Export von Daten"));
    setModal(true);

    auto* erst = new QGroupBox(QStringLiteral(" Erste Zeile mit  "), this);
    auto* el = new QVBoxLayout(erst);
    rg_erstzeile[0] = new QRadioButton(QStringLiteral("Parameter-Namen"), erst);
    rg_erstzeile[1] = new QRadioButton(QStringLiteral("Parameter-Indizes"), erst);
    // Parameter numbers are the default heading.
    rg_erstzeile[1]->setChecked(true);
    el->addWidget(rg_erstzeile[0]);
    el->addWidget(rg_erstzeile[1]);

    cb_Datum = new QCheckBox(QStringLiteral("mit Datum in 1.Spalte"), this);
    cb999 = new QCheckBox(QStringLiteral("Fehlende Meßwerte "), this);
    auto* fehlend = new QHBoxLayout;
    fehlend->addWidget(cb999);
    fehlend->addWidget(new QLabel(QStringLiteral("auf  0.0 setzen"), this));
    fehlend->addStretch();

    auto* format = new QGroupBox(QStringLiteral(" Format "), this);
    auto* fl = new QVBoxLayout(format);
    auto* fg = new QButtonGroup(this);
    // The array position becomes the button id, and optionen and rg_FormatClick read the formats
    // by that same position: 0 text, 1 BIFF, 2 xlsx.
    const char* namen[3] = {"Textdatei", "MS-Excel", "Office Open XML (.xlsx)"};
    for (int i = 0; i < 3; ++i) {
        rg_Format[i] = new QRadioButton(QString::fromUtf8(namen[i]), format);
        fg->addButton(rg_Format[i], i);
        fl->addWidget(rg_Format[i]);
    }
    rg_Format[0]->setChecked(true);
    connect(fg, &QButtonGroup::idClicked, this, &TFo_Export::rg_FormatClick);

    btExport = new QPushButton(QStringLiteral("Exportieren"), this);
    btExport->setDefault(true);
    button2 = new QPushButton(QStringLiteral("Zurück"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btExport);
    buttons->addWidget(button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(erst);
    layout->addWidget(cb_Datum);
    layout->addLayout(fehlend);
    layout->addWidget(format);
    layout->addLayout(buttons);
    connect(btExport, &QPushButton::clicked, this, &TFo_Export::btExportClick);
    connect(button2, &QPushButton::clicked, this, &QDialog::reject);
}

ExportOptionen TFo_Export::optionen() const
{
    ExportOptionen o;
    o.parameterNamen = rg_erstzeile[0]->isChecked();
    o.mitDatum = cb_Datum->isChecked();
    o.fehlendNull = cb999->isChecked();
    // BIFF is checked first, then xlsx; anything else counts as text.
    o.format = rg_Format[1]->isChecked()   ? ExportFormat::Xls
               : rg_Format[2]->isChecked() ? ExportFormat::Xlsx
                                           : ExportFormat::Text;
    return o;
}

void TFo_Export::rg_FormatClick()
{
    // A BIFF file always holds missing values as 0; the text file and xlsx leave the choice.
    if (rg_Format[1]->isChecked()) {
        cb999->setChecked(true);
        cb999->setEnabled(false);
    } else if (rg_Format[0]->isChecked()) {
        cb999->setChecked(false);
        cb999->setEnabled(true);
    } else {
        cb999->setEnabled(true);
    }
}

void TFo_Export::btExportClick()
{
    try {
        helpers::busyCursorOn();
        const ExportOptionen o = optionen();
        const QList<int> spalten = exportSpalten(m_stand.katalog(), m_stand.auswahl());
        // A reader set from outside takes precedence; otherwise each day is read from the server.
        if (leser) {
            m_ergebnis = Export_schreiben(m_stand.exportverzeichnis(), m_von, m_bis, spalten, m_stand.katalog(), o,
                                          leser, m_stand.prompt());
        } else {
            m_ergebnis = Export_schreiben(m_stand.exportverzeichnis(), m_von, m_bis, spalten, m_stand.katalog(), o,
                                          linkTagLeser(m_stand.link()), m_stand.prompt());
        }
        helpers::busyCursorOff();
    } catch (...) {
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! btExportClick"));
    }
    // The dialog is accepted after failures too; the outcome stays in m_ergebnis and in the
    // messages.
    accept();
}
