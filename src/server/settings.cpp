/*
 * Handles the server's INI in the data directory. load() lays the file's values over the struct's
 * defaults, forcing each into a usable range. writeDefaultsIfMissing() writes the current values
 * once, so that the file exists to be edited. forgetDefaultPassword() later strips the initial
 * administrator password from it. ensureDataDir() creates the directory and narrows it to its
 * owner before the file goes in. today() lets a file named in the environment override the system
 * date.
 */
#include "server/settings.h"
#include "model/inifile.h"
#include "protocol/TCP_Defs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

namespace server {

QString ServerSettings::defaultDataDir()
{
    return QDir::homePath() + QStringLiteral("/.local/share/tarolog-server");
}

QString ServerSettings::iniFile(const QString& dir) { return QDir(dir).filePath(QStringLiteral("vazaduvizozid.ini")); }

bool ServerSettings::ensureDataDir(const QString& dir)
{
    // mkpath also creates missing parents. An existing directory skips creation, so false comes
    // only from a directory that could not be made.
    if (!QDir(dir).exists() && !QDir().mkpath(dir))
        return false;
    // Also a directory that was there before: an earlier version or a hand-made one left it open
    // to everybody.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void ServerSettings::load()
{
    // Without an INI every field keeps its default, and nothing is written here.
    if (!QFile::exists(iniFile(dataDir)))
        return;
    IniFile ini(iniFile(dataDir));
    // Autosave is turned off because this object is only read from.
    ini.setAutoSave(false);
    // num falls back when the value is missing, empty or not a number. For example, "abc" for Port
    // keeps the current port, and " 8080 " is trimmed and read as 8080.
    auto num = [&](const char* sec, const char* key, int fallback) {
        bool ok = false;
        const int v = ini.readString(QLatin1String(sec), QLatin1String(key)).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    listenAddress = ini.readString(QStringLiteral("Server"), QStringLiteral("Adresse"), listenAddress).trimmed();
    // An out-of-range port such as 0 or 70000 is ignored rather than clamped, so the previous port
    // stays.
    const int p = num("Server", "Port", port);
    if (p > 0 && p < 65536)
        port = static_cast<quint16>(p);
    maxConnections = std::max(1, num("Server", "MaxVerbindungen", maxConnections));
    idleTimeoutSecs = std::max(10, num("Server", "Leerlaufzeit", idleTimeoutSecs));
    frameTimeoutSecs = std::max(1, num("Server", "Anfragezeit", frameTimeoutSecs));
    anonymousIdleSecs = std::max(1, num("Server", "LeerlaufOhneAnmeldung", anonymousIdleSecs));
    logonPauseMs = std::clamp(num("Server", "Anmeldepause", logonPauseMs), 0, 10000);
    // The maximum is clamped after the first pause and never falls below it. With Anmeldepause
    // 3000 and AnmeldepauseHoechstens 2000, logonPauseMaxMs becomes 3000.
    logonPauseMaxMs = std::clamp(num("Server", "AnmeldepauseHoechstens", logonPauseMaxMs), logonPauseMs, 60000);
    // This is read after maxConnections so that it can be capped by it. A value of 0 stays 0 and
    // lets addressShare() use a quarter of maxConnections.
    perAddressShare = std::clamp(num("Server", "VerbindungenJeAdresse", perAddressShare), 0, maxConnections);
    // Any non-zero number turns the legacy log-on on. A missing value keeps the current setting.
    legacyLogon = num("Server", "AlteAnmeldung", legacyLogon ? 1 : 0) != 0;
    maxFilesPerPlant = std::max(100, num("Server", "DateienJeAnlage", maxFilesPerPlant));
    // The INI holds whole megabytes: the default 32 MiB is shown as 32 (>> 20) and read back as 32
    // << 20 bytes. The int is widened to qint64 before the shift, so large megabyte counts don't
    // overflow.
    maxFileBytesPerPlant = qint64(std::max(1, num("Server", "MBJeAnlage", int(maxFileBytesPerPlant >> 20)))) << 20;
    defaultAdminName = ini.readString(QStringLiteral("Verwaltung"), QStringLiteral("Standardbenutzer"), defaultAdminName);
    defaultAdminPassword =
        ini.readString(QStringLiteral("Verwaltung"), QStringLiteral("Standardkennwort"), defaultAdminPassword);
}

void ServerSettings::writeDefaultsIfMissing() const
{
    const QString path = iniFile(dataDir);
    // An existing INI is never overwritten, so values an administrator changed survive every
    // start.
    if (QFile::exists(path))
        return;
    // The INI is built in memory without a path and serialized below. The file is therefore only
    // written through the QFile that sets its mode first.
    IniFile ini{QString()};
    ini.setAutoSave(false);
    ini.writeString(QStringLiteral("Server"), QStringLiteral("Adresse"), listenAddress);
    ini.writeString(QStringLiteral("Server"), QStringLiteral("Port"), QString::number(port));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("MaxVerbindungen"), QString::number(maxConnections));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("Leerlaufzeit"), QString::number(idleTimeoutSecs));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("Anfragezeit"), QString::number(frameTimeoutSecs));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("LeerlaufOhneAnmeldung"), QString::number(anonymousIdleSecs));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("Anmeldepause"), QString::number(logonPauseMs));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("AnmeldepauseHoechstens"), QString::number(logonPauseMaxMs));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("VerbindungenJeAdresse"), QString::number(perAddressShare));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("AlteAnmeldung"), legacyLogon ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("DateienJeAnlage"), QString::number(maxFilesPerPlant));
    ini.writeString(QStringLiteral("Server"), QStringLiteral("MBJeAnlage"), QString::number(maxFileBytesPerPlant >> 20));
    ini.writeString(QStringLiteral("Verwaltung"), QStringLiteral("Standardbenutzer"), defaultAdminName);
    ini.writeString(QStringLiteral("Verwaltung"), QStringLiteral("Standardkennwort"), defaultAdminPassword);
    // The directory is made first, so the file can be created inside it even on a first start.
    ensureDataDir(dataDir);
    QFile f(path);
    // When the file cannot be opened nothing is written. Because the file still does not exist,
    // the next call tries again.
    if (f.open(QIODevice::WriteOnly)) {
        // It names the first administrator's initial password.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(ini.serialize());
    }
}

bool ServerSettings::forgetDefaultPassword(const QString& user) const
{
    // The name is compared without case, against the configured name trimmed. Any other user
    // leaves the file alone and counts as success.
    if (user.compare(defaultAdminName.trimmed(), Qt::CaseInsensitive) != 0)
        return true;
    const QString path = iniFile(dataDir);
    if (!QFile::exists(path))
        return true;
    IniFile ini(path);
    ini.setAutoSave(false);
    // When the key is already gone there is nothing to save, so the call reports success.
    if (!ini.hasKey(QStringLiteral("Verwaltung"), QStringLiteral("Standardkennwort")))
        return true;
    ini.deleteKey(QStringLiteral("Verwaltung"), QStringLiteral("Standardkennwort"));
    return ini.save();
}

QDate today()
{
    // An unset variable, an unreadable file or an unparseable date all fall back to the system
    // date.
    const QString file = qEnvironmentVariable("VAZADUVIZOZID_TODAY_FILE");
    if (!file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const QDate d = wire::parseDate(QString::fromLatin1(f.readAll()).trimmed());
            if (d.isValid())
                return d;
        }
    }
    return QDate::currentDate();
}

} // namespace server
