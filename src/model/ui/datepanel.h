#pragma once
// One date panel of the period dialogs: year, month and a day calendar that always show the same
// date. The owner decides what a change means (clamping) and shows the result with setDate().
#include <QDate>
#include <QGroupBox>

class QCalendarWidget;
class QComboBox;
class QSpinBox;

class DatePanel : public QGroupBox {
    Q_OBJECT
public:
    DatePanel(const QString& title, QWidget* parent = nullptr);
    // Shows the date in all three controls without reporting a change.
    void setDate(QDate date);
    QDate date() const { return m_date; }

    QSpinBox* spJahr = nullptr;
    QComboBox* CB_Monat = nullptr;
    QCalendarWidget* Kalender = nullptr;

signals:
    void yearChanged(int year);
    void monthChanged(int month);
    void dayChanged(QDate date);

private:
    QDate m_date;
};
