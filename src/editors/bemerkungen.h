#pragma once
// Remarks per plant and month: one RTF file on the server, fetched with "RB" and stored with
// "WB"; and the joined overview of a year, kept locally only.
#include "model/rtf.h"
#include "protocol/bemerkungsdatei.h"

#include <QDate>
#include <QString>

class Prompt;
class ServerLink;

namespace bemerkungen {


extern const QString kNetzfehlerLesen;   // "Netzwerkfehler ! Bemerkungen konnten nicht gelesen werden."
extern const QString kKeineBemerkungen;  // read mode and no file

enum class Abruf { Netzfehler, Keine, Da };
// Fetches the remarks of the month of date into the working directory (the local copy is
// deleted first, so a missing file afterwards means the server holds none).
Abruf holen(ServerLink& link, const QDate& date);


// Writes the month's remarks to the working directory and sends them with "WB" for the
// working date. A text larger than one frame is refused with a message before anything is
// written: the server would cut it. False on any failure (a message has been shown).
bool senden(ServerLink& link, Prompt& prompt, const QDate& date, const QByteArray& rtfBytes);

// Joins the remarks of the twelve months of a year under the heading "Bemerkungen des Jahres
// {yyyy}", each month after an empty paragraph; the months' own headings lose their leading
// "Bemerkungen für ". A failed month is reported once and left out.
rtf::Dokument jahresuebersicht(ServerLink& link, Prompt& prompt, int year);

// Removes every occurrence of text from the paragraph, also across format runs.
void entfernen(rtf::Absatz& absatz, const QString& text);

// Writes bytes to path through a temporary file; false when the disk refused.
bool dateiSchreiben(const QString& path, const QByteArray& bytes);

} // namespace bemerkungen
