#pragma once
// "Änderungsverlauf": who changed which value of a day, when and from where, as the data server
// recorded it. Opened from the day list's pop-up menu for the parameter under the cursor; a box
// widens the list to every value of the day.
#include "serverlink/serverlink.h"

#include <QDialog>
#include <vector>

class ParameterCatalogue;
class QCheckBox;
class QLabel;
class QTableWidget;
class TForm1;

class TFo_Aenderungsverlauf : public QDialog {
    Q_OBJECT
public:
    TFo_Aenderungsverlauf(const ParameterCatalogue& katalog, const QDate& tag, int index,
                          std::vector<ServerLink::VerlaufEintrag> eintraege, QWidget* parent = nullptr);

    QCheckBox* CB_GanzerTag = nullptr;
    QTableWidget* Liste = nullptr;
    QLabel* LB_Titel = nullptr;

    // A value as the list shows it: every digit stored, decimal comma; "leer" when missing.
    static QString wertText(double v);

private:
    void fuellen();

    const ParameterCatalogue& m_katalog;
    int m_index;
    std::vector<ServerLink::VerlaufEintrag> m_eintraege;
};

// The pop-up item's action: fetches the day's history for the current parameter and shows it,
// or says why it cannot.
void Aenderungsverlauf_zeigen(TForm1& w);
