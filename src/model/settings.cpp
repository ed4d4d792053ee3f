/*
 * Reads and writes the three settings files through IniFile: TAROLOG.INI for this workstation,
 * SERVER.INI for the installation, LIMITS.INI for the current plant. Each read function starts
 * from a default-built struct and passes each member's initial value as the default for its key,
 * so an absent key keeps the struct default. Most write functions hold an IniBatch for their whole
 * body. PlantValues turns LIMITS.INI into numbers for the evaluations, while PlantSettingsForm
 * keeps the same keys as texts for the dialog: load fills it, check validates it and may change
 * ueberZeit, and save writes it back. ServerOptionen::lesen parses command-line overrides for the
 * server address.
 */
#include "model/settings.h"

#include <cmath>
#include "model/meldungen.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/workdir.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <map>
#include <memory>

namespace settings {

// Each call goes through WorkDir::file again; no path is cached here.
QString tarologIniPath() { return WorkDir::file(kTarologIni); }
QString serverIniPath() { return WorkDir::file(kServerIni); }
QString limitsIniPath() { return WorkDir::file(kLimitsIni); }

IniFile& tarologIni()
{
    // Kept for the whole process: windows hold on to the object, also when the working
    // directory changes (tests).
    static std::map<QString, std::unique_ptr<IniFile>> eigentuemer;
    // The map is keyed by full path, so each working directory gets its own object; operator[]
    // inserts an empty pointer for a new path, which is then filled. Objects are never removed, so
    // a returned reference stays valid for the whole process. Example: directory A, then B, then A
    // again returns the first A object, reloaded if the file changed.
    const QString path = tarologIniPath();
    std::unique_ptr<IniFile>& ini = eigentuemer[path];
    if (!ini)
        ini = std::make_unique<IniFile>(path);
    else
        ini->reloadIfChangedOnDisk();
    return *ini;
}

QString defaultServerPath()
{
    // QCoreApplication::applicationDirPath needs an application object; without one, the current
    // directory is used instead.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("vazaduvizozid"));
}

QString defaultServerDataPath()
{
    // Fixed subdirectory of the home directory, with a trailing slash.
    return QDir::homePath() + QStringLiteral("/.local/share/tarolog-server/");
}

double schriftPunkte(double startPunkte, int schriftgroesse)
{
    // Sizes below 1 and start sizes that are not positive, including NaN (for which `> 0.0` is
    // false), are returned unchanged.
    if (schriftgroesse < 1 || !(startPunkte > 0.0))
        return startPunkte;
    // Example: a 10 pt start font at size 12 gives 10 × 12 / 14 ≈ 8.57 pt; at size 14 it stays 10
    // pt.
    return startPunkte * schriftgroesse / 14.0;
}

} // namespace settings

namespace {

// Section names shared by the read and write functions, so each key is read and written under the
// same spelling.
const QString sProgramm = QStringLiteral("Programm");
const QString sTcp = QStringLiteral("TCP/IP");
const QString sFarben = QStringLiteral("Farben");
const QString sHauptform = QStringLiteral("Hauptform");
const QString sAnlage = QStringLiteral("Anlage");
const QString sPersonen = QStringLiteral("Personen");
const QString sDateien = QStringLiteral("Dateien");
const QString sJahr = QStringLiteral("Jahresbericht");
const QString sMonat = QStringLiteral("Monatsbericht");
const QString sMulti = QStringLiteral("Multigrafik");

} // namespace

// ---------------------------------------------------------------- TAROLOG.INI

ServerOptionen ServerOptionen::lesen(const QStringList& arguments)
{
    ServerOptionen o;
    // Returns true when argument i is this option in either form. With the separate form it
    // consumes the next argument as the value. A missing value sets `fehler`, leaves `out`
    // untouched and still returns true, so the caller's else-if chain stops at this option.
    auto wert = [&](int& i, const QString& name, QString& out) {
        const QString& a = arguments[i];
        if (a == name) {
            // A following argument that starts with "--" counts as the next option, not a value:
            // "--server --port 5" is an error.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--"))) {
                o.fehler = QStringLiteral("Zur Option %1 fehlt der Wert.").arg(name);
                return true;
            }
            // Advancing the caller's index here keeps the value from being examined as an option
            // on the next loop turn.
            out = arguments[++i];
            return true;
        }
        // "--server=" with nothing after "=" yields an empty text; the caller rejects it (empty
        // server, or port text that does not convert).
        if (a.startsWith(name + QLatin1Char('='))) {
            out = a.mid(name.size() + 1);
            return true;
        }
        return false;
    };
    // Index 0 is the program name. Arguments that match neither option are ignored, and the loop
    // stops at the first error.
    for (int i = 1; i < arguments.size() && o.fehler.isEmpty(); ++i) {
        QString text;
        if (wert(i, QStringLiteral("--server"), text)) {
            o.server = text.trimmed();
            // A value of only blanks is also rejected. When wert already reported a missing value,
            // that message is kept.
            if (o.fehler.isEmpty() && o.server.isEmpty())
                o.fehler = QStringLiteral("Zur Option --server fehlt der Wert.");
        } else if (wert(i, QStringLiteral("--port"), text) && o.fehler.isEmpty()) {
            bool ok = false;
            // Example: "--port=70000" converts but lies above 65535, so it is rejected and the
            // message shows the text as given.
            const int port = text.trimmed().toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                o.fehler = QStringLiteral("Fehlerhafte Portnummer \"%1\" (1..65535).").arg(text);
            else
                o.port = port;
        }
    }
    // On any error both overrides are dropped, so no half-parsed option is used. Example:
    // "--server h --port x" clears the server as well.
    if (!o.fehler.isEmpty()) {
        o.server.clear();
        o.port = 0;
    }
    return o;
}

TcpIpSettings TcpIpSettings::read(const IniFile& ini)
{
    TcpIpSettings t;
    t.server = ini.readString(sTcp, QStringLiteral("Server"), t.server);
    t.port = ini.readInteger(sTcp, QStringLiteral("Port"), t.port);
    t.timeoutSeconds = ini.readInteger(sTcp, QStringLiteral("TimeOut"), t.timeoutSeconds);
    t.aktualisierungMinutes = ini.readInteger(sTcp, QStringLiteral("Aktualisierung"), t.aktualisierungMinutes);
    // Unlike the other keys, the default is computed at read time from the binary's location,
    // because the member itself starts empty.
    t.serverpfad = ini.readString(sTcp, QStringLiteral("Serverpfad"), settings::defaultServerPath());
    t.serverdaten = ini.readString(sTcp, QStringLiteral("Serverdaten"), t.serverdaten);
    return t;
}

void TcpIpSettings::write(IniFile& ini) const
{
    // Every key is written, so keys that were absent at read time are created with the values in
    // use.
    ini.writeString(sTcp, QStringLiteral("Server"), server);
    ini.writeInteger(sTcp, QStringLiteral("Port"), port);
    ini.writeInteger(sTcp, QStringLiteral("TimeOut"), timeoutSeconds);
    ini.writeInteger(sTcp, QStringLiteral("Aktualisierung"), aktualisierungMinutes);
    ini.writeString(sTcp, QStringLiteral("Serverpfad"), serverpfad);
    ini.writeString(sTcp, QStringLiteral("Serverdaten"), serverdaten);
}

QString TcpIpSettings::serverFileTag() const
{
    QString s = server;
    return s.replace(QLatin1Char('.'), QLatin1Char('_'));
}

TarologSettings TarologSettings::read(const IniFile& ini)
{
    TarologSettings s;
    ProgrammSettings& p = s.programm;
    p.verzeichnis = ini.readString(sProgramm, QStringLiteral("Verzeichnis"), p.verzeichnis);
    p.maxName = ini.readInteger(sProgramm, QStringLiteral("MaxName"), p.maxName);
    p.warnungen = ini.readBool(sProgramm, QStringLiteral("Warnungen"), p.warnungen);
    p.schnellstop = ini.readBool(sProgramm, QStringLiteral("Schnellstop"), p.schnellstop);
    p.aendernTimeout = ini.readInteger(sProgramm, QStringLiteral("Ändern_Timeout"), p.aendernTimeout);
    p.startverschiebung = ini.readInteger(sProgramm, QStringLiteral("Startverschiebung"), p.startverschiebung);
    p.tips = ini.readString(sProgramm, QStringLiteral("Tips"), p.tips);
    p.ll7Designer = ini.readBool(sProgramm, QStringLiteral("LL7Designer"), p.ll7Designer);
    p.drucker = ini.readInteger(sProgramm, QStringLiteral("Drucker"), p.drucker);
    p.exportverzeichnis = ini.readString(sProgramm, QStringLiteral("Exportverzeichnis"), WorkDir::defaultExportDir());
    p.skalierung = ini.readString(sProgramm, QStringLiteral("Skalierung"), p.skalierung);
    p.schriftart = ini.readString(sProgramm, QStringLiteral("Schriftart"), p.schriftart);
    p.schriftgroesse = ini.readInteger(sProgramm, QStringLiteral("Schriftgroesse"), p.schriftgroesse);
    p.formprozent = ini.readInteger(sProgramm, QStringLiteral("Formprozent"), p.formprozent);
    p.ganglinienPfad = ini.readString(sProgramm, QStringLiteral("Ganglinie-Pfad"), p.ganglinienPfad);

    // The default "@|@" makes firstStart() true until writeBackAtStart has stored "OK".
    s.pass1 = ini.readString(QStringLiteral("Security"), QStringLiteral("PASS1"), s.pass1);

    FarbenSettings& f = s.farben;
    f.farbeWechseln = ini.readBool(sFarben, QStringLiteral("Farbe_wechseln"), f.farbeWechseln);
    f.block1 = ini.readInteger(sFarben, QStringLiteral("Block1"), f.block1);
    f.block2 = ini.readInteger(sFarben, QStringLiteral("Block2"), f.block2);

    HauptformSettings& h = s.hauptform;
    h.farbe = ini.readInteger(sHauptform, QStringLiteral("Farbe"), h.farbe);
    h.farbeP4 = ini.readInteger(sHauptform, QStringLiteral("FarbeP4"), h.farbeP4);
    h.farbeP3 = ini.readInteger(sHauptform, QStringLiteral("FarbeP3"), h.farbeP3);
    h.farbeKal = ini.readInteger(sHauptform, QStringLiteral("FarbeKal"), h.farbeKal);
    h.farbeP5 = ini.readInteger(sHauptform, QStringLiteral("FarbeP5"), h.farbeP5);
    h.farbeLabel = ini.readInteger(sHauptform, QStringLiteral("FarbeLabel"), h.farbeLabel);
    h.farbeSchrift = ini.readInteger(sHauptform, QStringLiteral("FarbeSchrift"), h.farbeSchrift);
    // An absent key and an explicit 0 both read as 0. They become 14, and the flag tells
    // writeBackAtStart to store 14 in the file. Any other value, negative ones included, is kept
    // as it stands.
    const int rows = ini.readInteger(sHauptform, QStringLiteral("ListboxZeilen"), 0);
    h.listboxZeilenWasZero = rows == 0;
    h.listboxZeilen = rows == 0 ? 14 : rows;

    OperatorAddress& a = s.anlage;
    a.plz = ini.readString(sAnlage, QStringLiteral("PLZ"), a.plz);
    a.ort = ini.readString(sAnlage, QStringLiteral("Ort"), a.ort);
    a.tel = ini.readString(sAnlage, QStringLiteral("Tel"), a.tel);
    a.fax = ini.readString(sAnlage, QStringLiteral("Fax"), a.fax);
    a.adresse = ini.readString(sAnlage, QStringLiteral("Adresse"), a.adresse);
    a.gemeinde = ini.readString(sAnlage, QStringLiteral("Gemeinde"), a.gemeinde);

    // [TCP/IP] is read through the same object as the rest of the file.
    s.tcp = TcpIpSettings::read(ini);
    s.summenIntervalle = ini.readInteger(sMulti, QStringLiteral("SummenIntervalle"), s.summenIntervalle);
    s.summenGrenze = ini.readInteger(sMulti, QStringLiteral("SummenGrenze"), s.summenGrenze);
    s.fremdwasserberechnung = ini.readBool(sMonat, QStringLiteral("Fremdwasserberechnung"), s.fremdwasserberechnung);
    return s;
}

void TarologSettings::writeBackAtStart(IniFile& ini) const
{
    const IniBatch batch(ini);
    ini.writeBool(sFarben, QStringLiteral("Farbe_wechseln"), farben.farbeWechseln);
    ini.writeInteger(sFarben, QStringLiteral("Block1"), farben.block1);
    ini.writeInteger(sFarben, QStringLiteral("Block2"), farben.block2);
    ini.writeInteger(sProgramm, QStringLiteral("Ändern_Timeout"), programm.aendernTimeout);
    ini.writeInteger(sProgramm, QStringLiteral("Startverschiebung"), programm.startverschiebung);
    // ListboxZeilen is written only when the file had 0 or no value, so a value the user set is
    // never rewritten.
    if (hauptform.listboxZeilenWasZero)
        ini.writeInteger(sHauptform, QStringLiteral("ListboxZeilen"), hauptform.listboxZeilen);
    // After this write, the next read gives firstStart() == false.
    ini.writeString(QStringLiteral("Security"), QStringLiteral("PASS1"), QStringLiteral("OK"));
}

void TarologSettings::writeAtEnd(IniFile& ini) const
{
    const IniBatch batch(ini);
    ini.writeBool(sProgramm, QStringLiteral("Warnungen"), programm.warnungen);
    ini.writeBool(sProgramm, QStringLiteral("Schnellstop"), programm.schnellstop);
}

// ---------------------------------------------------------------- SERVER.INI

const QString ServerSettings::kPlaceholderBetriebsleiter = QStringLiteral("N. N. (Betriebsleiter)");
// These texts serve as read defaults in read() and as the markers that buergermeisterText compares
// against.
const QString ServerSettings::kPlaceholderGewaesserschutz = QStringLiteral("N. N. (Gewässerschutzbeauftragter)");
const QString ServerSettings::kPlaceholderDienstvorgesetzter = QStringLiteral("N. N. (Dienstvorgesetzter)");

ServerSettings ServerSettings::read(const IniFile& ini)
{
    ServerSettings s;
    s.unterzeichner1 = ini.readString(sPersonen, QStringLiteral("Unterzeichner1"), s.unterzeichner1);
    s.unterzeichner2 = ini.readString(sPersonen, QStringLiteral("Unterzeichner2"), s.unterzeichner2);
    s.unterzeichner3 = ini.readString(sPersonen, QStringLiteral("Unterzeichner3"), s.unterzeichner3);
    s.betriebsleiter = ini.readString(sPersonen, QStringLiteral("Betriebsleiter"), kPlaceholderBetriebsleiter);
    s.gewaesserschutz = ini.readString(sPersonen, QStringLiteral("Gewaesserschutz"), kPlaceholderGewaesserschutz);
    s.dienstvorgesetzter =
        ini.readString(sPersonen, QStringLiteral("Dienstvorgesetzter"), kPlaceholderDienstvorgesetzter);
    // Name1 to Name3 default to the role names just read. A file with Betriebsleiter but no Name1
    // gives Name1 = Betriebsleiter; with neither key, both are the placeholder.
    s.name1 = ini.readString(sPersonen, QStringLiteral("Name1"), s.betriebsleiter);
    s.name2 = ini.readString(sPersonen, QStringLiteral("Name2"), s.gewaesserschutz);
    s.name3 = ini.readString(sPersonen, QStringLiteral("Name3"), s.dienstvorgesetzter);
    // The mayor defaults to the Dienstvorgesetzter placeholder, which buergermeisterText turns
    // into "".
    s.buergermeister = ini.readString(sPersonen, QStringLiteral("Buergermeister"), kPlaceholderDienstvorgesetzter);
    s.eigenueberwachung = ini.readString(sDateien, QStringLiteral("Eigenüberwachung"), s.eigenueberwachung);
    s.eigenbindung = ini.readString(sDateien, QStringLiteral("Eigenbindung"), s.eigenbindung);
    s.interneVariable = ini.readString(sDateien, QStringLiteral("InterneVariable"), s.interneVariable);
    s.klaerwerk = ini.readString(sAnlage, QStringLiteral("Klaerwerk"), s.klaerwerk);
    s.landkreis = ini.readString(sAnlage, QStringLiteral("Landkreis"), s.landkreis);
    // Reads Anlage1, Anlage2 … in order and stops at the first gap, at most 20 entries. Example:
    // Anlage1, Anlage2 and Anlage4 present gives two plants.
    for (int n = 1; n <= 20; ++n) {
        const QString key = QStringLiteral("Anlage%1").arg(n);
        if (!ini.hasKey(QStringLiteral("Multi"), key))
            break;
        s.anlagen.append(ini.readString(QStringLiteral("Multi"), key));
    }
    return s;
}

void ServerSettings::fillMissingKeys(IniFile& ini) const
{
    // Pairs of key and current value, written only where the file lacks the key.
    const std::pair<QString, QString> personen[] = {
        {QStringLiteral("Unterzeichner1"), unterzeichner1}, {QStringLiteral("Unterzeichner2"), unterzeichner2},
        {QStringLiteral("Unterzeichner3"), unterzeichner3}, {QStringLiteral("Betriebsleiter"), betriebsleiter},
        {QStringLiteral("Gewaesserschutz"), gewaesserschutz}, {QStringLiteral("Dienstvorgesetzter"), dienstvorgesetzter},
        {QStringLiteral("Name1"), name1}, {QStringLiteral("Name2"), name2}, {QStringLiteral("Name3"), name3},
        {QStringLiteral("Buergermeister"), buergermeister},
    };
    const std::pair<QString, QString> dateien[] = {
        {QStringLiteral("Eigenüberwachung"), eigenueberwachung},
        {QStringLiteral("Eigenbindung"), eigenbindung},
        {QStringLiteral("InterneVariable"), interneVariable},
    };
    const IniBatch batch(ini);
    auto fill = [&](const QString& sec, const QString& key, const QString& value) {
        // An existing key is never overwritten, even when its value differs from the one in
        // memory.
        if (!ini.hasKey(sec, key)) {
            ini.writeString(sec, key, value);
        }
    };
    for (const auto& [k, v] : personen)
        fill(sPersonen, k, v);
    for (const auto& [k, v] : dateien)
        fill(sDateien, k, v);
    // Of [Anlage], only Landkreis is filled; Klaerwerk is not written here.
    fill(sAnlage, QStringLiteral("Landkreis"), landkreis);
}

QString ServerSettings::buergermeisterText() const
{
    // Compares the whole text, so a name set to exactly the placeholder also gives "".
    return buergermeister == kPlaceholderDienstvorgesetzter ? QString() : buergermeister;
}

QString ServerSettings::landkreisText() const
{
    return landkreis == QLatin1String("----") ? QString() : landkreis;
}

// ---------------------------------------------------------------- LIMITS.INI

const QString PlantValues::kLimitsReadError = QStringLiteral("Fehler beim Lesen der P/N/BSB/CSB Grenzwerte (.ini-Datei) !");
const QString PlantValues::kAusbaugroesseMissing =
    QStringLiteral("Ausbaugröße wurde nicht angegeben ! Wird auf 30000 gesetzt.");

namespace {

// P-Limit, or a tenth of the older "P-Limit*10" while P-Limit still holds its default text.
std::optional<double> readPLimit(const IniFile& limits, QString* pText)
{
    // The literal "9999" text, which is also the default for an absent key, selects the older key.
    const QString text = limits.readString(sJahr, QStringLiteral("P-Limit"), QStringLiteral("9999"));
    if (text == QLatin1String("9999")) {
        // Example: P-Limit*10 = 15 gives 1.5; with that key absent too, 9999 / 10 = 999.9. This
        // branch always yields a value.
        const double v = limits.readInteger(sJahr, QStringLiteral("P-Limit*10"), 9999) / 10.0;
        if (pText)
            *pText = numtext::formatDecimal(v);
        return v;
    }
    if (pText)
        *pText = text;
    // nullopt when the P-Limit text is not a decimal number.
    return numtext::parseDecimal(text);
}

} // namespace

void PlantValues::readFrom(const IniFile& limits, QStringList& messages)
{
    nachtzufluss = limits.readInteger(sMonat, QStringLiteral("Nachtzufluss"), 16);

    // The immediately invoked lambda lets `return` end the limit reading at the first failure
    // while the rest of readFrom still runs. Limits read before the failure keep their new values;
    // later ones keep their previous ones. Example: a bad BSB-Limit leaves pLimit, ngesLimit and
    // nh4Limit updated, but bsbLimit and csbLimit unchanged. At most one message is appended.
    [&] {
        const auto p = readPLimit(limits, nullptr);
        if (!p)
            return messages.append(kLimitsReadError);
        pLimit = *p;
        const std::pair<const char*, double*> rest[] = {
            {"NGes-Limit", &ngesLimit}, {"NH4-Limit", &nh4Limit}, {"BSB-Limit", &bsbLimit}, {"CSB-Limit", &csbLimit}};
        for (const auto& [key, target] : rest) {
            const auto v = numtext::parseDecimal(
                limits.readString(sJahr, QString::fromLatin1(key), QStringLiteral("9999")));
            if (!v)
                return messages.append(kLimitsReadError);
            *target = *v;
        }
    }();

    // Read as a whole number and stored in a double.
    einwohner = limits.readInteger(sAnlage, QStringLiteral("Einwohner"), 19999);
    qmax = limits.readString(sAnlage, QStringLiteral("Qmax"), QStringLiteral("33"));
    abgabenummer = limits.readString(sAnlage, QStringLiteral("Abgabenummer"), QStringLiteral("000 000 000 000"));
    pumpstation = limits.readBool(sAnlage, QStringLiteral("Pumpstation"), false);
    // With a pumping station, Ausbaugroesse is not read at all, and ausbaugroesse keeps whatever
    // value it had.
    if (!pumpstation) {
        const int size = limits.readInteger(sAnlage, QStringLiteral("Ausbaugroesse"), 0);
        // A negative size is as unusable as none: the evaluations divide by it.
        if (size <= 0) {
            // Example: an absent key reads as 0, so the operator gets the message and 30000 is
            // used.
            messages.append(kAusbaugroesseMissing);
            ausbaugroesse = 30000.0;
        } else {
            ausbaugroesse = size;
        }
    }
}

ExceedanceSettings ExceedanceSettings::read(const IniFile& limits)
{
    ExceedanceSettings e;
    e.fremdwassertage = limits.readInteger(sMonat, QStringLiteral("Fremdwassertage"), 0);
    // Values outside 0 … 2 fall back to 0. Example: 3 → 0.
    if (e.fremdwassertage < 0 || e.fremdwassertage > 2)
        e.fremdwassertage = 0;
    e.uebStart = limits.readInteger(sJahr, QStringLiteral("UebStart"), e.uebStart);
    e.uebEnde = limits.readInteger(sJahr, QStringLiteral("UebEnde"), e.uebEnde);
    e.ueberZeit = limits.readBool(sJahr, QStringLiteral("UeberZeit"), e.ueberZeit);
    e.tempIndex = limits.readInteger(sJahr, QStringLiteral("TempIndex"), e.tempIndex);
    e.ueberTemp = limits.readString(sJahr, QStringLiteral("UeberTemp"), e.ueberTemp);
    return e;
}

PlantSettingsForm PlantSettingsForm::load(IniFile& limits, const IniFile& tarolog)
{
    PlantSettingsForm f;
    // Default text for the plant fields, so the dialog shows that text in place of an empty field.
    const QString na = QStringLiteral("nicht angegeben");
    const ExceedanceSettings e = ExceedanceSettings::read(limits);
    // Read as text here, while PlantValues reads the same key as a whole number.
    f.nachtzufluss = limits.readString(sMonat, QStringLiteral("Nachtzufluss"), QStringLiteral("16"));
    f.fremdwassertage = e.fremdwassertage;
    // Months are clamped to 1 … 12 for the dialog; ExceedanceSettings::read leaves them unclamped.
    f.uebStart = std::clamp(e.uebStart, 1, 12);
    f.uebEnde = std::clamp(e.uebEnde, 1, 12);
    f.ueberZeit = e.ueberZeit;
    f.tempIndex = e.tempIndex;
    f.ueberTemp = e.ueberTemp;
    f.einwohner = limits.readString(sAnlage, QStringLiteral("Einwohner"), na);
    f.ausbaugroesse = limits.readString(sAnlage, QStringLiteral("Ausbaugroesse"), na);
    f.qmax = limits.readString(sAnlage, QStringLiteral("Qmax"), na);
    f.abgabenummer = limits.readString(sAnlage, QStringLiteral("Abgabenummer"), na);
    f.nachbarschaft = limits.readString(sAnlage, QStringLiteral("Nachbarschaft"), na);
    f.teilanlage = limits.readString(sAnlage, QStringLiteral("Teilanlage"));
    // This key comes from TAROLOG.INI, not LIMITS.INI.
    f.fremdwasserberechnung = tarolog.readBool(sMonat, QStringLiteral("Fremdwasserberechnung"), true);

    bool bad = false;
    // The raw text is read first to tell whether readPLimit used the older P-Limit*10 key.
    const QString pRaw = limits.readString(sJahr, QStringLiteral("P-Limit"), QStringLiteral("9999"));
    readPLimit(limits, &f.pLimit);
    // The converted value is written to P-Limit at once, so the next load reads it directly and no
    // longer takes the fallback.
    if (pRaw == QLatin1String("9999"))
        limits.writeString(sJahr, QStringLiteral("P-Limit"), f.pLimit);
    // `bad` collects failures from all five limits, so a single notice covers any number of bad
    // values.
    bad = bad || !numtext::parseDecimal(f.pLimit);
    const std::pair<const char*, QString*> rest[] = {
        {"NGes-Limit", &f.ngesLimit}, {"NH4-Limit", &f.nh4Limit}, {"BSB-Limit", &f.bsbLimit}, {"CSB-Limit", &f.csbLimit}};
    for (const auto& [key, target] : rest) {
        *target = limits.readString(sJahr, QString::fromLatin1(key), QStringLiteral("9999"));
        bad = bad || !numtext::parseDecimal(*target);
    }
    // One MeldungInfo with the shared read-error text, whatever the number of bad limits.
    if (bad)
        MeldungInfo(PlantValues::kLimitsReadError);
    return f;
}

std::optional<QString> PlantSettingsForm::check(const std::function<bool(int)>& parameterExists)
{
    // The night inflow is kept as a whole number; a decimal here would be replaced by the default
    // at the next load without anybody noticing.
    if (!numtext::parseInteger(nachtzufluss) || !numtext::parseDecimal(ueberTemp))
        return QStringLiteral("Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !");
    // The checks run in a fixed order, and only the first failure is reported. Equal months are
    // allowed; start 10 with end 5 is rejected.
    if (uebEnde < uebStart)
        return QStringLiteral("Falscher Zeitraum für Ablaufwerte !");
    // With the temperature option (ueberZeit false), a missing callback counts as an unknown
    // index. The form is switched back to the month option before the message is returned.
    if (!ueberZeit && !(parameterExists && parameterExists(tempIndex))) {
        ueberZeit = true;
        return QStringLiteral("Fehlerhafter Index für <Temperatur Zulauf Biologie> !");
    }
    // Both counts must be positive whole numbers; "0" or "-5" fails just like non-numeric text.
    const auto ew = numtext::parseInteger(einwohner);
    if (!ew || *ew <= 0)
        return QStringLiteral("Einwohnerzahl fehlerhaft !");
    const auto size = numtext::parseInteger(ausbaugroesse);
    if (!size || *size <= 0)
        return QStringLiteral("Ausbaugrösse fehlerhaft !");
    // Checked in the order BSB, CSB, NGes, NH4, P, all with one shared message.
    for (const QString* l : {&bsbLimit, &csbLimit, &ngesLimit, &nh4Limit, &pLimit})
        if (!numtext::parseDecimal(*l))
            return QStringLiteral("Fehlerhafte Grenzwerte (BSB/CSB/N/P) !");
    return std::nullopt;
}

void PlantSettingsForm::save(IniFile& limits, IniFile& tarolog) const
{
    // The batch covers only LIMITS.INI; the single TAROLOG.INI key at the end is written outside
    // it.
    const IniBatch batch(limits);
    // Numeric texts are trimmed before storing; qmax, abgabenummer, nachbarschaft and teilanlage
    // are stored as entered.
    limits.writeString(sJahr, QStringLiteral("BSB-Limit"), bsbLimit.trimmed());
    limits.writeString(sJahr, QStringLiteral("CSB-Limit"), csbLimit.trimmed());
    limits.writeString(sJahr, QStringLiteral("NGes-Limit"), ngesLimit.trimmed());
    limits.writeString(sJahr, QStringLiteral("NH4-Limit"), nh4Limit.trimmed());
    limits.writeString(sJahr, QStringLiteral("P-Limit"), pLimit.trimmed());
    limits.writeInteger(sJahr, QStringLiteral("UebStart"), uebStart);
    limits.writeInteger(sJahr, QStringLiteral("UebEnde"), uebEnde);
    limits.writeBool(sJahr, QStringLiteral("UeberZeit"), ueberZeit);
    limits.writeString(sJahr, QStringLiteral("UeberTemp"), ueberTemp.trimmed());
    limits.writeInteger(sJahr, QStringLiteral("TempIndex"), tempIndex);
    limits.writeString(sAnlage, QStringLiteral("Einwohner"), einwohner.trimmed());
    limits.writeString(sAnlage, QStringLiteral("Teilanlage"), teilanlage);
    limits.writeString(sAnlage, QStringLiteral("Ausbaugroesse"), ausbaugroesse.trimmed());
    limits.writeString(sAnlage, QStringLiteral("Qmax"), qmax);
    limits.writeString(sAnlage, QStringLiteral("Abgabenummer"), abgabenummer);
    limits.writeString(sAnlage, QStringLiteral("Nachbarschaft"), nachbarschaft);
    limits.writeString(sMonat, QStringLiteral("Nachtzufluss"), nachtzufluss.trimmed());
    limits.writeInteger(sMonat, QStringLiteral("Fremdwassertage"), fremdwassertage);
    tarolog.writeBool(sMonat, QStringLiteral("Fremdwasserberechnung"), fremdwasserberechnung);
}

// ---------------------------------------------------------------- report formats, windows

ReportFormat ReportFormat::read(const IniFile& ini, const QString& section)
{
    ReportFormat f;
    // Each value is clamped to its dialog range. Example: Schriftgroesse=20 reads as 10 and
    // Bildspalten=0 as 1.
    f.schriftgroesse = std::clamp(ini.readInteger(section, QStringLiteral("Schriftgroesse"), 7), 3, 10);
    // Defaults to the already clamped Schriftgroesse, so a file with only Schriftgroesse=9 gives 9
    // for both.
    f.schriftgroesse2 = std::clamp(ini.readInteger(section, QStringLiteral("Schriftgroesse2"), f.schriftgroesse), 3, 10);
    f.bildspalten = std::clamp(ini.readInteger(section, QStringLiteral("Bildspalten"), 8), 1, 15);
    f.bildzeilen = std::clamp(ini.readInteger(section, QStringLiteral("Bildzeilen"), 1), 1, 120);
    f.druckgroesse = std::clamp(ini.readInteger(section, QStringLiteral("Druckgroesse"), 5), 3, 10);
    f.druckspalten = std::clamp(ini.readInteger(section, QStringLiteral("Druckspalten"), 1), 1, 15);
    f.druckzeilen = std::clamp(ini.readInteger(section, QStringLiteral("Druckzeilen"), 1), 1, 120);
    // Not checked here; skalierungFactor deals with texts that are not numbers.
    f.skalierung = ini.readString(section, QStringLiteral("Skalierung"), f.skalierung);
    return f;
}

void ReportFormat::write(IniFile& ini, const QString& section) const
{
    const IniBatch batch(ini);
    ini.writeInteger(section, QStringLiteral("Schriftgroesse"), schriftgroesse);
    ini.writeInteger(section, QStringLiteral("Schriftgroesse2"), schriftgroesse2);
    ini.writeInteger(section, QStringLiteral("Bildspalten"), bildspalten);
    ini.writeInteger(section, QStringLiteral("Bildzeilen"), bildzeilen);
    ini.writeInteger(section, QStringLiteral("Druckgroesse"), druckgroesse);
    ini.writeInteger(section, QStringLiteral("Druckspalten"), druckspalten);
    ini.writeInteger(section, QStringLiteral("Druckzeilen"), druckzeilen);
    ini.writeString(section, QStringLiteral("Skalierung"), skalierung);
}

double ReportFormat::skalierungFactor() const
{
    const double v = numtext::parseDecimal(skalierung).value_or(1.0);
    // Zero, negative and infinite values fall back to 1.0, as does text that does not parse.
    // Example: "0" → 1.0 and "1,5" → 1.5.
    return (v > 0.0 && std::isfinite(v)) ? v : 1.0;
}

int ReportFormat::screenFontSize(bool tablePage, bool* ok) const
{
    const int size = tablePage ? schriftgroesse2 : schriftgroesse;
    // Example: size 7 with scaling 1.5 gives 4.67, rounded to 5. With scaling 0.05 it gives 140,
    // which is out of range, so 7 is returned and *ok is false.
    const double scaled = std::round(size / skalierungFactor());
    const bool inRange = scaled >= 1.0 && scaled <= 100.0;
    if (ok)
        *ok = inRange;
    return inRange ? static_cast<int>(scaled) : size;
}

WindowPlace WindowPlace::read(const IniFile& ini, const QString& name, QSize current)
{
    const QString f = QStringLiteral("Formen");
    WindowPlace w;
    // Keys are the name plus a suffix, e.g. "X" → "X_w". Width and height default to the window's
    // current size, top and left to 5.
    w.width = ini.readInteger(f, name + QStringLiteral("_w"), current.width());
    w.height = ini.readInteger(f, name + QStringLiteral("_h"), current.height());
    w.top = ini.readInteger(f, name + QStringLiteral("_t"), 5);
    w.left = ini.readInteger(f, name + QStringLiteral("_l"), 5);
    return w;
}

void WindowPlace::write(IniFile& ini, const QString& name) const
{
    const QString f = QStringLiteral("Formen");
    const IniBatch batch(ini);
    ini.writeInteger(f, name + QStringLiteral("_w"), width);
    ini.writeInteger(f, name + QStringLiteral("_h"), height);
    ini.writeInteger(f, name + QStringLiteral("_t"), top);
    ini.writeInteger(f, name + QStringLiteral("_l"), left);
}

// ---------------------------------------------------------------- Summenhäufigkeit

namespace {

int askWhole(Prompt& prompt, const QString& question, int current, int fallback)
{
    // A cancelled input (nullopt) keeps the current value. Text that is not a whole number gives
    // `fallback`; for example, "abc" gives 16 for the intervals.
    const auto answer = prompt.inputText(question, QString::number(current), QStringLiteral("Summenhäufigkeit"));
    const QString text = answer ? *answer : QString::number(current);
    return numtext::parseInteger(text).value_or(fallback);
}

void writeSummen(IniFile& ini, const TarologSettings& s)
{
    // Both keys are always written, even when only one was asked for.
    const IniBatch batch(ini);
    ini.writeInteger(sMulti, QStringLiteral("SummenIntervalle"), s.summenIntervalle);
    ini.writeInteger(sMulti, QStringLiteral("SummenGrenze"), s.summenGrenze);
}

} // namespace

QString askSummenIntervalle(Prompt& prompt, IniFile& ini, TarologSettings& s)
{
    int k = askWhole(prompt, QStringLiteral("Anzahl der Intervalle ?"), s.summenIntervalle, 16);
    // Example: 40 is outside 5 … 30, so the operator is told and 16 is used.
    if (k < 5 || k > 30) {
        prompt.message(QStringLiteral("Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt."));
        k = 16;
    }
    // The value is stored and written even after a cancel, which leaves the current value in
    // place.
    s.summenIntervalle = k;
    writeSummen(ini, s);
    return QStringLiteral("Anzahl der Intervalle = %1").arg(k);
}

QString askSummenGrenze(Prompt& prompt, IniFile& ini, TarologSettings& s)
{
    int g = askWhole(prompt, QStringLiteral("Obere Grenze [%] ?"), s.summenGrenze, 90);
    // Accepts 1 … 100; 0, negatives and values above 100 become 90 after a message.
    if (g <= 0 || g > 100) {
        prompt.message(QStringLiteral("Fehlerhafter Wert. Grenze wird auf 90 gesetzt."));
        g = 90;
    }
    s.summenGrenze = g;
    writeSummen(ini, s);
    return QStringLiteral("Percentil 1 = %1 %").arg(g);
}
