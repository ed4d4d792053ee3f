#pragma once
// Tells systemd (Type=notify) how the server is doing, so that a unit ordered After= the server
// starts only once the server listens. Without $NOTIFY_SOCKET (started by hand, by the
// workstation, by a test) nothing is sent.
#include <QByteArray>

namespace server {

// state: e.g. "READY=1\nSTATUS=…" or "STOPPING=1". False when a service manager asked for
// notifications and the message did not reach it.
bool notifyServiceManager(const QByteArray& state);

} // namespace server
