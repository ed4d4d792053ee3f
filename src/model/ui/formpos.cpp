#include "model/ui/formpos.h"
#include "model/inifile.h"
#include "model/settings.h"

#include <QWidget>

void restoreFormPosition(QWidget* window, const QString& name)
{
    if (!window)
        return;
    const IniFile ini(settings::tarologIniPath());
    const WindowPlace p = WindowPlace::read(ini, name, window->size());
    window->move(p.left, p.top);
    if (p.width > 0 && p.height > 0)
        window->resize(p.width, p.height);
}

void saveFormPosition(const QWidget* window, const QString& name)
{
    if (!window)
        return;
    IniFile ini(settings::tarologIniPath());
    WindowPlace p;
    p.left = window->x();
    p.top = window->y();
    p.width = window->width();
    p.height = window->height();
    p.write(ini, name);
}
