#pragma once
// A workstation's link to a data server that a test started on this machine.
#include "model/settings.h"
#include "serverlink/serverlink.h"

// Points the link at 127.0.0.1:port with a short time-out. The server's notices only set the
// link's flags, so a test sees them instead of a timer acting on them. Does not connect.
inline void linkZumTestserver(ServerLink& link, quint16 port, Prompt* prompt)
{
    link.setPrompt(prompt);
    link.setNoticeTimerEnabled(false);
    TcpIpSettings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = port;
    s.timeoutSeconds = 10;
    link.setSettings(s);
}
