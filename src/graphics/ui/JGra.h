#pragma once
// "Jahresgrafik": the single-value graphic of one parameter (or up to seven) over a month or the
// whole year, with preview, printing, PDF and pictures.
#include "graphics/einzelgrafik.h"
#include "graphics/grafikdaten.h"
#include "output/ui/reportwindow.h"

#include <optional>

class Arbeitsstand;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;

class TFo_JGraf : public ReportWindowBase {
    Q_OBJECT
public:
    TFo_JGraf(Arbeitsstand& stand, QWidget* parent = nullptr);

    // The curves, the period (month 1 … 12 or 13 = "Alle") and whether the day view's "Messwerte"
    // page is shown (the weather key then gets its 1 … 7 scale). Loads at once.
    void vorbereiten(const QList<int>& kurven, int monat, int jahr, bool wetterSeite);
    // Fetches the data of the chosen month and redraws; false when nothing can be drawn.
    bool WertGrafik();

    // Writes the page as PNG or SVG (by the extension). Empty string or the German reason.
    QString bildSpeichern(const QString& path);
    void askBildSpeichern();

    // The general screen scale of the program; [Jahresgrafik] Skalierung applies when it is not 1.
    void setProgrammSkalierung(double s) { m_programmSkalierung = s; }
    int screenFontSize() const override;

    const std::optional<grafik::Daten>& daten() const { return m_daten; }
    einzelgrafik::Optionen optionen() const;
    // What the last drawing had to say (also logged once).
    QStringList meldungen() const { return m_meldungen; }

    QComboBox* CB_Monat = nullptr;
    QCheckBox* CB_Skal = nullptr;
    QCheckBox* CB_Line = nullptr;
    QSpinBox* spin_pkt = nullptr;
    QToolButton* btLegende = nullptr;
    QMenu* Pop1 = nullptr;
    QLabel* lbStatus = nullptr;

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    void buildFonts(int canvasFontSize, bool printing) override;

private:
    void neuZeichnen();
    void zeigeMeldungen(const QStringList& m);

    Arbeitsstand& m_stand;
    QList<int> m_kurven;
    int m_jahr = 2000;
    bool m_wetterSeite = true;
    double m_programmSkalierung = 1.0;
    std::optional<grafik::Daten> m_daten;
    QStringList m_meldungen;
};
