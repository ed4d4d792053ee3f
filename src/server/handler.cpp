#include "server/handler.h"
#include "model/yearstatistics.h"
#include "model/monthresult.h"
#include "protocol/rechte.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "server/passwords.h"
#include "server/serverlog.h"
#include "server/settings.h"
#include "server/storage.h"
#include "protocol/bemerkungsdatei.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <functional>

namespace server {

namespace {

const QString kServerIni = QStringLiteral("SERVER.INI");
const QString kLimitsIni = QStringLiteral("LIMITS.INI");
const QString kRightsFile = QStringLiteral("RECHTE.VMR");
const QString kReportListFile = QStringLiteral("CxP.TXT");
const QString kGraphicListFile = QStringLiteral("CxG.TXT");
constexpr int kReportSelectionSize = 253;
constexpr int kGraphicSelectionSize = 253 * 28;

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

RequestHandler::SelectionKind RequestHandler::selectionKind(const QString& name)
{
    if (!isPlainFileName(name) || name.size() <= 4 || name.left(name.size() - 4).contains(QLatin1Char('.')))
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
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127)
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

QString RequestHandler::internalVariablesFile()
{
    return fileSetting(QStringLiteral("InterneVariable"), QStringLiteral("TAROLOG_VARIABLE.VMR"));
}

int RequestHandler::fileWriteRight(int plantNo, const QString& name, const QString& plantId)
{
    auto is = [&](const QString& n) { return name.compare(n, Qt::CaseInsensitive) == 0; };
    if (plantNo == kInstallation)
        return is(internalVariablesFile()) ? rechte::ParameterIndizesEinstellen : 0;
    if (is(kLimitsIni) || is(QStringLiteral("LEISTXT.VMR")) || is(QStringLiteral("LEISTUNG32.VMR")))
        return rechte::GrenzwerteAendern;
    if (name.startsWith(QLatin1String("AQS"), Qt::CaseInsensitive))
        return rechte::AqsWerteEingeben;
    if (is(QStringLiteral("EKVO_Hessen.VMR")))
        return rechte::ParameterIndizesEinstellen;
    if (is(QStringLiteral("Monat_Opt_1.vmr")))
        return rechte::MonatsprotokollEinstellen;
    static const QRegularExpression monthText(QStringLiteral("^MOTXT_([1-9]|1[0-2])_[0-9]{4}\\.txt$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (monthText.match(name).hasMatch())
        return rechte::MonatsprotokollSpeichern;
    // The online self-monitoring table of a year and its binding: values taken from the stored
    // monthly results, so they need the right that stores those.
    const QString stem = fileSetting(QStringLiteral("Eigenüberwachung"), QStringLiteral("EigUebOnline"));
    if (is(fileSetting(QStringLiteral("Eigenbindung"), QStringLiteral("EIGENUEB_BINDUNG.VMR"))))
        return rechte::MonatsprotokollSpeichern;
    static const QRegularExpression year(QStringLiteral("^[0-9]{4}\\.TXT$"), QRegularExpression::CaseInsensitiveOption);
    if (name.startsWith(stem, Qt::CaseInsensitive) && year.match(name.mid(stem.size())).hasMatch())
        return rechte::MonatsprotokollSpeichern;
    // The remarks of a month of this plant, as "WB" stores them.
    static const QRegularExpression remarks(QStringLiteral("^B_(0[1-9]|1[0-2])[0-9]{4}(@_ANL[0-9]{1,2})\\.VMR$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = remarks.match(name);
    if (m.hasMatch() && m.captured(2).compare(plantId, Qt::CaseInsensitive) == 0)
        return rechte::MesswerteEingeben;
    return 0;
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
        newAcceptable = passwords::acceptableNew(newPassword);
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

HandlerResult RequestHandler::handle(Session& session, const wire::Frame& frame)
{
    const WireHeader& h = frame.header;
    const QString cmd = h.command;
    const QString plantId = h.plant;
    const QByteArray& payload = frame.payload;

    auto reply = [&](bool ok, const QByteArray& data = {}, const QString& name = {}) {
        return HandlerResult{wire::buildReply(cmd, plantId, ok, data, name), false};
    };
    auto refuse = [&](const QString& reason) {
        log::line(QStringLiteral("%1 %2 %3: abgelehnt: %4").arg(cmd, plantId, h.name, reason));
        return reply(false, {}, reason);
    };

    // A length byte beyond the field's capacity: the text read is not what the client sent, and a
    // file or user must never be taken under a cut name.
    if (!h.overlongField.isEmpty())
        return refuse(QStringLiteral("Headerfeld %1 zu lang.").arg(h.overlongField));
    // The size text must be a number: a lenient reading would let payload bytes pass for a header.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,8}$"));
    if (!digits.match(h.size).hasMatch()) {
        HandlerResult r = refuse(QStringLiteral("Fehlerhafte Größenangabe."));
        r.close = true;
        return r;
    }
    if (!wire::checksumMatches(wire::byteSum(payload), h.checksum))
        return refuse(QStringLiteral("Checksumme falsch !"));

    const int plantNo = plantNumber(plantId);
    if (plantNo < 0)
        return refuse(QStringLiteral("Ungültige Anlagenkennung."));
    const std::optional<PlantInfo> plant =
        (plantNo > 0 && plantNo <= kMaxPlants) ? m_db.plant(plantNo) : std::nullopt;
    const QDate date = wire::parseDate(h.date);

    // Empty optional: allowed; otherwise the German reason of the refusal.
    // The level granted at log-on is not trusted for the rest of the connection: a user the
    // administrator removed or demoted meanwhile must not go on writing with the old rights.
    auto stillLoggedOn = [&] {
        if (!session.loggedOn)
            return false;
        const std::optional<int> level = currentLevel(session.user);
        if (!level) {
            session.loggedOn = false;
            return false;
        }
        session.level = *level;
        return true;
    };
    auto needRight = [&](int entry) -> std::optional<QString> {
        if (!stillLoggedOn())
            return QStringLiteral("Nicht angemeldet.");
        if (!currentRights().allows(entry, session.level))
            return QStringLiteral("Sie haben keine ausreichenden Rechte !");
        return std::nullopt;
    };
    auto needPlant = [&]() -> std::optional<QString> {
        if (!plant)
            return noPlantText(plantId);
        return std::nullopt;
    };
    auto needDate = [&]() -> std::optional<QString> {
        if (!date.isValid())
            return QStringLiteral("Ungültiges Datum.");
        return std::nullopt;
    };
    auto fileReply = [&](int owner, const QString& name) {
        const auto content = m_db.file(owner, name);
        // "No such file" is an empty "OK": a refusal would read as a network error.
        return reply(true, content.value_or(QByteArray()));
    };
    auto inLogbook = [&](const QDate& d) { return plant && d.isValid() && d >= plant->firstDay && d <= plant->lastDay; };

    // ---- reading files ----
    if (cmd == QLatin1String("CA")) {
        if (plantNo == 0)
            return fileReply(kInstallation, kServerIni);
        if (auto e = needPlant())
            return refuse(*e);
        return fileReply(plantNo, kLimitsIni);
    }
    static const std::pair<const char*, const char*> fixedFiles[] = {
        {"CN", "XNAM32.VMR"}, {"CG", "XGRUP.VMR"}, {"CJ", "JPARM32.VMR"}, {"C1", "CxP.TXT"}, {"C2", "CxG.TXT"}};
    for (const auto& [code, file] : fixedFiles) {
        if (cmd == QLatin1String(code)) {
            if (auto e = needPlant())
                return refuse(*e);
            return fileReply(plantNo, QLatin1String(file));
        }
    }
    if (cmd == QLatin1String("CX")) {
        if (!isPlainFileName(h.name))
            return refuse(QStringLiteral("Unzulässiger Dateiname."));
        if (plantNo == 0)
            return fileReply(kInstallation, h.name);
        if (auto e = needPlant())
            return refuse(*e);
        return fileReply(plantNo, h.name);
    }
    if (cmd == QLatin1String("RX")) {
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        const QDate first(date.year(), date.month(), 1);
        const QDate last = first.addMonths(1).addDays(-1);
        QByteArray out;
        for (const DayRecord& r : m_db.days(plantNo, std::max(first, plant->firstDay), std::min(last, plant->lastDay)))
            out += r.toBytes();
        return reply(true, out);
    }
    if (cmd == QLatin1String("RB")) {
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        return fileReply(plantNo, remarksFileName(date, plantId));
    }

    // ---- the logbook ----
    if (cmd == QLatin1String("DI")) {
        if (auto e = needPlant())
            return refuse(*e);
        wire::DataInfo info;
        info.firstDay = wire::DataInfo::toDayNumber(plant->firstDay);
        info.lastDay = wire::DataInfo::toDayNumber(plant->lastDay);
        info.count = static_cast<qint32>(plant->firstDay.daysTo(plant->lastDay) + 1);
        return reply(true, info.encode());
    }
    if (cmd == QLatin1String("DR") || cmd == QLatin1String("HR")) {
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        if (!inLogbook(date)) {
            if (cmd == QLatin1String("HR")) {
                // The day before the logbook's first day: a day without values.
                // The workstation drops a day reply whose name is not a whole number.
                DayRecord empty;
                empty.setDate(date);
                return reply(true, empty.toBytes(), QString::number(plant->firstDay.daysTo(date)));
            }
            return refuse(QStringLiteral("Tag liegt außerhalb des Tagebuchs."));
        }
        // Stored exactly as the wire carries it: no need to decode and encode it again.
        const auto rec = m_db.dayBytes(plantNo, date);
        if (!rec)
            return refuse(QStringLiteral("Tag nicht gefunden."));
        return reply(true, *rec, QString::number(plant->firstDay.daysTo(date)));
    }
    if (cmd == QLatin1String("DW") || cmd == QLatin1String("DZ")) {
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needRight(cmd == QLatin1String("DW") ? rechte::MesswerteEingeben : rechte::Schnelleingabe))
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        if (payload.size() != DayRecord::kSize)
            return refuse(QStringLiteral("Falsche Datensatzgröße."));
        DayRecord rec;
        rec.fromBytes(payload);
        // A day number of 12.999 would be read as day 12 and stored there.
        for (int i = DayRecord::kLockElement + 1; i < DayRecord::kValues; ++i)
            if (!std::isfinite(rec.v[i]) || std::trunc(rec.v[i]) != rec.v[i])
                return refuse(QStringLiteral("Datum im Datensatz ist kein ganzer Tag."));
        if (rec.date() != date)
            return refuse(QStringLiteral("Datum im Datensatz passt nicht."));
        if (!inLogbook(date))
            return refuse(QStringLiteral("Tag liegt außerhalb des Tagebuchs."));
        if (plant->lockedUntil.isValid() && date <= plant->lockedUntil)
            return refuse(QStringLiteral("Der Tag ist gesperrt."));
        for (int i = 0; i < DayRecord::kParameters; ++i)
            if (!std::isfinite(rec.v[i]))
                return refuse(QStringLiteral("Ungültiger Wert im Datensatz."));
        // The lock marker is the server's: a workstation cannot set or clear it.
        rec.v[DayRecord::kLockElement] = kMissing;
        const int changed = m_db.putDayRecorded(plantNo, date, rec, ChangeSource{session.user, session.peer, cmd});
        log::line(QStringLiteral("%1 %2 %3 gespeichert (%4, %5, %6 Werte geändert)")
                      .arg(cmd, plantId, wire::formatDate(date), session.user, session.peer)
                      .arg(changed));
        return reply(true);
    }

    // ---- results ----
    if (cmd == QLatin1String("WM") || cmd == QLatin1String("WJ")) {
        const bool month = cmd == QLatin1String("WM");
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needRight(month ? rechte::MonatsprotokollSpeichern : rechte::JahresberichtSpeichern))
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        if (payload.size() != (month ? kMonthResultSize : kAnnualRecordSize))
            return refuse(QStringLiteral("Falsche Satzgröße."));
        // Each of them marks "no value" with its own numbers; NaN or infinity would be printed as
        // garbage in every later report that reads the record.
        const bool finite = month ? MonthResult::fromBytes(payload).value().allFinite()
                                  : YearStatistics::fromBytes(payload).has_value();
        if (!finite)
            return refuse(QStringLiteral("Ungültiger Wert im Datensatz."));
        if (month)
            m_db.putMonthResult(plantNo, date.year(), date.month(), payload);
        else
            m_db.putAnnualRecord(plantNo, date.year(), payload);
        log::line(QStringLiteral("%1 %2 %3 gespeichert (%4, %5)")
                      .arg(cmd, plantId,
                           month ? date.toString(QStringLiteral("MM.yyyy")) : QString::number(date.year()),
                           session.user, session.peer));
        return reply(true);
    }
    if (cmd == QLatin1String("RM") || cmd == QLatin1String("RJ")) {
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        const auto rec = cmd == QLatin1String("RM") ? m_db.monthResult(plantNo, date.year(), date.month())
                                                    : m_db.annualRecord(plantNo, date.year());
        if (!rec)
            return reply(true);
        return reply(true, *rec, cmd);
    }

    // ---- writing files ----
    if (cmd == QLatin1String("WX")) {
        const QString name = h.name;
        if (!isPlainFileName(name))
            return refuse(QStringLiteral("Unzulässiger Dateiname."));
        if (plantNo > 0 && !plant)
            return refuse(noPlantText(plantId));
        if (isAdminOwned(name))
            return refuse(QStringLiteral("Datei nur über die Serververwaltung."));
        const bool reportSel = endsWithNoCase(name, ".CxP");
        const bool graphicSel = endsWithNoCase(name, ".CxG");
        std::optional<QString> e;
        if (reportSel || graphicSel) {
            if (plantNo == 0 || name.size() <= 4 || name.left(name.size() - 4).contains(QLatin1Char('.')))
                return refuse(QStringLiteral("Unzulässiger Auswahlname."));
            if (payload.size() != (reportSel ? kReportSelectionSize : kGraphicSelectionSize))
                return refuse(QStringLiteral("Falsche Größe der Auswahldatei."));
            if (!stillLoggedOn())
                return refuse(QStringLiteral("Nicht angemeldet."));
            if (auto full = selectionListTooLong(plantNo, name, reportSel)) {
                log::line(*full);
                // The reply's reason field holds 40 characters.
                return refuse(QStringLiteral("Zu viele Auswahlen: Liste zu lang."));
            }
        } else if (const int right = fileWriteRight(plantNo, name, plantId)) {
            e = needRight(right);
        } else {
            // Only what a workstation's own windows write: anything else could be used to fill
            // the database, or to plant a file a later version would trust.
            return refuse(QStringLiteral("Unbekannte Datei: nicht gespeichert."));
        }
        if (e)
            return refuse(*e);
        m_db.transaction([&] {
            m_db.putFile(plantNo, name, payload);
            if (reportSel || graphicSel)
                refreshSelectionList(m_db, plantNo, reportSel);
        });
        log::line(QStringLiteral("WX %1 %2 gespeichert (%3 Bytes, %4, %5)")
                      .arg(plantId, name)
                      .arg(payload.size())
                      .arg(session.user, session.peer));
        return reply(true);
    }
    if (cmd == QLatin1String("WB")) {
        if (auto e = needPlant())
            return refuse(*e);
        if (auto e = needRight(rechte::MesswerteEingeben))
            return refuse(*e);
        if (auto e = needDate())
            return refuse(*e);
        if (!h.name.isEmpty() && !isPlainFileName(h.name))
            return refuse(QStringLiteral("Unzulässiger Dateiname."));
        // Stored under the name "RB" looks for, whatever the workstation called its copy.
        m_db.putFile(plantNo, remarksFileName(date, plantId), payload);
        log::line(QStringLiteral("WB %1 %2 gespeichert (%3 Bytes, %4, %5)")
                      .arg(plantId, remarksFileName(date, plantId))
                      .arg(payload.size())
                      .arg(session.user, session.peer));
        return reply(true);
    }

    // ---- deleting and renaming a stored selection ----
    const bool deleteSel = cmd == QLatin1String(wire::kDeleteSelectionCommand);
    if (deleteSel || cmd == QLatin1String(wire::kRenameSelectionCommand)) {
        if (auto e = needPlant())
            return refuse(*e);
        const QString name = h.name;
        const SelectionKind kind = selectionKind(name);
        if (kind == SelectionKind::None)
            return refuse(QStringLiteral("Unzulässiger Auswahlname."));
        // Taking a selection away from every workstation of the plant is for someone known.
        if (!stillLoggedOn())
            return refuse(QStringLiteral("Nicht angemeldet."));
        const auto content = m_db.file(plantNo, name);
        if (!content)
            return refuse(QStringLiteral("Die Auswahl %1 gibt es nicht.").arg(name.left(name.size() - 4)));
        const bool report = kind == SelectionKind::Report;
        if (deleteSel) {
            m_db.transaction([&] {
                m_db.deleteFile(plantNo, name);
                refreshSelectionList(m_db, plantNo, report);
            });
            log::line(QStringLiteral("%1 %2 %3 gelöscht (%4)").arg(cmd, plantId, name, session.user));
            return reply(true);
        }
        const QString target = cp1252::decode(payload);
        if (selectionKind(target) != kind)
            return refuse(QStringLiteral("Unzulässiger neuer Auswahlname."));
        // A different name already taken would be overwritten; only the spelling of the same
        // name may change.
        if (target.compare(name, Qt::CaseInsensitive) != 0 && m_db.file(plantNo, target))
            return refuse(QStringLiteral("Die Auswahl %1 gibt es schon.").arg(target.left(target.size() - 4)));
        m_db.transaction([&] {
            m_db.deleteFile(plantNo, name);
            m_db.putFile(plantNo, target, *content);
            refreshSelectionList(m_db, plantNo, report);
        });
        log::line(QStringLiteral("%1 %2 %3 umbenannt in %4 (%5)").arg(cmd, plantId, name, target, session.user));
        return reply(true);
    }

    // ---- users ----
    if (cmd == QLatin1String("PP")) {
        session.loggedOn = false;
        LogonJob job;
        job.command = cmd;
        job.plant = plantId;
        job.user = h.name.trimmed().toUpper();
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
        return finishLogon(session, job);
    }

    // ---- change history (read only: nothing of it can be written through the protocol) ----
    if (cmd == QLatin1String(wire::kHistoryCommand)) {
        if (auto e = needPlant())
            return refuse(*e);
        // It names users and their addresses: not for a connection that has not shown who it is.
        if (!stillLoggedOn())
            return refuse(QStringLiteral("Nicht angemeldet."));
        if (auto e = needDate())
            return refuse(*e);
        HistoryRequest req;
        if (auto e = parseHistoryRequest(h.name, date, req))
            return refuse(*e);
        HistoryQuery q;
        q.plant = plantNo;
        q.from = date;
        q.to = req.to;
        q.index = req.index;
        q.afterId = req.afterId;
        // More lines than one reply can carry, even at the shortest line.
        q.limit = wire::kMaxReplyPayload / 32;
        const std::vector<HistoryEntry> entries = m_db.history(q);
        QByteArray out;
        const bool more = historyPage(entries, static_cast<int>(entries.size()) == q.limit, out);
        return reply(true, out, more ? QStringLiteral("MEHR") : QStringLiteral("ENDE"));
    }

    if (cmd == QLatin1String("DE") || cmd == QLatin1String("DK"))
        return refuse(QStringLiteral("Keine Online-Datenerfassung angeschlossen."));

    return refuse(QStringLiteral("Unbekannter Befehl %1.").arg(cmd.left(2)));
}

} // namespace server
