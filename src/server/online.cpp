/*
 * Configures and reads automatic measurement imports: ladeQuellen takes the "Online Anlage N
 * ONDAX|Kanal" sections from the server settings, leseZuordnung reads the file that maps measuring
 * points to plant parameters and how their values are combined, and leseDatei reads one
 * measurement file in long or wide layout. Each value is parsed by leseZeit and leseZahl, assigned
 * to a plant day by the source's day boundary, and folded into a Teil per day and mapping line.
 * Teil::wert later turns such a part into one daily value. Errors that reject a file or mapping
 * are thrown as Fehler, while minor matters are collected as hints.
 */
#include "server/online.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "server/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace server::online {

namespace {

QString absolut(const QString& dataDir, const QString& path)
{
    // An empty path stays empty, so the caller can tell that Ordner= or Zuordnung= is missing;
    // relative paths are taken from dataDir, for example "x/../y" under "/data" becomes "/data/y".
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir(dataDir).absoluteFilePath(path));
}

// Names in plants' files come in either character set: valid UTF-8 is taken as such.
QString dekodiere(QByteArrayView bytes, Zeichensatz z)
{
    // Only the automatic setting tries UTF-8 first and falls back to Windows-1252 when the bytes
    // are not valid UTF-8; for example, a lone byte 0xE4 is read as the cp1252 "ä".
    if (z == Zeichensatz::Windows1252)
        return cp1252::decode(bytes.data(), bytes.size());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Stateless, so hasError reflects only these bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    // With a fixed UTF-8 setting, invalid bytes stay as replacement characters instead of falling
    // back.
    if (!utf8.hasError() || z == Zeichensatz::Utf8)
        return s;
    return cp1252::decode(bytes.data(), bytes.size());
}

QByteArrayView trimmed(QByteArrayView v)
{
    // Strips blanks and quotes from the start, and blanks, quotes, CR and LF from the end, so a
    // line read with its "\r\n" loses it; quotes inside a field are kept.
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '"'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '"' || v.back() == '\r' || v.back() == '\n'))
        v.chop(1);
    return v;
}

// Always yields at least one field: n separators give n+1 fields, and an empty line gives one
// empty field. out is reused across calls.
void spalten(QByteArrayView line, char sep, std::vector<QByteArrayView>& out)
{
    out.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == sep) {
            out.push_back(trimmed(line.sliced(start, i - start)));
            start = i + 1;
        }
    out.push_back(trimmed(line.sliced(start)));
}

// Reads at most maxStellen digits from i onward and leaves i after them; false when no digit is
// there. For example, "2024-03" with 4 reads 2024 and stops at '-'.
bool ziffern(QByteArrayView v, qsizetype& i, int maxStellen, int& wert)
{
    const qsizetype start = i;
    wert = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9' && i - start < maxStellen)
        wert = wert * 10 + (v[i++] - '0');
    return i > start;
}

// "dd.MM.yyyy HH:mm[:ss]" (days and months also with one digit) or "yyyy-MM-dd HH:mm[:ss]"
// (also with "T"). The date is the Julian day, the time seconds after midnight.
bool leseZeit(QByteArrayView v, qint64& jd, int& sekunden)
{
    qsizetype i = 0;
    int a = 0, b = 0, c = 0;
    // The first number's separator decides the order: '.' means day.month.year, and '-' means
    // year-month-day.
    if (!ziffern(v, i, 4, a) || i >= v.size())
        return false;
    int tag, monat, jahr;
    if (v[i] == '.') {
        ++i;
        if (!ziffern(v, i, 2, b) || i >= v.size() || v[i] != '.')
            return false;
        ++i;
        if (!ziffern(v, i, 4, c))
            return false;
        tag = a, monat = b, jahr = c;
    } else if (v[i] == '-') {
        ++i;
        if (!ziffern(v, i, 2, b) || i >= v.size() || v[i] != '-')
            return false;
        ++i;
        if (!ziffern(v, i, 2, c))
            return false;
        jahr = a, monat = b, tag = c;
    } else {
        return false;
    }
    // Years before 1900 are rejected, so "01.02.24 10:00" fails rather than being read as year 24.
    if (jahr < 1900 || i >= v.size() || (v[i] != ' ' && v[i] != 'T'))
        return false;
    // Several blanks or a 'T' between date and time are accepted.
    while (i < v.size() && (v[i] == ' ' || v[i] == 'T'))
        ++i;
    int h = 0, m = 0, s = 0;
    if (!ziffern(v, i, 2, h) || i >= v.size() || v[i] != ':')
        return false;
    ++i;
    if (!ziffern(v, i, 2, m))
        return false;
    if (i < v.size() && v[i] == ':') {
        ++i;
        if (!ziffern(v, i, 2, s))
            return false;
    }
    // The whole field must be used up. 24:00 is allowed only as exactly 24:00 or 24:00:00 and
    // gives 86400 seconds on the same date.
    if (i != v.size() || h > 24 || m > 59 || s > 59 || (h == 24 && (m || s)))
        return false;
    // QDate rejects dates such as 31.02. For example, "5.3.2024 7:05" gives day 5, month 3, year
    // 2024 and 25500 seconds.
    const QDate d(jahr, monat, tag);
    if (!d.isValid())
        return false;
    jd = d.toJulianDay();
    sekunden = h * 3600 + m * 60 + s;
    return true;
}

// One table serves both directions, text to kind in bildungAus and kind to text in bildungText.
const struct {
    const char* text;
    Bildung bildung;
} kBildungen[] = {
    {"Mittel", Bildung::Mittel},   {"Summe", Bildung::Summe},          {"Minimum", Bildung::Minimum},
    {"Maximum", Bildung::Maximum}, {"letzter Wert", Bildung::Letzter}, {"Anzahl über Schwelle", Bildung::AnzahlUeber},
};

std::optional<Bildung> bildungAus(const QString& text)
{
    for (const auto& b : kBildungen)
        if (text.compare(QString::fromUtf8(b.text), Qt::CaseInsensitive) == 0)
            return b.bildung;
    return std::nullopt;
}

Format formatAus(const QString& t, bool& ok)
{
    ok = true;
    // An empty Format= means auto; an unknown word clears ok and returns Auto only as a
    // placeholder.
    if (t.isEmpty() || t.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return Format::Auto;
    if (t.compare(QLatin1String("lang"), Qt::CaseInsensitive) == 0)
        return Format::Lang;
    if (t.compare(QLatin1String("breit"), Qt::CaseInsensitive) == 0)
        return Format::Breit;
    ok = false;
    return Format::Auto;
}

} // namespace

QString Quelle::eingelesenOrdner() const { return QDir(ordner).filePath(QStringLiteral("eingelesen")); }
QString Quelle::fehlerhaftOrdner() const { return QDir(ordner).filePath(QStringLiteral("fehlerhaft")); }

std::vector<Quelle> ladeQuellen(const QString& dataDir, QStringList* fehler)
{
    std::vector<Quelle> out;
    const QString path = ServerSettings::iniFile(dataDir);
    // Without a settings file there are no sources and no error.
    if (!QFile::exists(path))
        return out;
    IniFile ini(path);
    ini.setAutoSave(false);
    // Matches, for example, "Online Anlage 3 ONDAX" or "online anlage12 kanal"; the plant number
    // has one or two digits, and any other section is ignored silently.
    static const QRegularExpression kopf(QStringLiteral("^Online\\s+Anlage\\s*([0-9]{1,2})\\s+(ONDAX|Kanal)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& sec : ini.sections()) {
        const auto m = kopf.match(sec.trimmed());
        if (!m.hasMatch())
            continue;
        // A faulty section is skipped with a message, and the other sections still load.
        auto nein = [&](const QString& warum) {
            if (fehler)
                *fehler << QStringLiteral("[%1]: %2").arg(sec, warum);
        };
        Quelle q;
        q.plant = m.captured(1).toInt();
        // The name takes the spelling of kOndax or kKanal, whatever case the section used.
        q.name = m.captured(2).compare(QLatin1String(kOndax), Qt::CaseInsensitive) == 0 ? QString::fromLatin1(kOndax)
                                                                                         : QString::fromLatin1(kKanal);
        q.ordner = absolut(dataDir, ini.readString(sec, QStringLiteral("Ordner")));
        q.zuordnung = absolut(dataDir, ini.readString(sec, QStringLiteral("Zuordnung")));
        if (q.ordner.isEmpty() || q.zuordnung.isEmpty()) {
            nein(QStringLiteral("Ordner= und Zuordnung= müssen angegeben sein."));
            continue;
        }
        bool ok = true;
        q.format = formatAus(ini.readString(sec, QStringLiteral("Format")), ok);
        if (!ok) {
            nein(QStringLiteral("Format= ist lang, breit oder auto."));
            continue;
        }
        // With no setting, the decimal mark is a comma; "," and "." are accepted as well as the
        // words.
        const QString dez = ini.readString(sec, QStringLiteral("Dezimalzeichen"), QStringLiteral("Komma"));
        if (dez.compare(QLatin1String("Punkt"), Qt::CaseInsensitive) == 0 || dez == QLatin1String("."))
            q.dezimal = Dezimal::Punkt;
        else if (dez.compare(QLatin1String("Komma"), Qt::CaseInsensitive) != 0 && dez != QLatin1String(",")) {
            nein(QStringLiteral("Dezimalzeichen= ist Komma oder Punkt."));
            continue;
        }
        // Hyphens are removed first, so "UTF-8" and "Windows-1252" match.
        const QString zs = ini.readString(sec, QStringLiteral("Zeichensatz"), QStringLiteral("auto")).remove(QLatin1Char('-'));
        if (zs.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
            q.zeichensatz = Zeichensatz::Utf8;
        else if (zs.compare(QLatin1String("Windows1252"), Qt::CaseInsensitive) == 0)
            q.zeichensatz = Zeichensatz::Windows1252;
        else if (zs.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0) {
            nein(QStringLiteral("Zeichensatz= ist auto, UTF-8 oder Windows-1252."));
            continue;
        }
        const QString trenn = ini.readString(sec, QStringLiteral("Trennzeichen"), QStringLiteral(";"));
        if (trenn.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
            q.trennzeichen = '\t';
        else if (trenn == QLatin1String(";") || trenn == QLatin1String(","))
            q.trennzeichen = trenn.at(0).toLatin1();
        else {
            nein(QStringLiteral("Trennzeichen= ist ; , oder Tab."));
            continue;
        }
        const QTime beginn = QTime::fromString(ini.readString(sec, QStringLiteral("Tagesbeginn"), QStringLiteral("0:00")),
                                               QStringLiteral("H:mm"));
        if (!beginn.isValid()) {
            nein(QStringLiteral("Tagesbeginn= ist eine Uhrzeit (H:MM)."));
            continue;
        }
        // Stored in minutes after midnight; for example, Tagesbeginn=6:30 gives 390.
        q.tagesbeginn = beginn.hour() * 60 + beginn.minute();
        // A missing Ruhezeit keeps the Quelle's default, and any value is held to 100 to 60000 ms.
        q.ruhezeitMs = std::clamp(ini.readInteger(sec, QStringLiteral("Ruhezeit"), q.ruhezeitMs), 100, 60000);
        out.push_back(q);
    }
    // Sorted by plant and then name, so the order does not depend on the order of sections in the
    // file.
    std::sort(out.begin(), out.end(), [](const Quelle& a, const Quelle& b) {
        return std::pair(a.plant, a.name) < std::pair(b.plant, b.name);
    });
    return out;
}

std::optional<Quelle> findeQuelle(const QString& dataDir, int plant, const QString& name)
{
    // The settings are read again on each call; the name is compared without case.
    for (const Quelle& q : ladeQuellen(dataDir))
        if (q.plant == plant && q.name.compare(name, Qt::CaseInsensitive) == 0)
            return q;
    return std::nullopt;
}

QString bildungText(Bildung b)
{
    for (const auto& e : kBildungen)
        if (e.bildung == b)
            return QString::fromUtf8(e.text);
    return {};
}

std::vector<Zuordnung> leseZuordnung(const QByteArray& content, const Katalog& katalog)
{
    std::vector<Zuordnung> out;
    std::set<int> parameter;
    // Lines are trimmed, which also drops a CR before the '\n'; blank lines and lines starting
    // with '#' are skipped.
    const QStringList lines = dekodiere(content, Zeichensatz::Auto).split(QLatin1Char('\n'));
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const QString line = lines[li].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(';'));
        auto fehler = [&](const QString& warum) { return Fehler{QStringLiteral("Zuordnung, Zeile %1: %2").arg(li + 1).arg(warum)}; };
        if (f.value(0).trimmed().compare(QLatin1String("Messstelle"), Qt::CaseInsensitive) == 0)
            continue; // the heading
        if (f.size() < 3)
            throw fehler(QStringLiteral("erwartet \"Messstelle;Parameter;Bildung[;Faktor[;Schwelle]]\"."));
        Zuordnung z;
        z.messstelle = f[0].trimmed();
        if (z.messstelle.isEmpty())
            throw fehler(QStringLiteral("die Messstelle fehlt."));
        const QString p = f[1].trimmed();
        bool isNumber = false;
        // The parameter may be given as a number or as a name from the plant's catalogue, which is
        // looked up in upper case.
        z.parameter = p.toInt(&isNumber);
        if (!isNumber) {
            const auto it = katalog.namen.find(p.toUpper());
            if (it == katalog.namen.end())
                throw fehler(QStringLiteral("\"%1\" ist kein Parameter der Anlage.").arg(p));
            z.parameter = it->second;
        }
        // The parameter must exist in the plant, must not be computed, and may be fed by only one
        // line. One measuring point may still feed several parameters.
        if (std::find(katalog.vorhanden.begin(), katalog.vorhanden.end(), z.parameter) == katalog.vorhanden.end())
            throw fehler(QStringLiteral("Parameter %1 gibt es in der Anlage nicht.").arg(p));
        if (std::find(katalog.berechnet.begin(), katalog.berechnet.end(), z.parameter) != katalog.berechnet.end())
            throw fehler(QStringLiteral("Parameter %1 wird berechnet und kann nicht eingelesen werden.").arg(p));
        if (!parameter.insert(z.parameter).second)
            throw fehler(QStringLiteral("Parameter %1 ist schon einer Messstelle zugeordnet.").arg(p));
        const auto b = bildungAus(f[2].trimmed());
        if (!b)
            throw fehler(QStringLiteral("\"%1\" ist keine Bildung (Mittel, Summe, Minimum, Maximum, letzter Wert, "
                                        "Anzahl über Schwelle).")
                             .arg(f[2].trimmed()));
        z.bildung = *b;
        // Faktor and Schwelle are always read with a decimal comma, whatever the source uses. An
        // empty field keeps the default and returns false, and a "<" value is refused.
        auto zahlFeld = [&](int i, double& ziel, const char* was) {
            const QByteArray t = f.value(i).trimmed().toLatin1();
            if (t.isEmpty())
                return false;
            QString warum;
            const auto n = leseZahl(t, Dezimal::Komma, &warum);
            if (!n || n->unterGrenze)
                throw fehler(QStringLiteral("%1 \"%2\" ist keine Zahl.").arg(QLatin1String(was), f.value(i).trimmed()));
            ziel = n->wert;
            return true;
        };
        zahlFeld(3, z.faktor, "Faktor");
        // Only the count above a threshold requires a Schwelle.
        if (!zahlFeld(4, z.schwelle, "Schwelle") && z.bildung == Bildung::AnzahlUeber)
            throw fehler(QStringLiteral("Anzahl über Schwelle braucht eine Schwelle (5. Spalte)."));
        out.push_back(z);
    }
    if (out.empty())
        throw Fehler{QStringLiteral("Die Zuordnung enthält keine Messstelle.")};
    return out;
}

void Teil::add(double v, qint64 zeit, double schwelle)
{
    ++anzahl;
    summe += v;
    // For each value, the part keeps its count, sum, min, max, latest value by time and count
    // above the threshold.
    min = std::min(min, v);
    max = std::max(max, v);
    // With ">=", of two values with the same time the one added later becomes the latest.
    if (zeit >= letzteZeit) {
        letzteZeit = zeit;
        letzter = v;
    }
    // Strictly above: a value equal to the threshold is not counted.
    if (v > schwelle)
        ++ueber;
}

void Teil::merge(const Teil& o)
{
    // An empty part is skipped so that its initial min, max and time cannot take effect.
    if (o.anzahl == 0)
        return;
    anzahl += o.anzahl;
    summe += o.summe;
    min = std::min(min, o.min);
    max = std::max(max, o.max);
    if (o.letzteZeit >= letzteZeit) {
        letzteZeit = o.letzteZeit;
        letzter = o.letzter;
    }
    ueber += o.ueber;
}

std::optional<double> Teil::wert(const Zuordnung& z) const
{
    // A part without values gives no daily value.
    if (anzahl == 0)
        return std::nullopt;
    double w = 0;
    switch (z.bildung) {
    case Bildung::Mittel: w = summe / static_cast<double>(anzahl); break;
    case Bildung::Summe: w = summe; break;
    case Bildung::Minimum: w = min; break;
    case Bildung::Maximum: w = max; break;
    case Bildung::Letzter: w = letzter; break;
    case Bildung::AnzahlUeber: w = static_cast<double>(ueber); break;
    }
    // The factor applies to every kind, counts included; for example, Mittel of 2 and 4 with
    // Faktor 0.5 gives 1.5.
    w *= z.faktor;
    // A non-finite result, such as an overflowing sum, gives no value.
    if (!std::isfinite(w))
        return std::nullopt;
    return w;
}

std::optional<Zahl> leseZahl(QByteArrayView text, Dezimal dezimal, QString* warum)
{
    auto nein = [&](const char* w) -> std::optional<Zahl> {
        if (warum)
            *warum = QString::fromUtf8(w);
        return std::nullopt;
    };
    Zahl z;
    QByteArrayView t = trimmed(text);
    // A leading "<" marks a value below the detection limit, and the number after it is the value;
    // for example, "< 0,05" gives 0.05 with unterGrenze set.
    if (t.startsWith('<')) {
        z.unterGrenze = true;
        t = trimmed(t.sliced(1));
    }
    if (t.isEmpty())
        return nein("leer");
    const char dec = dezimal == Dezimal::Komma ? ',' : '.';
    // The other mark counts as the thousands mark; with a decimal comma that is '.'.
    const char grp = dezimal == Dezimal::Komma ? '.' : ',';
    // Mantissa and exponent apart: grouping marks belong to the mantissa only.
    qsizetype expo = t.size();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == 'e' || t[i] == 'E') {
            expo = i;
            break;
        }
    const QByteArrayView mant = t.first(expo);
    const qsizetype decCount = std::count(mant.begin(), mant.end(), dec);
    const qsizetype grpCount = std::count(mant.begin(), mant.end(), grp);
    if (decCount > 1)
        return nein("mehr als ein Dezimalzeichen");
    char buf[64];
    qsizetype n = 0;
    bool grpIsDecimal = false;
    // For example, with a decimal comma "12.5" gives 12.5, "5.650" is refused, and "1.5e3" gives
    // 1500, because the exponent is not counted among the digits after the mark.
    if (grpCount == 1 && decCount == 0) {
        // "12.5" in a file with a decimal comma is read as typing reads it; "5.650" could be
        // either and must not silently become a thousand times too small or too large.
        const qsizetype at = mant.indexOf(grp);
        if (mant.size() - at - 1 == 3)
            return nein(dezimal == Dezimal::Komma ? "Tausenderpunkt oder Dezimalpunkt? Bitte 5650 oder 5,65 schreiben"
                                                  : "Tausenderkomma oder Dezimalkomma? Bitte 5650 oder 5.65 schreiben");
        grpIsDecimal = true;
    } else if (grpCount > 0) {
        // Thousands groups: 1 to 3 digits, then groups of exactly 3, all before the decimal mark.
        const qsizetype decAt = decCount ? mant.indexOf(dec) : mant.size();
        qsizetype digits = 0;
        bool first = true;
        for (qsizetype i = 0; i < decAt; ++i) {
            const char c = mant[i];
            if (c == grp) {
                if ((first && (digits < 1 || digits > 3)) || (!first && digits != 3))
                    return nein("falsche Tausendergruppen");
                first = false;
                digits = 0;
            } else if (c >= '0' && c <= '9') {
                ++digits;
            }
        }
        // The last group before the decimal mark must have three digits, and no thousands mark may
        // follow the decimal mark.
        if (digits != 3 || mant.sliced(decAt).contains(grp))
            return nein("falsche Tausendergruppen");
    }
    // Builds the text for from_chars: thousands marks are dropped, the decimal mark becomes '.',
    // and only digits, signs and e or E may remain.
    for (qsizetype i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (i < expo && c == grp) {
            if (!grpIsDecimal)
                continue;
            c = '.';
        } else if (i < expo && c == dec) {
            c = '.';
        } else if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return nein("unzulässiges Zeichen");
        }
        // At most 63 characters are copied; longer numbers are refused.
        if (n >= static_cast<qsizetype>(sizeof buf) - 1)
            return nein("zu lang");
        buf[n++] = c;
    }
    const char* begin = buf;
    // from_chars does not accept a leading '+', so it is skipped.
    if (n > 0 && buf[0] == '+')
        ++begin;
    const auto r = std::from_chars(begin, buf + n, z.wert);
    // The whole text must be one finite number; "1e999" fails with an out-of-range error.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(z.wert))
        return nein("keine Zahl");
    return z;
}

void leseDatei(const QString& path, const Quelle& quelle, const std::vector<Zuordnung>& zuordnung, const QDate& ab,
               Einlesung& into, const std::function<void(qint64, qint64)>& fortschritt)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Fehler{QStringLiteral("Die Datei kann nicht gelesen werden (%1).").arg(f.errorString())};
    const qint64 gesamt = f.size();
    const QString dateiname = QFileInfo(path).fileName();
    // An invalid ab date sets no lower limit.
    const qint64 abJd = ab.isValid() ? ab.toJulianDay() : std::numeric_limits<qint64>::min();

    std::map<QString, std::vector<int>> jeMessstelle; // upper-cased name → mapping lines
    for (size_t i = 0; i < zuordnung.size(); ++i)
        jeMessstelle[zuordnung[i].messstelle.toUpper()].push_back(static_cast<int>(i));
    // Everything is collected in neu and only merged into `into` at the end, so a Fehler thrown
    // partway leaves `into` unchanged.
    Einlesung neu;
    std::set<QString> ungenannt;
    // Each unmapped point name gets one hint per file, and its values are skipped.
    auto zeilenZu = [&](QByteArrayView rohName) -> std::vector<int> {
        const QString name = dekodiere(rohName, quelle.zeichensatz).trimmed();
        const auto it = jeMessstelle.find(name.toUpper());
        if (it != jeMessstelle.end())
            return it->second;
        if (ungenannt.insert(name).second)
            neu.hinweise << QStringLiteral("%1: Messstelle \"%2\" ist nicht zugeordnet; ihre Werte werden übergangen.")
                                 .arg(dateiname, name);
        return {};
    };

    // One buffer for every line: readLine(maxSize) would allocate the whole maximum per line.
    constexpr qint64 kMaxZeile = 1 << 20;
    QByteArray puffer(kMaxZeile + 1, Qt::Uninitialized);
    QByteArrayView line;
    qint64 zeile = 0;
    auto naechste = [&]() -> bool {
        while (!f.atEnd()) {
            // readLine's maxSize includes the terminating null, so at most kMaxZeile bytes are
            // read per line.
            const qint64 n = f.readLine(puffer.data(), kMaxZeile + 1);
            if (n < 0)
                throw Fehler{QStringLiteral("Die Datei kann nicht gelesen werden (%1).").arg(f.errorString())};
            ++zeile;
            line = QByteArrayView(puffer.constData(), n);
            // A line without '\n' before the end of the file is longer than the buffer; only the
            // last line may lack one.
            if (!line.endsWith('\n') && !f.atEnd())
                throw Fehler{QStringLiteral("Zeile %1 ist zu lang.").arg(zeile)};
            // A UTF-8 byte order mark is removed only from the first line.
            if (zeile == 1 && line.startsWith("\xEF\xBB\xBF"))
                line = line.sliced(3);
            // Blank lines are skipped but still counted, so reported line numbers match the file.
            if (!trimmed(line).isEmpty())
                return true;
        }
        return false;
    };
    if (!naechste())
        throw Fehler{QStringLiteral("Die Datei ist leer.")};

    std::vector<QByteArrayView> felder;
    spalten(line, quelle.trennzeichen, felder);
    // A header with fewer than two fields either uses another separator or is missing; the message
    // tells which.
    if (felder.size() < 2) {
        const bool andere = line.contains(',') || line.contains('\t') || line.contains(';');
        throw Fehler{andere ? QStringLiteral("Zeile %1: als Trennzeichen wird \"%2\" erwartet.")
                                  .arg(zeile)
                                  .arg(quelle.trennzeichen == '\t' ? QStringLiteral("Tab") : QString(QLatin1Char(quelle.trennzeichen)))
                            : QStringLiteral("Zeile %1: die Kopfzeile fehlt (Zeitstempel;Messstelle;Wert oder "
                                             "Zeitstempel;Messstelle1;Messstelle2…).")
                                  .arg(zeile)};
    }
    auto kopf = [&](size_t i) { return dekodiere(felder[i], quelle.zeichensatz).trimmed(); };
    // The long layout is recognised by exactly three header fields named anything, "Messstelle"
    // and "Wert".
    const bool langKopf = felder.size() == 3 && kopf(1).compare(QLatin1String("Messstelle"), Qt::CaseInsensitive) == 0 &&
                          kopf(2).compare(QLatin1String("Wert"), Qt::CaseInsensitive) == 0;
    // Format::Lang requires such a header, while Format::Breit reads even that header as wide.
    const bool lang = quelle.format == Format::Lang || (quelle.format == Format::Auto && langKopf);
    if (quelle.format == Format::Lang && !langKopf)
        throw Fehler{QStringLiteral("Zeile %1: Kopfzeile \"Zeitstempel;Messstelle;Wert\" erwartet.").arg(zeile)};
    const size_t spaltenZahl = felder.size();
    std::vector<std::vector<int>> spalteZu(spaltenZahl);
    std::vector<QByteArray> kopfRoh(spaltenZahl);
    // In the wide layout, each column after the first is a point, mapped once here.
    if (!lang)
        for (size_t i = 1; i < spaltenZahl; ++i) {
            spalteZu[i] = zeilenZu(felder[i]);
            kopfRoh[i] = felder[i].toByteArray();
        }
    // Caches the mapping per raw name, so each distinct name is decoded and looked up only once.
    QHash<QByteArray, std::vector<int>> roheNamen; // the long format names its point in every row

    qsizetype grenzHinweise = 0;
    auto wertNehmen = [&](QByteArrayView text, const std::vector<int>& ziele, qint64 jd, int sek, QByteArrayView punkt) {
        // Empty cells and values of unmapped points are skipped silently, but an unparseable value
        // rejects the whole file.
        if (text.isEmpty() || ziele.empty())
            return;
        QString warum;
        const auto z = leseZahl(text, quelle.dezimal, &warum);
        if (!z)
            throw Fehler{QStringLiteral("Zeile %1, Messstelle %2: \"%3\" ist keine Zahl (%4).")
                             .arg(zeile)
                             .arg(dekodiere(punkt, quelle.zeichensatz), dekodiere(text, quelle.zeichensatz), warum)};
        // The first 20 values below the detection limit are named one by one, and the rest are
        // counted for one summary hint.
        if (z->unterGrenze && grenzHinweise++ < 20)
            neu.hinweise << QStringLiteral("%1, Zeile %2, Messstelle %3: \"%4\" unter der Bestimmungsgrenze, mit %5 "
                                           "übernommen.")
                                .arg(dateiname)
                                .arg(zeile)
                                .arg(dekodiere(punkt, quelle.zeichensatz), dekodiere(text, quelle.zeichensatz))
                                .arg(QString::number(z->wert).replace(QLatin1Char('.'), QLatin1Char(',')));
        // The plant's day runs from its day boundary to the next one.
        qint64 tag = jd;
        // For example, with a day start of 6:00 (360 minutes), a value at 05:59 on 5.3. belongs to
        // 4.3., and one at 6:00 belongs to 5.3.
        if (sek < quelle.tagesbeginn * 60)
            --tag;
        // The ab limit applies to the plant day, not to the calendar date.
        if (tag < abJd)
            return;
        // Seconds since Julian day 0, used to find the latest value across files.
        const qint64 zeit = jd * 86400 + sek;
        for (int k : ziele)
            neu.tage[{tag, k}].add(z->wert, zeit, zuordnung[static_cast<size_t>(k)].schwelle);
    };

    while (naechste()) {
        spalten(line, quelle.trennzeichen, felder);
        qint64 jd = 0;
        int sek = 0;
        // Every data row needs a valid timestamp in its first field.
        if (!leseZeit(felder[0], jd, sek))
            throw Fehler{QStringLiteral("Zeile %1: ungültiger Zeitstempel \"%2\".")
                             .arg(zeile)
                             .arg(dekodiere(felder[0], quelle.zeichensatz))};
        ++neu.zeilen;
        if (lang) {
            if (felder.size() != 3)
                throw Fehler{QStringLiteral("Zeile %1: erwartet Zeitstempel;Messstelle;Wert.").arg(zeile)};
            const QByteArray roh = felder[1].toByteArray();
            auto it = roheNamen.find(roh);
            if (it == roheNamen.end())
                it = roheNamen.insert(roh, zeilenZu(felder[1]));
            wertNehmen(felder[2], *it, jd, sek, felder[1]);
        } else {
            // Wide rows may be shorter than the header but not longer; missing cells count as
            // empty.
            if (felder.size() > spaltenZahl)
                throw Fehler{QStringLiteral("Zeile %1: mehr Spalten als in der Kopfzeile.").arg(zeile)};
            for (size_t i = 1; i < felder.size(); ++i)
                wertNehmen(felder[i], spalteZu[i], jd, sek, kopfRoh[i]);
        }
        // Progress is reported every 65536 lines, blank ones included, and once more at the end.
        if (fortschritt && (zeile & 0xFFFF) == 0)
            fortschritt(f.pos(), gesamt);
    }
    if (grenzHinweise > 20)
        neu.hinweise << QStringLiteral("%1: %2 weitere Werte unter der Bestimmungsgrenze.").arg(dateiname).arg(grenzHinweise - 20);
    if (fortschritt)
        fortschritt(gesamt, gesamt);

    for (const auto& [key, teil] : neu.tage) {
        into.tage[key].merge(teil);
        // Each plant day records every file that gave it values, each name only once.
        QStringList& dateien = into.dateienJeTag[key.first];
        if (!dateien.contains(dateiname))
            dateien << dateiname;
    }
    into.zeilen += neu.zeilen;
    into.hinweise << neu.hinweise;
}

} // namespace server::online
