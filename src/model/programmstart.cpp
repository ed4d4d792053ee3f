#include "model/programmstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory only this user may enter, as Qt requires of a runtime directory.
bool eigenesPrivatesVerzeichnis(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

void laufzeitVerzeichnisVorbereiten()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray tmp = QDir::tempPath().toLocal8Bit();
    QByteArray path = tmp + "/runtime-" + QByteArray::number(uint(::geteuid()));
    if (!eigenesPrivatesVerzeichnis(path)) {
        // Taken by someone else: a fresh one of our own instead.
        QByteArray muster = tmp + "/tarolog-runtime-XXXXXX";
        if (!::mkdtemp(muster.data()))
            return; // Qt's own fallback and its warning then
        path = muster;
    }
    qputenv("XDG_RUNTIME_DIR", path);
}

bool qtDeutschLaden(QCoreApplication& app)
{
    auto* t = new QTranslator(&app);
    if (t->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && app.installTranslator(t))
        return true;
    delete t;
    return false;
}
