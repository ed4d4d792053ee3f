#pragma once
// The offscreen platform's screen for window tests, set before the shared main creates the
// application.
#include <QSize>

// Writes the screen description into a directory of this process alone (test processes run
// side by side and must never read each other's half-written file) and points the offscreen
// platform at it. Returns whether the description could be written; without it the platform's
// own screen stays.
bool offscreenBildschirm(QSize groesse);
