#pragma once
// A graphic page as a picture: PNG (a raster at a chosen resolution) or SVG (vector), drawn by
// the same page routine as the preview sheet, the printer and PDF.
#include "output/pagewriter.h"

#include <QImage>
#include <functional>

namespace grafikbild {

using Seite = std::function<void(PageCanvas&)>;

// The page drawn on an image of the paper's size at pixelsProMm (white background); glatt =
// antialiased (files), off where exact colours matter.
QImage bild(PaperSize paper, double pixelsProMm, bool glatt, const Seite& seite, const QString& face = QStringLiteral("Arial"),
            int fontSize = 6);

// Writes the page to path: ".png" as a raster (6 pixels per mm), ".svg" as vector graphics,
// anything else refused. Written under a temporary name and renamed. Empty string on success,
// else the German reason.
QString speichern(const QString& path, PaperSize paper, const Seite& seite, const QString& face = QStringLiteral("Arial"),
                  int fontSize = 6);

} // namespace grafikbild
