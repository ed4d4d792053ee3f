#pragma once
// Windows that remember their place keep it in TAROLOG.INI [Formen] {name}_l/_t/_w/_h.
#include <QString>

class QWidget;

// Restores left, top, width and height (defaults: 5/5 and the current size).
void restoreFormPosition(QWidget* window, const QString& name);
void saveFormPosition(const QWidget* window, const QString& name);

// A window larger than the free area of its screen (a design size or a place saved on a larger
// screen) is made to fit it and moved fully onto it; on a large screen nothing changes.
void anBildschirmAnpassen(QWidget* window);
