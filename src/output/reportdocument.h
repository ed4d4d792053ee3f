#pragma once
// What one print run of a report project produced: the project, the variables as they stood
// when printing began, which objects were switched on, and the rows each table received.
// It draws its pages on any PageCanvas (preview, printer, PDF).
#include "output/reportproject.h"

#include <QHash>
#include <QList>

struct ReportDocument {
    ReportProject project;
    QString projectPath;
    ReportValues variables;
    QHash<QString, bool> present;           // object name (lower case) -> printed
    QHash<QString, QList<ReportValues>> rows; // table name (lower case) -> rows of field values

    bool isPresent(const ProjectObject& o) const;
    int rowsPerPage(const ProjectObject& table) const;
    int pageCount() const;
    void drawPage(PageCanvas& canvas, int page) const;

    // A document showing the project with sample values: the given variables and `sampleRows`
    // copies of the given field values in every table; every object switched on as in the file.
    static ReportDocument sample(const ReportProject& project, const ReportValues& variables,
                                 const ReportValues& fields, int sampleRows = 3);
};
