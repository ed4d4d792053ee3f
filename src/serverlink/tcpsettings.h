#pragma once
// The [TCP/IP] values of TAROLOG.INI as the server link uses them. The fields carry the keys'
// names so the settings reader can fill them one to one.
#include <QDir>
#include <QString>

struct TcpSettings {
    QString Server = QStringLiteral("localhost");
    int Port = 28160;
    int TimeOut = 20;       // seconds
    int Aktualisierung = 0; // minutes
    // Path of the local data server program. Empty, or a Windows path left over from an old
    // TAROLOG.INI, means the vazaduvizozid binary beside the workstation.
    QString Serverpfad;
    // Data directory handed to a local server this workstation starts.
    QString Serverdaten = QDir::homePath() + QStringLiteral("/.local/share/tarolog-server/");

    // Refresh interval of cached month files in days.
    double refreshDays() const { return Aktualisierung > 0 ? Aktualisierung / 1440.0 : 0.0; }
    bool isLocal() const { return Server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0; }
};
