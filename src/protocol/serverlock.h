#pragma once
// The lock a running data server holds for its port. The workstation tests it before it starts
// a local server, so a second server is never started beside a running one.
#include <QDir>
#include <QLockFile>
#include <QString>

namespace serverlock {

inline QString path(quint16 port)
{
    return QDir::tempPath() + QStringLiteral("/vazaduvizozid-%1.lock").arg(port);
}

// True when a live process holds the lock of this port.
inline bool isHeld(quint16 port)
{
    QLockFile probe(path(port));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

} // namespace serverlock
