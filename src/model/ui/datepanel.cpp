/*
 * Builds a group box with a year spin box, a month combo box and a calendar, and turns user
 * changes in them into yearChanged, monthChanged and dayChanged for the owner. The owner answers
 * with setDate, which writes the date into all three controls with their signals blocked, so
 * showing a date never comes back as a change. m_date keeps the date last shown, and the
 * selectionChanged handler uses it to skip selections that only repeat it.
 */
#include "model/ui/datepanel.h"
#include "model/helpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

DatePanel::DatePanel(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    spJahr = new QSpinBox(this);
    spJahr->setObjectName(QStringLiteral("spJahr"));
    spJahr->setRange(1990, 2050);
    // Without keyboard tracking a typed year is reported once, when editing ends, and not for each
    // digit. The owner therefore never clamps a partial year such as 2 while 2024 is being typed.
    spJahr->setKeyboardTracking(false);
    CB_Monat = new QComboBox(this);
    CB_Monat->setObjectName(QStringLiteral("CB_Monat"));
    for (int m = 1; m <= 12; ++m)
        CB_Monat->addItem(helpers::monthName(m));
    Kalender = new QCalendarWidget(this);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    Kalender->setLocale(QLocale(QLocale::German, QLocale::Germany));
    Kalender->setFirstDayOfWeek(Qt::Monday);
    Kalender->setToolTip(QStringLiteral("Wählen Sie hier das Datum des Datensatzes"));
    // The navigation bar is hidden, so year and month can only be changed through the spin box and
    // the combo box.
    Kalender->setNavigationBarVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(spJahr);
    top->addWidget(CB_Monat, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Kalender);

    connect(spJahr, &QSpinBox::valueChanged, this, [this](int y) { emit yearChanged(y); });
    // Index 0 is January, so the month is reported 1-based, e.g. index 2 gives 3. A negative
    // index, meaning no current item, is not reported.
    connect(CB_Monat, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            emit monthChanged(i + 1);
    });
    connect(Kalender, &QCalendarWidget::clicked, this, [this](QDate d) { emit dayChanged(d); });
    connect(Kalender, &QCalendarWidget::activated, this, [this](QDate d) { emit dayChanged(d); });
    // Keyboard moves in the calendar also change the selection; a selection equal to the date
    // already shown is not reported again.
    connect(Kalender, &QCalendarWidget::selectionChanged, this, [this] {
        if (Kalender->selectedDate() != m_date)
            emit dayChanged(Kalender->selectedDate());
    });
}

void DatePanel::setDate(QDate date)
{
    m_date = date;
    // Without these blockers every setValue and setCurrentIndex below would emit again and call
    // the owner's handlers from inside its own refresh.
    const QSignalBlocker b1(spJahr), b2(CB_Monat), b3(Kalender);
    spJahr->setValue(date.year());
    CB_Monat->setCurrentIndex(date.month() - 1);
    // The month page is set explicitly because the hidden navigation bar leaves no other way to
    // follow the year and month.
    Kalender->setCurrentPage(date.year(), date.month());
    Kalender->setSelectedDate(date);
}
