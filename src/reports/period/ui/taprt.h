#pragma once
// TFo_TaPrt: the daily protocol of the day the main window shows; screen pages of Bildspalten
// columns with Bildzeilen lines, printed in landscape with Druckspalten columns of Druckzeilen.
#include "output/ui/reportwindow.h"
#include "reports/period/tagesprotokoll.h"

class Arbeitsstand;
class QPushButton;

class TFo_TaPrt : public ReportWindowBase {
    Q_OBJECT
public:
    TFo_TaPrt(Arbeitsstand& stand, const DayRecord& tag, QDate datum, const QString& anlagenZeile,
              QWidget* parent = nullptr);

    const QList<StatZeile>& eintraege() const { return m_items; }
    // The day the protocol shows.
    const DayRecord& tag() const { return m_tag; }
    int druckseiten() const { return int(m_druckSeiten.size()); }

    QPushButton* SpeedButton1 = nullptr; // "<"
    QPushButton* SpeedButton2 = nullptr; // ">"
    QPushButton* Bt_Drucken = nullptr;   // "Tagesprotokoll drucken"
    QPushButton* Button1 = nullptr;      // "Zurück"

    // Every printed page as one job, landscape; page 1 is shown again afterwards.
    void Bt_DruckenClick();
    // The whole protocol in the printer's columns is what "Tagesprotokoll drucken" prints.
    void printAll() override { Bt_DruckenClick(); }

protected:
    void done(int result) override;
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    int pageCount() const override { return std::max(1, int(m_bildSeiten.size())); }
    int screenFontSize() const override { return m_einst.bildschriftgroesse(); }

private:
    bool keineParameter();

    Arbeitsstand& m_stand;
    DayRecord m_tag;
    QDate m_datum;
    QString m_anlagenZeile;
    TagesprotokollEinstellungen m_einst;
    QList<StatZeile> m_items;
    QList<TpSeite> m_bildSeiten;
    QList<TpSeite> m_druckSeiten;
    bool m_druckModus = false;
};
