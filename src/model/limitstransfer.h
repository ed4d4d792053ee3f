#pragma once
// Fetching LIMITS.INI of the current plant from the server ("CX"; sending it back is
// ServerLink::LimitsSenden). The request itself belongs to the server link; it is passed in, so
// the rules around it (the local copy removed first, the messages) live in one place.
#include <QString>
#include <functional>

class Prompt;

enum class ServerAnswer { Ok, No, Failed };

enum class LimitsFetchResult { Ok, PlantUnknown, Missing };

// Removes the local LIMITS.INI, runs `requestCX` and checks what arrived. "NO" from the server
// shows "Die Anlage {plant} existiert nicht.\r\nÜberprüfen Sie die Server-Konfiguration !".
LimitsFetchResult fetchLimitsIni(const std::function<ServerAnswer()>& requestCX, const QString& plant, Prompt& prompt);
