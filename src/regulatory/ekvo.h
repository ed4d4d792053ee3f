#pragma once
// The Hessian self-monitoring mapping as the workstation keeps it: fetched from the server into
// the working directory, edited, checked and sent back.
#include "protocol/ekvodatei.h"

#include <QString>
#include <optional>

class ServerLink;
class Prompt;
template <typename T>
struct Ergebnis;
using Dateiergebnis = Ergebnis<QByteArray>;
namespace ekvo {
// Fetches the plant's mapping file into the working directory (the old local copy is removed
// first). ok when a file arrived, fehlt when the server holds none.
Dateiergebnis holen(ServerLink& link);
// Sends the local file back. ok only when the server confirmed it.
Dateiergebnis senden(ServerLink& link);
// The local file: presets when missing; nullopt with "Fehler beim Laden der EKVO-Konfigurationsdatei !"
// when it exists but cannot be read.
std::optional<EkvoKonfiguration> laden(const QString& path, Prompt& prompt, bool* vorhanden = nullptr);
// Writes the file (temporary name, renamed); "Kann Einstellungen nicht in >{file}< speichern !".
bool speichern(const EkvoKonfiguration& k, const QString& path, Prompt& prompt);
} // namespace ekvo
