#pragma once
// The main window's menu items that act on the server connection: the network settings under
// "Einstellungen / Netzwerk", the re-fetch of online data and the choice of a plant. They ask
// through the link's prompt; the link only keeps the connection and the values.
#include "serverlink/serverlink.h"

#include <QDate>
#include <QString>
#include <functional>


namespace netzmenue {

// Each asks, repeats after "Fehlerhafte Eingabe !", and on a new value hands what TAROLOG.INI
// [TCP/IP] shall hold to the link (settingsEdited). Time-out and refresh interval apply at once;
// address, port and program path at the next start.
bool ServerPort1Click(ServerLink& link);
bool TimeOut1Click(ServerLink& link);
bool Aktualisierung1Click(ServerLink& link);
// chooseProgram is the file dialog "VazaduvIzozid suchen", started in the given folder; it
// returns the chosen file or an empty text.
bool ServerAdresse1Click(ServerLink& link, const std::function<QString(const QString& startDir)>& chooseProgram);
void ExterneServer1Click(ServerLink& link);

// "ONDAX-Daten neu abrufen" ("DE") and "Kanaldaten abrufen" ("DK"): rights check, question,
// request. rightGranted runs the main window's guard (log-on dialog, "Sie haben keine
// ausreichenden Rechte !"); without it the link's own rights table and level decide.
bool onlineNeuAbrufen(ServerLink& link, ServerLink::Onlinequelle quelle, const QDate& day,
                      const std::function<bool()>& rightGranted = {});

// The plant combo box changed: saves LIMITS.INI first when the user may change limits.
void plantSelected(ServerLink& link, int index);

} // namespace netzmenue
