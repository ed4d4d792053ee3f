#pragma once
// Opens a spreadsheet the way a plant opens it: LibreOffice Calc converts it to CSV and the
// cells come back with their kind — text cells are quoted by the export filter, numbers and
// dates are not. Tests call available() first and GTEST_SKIP() with a reason when it is false.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

namespace calc {

struct Cell {
    QString text;
    bool quoted = false; // a text cell
    bool operator==(const Cell&) const = default;
};
using Sheet = QVector<QVector<Cell>>;

inline QString soffice() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }
inline bool available() { return !soffice().isEmpty(); }

// Cells of a CSV line: "," separates, '"' quotes, "" inside quotes is one quote.
inline QVector<Cell> parseCsvLine(const QString& line)
{
    QVector<Cell> cells;
    Cell cur;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    cur.text += ch;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cur.text += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            inQuotes = true;
            cur.quoted = true;
        } else if (ch == QLatin1Char(',')) {
            cells.append(cur);
            cur = Cell();
        } else {
            cur.text += ch;
        }
    }
    cells.append(cur);
    return cells;
}

// The first sheet of `file` (US number format: "12.5"); empty when the conversion failed.
inline Sheet open(const QString& file, QString* log = nullptr)
{
    QTemporaryDir dir;
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice(), {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                        QStringLiteral("--convert-to"),
                        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true,true"),
                        QStringLiteral("--outdir"), dir.path(), file});
    p.waitForFinished(120000);
    if (log)
        *log = QString::fromLocal8Bit(p.readAll());
    QFile out(QDir(dir.path()).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".csv")));
    Sheet sheet;
    if (!out.open(QIODevice::ReadOnly))
        return sheet;
    QString text = QString::fromUtf8(out.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        sheet.append(parseCsvLine(line));
    return sheet;
}

inline Cell at(const Sheet& s, int row, int col)
{
    if (row < 0 || row >= s.size() || col < 0 || col >= s[row].size())
        return Cell();
    return s[row][col];
}

} // namespace calc
