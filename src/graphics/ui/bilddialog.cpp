/*
 * Asks for a PNG or SVG path in the export folder, hands it to the caller's drawing routine, and
 * logs the outcome; on failure it also shows a warning box.
 */
#include "graphics/ui/bilddialog.h"

#include "model/meldungen.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

void bildSpeichernFragen(QWidget* parent, const QString& exportDir, const QString& vorschlag, const QString& titel,
                         const QString& was, const std::function<QString(const QString&)>& speichern)
{
    QDir().mkpath(exportDir);
    QString filter;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Als Bild speichern"), exportDir + vorschlag,
                                                QStringLiteral("PNG-Bild (*.png);;SVG-Grafik (*.svg)"), &filter);
    if (path.isEmpty())
        return;
    // A name typed without either extension gets the one of the selected filter: "Bild" with the
    // SVG filter becomes "Bild.svg", and any other filter gives ".png".
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) && !path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        path += filter.contains(QStringLiteral("svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString err = speichern(path);
    if (!err.isEmpty()) {
        MeldungInfo(err);
        QMessageBox::warning(parent, titel, err);
    } else {
        MeldungInfo(QStringLiteral("%1 als Bild gespeichert: %2").arg(was, QDir::toNativeSeparators(path)));
    }
}
