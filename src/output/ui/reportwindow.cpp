/*
 * Implements a modal report preview window. A menu bar and one or two tool panels are placed by
 * hand at the top, and below them sits a PreviewSheet whose painting is handed back to paintSheet,
 * which draws the current page through drawPage on a PageCanvas. The report content comes from
 * pageCount, printPageCount, sheetPaper, drawPage and buildFonts, while this code handles paging,
 * printing the current page or a range, and PDF export. Printing and PDF export rebuild the fonts
 * at print size, then restore the screen fonts so the sheet keeps its look. The sheet is created
 * on the first show and deleted in done, and most handlers catch every exception and report it
 * through MeldungInfo.
 */
#include "output/ui/reportwindow.h"

#include "model/meldungen.h"
#include "model/ui/formpos.h"
#include "model/workdir.h"
#include "output/pdfoutput.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>

PreviewSheet::PreviewSheet(ReportWindowBase* owner) : QWidget(owner), m_owner(owner)
{
    // Qt is not asked to fill the sheet's background; paintSheet fills the page itself with white
    // or the window colour.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void PreviewSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_owner->paintSheet(p);
}

ReportWindowBase::ReportWindowBase(const QString& reportName, QWidget* parent)
    : QDialog(parent), m_reportName(reportName)
{
    setWindowTitle(reportName);
    setModal(true);
    resize(1000, 760);
    anBildschirmAnpassen(this);

    m_menu = new QMenuBar(this);
    QMenu* datei = m_menu->addMenu(QStringLiteral("&Datei"));
    datei->addAction(QStringLiteral("Drucken ..."), this, &ReportWindowBase::print);
    datei->addAction(QStringLiteral("Alles drucken ..."), this, [this] { printAll(); });
    datei->addAction(QStringLiteral("Als PDF speichern"), this, &ReportWindowBase::askSavePdf);
    datei->addSeparator();
    datei->addAction(QStringLiteral("Schließen"), this, &QDialog::close);
    QMenu* seite = m_menu->addMenu(QStringLiteral("&Seite"));
    // Page Up and Page Down turn the pages from anywhere in the window.
    seite->addAction(QStringLiteral("Vorherige Seite"), QKeySequence(Qt::Key_PageUp), this, &ReportWindowBase::previousPage);
    seite->addAction(QStringLiteral("Nächste Seite"), QKeySequence(Qt::Key_PageDown), this, &ReportWindowBase::nextPage);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("toolPanel"));
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(6, 4, 6, 4);
    auto* druck = new QPushButton(QStringLiteral("Drucken"), m_panel);
    druck->setObjectName(QStringLiteral("btDrucken"));
    auto* pdf = new QPushButton(QStringLiteral("Als PDF speichern"), m_panel);
    pdf->setObjectName(QStringLiteral("btPdf"));
    m_prev = new QPushButton(QStringLiteral("<"), m_panel);
    m_next = new QPushButton(QStringLiteral(">"), m_panel);
    m_pageLabel = new QLabel(m_panel);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    // Width is reserved for the longest expected text plus 16 px, so the row does not shift as the
    // numbers change.
    m_pageLabel->setMinimumWidth(m_pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("Seite 999 von 999")) + 16);
    m_prev->setFixedWidth(40);
    m_next->setFixedWidth(40);
    auto* close = new QPushButton(QStringLiteral("Schließen"), m_panel);
    close->setObjectName(QStringLiteral("btSchliessen"));
    m_close = close;
    row->addWidget(druck);
    row->addWidget(pdf);
    row->addSpacing(12);
    row->addWidget(m_prev);
    row->addWidget(m_pageLabel);
    row->addWidget(m_next);
    row->addStretch(1);
    row->addWidget(close);
    connect(druck, &QPushButton::clicked, this, &ReportWindowBase::print);
    connect(pdf, &QPushButton::clicked, this, &ReportWindowBase::askSavePdf);
    connect(m_prev, &QPushButton::clicked, this, &ReportWindowBase::previousPage);
    connect(m_next, &QPushButton::clicked, this, &ReportWindowBase::nextPage);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

ReportWindowBase::~ReportWindowBase() = default;

QPrinter& ReportWindowBase::printer()
{
    // One high-resolution printer, created on first use, is shared by every report window and the
    // report host, so print dialog choices last for the program's run.
    static QPrinter shared(QPrinter::HighResolution);
    return shared;
}

PaperSize ReportWindowBase::printerPaperSize()
{
    QPrinter& p = printer();
    // Without an installed printer the page of the print system is a guess; use the fixed
    // landscape area instead, as for a printer that cannot be asked.
    if (!p.isValid() || (QPrinterInfo::availablePrinterNames().isEmpty() && p.outputFileName().isEmpty()))
        return kFallbackPaper;
    return paperSizeOf(&p);
}

void ReportWindowBase::setWhiteBackground(bool on)
{
    m_white = on;
    if (m_sheet)
        m_sheet->update();
}

QWidget* ReportWindowBase::secondToolPanel()
{
    // The panel is created on the first call only. FitPreviewSheet then places it under the first
    // panel and moves the sheet down. The leading stretch pushes widgets added later to the right.
    if (!m_panel2) {
        m_panel2 = new QWidget(this);
        m_panel2->setObjectName(QStringLiteral("toolPanel2"));
        auto* row = new QHBoxLayout(m_panel2);
        row->setContentsMargins(6, 0, 6, 4);
        row->addStretch(1);
        FitPreviewSheet();
    }
    return m_panel2;
}

void ReportWindowBase::addToolButton(QPushButton* button)
{
    button->setAutoDefault(false);
    auto* row = static_cast<QHBoxLayout*>(m_panel->layout());
    // The row holds Drucken, PDF, spacing, <, label, >, stretch and Schließen; inserting at
    // count-2 puts the button before the stretch. Schließen stays at the right end, and with
    // autoDefault off, Enter never presses the button.
    row->insertWidget(row->count() - 2, button);
}

void ReportWindowBase::setCurrentPage(int page)
{
    // With 5 pages, 7 gives 5 and 0 gives 1; a report without pages behaves as one page.
    const int n = std::max(1, pageCount());
    page = std::clamp(page, 1, n);
    m_page = page;
    updatePageLabel();
    FitPreviewSheet();
}

void ReportWindowBase::nextPage() { setCurrentPage(m_page + 1); }
void ReportWindowBase::previousPage() { setCurrentPage(m_page - 1); }

void ReportWindowBase::setOwnPaging(bool on, bool showLabel)
{
    m_ownPaging = on;
    m_ownPagingLabel = showLabel;
    updatePageLabel();
}

void ReportWindowBase::updatePageLabel()
{
    const int n = std::max(1, pageCount());
    m_pageLabel->setText(QStringLiteral("Seite %1 von %2").arg(m_page).arg(n));
    m_prev->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < n);
    // A one-page report has nothing to page; the room goes to the report's own controls.
    const bool knoepfe = !m_ownPaging && n > 1;
    m_prev->setVisible(knoepfe);
    m_next->setVisible(knoepfe);
    // With own paging, the label shows only if the caller asked for it and there are several
    // pages; otherwise it follows the buttons' rule.
    m_pageLabel->setVisible(m_ownPaging ? m_ownPagingLabel && n > 1 : n > 1);
}

void ReportWindowBase::layoutChrome()
{
    // The dialog has no layout manager, so the menu and panels are stacked by hand here, and every
    // resize must pass through FitPreviewSheet to call this.
    const int mh = m_menu->sizeHint().height();
    m_menu->setGeometry(0, 0, width(), mh);
    const int ph = m_panel->sizeHint().height();
    m_panel->setGeometry(0, mh, width(), ph);
    if (m_panel2)
        m_panel2->setGeometry(0, mh + ph, width(), m_panel2->sizeHint().height());
}

void ReportWindowBase::FitPreviewSheet()
{
    try {
        layoutChrome();
        if (!m_sheet)
            return;
        PreviewGeometry g;
        g.clientWidth = width();
        g.clientHeight = height();
        // The sheet area starts below the lowest panel; QRect::bottom is inclusive, so a panel at
        // y 22 with height 30 has bottom 51, giving 52.
        g.toolPanelHeight = (m_panel2 ? m_panel2 : m_panel)->geometry().bottom() + 1;
        g.narrowMargin = m_narrow;
        // The free function ::FitPreviewSheet computes the sheet rectangle from the client size,
        // the panels, the margin choice and the paper.
        m_sheet->setGeometry(::FitPreviewSheet(g, sheetPaper()));
        m_sheet->update();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FitPreviewSheet"));
    }
}

void ReportWindowBase::showEvent(QShowEvent* e)
{
    // Clearing default and autoDefault on every button at each show means Enter never fires a
    // button; keyPressEvent then consumes Enter.
    keineStandardknoepfe(this);
    QDialog::showEvent(e);
    try {
        if (!m_sheet) {
            m_sheet = new PreviewSheet(this);
            if (!m_sheet) {
                QMessageBox::warning(this, m_reportName, QStringLiteral("%1 : Handle nicht erzeugt !").arg(m_reportName));
                return;
            }
            m_sheet->show();
        }
        // Each show rebuilds the screen fonts and returns to page 1, so a reopened window starts
        // at the beginning.
        buildFonts(screenFontSize(), false);
        m_page = 1;
        updatePageLabel();
        FitPreviewSheet();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! %1 FormShow").arg(m_reportName));
    }
}

void keineStandardknoepfe(QWidget* window)
{
    // This reaches every QPushButton that is a descendant at the time of the call, including those
    // in both tool panels.
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void ReportWindowBase::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter in a page box takes the page shown in it; anywhere else it does nothing.
        if (auto* box = qobject_cast<QComboBox*>(focusWidget()); box && box->currentIndex() >= 0)
            emit box->activated(box->currentIndex());
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ReportWindowBase::done(int result)
{
    try {
        if (m_sheet) {
            // The sheet is deleted before the screen fonts are released, so no paint can reach
            // freed fonts; showEvent creates a new sheet on the next show.
            delete m_sheet.data();
            m_sheet = nullptr;
        }
        // Font slots are numbered from 1 to kSlots inclusive.
        for (int slot = 1; slot <= FontSlotTable::kSlots; ++slot)
            m_fonts.DeleteMyScreenFont(slot);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! %1 FormClose").arg(m_reportName));
    }
    QDialog::done(result);
}

void ReportWindowBase::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FitPreviewSheet();
}

void ReportWindowBase::paintSheet(QPainter& p)
{
    try {
        // The canvas maps sheetPaper onto the sheet widget's pixel area and draws with the screen
        // font size.
        PageCanvas canvas(p, QRectF(m_sheet->rect()), sheetPaper());
        canvas.setCanvasFont(m_face, screenFontSize());
        canvas.setSlotTable(&m_fonts);
        canvas.setPrompt(m_prompt);
        if (m_white)
            canvas.fillPage(Qt::white);
        else
            canvas.fillPage(palette().color(QPalette::Window));
        // The red pen and solid brush stay in effect for anything drawPage draws without setting
        // its own.
        p.setBackgroundMode(Qt::TransparentMode);
        p.setBrush(Qt::SolidPattern);
        p.setPen(Qt::red);
        drawPage(canvas, m_page, false);
        // This keeps the texts of the page just painted.
        m_sheetTexts = canvas.drawnTexts();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! %1 Seite %2").arg(m_reportName).arg(m_page));
    }
}

QString ReportWindowBase::printPages(QPagedPaintDevice& device, int first, int last,
                                     const std::function<void(int)>& beforePage)
{
    CanvasSetup setup;
    setup.faceName = m_face;
    setup.fontSize = m_format.printFontSize();
    setup.slotTable = &m_fonts;
    setup.prompt = m_prompt;
    // Print-size fonts are built before rendering; the screen fonts are rebuilt afterwards,
    // whatever renderPages returned.
    buildFonts(setup.fontSize, true);
    const QString err = renderPages(
        device, first, last,
        [this, &beforePage](PageCanvas& c, int page) {
            if (beforePage)
                beforePage(page);
            drawPage(c, page, true);
        },
        setup);
    // The sheet goes on showing the screen fonts.
    buildFonts(screenFontSize(), false);
    if (m_sheet)
        m_sheet->update();
    return err;
}

QString ReportWindowBase::printPagesWithStatus(QPagedPaintDevice& device, int first, int last,
                                               const std::function<QString(int)>& statusText)
{
    // The status dialog is non-modal and lives on the stack. The processEvents calls below exclude
    // user input, so nothing can be clicked while pages print.
    QDialog status(this);
    status.setObjectName(QStringLiteral("Statusmeldung"));
    status.setWindowTitle(QStringLiteral("Statusmeldung"));
    status.setModal(false);
    auto* text = new QLabel(&status);
    text->setObjectName(QStringLiteral("statusText"));
    text->setAlignment(Qt::AlignCenter);
    text->setMinimumWidth(text->fontMetrics().horizontalAdvance(QStringLiteral("Übersicht wird gedruckt.")) + 40);
    auto* box = new QHBoxLayout(&status);
    box->setContentsMargins(20, 16, 20, 16);
    box->addWidget(text);
    QElapsedTimer shown;
    const QString err = printPages(device, first, last, [&](int page) {
        // The text of the page before stays readable for its pause.
        if (shown.isValid())
            while (shown.elapsed() < statusPauseMs)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        text->setText(statusText(page));
        if (!status.isVisible())
            status.show();
        // Letting paint events through makes the dialog and its new text appear before rendering
        // blocks the event loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        shown.start();
    });
    status.hide();
    return err;
}

QString ReportWindowBase::printCurrentPage(QPagedPaintDevice& device)
{
    // m_currentOnly is set only while this single page renders.
    m_currentOnly = true;
    const QString err = printPages(device, m_page, m_page);
    m_currentOnly = false;
    return err;
}

void ReportWindowBase::print()
{
    try {
        if (printerBusy())
            return;
        QPrinter& pr = printer();
        QPrintDialog dlg(&pr, this);
        dlg.setWindowTitle(QStringLiteral("Drucken"));
        // "Drucken" prints the page on screen; the whole report has its own command.
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
        // The current-page option is preselected, but printCurrentPage prints m_page whatever
        // range is chosen.
        pr.setPrintRange(QPrinter::CurrentPage);
        if (dlg.exec() != QDialog::Accepted)
            return;
        const QString err = printCurrentPage(pr);
        if (!err.isEmpty()) {
            MeldungInfo(err);
            QMessageBox::warning(this, m_reportName, err);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! %1 Drucken").arg(m_reportName));
    }
}

void ReportWindowBase::printAll()
{
    try {
        if (printerBusy())
            return;
        QPrinter& pr = printer();
        QPrintDialog dlg(&pr, this);
        dlg.setWindowTitle(QStringLiteral("Alles drucken"));
        // The dialog's limits come from printPageCount, which need not equal the on-screen
        // pageCount.
        const int n = std::max(1, printPageCount());
        dlg.setMinMax(1, n);
        pr.setPrintRange(QPrinter::AllPages);
        if (dlg.exec() != QDialog::Accepted)
            return;
        int first = 1, last = n;
        // Only an explicit range narrows the pages: with 10 pages, "3-20" prints pages 3 to 10.
        if (pr.printRange() == QPrinter::PageRange) {
            first = std::max(first, pr.fromPage());
            last = std::min(last, pr.toPage());
        }
        const QString err = printPagesWithStatus(pr, first, last, [](int page) {
            return QStringLiteral("Seite %1 wird gedruckt.").arg(page);
        });
        if (!err.isEmpty()) {
            MeldungInfo(err);
            QMessageBox::warning(this, m_reportName, err);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! %1 Alles drucken").arg(m_reportName));
    }
}

QString ReportWindowBase::savePdf(const QString& path, bool wholeReport)
{
    PdfJob job;
    job.path = path;
    job.paper = sheetPaper();
    job.title = m_reportName;
    job.faceName = m_face;
    job.fontSize = m_format.printFontSize();
    job.slotTable = &m_fonts;
    job.prompt = m_prompt;
    // The whole report runs from 1 to printPageCount; otherwise only the page on screen is saved,
    // with m_currentOnly set during rendering.
    const int first = wholeReport ? 1 : m_page;
    const int last = wholeReport ? std::max(1, printPageCount()) : m_page;
    buildFonts(job.fontSize, true);
    m_currentOnly = !wholeReport;
    const QString err = writePdf(job, first, last, [this](PageCanvas& c, int page) { drawPage(c, page, true); });
    m_currentOnly = false;
    buildFonts(screenFontSize(), false);
    if (m_sheet)
        m_sheet->update();
    if (err.isEmpty())
        MeldungInfo(QStringLiteral("%1 als PDF gespeichert: %2").arg(m_reportName, QDir::toNativeSeparators(path)));
    return err;
}

QString ReportWindowBase::defaultPdfName() const
{
    QString name = m_reportName;
    // Every character that is not a word character, hyphen, space or German umlaut/ß becomes "_":
    // "Liste 1/2" gives "Liste 1_2.pdf".
    name.replace(QRegularExpression(QStringLiteral("[^\\w\\- äöüÄÖÜß]")), QStringLiteral("_"));
    return name + QStringLiteral(".pdf");
}

void ReportWindowBase::askSavePdf()
{
    try {
        bool whole = true;
        // The question is asked only for reports with several pages; a one-page report is saved
        // whole.
        if (printPageCount() > 1) {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Als PDF speichern"),
                            QStringLiteral("Welche Seiten sollen gespeichert werden ?"), QMessageBox::NoButton, this);
            QPushButton* current = box.addButton(QStringLiteral("Aktuelle Seite"), QMessageBox::AcceptRole);
            QPushButton* all = box.addButton(QStringLiteral("Ganzer Bericht"), QMessageBox::AcceptRole);
            box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
            box.setDefaultButton(all);
            box.exec();
            // Abbrechen, Escape or closing the box leaves neither page button as clicked, which
            // ends the command here.
            if (box.clickedButton() != current && box.clickedButton() != all)
                return;
            whole = box.clickedButton() == all;
        }
        const QString dir = pdfExportDirectory();
        QDir().mkpath(dir);
        // The file dialog starts in the export directory with the cleaned-up report name.
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Als PDF speichern"), dir + defaultPdfName(),
                                                    QStringLiteral("PDF-Dateien (*.pdf)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        const QString err = savePdf(path, whole);
        if (!err.isEmpty()) {
            MeldungInfo(err);
            QMessageBox::warning(this, m_reportName, err);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! %1 Als PDF speichern").arg(m_reportName));
    }
}
