#pragma once
// The server's own settings: "vazaduvizozid.ini" in the data directory; command-line flags win.
#include "protocol/TCP_Defs.h"

#include <QDate>
#include <QString>
#include <algorithm>

namespace server {

struct ServerSettings {
    QString dataDir;
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = wire::kDefaultPort;
    int maxConnections = 64;
    int idleTimeoutSecs = 24 * 3600; // a workstation may sit idle overnight
    int frameTimeoutSecs = 30;        // a request begun, or the first one, must arrive within this time
    // A connection that has not logged on and has been idle this long gives up its place when
    // the places run short.
    int anonymousIdleSecs = 60;
    // The reply to a failed log-on is held back this long (milliseconds), on that connection only.
    // It is also the first step of the delay before the next log-on of an account (or of an
    // address) that failed is checked; each further failure doubles it, up to logonPauseMaxMs.
    int logonPauseMs = 1000;
    int logonPauseMaxMs = 15000; // below the workstation's 20-second reply time-out
    // Places one address may hold without logging on while others want in; 0: a quarter of
    // maxConnections.
    int perAddressShare = 0;
    int addressShare() const { return perAddressShare > 0 ? perAddressShare : std::max(1, maxConnections / 4); }
    // Log-ons without the server's one-time value ("PP"), as workstations before it send them:
    // anyone who recorded one could send it again. Only where the administrator allows it.
    bool legacyLogon = false;
    // Files a workstation may store per plant, all kinds together.
    int maxFilesPerPlant = 2000;
    qint64 maxFileBytesPerPlant = 32 * 1024 * 1024;
    // The installation's first administrator, created by "init". These are settings so that
    // an installation can choose its own; the workstation's log-on dialog names these defaults.
    QString defaultAdminName = QStringLiteral("agrclrv");
    QString defaultAdminPassword = QStringLiteral("kiwam");

    static QString defaultDataDir();
    static QString iniFile(const QString& dir);
    // Creates the data directory when missing and makes it accessible to its owner only, also when
    // it existed: it holds password hashes and the plants' data. False when it cannot be created.
    static bool ensureDataDir(const QString& dir);
    // Reads the INI in dataDir over the defaults.
    void load();
    // Writes the INI with the current values when it does not exist yet.
    void writeDefaultsIfMissing() const;
    // Once the first administrator's password was changed or the account removed, the initial
    // password in the INI is of no use and must not lie there in clear: removes it from the file
    // when `user` is that account. True when the file no longer holds it.
    bool forgetDefaultPassword(const QString& user) const;
};

// "Today" for the logbooks. Tests point VAZADUVIZOZID_TODAY_FILE at a file holding a date
// ("dd.mm.yyyy") so that a day change can be brought about without waiting for midnight.
QDate today();

} // namespace server
