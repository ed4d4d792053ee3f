#pragma once
// A report project (*.lst): one page of named objects - texts with {Variable} placeholders,
// tables whose columns show fields and whose rows repeat, and lines - with positions and fonts
// in 0.1 mm. The text format is documented in src/output/README.md.
#include "output/pagewriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ProjectColumn {
    QString title;      // may hold placeholders of variables
    int width = 300;    // 0.1 mm
    int align = 0;      // 0 left, 1 right, 2 centred
    QString content;    // placeholders of fields (and variables)
    bool operator==(const ProjectColumn&) const = default;
};

struct ProjectObject {
    enum class Type { Text, Table, Line };
    enum class Pages { All, First, Last };

    Type type = Type::Text;
    QString name;
    // Box in 0.1 mm from the top left corner of the printable area, y growing downwards.
    int x = 100;
    int y = 100;
    int width = 1000;
    int height = 100;
    QString face = QStringLiteral("Arial");
    int fontHeight = 40;   // cell height in 0.1 mm
    int style = 0;         // style flags: 1 italic, 2 underline, 4 thin, 8 bold
    int align = 0;         // 0 left, 1 right, 2 centred
    quint32 color = 0;     // Windows colour value 0x00BBGGRR
    bool enabled = true;
    Pages pages = Pages::All;
    QStringList lines;            // text
    bool wrap = false;            // text: long lines break at blanks to stay inside the box width
    QList<ProjectColumn> columns; // table
    int rowHeight = 50;           // table
    int headerStyle = 8;          // table
    bool frame = true;            // table
    int penWidth = 3;             // line, 0.1 mm

    bool operator==(const ProjectObject&) const = default;
};

struct ReportProject {
    QString title;
    int pageWidth = 2840;   // printable area in 0.1 mm
    int pageHeight = 1990;
    QList<ProjectObject> objects;

    PaperSize paper() const { return PaperSize{pageWidth / 10.0, pageHeight / 10.0}; }
    ProjectObject* find(const QString& name);
    const ProjectObject* find(const QString& name) const;
    // A name no object carries yet, from a stem ("Text" -> "Text3").
    QString freeName(const QString& stem) const;

    // Parses the file text (Windows-1252). On failure returns nullopt and a German reason with
    // the line number.
    static std::optional<ReportProject> parse(const QByteArray& data, QString* error = nullptr);
    QByteArray serialize() const;

    static std::optional<ReportProject> load(const QString& path, QString* error = nullptr);
    // Written to a temporary file and renamed, so a failed save keeps the previous project.
    bool save(const QString& path, QString* error = nullptr) const;

    bool operator==(const ReportProject&) const = default;
};

// Object names stand inside "[Typ Name]" and behind ":" in the program's calls: no brackets,
// colons, braces, "|", ";" or "=", no leading or trailing blanks.
bool isValidObjectName(const QString& name);

// A value handed to the engine: its text and whether it was defined as a number.
struct ReportValue {
    QString text;
    bool numeric = false;
};
using ReportValues = QHash<QString, ReportValue>;

// Replaces "{Name}" and "{Name:N}" (N decimals for numbers, decimal comma) by the values; the
// first map wins over the second. Unknown names give empty text; "{{" and "}}" are literal braces.
QString fillPlaceholders(const QString& text, const ReportValues& first, const ReportValues& second = {});
// Placeholder names used in a text.
QStringList placeholderNames(const QString& text);

// The layout written for a project file that does not exist yet, so a report always prints:
// a known report gets its own arrangement, any other one a title, every variable and one table
// with every field.
ReportProject defaultProject(const QString& fileName, const QStringList& variables, const QStringList& fields);
