/*
 * Asks for one start date through a DatePanel backed by a PeriodChooser on its "Von" side,
 * optionally with a day count. Each panel signal updates the chooser, and refresh writes the
 * chooser's date back into the panel. Every way of closing passes through done, which builds the
 * Zeitraum from the chosen date and spTage and hides the print panel again.
 */
#include "model/ui/sdat.h"
#include "model/ui/datepanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The chooser has null bounds until setLogbookRange is called; the working date defaults to today.
TFo_SDat::TFo_SDat(QWidget* parent) : QDialog(parent), m_chooser(QDate(), QDate()), m_working(QDate::currentDate())
{
    setObjectName(QStringLiteral("Fo_SDat"));
    setWindowTitle(QStringLiteral("Startdatum eingeben"));
    setModal(true);
    panelVom = new DatePanel(QStringLiteral("Vom :"), this);

    pDrucke = new QWidget(this);
    pDrucke->setObjectName(QStringLiteral("pDrucke"));
    spTage = new QSpinBox(pDrucke);
    spTage->setObjectName(QStringLiteral("spTage"));
    // The day count ranges from 0 to 31 and starts at 1.
    spTage->setRange(0, 31);
    spTage->setValue(1);
    auto* pl = new QHBoxLayout(pDrucke);
    pl->addWidget(new QLabel(QStringLiteral("Drucke für"), pDrucke));
    pl->addWidget(spTage);
    pl->addWidget(new QLabel(QStringLiteral("Tag(e)"), pDrucke));
    pl->addStretch();
    pDrucke->hide();

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    btOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btAbbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panelVom);
    layout->addWidget(pDrucke);
    layout->addLayout(buttons);

    connect(panelVom, &DatePanel::yearChanged, this, [this](int y) { m_chooser.setYear(PeriodChooser::Von, y); refresh(); });
    connect(panelVom, &DatePanel::monthChanged, this, [this](int m) { m_chooser.setMonth(PeriodChooser::Von, m); refresh(); });
    connect(panelVom, &DatePanel::dayChanged, this, [this](QDate d) { m_chooser.setDay(PeriodChooser::Von, d); refresh(); });
    connect(btOk, &QPushButton::clicked, this, [this] {
        m_cancel = false;
        accept();
    });
    // Abbruch sets the days to 0 before closing, so done computes its Zeitraum with 0 days;
    // cancelled() tells the caller to ignore it.
    connect(btAbbruch, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        spTage->setValue(0);
        reject();
    });
}

// Replaces the chooser with one bounded by the logbook dates; showEvent then places the working
// date in it.
void TFo_SDat::setLogbookRange(QDate first, QDate last) { m_chooser = PeriodChooser(first, last); }

void TFo_SDat::showPrintPanel(bool on)
{
    m_printPanel = on;
    pDrucke->setVisible(on);
}

int TFo_SDat::days() const { return spTage->value(); }

void TFo_SDat::showEvent(QShowEvent* e)
{
    // The working date is placed in the chooser on every show, so a date picked during an earlier
    // show is not kept.
    m_chooser.setYear(PeriodChooser::Von, m_working.year());
    m_chooser.setDay(PeriodChooser::Von, m_working);
    m_cancel = false;
    pDrucke->setVisible(m_printPanel);
    refresh();
    QDialog::showEvent(e);
}

void TFo_SDat::refresh() { panelVom->setDate(m_chooser.date(PeriodChooser::Von)); }

void TFo_SDat::done(int r)
{
    // done clears m_printPanel, so the caller must call showPrintPanel(true) again before each
    // show that needs the day count.
    showPrintPanel(false);
    m_result = startDatePeriod(m_chooser.date(PeriodChooser::Von), spTage->value());
    QDialog::done(r);
}
