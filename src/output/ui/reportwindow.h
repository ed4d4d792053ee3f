#pragma once
// Base of every self-drawn report window: a preview sheet at the page's aspect ratio inside the
// window, page paging, printing through the program's printer and saving as PDF. The report
// fills it with its page routine; the routine draws the same page for all three outputs.
#include "output/fontslots.h"
#include "output/pagewriter.h"
#include "model/settings.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QMenuBar;
class QPagedPaintDevice;
class QPrinter;
class QPushButton;
class QWidget;

class ReportWindowBase;

// A report window has no default action: no push button of `window` takes Enter, so Enter never
// starts a print, a save or an evaluation. Report windows of their own making call it last in
// their constructor; ReportWindowBase does it itself.
void keineStandardknoepfe(QWidget* window);

// The sheet the preview is drawn on; a child of the report window.
class PreviewSheet : public QWidget {
    Q_OBJECT
public:
    explicit PreviewSheet(ReportWindowBase* owner);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ReportWindowBase* m_owner;
};

class ReportWindowBase : public QDialog {
    Q_OBJECT
public:
    // reportName: "Monatsbericht", "Jahresbericht", "Statistik", "Tagesprotokoll", "Jahresgrafik", ...
    explicit ReportWindowBase(const QString& reportName, QWidget* parent = nullptr);
    ~ReportWindowBase() override;

    const QString& reportName() const { return m_reportName; }

    // Settings the main window hands over before showing.
    void setReportFormat(const ReportFormat& f) { m_format = f; }
    const ReportFormat& reportFormat() const { return m_format; }
    void setFaceName(const QString& face) { m_face = face; }
    const QString& faceName() const { return m_face; }
    // "Grafikhintergrund weiß" of the main window.
    void setWhiteBackground(bool on);
    bool whiteBackground() const { return m_white; }
    // The annual report window keeps a narrower margin around its sheet.
    void setNarrowMargin(bool on) { m_narrow = on; }
    // A report that pages with controls of its own hides the panel's page buttons, and the page
    // label unless showLabel.
    void setOwnPaging(bool on, bool showLabel = false);
    // Where the page's drawing errors are shown to the operator; may stay null.
    void setPrompt(Prompt* prompt) { m_prompt = prompt; }

    // The program's current printer (chosen in the printer selection); shared by every window.
    static QPrinter& printer();
    // Printable area of the current printer, or 284 x 199 mm when it cannot tell.
    static PaperSize printerPaperSize();

    // The paper the report's pages are laid out for: the current printer's printable area, or
    // the fixed area of a report that always prints on one kind of sheet.
    virtual PaperSize sheetPaper() const { return printerPaperSize(); }
    // Every text of the last painted preview sheet, in millimetres on the paper.
    const std::vector<DrawnText>& sheetTexts() const { return m_sheetTexts; }

    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    QWidget* sheet() const { return m_sheet; }
    QWidget* toolPanel() const { return m_panel; }
    // A second row of controls below the tool panel, made on first use, for a report whose
    // controls would not fit beside the standard buttons at 1024 pixels.
    QWidget* secondToolPanel();
    // "Schließen" of the tool panel; a report with a close button of its own hides this one.
    QPushButton* closeButton() const { return m_close; }
    FontSlotTable& fontTable() { return m_fonts; }

    // Places the preview sheet for the current window size and paper.
    void FitPreviewSheet();

    // Draws pages first..last on an opened paged device with the print font size; beforePage
    // (optional) is called with each page number before it is drawn.
    QString printPages(QPagedPaintDevice& device, int first, int last,
                       const std::function<void(int)>& beforePage = {});
    // The whole report on paper: pages first..last while a small window "Statusmeldung" shows
    // statusText(page) of the page being printed, each for at least statusPauseMs.
    QString printPagesWithStatus(QPagedPaintDevice& device, int first, int last,
                                 const std::function<QString(int)>& statusText);
    static constexpr int statusPauseMs = 1000;
    // Writes the current page or the whole report as PDF. Empty string or the German reason.
    virtual QString savePdf(const QString& path, bool wholeReport);
    // Prints the page on screen, as it stands there, on an opened paged device.
    virtual QString printCurrentPage(QPagedPaintDevice& device);

    // Screen font size of the sheet's canvas; the report decides which size key applies.
    virtual int screenFontSize() const { return m_format.screenFontSize(false); }

public slots:
    void print();       // "Drucken": print dialog, then the page on screen on the chosen printer
    // "Alles drucken": the whole report (or the pages chosen in the print dialog) with the status
    // window; a report with its own command for the whole report runs that instead.
    virtual void printAll();
    void askSavePdf();  // "Als PDF speichern"
    void nextPage();
    void previousPage();

protected:
    // The page routine. `printing` is false for the preview sheet.
    virtual void drawPage(PageCanvas& canvas, int page, bool printing) = 0;
    virtual int pageCount() const { return 1; }
    // Pages of a print or PDF run; a report that lays out more columns per printed page than
    // per screen page has fewer of them. drawPage gets these page numbers when printing.
    virtual int printPageCount() const { return pageCount(); }
    // Builds the report's slot fonts for a canvas font size (screen size on show, print size
    // before printing); the base keeps none.
    virtual void buildFonts(int canvasFontSize, bool printing) {}
    // True refuses printing (a report may still be busy with an earlier print).
    virtual bool printerBusy() const { return false; }
    // True while drawPage draws the page on screen for the printer or a PDF ("Drucken", "Als PDF
    // speichern" of the current page): the page number is then the screen's.
    bool printingCurrentPage() const { return m_currentOnly; }

    void showEvent(QShowEvent*) override;
    // Enter selects the page of a focused page box and otherwise does nothing.
    void keyPressEvent(QKeyEvent* e) override;
    // Every way of closing (button, frame, Escape) ends here: the sheet and the fonts go.
    void done(int result) override;
    void resizeEvent(QResizeEvent*) override;

    QMenuBar* menuBar() const { return m_menu; }
    // Buttons a report adds to the tool panel go after the standard ones.
    void addToolButton(QPushButton* button);

private:
    friend class PreviewSheet;
    void paintSheet(QPainter& p);
    void layoutChrome();
    void updatePageLabel();
    QString defaultPdfName() const;

    QString m_reportName;
    ReportFormat m_format;
    QString m_face = QStringLiteral("Arial");
    bool m_white = true;
    bool m_narrow = false;
    bool m_ownPaging = false;
    bool m_ownPagingLabel = false;
    Prompt* m_prompt = nullptr;
    int m_page = 1;
    bool m_currentOnly = false;
    std::vector<DrawnText> m_sheetTexts;
    FontSlotTable m_fonts;
    QMenuBar* m_menu = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_panel2 = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    QPointer<PreviewSheet> m_sheet;
};
