/*
 * Shows one period's statistics result as a paged report window. The constructor builds the
 * toolbar (a page combo with pages 1 to 8 and "Alle", plus "Ansicht" and "Zurück") and copies the
 * settings' font sizes and row counts into the base report format. drawPage picks which rows of
 * m_e.zeilen to draw from the mode in m_druck, which is Bildseiten on screen; drucken and savePdf
 * switch it to Aktuell or Alle only for one print or PDF run and then set it back. Printing
 * switches the printer to portrait and restores landscape afterwards. savePdf writes either the
 * whole report through statistikPdf or only the page now on screen.
 */
#include "reports/period/ui/stat.h"

#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "reports/period/periodpdf.h"
#include "reports/period/statistikseite.h"
#include "output/pdfoutput.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPrinter>
#include <QPushButton>

TFo_Stat::TFo_Stat(Arbeitsstand& stand, StatistikErgebnis ergebnis, const StatistikEinstellungen& einstellungen,
                   const QString& anlagenZeile, QWidget* parent)
    : ReportWindowBase(QStringLiteral("Statistik"), parent), m_stand(stand), m_e(std::move(ergebnis)),
      m_einst(einstellungen), m_anlagenZeile(anlagenZeile)
{
    setObjectName(QStringLiteral("Fo_Stat"));
    // The same key is saved in done, so the window reopens where it was last closed.
    restoreFormPosition(this, QStringLiteral("Fo_Stat"));
    setPrompt(&stand.prompt());
    // The base class takes its screen and print font sizes and its screen and print row counts
    // from the statistics settings.
    ReportFormat f;
    f.schriftgroesse = m_einst.schriftgroesse;
    f.druckgroesse = m_einst.druckgroesse;
    f.bildzeilen = m_einst.bildzeilen;
    f.druckzeilen = m_einst.druckzeilen;
    setReportFormat(f);

    CB_Seite = new QComboBox(toolPanel());
    CB_Seite->setObjectName(QStringLiteral("CB_Seite"));
    // Items 0 to 7 stand for screen pages 1 to 8 and item 8 for "Alle"; CB_SeiteChange depends on
    // this order.
    for (int i = 1; i <= 8; ++i)
        CB_Seite->addItem(QString::number(i));
    CB_Seite->addItem(QStringLiteral("Alle"));
    Bt_Ansicht = new QPushButton(QStringLiteral("Ansicht"), toolPanel());
    // One "Drucken": the panel's own prints the page on screen (printCurrentPage below).
    Bt_Drucken = toolPanel()->findChild<QPushButton*>(QStringLiteral("btDrucken"));
    Button1 = new QPushButton(QStringLiteral("Zurück"), toolPanel());
    // Placed two positions before the end of the panel's row, ahead of the last two widgets
    // already there; if the panel's layout is not a box layout, the combo is not inserted into any
    // layout.
    if (auto* row = qobject_cast<QBoxLayout*>(toolPanel()->layout()))
        row->insertWidget(row->count() - 2, CB_Seite);
    addToolButton(Bt_Ansicht);
    addToolButton(Button1);
    closeButton()->hide(); // "Zurück" is this window's one close button
    connect(CB_Seite, &QComboBox::activated, this, &TFo_Stat::CB_SeiteChange);
    // Setting the page already shown again makes the preview redraw it.
    connect(Bt_Ansicht, &QPushButton::clicked, this, [this] { setCurrentPage(currentPage()); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
}

// Screen pages are the row count divided by Bildzeilen, rounded up, with Bildzeilen below 1
// counted as 1; no rows still give one page. Example: 17 rows at 8 per page give (17 + 7) / 8 = 3.
int TFo_Stat::pageCount() const
{
    const int r = std::max(m_einst.bildzeilen, 1);
    return std::max(1, int((m_e.zeilen.size() + r - 1) / r));
}

std::pair<int, int> TFo_Stat::bildzeilen() const
{
    return statistikBildseite(currentPage(), int(m_e.zeilen.size()), m_einst.bildzeilen);
}

// Item 8 prints every page after a question instead of changing the view; any other item shows
// page item + 1, e.g. item 2 shows page 3.
void TFo_Stat::CB_SeiteChange(int item)
{
    if (item == 8) {
        alleDrucken();
        return;
    }
    setCurrentPage(item + 1);
}

void TFo_Stat::drawPage(PageCanvas& canvas, int page, bool printing)
{
    try {
        // A stopped evaluation leaves the page empty.
        if (m_e.gestoppt)
            return;
        StatistikSeitenKopf kopf;
        kopf.drucken = printing;
        kopf.anlagenZeile = m_anlagenZeile;
        kopf.grenze = m_einst.summenGrenze;
        kopf.seite = page;
        int erste = 1, anzahl = 0;
        // On screen the rows of the screen page are drawn; when printing, the mode set by drucken
        // or savePdf decides.
        Druck art = printing ? m_druck : Druck::Bildseiten;
        // The panel's print of the page on screen overrides that mode: it starts at the first row
        // of the page shown, but prints Druckzeilen rows from there.
        if (printing && printingCurrentPage()) {
            art = Druck::Aktuell;
            m_druckErste = bildzeilen().first;
        }
        switch (art) {
        case Druck::Bildseiten: {
            const auto [a, b] = statistikBildseite(page, int(m_e.zeilen.size()), m_einst.bildzeilen);
            erste = a;
            // Turns the inclusive pair into a count, e.g. rows 9 to 16 give 8.
            anzahl = b - a + 1;
            break;
        }
        case Druck::Aktuell:
            erste = m_druckErste;
            anzahl = m_einst.druckzeilen;
            // The header carries the number of the screen page the rows came from.
            kopf.seite = currentPage();
            break;
        case Druck::Alle:
            // Printed page p starts at row (p - 1) * Druckzeilen + 1; with 40 rows per page, page
            // 3 starts at row 81.
            erste = (page - 1) * m_einst.druckzeilen + 1;
            anzahl = m_einst.druckzeilen;
            kopf.seiten = statistikDruckseiten(int(m_e.zeilen.size()), m_einst.druckzeilen);
            break;
        }
        const QString meldung = Statistik_anzeigen(canvas, m_e, m_stand.katalog(), erste, anzahl, kopf);
        // A message from drawing is shown only on screen; during printing it is dropped.
        if (!meldung.isEmpty() && !printing)
            MeldungInfo(meldung);
    } catch (...) {
        // Any exception while drawing ends the page where it stopped and is reported as this one
        // message.
        MeldungInfo(QStringLiteral("Fehler in Statistik_anzeigen !"));
    }
}

int TFo_Stat::printPageCount() const
{
    // At least one page, even when there are no rows.
    return std::max(1, statistikDruckseiten(int(m_e.zeilen.size()), m_einst.druckzeilen));
}

void TFo_Stat::drucken(Druck art, int seiten)
{
    QPrinter& pr = printer();
    pr.setPageOrientation(QPageLayout::Portrait);
    // drawPage reads m_druck for each page printPages draws; it is set back to Bildseiten right
    // after, so later screen redraws show screen pages again.
    m_druck = art;
    // Runs only for Druck::Alle, giving one message per page before the print job starts.
    for (int p = 1; p <= seiten && art == Druck::Alle; ++p)
        MeldungInfo(QStringLiteral("Seite %1 wird gedruckt.").arg(p));
    const QString err = printPages(pr, 1, seiten);
    m_druck = Druck::Bildseiten;
    // The other reports print in landscape.
    pr.setPageOrientation(QPageLayout::Landscape);
    // A print error is shown both as an info message and as a warning from the prompt.
    if (!err.isEmpty()) {
        MeldungInfo(err);
        m_stand.prompt().message(err, reportName(), Prompt::Icon::Warning);
    }
}

QString TFo_Stat::printCurrentPage(QPagedPaintDevice& device)
{
    if (m_e.zeilen.isEmpty())
        return QStringLiteral("Keine Werte für Statistik ausgewählt !");
    // The statistics are laid out for portrait paper.
    auto* pr = dynamic_cast<QPrinter*>(&device);
    // Only a QPrinter has its orientation switched; another paged device prints with the layout it
    // already has.
    if (pr)
        pr->setPageOrientation(QPageLayout::Portrait);
    const QString err = ReportWindowBase::printCurrentPage(device);
    if (pr)
        pr->setPageOrientation(QPageLayout::Landscape);
    return err;
}

QString TFo_Stat::savePdf(const QString& path, bool wholeReport)
{
    if (m_e.zeilen.isEmpty())
        return QStringLiteral("Keine Werte für Statistik ausgewählt !");
    // The whole report goes through statistikPdf with the settings and plant line; the rest of
    // this method handles the current page only.
    if (wholeReport)
        return statistikPdf(path, m_e, m_stand.katalog(), m_einst, m_anlagenZeile);
    PdfJob job;
    job.path = path;
    job.paper = kPortraitPaper;
    job.title = reportName();
    job.faceName = faceName();
    job.fontSize = m_einst.druckgroesse;
    // The same mode as the panel's print: one page from the first row on screen with Druckzeilen
    // rows, then back to Bildseiten.
    m_druck = Druck::Aktuell;
    m_druckErste = bildzeilen().first;
    // Writes exactly one page; the callback ignores its page index and draws the current screen
    // page.
    const QString err = writePdf(job, 1, 1, [this](PageCanvas& c, int) { drawPage(c, currentPage(), true); });
    m_druck = Druck::Bildseiten;
    return err;
}

void TFo_Stat::Bt_DruckenClick()
{
    if (m_e.zeilen.isEmpty()) {
        m_stand.prompt().message(QStringLiteral("Keine Werte für Statistik ausgewählt !"));
        return;
    }
    // Uses the program's printer rather than a print dialog.
    const QString err = printCurrentPage(printer());
    if (!err.isEmpty()) {
        MeldungInfo(err);
        m_stand.prompt().message(err, reportName(), Prompt::Icon::Warning);
    }
}

void TFo_Stat::alleDrucken()
{
    if (m_e.zeilen.isEmpty()) {
        m_stand.prompt().message(QStringLiteral("Keine Werte für Statistik ausgewählt !"));
        return;
    }
    // The number of printed pages is asked about and printed, so question and job agree.
    const int total = statistikDruckseiten(int(m_e.zeilen.size()), m_einst.druckzeilen);
    if (m_stand.prompt().question(QStringLiteral("Die gesamte Statistik wird jetzt gedruckt.\r\n%1 Seiten mit %2 "
                                                 "Werten/Seite ?")
                                      .arg(total)
                                      .arg(m_einst.druckzeilen)))
        drucken(Druck::Alle, total);
    // Whether or not the operator said yes, view and combo go back to page 1, so the combo no
    // longer shows "Alle".
    setCurrentPage(1);
    CB_Seite->setCurrentIndex(0);
}

void TFo_Stat::done(int result)
{
    saveFormPosition(this, QStringLiteral("Fo_Stat"));
    ReportWindowBase::done(result);
}
