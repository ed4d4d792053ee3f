#pragma once
// Online data acquisition: the plant's process control system ("ONDAX") and its sewer-network
// loggers ("Kanal") drop files of time-stamped readings into a folder; the server forms each
// plant day's value of every mapped measuring point from them. This file holds what needs no
// database: the sources of the settings file, the mapping file, reading a data file row by row
// into per-day partial aggregates, and the reading of numbers as plants' exports write them.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace server::online {

// A German text for the log: a file, a setting or a mapping that cannot be used.
struct Fehler {
    QString text;
};

enum class Dezimal { Komma, Punkt };
enum class Format { Auto, Lang, Breit };
enum class Zeichensatz { Auto, Windows1252, Utf8 };

// One source of one plant, from a section "[Online Anlage{n} {Quelle}]" of vazaduvizozid.ini.
struct Quelle {
    int plant = 0;
    QString name;      // "ONDAX" or "Kanal"
    QString ordner;    // the drop folder (absolute)
    QString zuordnung; // the mapping file (absolute)
    Format format = Format::Auto;
    Dezimal dezimal = Dezimal::Komma;
    Zeichensatz zeichensatz = Zeichensatz::Auto;
    char trennzeichen = ';';
    int tagesbeginn = 0; // minutes after midnight at which the plant's day begins
    int ruhezeitMs = 500; // a file is taken once its size has not changed for this long

    QString eingelesenOrdner() const;  // imported files are moved here
    QString fehlerhaftOrdner() const;  // files that could not be read, each with "{name}.grund.txt"
};

// The two source names a workstation can ask for ("DE", "DK").
inline const char* const kOndax = "ONDAX";
inline const char* const kKanal = "Kanal";

// The sources configured in dataDir's settings file; a section that cannot be used is left out
// with its reason in `fehler`. Relative paths are taken from dataDir.
std::vector<Quelle> ladeQuellen(const QString& dataDir, QStringList* fehler = nullptr);
std::optional<Quelle> findeQuelle(const QString& dataDir, int plant, const QString& name);

enum class Bildung { Mittel, Summe, Minimum, Maximum, Letzter, AnzahlUeber };

// One line of a mapping file: which parameter a measuring point feeds, and how its day value is
// formed from the day's readings.
struct Zuordnung {
    QString messstelle;
    int parameter = 0;
    Bildung bildung = Bildung::Mittel;
    double faktor = 1;   // applied to the formed value (e.g. 0,25 h per reading over a threshold)
    double schwelle = 0; // Anzahl über Schwelle: readings above this count
};

// What the mapping needs of the plant's catalogue.
struct Katalog {
    std::map<QString, int> namen; // upper-cased parameter name → index
    std::vector<int> berechnet;   // indices with a formula: never fed from outside
    std::vector<int> vorhanden;   // every index the catalogue has
};

// Reads a mapping file ("Messstelle;Parameter;Bildung[;Faktor[;Schwelle]]"). Throws Fehler
// naming the line.
std::vector<Zuordnung> leseZuordnung(const QByteArray& content, const Katalog& katalog);
QString bildungText(Bildung b);

// Readings of one day for one mapping line, kept so that readings of later files of the same
// day are merged in instead of replacing what the earlier files gave.
struct Teil {
    qint64 anzahl = 0;
    double summe = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    qint64 letzteZeit = std::numeric_limits<qint64>::min(); // seconds since the epoch
    double letzter = 0;
    qint64 ueber = 0;

    void add(double v, qint64 zeit, double schwelle);
    void merge(const Teil& o);
    // The day's value as the mapping line forms it; nullopt when the day has no reading.
    std::optional<double> wert(const Zuordnung& z) const;
};

// A reading below a detection limit, taken at the limit.
struct Bestimmungsgrenze {
    qint64 zeile = 0;
    QString messstelle;
    QString text; // as written, e.g. "<0,05"
};

// What reading data files gave: per plant day and mapping line (index into the mapping) the
// merged readings, and what the import log should tell.
struct Einlesung {
    std::map<std::pair<qint64, int>, Teil> tage; // (Julian day, mapping line) → readings
    std::map<qint64, QStringList> dateienJeTag;   // Julian day → files that gave readings for it
    qint64 zeilen = 0;
    QStringList hinweise; // unmapped measuring points, detection limits (one line each)
};

// Reads one data file row by row (memory stays flat in the file's size) and merges its readings
// of plant days from `ab` on (invalid: all) into `into`. Throws Fehler with the line when the
// file cannot be read as a whole; `into` is then unchanged. `fortschritt` is called now and then
// with the bytes read so far.
void leseDatei(const QString& path, const Quelle& quelle, const std::vector<Zuordnung>& zuordnung, const QDate& ab,
               Einlesung& into, const std::function<void(qint64 gelesen, qint64 gesamt)>& fortschritt = {});

// A number as plants' files write it. Komma: "," is the decimal mark and "." groups thousands
// ("7.399.585", "1.234,5"); a single "." not followed by exactly three digits is read as the
// decimal mark, as typing does ("12.5"), while "5.650" is refused as ambiguous. Punkt: "." is the
// decimal mark and "," groups thousands. A leading "<" marks a detection limit. nullopt with the
// reason in `warum` when it is not a number.
struct Zahl {
    double wert = 0;
    bool unterGrenze = false; // "<0,05"
};
std::optional<Zahl> leseZahl(QByteArrayView text, Dezimal dezimal, QString* warum = nullptr);

} // namespace server::online
