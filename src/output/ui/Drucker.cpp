/*
 * Selects the printer used for reports. Drucker_anwenden applies a stored list index through a
 * chooser function, Drucker_beim_Start does so with the index kept in [Programm] of TAROLOG.INI,
 * and the modal dialog lets the user pick. When shown, the dialog fills its list from
 * druckerQuelle and preselects the stored index. On OK it writes Drucker and Druckername in one
 * batch and then applies the choice through druckerSetzen. Index -1 stands for the default
 * printer, and the dialog uses -2 when nothing usable was chosen.
 */
#include "output/ui/Drucker.h"

#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "output/ui/reportwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Programm");
const QString kSectionFault = QStringLiteral("Fehler ! Sektion \"[Programm] Drucker\" in TAROLOG.INI überprüfen.");
} // namespace

// Names follow availablePrinters; defaultEntry adds make and model after a comma for display and
// stays empty when there is no default printer.
Druckerliste Druckerliste::system()
{
    Druckerliste l;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        l.names << p.printerName();
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull()) {
        l.defaultName = def.printerName();
        l.defaultEntry = def.makeAndModel().isEmpty() ? def.printerName()
                                                      : def.printerName() + QLatin1Char(',') + def.makeAndModel();
    }
    return l;
}

// Works on the shared ReportWindowBase::printer(); an empty name selects the system default and
// always counts as success, a given name only when QPrinter kept it.
bool Drucker_setzen(const QString& name)
{
    QPrinter& p = ReportWindowBase::printer();
    const QString wanted = name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name;
    p.setPrinterName(wanted);
    return name.isEmpty() || p.printerName() == wanted;
}

// Indexes below -1 do nothing and -1 selects the default; an index past the list, or one the
// chooser rejects, shows the INI hint, falls back to the default and returns false.
bool Drucker_anwenden(int index, const Druckerliste& list, const std::function<bool(const QString&)>& choose,
                      Prompt& prompt)
{
    if (index < -1)
        return false;
    if (index == -1)
        return choose(QString());
    if (index < list.names.size() && choose(list.names.at(index)))
        return true;
    prompt.message(kSectionFault);
    choose(QString());
    return false;
}

// Only a stored index of 0 or more is applied, so a missing key leaves the printer untouched;
// exceptions are reported, not passed on.
void Drucker_beim_Start(const IniFile& tarolog, const Druckerliste& list, Prompt& prompt,
                        const std::function<bool(const QString&)>& choose)
{
    try {
        const int index = tarolog.readInteger(kSection, QStringLiteral("Drucker"), -1);
        if (index >= 0)
            Drucker_anwenden(index, list, choose, prompt);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Drucker_beim_Start"));
    }
}

TFo_Drucker::TFo_Drucker(IniFile& tarolog, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_ini(tarolog), m_prompt(prompt)
{
    setObjectName(QStringLiteral("TFo_Drucker"));
    setWindowTitle(QStringLiteral(" Drucker auswählen"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Standard :"), this));
    lbStandard = new QLabel(QStringLiteral("kein Drucker"), this);
    lbStandard->setObjectName(QStringLiteral("lbStandard"));
    top->addWidget(lbStandard, 1);
    lay->addLayout(top);
    lbDrucker = new QListWidget(this);
    lbDrucker->setObjectName(QStringLiteral("lbDrucker"));
    lay->addWidget(lbDrucker, 1);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    lay->addWidget(btOK, 0, Qt::AlignRight);
    // Rows outside the list, such as -1 while it is being cleared, leave the choice unchanged.
    connect(lbDrucker, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < lbDrucker->count()) {
            m_index = row;
            m_name = lbDrucker->item(row)->text();
        }
    });
    connect(btOK, &QPushButton::clicked, this, [this] { OKClick(); });
}

void TFo_Drucker::showEvent(QShowEvent* e)
{
    vorbereiten();
    QDialog::showEvent(e);
}

void TFo_Drucker::vorbereiten()
{
    try {
        const int stored = m_ini.readInteger(kSection, QStringLiteral("Drucker"), -1);
        m_index = -1;
        m_name.clear();
        lbStandard->setText(QStringLiteral("Kein Drucker angeschlossen"));
        m_list = druckerQuelle ? druckerQuelle() : Druckerliste{};
        // Signals stay blocked until the end of the try block, so filling and preselecting do not
        // reach the row handler, and m_index stays -1 until OK.
        const QSignalBlocker block(lbDrucker);
        lbDrucker->clear();
        lbDrucker->addItems(m_list.names);
        // This is also the case when druckerQuelle is unset; -2 then marks that no printer can be
        // chosen.
        if (m_list.names.isEmpty()) {
            m_prompt.message(QStringLiteral("Es ist kein Drucker vorhanden !"));
            m_index = -2;
            return;
        }
        // A stored index outside the list leaves no row selected, and OK then closes without
        // writing.
        if (stored >= 0 && stored < m_list.names.size())
            lbDrucker->setCurrentRow(stored);
        if (!m_list.defaultEntry.isEmpty())
            lbStandard->setText(m_list.defaultEntry);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! TFo_Drucker.FormShow"));
    }
}

void TFo_Drucker::OKClick()
{
    try {
        const QListWidgetItem* item = lbDrucker->currentItem();
        if (!item || m_list.names.isEmpty()) {
            accept();
            return;
        }
        m_index = lbDrucker->row(item);
        m_name = item->text();
        // A name containing "Fax" or "FAX" is refused: m_index becomes -2 and nothing is written
        // or applied.
        if (m_name.contains(QLatin1String("Fax")) || m_name.contains(QLatin1String("FAX"))) {
            m_prompt.message(QStringLiteral("Das Fax ist als Drucker nicht zugelassen !"));
            m_index = -2;
            accept();
            return;
        }
        {
            // The inner braces end the batch before the printer is applied.
            IniBatch batch(m_ini);
            m_ini.writeInteger(kSection, QStringLiteral("Drucker"), m_index);
            m_ini.writeString(kSection, QStringLiteral("Druckername"), m_name);
        }
        Drucker_anwenden(m_index, m_list, druckerSetzen, m_prompt);
        accept();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! TFo_Drucker.OKClick"));
        accept();
    }
}
