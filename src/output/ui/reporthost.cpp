/*
 * Supplies the widget side of the report engine with Qt dialogs: file choice, the designer, the
 * options dialog, printing, a preview with a PDF action, and messages. reportEngine builds one
 * LlEngine over one WidgetReportHost as function-local statics, so every caller shares them.
 * Printing and preview use the printer shared through ReportWindowBase::printer, so choices made
 * under "Drucker einrichten" carry over to them. TFo_LLOptionen collects the destination, PDF path
 * and copy count, and it refuses OK for a PDF without a path.
 */
#include "output/ui/reporthost.h"

#include "model/meldungen.h"
#include "model/workdir.h"
#include "output/pdfoutput.h"
#include "output/ui/designer.h"
#include "output/ui/reportwindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// A window that is not a widget gives null, and the dialogs then open without a parent.
QWidget* asWidget(QObject* o) { return qobject_cast<QWidget*>(o); }

QString pdfProposal(const ReportDocument& doc)
{
    // completeBaseName drops only the last suffix, so "a.b.lst" becomes "a.b.pdf"; an empty
    // project path gives "Bericht.pdf".
    const QString base = QFileInfo(doc.projectPath).completeBaseName();
    return pdfExportDirectory() + (base.isEmpty() ? QStringLiteral("Bericht") : base) + QStringLiteral(".pdf");
}

QString savePdfOf(const ReportDocument& doc, const QString& path)
{
    PdfJob job;
    job.path = path;
    job.paper = doc.project.paper();
    job.title = doc.project.title;
    // Pages run from 1 to pageCount; the lambda holds doc by reference, which is only used while
    // writePdf runs.
    return writePdf(job, 1, doc.pageCount(), [&doc](PageCanvas& c, int page) { doc.drawPage(c, page); });
}
} // namespace

ReportEngine& reportEngine()
{
    // host is constructed before engine and therefore destroyed after it, so the pointer the
    // engine keeps stays valid for the engine's whole life.
    static WidgetReportHost host;
    static LlEngine engine(&host);
    return engine;
}

std::optional<QString> WidgetReportHost::selectProjectFile(QObject* window, const QString& title, const QString& proposal)
{
    const QString path = QFileDialog::getOpenFileName(asWidget(window), title, proposal,
                                                      QStringLiteral("Berichtsprojekte (*.lst)"));
    // A cancelled file dialog gives an empty path, which becomes nullopt.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void WidgetReportHost::design(QObject* window, const QString& title, const QString& path, const ReportValues& variables,
                              const ReportValues& fields)
{
    TFo_LLDesigner dlg(title, path, variables, fields, asWidget(window));
    // If the designer could not load the project, no dialog is shown.
    if (!dlg.isLoaded())
        return;
    dlg.exec();
}

std::optional<PrintDestination> WidgetReportHost::printOptions(QObject* window, const QString& title, int,
                                                               const PrintDestination& proposal)
{
    TFo_LLOptionen dlg(title, proposal, asWidget(window));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.destination();
}

QString WidgetReportHost::printDocument(QPrinter& printer, const ReportDocument& doc)
{
    // A page wider than it is tall prints landscape; equal sizes give portrait.
    printer.setPageOrientation(doc.project.pageWidth > doc.project.pageHeight ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
    printer.setDocName(doc.project.title);
    return renderPages(printer, 1, doc.pageCount(), [&doc](PageCanvas& c, int page) { doc.drawPage(c, page); },
                       CanvasSetup{});
}

QString WidgetReportHost::print(const ReportDocument& doc, const PrintDestination& dest)
{
    QPrinter& pr = ReportWindowBase::printer();
    // A copy count below 1 is raised to 1.
    pr.setCopyCount(std::max(1, dest.copies));
    return printDocument(pr, doc);
}

void WidgetReportHost::preview(QObject* window, const ReportDocument& doc)
{
    QPrinter& pr = ReportWindowBase::printer();
    pr.setPageOrientation(doc.project.pageWidth > doc.project.pageHeight ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog dlg(&pr, asWidget(window));
    dlg.setWindowTitle(doc.project.title.isEmpty() ? QStringLiteral("Vorschau") : doc.project.title + QStringLiteral(" - Vorschau"));
    // paintRequested fires whenever the preview needs its pages. Errors can't be returned from
    // here, so they go to MeldungInfo.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&doc](QPrinter* p) {
        const QString err = printDocument(*p, doc);
        if (!err.isEmpty())
            MeldungInfo(err);
    });
    // The PDF action goes on the preview dialog's own toolbar, found with findChild; without a
    // QToolBar child, the preview simply lacks the action.
    if (QToolBar* bar = dlg.findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("Als PDF speichern"));
        QObject::connect(pdf, &QAction::triggered, &dlg, [&dlg, &doc]() {
            // Creating the export directory lets the file dialog start inside it.
            QDir().mkpath(pdfExportDirectory());
            QString path = QFileDialog::getSaveFileName(&dlg, QStringLiteral("Als PDF speichern"), pdfProposal(doc),
                                                        QStringLiteral("PDF-Dateien (*.pdf)"));
            if (path.isEmpty())
                return;
            // A typed name without the suffix gets ".pdf"; the check ignores case, so "X.PDF"
            // stays as it is.
            if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            const QString err = savePdfOf(doc, path);
            if (!err.isEmpty())
                QMessageBox::warning(&dlg, QStringLiteral("Als PDF speichern"), err);
        });
    }
    dlg.exec();
}

void WidgetReportHost::message(const QString& text)
{
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("TAROLOG"), text);
}

TFo_LLOptionen::TFo_LLOptionen(const QString& title, const PrintDestination& proposal, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Drucker einstellen") : title);
    auto* v = new QVBoxLayout(this);
    m_kind = new QButtonGroup(this);
    auto* preview = new QRadioButton(QStringLiteral("Vorschau"), this);
    auto* printer = new QRadioButton(QStringLiteral("Drucker"), this);
    auto* pdf = new QRadioButton(QStringLiteral("PDF-Datei"), this);
    m_kind->addButton(preview, int(PrintDestination::Kind::Preview));
    m_kind->addButton(printer, int(PrintDestination::Kind::Printer));
    m_kind->addButton(pdf, int(PrintDestination::Kind::Pdf));
    v->addWidget(preview);
    auto* prow = new QHBoxLayout;
    prow->addWidget(printer);
    auto* setup = new QPushButton(QStringLiteral("Drucker einrichten ..."), this);
    prow->addWidget(setup);
    prow->addStretch(1);
    v->addLayout(prow);
    auto* frow = new QHBoxLayout;
    frow->addWidget(pdf);
    m_pdf = new QLineEdit(proposal.pdfPath, this);
    frow->addWidget(m_pdf, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    frow->addWidget(browse);
    v->addLayout(frow);
    auto* form = new QFormLayout;
    m_copies = new QSpinBox(this);
    m_copies->setRange(1, 99);
    m_copies->setValue(std::max(1, proposal.copies));
    // When hidden, the spin box is still read by destination(), so it yields the proposal's copy
    // count (at least 1).
    if (proposal.askCopies)
        form->addRow(QStringLiteral("Anzahl Exemplare :"), m_copies);
    else
        m_copies->hide();
    v->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    v->addWidget(buttons);
    connect(setup, &QPushButton::clicked, this, &TFo_LLOptionen::setupPrinter);
    connect(browse, &QPushButton::clicked, this, &TFo_LLOptionen::choosePdf);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // For PDF with an empty path, OK first opens the file chooser; if that is cancelled as well,
    // the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() {
        if (m_kind->checkedId() == int(PrintDestination::Kind::Pdf) && m_pdf->text().trimmed().isEmpty()) {
            choosePdf();
            if (m_pdf->text().trimmed().isEmpty())
                return;
        }
        accept();
    });
    // This runs after all widgets exist. A kind without a button checks nothing.
    setDestination(proposal.kind, proposal.pdfPath);
}

void TFo_LLOptionen::setDestination(PrintDestination::Kind kind, const QString& pdfPath)
{
    if (QAbstractButton* b = m_kind->button(int(kind)))
        b->setChecked(true);
    if (!pdfPath.isEmpty())
        m_pdf->setText(pdfPath);
}

PrintDestination TFo_LLOptionen::destination() const
{
    PrintDestination d;
    // With no button checked, checkedId is -1, and the max turns it into the Kind whose value is
    // 0.
    d.kind = PrintDestination::Kind(std::max(0, m_kind->checkedId()));
    d.pdfPath = m_pdf->text().trimmed();
    // For example, "C:/x/bericht" becomes "C:/x/bericht.pdf"; other kinds keep the path as typed.
    if (d.kind == PrintDestination::Kind::Pdf && !d.pdfPath.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        d.pdfPath += QStringLiteral(".pdf");
    d.copies = m_copies->value();
    return d;
}

void TFo_LLOptionen::choosePdf()
{
    QDir().mkpath(pdfExportDirectory());
    // An empty field starts the chooser at "Bericht.pdf" in the export directory.
    const QString start = m_pdf->text().trimmed().isEmpty() ? pdfExportDirectory() + QStringLiteral("Bericht.pdf") : m_pdf->text();
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Als PDF speichern"), start,
                                                      QStringLiteral("PDF-Dateien (*.pdf)"));
    if (path.isEmpty())
        return;
    m_pdf->setText(path);
    // Choosing a file also switches the destination to PDF.
    m_kind->button(int(PrintDestination::Kind::Pdf))->setChecked(true);
}

void TFo_LLOptionen::setupPrinter()
{
    // This edits the shared printer in place, so the chosen printer serves later prints and
    // previews too; accepting selects the printer destination.
    QPrintDialog dlg(&ReportWindowBase::printer(), this);
    if (dlg.exec() == QDialog::Accepted)
        m_kind->button(int(PrintDestination::Kind::Printer))->setChecked(true);
}
