#pragma once
// The three settings files of the workstation and their typed values:
//   TAROLOG.INI  — this workstation (program, colours, main window, network, report formats)
//   SERVER.INI   — the installation, fetched from the server; missing keys are filled in locally
//   LIMITS.INI   — the current plant (plant values, role indices, formula parameters)
// Each value is read with its default; a value that does not convert gives the default.
#include "model/inifile.h"
#include "model/standardport.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Prompt;

namespace settings {

inline const QString kTarologIni = QStringLiteral("TAROLOG.INI");
inline const QString kServerIni = QStringLiteral("SERVER.INI");
inline const QString kLimitsIni = QStringLiteral("LIMITS.INI");

// Paths in the program directory.
QString tarologIniPath();
QString serverIniPath();
QString limitsIniPath();

// The one object through which this process reads and writes TAROLOG.INI of the current working
// directory. A second object on the file would overwrite, at its next write, whatever was written
// through the first one since it read the file (window places, graphic settings …). The file is
// read again when it was changed on disk from outside (the settings text editor, a test).
IniFile& tarologIni();

// The Windows colour "button face" (0x8000000F) as the files store it.
inline constexpr int kButtonFace = -2147483633;

// Point size of a window font for [Programm] Schriftgroesse. The windows were laid out for
// size 14: it keeps the font they start with, and every other size scales that font in
// proportion, so 12 is smaller and 16 larger. Sizes below 1 keep the font.
double schriftPunkte(double startPunkte, int schriftgroesse);

// The server program beside the workstation binary.
QString defaultServerPath();
// Data directory of a server the workstation starts itself.
QString defaultServerDataPath();

} // namespace settings

// "--server HOST" and "--port N" (also "--server=HOST", "--port=N") on the workstation's command
// line: they win over [TCP/IP] for this run, so a workstation whose file names a wrong server
// can still be started. `fehler` is a German text when an option lacks its value or the port is
// no whole number in 1 … 65535.
struct ServerOptionen {
    QString server;
    int port = 0; // 0: not given
    QString fehler;
    static ServerOptionen lesen(const QStringList& arguments);
};

// [TCP/IP] of TAROLOG.INI.
struct TcpIpSettings {
    QString server = QStringLiteral("localhost");
    int port = kStandardPort;
    int timeoutSeconds = 20;
    int aktualisierungMinutes = 0;
    QString serverpfad; // default: settings::defaultServerPath()
    // Data directory handed to a local server this workstation starts.
    QString serverdaten = settings::defaultServerDataPath();

    static TcpIpSettings read(const IniFile& tarolog);
    void write(IniFile& tarolog) const;
    // The {server} part of month file names: every "." replaced by "_".
    QString serverFileTag() const;
    // Age in days after which a cached month file is fetched again; 0 = always.
    double refreshDays() const { return aktualisierungMinutes > 0 ? aktualisierungMinutes / 1440.0 : 0.0; }
    // Only a server on this machine is started by the workstation.
    bool isLocal() const { return server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0; }
};

struct ProgrammSettings {
    QString verzeichnis;
    int maxName = 30;
    bool warnungen = true;
    bool schnellstop = false;
    int aendernTimeout = 10;
    int startverschiebung = 1;
    QString tips = QStringLiteral("Ja");
    bool ll7Designer = false;
    int drucker = -1;
    QString exportverzeichnis;
    QString skalierung = QStringLiteral("Keine");
    QString schriftart = QStringLiteral("Arial");
    int schriftgroesse = 14;
    int formprozent = 100;
    QString ganglinienPfad;
};

struct FarbenSettings {
    bool farbeWechseln = true;
    int block1 = 33023;
    int block2 = 16752706;
};

struct HauptformSettings {
    int farbe = settings::kButtonFace;
    int farbeP4 = settings::kButtonFace;
    int farbeP3 = settings::kButtonFace;
    int farbeKal = settings::kButtonFace;
    int farbeP5 = 0x00FFFF;
    int farbeLabel = 0xFFFF00;
    int farbeSchrift = 0;
    int listboxZeilen = 14; // 0 in the file reads as 14
    bool listboxZeilenWasZero = false;
};

// Operator address lines printed on reports ([Anlage] of TAROLOG.INI).
struct OperatorAddress {
    QString plz = QStringLiteral("PLZ");
    QString ort = QStringLiteral("Ort");
    QString tel = QStringLiteral("Tel.");
    QString fax = QStringLiteral("Fax");
    QString adresse = QStringLiteral("Straße");
    QString gemeinde = QStringLiteral("Gemeinde");
};

struct TarologSettings {
    ProgrammSettings programm;
    FarbenSettings farben;
    HauptformSettings hauptform;
    OperatorAddress anlage;
    TcpIpSettings tcp;
    int summenIntervalle = 16;
    int summenGrenze = 90;
    bool fremdwasserberechnung = true;
    QString pass1 = QStringLiteral("@|@");

    bool firstStart() const { return pass1 != QLatin1String("OK"); }

    static TarologSettings read(const IniFile& tarolog);
    // Keys the program writes back at every start with the values in use: [Farben] Farbe_wechseln,
    // Block1, Block2, [Programm] Ändern_Timeout, Startverschiebung, [Hauptform] ListboxZeilen
    // (0 → 14) and [Security] PASS1 = "OK".
    void writeBackAtStart(IniFile& tarolog) const;
    // [Programm] Warnungen and Schnellstop, written at program end.
    void writeAtEnd(IniFile& tarolog) const;
};

// [Personen], [Dateien], [Anlage], [Multi] of SERVER.INI.
struct ServerSettings {
    QString unterzeichner1 = QStringLiteral("Betriebsleiter");
    QString unterzeichner2 = QStringLiteral("Gewässerschutzbeauftragter");
    QString unterzeichner3 = QStringLiteral("Dienstvorgesetzter");
    QString betriebsleiter;
    QString gewaesserschutz;
    QString dienstvorgesetzter;
    QString name1, name2, name3;
    QString buergermeister;
    QString eigenueberwachung = QStringLiteral("EigUebOnline");
    QString eigenbindung = QStringLiteral("EIGENUEB_BINDUNG.VMR");
    QString interneVariable = QStringLiteral("TAROLOG_VARIABLE.VMR");
    QString klaerwerk = QStringLiteral("Musterstadt");
    QString landkreis = QStringLiteral("----");
    QStringList anlagen; // plant n = anlagen[n-1]; ends at the first missing key

    static const QString kPlaceholderBetriebsleiter;
    static const QString kPlaceholderGewaesserschutz;
    static const QString kPlaceholderDienstvorgesetzter;

    static ServerSettings read(const IniFile& server);
    // Fills the keys of [Personen], [Dateien] and [Anlage] Landkreis that the file lacks.
    void fillMissingKeys(IniFile& server) const;

    // "" when the mayor still carries the placeholder.
    QString buergermeisterText() const;
    // "" when "----".
    QString landkreisText() const;
    QString plantBarText() const { return QStringLiteral("Klärwerk ") + klaerwerk; }
};

// The plant values held in memory after each catalogue load.
struct PlantValues {
    int nachtzufluss = 16;
    double bsbLimit = 9999.0;
    double csbLimit = 9999.0;
    double ngesLimit = 9999.0;
    double nh4Limit = 9999.0;
    double pLimit = 9999.0;
    double einwohner = 19999.0;
    QString qmax = QStringLiteral("33");
    QString abgabenummer = QStringLiteral("000 000 000 000");
    bool pumpstation = false;
    double ausbaugroesse = 30000.0;

    // Reads the values from LIMITS.INI into this object. Values that cannot be read keep their
    // previous state. Messages for the operator are appended to `messages`.
    void readFrom(const IniFile& limits, QStringList& messages);

    static const QString kLimitsReadError;
    static const QString kAusbaugroesseMissing;
};

// The other [Jahresbericht] and [Monatsbericht] keys of LIMITS.INI, used by the plant-values
// dialog and the annual evaluation.
struct ExceedanceSettings {
    int fremdwassertage = 0; // 0 … 2; other values read as 0
    int uebStart = 5;
    int uebEnde = 10;
    bool ueberZeit = true;
    int tempIndex = 5;
    QString ueberTemp = QStringLiteral("12");

    static ExceedanceSettings read(const IniFile& limits);
};

// The fields of the plant-values dialog "Einstellungen" as texts, with their checks and storing.
struct PlantSettingsForm {
    QString nachtzufluss;
    int fremdwassertage = 0;
    bool fremdwasserberechnung = true; // TAROLOG.INI
    QString bsbLimit, csbLimit, ngesLimit, nh4Limit, pLimit;
    int uebStart = 5; // months 1 … 12
    int uebEnde = 10;
    bool ueberZeit = true;
    int tempIndex = 5;
    QString ueberTemp;
    QString einwohner, ausbaugroesse, qmax, abgabenummer, nachbarschaft, teilanlage;

    // Fills the fields from the files. A P limit still given as "P-Limit*10" is converted and
    // written back to "P-Limit" at once. A limit that is not a number is logged.
    static PlantSettingsForm load(IniFile& limits, const IniFile& tarolog);
    // The first failing check's message, or nullopt. `parameterExists(index)` answers whether a
    // parameter with a position of at least 2 has that index. A bad temperature index with the
    // temperature option switches the form back to the month option.
    std::optional<QString> check(const std::function<bool(int)>& parameterExists);
    void save(IniFile& limits, IniFile& tarolog) const;
    bool operator==(const PlantSettingsForm&) const = default;
};

// Print/screen format of one self-drawn report ([Tagesprotokoll], [Statistik], [Monatsbericht],
// [Jahresbericht] of TAROLOG.INI). Values are clamped to the ranges of the dialog's fields.
struct ReportFormat {
    int schriftgroesse = 7;
    int schriftgroesse2 = 7;
    int bildspalten = 8;
    int bildzeilen = 1;
    int druckgroesse = 5;
    int druckspalten = 1;
    int druckzeilen = 1;
    QString skalierung = QStringLiteral("1,0");
    bool operator==(const ReportFormat&) const = default;

    static ReportFormat read(const IniFile& tarolog, const QString& section);
    void write(IniFile& tarolog, const QString& section) const;
    // The scaling as a number (comma or point); 1.0 when not a number or not positive, since
    // the screen font sizes are divided by it.
    double skalierungFactor() const;
    // Screen font size of a page: size key / scaling, rounded. ok (optional) is cleared when the
    // scaled size leaves 1..100; the unscaled size is returned then, so the report stays readable.
    int screenFontSize(bool tablePage = false, bool* ok = nullptr) const;
    int printFontSize() const { return druckgroesse; }
};

inline const QStringList kReportFormatSections = {QStringLiteral("Tagesprotokoll"), QStringLiteral("Statistik"),
                                                  QStringLiteral("Monatsbericht"), QStringLiteral("Jahresbericht")};

// Saved window place under [Formen] {name}_l/_t/_w/_h.
struct WindowPlace {
    int left = 5;
    int top = 5;
    int width = 0;
    int height = 0;
    static WindowPlace read(const IniFile& tarolog, const QString& name, QSize currentSize);
    void write(IniFile& tarolog, const QString& name) const;
};

// "Summenhäufigkeit" menu items: ask with the current value as proposal, check, store the value in
// `s`, write both [Multigrafik] keys (also after cancel) and return the item's new caption.
QString askSummenIntervalle(Prompt& prompt, IniFile& tarolog, TarologSettings& s);
QString askSummenGrenze(Prompt& prompt, IniFile& tarolog, TarologSettings& s);
