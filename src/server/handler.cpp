#include "server/handler.h"
#include "model/yearstatistics.h"
#include "model/monthresult.h"
#include "protocol/rechte.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "server/onlineimport.h"
#include "server/passwords.h"
#include "server/serverlog.h"
#include "server/settings.h"
#include "server/storage.h"
#include "protocol/anmeldung.h"
#include "protocol/aqsdatei.h"
#include "protocol/bemerkungsdatei.h"
#include "protocol/requestcodes.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace server {

namespace {

const QString kServerIni = QStringLiteral("SERVER.INI");
const QString kLimitsIni = QStringLiteral("LIMITS.INI");
const QString kRightsFile = QStringLiteral("RECHTE.VMR");
const QString kReportListFile = QStringLiteral("CxP.TXT");
const QString kGraphicListFile = QStringLiteral("CxG.TXT");
constexpr int kReportSelectionSize = 253;
constexpr int kGraphicSelectionSize = 253 * 28;
// A month's remarks as the editor writes them (RTF): several pages of text.
constexpr int kMaxRemarksBytes = 48000;

QString noPlantText(const QString& plantId) { return QStringLiteral("Die Anlage %1 existiert nicht.").arg(plantId); }

bool endsWithNoCase(const QString& s, const char* suffix) { return s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); }

// Files that only the administrator changes (through the admin commands): a workstation able
// to write them could, for instance, raise its own rights.
bool isAdminOwned(const QString& name)
{
    static const char* const names[] = {"SERVER.INI", "RECHTE.VMR", "XNAM32.VMR", "XGRUP.VMR", "JPARM32.VMR",
                                        "EigUebOnline_neu.TXT", "CxP.TXT", "CxG.TXT"};
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The history request's Name: "TT.MM.JJJJ;N;K" = last day of the period (empty: the request's
// day), element index (empty: every element of the day), entries after number K (empty: all).
struct HistoryRequest {
    QDate to;
    int index = 0;
    qint64 afterId = 0;
};

std::optional<QString> parseHistoryRequest(const QString& name, const QDate& from, HistoryRequest& out)
{
    const QStringList f = name.split(QLatin1Char(';'));
    if (f.size() > 3)
        return QStringLiteral("Fehlerhafte Verlaufsanfrage.");
    const QString to = f.value(0).trimmed();
    out.to = to.isEmpty() ? from : wire::parseDate(to);
    if (!out.to.isValid())
        return QStringLiteral("Ungültiges Enddatum.");
    if (out.to < from)
        return QStringLiteral("Zeitraum verkehrt: Beginn nach Ende.");
    const QString index = f.value(1).trimmed();
    if (!index.isEmpty()) {
        bool ok = false;
        out.index = index.toInt(&ok);
        if (!ok || out.index < 1 || out.index > DayRecord::kValues)
            return QStringLiteral("Parameterindex außerhalb 1 … 253.");
    }
    const QString after = f.value(2).trimmed();
    if (!after.isEmpty()) {
        bool ok = false;
        out.afterId = after.toLongLong(&ok);
        if (!ok || out.afterId < 0)
            return QStringLiteral("Fehlerhafte Fortsetzungsnummer.");
    }
    return std::nullopt;
}

QString wireValue(double v)
{
    return isMissing(v) ? QString() : QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString plainField(QString s)
{
    for (QChar& c : s)
        if (c == QLatin1Char(';') || c.unicode() < 32)
            c = QLatin1Char(' ');
    return s;
}

// Fills one reply with whole writes, oldest first; true when more entries follow. A write holds
// at most 253 lines of well under 200 bytes, so one always fits. `cut`: the entries were limited,
// so their last write may be incomplete and is left for the next request.
bool historyPage(const std::vector<HistoryEntry>& entries, bool cut, QByteArray& out)
{
    QByteArray write;
    qint64 current = -1;
    for (const HistoryEntry& e : entries) {
        if (e.id != current) {
            if (out.size() + write.size() > wire::kMaxReplyPayload)
                return true;
            out += write;
            write.clear();
            current = e.id;
        }
        write += cp1252::encode(QStringLiteral("%1;%2;%3;%4;%5;%6;%7;%8;%9")
                                    .arg(e.id)
                                    .arg(e.time)
                                    .arg(wire::formatDate(e.day))
                                    .arg(e.index)
                                    .arg(wireValue(e.oldValue), wireValue(e.newValue), plainField(e.user),
                                         plainField(e.address), plainField(e.command)))
                 + "\r\n";
    }
    if (cut || out.size() + write.size() > wire::kMaxReplyPayload)
        return true;
    out += write;
    return false;
}

} // namespace

RequestHandler::RequestHandler(Storage& storage, const ServerSettings& settings) : m_db(storage), m_settings(settings)
{
    if (!anmeldung::makeKeyPair(m_publicKey, m_secretKey))
        throw StorageError("Schlüssel für die Anmeldung konnte nicht erzeugt werden.");
}

RequestHandler::SelectionKind RequestHandler::selectionKind(const QString& name)
{
    if (!isPlainFileName(name) || name.size() <= 4)
        return SelectionKind::None;
    // The name is shown in every workstation's list and becomes a file name there: no blank at
    // either end (" " would look like no name at all), nothing a file name on the workstation's
    // system may not hold (a drive "C:"), no ".".
    const QString stem = name.left(name.size() - 4);
    if (stem.trimmed() != stem || stem.isEmpty())
        return SelectionKind::None;
    for (QChar c : stem)
        if (QStringLiteral(".<>:\"/\\|?*").contains(c))
            return SelectionKind::None;
    if (endsWithNoCase(name, ".CxP"))
        return SelectionKind::Report;
    if (endsWithNoCase(name, ".CxG"))
        return SelectionKind::Graphic;
    return SelectionKind::None;
}

bool RequestHandler::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 40)
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    // The bytes Windows-1252 leaves undefined (0x81, 0x8D …) arrive as the C1 control characters.
    for (QChar c : name)
        if (c.unicode() < 32 || (c.unicode() >= 127 && c.unicode() < 160))
            return false;
    return name != QLatin1String(".");
}

int RequestHandler::plantNumber(const QString& plantId)
{
    // Numbers above 20 are well-formed: such a plant simply does not exist.
    // Written one way only ("@_ANL01" is not plant 1): files and remarks are named after the id.
    static const QRegularExpression re(QStringLiteral("^@_ANL(0|[1-9][0-9]?)$"));
    const auto m = re.match(plantId);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString RequestHandler::remarksFileName(const QDate& date, const QString& plantId)
{
    return bemerkungen::monatsDatei(date.month(), date.year(), plantId);
}

void RequestHandler::refreshSelectionList(Storage& db, int plant, bool report)
{
    const char* suffix = report ? ".CxP" : ".CxG";
    QStringList lines;
    for (const QString& n : db.fileNames(plant))
        if (endsWithNoCase(n, suffix))
            lines << n.left(n.size() - 4);
    QByteArray content;
    for (const QString& l : lines)
        content += cp1252::encode(l) + "\r\n";
    db.putFile(plant, report ? kReportListFile : kGraphicListFile, content);
}

void RequestHandler::refreshSettingsCache()
{
    const quint64 stamp = m_db.settingsStamp();
    if (m_cache.valid && m_cache.stamp == stamp)
        return;
    m_cache = SettingsCache{};
    m_cache.stamp = stamp;
    m_cache.valid = true;
    const auto content = m_db.file(kInstallation, kRightsFile);
    if (!content || !rechte::readFile(*content, m_cache.rights).ok)
        m_cache.rights.setAllLevels(1); // a missing or faulty table leaves rights to level-1 users only
}

const rechte::RightsTable& RequestHandler::currentRights()
{
    refreshSettingsCache();
    return m_cache.rights;
}

std::optional<int> RequestHandler::currentLevel(const QString& user)
{
    refreshSettingsCache();
    const auto known = m_cache.levels.constFind(user);
    if (known != m_cache.levels.constEnd())
        return *known;
    const auto info = m_db.user(user);
    const std::optional<int> level = info ? std::optional<int>(info->level) : std::nullopt;
    m_cache.levels.insert(user, level);
    return level;
}

QString RequestHandler::fileSetting(const QString& key, const QString& fallback)
{
    IniFile ini{QString()};
    ini.setAutoSave(false);
    if (const auto content = m_db.file(kInstallation, kServerIni))
        ini.loadData(*content);
    const QString n = ini.readString(QStringLiteral("Dateien"), key).trimmed();
    return n.isEmpty() ? fallback : n;
}

namespace {

// How a row of the write rights recognises its file.
enum class Match {
    Name,         // exactly this name
    Pattern,      // a regular expression over the whole name
    SettingName,  // the name [Dateien] of SERVER.INI gives under this key (fallback: the row's)
    SettingYear,  // that name as a stem followed by a year and ".TXT"
    OwnRemarks,   // the pattern of a month's remarks, of the plant that writes them
};


struct FileRight {
    bool installation; // the row is for files of the installation (@_ANL0), else of a plant
    Match match;
    const char* text;     // name, pattern or setting key
    const char* fallback; // the setting's default name
    int right;
    int maxBytes; // several times what the window writes; a record file exactly its record
    bool namesMonth = false; // the pattern's groups 1 and 2 are a month and its year
};

// The files the workstation's windows write with "WX", each with the right of its window. The
// first row that matches decides; a name no row matches is not taken at all.
const FileRight kFileRights[] = {
    {true, Match::SettingName, "InterneVariable", "TAROLOG_VARIABLE.VMR", rechte::ParameterIndizesEinstellen, 16000},
    {false, Match::Name, "LIMITS.INI", nullptr, rechte::GrenzwerteAendern, 32000},
    {false, Match::Name, "LEISTXT.VMR", nullptr, rechte::GrenzwerteAendern, 16000},
    {false, Match::Name, "LEISTUNG32.VMR", nullptr, rechte::GrenzwerteAendern, kMonthResultSize},
    // The AQS window: the year record, the year as a grid, a remark per comparison (1 … 6).
    {false, Match::Pattern, "^AQS32_[0-9]{4}\\.VMR$", nullptr, rechte::AqsWerteEingeben, aqs::kRecordSize},
    {false, Match::Pattern, "^AQS32_[0-9]{4}\\.TXT$", nullptr, rechte::AqsWerteEingeben, 16000},
    {false, Match::Pattern, "^AQS[0-9]{4}_[1-6]\\.TXT$", nullptr, rechte::AqsWerteEingeben, 16000},
    {false, Match::Name, "EKVO_Hessen.VMR", nullptr, rechte::ParameterIndizesEinstellen, 32000},
    {false, Match::Name, "Monat_Opt_1.vmr", nullptr, rechte::MonatsprotokollEinstellen, 16000},
    // Stored beside a month's result: for the same months.
    {false, Match::Pattern, "^MOTXT_([1-9]|1[0-2])_([0-9]{4})\\.txt$", nullptr, rechte::MonatsprotokollSpeichern, 32000,
     true},
    // The online self-monitoring table of a year and its binding: values taken from the stored
    // monthly results, so they need the right that stores those.
    {false, Match::SettingName, "Eigenbindung", "EIGENUEB_BINDUNG.VMR", rechte::MonatsprotokollSpeichern, 16000},
    {false, Match::SettingYear, "Eigenüberwachung", "EigUebOnline", rechte::MonatsprotokollSpeichern, 48000},
    // The remarks of a month of this plant, as "WB" stores them.
    {false, Match::OwnRemarks, "^B_(0[1-9]|1[0-2])([0-9]{4})(@_ANL[0-9]{1,2})\\.VMR$", nullptr,
     rechte::MesswerteEingeben, kMaxRemarksBytes, true},
};

} // namespace

std::optional<RequestHandler::FileKind> RequestHandler::fileKind(int plantNo, const QString& name,
                                                                 const QString& plantId)
{
    auto pattern = [](const char* text) {
        return QRegularExpression(QString::fromUtf8(text), QRegularExpression::CaseInsensitiveOption);
    };
    for (const FileRight& row : kFileRights) {
        if (row.installation != (plantNo == kInstallation))
            continue;
        const QString text = QString::fromUtf8(row.text);
        QRegularExpressionMatch m;
        bool matches = false;
        switch (row.match) {
        case Match::Name: matches = name.compare(text, Qt::CaseInsensitive) == 0; break;
        case Match::Pattern:
            m = pattern(row.text).match(name);
            matches = m.hasMatch();
            break;
        case Match::SettingName:
            matches = name.compare(fileSetting(text, QString::fromUtf8(row.fallback)), Qt::CaseInsensitive) == 0;
            break;
        case Match::SettingYear: {
            const QString stem = fileSetting(text, QString::fromUtf8(row.fallback));
            static const QRegularExpression year(QStringLiteral("^[0-9]{4}\\.TXT$"),
                                                 QRegularExpression::CaseInsensitiveOption);
            matches = name.startsWith(stem, Qt::CaseInsensitive) && year.match(name.mid(stem.size())).hasMatch();
            break;
        }
        case Match::OwnRemarks:
            m = pattern(row.text).match(name);
            matches = m.hasMatch() && m.captured(3).compare(plantId, Qt::CaseInsensitive) == 0;
            break;
        }
        if (!matches)
            continue;
        FileKind kind{row.right, row.maxBytes, QDate()};
        if (row.namesMonth)
            kind.month = QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1);
        return kind;
    }
    return std::nullopt;
}

std::optional<QString> RequestHandler::selectionListTooLong(int plantNo, const QString& name, bool report)
{
    // The workstation takes the list in one reply; a list longer than that would stop the
    // selections of every workstation of the plant from loading. The text is for the log.
    const char* suffix = report ? ".CxP" : ".CxG";
    qsizetype bytes = cp1252::encode(name.left(name.size() - 4)).size() + 2;
    for (const QString& n : m_db.fileNames(plantNo))
        if (endsWithNoCase(n, suffix) && n.compare(name, Qt::CaseInsensitive) != 0)
            bytes += cp1252::encode(n.left(n.size() - 4)).size() + 2;
    if (bytes <= wire::kMaxReplyPayload)
        return std::nullopt;
    return QStringLiteral("Die Auswahl %1 kann nicht gespeichert werden: die Liste aller Auswahlen der Anlage "
                          "würde zu lang (%2 Bytes, höchstens %3).")
        .arg(name.left(name.size() - 4))
        .arg(bytes)
        .arg(wire::kMaxReplyPayload);
}

void LogonJob::hash()
{
    verified = passwords::verify(storedHash, oldPassword) && info.has_value();
    if (verified && hasNew) {
        newAcceptable = !passwords::newPasswordRefused(newPassword);
        if (newAcceptable)
            newHash = passwords::hash(newPassword);
    }
}

HandlerResult RequestHandler::finishLogon(Session& session, const LogonJob& job)
{
    auto reply = [&](bool ok, const QByteArray& data = {}, const QString& name = {}) {
        return HandlerResult{wire::buildReply(job.command, job.plant, ok, data, name), false};
    };
    auto refuse = [&](const QString& reason) {
        log::line(QStringLiteral("PP %1 %2: abgelehnt: %3").arg(job.plant, job.user, reason));
        return reply(false, {}, reason);
    };
    session.loggedOn = false;
    // The user may have been removed while the password was checked.
    const auto info = job.verified ? m_db.user(job.user) : std::nullopt;
    if (!info) {
        ++session.failedLogons;
        log::line(QStringLiteral("PP: Anmeldung von %1 abgelehnt (%2).").arg(job.user, session.peer));
        HandlerResult r = reply(false, {}, QStringLiteral("Falsches Kennwort !"));
        r.close = session.failedLogons >= kMaxFailedLogons;
        // Guessing stays slow: the connection learns of its failure only after the pause
        // and sends nothing that is checked meanwhile. A colleague at the same address (all
        // workstations of a local server, a NAT) is not held up by it.
        r.delayMs = m_settings.logonPauseMs;
        return r;
    }
    if (job.hasNew) {
        if (!job.newAcceptable)
            return refuse(QStringLiteral("Neues Kennwort unzulässig."));
        if (job.newHash.isEmpty())
            return refuse(QStringLiteral("Kennwort konnte nicht gespeichert werden."));
        m_db.setUserHash(info->name, job.newHash);
        log::line(QStringLiteral("PP: Kennwort von %1 geändert.").arg(job.user));
        m_settings.forgetDefaultPassword(info->name);
    }
    session.loggedOn = true;
    session.level = info->level;
    session.user = info->name;
    session.failedLogons = 0;
    log::line(QStringLiteral("PP: %1 angemeldet, Attribut %2 (%3).").arg(job.user).arg(info->level).arg(session.peer));
    return reply(true, QByteArray(1, static_cast<char>(info->level)), job.user);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

// One request as it reaches its handler, after the header checks and the row's guards.
struct RequestHandler::Call {
    Session& session;
    const WireHeader& h;
    const QByteArray& payload;
    QString cmd;
    QString plantId;
    int plantNo = -1;
    std::optional<PlantInfo> plant; // empty for the installation and for an unknown plant
    QDate date;                     // invalid when the header's date is not one

    HandlerResult reply(bool ok, const QByteArray& data = {}, const QString& name = {}) const
    {
        return HandlerResult{wire::buildReply(cmd, plantId, ok, data, name), false, 0, std::nullopt};
    }
    HandlerResult refuse(const QString& reason) const
    {
        log::line(QStringLiteral("%1 %2 %3: abgelehnt: %4").arg(cmd, plantId, h.name, reason));
        return reply(false, {}, reason);
    }
    bool inLogbook(const QDate& d) const
    {
        return plant && d.isValid() && d >= plant->firstDay && d <= plant->lastDay;
    }
};

bool RequestHandler::monthInSpan(const Call& call, const QDate& month) const
{
    if (!call.plant || !month.isValid())
        return false;
    const QDate first(call.plant->firstDay.year(), call.plant->firstDay.month(), 1);
    const QDate last = std::max(call.plant->lastDay, today());
    return month >= first && month <= QDate(last.year(), last.month(), 1);
}

bool RequestHandler::yearInSpan(const Call& call, int year) const
{
    return call.plant && year >= call.plant->firstDay.year() &&
           year <= std::max(call.plant->lastDay, today()).year();
}

std::optional<QString> RequestHandler::storageFull(const Call& call, const QString& name, qsizetype bytes)
{
    const Storage::FileUsage u = m_db.fileUsage(call.plantNo, name);
    if (u.count + 1 <= m_settings.maxFilesPerPlant && u.bytes + bytes <= m_settings.maxFileBytesPerPlant)
        return std::nullopt;
    log::line(QStringLiteral("%1 %2: Dateiablage voll (%3 Dateien, %4 Bytes; höchstens %5 Dateien, %6 Bytes).")
                  .arg(call.plantId, name)
                  .arg(u.count + 1)
                  .arg(u.bytes + bytes)
                  .arg(m_settings.maxFilesPerPlant)
                  .arg(m_settings.maxFileBytesPerPlant));
    return QStringLiteral("Dateiablage der Anlage voll.");
}

namespace {

// Which plant a request must name: none checked, an existing plant, or an existing plant or
// the installation (@_ANL0).
enum class PlantNeed { None, Plant, PlantOrInstallation };

} // namespace

// One row per request code. The guards answer in this order: plant, log-on, right, date; only
// then does the handler look at the request's own fields.
struct RequestHandler::Route {
    const char* code;
    bool logOn;
    PlantNeed plant;
    bool date;
    int right; // 0: none
    HandlerResult (RequestHandler::*handler)(Call&);
};

const std::vector<RequestHandler::Route>& RequestHandler::routes()
{
    using R = RequestHandler;
    using enum PlantNeed;
    static const std::vector<Route> table{
        // code                          log-on plant           date   right
        {req::kSettingsRead,             false, PlantOrInstallation, false, 0, &R::readSettings},
        {req::kCatalogueRead,            false, Plant,          false, 0, &R::readFixedFile},
        {req::kGroupsRead,               false, Plant,          false, 0, &R::readFixedFile},
        {req::kYearParametersRead,       false, Plant,          false, 0, &R::readFixedFile},
        {req::kReportSelectionsRead,     false, Plant,          false, 0, &R::readFixedFile},
        {req::kGraphicSelectionsRead,    false, Plant,          false, 0, &R::readFixedFile},
        {req::kFileRead,                 false, PlantOrInstallation, false, 0, &R::readFile},
        {req::kMonthDaysRead,            false, Plant,          true,  0, &R::readMonthDays},
        {req::kRemarksRead,              false, Plant,          true,  0, &R::readRemarks},
        {req::kDataInfo,                 false, Plant,          false, 0, &R::readDataInfo},
        {req::kDayRead,                  false, Plant,          true,  0, &R::readDay},
        {req::kPreviousDayRead,          false, Plant,          true,  0, &R::readDay},
        {req::kDayWrite,                 true,  Plant,          true,  rechte::MesswerteEingeben, &R::writeDay},
        {req::kQuickEntryWrite,          true,  Plant,          true,  rechte::Schnelleingabe, &R::writeDay},
        {req::kMonthResultWrite,         true,  Plant,          true,  rechte::MonatsprotokollSpeichern, &R::writeResult},
        {req::kYearStatisticsWrite,      true,  Plant,          true,  rechte::JahresberichtSpeichern, &R::writeResult},
        {req::kMonthResultRead,          false, Plant,          true,  0, &R::readResult},
        {req::kYearStatisticsRead,       false, Plant,          true,  0, &R::readResult},
        // The right depends on the file: fileKind().
        {req::kFileWrite,                false, PlantOrInstallation, false, 0, &R::writeFile},
        {req::kRemarksWrite,             true,  Plant,          true,  rechte::MesswerteEingeben, &R::writeRemarks},
        // Taking a selection away from every workstation of the plant needs a right of its own,
        // which a reader does not have.
        {req::kSelectionDelete,          true,  Plant,          false, rechte::AuswahlenVerwalten, &R::changeSelection},
        {req::kSelectionRename,          true,  Plant,          false, rechte::AuswahlenVerwalten, &R::changeSelection},
        {req::kLogon,                    false, None,           false, 0, &R::logon},
        {req::kLogonChallenge,           false, None,           false, 0, &R::logonChallenge},
        {req::kSealedLogon,              false, None,           false, 0, &R::logon},
        // It names users and their addresses: not for a connection that has not shown who it is.
        {req::kHistory,                  true,  Plant,          true,  0, &R::readHistory},
        // Re-fetching replaces imported values of many days: the right the workstation asks for.
        {req::kOnlineData,               true,  Plant,          true,  rechte::OnlineDatenAbrufen, &R::onlineData},
        {req::kSewerData,                true,  Plant,          true,  rechte::OnlineDatenAbrufen, &R::onlineData},
    };
    return table;
}

QStringList RequestHandler::answeredCodes()
{
    QStringList codes;
    for (const Route& r : routes())
        codes << QString::fromLatin1(r.code);
    return codes;
}

HandlerResult RequestHandler::handle(Session& session, const wire::Frame& frame)
{
    const WireHeader& h = frame.header;
    Call call{session, h, frame.payload, h.command, h.plant, -1, std::nullopt, QDate()};

    // A length byte beyond the field's capacity: the text read is not what the client sent, and a
    // file or user must never be taken under a cut name.
    if (!h.overlongField.isEmpty())
        return call.refuse(QStringLiteral("Headerfeld %1 zu lang.").arg(h.overlongField));
    // The size text must be a number: a lenient reading would let payload bytes pass for a header.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,8}$"));
    if (!digits.match(h.size).hasMatch()) {
        HandlerResult r = call.refuse(QStringLiteral("Fehlerhafte Größenangabe."));
        r.close = true;
        return r;
    }
    if (!wire::checksumMatches(wire::byteSum(frame.payload), h.checksum))
        return call.refuse(QStringLiteral("Checksumme falsch !"));

    call.plantNo = plantNumber(call.plantId);
    if (call.plantNo < 0)
        return call.refuse(QStringLiteral("Ungültige Anlagenkennung."));
    if (call.plantNo > 0 && call.plantNo <= kMaxPlants)
        call.plant = m_db.plant(call.plantNo);
    if (call.plant)
        session.plant = call.plantNo;
    call.date = wire::parseDate(h.date);

    const auto& table = routes();
    const auto route = std::find_if(table.begin(), table.end(),
                                    [&](const Route& r) { return call.cmd == QLatin1String(r.code); });
    if (route == table.end())
        return call.refuse(QStringLiteral("Unbekannter Befehl %1.").arg(call.cmd.left(2)));
    try {
        if (auto e = guard(*route, call))
            return call.refuse(*e);
        return (this->*route->handler)(call);
    } catch (const DamagedRecord& e) {
        // Refused and named, never served: the workstation would show it as a valid value.
        log::line(QStringLiteral("Fehler ! %1 (%2 von %3): %4")
                      .arg(call.cmd, session.loggedOn ? session.user : QStringLiteral("ohne Anmeldung"),
                           session.peer, QString::fromUtf8(e.what())));
        return call.refuse(e.reason());
    }
}

std::optional<QString> RequestHandler::guard(const Route& route, Call& call)
{
    const bool plantMissing = route.plant == PlantNeed::Plant ? !call.plant
                              : route.plant == PlantNeed::PlantOrInstallation ? call.plantNo > 0 && !call.plant
                                                                              : false;
    if (plantMissing)
        return noPlantText(call.plantId);
    if ((route.logOn || route.right) && !stillLoggedOn(call.session))
        return QStringLiteral("Nicht angemeldet.");
    if (route.right && !currentRights().allows(route.right, call.session.level))
        return QStringLiteral("Sie haben keine ausreichenden Rechte !");
    if (route.date && !call.date.isValid())
        return QStringLiteral("Ungültiges Datum.");
    return std::nullopt;
}

// The level granted at log-on is not trusted for the rest of the connection: a user the
// administrator removed or demoted meanwhile must not go on writing with the old rights.
bool RequestHandler::stillLoggedOn(Session& session)
{
    if (!session.loggedOn)
        return false;
    const std::optional<int> level = currentLevel(session.user);
    if (!level) {
        session.loggedOn = false;
        return false;
    }
    session.level = *level;
    return true;
}

HandlerResult RequestHandler::fileReply(const Call& call, int owner, const QString& name)
{
    const auto content = m_db.file(owner, name);
    // "No such file" is an empty "OK": a refusal would read as a network error.
    return call.reply(true, content.value_or(QByteArray()));
}

// ---------------------------------------------------------------------------------------------
// Reading files

HandlerResult RequestHandler::readSettings(Call& call)
{
    if (call.plantNo == kInstallation)
        return fileReply(call, kInstallation, kServerIni);
    return fileReply(call, call.plantNo, kLimitsIni);
}

HandlerResult RequestHandler::readFixedFile(Call& call)
{
    return fileReply(call, call.plantNo, QLatin1String(req::fixedFile(call.cmd)));
}

HandlerResult RequestHandler::readFile(Call& call)
{
    if (!isPlainFileName(call.h.name))
        return call.refuse(QStringLiteral("Unzulässiger Dateiname."));
    return fileReply(call, call.plantNo, call.h.name);
}

HandlerResult RequestHandler::readMonthDays(Call& call)
{
    const QDate first(call.date.year(), call.date.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    QByteArray out;
    for (const DayRecord& r :
         m_db.days(call.plantNo, std::max(first, call.plant->firstDay), std::min(last, call.plant->lastDay)))
        out += r.toBytes();
    return call.reply(true, out);
}

HandlerResult RequestHandler::readRemarks(Call& call)
{
    return fileReply(call, call.plantNo, remarksFileName(call.date, call.plantId));
}

// ---------------------------------------------------------------------------------------------
// The logbook

HandlerResult RequestHandler::readDataInfo(Call& call)
{
    wire::DataInfo info;
    info.firstDay = wire::DataInfo::toDayNumber(call.plant->firstDay);
    info.lastDay = wire::DataInfo::toDayNumber(call.plant->lastDay);
    info.count = static_cast<qint32>(call.plant->firstDay.daysTo(call.plant->lastDay) + 1);
    return call.reply(true, info.encode());
}

// "DR" and "HR".
HandlerResult RequestHandler::readDay(Call& call)
{
    const QDate& date = call.date;
    if (!call.inLogbook(date)) {
        if (call.cmd == QLatin1String(req::kPreviousDayRead)) {
            // The day before the logbook's first day: a day without values.
            // The workstation drops a day reply whose name is not a whole number.
            DayRecord empty;
            empty.setDate(date);
            return call.reply(true, empty.toBytes(), QString::number(call.plant->firstDay.daysTo(date)));
        }
        return call.refuse(QStringLiteral("Tag liegt außerhalb des Tagebuchs."));
    }
    // Stored exactly as the wire carries it: no need to decode and encode it again.
    const auto rec = m_db.dayBytes(call.plantNo, date);
    if (!rec)
        return call.refuse(QStringLiteral("Tag nicht gefunden."));
    return call.reply(true, *rec, QString::number(call.plant->firstDay.daysTo(date)));
}

// "DW" and "DZ".
HandlerResult RequestHandler::writeDay(Call& call)
{
    const QDate& date = call.date;
    if (call.payload.size() != DayRecord::kSize)
        return call.refuse(QStringLiteral("Falsche Datensatzgröße."));
    DayRecord rec;
    rec.fromBytes(call.payload);
    // A day number of 12.999 would be read as day 12 and stored there.
    for (int i = DayRecord::kLockElement + 1; i < DayRecord::kValues; ++i)
        if (!std::isfinite(rec.v[i]) || std::trunc(rec.v[i]) != rec.v[i])
            return call.refuse(QStringLiteral("Datum im Datensatz ist kein ganzer Tag."));
    if (rec.date() != date)
        return call.refuse(QStringLiteral("Datum im Datensatz passt nicht."));
    if (!call.inLogbook(date))
        return call.refuse(QStringLiteral("Tag liegt außerhalb des Tagebuchs."));
    if (call.plant->lockedUntil.isValid() && date <= call.plant->lockedUntil)
        return call.refuse(QStringLiteral("Der Tag ist gesperrt."));
    for (int i = 0; i < DayRecord::kParameters; ++i)
        if (!std::isfinite(rec.v[i]))
            return call.refuse(QStringLiteral("Ungültiger Wert im Datensatz."));
    // The lock marker is the server's: a workstation cannot set or clear it.
    rec.v[DayRecord::kLockElement] = kMissing;
    const Session& s = call.session;
    DayRecord before;
    try {
        before = m_db.day(call.plantNo, date).value_or(DayRecord());
    } catch (const DamagedRecord&) {
        // Replaced like any other day; every value of it counts as newly written.
    }
    const int changed = m_db.putDayRecorded(call.plantNo, date, rec, ChangeSource{s.user, s.peer, call.cmd});
    if (changed > 0)
        noticeExceedances(call.plantNo, before, rec);
    log::line(QStringLiteral("%1 %2 %3 gespeichert (%4, %5, %6 Werte geändert)")
                  .arg(call.cmd, call.plantId, wire::formatDate(date), s.user, s.peer)
                  .arg(changed));
    return call.reply(true);
}

// ---------------------------------------------------------------------------------------------
// Results

// "WM" and "WJ".
HandlerResult RequestHandler::writeResult(Call& call)
{
    const bool month = call.cmd == QLatin1String(req::kMonthResultWrite);
    const QByteArray& payload = call.payload;
    if (payload.size() != (month ? kMonthResultSize : kAnnualRecordSize))
        return call.refuse(QStringLiteral("Falsche Satzgröße."));
    // Each of them marks "no value" with its own numbers; NaN or infinity would be printed as
    // garbage in every later report that reads the record.
    const bool finite = month ? MonthResult::fromBytes(payload).value().allFinite()
                              : YearStatistics::fromBytes(payload).has_value();
    if (!finite)
        return call.refuse(QStringLiteral("Ungültiger Wert im Datensatz."));
    const QDate& date = call.date;
    // Results of months and years no logbook day belongs to only take room.
    if (month && !monthInSpan(call, QDate(date.year(), date.month(), 1)))
        return call.refuse(QStringLiteral("Monat liegt außerhalb des Tagebuchs."));
    if (!month && !yearInSpan(call, date.year()))
        return call.refuse(QStringLiteral("Jahr liegt außerhalb des Tagebuchs."));
    if (month)
        m_db.putMonthResult(call.plantNo, date.year(), date.month(), payload);
    else
        m_db.putAnnualRecord(call.plantNo, date.year(), payload);
    log::line(QStringLiteral("%1 %2 %3 gespeichert (%4, %5)")
                  .arg(call.cmd, call.plantId,
                       month ? date.toString(QStringLiteral("MM.yyyy")) : QString::number(date.year()),
                       call.session.user, call.session.peer));
    return call.reply(true);
}

// "RM" and "RJ".
HandlerResult RequestHandler::readResult(Call& call)
{
    const QDate& date = call.date;
    const auto rec = call.cmd == QLatin1String(req::kMonthResultRead)
                         ? m_db.monthResult(call.plantNo, date.year(), date.month())
                         : m_db.annualRecord(call.plantNo, date.year());
    if (!rec)
        return call.reply(true);
    return call.reply(true, *rec, call.cmd);
}

// ---------------------------------------------------------------------------------------------
// Writing files

HandlerResult RequestHandler::writeFile(Call& call)
{
    const QString& name = call.h.name;
    const QByteArray& payload = call.payload;
    if (!isPlainFileName(name))
        return call.refuse(QStringLiteral("Unzulässiger Dateiname."));
    if (isAdminOwned(name))
        return call.refuse(QStringLiteral("Datei nur über die Serververwaltung."));
    const bool reportSel = endsWithNoCase(name, ".CxP");
    const bool graphicSel = endsWithNoCase(name, ".CxG");
    if (reportSel || graphicSel) {
        if (auto e = selectionWriteRefused(call, reportSel))
            return call.refuse(*e);
    } else if (const auto kind = fileKind(call.plantNo, name, call.plantId)) {
        if (!stillLoggedOn(call.session))
            return call.refuse(QStringLiteral("Nicht angemeldet."));
        if (!currentRights().allows(kind->right, call.session.level))
            return call.refuse(QStringLiteral("Sie haben keine ausreichenden Rechte !"));
        if (payload.size() > kind->maxBytes)
            return call.refuse(QStringLiteral("Datei zu groß: höchstens %1 Bytes.").arg(kind->maxBytes));
        if (kind->month.isValid() && !monthInSpan(call, kind->month))
            return call.refuse(QStringLiteral("Monat liegt außerhalb des Tagebuchs."));
    } else {
        // Only what a workstation's own windows write: anything else could be used to fill
        // the database, or to plant a file a later version would trust.
        return call.refuse(QStringLiteral("Unbekannte Datei: nicht gespeichert."));
    }
    if (auto full = storageFull(call, name, payload.size()))
        return call.refuse(*full);
    m_db.transaction([&] {
        m_db.putFile(call.plantNo, name, payload);
        if (reportSel || graphicSel)
            refreshSelectionList(m_db, call.plantNo, reportSel);
    });
    log::line(QStringLiteral("WX %1 %2 gespeichert (%3 Bytes, %4, %5)")
                  .arg(call.plantId, name)
                  .arg(payload.size())
                  .arg(call.session.user, call.session.peer));
    return call.reply(true);
}

std::optional<QString> RequestHandler::selectionWriteRefused(Call& call, bool report)
{
    const QString& name = call.h.name;
    if (call.plantNo == kInstallation || selectionKind(name) == SelectionKind::None)
        return QStringLiteral("Unzulässiger Auswahlname.");
    if (call.payload.size() != (report ? kReportSelectionSize : kGraphicSelectionSize))
        return QStringLiteral("Falsche Größe der Auswahldatei.");
    if (!stillLoggedOn(call.session))
        return QStringLiteral("Nicht angemeldet.");
    if (auto full = selectionListTooLong(call.plantNo, name, report)) {
        log::line(*full);
        // The reply's reason field holds 40 characters.
        return QStringLiteral("Zu viele Auswahlen: Liste zu lang.");
    }
    return std::nullopt;
}

HandlerResult RequestHandler::writeRemarks(Call& call)
{
    if (!call.h.name.isEmpty() && !isPlainFileName(call.h.name))
        return call.refuse(QStringLiteral("Unzulässiger Dateiname."));
    // Stored under the name "RB" looks for, whatever the workstation called its copy.
    const QString name = remarksFileName(call.date, call.plantId);
    if (!monthInSpan(call, QDate(call.date.year(), call.date.month(), 1)))
        return call.refuse(QStringLiteral("Monat liegt außerhalb des Tagebuchs."));
    if (call.payload.size() > kMaxRemarksBytes)
        return call.refuse(QStringLiteral("Datei zu groß: höchstens %1 Bytes.").arg(kMaxRemarksBytes));
    if (auto full = storageFull(call, name, call.payload.size()))
        return call.refuse(*full);
    m_db.putFile(call.plantNo, name, call.payload);
    log::line(QStringLiteral("WB %1 %2 gespeichert (%3 Bytes, %4, %5)")
                  .arg(call.plantId, name)
                  .arg(call.payload.size())
                  .arg(call.session.user, call.session.peer));
    return call.reply(true);
}

// "AL" deletes, "AU" renames a stored selection.
HandlerResult RequestHandler::changeSelection(Call& call)
{
    const QString& name = call.h.name;
    const int plantNo = call.plantNo;
    const SelectionKind kind = selectionKind(name);
    if (kind == SelectionKind::None)
        return call.refuse(QStringLiteral("Unzulässiger Auswahlname."));
    const auto content = m_db.file(plantNo, name);
    if (!content)
        return call.refuse(QStringLiteral("Die Auswahl %1 gibt es nicht.").arg(name.left(name.size() - 4)));
    const bool report = kind == SelectionKind::Report;
    if (call.cmd == QLatin1String(req::kSelectionDelete)) {
        m_db.transaction([&] {
            m_db.deleteFile(plantNo, name);
            refreshSelectionList(m_db, plantNo, report);
        });
        log::line(QStringLiteral("%1 %2 %3 gelöscht (%4)").arg(call.cmd, call.plantId, name, call.session.user));
        return call.reply(true);
    }
    const QString target = cp1252::decode(call.payload);
    if (selectionKind(target) != kind)
        return call.refuse(QStringLiteral("Unzulässiger neuer Auswahlname."));
    // A different name already taken would be overwritten; only the spelling of the same
    // name may change.
    if (target.compare(name, Qt::CaseInsensitive) != 0 && m_db.file(plantNo, target))
        return call.refuse(QStringLiteral("Die Auswahl %1 gibt es schon.").arg(target.left(target.size() - 4)));
    m_db.transaction([&] {
        m_db.deleteFile(plantNo, name);
        m_db.putFile(plantNo, target, *content);
        refreshSelectionList(m_db, plantNo, report);
    });
    log::line(QStringLiteral("%1 %2 %3 umbenannt in %4 (%5)")
                  .arg(call.cmd, call.plantId, name, target, call.session.user));
    return call.reply(true);
}

// ---------------------------------------------------------------------------------------------
// Users, history, online data

HandlerResult RequestHandler::logonChallenge(Call& call)
{
    call.session.nonce = anmeldung::randomNonce();
    return call.reply(true, anmeldung::Challenge{call.session.nonce, m_publicKey}.encode());
}

// "PP" as workstations before the one-time value send it, where the administrator allows it,
// and "PV", the sealed log-on.
HandlerResult RequestHandler::logon(Call& call)
{
    call.session.loggedOn = false;
    LogonJob job;
    job.command = call.cmd;
    job.plant = call.plantId;
    QByteArray payload = call.payload;
    if (call.cmd == QLatin1String(req::kSealedLogon)) {
        // The value is used up whatever follows: the same sealed bytes never count twice.
        const QByteArray expected = std::exchange(call.session.nonce, QByteArray());
        const auto opened = anmeldung::open(call.payload, m_publicKey, m_secretKey);
        if (!opened || !anmeldung::sameNonce(opened->nonce, expected)) {
            ++call.session.failedLogons;
            HandlerResult r = call.refuse(QStringLiteral("Anmeldung ungültig oder wiederholt."));
            r.close = call.session.failedLogons >= kMaxFailedLogons;
            return r;
        }
        job.user = opened->user.trimmed().toUpper();
        payload = opened->logonPayload;
    } else {
        if (!m_settings.legacyLogon)
            return call.refuse(QStringLiteral("Anmeldung ohne Einmalwert abgeschaltet."));
        job.user = call.h.name.trimmed().toUpper();
    }
    passwords::splitLogon(payload, job.oldPassword, job.newPassword, job.hasNew);
    job.info = m_db.user(job.user);
    // An unknown user costs as much time as a known one, so the answer time does not tell
    // which names exist.
    static const QByteArray unknownUserHash = passwords::hash(QByteArrayLiteral("-"));
    job.storedHash = m_db.userHash(job.user).value_or(unknownUserHash);
    if (m_deferLogons) {
        HandlerResult r;
        r.logon = std::move(job);
        return r;
    }
    job.hash();
    return finishLogon(call.session, job);
}

// Read only: nothing of the history can be written through the protocol.
HandlerResult RequestHandler::readHistory(Call& call)
{
    HistoryRequest asked;
    if (auto e = parseHistoryRequest(call.h.name, call.date, asked))
        return call.refuse(*e);
    HistoryQuery q;
    q.plant = call.plantNo;
    q.from = call.date;
    q.to = asked.to;
    q.index = asked.index;
    q.afterId = asked.afterId;
    // More lines than one reply can carry, even at the shortest line.
    q.limit = wire::kMaxReplyPayload / 32;
    const std::vector<HistoryEntry> entries = m_db.history(q);
    QByteArray out;
    const bool more = historyPage(entries, static_cast<int>(entries.size()) == q.limit, out);
    return call.reply(true, out, more ? QStringLiteral("MEHR") : QStringLiteral("ENDE"));
}

// "DE" and "DK": the source's readings from the given day formed anew; the reply goes when that is
// committed, the "AKTU" notice right after it.
HandlerResult RequestHandler::onlineData(Call& call)
{
    const bool ondax = call.cmd == QLatin1String(req::kOnlineData);
    const auto quelle = online::findeQuelle(m_settings.dataDir, call.plantNo,
                                            QLatin1String(ondax ? online::kOndax : online::kKanal));
    if (!quelle)
        return call.refuse(QStringLiteral("Keine Online-Datenerfassung vorhanden."));
    if (call.date > call.plant->lastDay)
        return call.refuse(QStringLiteral("Tag liegt außerhalb des Tagebuchs."));
    const Session& s = call.session;
    try {
        const online::Ergebnis e = online::neuAbrufen(m_db, *quelle, call.date, ChangeSource{s.user, s.peer, call.cmd});
        online::protokolliere(m_settings.dataDir, *quelle,
                              QStringLiteral("neu abgerufen ab %1 von %2 (%3)").arg(wire::formatDate(call.date), s.user, s.peer),
                              e);
    } catch (const online::Fehler& f) {
        log::line(QStringLiteral("%1 %2 ab %3: %4").arg(call.cmd, call.plantId, wire::formatDate(call.date), f.text));
        // The reason field holds 40 characters; the whole reason is in the server's log.
        return call.refuse(QStringLiteral("Online-Abruf gescheitert (Serverlog)."));
    }
    return call.reply(true);
}

} // namespace server
