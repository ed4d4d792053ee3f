#include "regulatory/ekvo.h"

#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QSaveFile>

namespace ekvo {

bool holen(ServerLink& link)
{
    const QString name = QString::fromLatin1(kDatei);
    QFile::remove(ServerLink::localPath(name));
    link.setTransferFile(name);
    link.ServerBefehl(QStringLiteral("CX"), link.plant(), link.currentDay());
    return QFile::exists(ServerLink::localPath(name));
}

bool senden(ServerLink& link)
{
    const QString name = QString::fromLatin1(kDatei);
    if (!QFile::exists(ServerLink::localPath(name)))
        return false;
    link.setTransferFile(name);
    return link.ServerBefehl(QStringLiteral("WX"), link.plant(), link.currentDay()) && !link.lastReplyRefused();
}

std::optional<EkvoKonfiguration> laden(const QString& path, Prompt& prompt, bool* vorhanden)
{
    EkvoKonfiguration k = voreinstellung();
    QFile f(path);
    if (vorhanden)
        *vorhanden = f.exists();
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
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
        prompt.message(QStringLiteral("Kann Einstellungen nicht in >%1< speichern !").arg(path), QString(),
                       Prompt::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace ekvo
