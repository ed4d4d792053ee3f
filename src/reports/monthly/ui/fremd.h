#pragma once
// "Fremdwasserberechnung": the dry-weather days with their minimum inflow, from which the
// operator picks the day the foreign-water share is computed from. Used by the monthly
// evaluation through its FremdAuswahl callback; Esc or closing keeps the old value.
#include "reports/monthly/monatsauswertung.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

class TFo_Fremd : public QDialog {
    Q_OBJECT
public:
    TFo_Fremd(const QList<FremdZeile>& zeilen, QWidget* parent = nullptr);

    // The chosen row after " Neuen Wert übernehmen", nullopt otherwise.
    std::optional<int> gewaehlt() const { return m_gewaehlt; }

    QTableWidget* Gr_Fremd = nullptr;
    QPushButton* btNeu = nullptr;
    QPushButton* btAlt = nullptr;

    // The callback for the evaluation: shows the dialog modally over parent.
    static FremdAuswahl auswahl(QWidget* parent);

private:
    std::optional<int> m_gewaehlt;
};
