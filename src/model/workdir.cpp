/*
 * Keeps the program directory in one function-local string, which holds the process's current
 * directory until init or set replaces it; path and file read it from then on. init scans every
 * argument, so the last --workdir given wins, and otherwise falls back to TAROLOG_HOME and then a
 * folder under home.
 */
#include "model/workdir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& current()
{
    static QString dir = QDir::currentPath();
    return dir;
}
} // namespace

namespace WorkDir {

QString init(const QStringList& arguments)
{
    QString dir;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--workdir") && i + 1 < arguments.size())
            dir = arguments[i + 1];
        else if (a.startsWith(QLatin1String("--workdir=")))
            dir = a.mid(10);
    }
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TAROLOG_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/tarolog");
    if (!QDir().mkpath(dir))
        return QString();
    set(dir);
    return path();
}

void set(const QString& dir)
{
    QDir().mkpath(dir);
    current() = QDir(dir).absolutePath();
}

QString path() { return current(); }

QString file(const QString& name)
{
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so that sub\x.txt also keeps only x.txt.
    base = QFileInfo(base).fileName();
    return current() + QLatin1Char('/') + base;
}

QString defaultExportDir() { return QDir::homePath() + QStringLiteral("/TAROLOG_EXPORT/"); }

} // namespace WorkDir
