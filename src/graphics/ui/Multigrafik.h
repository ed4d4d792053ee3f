#pragma once
// "   Grafik": the multi graphic of up to seven parameters as stacked bands, with its menu for the
// period, the scales and the cumulative frequency; preview, landscape printing, PDF and pictures.
#include "graphics/multigrafik.h"
#include "graphics/ui/Summhauf.h"
#include "output/ui/reportwindow.h"

#include <QPointer>

class Arbeitsstand;
class QAction;
class QMenu;
class TFo_Summenhauf;

class TFo_Multigrafik : public ReportWindowBase {
    Q_OBJECT
public:
    TFo_Multigrafik(Arbeitsstand& stand, QWidget* parent = nullptr);
    ~TFo_Multigrafik() override;

    // The curves, the plant text of the foot line and the period to open on (month 1 … 12 of the
    // year). Builds the month menu and loads.
    void vorbereiten(const QList<int>& kurven, const QString& anlage, int monat, int jahr);
    // Grafik_Laden: month 1 … 12 or 13 = the year. False when loading failed.
    bool Grafik_Laden(int monat);
    // Cumulative-frequency mode with the window of the tables (not modal).
    void SumHauf1Click();

    // Menu handlers (also driven by tests).
    void ySkalaAbstandClick();
    void StufenClick();
    void ObereGrenzeClick();
    void UntereGrenzeClick();
    void SchrittweiteClick();
    void StandardClick();

    QString bildSpeichern(const QString& path);
    void askBildSpeichern();

    const multigrafik::Bild& bild() const { return m_bild; }
    const multigrafik::Skalenzustand& skala() const { return m_skala; }
    bool ladenFehlgeschlagen() const { return m_fehlgeschlagen; }
    TFo_Summenhauf* summenFenster() const { return m_summen; }
    int screenFontSize() const override { return 5; }

    QMenu* Monat1 = nullptr;
    QAction* SumHauf1 = nullptr;
    QAction* Stufen1 = nullptr;
    QAction* ObereGrenze1 = nullptr;

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    void buildFonts(int canvasFontSize, bool printing) override;
    void done(int result) override;

private:
    void neuZeichnen();
    void captionsAktualisieren();

    Arbeitsstand& m_stand;
    QList<int> m_kurven;
    int m_jahr = 2000;
    multigrafik::Bild m_bild;
    multigrafik::Skalenzustand m_skala;
    bool m_fehlgeschlagen = true;
    QPointer<TFo_Summenhauf> m_summen;
};
