#pragma once
// "Als Bild speichern" of the graphic windows: asks for a PNG or SVG file in the export folder
// and saves the picture through the window's own routine.
#include <QString>
#include <functional>

class QWidget;

// speichern draws the picture into the chosen path and returns an error text, empty on success.
// was names the picture in the log line ("Grafik", "Jahresgrafik").
void bildSpeichernFragen(QWidget* parent, const QString& exportDir, const QString& vorschlag, const QString& titel,
                         const QString& was, const std::function<QString(const QString&)>& speichern);
