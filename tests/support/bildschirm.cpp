/*
 * Writes a one-screen JSON description of the requested size into a temporary directory that lives
 * for the whole process, then sets QT_QPA_PLATFORM so the offscreen platform loads it.
 */
#include "support/bildschirm.h"

#include <QFile>
#include <QTemporaryDir>

bool offscreenBildschirm(QSize groesse)
{
    // Lives as long as the process: the platform reads the file when the application starts.
    static QTemporaryDir verzeichnis;
    if (!verzeichnis.isValid())
        return false;
    const QString datei = verzeichnis.filePath(QStringLiteral("bildschirm.json"));
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // For a size of 1280 by 800, the two placeholders become width 1280 and height 800.
    const QByteArray json = QStringLiteral(R"({"screens":[{"name":"Arbeitsplatz","x":0,"y":0,"width":%1,"height":%2,)"
                                           R"("logicalDpi":96,"dpr":1}]})")
                                .arg(groesse.width())
                                .arg(groesse.height())
                                .toUtf8();
    // A short write or a failed flush returns false before the environment variable is set, so the
    // platform keeps its own screen.
    if (f.write(json) != json.size() || !f.flush())
        return false;
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(datei));
    return true;
}
