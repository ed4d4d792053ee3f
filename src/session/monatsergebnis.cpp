#include "session/monatsergebnis.h"

#include "model/meldungen.h"
#include "protocol/rechte.h"
#include "serverlink/serverlink.h"
#include "session/arbeitsstand.h"

#include <QDate>
#include <QFile>

namespace monatsbericht {

int holen(ServerLink& link, int month, int year)
{
    QFile::remove(leistDatei(month, year));
    link.clearLastSubCommand();
    link.ServerBefehl(QStringLiteral("RM"), link.plant(), QDate(year, month, 1));
    // Only an "RM" reply fills the buffer; any other answer means the server keeps no result.
    if (link.requestFailed() || link.lastSubCommand() != QLatin1String("RM"))
        return 0;
    const auto r = MonthResult::fromBytes(link.monthResult);
    if (!r || !schreiben(month, year, *r))
        return -1;
    return 0;
}

SpeichernErgebnis speichern(Arbeitsstand& stand, int month, int year, const MonthResult& r, const QByteArray& motxt,
                            QString* error)
{
    if (!stand.rechtPruefen(rechte::MonatsprotokollSpeichern))
        return SpeichernErgebnis::KeineRechte;
    ServerLink& link = stand.link();
    const QDate first(year, month, 1);
    link.monthResult = r.toBytes();
    const auto failed = [&](const QString& text) {
        if (error)
            *error = text;
        MeldungZeit(text);
        return SpeichernErgebnis::Fehlgeschlagen;
    };
    if (!link.ServerBefehl(QStringLiteral("WM"), link.plant(), first) || !link.lastRequestSent()
        || link.lastReplyRefused())
        return failed(QStringLiteral("Fehler beim Übertragen der Monatsberichte !"));
    if (!motxtSchreiben(month, year, motxt, error))
        return SpeichernErgebnis::Fehlgeschlagen;
    if (!link.ArbeitsdateiSenden(motxtName(month, year), {}, first).ok)
        return failed(QStringLiteral("Fehler beim Übertragen der Monatsberichte !"));
    return SpeichernErgebnis::Gespeichert;
}

} // namespace monatsbericht
