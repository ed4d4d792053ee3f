/*
 * Reads and writes window places through the WindowPlace record of the TAROLOG settings, and keeps
 * restored windows on their screen. restoreFormPosition moves the window and, for positive sizes,
 * resizes it, then calls anBildschirmAnpassen. That function shrinks the window to the free screen
 * area less room for a title bar and clamps its position so the whole window lies inside that
 * area.
 */
#include "model/ui/formpos.h"
#include "model/inifile.h"
#include "model/settings.h"

#include <QGuiApplication>
#include <algorithm>
#include <QScreen>
#include <QWidget>

void anBildschirmAnpassen(QWidget* window)
{
    if (!window)
        return;
    // A window that has no screen yet is measured against the primary screen; with no screen at
    // all nothing changes.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frei = screen->availableGeometry();
    // The frame around the window is not part of its size: leave room for a title bar.
    const QSize platz(frei.width(), std::max(1, frei.height() - 30));
    // The minimum size wins over the screen, so a window can stay larger than the free area.
    const QSize groesse = window->size().boundedTo(platz).expandedTo(window->minimumSize());
    if (groesse != window->size())
        window->resize(groesse);
    // Example: a free area starting at left 0 and 1920 wide, with an 800 wide window, gives maxX
    // 1120. std::max keeps maxX from falling below the left edge, which would leave std::clamp
    // with bounds in the wrong order.
    const int maxX = frei.left() + std::max(0, frei.width() - groesse.width());
    const int maxY = frei.top() + std::max(0, platz.height() - groesse.height());
    const QPoint pos(std::clamp(window->x(), frei.left(), maxX), std::clamp(window->y(), frei.top(), maxY));
    if (pos != window->pos())
        window->move(pos);
}

void restoreFormPosition(QWidget* window, const QString& name)
{
    if (!window)
        return;
    const IniFile& ini = settings::tarologIni();
    const WindowPlace p = WindowPlace::read(ini, name, window->size());
    window->move(p.left, p.top);
    // A zero or negative stored size keeps the window's current size.
    if (p.width > 0 && p.height > 0)
        window->resize(p.width, p.height);
    anBildschirmAnpassen(window);
}

void saveFormPosition(const QWidget* window, const QString& name)
{
    if (!window)
        return;
    IniFile& ini = settings::tarologIni();
    WindowPlace p;
    p.left = window->x();
    p.top = window->y();
    p.width = window->width();
    p.height = window->height();
    p.write(ini, name);
}
