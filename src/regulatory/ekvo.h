#pragma once
// The parameter mapping of the Hessian self-monitoring report: up to 100 report lines, each with
// a label, three parameter numbers and a choice (analysis method or disposal route), stored per
// plant on the server as EKVO_Hessen.VMR in the platform's component streaming format:
//
//   0x0E, then 500 strings — labels of lines 1 … 100, index 1 of lines 1 … 100, choices,
//   index 2, index 3 — then 0x00. A string is 0x06 + one length byte + Windows-1252 text, or
//   0x0C + 4-byte little-endian length + text from 256 characters on. A field the dialog does
//   not have is written as "$n".
//
//   EkvoKonfiguration k = ekvo::voreinstellung();
//   ekvo::lesen(bytes, k);                       // fills the fields the dialog has
//   QByteArray b = ekvo::schreiben(k);
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class ParameterCatalogue;

struct EkvoZeile {
    QString label;
    QString index1 = QStringLiteral("0");
    QString wahl;
    QString index2 = QStringLiteral("0");
    QString index3 = QStringLiteral("0");
};

struct EkvoKonfiguration {
    std::array<EkvoZeile, 100> zeilen; // line n is zeilen[n - 1]
    EkvoZeile& zeile(int n) { return zeilen[n - 1]; }
    const EkvoZeile& zeile(int n) const { return zeilen[n - 1]; }
};

namespace ekvo {

inline constexpr const char* kDatei = "EKVO_Hessen.VMR";
// Said once when a report finds no mapping for the plant: which setting and where it is made.
inline const QString kOhneZuordnung =
    QStringLiteral("Für diese Anlage ist noch keine Zuordnung der Parameter zum Eigenkontrollbericht eingestellt; "
                   "die Zeilen bleiben leer.\r\nSie wird unter „Einstellungen / Berichte / Eigenkontrollbericht / "
                   "Hessen“ eingestellt.");

enum Feld { Label = 0, Index1, Wahl, Index2, Index3 };
// Whether line n (1 … 100) has the field in the dialog.
bool feldVorhanden(int n, Feld f);
// The group box a line belongs to ("Zulauf", "Ablauf", …), empty for lines that do not exist.
QString gruppe(int n);
// Choices of a line: the analysis methods for lines 1 … 24, the disposal routes for 71 … 82.
QStringList auswahl(int n);

EkvoKonfiguration voreinstellung();

// Reads the file into k (starting from what k holds). False when the bytes are not a complete
// list of 500 strings; k is then left as it was.
bool lesen(const QByteArray& data, EkvoKonfiguration& k);
QByteArray schreiben(const EkvoKonfiguration& k);

// "{group}, Index : {n}" for every index 1 that is a whole number above 0 and not in the
// catalogue.
QStringList fehlendeIndizes(const EkvoKonfiguration& k, const ParameterCatalogue& cat);
// The checks before saving: with aufNull, indices missing from the catalogue become "0"; an
// index 1 in 181 … 189 gives "Indizes 181..189 sind reserviert !" (k is then unchanged).
std::optional<QString> speichernPruefen(EkvoKonfiguration& k, const ParameterCatalogue& cat, bool aufNull);

// A whole parameter number 1 … 249 from an index field; 0 when the field names none.
int parameter(const QString& feld);

} // namespace ekvo

class ServerLink;
class Prompt;
struct Dateiergebnis;
namespace ekvo {
// Fetches the plant's mapping file into the working directory (the old local copy is removed
// first). ok when a file arrived, fehlt when the server holds none.
Dateiergebnis holen(ServerLink& link);
// Sends the local file back. ok only when the server confirmed it.
Dateiergebnis senden(ServerLink& link);
// The local file: presets when missing; nullopt with "Fehler beim Laden der EKVO-Konfigurationsdatei !"
// when it exists but cannot be read.
std::optional<EkvoKonfiguration> laden(const QString& path, Prompt& prompt, bool* vorhanden = nullptr);
// Writes the file (temporary name, renamed); "Kann Einstellungen nicht in >{file}< speichern !".
bool speichern(const EkvoKonfiguration& k, const QString& path, Prompt& prompt);
} // namespace ekvo
