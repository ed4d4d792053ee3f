#pragma once
// The report engine the annual overview, the cumulative-frequency report and the performance
// comparison hand their variables and table rows to. The calls keep the names and the order of
// the engine the program was written for; our own engine (LlEngine) lays out *.lst projects.
//
// Print, in this order: LlJobOpen; LlDefineVariableStart / LlDefineFieldStart and the
// variables; LlPrintWithBoxStartA; LlPrintSetOption (twice); LlPrintOptionsDialogA; the
// variables again with real values; LlPrintEnableObjectA per named object; LlPrint; per table
// row its fields and LlPrintFields; LlPrintEnd; LlPreviewDisplayA; LlJobClose.
#include "output/reportdocument.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace ll {
constexpr int kProjectList = 2;          // project type of every *.lst of this program
constexpr int kText = 0x10000000;        // field/variable type: text
constexpr int kNumeric = 0x08000000;     // field/variable type: number
constexpr int kPrintPreview = 0x200;     // output mode: preview
constexpr int kPrintUserSelect = 0x800;  // output mode: the user chooses preview, printer or file
constexpr int kOk = 0;
constexpr int kErrBadJob = -1;
constexpr int kErrNotYetPrinting = -7;
constexpr int kErrNoProject = -10;
constexpr int kErrParameter = -18;
constexpr int kErrUnknownObject = -22;
constexpr int kErrBadProject = -24;
constexpr int kErrPrinter = -30;
constexpr int kErrUserAborted = -99;
} // namespace ll

class ReportEngine {
public:
    virtual ~ReportEngine() = default;

    // job > 0, or a negative error.
    virtual int LlJobOpen(int language) = 0;
    virtual int LlDefineVariableStart(int job) = 0;
    virtual int LlDefineFieldStart(int job) = 0;
    virtual int LlDefineVariableA(int job, const QString& name, const QString& text) = 0;
    virtual int LlDefineVariableExtA(int job, const QString& name, const QString& text, int type, int reserved = 0) = 0;
    virtual int LlDefineFieldExtA(int job, const QString& name, const QString& text, int type, int reserved = 0) = 0;
    // Lets the user choose the project file; `project` holds the proposal and receives the
    // choice. kErrUserAborted when cancelled.
    virtual int LlSelectFileDlgTitleExA(int job, QObject* window, const QString& title, int type, QString& project,
                                        int bufferSize = 255, int reserved = 0) = 0;
    // Opens the designer on the project (written with the default layout first when missing).
    virtual int LlDefineLayoutA(int job, QObject* window, const QString& title, int type, const QString& project) = 0;
    virtual int LlPrintWithBoxStartA(int job, int type, const QString& project, int mode, int reserved,
                                     QObject* window, const QString& title) = 0;
    virtual int LlPrintSetOption(int job, int option, int value) = 0;
    // kErrUserAborted when cancelled; the caller then ends the print with LlPrintEnd.
    virtual int LlPrintOptionsDialogA(int job, QObject* window, const QString& title) = 0;
    // name ":Object"; on = -1 switches on, 0 off.
    virtual int LlPrintEnableObjectA(int job, const QString& name, int on) = 0;
    virtual int LlPrint(int job) = 0;
    virtual int LlPrintFields(int job) = 0;
    virtual int LlPrintEnd(int job, int reserved = 0) = 0;
    virtual int LlPreviewDisplayA(int job, const QString& project, const QString& path, QObject* window) = 0;
    virtual int LlJobClose(int job) = 0;
};

// Where a print run goes, as chosen in the options dialog.
struct PrintDestination {
    enum class Kind { Preview, Printer, Pdf };
    Kind kind = Kind::Preview;
    QString pdfPath;
    int copies = 1;
    bool askCopies = true;   // the program may hide the number of copies (option 0 = -32768)
};

// The parts of the engine that talk to the user or a device. The program's windows provide the
// dialogs (src/output/ui); tests and headless runs provide their own.
class ReportEngineHost {
public:
    virtual ~ReportEngineHost() = default;
    virtual std::optional<QString> selectProjectFile(QObject* window, const QString& title, const QString& proposal) = 0;
    // Edits the project at path with the sample values; saving is the designer's business.
    virtual void design(QObject* window, const QString& title, const QString& path, const ReportValues& variables,
                        const ReportValues& fields) = 0;
    virtual std::optional<PrintDestination> printOptions(QObject* window, const QString& title, int mode,
                                                         const PrintDestination& proposal) = 0;
    // Prints the document; an empty string on success, else the German reason.
    virtual QString print(const ReportDocument& doc, const PrintDestination& dest) = 0;
    virtual void preview(QObject* window, const ReportDocument& doc) = 0;
    virtual void message(const QString& text) = 0;
};

class LlEngine : public ReportEngine {
public:
    explicit LlEngine(ReportEngineHost* host);
    ~LlEngine() override;

    int LlJobOpen(int language) override;
    int LlDefineVariableStart(int job) override;
    int LlDefineFieldStart(int job) override;
    int LlDefineVariableA(int job, const QString& name, const QString& text) override;
    int LlDefineVariableExtA(int job, const QString& name, const QString& text, int type, int reserved = 0) override;
    int LlDefineFieldExtA(int job, const QString& name, const QString& text, int type, int reserved = 0) override;
    int LlSelectFileDlgTitleExA(int job, QObject* window, const QString& title, int type, QString& project,
                                int bufferSize = 255, int reserved = 0) override;
    int LlDefineLayoutA(int job, QObject* window, const QString& title, int type, const QString& project) override;
    int LlPrintWithBoxStartA(int job, int type, const QString& project, int mode, int reserved, QObject* window,
                             const QString& title) override;
    int LlPrintSetOption(int job, int option, int value) override;
    int LlPrintOptionsDialogA(int job, QObject* window, const QString& title) override;
    int LlPrintEnableObjectA(int job, const QString& name, int on) override;
    int LlPrint(int job) override;
    int LlPrintFields(int job) override;
    int LlPrintEnd(int job, int reserved = 0) override;
    int LlPreviewDisplayA(int job, const QString& project, const QString& path, QObject* window) override;
    int LlJobClose(int job) override;

    // Absolute path of a project name: a bare name lives in the working directory.
    static QString projectPath(const QString& project);
    // Makes sure the project file exists, writing the default layout for it when it does not.
    // Returns an empty string or the German reason it could not be written.
    static QString ensureProject(const QString& path, const QStringList& variables, const QStringList& fields);

    // A project of its own made as a copy of a general one when it does not exist yet (the
    // general one is written with its default first when it is missing too).
    static QString ensureProjectCopy(const QString& target, const QString& source, const QStringList& variables,
                                     const QStringList& fields);

    // The document of the last finished print run of a job (tests, the PDF button of previews).
    const ReportDocument* lastDocument(int job) const;

private:
    struct Job;
    Job* job(int id);
    int define(int job, bool field, const QString& name, const QString& text, int type);

    ReportEngineHost* m_host;
    QHash<int, std::shared_ptr<Job>> m_jobs;
    int m_nextJob = 1;
};
