#pragma once
// The online self-monitoring window: the year's table, the binding of rows to internal
// variables, inserting a month from its stored result, saving on the server, the upload file
// and the spreadsheet copy.
#include "regulatory/eigenueberwachung.h"

#include <QDialog>

class Arbeitsstand;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFo_Eigenueberwachung : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Eigenueberwachung(Arbeitsstand& stand, QWidget* parent = nullptr);

    void btEinfuegenClick();
    bool speichern();
    void neueDatei();
    void alsExcel();
    void zumHochladen();
    void dateiOeffnen();
    const EigenTabelle& tabelle() const { return m_t; }

protected:
    void reject() override;

private:
    void jahrLaden(int jahr);
    void jahrGewechselt(int jahr);
    void anzeigen();
    void ausAnzeige();
    void erlaubenGeaendert();

    Arbeitsstand& m_stand;
    eigenueb::Dateinamen m_namen;
    EigenTabelle m_t;
    int m_jahr = 0;
    bool m_laedt = false;
    QSpinBox* spJahr;
    QComboBox* cbMonat;
    QCheckBox *cb1, *cbManu, *cbErlauben;
    QPushButton *btEinfuegen, *btBindung_aufheben;
    QTableWidget *Gr1, *grIntVar;
};

void eigenueberwachungZeigen(Arbeitsstand& stand, QWidget* parent);
