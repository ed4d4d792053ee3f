/*
 * Implements the annual report window on the shared report window base. The constructor sets
 * landscape paper, a narrow margin, the operator prompt and a "Gesamtausdruck" tool button, and it
 * restores the saved window position, which done saves again. vorbereiten must run before anything
 * is drawn: it reads the format, runs the evaluation and keeps the table and the header, while
 * m_ok gates drawing and the full print. The page counts divide the table's columns by the screen
 * or the print columns per page, and drawPage chooses which set applies.
 */
#include "reports/annual/ui/prt4.h"

#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "reports/annual/jparm.h"
#include "serverlink/serverlink.h"

#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>

TFo_PRT4::TFo_PRT4(Arbeitsstand& stand, QWidget* parent)
    : ReportWindowBase(QStringLiteral("Jahresbericht"), parent), m_stand(stand)
{
    setObjectName(QStringLiteral("Fo_Prt4"));
    setNarrowMargin(true);
    setPrompt(&stand.prompt());
    auto* gesamt = new QPushButton(QStringLiteral("Gesamtausdruck"), toolPanel());
    gesamt->setObjectName(QStringLiteral("Gesamtausdruck"));
    connect(gesamt, &QPushButton::clicked, this, &TFo_PRT4::Gesamtausdruck);
    addToolButton(gesamt);
    printer().setPageOrientation(QPageLayout::Landscape);
    restoreFormPosition(this, QStringLiteral("Fo_Prt4"));
}

void TFo_PRT4::done(int result)
{
    saveFormPosition(this, QStringLiteral("Fo_Prt4"));
    ReportWindowBase::done(result);
}

bool TFo_PRT4::vorbereiten(int jahr, const jahresbericht::Vorbereitung& v)
{
    setWindowTitle(QStringLiteral("Jahresbericht für %1").arg(jahr));
    // The format is read on every preparation, so changed TAROLOG.INI values apply to the next
    // window.
    m_format = JahresFormat::lesen(m_stand.tarologIni());
    ReportFormat rf;
    rf.druckgroesse = m_format.druckgroesse;
    setReportFormat(rf);
    // m_ok is cleared before the evaluation, so after a failure drawPage draws nothing and
    // Gesamtausdruck only reports.
    m_ok = false;
    helpers::busyCursorOn();
    jahresbericht::Bericht b = jahresbericht::berichtErstellen(m_stand, jahr, v);
    helpers::busyCursorOff();
    // The evaluation is kept even when it failed, so auswertung() still returns its result; the
    // caller stores only when this returns true.
    m_auswertung = std::move(b.auswertung);
    if (b.fehlgeschlagen)
        return false;
    m_tabelle = std::move(b.tabelle);
    m_kopf = JahresKopf::aus(m_stand);
    m_ok = true;
    return true;
}

int TFo_PRT4::pageCount() const
{
    return jahresbericht::seitenzahl(static_cast<int>(m_tabelle.spalten.size()), m_format.bildspalten);
}

int TFo_PRT4::printPageCount() const
{
    return jahresbericht::seitenzahl(static_cast<int>(m_tabelle.spalten.size()), m_format.druckspalten);
}

void TFo_PRT4::buildFonts(int canvasFontSize, bool)
{
    // Screen and print use the same face and only the canvas size changes, because the printing
    // flag is ignored.
    jahresbericht::schriftenBauen(fontTable(), faceName(), canvasFontSize);
}

void TFo_PRT4::drawPage(PageCanvas& canvas, int page, bool printing)
{
    if (!m_ok)
        return;
    jahresbericht::SeitenAuftrag a;
    a.seite = page;
    // The screen shows the paper layout with the screen page's columns, so that nothing on the
    // sheet is cut or drawn over and "Drucken" gives what the sheet shows.
    a.drucken = true;
    // printing decides both the columns per page and the total shown on the page.
    a.spaltenProSeite = printing ? m_format.druckspalten : m_format.bildspalten;
    a.gesamt = printing ? printPageCount() : pageCount();
    a.skalierung = m_format.skalierung;
    // For example, with 8 screen and 13 print columns, printing the current screen page starts at
    // that page's first column and draws up to 13 columns, and the page total is the screen's
    // count so the numbering matches the screen.
    if (printing && printingCurrentPage()) {
        // The page on screen on paper: from the screen page's first column, as many columns as
        // a printed page holds.
        a.ersteSpalte = jahresbericht::spaltenbereich(page, m_format.bildspalten,
                                                     static_cast<int>(m_tabelle.spalten.size()))
                            .first;
        a.gesamt = pageCount();
    }
    jahresbericht::seiteZeichnen(canvas, m_tabelle, m_kopf, a);
}

void TFo_PRT4::Gesamtausdruck()
{
    if (!m_ok) {
        m_stand.prompt().message(QStringLiteral("Kein Jahresbericht möglich !"));
        return;
    }
    // The full print counts pages by print columns, and the question shows that count and the
    // columns per page before anything goes to the printer.
    const int gesamt = printPageCount();
    if (!m_stand.prompt().question(QStringLiteral("Der gesamte Jahresbericht wird jetzt gedruckt.\r\n%1 Seiten mit %2(max.=13) Werten/Seite ?")
                                       .arg(gesamt)
                                       .arg(m_format.druckspalten)))
        return;
    // Pages 1 to gesamt are printed with a status text for each page; a non-empty returned text is
    // an error and is shown to the operator.
    const QString err = printPagesWithStatus(printer(), 1, gesamt, [](int page) {
        return QStringLiteral("Seite %1 wird gedruckt.").arg(page);
    });
    if (!err.isEmpty())
        m_stand.prompt().message(err);
}
