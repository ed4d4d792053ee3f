#pragma once
// The program's side of the report engine: file selection, the options dialog "Drucker
// einstellen", printing on the current printer, the preview (QPrintPreviewDialog) and the
// designer.
#include "output/reportengine.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QWidget;

class WidgetReportHost : public ReportEngineHost {
public:
    std::optional<QString> selectProjectFile(QObject* window, const QString& title, const QString& proposal) override;
    void design(QObject* window, const QString& title, const QString& path, const ReportValues& variables,
                const ReportValues& fields) override;
    std::optional<PrintDestination> printOptions(QObject* window, const QString& title, int mode,
                                                 const PrintDestination& proposal) override;
    QString print(const ReportDocument& doc, const PrintDestination& dest) override;
    void preview(QObject* window, const ReportDocument& doc) override;
    void message(const QString& text) override;

    // Lays a document out on a printer (preview pages, real prints) in the project's orientation.
    static QString printDocument(QPrinter& printer, const ReportDocument& doc);
};

// The engine's options dialog: where the report goes and how many copies.
class TFo_LLOptionen : public QDialog {
    Q_OBJECT
public:
    TFo_LLOptionen(const QString& title, const PrintDestination& proposal, QWidget* parent = nullptr);
    PrintDestination destination() const;
    void setDestination(PrintDestination::Kind kind, const QString& pdfPath = QString());

private:
    void choosePdf();
    void setupPrinter();
    QButtonGroup* m_kind;
    QLineEdit* m_pdf;
    QSpinBox* m_copies;
};

// The engine for the program's windows: our engine with the widget host.
ReportEngine& reportEngine();
