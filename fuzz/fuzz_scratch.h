#pragma once
// What the server targets share: a scratch data directory per process and a fixed "today", so
// the logbooks a target lays out, and therefore its findings, are the same on every run.
#include "model/workdir.h"
#include "server/serverlog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace fuzzscratch {

// The day the scratch logbooks end on; the seed frames carry dates of this stretch.
inline constexpr char kToday[] = "15.03.2024";

// A new, empty directory for this process ("tarolog-fuzz-{what}-{pid}"), in memory where there is
// a tmpfs, so the commits of the import (synchronous, like the real server's) do not wait for a
// disk. The directories of runs that ended in a crash are removed with the next run's.
inline QString makeDir(const char* what)
{
    const QString base = access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString prefix = QStringLiteral("tarolog-fuzz-%1-").arg(QLatin1String(what));
    for (const QString& old : QDir(base).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = old.mid(prefix.size()).toInt(&ok);
        if (ok && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            QDir(base + QLatin1Char('/') + old).removeRecursively();
    }
    static QString dir;
    dir = base + QLatin1Char('/') + prefix + QString::number(getpid());
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        std::abort();
    // A run that ends normally leaves nothing behind; a crash leaves the directory for a look.
    std::atexit([] { QDir(dir).removeRecursively(); });
    QFile today(dir + QStringLiteral("/heute.txt"));
    if (!today.open(QIODevice::WriteOnly) || today.write(kToday) < 0)
        std::abort();
    today.close();
    setenv("VAZADUVIZOZID_TODAY_FILE", QFile::encodeName(today.fileName()).constData(), 1);
    // Nothing on stderr for every refused request; messages of the formula engine stay in here.
    server::log::setQuiet(true);
    WorkDir::set(dir);
    return dir + QStringLiteral("/daten");
}

} // namespace fuzzscratch
