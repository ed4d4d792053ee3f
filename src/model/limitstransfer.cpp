/*
 * Removes the local LIMITS.INI, runs the caller's request and judges the outcome by the server's
 * answer and whether the file came back.
 */
#include "model/limitstransfer.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"

#include <QFile>

LimitsFetchResult fetchLimitsIni(const std::function<ServerAnswer()>& requestCX, const QString& plant, Prompt& prompt)
{
    const QString path = settings::limitsIniPath();
    // A copy left from before must not pass for the server's answer.
    QFile::remove(path);
    // A missing request counts as Failed; Failed and Ok are treated alike, and the file's presence
    // decides the result.
    const ServerAnswer answer = requestCX ? requestCX() : ServerAnswer::Failed;
    if (answer == ServerAnswer::No) {
        prompt.message(
            QStringLiteral("Die Anlage %1 existiert nicht.\r\nÜberprüfen Sie die Server-Konfiguration !").arg(plant));
        return LimitsFetchResult::PlantUnknown;
    }
    if (!QFile::exists(path))
        return LimitsFetchResult::Missing;
    MeldungZeit(QStringLiteral("LIMITS.INI für %1 neu eingelesen.").arg(plant));
    return LimitsFetchResult::Ok;
}
