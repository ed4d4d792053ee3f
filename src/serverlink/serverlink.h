#pragma once
// The workstation's one connection to the data server and everything that hangs on it: the
// request/reply exchange, the records and files the replies fill, the server's own notices, the
// log-on state, the logbook's date range and the month cache. Lives on the UI thread; every
// request is synchronous for its caller and only one is ever outstanding.
#include "protocol/rechte.h"
#include "model/dayrecord.h"
#include "protocol/TCP_Defs.h"
#include "model/settings.h"
#include "model/monthresult.h"
#include "model/yearstatistics.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class Prompt;
class QEventLoop;
class QTcpSocket;

// What one file transfer came to. A fetch is ok when the server sent the file (it is then also in
// the working directory); a save is ok only when the server confirmed it. Otherwise grund says
// why, in German: the server's own reason when it refused.
struct Dateiergebnis {
    bool ok = false;
    bool fehlt = false;     // fetch: the server holds no such file (or the logbook not that period)
    bool abgelehnt = false; // the server answered and refused
    QByteArray inhalt;      // fetch: the file's bytes
    QString grund;
};

// The file requests. Benannt is "CX" / "WX" by name, Monatsdaten "RX", Bemerkungen "RB" / "WB";
// the others fetch one fixed file each ("CA", "CN", "CG", "CJ", "C1", "C2").
enum class Dateiart {
    Benannt,
    Monatsdaten,
    Bemerkungen,
    Serverliste,
    Parameternamen,
    Parametergruppen,
    Jahresspalten,
    Berichtsauswahlen,
    Grafikauswahlen
};

class ServerLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kMonthResultSize = MonthResult::kSize;
    static constexpr int kAnnualRecordSize = YearStatistics::kSize;
    static constexpr int kMaxPlants = 20;

    explicit ServerLink(QObject* parent = nullptr);
    ~ServerLink() override;

    // --- wiring -------------------------------------------------------------------------------
    void setSettings(const TcpIpSettings& s);
    const TcpIpSettings& settings() const { return m_settings; }
    void setPrompt(Prompt* p) { m_prompt = p; }
    Prompt* prompt() const { return m_prompt; }
    void setQuickStop(bool on) { m_quickStop = on; }
    bool quickStop() const { return m_quickStop; }
    // Length of one NetTimer tick; the reply time-out counts these ticks. One second in the
    // program, shorter in tests.
    void setTickInterval(int ms);
    int tickInterval() const { return m_tickMs; }
    // The one-second timer that acts on the server's notices. Started by the constructor.
    void setNoticeTimerEnabled(bool on);

    // --- requests -----------------------------------------------------------------------------
    // Sends one request and returns when its reply has been handled, the time-out expired or
    // nothing could be sent. Returns !requestFailed().
    bool ServerBefehl(const QString& command, const QString& plant, const QDate& date);
    bool requestFailed() const { return m_requestFailed; }
    bool busy() const { return m_busy; }
    // False when the last request was not handed to the server at all (date outside the
    // logbook, file to send missing, no connection).
    bool lastRequestSent() const { return m_sent; }
    // Status of the last reply handled ("OK", "NO", …).
    QString lastReplyStatus() const { return m_lastStatus; }
    // True when the last request was refused by the server (any status other than "OK").
    bool lastReplyRefused() const { return m_lastRefused; }
    void close();
    bool isConnected() const;

    // --- files --------------------------------------------------------------------------------
    // Every file goes to and from the server through these; anlage empty = the current plant, tag
    // invalid = the current day. A fetch removes the local copy first, so a stale one can never
    // pass for the server's answer; name is where the file lands (for the fixed files it is
    // chosen by the link and may stay empty).
    Dateiergebnis DateiHolen(Dateiart art, const QString& name, const QString& anlage = {}, const QDate& tag = {});
    Dateiergebnis DateiHolen(const QString& name, const QString& anlage = {}, const QDate& tag = {})
    {
        return DateiHolen(Dateiart::Benannt, name, anlage, tag);
    }
    // Sends bytes under name (Benannt or Bemerkungen).
    Dateiergebnis DateiSenden(const QString& name, const QByteArray& inhalt, const QString& anlage = {},
                              const QDate& tag = {}, Dateiart art = Dateiart::Benannt);
    // Sends the working directory's copy of name; a copy that is missing or unreadable is not sent.
    Dateiergebnis ArbeitsdateiSenden(const QString& name, const QString& anlage = {}, const QDate& tag = {},
                                     Dateiart art = Dateiart::Benannt);
    // The local name a fetch of art lands under.
    static QString zielname(Dateiart art, const QString& name, const QString& anlage);

    // Current transfer file name: the file the next file command concerns. Set by the file calls
    // above; only the protocol's own tests set it by hand.
    void setTransferFile(const QString& name) { m_transferFile = name; }
    QString transferFile() const { return m_transferFile; }
    // Deletes or renames a stored selection of the current plant ("{name}.CxP" / "{name}.CxG");
    // the server wants a logged-on user. True when the server confirmed it.
    bool AuswahlLoeschen(const QString& file);
    bool AuswahlUmbenennen(const QString& file, const QString& newFile);
    // Local path of a transfer file: always inside the working directory.
    static QString localPath(const QString& name);

    // --- state the replies fill ---------------------------------------------------------------
    QString plant() const { return m_plant; }
    void setPlant(const QString& id) { m_plant = id; }
    QDate currentDay() const { return m_currentDay; }
    void setCurrentDay(const QDate& d) { m_currentDay = d; }

    DayRecord currentRecord;  // "DR"
    DayRecord previousRecord; // "HR", or all missing when "DR" carries record number 0
    DayRecord savedRecord;    // copy the day view takes after each read
    qint64 recordNumber = 0;  // record number of the last "DR"
    QByteArray monthResult;   // current monthly result, 11,881 bytes
    QByteArray annualRecord;  // current annual record, 11,132 bytes
    wire::DataInfo dataInfo;  // payload of the last accepted "DI" reply

    // Logbook range as stored by Aktualisiere_DATA.
    QDate firstDay() const { return m_firstDay; }
    QDate lastDay() const { return m_lastDay; }
    qint32 recordCount() const { return m_recordCount; }
    void setDateRange(const QDate& first, const QDate& last, qint32 count = 0);

    QString lastSubCommand() const { return m_lastSub; }
    void clearLastSubCommand() { m_lastSub.clear(); }

    // Server notices ("XX").
    QString serverText() const { return m_serverText; }
    bool newDataFlag = false;          // "AKTU"
    bool rightsChangedFlag = false;    // "USER"
    bool dateRangeChangedFlag = false; // "DATE"
    bool messageWaitingFlag = false;   // anything else

    bool initialised() const { return m_initialised; }
    void setInitialised(bool on) { m_initialised = on; }
    int lastConnectError() const { return m_lastConnectError; }

    // --- users and rights ---------------------------------------------------------------------
    // Sends "PP" with the upper-cased user name and the scrambled password field (old password,
    // optionally separator 0xFF and the new one). Returns the logged-on state afterwards.
    bool sendLogon(const QString& user, const QByteArray& scrambledField);
    // The same in the shape the log-on dialog's logic asks for: the granted level (1 … 4), or
    // nullopt when the server refused or the request failed.
    std::optional<int> sendeAnmeldung(const QString& userUpper, const QByteArray& passwordField);
    bool loggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool on);
    int rightsLevel() const { return m_level; }
    void setRightsLevel(int level) { m_level = level; }
    QString userName() const { return m_user; }
    rechte::RightsTable rights;
    // Fetches RECHTE.VMR: 0 = read, 1 = missing or faulty (every level 1), -1 = transfer failed.
    int Rechte_senden();

    // --- lifecycle ----------------------------------------------------------------------------
    void Startserver(int mode);
    void StartDirect();
    // Path of the local server program actually started.
    QString serverProgram() const;
    // At launch (mode 1) a server that cannot be reached offers "Servereinstellungen ändern ?"
    // and tries again with the address and port entered, until the operator declines.
    int ConnectToServer(int mode);
    // Asks for address and port (proposing the local server); true when new ones were entered,
    // which are then active and handed to settingsEdited.
    bool Servereinstellungen_aendern();
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;
    // The connection steps of program launch: local server, first contact, rights. 0 or -1
    // (then quitRequested has been emitted).
    int Verbindungsaufbau();
    void Aktualisiere_DATA();
    // Reads the plant names from SERVER.INI [Multi]; they also become plantList().
    QStringList Anlagen_eintragen();
    QStringList plantList() const { return m_plants; }
    // Switches to plant index (0-based position in the plant list).
    void Anlage_wechseln(int index);
    // Sends the current plant's LIMITS.INI back ("WX").
    bool LimitsSenden();
    // Hooks of the main window for a plant switch.
    // Empties the parameter, selection and graphic selection lists and runs
    // Init_Names_und_Groups for the new plant; returns its status (> 0 = fault).
    std::function<int()> reloadCatalogue;
    std::function<void()> afterPlantSwitch;   // rebuild group box, read the day, first group
    std::function<bool()> canRefreshDay;      // "Messwerte" page active and no entry running
    std::function<void()> refreshDay;         // read the current day again
    void timer1Tick();
    void netTimerTick();

    // --- network settings -------------------------------------------------------------------
    // What TAROLOG.INI [TCP/IP] shall hold: the active values until the operator edits one.
    TcpIpSettings bearbeiteteEinstellungen() const { return m_haveEdited ? m_edited : m_settings; }
    // Keeps the edited values and hands them on (settingsEdited); the active ones stay.
    void einstellungenBearbeitet(const TcpIpSettings& values);
    // Asks for a whole number through the prompt, repeating after "Fehlerhafte Eingabe !";
    // nullopt when cancelled.
    std::optional<int> askWholeNumber(const QString& question, int proposal, int minimum, int maximum);

    // --- month data ---------------------------------------------------------------------------
    QString monthFileName(int month, int year) const;
    int Monat_Holen(int month, int year);
    // first and last are the first days of their months. 0 = built, -1 = a month could not be
    // fetched, -2 = unexpected error.
    int Monate_Lesen(const QString& target, const QDate& first, const QDate& last);
    // Reads the days of selected month up to endDay into days (each first set to all missing).
    // Returns the number of days read, or -1 after a fault (the days read so far stay).
    int Monat_Lesen(const QDate& month, const QDate& endDay, std::array<DayRecord, 31>& days);
    // Writes the current-day record: "DW" for the day shown, "DZ" for a given day.
    bool Tag_Schreiben(const QString& command, const QDate& date);

    // --- change history (src/serverlink/aenderungsverlauf.cpp) ----------------------------------
    struct VerlaufEintrag {
        qint64 nummer = 0;
        QDateTime zeit; // UTC
        QDate tag;
        int index = 0;  // 1 … 253
        double alt = kMissing;
        double neu = kMissing;
        QString benutzer;
        QString adresse;
        QString vorgang; // "DW", "DZ", "import", "recompute"
    };
    enum class VerlaufStatus { Ok, NichtGefuehrt, Fehler };
    struct Verlauf {
        VerlaufStatus status = VerlaufStatus::Fehler;
        QString grund; // German, for NichtGefuehrt and Fehler
        std::vector<VerlaufEintrag> eintraege;
    };
    // Every recorded change of the current plant's day (index 0: of all its values), oldest
    // first, fetched page by page. A server that keeps no history refuses the request code.
    Verlauf Verlauf_Holen(const QDate& day, int index = 0);
    // The lines of one history reply; false when one of them is malformed.
    static bool verlaufLesen(const QByteArray& payload, std::vector<VerlaufEintrag>& out);

signals:
    void busyChanged(bool busy);                 // disable the main window, hourglass
    void barNetRangeChanged(int maximum);
    void barNetChanged(int position);
    void quitRequested();                        // ConnectToServer gave up at launch
    void statusText(const QString& text);
    void frameHandled(const QString& command);   // after every accepted reply or notice
    void settingsEdited(const TcpIpSettings& values); // write these to TAROLOG.INI

private:
    void SendMyData(const QByteArray& frame, const QString& command);
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onSocketError();
    void CliSocketSessionConnected(int code);
    void handleFrame(const wire::Frame& f);
    void handleRefusal(const wire::Frame& f);
    bool writeReceivedFile(const QString& name, const QByteArray& payload);
    void endWait();
    void failRequest();
    // Keeps the first reason a request failed for, for the file calls' result.
    void setGrund(const QString& text);
    Dateiergebnis dateiFehler(const QDate& tag) const;
    bool ensureConnected();
    bool exchange(const QByteArray& frame, const QString& command);
    bool buildPayload(const QString& command, QByteArray& payload, QString& name, bool& abort);
    void relogonIfNeeded();

    TcpIpSettings m_settings;
    TcpIpSettings m_edited; // values for TAROLOG.INI; may differ from the active ones until restart
    bool m_haveEdited = false;
    Prompt* m_prompt = nullptr;
    QTcpSocket* m_socket = nullptr;
    wire::FrameDecoder m_decoder;
    QTimer m_netTimer;
    QTimer m_timer1;
    QEventLoop* m_loop = nullptr;
    int m_tickMs = 1000;
    int m_ticks = 0;
    bool m_quickStop = false;
    bool m_awaiting = false;
    bool m_requestFailed = false;
    bool m_busy = false;
    bool m_sent = false;
    bool m_inTimer1 = false;
    bool m_connecting = false;
    bool m_quietClose = false;
    bool m_initialised = false;
    QString m_pending;   // command of the request awaiting its reply
    QString m_lastStatus;
    bool m_lastRefused = false;
    int m_lastConnectError = 0;
    QString m_transferFile;
    QString m_renameTarget;
    std::optional<QByteArray> m_outgoing; // bytes of the file being sent, instead of the local copy
    QString m_grund;                      // why the last request failed or was refused
    bool m_ausserhalb = false;            // the last request was not sent: outside the logbook
    QString m_plant = QStringLiteral("@_ANL0");
    QDate m_currentDay = QDate::currentDate();
    QDate m_firstDay, m_lastDay;
    qint32 m_recordCount = 0;
    QString m_lastSub;
    QString m_serverText;
    QString m_historyQuery;    // Name of the next history request
    QByteArray m_historyReply; // payload of the last accepted history reply
    QString m_historyName;     // its Name ("MEHR" / "ENDE") or the refusal's reason
    QStringList m_plants;
    bool m_loggedIn = false;
    int m_level = 4;
    QString m_user = QStringLiteral("Gast");
    QString m_ppUser;
    QByteArray m_ppField;
    QByteArray m_relogonPassword;
    bool m_relogonDue = false;
    bool m_relogging = false;
};
