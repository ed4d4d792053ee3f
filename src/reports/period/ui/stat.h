#pragma once
// TFo_Stat: the period statistics on a paper-shaped preview, screen page by screen page
// (Bildzeilen rows), printed in portrait with Druckzeilen rows per page.
#include "output/ui/reportwindow.h"
#include "reports/period/statistik.h"

class Arbeitsstand;
class QComboBox;
class QPushButton;

class TFo_Stat : public ReportWindowBase {
    Q_OBJECT
public:
    // `ergebnis` is the evaluation of the chosen period; `anlagenZeile` the printed plant line.
    TFo_Stat(Arbeitsstand& stand, StatistikErgebnis ergebnis, const StatistikEinstellungen& einstellungen,
             const QString& anlagenZeile, QWidget* parent = nullptr);

    const StatistikErgebnis& ergebnis() const { return m_e; }
    // Rows of the screen page shown (1-based, inclusive).
    std::pair<int, int> bildzeilen() const;

    QComboBox* CB_Seite = nullptr;
    QPushButton* Bt_Ansicht = nullptr;
    QPushButton* Bt_Drucken = nullptr;
    QPushButton* Button1 = nullptr;

    // "Drucken": the current screen page's first row and Druckzeilen rows, portrait, on the
    // program's printer.
    void Bt_DruckenClick();
    // The same page on any paged device (the print dialog's printer).
    QString printCurrentPage(QPagedPaintDevice& device) override;
    // "Ganzer Bericht": the pages `tarolog-report statistik --pdf` writes (portrait, Druckzeilen
    // rows, "Seite p von n"); the current page: what "Drucken" prints.
    QString savePdf(const QString& path, bool wholeReport) override;
    // "Alle" in CB_Seite: every page after the question.
    void alleDrucken();
    void printAll() override { alleDrucken(); }
    void CB_SeiteChange(int item);

protected:
    void done(int result) override;
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    int pageCount() const override;
    int screenFontSize() const override { return m_einst.schriftgroesse; }
    int printPageCount() const override;

private:
    enum class Druck { Bildseiten, Aktuell, Alle };
    void drucken(Druck art, int seiten);

    Arbeitsstand& m_stand;
    StatistikErgebnis m_e;
    StatistikEinstellungen m_einst;
    QString m_anlagenZeile;
    Druck m_druck = Druck::Bildseiten;
    int m_druckErste = 1;
};
