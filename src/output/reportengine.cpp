/*
 * LlEngine keeps one Job per open id and moves it through a print run. The define calls fill the
 * job's variables and fields, keeping each name's position from its first definition.
 * LlPrintWithBoxStartA loads the project and resets the run, LlPrintEnableObjectA records
 * switches, and LlPrint snapshots the variables and presence into the document. Each LlPrintFields
 * appends the current fields as a row to every table switched on at that moment. LlPrintEnd
 * freezes the document and sends it to a preview (shown later by LlPreviewDisplayA), a PDF file or
 * the host's printer. Missing project files are written with the default layout before use.
 */
#include "output/reportengine.h"

#include "model/meldungen.h"
#include "model/workdir.h"
#include "output/pdfoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

struct LlEngine::Job {
    ReportValues variables;
    QStringList variableOrder;
    ReportValues fields;
    QStringList fieldOrder;
    // Options survive across print runs of a job, since LlPrintWithBoxStartA does not clear them.
    QHash<int, int> options;

    bool printing = false;
    bool printed = false;   // LlPrint has run in this print
    bool aborted = false;
    int mode = 0;
    QString title;
    PrintDestination dest;
    QHash<QString, bool> enabled; // object name (lower case) -> switched on
    ReportDocument doc;

    // A copy of `doc` taken at LlPrintEnd; later calls on the job cannot alter it until the next
    // print start resets it.
    std::optional<ReportDocument> finished;
    bool previewPending = false;
};

namespace {
// Ids come from an ever-increasing counter, so a closed job's id is never handed out again even
// though its slot becomes free.
constexpr int kMaxJobs = 32;
}

LlEngine::LlEngine(ReportEngineHost* host) : m_host(host) {}
LlEngine::~LlEngine() = default;

LlEngine::Job* LlEngine::job(int id)
{
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : it->get();
}

int LlEngine::LlJobOpen(int)
{
    if (m_jobs.size() >= kMaxJobs)
        return ll::kErrBadJob;
    const int id = m_nextJob++;
    m_jobs.insert(id, std::make_shared<Job>());
    return id;
}

int LlEngine::LlDefineVariableStart(int id)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    j->variables.clear();
    j->variableOrder.clear();
    return ll::kOk;
}

int LlEngine::LlDefineFieldStart(int id)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    j->fields.clear();
    j->fieldOrder.clear();
    return ll::kOk;
}

// Values are stored even when refused, so the name keeps its place in the order and an invalid
// number is stored as empty text.
int LlEngine::define(int id, bool field, const QString& name, const QString& text, int type)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('{')) || name.contains(QLatin1Char('}')))
        return ll::kErrParameter;
    ReportValue v{text, (type & ll::kNumeric) != 0};
    bool refused = false;
    if (v.numeric) {
        QString t = text.trimmed();
        // Only the parse copy gets a decimal point, and the stored text stays as given: "3,5" is
        // accepted as a number and kept as "3,5".
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        // A refused number is not left at the previous row's value: that row's figure would be
        // printed a second time as if it belonged here.
        if (!ok || !std::isfinite(d)) {
            v.text.clear();
            refused = true;
        }
    }
    ReportValues& map = field ? j->fields : j->variables;
    QStringList& order = field ? j->fieldOrder : j->variableOrder;
    // Redefining a name replaces its value but keeps its first position in the order.
    if (!map.contains(name))
        order.append(name);
    map.insert(name, v);
    return refused ? ll::kErrParameter : ll::kOk;
}

int LlEngine::LlDefineVariableA(int id, const QString& name, const QString& text)
{
    return define(id, false, name, text, ll::kText);
}

int LlEngine::LlDefineVariableExtA(int id, const QString& name, const QString& text, int type, int)
{
    return define(id, false, name, text, type);
}

int LlEngine::LlDefineFieldExtA(int id, const QString& name, const QString& text, int type, int)
{
    return define(id, true, name, text, type);
}

QString LlEngine::projectPath(const QString& project)
{
    const QString p = QDir::fromNativeSeparators(project.trimmed());
    // Relative names are resolved through WorkDir::file.
    if (QFileInfo(p).isAbsolute())
        return p;
    return WorkDir::file(p);
}

QString LlEngine::ensureProject(const QString& path, const QStringList& variables, const QStringList& fields)
{
    // An existing file is left alone, even one that will not load.
    if (QFileInfo::exists(path))
        return QString();
    const QString name = QFileInfo(path).fileName();
    QString err;
    if (!defaultProject(name, variables, fields).save(path, &err))
        return err;
    MeldungInfo(QStringLiteral("Berichtsprojekt %1 fehlte und wurde mit dem Standardlayout angelegt.").arg(name));
    return QString();
}

QString LlEngine::ensureProjectCopy(const QString& target, const QString& source, const QStringList& variables,
                                    const QStringList& fields)
{
    const QString to = projectPath(target);
    // An existing target is kept as it is, without looking at the source.
    if (QFileInfo::exists(to))
        return QString();
    const QString from = projectPath(source);
    const QString err = ensureProject(from, variables, fields);
    if (!err.isEmpty())
        return err;
    if (!QFile::copy(from, to))
        return QStringLiteral("Datei %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(to));
    // A copy keeps the source's read-only bit; the user is about to edit it.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    return QString();
}

int LlEngine::LlSelectFileDlgTitleExA(int id, QObject* window, const QString& title, int, QString& project, int, int)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    const QString path = projectPath(project);
    // The proposal must be there to be chosen.
    const QString err = ensureProject(path, j->variableOrder, j->fieldOrder);
    if (!err.isEmpty())
        MeldungInfo(err);
    // Without a host the proposal is taken as the choice.
    const std::optional<QString> chosen = m_host ? m_host->selectProjectFile(window, title, path) : std::optional<QString>(path);
    if (!chosen || chosen->trimmed().isEmpty())
        return ll::kErrUserAborted;
    project = *chosen;
    return ll::kOk;
}

int LlEngine::LlDefineLayoutA(int id, QObject* window, const QString& title, int, const QString& project)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    const QString path = projectPath(project);
    const QString err = ensureProject(path, j->variableOrder, j->fieldOrder);
    if (!err.isEmpty()) {
        if (m_host)
            m_host->message(err);
        return ll::kErrNoProject;
    }
    if (m_host)
        m_host->design(window, title, path, j->variables, j->fields);
    return ll::kOk;
}

int LlEngine::LlPrintWithBoxStartA(int id, int, const QString& project, int mode, int, QObject*, const QString& title)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    const QString path = projectPath(project);
    QString err = ensureProject(path, j->variableOrder, j->fieldOrder);
    std::optional<ReportProject> p;
    if (err.isEmpty())
        p = ReportProject::load(path, &err);
    // A project that could neither be written nor loaded stops here, before any job state is
    // touched.
    if (!p) {
        const QString text = QStringLiteral("Das Berichtsprojekt %1 kann nicht gedruckt werden.\r\n%2")
                                 .arg(QFileInfo(path).fileName(), err);
        MeldungInfo(text);
        if (m_host)
            m_host->message(text);
        return ll::kErrBadProject;
    }
    // Resets all per-run state so nothing carries over from a previous print of the same job;
    // options and defined values are kept.
    j->printing = true;
    j->printed = false;
    j->aborted = false;
    j->mode = mode;
    j->title = title;
    j->dest = PrintDestination{};
    j->enabled.clear();
    j->doc = ReportDocument{};
    j->doc.project = *p;
    j->doc.projectPath = path;
    j->finished.reset();
    j->previewPending = false;
    return ll::kOk;
}

int LlEngine::LlPrintSetOption(int id, int option, int value)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    j->options.insert(option, value);
    return ll::kOk;
}

int LlEngine::LlPrintOptionsDialogA(int id, QObject* window, const QString& title)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (!j->printing)
        return ll::kErrNotYetPrinting;
    // Copies are asked for unless option 0 was set to -32768; when it was never set, the default 1
    // keeps them asked for.
    j->dest.askCopies = j->options.value(0, 1) != -32768;
    std::optional<PrintDestination> d = m_host ? m_host->printOptions(window, title, j->mode, j->dest) : j->dest;
    if (!d) {
        // The flag makes LlPrintEnd produce no output.
        j->aborted = true;
        return ll::kErrUserAborted;
    }
    j->dest = *d;
    return ll::kOk;
}

int LlEngine::LlPrintEnableObjectA(int id, const QString& name, int on)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (!j->printing)
        return ll::kErrNotYetPrinting;
    QString n = name.trimmed();
    // Names arrive as ":Object"; the colon is stripped, and names the project does not know are
    // refused.
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    if (!j->doc.project.find(n))
        return ll::kErrUnknownObject;
    j->enabled.insert(n.toLower(), on != 0);
    return ll::kOk;
}

int LlEngine::LlPrint(int id)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (!j->printing)
        return ll::kErrNotYetPrinting;
    // The page's texts show the variables as they stand when the page is begun.
    j->doc.variables = j->variables;
    // Calling LlPrint again refreshes variables and presence; rows already collected stay.
    for (const ProjectObject& o : j->doc.project.objects)
        j->doc.present.insert(o.name.toLower(), j->enabled.value(o.name.toLower(), o.enabled));
    j->printed = true;
    return ll::kOk;
}

int LlEngine::LlPrintFields(int id)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (!j->printing)
        return ll::kErrNotYetPrinting;
    // LlPrintFields before LlPrint takes the snapshot implicitly.
    if (!j->printed)
        LlPrint(id);
    for (const ProjectObject& o : j->doc.project.objects) {
        if (o.type != ProjectObject::Type::Table)
            continue;
        const QString k = o.name.toLower();
        // Looks at the current switches, not `doc.present`, so a switch changed after LlPrint
        // affects the rows that follow.
        if (j->enabled.value(k, o.enabled))
            j->doc.rows[k].append(j->fields);
    }
    return ll::kOk;
}

int LlEngine::LlPrintEnd(int id, int)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (!j->printing)
        return ll::kErrNotYetPrinting;
    // Cleared first, so a second LlPrintEnd returns kErrNotYetPrinting. An aborted run leaves
    // `finished` empty, so LlPreviewDisplayA shows nothing.
    j->printing = false;
    if (j->aborted)
        return ll::kOk;
    if (!j->printed)
        LlPrint(id);
    j->finished = j->doc;
    const ReportDocument& doc = *j->finished;
    switch (j->dest.kind) {
    case PrintDestination::Kind::Preview:
        j->previewPending = true;
        return ll::kOk;
    case PrintDestination::Kind::Pdf: {
        PdfJob pdf;
        pdf.path = j->dest.pdfPath;
        pdf.paper = doc.project.paper();
        pdf.title = doc.project.title;
        // The lambda borrows `doc` by reference, which is enough because writePdf finishes before
        // this case returns.
        const QString err = writePdf(pdf, 1, doc.pageCount(), [&doc](PageCanvas& c, int page) { doc.drawPage(c, page); });
        if (!err.isEmpty()) {
            MeldungInfo(err);
            if (m_host)
                m_host->message(err);
            return ll::kErrPrinter;
        }
        MeldungInfo(QStringLiteral("Bericht als PDF gespeichert: %1").arg(QDir::toNativeSeparators(pdf.path)));
        return ll::kOk;
    }
    case PrintDestination::Kind::Printer: {
        // Without a host, printing fails with this message.
        const QString err = m_host ? m_host->print(doc, j->dest) : QStringLiteral("Kein Drucker verfügbar.");
        if (!err.isEmpty()) {
            MeldungInfo(err);
            if (m_host)
                m_host->message(err);
            return ll::kErrPrinter;
        }
        return ll::kOk;
    }
    }
    return ll::kOk;
}

int LlEngine::LlPreviewDisplayA(int id, const QString& project, const QString&, QObject* window)
{
    Job* j = job(id);
    if (!j)
        return ll::kErrBadJob;
    if (!j->previewPending || !j->finished)
        return ll::kOk; // printed or cancelled: nothing to show
    // Project names are compared as absolute paths; on a mismatch the preview stays pending for a
    // later call with the matching project.
    if (QFileInfo(projectPath(project)).absoluteFilePath() != QFileInfo(j->finished->projectPath).absoluteFilePath())
        return ll::kErrNoProject;
    // Cleared before showing, so the preview appears once per print.
    j->previewPending = false;
    if (m_host)
        m_host->preview(window, *j->finished);
    return ll::kOk;
}

int LlEngine::LlJobClose(int id)
{
    return m_jobs.remove(id) ? ll::kOk : ll::kErrBadJob;
}

const ReportDocument* LlEngine::lastDocument(int id) const
{
    auto it = m_jobs.find(id);
    if (it == m_jobs.end() || !(*it)->finished)
        return nullptr;
    // The pointer refers into the job and becomes invalid when the job is closed or its next print
    // is started.
    return &*(*it)->finished;
}
