#pragma once
// Answers one request frame of a workstation. No socket here: the connection code feeds frames
// in and sends the reply out, so every command can also be exercised directly.
#include "protocol/rechte.h"
#include "protocol/TCP_Defs.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "server/storage.h"

namespace server {

class Storage;
struct ServerSettings;

// The log-on lives with the connection.
struct Session {
    QString peer; // address of the workstation
    bool loggedOn = false;
    int level = 4;
    QString user;
    int failedLogons = 0;
    // The one-time value the last "AN" gave this connection; a log-on takes it, once.
    QByteArray nonce;
    int plant = 0; // the existing plant its last request named: notices for a plant go there
};

// A log-on in three steps, so that the password hashing (tens of milliseconds of Argon2id) can
// run away from the thread that serves every connection: begin (database reads), hash (CPU
// only, any thread), finish (database write, session).
struct LogonJob {
    QString command, plant; // of the request, for the reply
    QString user;
    std::optional<UserInfo> info;
    QByteArray storedHash; // the user's, or a stand-in that costs the same
    QByteArray oldPassword, newPassword;
    bool hasNew = false;
    // Results of hash():
    bool verified = false;
    bool newAcceptable = false;
    QByteArray newHash;

    void hash();
};

struct HandlerResult {
    QByteArray reply;   // one complete frame
    bool close = false; // the connection is to be dropped after the reply
    // The reply is held back this long; the connection's further requests wait behind it,
    // the server's other connections do not.
    int delayMs = 0;
    // Set instead of a reply when the handler was asked to leave the hashing of a log-on to
    // the caller (deferLogons): hash it, then finishLogon() gives the reply.
    std::optional<LogonJob> logon;
};

class RequestHandler {
public:
    RequestHandler(Storage& storage, const ServerSettings& settings);
    // The key log-ons are sealed for; made anew at every start, never stored.
    const QByteArray& publicKey() const { return m_publicKey; }

    HandlerResult handle(Session& session, const wire::Frame& frame);
    HandlerResult finishLogon(Session& session, const LogonJob& job);
    // "PP" is answered with a LogonJob instead of a reply (the caller hashes it elsewhere).
    void setDeferLogons(bool on) { m_deferLogons = on; }

    // A file name a workstation may use: a plain name, at most 40 characters.
    static bool isPlainFileName(const QString& name);
    // What a workstation may store with "WX" under that name: the right it needs, the most bytes
    // the file may have, and the month the name names when it must lie within the logbook. Empty
    // for a name no window writes.
    struct FileKind {
        int right = 0;
        int maxBytes = 0;
        QDate month; // first day of the named month, or invalid
    };
    std::optional<FileKind> fileKind(int plantNo, const QString& name, const QString& plantId);
    // Plant number of "@_ANL{n}", or −1.
    static int plantNumber(const QString& plantId);
    static QString remarksFileName(const QDate& date, const QString& plantId);

    static constexpr int kMaxFailedLogons = 5;

    // A stored selection's file name: "{name}.CxP" or "{name}.CxG", the name plain and without ".".
    enum class SelectionKind { None, Report, Graphic };
    static SelectionKind selectionKind(const QString& fileName);

    // Rewrites CxP.TXT (report) or CxG.TXT (graphic) of a plant from its stored selections.
    static void refreshSelectionList(Storage& db, int plant, bool report);

    // Every request code this server answers (an unknown one is refused).
    static QStringList answeredCodes();

private:
    struct Call;
    struct Route;
    static const std::vector<Route>& routes();
    // The row's guards; empty when the request may go to its handler, else the German reason.
    std::optional<QString> guard(const Route& route, Call& call);
    bool stillLoggedOn(Session& session);
    HandlerResult fileReply(const Call& call, int owner, const QString& name);

    // One handler per request code; codes that differ in one detail share one.
    HandlerResult readSettings(Call& call);
    HandlerResult readFixedFile(Call& call);
    HandlerResult readFile(Call& call);
    HandlerResult readMonthDays(Call& call);
    HandlerResult readRemarks(Call& call);
    HandlerResult readDataInfo(Call& call);
    HandlerResult readDay(Call& call);
    HandlerResult writeDay(Call& call);
    HandlerResult writeResult(Call& call);
    HandlerResult readResult(Call& call);
    HandlerResult writeFile(Call& call);
    std::optional<QString> selectionWriteRefused(Call& call, bool report);
    HandlerResult writeRemarks(Call& call);
    HandlerResult changeSelection(Call& call);
    HandlerResult logon(Call& call);
    HandlerResult logonChallenge(Call& call);
    // The months and years a plant's remarks and results may be stored for: those its logbook
    // spans, and the running one.
    bool monthInSpan(const Call& call, const QDate& month) const;
    bool yearInSpan(const Call& call, int year) const;
    // The German reason when storing these bytes would overfill the plant's share of the disk.
    std::optional<QString> storageFull(const Call& call, const QString& name, qsizetype bytes);
    HandlerResult readHistory(Call& call);
    HandlerResult onlineData(Call& call);
    // Names effluent values of a written day above their permit value to the plant's workstations
    // (src/server/ueberschreitungen.cpp).
    void noticeExceedances(int plantNo, const DayRecord& before, const DayRecord& after);

    // [Dateien] of the stored SERVER.INI.
    QString fileSetting(const QString& key, const QString& fallback);
    // The rights table and users' levels as stored now; read again only after they may have
    // changed (Storage::settingsStamp), so every write is still checked against the current ones.
    void refreshSettingsCache();
    const rechte::RightsTable& currentRights();
    std::optional<int> currentLevel(const QString& user); // empty: no such user

    struct SettingsCache {
        bool valid = false;
        quint64 stamp = 0;
        rechte::RightsTable rights;
        QHash<QString, std::optional<int>> levels;
    };
    SettingsCache m_cache;
    // The German reason when storing that selection would make the plant's list too long to send.
    std::optional<QString> selectionListTooLong(int plantNo, const QString& name, bool report);

    Storage& m_db;
    const ServerSettings& m_settings;
    bool m_deferLogons = false;
    QByteArray m_publicKey, m_secretKey;
};

} // namespace server
