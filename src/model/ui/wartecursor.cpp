/*
 * Turns Qt's wait cursor on and off as a single override; g_busy makes repeated calls harmless,
 * and both calls do nothing without a QGuiApplication.
 */
#include "model/ui/wartecursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace helpers {

namespace {
bool g_busy = false;
}

void busyCursorOn()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || g_busy)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_busy = true;
}

void busyCursorOff()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !g_busy)
        return;
    QGuiApplication::restoreOverrideCursor();
    g_busy = false;
}

} // namespace helpers
