/*
 * Fetches and sends each month's remarks file through the server link, with a local copy in the
 * working directory in between, and joins the months of a year into one RTF document. holen only
 * reports whether the file arrived, so jahresuebersicht calls it for a month before opening that
 * month's local copy. senden refuses a text over one request frame before anything else, then
 * writes the local copy and only after that sends it.
 */
#include "editors/bemerkungen.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QSaveFile>

namespace bemerkungen {

const QString kNetzfehlerLesen = QStringLiteral("Netzwerkfehler ! Bemerkungen konnten nicht gelesen werden.");
const QString kKeineBemerkungen =
    QStringLiteral("Keine Bemerkungen gefunden ! Zur Eingabe \r\nwechseln Sie bitte in den \"Ändern\"-Modus.");



// Three outcomes: an ok transfer is Da, a failure the link marks as fehlt means the server holds
// no file (Keine), and any other failure counts as a network fault.
Abruf holen(ServerLink& link, const QDate& date)
{
    const QString name = monatsDatei(date.month(), date.year(), link.plant());
    const Dateiergebnis e = link.DateiHolen(Dateiart::Bemerkungen, name, {}, date);
    if (e.ok)
        return Abruf::Da;
    return e.fehlt ? Abruf::Keine : Abruf::Netzfehler;
}


bool dateiSchreiben(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a short write
    // followed by cancelWriting leaves any earlier file at path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool senden(ServerLink& link, Prompt& prompt, const QDate& date, const QByteArray& rtfBytes)
{
    // Checked before the disk is touched, so an oversized text changes neither the local copy nor
    // the server's file.
    if (rtfBytes.size() > wire::kMaxRequestPayload) {
        prompt.message(QStringLiteral("Die Bemerkungen sind zu umfangreich (%1 Bytes, höchstens %2 Bytes).\r\n"
                                      "Bitte kürzen Sie den Text; es wurde nichts gespeichert.")
                           .arg(rtfBytes.size())
                           .arg(wire::kMaxRequestPayload));
        return false;
    }
    const QString name = monatsDatei(date.month(), date.year(), link.plant());
    // If the local copy cannot be written, nothing is sent to the server.
    if (!dateiSchreiben(WorkDir::file(name), rtfBytes)) {
        prompt.message(QStringLiteral("Kann Bemerkung nicht speichern !"));
        return false;
    }
    const Dateiergebnis e = link.DateiSenden(name, rtfBytes, {}, date, Dateiart::Bemerkungen);
    if (!e.ok)
        prompt.message(QStringLiteral("Netzwerkfehler ! Bemerkungen konnten nicht gespeichert werden."));
    return e.ok;
}

void entfernen(rtf::Absatz& absatz, const QString& text)
{
    if (text.isEmpty())
        return;
    // Each pass removes the first occurrence, spread over the runs it covers, and the loop ends
    // once the paragraph's text no longer contains it.
    for (;;) {
        const qsizetype at = absatz.text().indexOf(text);
        if (at < 0)
            return;
        // pos is where the current run starts in the joined text, and rest is how many characters
        // of the match are still to go. Example: runs "Bemer" and "kungen für X" with the match at
        // 0: the first run loses all 5 characters, the second its first 11, which leaves "X".
        qsizetype pos = 0;
        qsizetype rest = text.size();
        for (rtf::Lauf& l : absatz.laeufe) {
            const qsizetype len = l.text.size();
            if (rest > 0 && at + (text.size() - rest) < pos + len) {
                const qsizetype from = at + (text.size() - rest) - pos;
                const qsizetype n = std::min(rest, len - from);
                l.text.remove(from, n);
                rest -= n;
            }
            pos += len;
        }
        // Runs emptied by the removal are dropped, so the stored document carries no empty runs.
        absatz.laeufe.removeIf([](const rtf::Lauf& l) { return l.text.isEmpty(); });
    }
}

rtf::Dokument jahresuebersicht(ServerLink& link, Prompt& prompt, int year)
{
    rtf::Dokument d = ueberschrift(QStringLiteral("Bemerkungen des Jahres %1").arg(year));
    // The heading's last paragraph is dropped, because each month brings its own empty paragraph
    // in front of it.
    d.absaetze.removeLast();
    for (int m = 1; m <= 12; ++m) {
        const Abruf a = holen(link, QDate(year, m, 1));
        // The message is shown for each month that fails, and the loop goes on with the next
        // month.
        if (a == Abruf::Netzfehler) {
            prompt.message(kNetzfehlerLesen);
            continue;
        }
        if (a == Abruf::Keine)
            continue;
        // holen left the month's file in the working directory; if that copy cannot be opened, the
        // month is skipped without a message.
        QFile f(WorkDir::file(monatsDatei(m, year, link.plant())));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const rtf::Dokument monat = rtf::lesen(f.readAll());
        d.absaetze.append(rtf::Absatz{});
        d.absaetze.append(monat.absaetze);
    }
    // The removal runs only after all months are joined and covers every paragraph, the year's
    // heading included.
    for (rtf::Absatz& a : d.absaetze)
        entfernen(a, QStringLiteral("Bemerkungen für "));
    return d;
}

} // namespace bemerkungen
