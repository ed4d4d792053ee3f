#pragma once
// The program directory: "$aktiv", the settings files, the caches and TAROLOG_LOG.TXT live here.
// Chosen once at start-up (--workdir DIR, else $TAROLOG_HOME, else ~/.local/share/tarolog/).
#include <QString>
#include <QStringList>

namespace WorkDir {

// Resolves the directory from the arguments and the environment, creates it when missing and
// makes it the program directory. Returns the absolute path, or an empty string on failure.
QString init(const QStringList& arguments);
// Sets the program directory directly (tests, tools). Creates it when missing.
void set(const QString& dir);
// Absolute path of the program directory, without trailing slash.
QString path();
// Absolute path of a file in the program directory. A name carrying another directory keeps only
// its file name part, so nothing outside the program directory is ever touched.
QString file(const QString& name);
// The export directory default: ~/TAROLOG_EXPORT/
QString defaultExportDir();

} // namespace WorkDir
