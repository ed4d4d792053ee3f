#pragma once
// The workstation's one connection to the data server and everything that hangs on it: the
// request/reply exchange, the server's own notices, the log-on state, the logbook's date range
// and the month cache. Lives on the UI thread; every request is synchronous for its caller, only
// one is ever outstanding, and each returns what it brought to its caller alone.
#include "protocol/rechte.h"
#include "model/dayrecord.h"
#include "protocol/TCP_Defs.h"
#include "protocol/requestcodes.h"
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
#include <variant>
#include <vector>

class Prompt;
class QEventLoop;
class QTcpSocket;

// What one request came to, handed to its caller. ok: the server answered "OK" and what it sent
// was sound (a save: the server confirmed it). fehlt: the server holds nothing for it (no such
// file, no stored result) or the logbook does not cover the period. abgelehnt: the server answered
// and refused. Otherwise the request failed on the way. grund says why, in German: the server's
// own reason when it refused.
template <typename T = std::monostate>
struct Ergebnis {
    bool ok = false;
    bool fehlt = false;
    bool abgelehnt = false;
    T wert{};
    QString grund;
};

// A file fetch brings the file's bytes (it is then also in the working directory).
using Dateiergebnis = Ergebnis<QByteArray>;

// A day as the server keeps it, with its record number (0: the day precedes the logbook).
struct Tagessatz {
    DayRecord satz;
    qint64 nummer = 0;
};

// The day the main window shows and the day before it, which its formulas read.
struct TagMitVortag {
    DayRecord tag;
    DayRecord vortag; // all missing before the logbook's first day
    qint64 nummer = 0;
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
    // Every request is answered to its caller and leaves nothing behind for the next one to read.
    bool busy() const { return m_busy; }
    void close();
    bool isConnected() const;

    // "DR": one day of the current plant.
    Ergebnis<Tagessatz> tagLesen(const QDate& tag);
    // "HR" for the day before, then "DR": what the main window shows and computes with.
    Ergebnis<TagMitVortag> tagMitVortagLesen(const QDate& tag);
    // "DW": the day the operator edited in the main window, stored under tag.
    Ergebnis<> tagSchreiben(const DayRecord& satz, const QDate& tag);
    // "DZ": a day written from the quick entry.
    Ergebnis<> schnelleingabeSchreiben(const DayRecord& satz, const QDate& tag);
    // "RM" / "WM": the stored results of a month; fehlt when the server keeps none.
    Ergebnis<MonthResult> monatsergebnisHolen(int month, int year);
    Ergebnis<> monatsergebnisSenden(int month, int year, const MonthResult& ergebnis);
    // "RJ" / "WJ": the stored statistics of a year; fehlt when the server keeps none.
    Ergebnis<YearStatistics> jahresstatistikHolen(int year);
    Ergebnis<> jahresstatistikSenden(int year, const YearStatistics& statistik);
    // "DI": the logbook's first and last day and its record count.
    Ergebnis<wire::DataInfo> datenInfoLesen();
    // "DE" (ONDAX) or "DK" (sewer data): the server fetches the online data from day on.
    enum class Onlinequelle { Ondax, Kanal };
    Ergebnis<> onlineDatenAbrufen(Onlinequelle quelle, const QDate& tag);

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

    // Deletes or renames a stored selection of the current plant ("{name}.CxP" / "{name}.CxG");
    // the server wants a logged-on user. ok only when the server confirmed it.
    Ergebnis<> AuswahlLoeschen(const QString& file);
    Ergebnis<> AuswahlUmbenennen(const QString& file, const QString& newFile);
    // Local path of a transfer file: always inside the working directory.
    static QString localPath(const QString& name);

    // --- working state -------------------------------------------------------------------------
    QString plant() const { return m_plant; }
    void setPlant(const QString& id) { m_plant = id; }
    QDate currentDay() const { return m_currentDay; }
    void setCurrentDay(const QDate& d) { m_currentDay = d; }

    // Logbook range as stored by Aktualisiere_DATA.
    QDate firstDay() const { return m_firstDay; }
    QDate lastDay() const { return m_lastDay; }
    qint32 recordCount() const { return m_recordCount; }
    void setDateRange(const QDate& first, const QDate& last, qint32 count = 0);

    // The text of the server's last notice.
    QString serverText() const { return m_serverText; }

    bool initialised() const { return m_initialised; }
    void setInitialised(bool on) { m_initialised = on; }

    // --- users and rights ---------------------------------------------------------------------
    // Sends "PP" with the upper-cased user name and the scrambled password field (old password,
    // optionally separator 0xFF and the new one). The granted level (1 … 4) when the server
    // logged the user on.
    Ergebnis<int> anmelden(const QString& user, const QByteArray& scrambledField);
    // The same in the shape the log-on dialog's logic asks for: nullopt when the server refused
    // or the request failed.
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
    // Reads the logbook's range ("DI") into firstDay/lastDay/recordCount; false when it could
    // not (the previous range then stays).
    bool Aktualisiere_DATA();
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
    void noticeReceived(const QString& kind);     // a notice of the server: "AKTU", "USER", "DATE" …
    void settingsEdited(const TcpIpSettings& values); // write these to TAROLOG.INI

private:
    // What the reply to the request in flight brought; the reply table's decoders fill it.
    struct Antwort {
        bool gesendet = false;       // handed to the server
        bool fehlgeschlagen = false; // no sound reply: network, time-out, faulty payload
        bool abgelehnt = false;      // the server answered and refused
        bool ausserhalb = false;     // not sent: the period lies outside the logbook
        QString grund;
        QString ziel;                // where a file reply lands
        QString name;                // the reply's Name field
        QByteArray daten;            // the payload, once its checks passed
        DayRecord satz;              // "DR" / "HR"
        qint64 nummer = 0;
        wire::DataInfo info;         // "DI"
        int stufe = 0;               // "PP", "PV"
    };
    // One row per reply code: how its "OK" payload is checked and taken.
    using Decoder = bool (ServerLink::*)(const wire::Frame&, Antwort&);
    struct Antwortzeile {
        const req::Code* code;
        Decoder decode;
    };
    static const std::vector<Antwortzeile>& antworttabelle();
    static const Antwortzeile* antwortzeile(const QString& code);
    bool tagDecodieren(const wire::Frame& f, Antwort& a);
    bool datenInfoDecodieren(const wire::Frame& f, Antwort& a);
    bool dateiDecodieren(const wire::Frame& f, Antwort& a);
    bool ergebnisDecodieren(const wire::Frame& f, Antwort& a);
    bool verlaufDecodieren(const wire::Frame& f, Antwort& a);
    bool anmeldungDecodieren(const wire::Frame& f, Antwort& a);
    bool einmalwertDecodieren(const wire::Frame& f, Antwort& a);
    // The log-on for the reply to "AN": sealed with its one-time value ("PV"), or the old "PP"
    // when the server does not know "AN"; nothing when the value did not arrive.
    struct Anmeldung {
        const char* code;
        QByteArray payload;
        QString name;
    };
    static std::optional<Anmeldung> anmeldeRahmen(const Antwort& challenge, const QString& user,
                                                  const QByteArray& scrambledField);
    bool ohneDatenDecodieren(const wire::Frame& f, Antwort& a);

    // Sends one request and returns when its reply has been handled, the time-out expired or
    // nothing could be sent.
    Antwort anfrage(const char* code, const QString& plant, const QDate& date, const QByteArray& payload = {},
                    const QString& name = {}, const QString& ziel = {});
    // The caller's result from a reply: ok, fehlt, abgelehnt and the reason.
    template <typename T>
    Ergebnis<T> ergebnis(const Antwort& a, const QDate& tag) const;
    Ergebnis<> speichern(const char* code, const QDate& tag, const QByteArray& payload);
    Dateiergebnis senden(const char* code, const QString& name, const QByteArray& inhalt, const QString& plant,
                         const QDate& day);

    void SendMyData(const QByteArray& frame, const QString& command);
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onSocketError();
    void CliSocketSessionConnected(int code);
    void handleFrame(const wire::Frame& f);
    void handleNotice(const wire::Frame& f);
    // False when the refusal itself is faulty and is dropped.
    bool handleRefusal(const wire::Frame& f, Antwort& a);
    bool writeReceivedFile(const QString& name, const QByteArray& payload);
    void endWait();
    void failRequest();
    // Keeps the first reason a request failed for, for the caller's result.
    void setGrund(const QString& text);
    bool ensureConnected();
    bool exchange(const QByteArray& frame, const QString& command);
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
    bool m_busy = false;
    bool m_inTimer1 = false;
    bool m_connecting = false;
    bool m_quietClose = false;
    bool m_initialised = false;
    QString m_pending;            // command of the request awaiting its reply
    Antwort* m_antwort = nullptr; // its reply, while it is awaited
    QString m_plant = QStringLiteral("@_ANL0");
    QDate m_currentDay = QDate::currentDate();
    QDate m_firstDay, m_lastDay;
    qint32 m_recordCount = 0;
    // The server's notices ("XX"), acted on by the one-second timer.
    QString m_serverText;
    bool m_newData = false;          // "AKTU"
    bool m_rightsChanged = false;    // "USER"
    bool m_dateRangeChanged = false; // "DATE"
    bool m_messageWaiting = false;   // anything else
    QStringList m_plants;
    bool m_loggedIn = false;
    int m_level = 4;
    QString m_user = QStringLiteral("Gast");
    QByteArray m_relogonPassword;
    bool m_relogonDue = false;
    bool m_relogging = false;
};
