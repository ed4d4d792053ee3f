#pragma once
// The annual report window "Jahresbericht für {year}": the landscape page of the annual report
// on screen (Bildspalten columns per page), printed and saved as PDF (Druckspalten per page).
// The evaluation runs when the window is prepared; the caller stores the year afterwards.
#include "output/ui/reportwindow.h"
#include "reports/annual/jahresseite.h"

class Arbeitsstand;
class QPushButton;

class TFo_PRT4 : public ReportWindowBase {
    Q_OBJECT
public:
    explicit TFo_PRT4(Arbeitsstand& stand, QWidget* parent = nullptr);

    // Reads the column list and runs the evaluation of the year from the prepared files. False
    // when it failed; the window then stays empty.
    bool vorbereiten(int jahr, const jahresbericht::Vorbereitung& v);

    const JahresAuswertung& auswertung() const { return m_auswertung; }
    const JahresTabelle& tabelle() const { return m_tabelle; }
    bool ausgewertet() const { return m_ok; }
    const JahresFormat& format() const { return m_format; }
    // Screen pages (Bildspalten columns each) and printed pages (Druckspalten).
    int pageCount() const override;
    int printPageCount() const override;

public slots:
    // "Gesamtausdruck": every page on the current printer after the question.
    void Gesamtausdruck();
    void printAll() override { Gesamtausdruck(); }

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    void done(int result) override;
    void buildFonts(int canvasFontSize, bool printing) override;
    // The sheet is the paper page scaled: the printer's font size keeps the paper's proportions.
    int screenFontSize() const override { return std::max(1, m_format.druckgroesse); }

private:
    Arbeitsstand& m_stand;
    JahresFormat m_format;
    JahresAuswertung m_auswertung;
    JahresTabelle m_tabelle;
    JahresKopf m_kopf;
    bool m_ok = false;
};
