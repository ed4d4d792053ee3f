#pragma once
// "Monatsberichte erstellen": one chosen month evaluated without a report; its figures go into
// the internal variables, the year table (one column per month) and the text log. The table can
// be saved and read as a tab-separated file, so a year is assembled month by month.
#include "reports/monthly/monatstabelle.h"

#include <QDialog>

class Arbeitsstand;
class QComboBox;
class QSpinBox;
class QTableWidget;
class QTextEdit;

class TFo_Monatsberichte : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Monatsberichte(Arbeitsstand& stand, QWidget* parent = nullptr);

    void setMonat(int month, int year);
    // "Monatsbericht erstellen". False when the month could not be evaluated.
    bool erstellen();
    bool tabelleSpeichern(const QString& path);
    bool tabelleLesen(const QString& path);
    bool textSpeichern(const QString& path);

    // Said once per window when no internal variable has a name: the table would stay empty.
    static inline const QString kOhneVariablen =
        QStringLiteral("Es sind keine internen Variablen benannt, die Tabelle bleibt deshalb leer.\r\nSie werden unter "
                       "„Einstellungen / KA-Parameter / Interne variable Parameter“ festgelegt.");

    QTableWidget* grid() const { return Gr1; }
    QTextEdit* log() const { return M1; }

private:
    void zeigeTabelle();
    void tabelleAusGrid();

    Arbeitsstand& m_stand;
    Monatstabelle m_tabelle;
    QSpinBox* StartJahr = nullptr;
    QComboBox* StartMonat = nullptr;
    QTableWidget* Gr1 = nullptr;
    QTextEdit* M1 = nullptr;
    bool m_ohneVariablenGesagt = false;
};
