#pragma once
// The monthly report window: evaluates the month of the working day, shows the overview and the
// detail pages of the parameters selected for reports, prints a page or the whole report, saves
// it as PDF; after it closes, a new result may be stored on the server.
//
//   Monatsbericht_oeffnen(stand, mainWindow);   // fetch, evaluate, show, store question
#include "output/ui/reportwindow.h"
#include "reports/monthly/monatsauswertung.h"
#include "reports/monthly/monatsseiten.h"

class Arbeitsstand;
#include <QPrinter>

class QComboBox;
class QPushButton;

class TFo_MoPrt : public ReportWindowBase {
    Q_OBJECT
public:
    TFo_MoPrt(Arbeitsstand& stand, int month, int year, QWidget* parent = nullptr);

    // Runs the evaluation (pump evaluation for a pumping station) and fills the page combo box.
    // The caller has fetched the month file and the stored results.
    void auswerten();

    const MonatsAuswertung& auswertung() const { return m_a; }
    const MonatsSeiten& seiten() const { return m_s; }
    const MonatsFormat& format() const { return m_f; }
    bool pumpstation() const { return m_pumpe; }
    // Screen page: 0 = overview, 1 … p detail pages.
    int seite() const { return m_seite; }
    int bildseiten() const { return seitenAnzahl(int(m_s.auswahl.size()), m_f.bildspalten); }
    DetailModus modus() const { return m_modus; }
    QComboBox* seitenwahl() const { return CB_Gruppe; }

    // The tool panel's actions.
    void CB_GruppeChange(int item);
    void vorherigeSeite();
    void naechsteSeite();
    void statistik();
    void einzelwerte();
    void ansicht();
    // "Alles drucken": selects "Alle" — after the question, every printed page on the printer.
    void allesDrucken();
    void printAll() override { allesDrucken(); }

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;
    int pageCount() const override { return std::max(1, gedruckteSeiten(m_s, m_f, m_pumpe)); }
    int screenFontSize() const override;
    bool printerBusy() const override;
    void keyPressEvent(QKeyEvent* e) override;
    // Every way of closing keeps the window's place for the next opening.
    void done(int result) override;

private:
    void zeigeSeite(int k);
    bool keineParameter();
    // A stored result shown again has no day values: every way to a detail page is refused.
    bool nurUebersicht();
    // The page box shows the page on screen.
    void zeigeSeitenEintrag();

    Arbeitsstand& m_stand;
    int m_month, m_year;
    MonatsAuswertung m_a;
    MonatsSeiten m_s;
    MonatsFormat m_f;
    QStringList m_log;
    bool m_pumpe = false;
    bool m_ausgewertet = false;
    int m_seite = 0;
    DetailModus m_modus = DetailModus::Einzelwerte;
    QComboBox* CB_Gruppe = nullptr;
    QPushButton* bt_Ansicht = nullptr;
    QPushButton* m_alles = nullptr;
    bool m_drucken = false;
};

// Opening from the main window ("Monatsbericht" button, menu "Einzelner Monat"): month of the
// working day, month file, additional parameters, stored results, the window, and after it
// closes the question "Neuen Monatsbericht speichern ?". showWindow runs the window (exec by
// default; tests close it themselves). False when nothing opened.
bool Monatsbericht_oeffnen(Arbeitsstand& stand, QWidget* parent,
                           const std::function<void(TFo_MoPrt&)>& showWindow = {});
