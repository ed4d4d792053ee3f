/*
 * Shows the daily protocol of one day as a paged report window. The constructor reads the protocol
 * settings from the ini file, takes the catalogue entries for the current selection marks as
 * m_items and splits them twice into pages: once by the screen's rows and columns, once by the
 * printer's. drawPage draws from the screen pages unless m_druckModus is set, which
 * Bt_DruckenClick does only around its own print job, so the base class's generic print and PDF
 * commands print the screen layout. Paging and printing both do nothing but show a notice when no
 * parameters are selected.
 */
#include "reports/period/ui/taprt.h"

#include "session/arbeitsstand.h"
#include "session/auswahl.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"

#include <QPrinter>
#include <QPushButton>

TFo_TaPrt::TFo_TaPrt(Arbeitsstand& stand, const DayRecord& tag, QDate datum, const QString& anlagenZeile,
                     QWidget* parent)
    : ReportWindowBase(QStringLiteral("Tagesprotokoll"), parent), m_stand(stand), m_tag(tag), m_datum(datum),
      m_anlagenZeile(anlagenZeile)
{
    setObjectName(QStringLiteral("Fo_TaPrt"));
    restoreFormPosition(this, QStringLiteral("Fo_TaPrt"));
    setPrompt(&stand.prompt());
    bool falsch = false;
    // A wrong scaling in the ini is reported once here; the window still opens with the settings
    // read returned.
    m_einst = TagesprotokollEinstellungen::read(stand.tarologIni(), &falsch);
    if (falsch)
        stand.prompt().message(QStringLiteral("Skalierung falsch !"));
    ReportFormat f;
    f.schriftgroesse = m_einst.schriftgroesse;
    f.druckgroesse = m_einst.druckgroesse;
    setReportFormat(f);
    // These entries drive both page splits below; an empty list means no parameters are selected.
    m_items = Statistik_Anzahl(stand.katalog(), stand.auswahl().marks);
    // Each TpSeite is one page's share of the entries, for the given lines and columns.
    m_bildSeiten = tagesprotokollSeiten(m_items, m_einst.bildzeilen, m_einst.bildspalten);
    m_druckSeiten = tagesprotokollSeiten(m_items, m_einst.druckzeilen, m_einst.druckspalten);

    // Speed buttons: the arrow on the button, the name in the tooltip, so the panel fits 1024 px.
    SpeedButton1 = new QPushButton(QStringLiteral("<"), toolPanel());
    SpeedButton1->setToolTip(QStringLiteral("Vorheriges Blatt"));
    SpeedButton2 = new QPushButton(QStringLiteral(">"), toolPanel());
    SpeedButton2->setToolTip(QStringLiteral("Nächstes Blatt"));
    for (QPushButton* b : {SpeedButton1, SpeedButton2})
        b->setFixedWidth(40);
    Bt_Drucken = new QPushButton(QStringLiteral("Tagesprotokoll drucken"), toolPanel());
    Bt_Drucken->setObjectName(QStringLiteral("Bt_Drucken"));
    Button1 = new QPushButton(QStringLiteral("Zurück"), toolPanel());
    for (QPushButton* b : {SpeedButton1, SpeedButton2, Bt_Drucken, Button1})
        addToolButton(b);
    closeButton()->hide(); // "Zurück" is this window's one close button
    setOwnPaging(true, true); // its speed buttons page; the panel's own would be a second pair
    // With no parameters selected, paging only shows the notice.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        if (!keineParameter())
            previousPage();
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        if (!keineParameter())
            nextPage();
    });
    connect(Bt_Drucken, &QPushButton::clicked, this, &TFo_TaPrt::Bt_DruckenClick);
    // Shows the notice when nothing is selected, but closes in either case.
    connect(Button1, &QPushButton::clicked, this, [this] {
        keineParameter();
        close();
    });
}

// Returns true, after telling the operator, when no parameters are selected; callers use it as a
// guard.
bool TFo_TaPrt::keineParameter()
{
    if (!m_items.isEmpty())
        return false;
    m_stand.prompt().message(QStringLiteral("Sie haben keine Parameter ausgewählt !"));
    return true;
}

void TFo_TaPrt::drawPage(PageCanvas& canvas, int page, bool printing)
{
    try {
        // Printing through the window's own button lays out the printer's columns; the generic
        // print and PDF commands print what the preview shows.
        const QList<TpSeite>& seiten = (printing && m_druckModus) ? m_druckSeiten : m_bildSeiten;
        // No pages means nothing is drawn and nothing is reported.
        if (seiten.isEmpty())
            return;
        // Pages are numbered from 1; a number outside the list gets a notice instead of a drawing.
        if (page < 1 || page > seiten.size()) {
            MeldungInfo(QStringLiteral("Tagesprotokoll : Keine weiteren Werte vorhanden !"));
            return;
        }
        TpKopf kopf;
        kopf.drucken = printing;
        kopf.anlagenZeile = m_anlagenZeile;
        kopf.seite = page;
        // The page total belongs to whichever split is being drawn, so a printed header counts
        // printed pages.
        kopf.seiten = int(seiten.size());
        kopf.skalierung = m_einst.skalierung;
        kopf.bildspalten = m_einst.bildspalten;
        // The screen column count always goes in; spalten is the count this page was laid out
        // with.
        kopf.spalten = (printing && m_druckModus) ? m_einst.druckspalten : m_einst.bildspalten;
        Tagesprotokoll_zeichnen(canvas, seiten[page - 1], m_items, m_stand.katalog(), m_tag, m_datum, kopf);
    } catch (...) {
        // Any exception while drawing is reported with the page number.
        MeldungInfo(QStringLiteral("Fehler ! Tagesprotokoll Seite %1").arg(page));
    }
}

void TFo_TaPrt::Bt_DruckenClick()
{
    if (keineParameter())
        return;
    QPrinter& pr = printer();
    pr.setPageOrientation(QPageLayout::Landscape);
    // One message per printed page is shown before the job starts.
    for (int p = 1; p <= m_druckSeiten.size(); ++p)
        MeldungInfo(QStringLiteral("Seite %1 wird gedruckt.").arg(p));
    // The flag makes drawPage use the printer's pages only for this job; it is cleared right
    // after, so the preview is unaffected.
    m_druckModus = true;
    const QString err = printPages(pr, 1, int(m_druckSeiten.size()));
    m_druckModus = false;
    if (!err.isEmpty()) {
        MeldungInfo(err);
        m_stand.prompt().message(err, reportName(), Prompt::Icon::Warning);
    }
    // After the job, page 1 is shown again, whether or not printing failed.
    setCurrentPage(1);
}

void TFo_TaPrt::done(int result)
{
    saveFormPosition(this, QStringLiteral("Fo_TaPrt"));
    ReportWindowBase::done(result);
}
