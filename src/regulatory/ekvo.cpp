/*
 * Moves the Hessian mapping file between the server and the working directory, and reads or writes
 * the local copy, reporting failures through the prompt. holen and senden only pass the fixed file
 * name to the link.
 */
#include "regulatory/ekvo.h"

#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QSaveFile>

namespace ekvo {

Dateiergebnis holen(ServerLink& link)
{
    return link.DateiHolen(QString::fromLatin1(kDatei));
}

Dateiergebnis senden(ServerLink& link)
{
    return link.ArbeitsdateiSenden(QString::fromLatin1(kDatei));
}

std::optional<EkvoKonfiguration> laden(const QString& path, Prompt& prompt, bool* vorhanden)
{
    EkvoKonfiguration k = voreinstellung();
    QFile f(path);
    if (vorhanden)
        *vorhanden = f.exists();
    // A missing file is not an error. The presets come back, and *vorhanden, set just above, tells
    // the caller the file was absent.
    if (!f.exists())
        return k;
    if (!f.open(QIODevice::ReadOnly) || !lesen(f.readAll(), k)) {
        prompt.message(QStringLiteral("Fehler beim Laden der EKVO-Konfigurationsdatei !"), QString(), Prompt::Icon::Warning);
        return std::nullopt;
    }
    return k;
}

bool speichern(const EkvoKonfiguration& k, const QString& path, Prompt& prompt)
{
    QSaveFile f(path);
    const QByteArray b = schreiben(k);
    // QSaveFile writes to a temporary file and commit replaces the target, so a short write or a
    // failed commit leaves the old file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
        prompt.message(QStringLiteral("Kann Einstellungen nicht in >%1< speichern !").arg(path), QString(),
                       Prompt::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace ekvo
