#pragma once
// What the monthly overview shows and how the performance-comparison inputs are chosen
// (LIMITS.INI [Monatsbericht]), the list of additional parameters of the overview
// (Monat_Opt_1.vmr, kept per plant on the server), and the logic of the dialog
// "Monatsbericht einstellen" that edits both.
//
//   MonatsOptionen o = MonatsOptionen::lesen(limits);     // defaults for missing keys
//   o.schreiben(limits);                                   // one save of LIMITS.INI
//   auto liste = zusatzparameter::laden(&meldungen);       // entries "{index}={name};{type}"
//   monatsberichtEinstellen(stand, [&] { dialog.exec(); }); // rights, fetch, dialog, send back
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class Arbeitsstand;
class IniFile;
class ParameterCatalogue;
class Prompt;
class ServerLink;

struct MonatsOptionen {
    std::array<QString, 3> textzusatz;         // "Textzusatz1" … 3
    std::array<bool, 9> anzeigen{true, true, true, true, true, true, true, true, true}; // "CB1" … "CB9"
    bool bsbAbbau = true;                      // "CB11"
    bool pgesAbbau = true;                     // "CB12"
    bool ngesAbbau = true;                     // "CB13"
    bool csbAbbau = false;                     // "CB15"
    // "RG14": 0 dry weather only, 1 if any, 2 all. A missing key means all measurements, as the
    // evaluation has always computed it; the overview and the dialog show that same choice.
    int rg14 = 2;
    bool cb16 = false;                         // "CB16"
    std::array<int, 4> messungen{0, 1, 1, 1};  // "RGM1" … "RGM4" (BSB, CSB, Nges, Pges): 0 Zulauf, 1 Zul.Biol.

    static MonatsOptionen lesen(const IniFile& limits);
    // All keys in one save of the file.
    void schreiben(IniFile& limits) const;
    bool operator==(const MonatsOptionen&) const = default;
};

namespace zusatzparameter {

inline constexpr const char* kDatei = "Monat_Opt_1.vmr";
// The file is a short list; anything larger is not one.
inline constexpr qint64 kMaxBytes = 64 * 1024;
inline constexpr int kMaxEintraege = 253;

enum Typ { Min = 0, Max = 1, Anz = 2, Sum = 3, Mit = 4 };
// "Min.", "Max.", "Anz.", "Sum.", "Mit."
QString typName(int typ);

struct Eintrag {
    int index = 0;
    QString name;
    std::optional<int> typ; // unset: no type chosen yet
};
// "{index}={name}" with an optional ";{type}"; nullopt when the line is no entry.
std::optional<Eintrag> zerlegen(const QString& line);

// The entries of the file in the working directory; a missing file is an empty list. A file too
// large or with lines that are no entry gives a message in meldungen; such lines are dropped.
QStringList laden(QStringList* meldungen = nullptr);
// Writes the entries (CR LF, Windows-1252) through a temporary name.
bool schreiben(const QStringList& entries);

} // namespace zusatzparameter

// The dialog's state and actions, without widgets.
class MonBerEinstellModell {
public:
    explicit MonBerEinstellModell(const ParameterCatalogue& katalog) : m_katalog(katalog) {}

    // Show: the options from LIMITS.INI, the list from the file, the list unchanged.
    void zeigen(const IniFile& limits, QStringList* meldungen = nullptr);

    // " Optional ": parameter number 2 … 180.
    void parameterGewaehlt(int nr);
    int parameterNr() const { return m_nr; }
    QString parameterName() const { return m_name; }
    // "In die Liste übernehmen"
    void uebernehmen();
    // A list entry selected (−1: none); sets the type shown.
    void eintragGewaehlt(int row);
    int gewaehlterEintrag() const { return m_row; }
    // A type chosen: the selected entry gets it.
    void typGewaehlt(int typ);
    std::optional<int> typ() const { return m_typ; }
    // "Aus der Liste entfernen"
    void entfernen();
    // "Sichern": false (with the message) when an entry has no type.
    bool sichern(Prompt& prompt);
    // "Speichern und Ende": false while the list has unsaved changes; otherwise the notice, the
    // keys written, true (the dialog closes).
    bool speichernUndEnde(IniFile& limits, Prompt& prompt);

    MonatsOptionen optionen;
    const QStringList& liste() const { return m_liste; }
    bool listeGeaendert() const { return m_geaendert; }

    static const QString kNichtVorhanden; // "NICHT VORHANDEN !"

private:
    const ParameterCatalogue& m_katalog;
    QStringList m_liste;
    bool m_geaendert = false;
    int m_nr = 5;
    QString m_name;
    int m_row = -1;
    std::optional<int> m_typ;
};

// The menu item: log-on and rights ("Monatsprotokoll einstellen"), the list fetched from the
// server, the dialog, and the list sent back when it exists afterwards; a list emptied in the
// dialog is sent as an empty file. A list that could not be fetched opens no dialog (its save
// would replace the server's list); a list the server did not take is reported. False when the
// dialog did not open.
bool monatsberichtEinstellen(Arbeitsstand& stand, const std::function<void()>& dialogZeigen);
// The same with the link, the prompt and the rights check given apart.
bool monatsberichtEinstellen(ServerLink& link, Prompt& prompt, const std::function<bool(int right)>& rechtPruefen,
                             const std::function<void()>& dialogZeigen);
