#include "logbook/startmarke.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace startmarke {

namespace {

// Boot id and start tick of a process: a process id is handed out again, this pair is not.
QString prozessStart(qint64 pid)
{
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!boot.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks; the fields after it are plain.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the whole line is the 20th after the name.
    if (fields.size() < 20)
        return {};
    return QString::fromLatin1(boot.readAll().trimmed()) + QLatin1Char('/') + QString::fromLatin1(fields.at(19));
}

} // namespace

Inhaber dieserProzess()
{
    Inhaber i;
    i.pid = QCoreApplication::applicationPid();
    i.host = QSysInfo::machineHostName();
    i.start = prozessStart(i.pid);
    return i;
}

bool laeuft(const Inhaber& inhaber)
{
    if (inhaber.pid <= 0 || inhaber.host != QSysInfo::machineHostName())
        return true;
    if (::kill(pid_t(inhaber.pid), 0) != 0 && errno == ESRCH)
        return false;
    // Alive under that number: the same process only if it started when the mark says.
    if (!inhaber.start.isEmpty()) {
        const QString jetzt = prozessStart(inhaber.pid);
        if (!jetzt.isEmpty() && jetzt != inhaber.start)
            return false;
    }
    return true;
}

Zustand pruefen(const QString& path, Inhaber* inhaber)
{
    QFile f(path);
    if (!f.exists())
        return Zustand::Frei;
    Inhaber i;
    if (f.open(QIODevice::ReadOnly)) {
        // A few short lines; anything longer is not a mark of ours.
        const QList<QByteArray> lines = f.read(1024).split('\n');
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0)
                continue;
            const QByteArray key = line.left(eq);
            const QString value = QString::fromUtf8(line.mid(eq + 1));
            if (key == "pid")
                i.pid = value.toLongLong();
            else if (key == "host")
                i.host = value;
            else if (key == "start")
                i.start = value;
        }
    }
    if (inhaber)
        *inhaber = i;
    if (i.pid <= 0 || i.host.isEmpty())
        return Zustand::Belegt;
    return laeuft(i) ? Zustand::Belegt : Zustand::Verwaist;
}

bool anlegen(const QString& path)
{
    QFile f(path);
    // Created only when absent: of two copies starting together, one gets it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const Inhaber i = dieserProzess();
    const QByteArray text = "pid=" + QByteArray::number(i.pid) + "\nhost=" + i.host.toUtf8() + "\nstart="
                            + i.start.toUtf8() + '\n';
    // A mark whose text could not be written still marks this copy; others read it as running.
    f.write(text);
    f.flush();
    return true;
}

} // namespace startmarke
