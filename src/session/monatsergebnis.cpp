/*
 * Moves month results between the server link and the working directory. holen clears the local
 * cache file before asking the link and writing the answer. speichern checks the right, sends the
 * record, writes the month text locally and then sends that file. Each step runs only after the
 * one before it succeeded.
 */
#include "session/monatsergebnis.h"

#include "model/meldungen.h"
#include "protocol/rechte.h"
#include "serverlink/serverlink.h"
#include "session/arbeitsstand.h"

#include <QDate>
#include <QFile>

namespace monatsbericht {

Ergebnis<MonthResult> holen(ServerLink& link, int month, int year)
{
    // Removing first means a failed or empty fetch can leave no stale month file behind.
    QFile::remove(leistDatei(month, year));
    Ergebnis<MonthResult> e = link.monatsergebnisHolen(month, year);
    // The server answered, but the file could not be written: this counts as a failure with the
    // same message.
    if (e.ok && !schreiben(month, year, e.wert)) {
        e.ok = false;
        e.grund = QStringLiteral("Fehler beim Übertragen der Monatsberichte !");
    }
    return e;
}

SpeichernErgebnis speichern(Arbeitsstand& stand, int month, int year, const MonthResult& r, const QByteArray& motxt,
                            QString* error)
{
    if (!stand.rechtPruefen(rechte::MonatsprotokollSpeichern))
        return SpeichernErgebnis::KeineRechte;
    ServerLink& link = stand.link();
    const QDate first(year, month, 1);
    const auto failed = [&](const QString& text) {
        if (error)
            *error = text;
        MeldungZeit(text);
        return SpeichernErgebnis::Fehlgeschlagen;
    };
    if (!link.monatsergebnisSenden(month, year, r).ok)
        return failed(QStringLiteral("Fehler beim Übertragen der Monatsberichte !"));
    // motxtSchreiben fills error itself, so failed is not used here.
    if (!motxtSchreiben(month, year, motxt, error))
        return SpeichernErgebnis::Fehlgeschlagen;
    // The file goes out only after it was written locally; first dates it to day 1 of the month.
    if (!link.ArbeitsdateiSenden(motxtName(month, year), {}, first).ok)
        return failed(QStringLiteral("Fehler beim Übertragen der Monatsberichte !"));
    return SpeichernErgebnis::Gespeichert;
}

} // namespace monatsbericht
