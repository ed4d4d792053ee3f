#pragma once
// "Startdatum eingeben": one start date and, for blank daily forms, a number of days.
#include "model/helpers.h"

#include <QDialog>

class DatePanel;
class QPushButton;
class QSpinBox;
class QWidget;

class TFo_SDat : public QDialog {
    Q_OBJECT
public:
    explicit TFo_SDat(QWidget* parent = nullptr);

    void setLogbookRange(QDate first, QDate last);
    void setWorkingDate(QDate date) { m_working = date; }
    // The caller shows the print panel when it needs the number of days; every close hides it.
    void showPrintPanel(bool on);

    bool cancelled() const { return m_cancel; }
    int days() const;
    // Start = the chosen date; end = start + days − 1, across a month end (days 0 = one day).
    const Zeitraum& zeitraum() const { return m_result; }

    DatePanel* panelVom = nullptr;
    QWidget* pDrucke = nullptr;
    QSpinBox* spTage = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btAbbruch = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void refresh();

    PeriodChooser m_chooser;
    QDate m_working;
    Zeitraum m_result;
    bool m_cancel = false;
    bool m_printPanel = false;
};
