/*
 * Judges official inspection results against the plant's permit values and checks a day's
 * self-monitoring values when they are entered. Text helpers map parameter and sample names to the
 * enums by a squeezed spelling, and turn a result into a seven-field semicolon line and back.
 * Grenzwerte takes the limits and the nitrogen window from the limits file, gerundet rounds a
 * value to the digits that stellen derives from the limit, and bewerten uses both. bewerten fixes
 * each result's compared value in a first pass, then applies the look-back rule per parameter in
 * date order; the second pass reads the compared values of earlier results. ueberschreitungen and
 * hinweiseBeiEingabe reuse the same rounding and nitrogen window for a single day.
 */
#include "calc/ueberwachung.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "model/roleindices.h"
#include "model/settings.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace ueberwachung {

namespace {

// Pairs a parameter with its display text; kNames is indexed by the enum's value, so its entries
// must stay in enum order.
struct Name {
    Parameter p;
    const char* text;
};
const Name kNames[] = {{Parameter::BSB5, "BSB5"}, {Parameter::CSB, "CSB"},   {Parameter::TOC, "TOC"},
                       {Parameter::NH4N, "NH4-N"}, {Parameter::NGes, "Nges"}, {Parameter::PGes, "Pges"}};
// Indexed by the Probenart value, in the same order as the enum: 0 qualified grab sample, 1
// two-hour composite, 2 24-hour composite.
const char* const kProben[] = {"qualifizierte Stichprobe", "2-h-Mischprobe", "24-h-Mischprobe"};

// Labs write the names in many ways: "BSB 5", "N-ges", "P_ges", "NH4".
QString squeezed(const QString& text)
{
    // Keeps only letters and digits of the trimmed, upper-cased text, so " N-ges " and "N_GES"
    // both become "NGES" and compare equal to one alias.
    QString s;
    for (QChar c : text.trimmed().toUpper())
        if (c.isLetterOrNumber())
            s += c;
    return s;
}

// A limit of 999 or more is the settings' "no limit".
std::optional<double> permit(double v)
{
    // Zero, negative and non-finite values also give no limit, so a missing or unreadable entry
    // never becomes a limit of 0 that every result would exceed.
    if (!std::isfinite(v) || v <= 0.0 || v >= 999.0)
        return std::nullopt;
    return v;
}

// Where the rule looks back to: results of the same parameter that were assessed, by date.
struct Slot {
    int index;
    double verglichen;
};

} // namespace

// Relies on kNames being in enum order, since the enum value is used directly as the array index.
QString parameterName(Parameter p) { return QString::fromLatin1(kNames[static_cast<int>(p)].text); }

std::optional<Parameter> parameterFromName(const QString& text)
{
    const QString s = squeezed(text);
    // Compared against the squeezed input, so the aliases carry no separators; "NH4" and "BSB"
    // without their suffix map to the same parameters as the full names.
    static const std::pair<const char*, Parameter> aliases[] = {
        {"BSB5", Parameter::BSB5}, {"BSB", Parameter::BSB5},  {"CSB", Parameter::CSB},   {"TOC", Parameter::TOC},
        {"NH4N", Parameter::NH4N}, {"NH4", Parameter::NH4N},  {"NGES", Parameter::NGes}, {"NGESAMT", Parameter::NGes},
        {"PGES", Parameter::PGes}, {"PGESAMT", Parameter::PGes}};
    for (const auto& [alias, p] : aliases)
        if (s == QLatin1String(alias))
            return p;
    return std::nullopt;
}

QString probenartName(Probenart k) { return QString::fromUtf8(kProben[static_cast<int>(k)]); }

std::optional<Probenart> probenartFromName(const QString& text)
{
    const QString s = squeezed(text);
    // A name matching none of the three spellings of a kind gives nullopt rather than a default
    // kind.
    if (s == QLatin1String("QUALIFIZIERTESTICHPROBE") || s == QLatin1String("QS") || s == QLatin1String("STICHPROBE"))
        return Probenart::QualifizierteStichprobe;
    if (s == QLatin1String("2HMISCHPROBE") || s == QLatin1String("2H"))
        return Probenart::Mischprobe2h;
    if (s == QLatin1String("24HMISCHPROBE") || s == QLatin1String("24H"))
        return Probenart::Mischprobe24h;
    return std::nullopt;
}

bool isNitrogen(Parameter p) { return p == Parameter::NH4N || p == Parameter::NGes; }

// Semicolons in the remark become commas and control characters become spaces, so the line still
// splits into exactly seven fields and stays on one line for fromLine.
QString toLine(const Befund& e)
{
    QString remark = e.bemerkung;
    for (QChar& c : remark)
        if (c == QLatin1Char(';'))
            c = QLatin1Char(',');
        else if (c.unicode() < 32)
            c = QLatin1Char(' ');
    // Field order is id, date, parameter name, value, sample kind as its number, temperature or
    // empty, remark; toLine and fromLine must keep it in step.
    return QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
        .arg(e.id)
        .arg(e.datum.toString(QStringLiteral("dd.MM.yyyy")), parameterName(e.parameter), numtext::formatDecimal(e.wert))
        .arg(static_cast<int>(e.probe))
        .arg(e.temperatur ? numtext::formatDecimal(*e.temperatur) : QString(), remark.trimmed());
}

std::optional<Befund> fromLine(const QString& line, QString* reason)
{
    // Writes the reason only when the caller passed a place for it, and returns nullopt so each
    // check can end with a single return.
    auto fail = [&](const QString& why) -> std::optional<Befund> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // A remark containing a semicolon would give more than seven fields and be refused, which is
    // why toLine replaces them.
    const QStringList f = line.split(QLatin1Char(';'));
    if (f.size() != 7)
        return fail(QStringLiteral("Die Zeile hat nicht sieben Felder."));
    Befund e;
    bool ok = false;
    // An empty id field reads as 0, a result not yet stored; anything else must parse as a whole
    // number and be non-negative.
    e.id = f[0].trimmed().isEmpty() ? 0 : f[0].trimmed().toLongLong(&ok);
    if ((!ok && !f[0].trimmed().isEmpty()) || e.id < 0)
        return fail(QStringLiteral("Fehlerhafte Nummer."));
    e.datum = QDate::fromString(f[1].trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!e.datum.isValid())
        return fail(QStringLiteral("Ungültiges Datum."));
    const auto p = parameterFromName(f[2]);
    if (!p)
        return fail(QStringLiteral("Unbekannter Parameter %1.").arg(f[2].trimmed()));
    e.parameter = *p;
    const auto v = numtext::parseDecimal(f[3]);
    if (!v || !std::isfinite(*v) || *v < 0.0)
        return fail(QStringLiteral("Fehlerhafter Wert %1.").arg(f[3].trimmed()));
    e.wert = *v;
    // The sample kind is stored as its enum number, so only 0, 1 and 2 are accepted.
    const int kind = f[4].trimmed().toInt(&ok);
    if (!ok || kind < 0 || kind >= kProbenartCount)
        return fail(QStringLiteral("Unbekannte Probenart."));
    e.probe = static_cast<Probenart>(kind);
    // An empty temperature field leaves the temperature unknown; a given one must lie between −10
    // and 60 °C.
    if (!f[5].trimmed().isEmpty()) {
        const auto t = numtext::parseDecimal(f[5]);
        if (!t || !std::isfinite(*t) || *t < -10.0 || *t > 60.0)
            return fail(QStringLiteral("Fehlerhafte Temperatur %1.").arg(f[5].trimmed()));
        e.temperatur = *t;
    }
    e.bemerkung = f[6].trimmed();
    return e;
}

QString urteilText(Urteil u)
{
    switch (u) {
    case Urteil::Eingehalten: return QStringLiteral("eingehalten");
    case Urteil::EingehaltenNach4aus5: return QStringLiteral("eingehalten nach 4-aus-5-Regel");
    case Urteil::NichtEingehalten: return QStringLiteral("nicht eingehalten");
    case Urteil::NichtBewertet: break;
    }
    return QStringLiteral("nicht bewertet");
}

Grenzwerte Grenzwerte::from(const PlantValues& plant, const ExceedanceSettings& window)
{
    Grenzwerte g;
    g.limit[static_cast<int>(Parameter::BSB5)] = permit(plant.bsbLimit);
    g.limit[static_cast<int>(Parameter::CSB)] = permit(plant.csbLimit);
    g.limit[static_cast<int>(Parameter::NH4N)] = permit(plant.nh4Limit);
    g.limit[static_cast<int>(Parameter::NGes)] = permit(plant.ngesLimit);
    g.limit[static_cast<int>(Parameter::PGes)] = permit(plant.pLimit);
    g.nachMonaten = window.ueberZeit;
    g.monatVon = window.uebStart;
    g.monatBis = window.uebEnde;
    const auto t = numtext::parseDecimal(window.ueberTemp);
    // An unreadable temperature in the settings falls back to 12 °C, the same value the struct
    // starts with.
    g.temperatur = t && std::isfinite(*t) ? *t : 12.0;
    return g;
}

Grenzwerte Grenzwerte::fromLimits(const IniFile& limits)
{
    PlantValues plant;
    QStringList ignored; // the catalogue load reports unreadable limits to the operator
    plant.readFrom(limits, ignored);
    return from(plant, ExceedanceSettings::read(limits));
}

// Month mode counts both end months: with 5 and 10 a day in May or October is inside. An invalid
// date is outside in month mode but not in temperature mode.
bool Grenzwerte::stickstoffFenster(const QDate& day, std::optional<double> t) const
{
    if (nachMonaten)
        return day.isValid() && day.month() >= monatVon && day.month() <= monatBis;
    // In temperature mode an unknown or non-finite temperature keeps the limit in force; only a
    // known temperature below the threshold lifts it.
    return !t || !std::isfinite(*t) || *t >= temperatur;
}

// Counts decimals and significant digits of the shortest text of the limit and adds decimals until
// there are two significant ones. Examples: 90 gives "90", two digits, so 0; 2 gives one digit, so
// 1; 0,5 gives "05", which loses its leading zero to "5", so 1 + 1 = 2.
int stellen(double grenzwert)
{
    if (!std::isfinite(grenzwert) || grenzwert <= 0.0)
        return 0;
    const QString s = QString::number(grenzwert, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(s.size() - dot - 1);
    QString digits = s;
    digits.remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    const int significant = int(digits.size());
    return decimals + std::max(0, 2 - significant);
}

double gerundet(double wert, double grenzwert)
{
    // With stellen 1 the scale is 10: 97,46 against a limit of 9,5 becomes round(974,6) / 10 =
    // 97,5.
    const double scale = std::pow(10.0, stellen(grenzwert));
    // Half up, as on the lab's sheet; the nudge keeps 2,05 (binary 2,04999…) from rounding down.
    const double scaled = wert * scale;
    return std::round(scaled + std::copysign(1e-9 * std::max(1.0, std::abs(scaled)), scaled)) / scale;
}

std::vector<Bewertung> bewerten(const std::vector<Befund>& ergebnisse, const Grenzwerte& g)
{
    // Results are visited in date order with the server id breaking ties; stable_sort keeps input
    // order for equal date and id.
    const int n = int(ergebnisse.size());
    std::vector<Bewertung> out(n);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Befund& x = ergebnisse[a];
        const Befund& y = ergebnisse[b];
        return x.datum != y.datum ? x.datum < y.datum : x.id < y.id;
    });

    // First the value each result is compared with, or why it is not assessed.
    std::vector<bool> assessed(n, false);
    for (int i = 0; i < n; ++i) {
        const Befund& e = ergebnisse[i];
        Bewertung& b = out[i];
        b.grenzwert = g.of(e.parameter);
        // Each early exit leaves urteil at NichtBewertet with a reason in grund, and assessed
        // stays false so the rule pass never looks at that result.
        if (!std::isfinite(e.wert) || e.wert < 0.0 || !e.datum.isValid()) {
            b.grund = QStringLiteral("kein gültiger Wert");
            continue;
        }
        if (!b.grenzwert) {
            b.grund = e.parameter == Parameter::TOC ? QStringLiteral("ersetzt den CSB") : QStringLiteral("kein Überwachungswert");
            continue;
        }
        if (isNitrogen(e.parameter) && !g.stickstoffFenster(e.datum, e.temperatur)) {
            b.grund = g.nachMonaten ? QStringLiteral("außerhalb der Monate für Stickstoff")
                                    : QStringLiteral("unter der Temperatur für Stickstoff");
            continue;
        }
        const double limit = *b.grenzwert;
        b.verglichen = gerundet(e.wert, limit);
        // Only a CSB above its limit looks for TOC of the same day and sample kind; four times the
        // TOC, rounded by the CSB limit, replaces the compared value only when it is lower.
        if (e.parameter == Parameter::CSB && b.verglichen > limit) {
            for (const Befund& toc : ergebnisse)
                if (toc.parameter == Parameter::TOC && toc.datum == e.datum && toc.probe == e.probe
                    && std::isfinite(toc.wert) && toc.wert >= 0.0) {
                    const double stand = gerundet(4.0 * toc.wert, limit);
                    if (stand < b.verglichen) {
                        b.verglichen = stand;
                        b.ueberToc = stand <= limit;
                    }
                }
        }
        assessed[i] = true;
    }

    // Then the rule, per parameter over the assessed results in date order.
    for (int p = 0; p < kParameterCount; ++p) {
        // The results of one parameter that passed the first pass, in date order, so index k in
        // seq means the k-th assessed result.
        std::vector<int> seq;
        for (int i : order)
            if (assessed[i] && static_cast<int>(ergebnisse[i].parameter) == p)
                seq.push_back(i);
        for (size_t k = 0; k < seq.size(); ++k) {
            Bewertung& b = out[seq[k]];
            const double limit = *b.grenzwert;
            if (b.verglichen <= limit) {
                b.urteil = Urteil::Eingehalten;
                continue;
            }
            // Looks back over at most four earlier assessed results, stopping at the first one
            // older than three years before this result's date.
            const QDate earliest = ergebnisse[seq[k]].datum.addYears(-3);
            for (size_t j = k; j-- > 0 && b.betrachtet.size() < 4;) {
                if (ergebnisse[seq[j]].datum < earliest)
                    break;
                b.betrachtet.push_back(seq[j]);
            }
            // Reversed so betrachtet lists the earlier results oldest first.
            std::reverse(b.betrachtet.begin(), b.betrachtet.end());
            int within = 0;
            // Example with limit 90 and the current value 100: four earlier values of 80, 85, 88
            // and 70 are all within and none exceeds 180, so the 4-of-5 rule applies. One earlier
            // value of 190 sets farAbove and the result fails, exceeding by (100 − 90) ÷ 90 × 100
            // ≈ 11,1 %.
            bool farAbove = b.verglichen > 2.0 * limit;
            for (int j : b.betrachtet) {
                within += out[j].verglichen <= limit ? 1 : 0;
                farAbove = farAbove || out[j].verglichen > 2.0 * limit;
            }
            // Fewer than four earlier results in the three years can never reach four within, so
            // such a value fails.
            if (within >= 4 && !farAbove) {
                b.urteil = Urteil::EingehaltenNach4aus5;
            } else {
                b.urteil = Urteil::NichtEingehalten;
                b.ueberschreitungProzent = (b.verglichen - limit) / limit * 100.0;
            }
        }
    }
    return out;
}

std::optional<Parameter> parameterOfIndex(int index, const RoleIndices& roles)
{
    // Catalogue indices start at 1; a role entry of 0 or less means no parameter, so it can never
    // match.
    if (index < 1)
        return std::nullopt;
    const std::pair<int, Parameter> map[] = {{RoleIndices::BSB, Parameter::BSB5}, {RoleIndices::CSB, Parameter::CSB},
                                             {RoleIndices::NH4N, Parameter::NH4N}, {RoleIndices::NGes, Parameter::NGes},
                                             {RoleIndices::PGes, Parameter::PGes}};
    for (const auto& [k, p] : map)
        if (roles.mesAbl[k - 1] == index)
            return p;
    return std::nullopt;
}

QString Ueberschreitung::text() const
{
    return QStringLiteral("Überwachungswert %1 %2 mg/l überschritten: %3 mg/l am %4")
        .arg(parameterName(parameter), numtext::formatDecimal(grenzwert), numtext::formatDecimal(wert),
             datum.toString(QStringLiteral("dd.MM.yyyy")));
}

std::vector<Ueberschreitung> ueberschreitungen(const DayRecord& tag, const RoleIndices& roles, const Grenzwerte& g,
                                               int temperaturIndex, int nur)
{
    std::vector<Ueberschreitung> out;
    const auto day = tag.date();
    if (!day)
        return out;
    std::optional<double> temperatur;
    const double t = tag.param(temperaturIndex);
    // Temperature stays unknown when no TempIndex is set or the day's value is missing, which
    // stickstoffFenster treats as inside the window.
    if (temperaturIndex >= 1 && !isMissingTolerant(t) && std::isfinite(t))
        temperatur = t;
    // With nur set, every other index is skipped, so at most one exceedance is returned.
    for (int index = 1; index <= DayRecord::kParameters; ++index) {
        if (nur != 0 && index != nur)
            continue;
        const auto p = parameterOfIndex(index, roles);
        if (!p)
            continue;
        const auto limit = g.of(*p);
        const double v = tag.param(index);
        if (!limit || isMissingTolerant(v) || !std::isfinite(v))
            continue;
        if (isNitrogen(*p) && !g.stickstoffFenster(*day, temperatur))
            continue;
        // Compares the rounded value but reports the raw one, so 90,4 against a limit of 90 rounds
        // to 90 and is not reported.
        if (gerundet(v, *limit) > *limit)
            out.push_back({*p, index, *limit, v, *day});
    }
    return out;
}

QStringList hinweiseBeiEingabe(const DayRecord& tag, int index, const IniFile& limits, const RoleIndices& roles)
{
    QStringList out;
    // Returns nothing at once for an index that plays no permit role, before the limits file is
    // read.
    if (!parameterOfIndex(index, roles))
        return out;
    // The temperature index comes from the Jahresbericht section of the limits file, falling back
    // to 5.
    const int tempIndex = limits.readInteger(QStringLiteral("Jahresbericht"), QStringLiteral("TempIndex"), 5);
    for (const Ueberschreitung& u : ueberschreitungen(tag, roles, Grenzwerte::fromLimits(limits), tempIndex, index))
        out << u.text();
    return out;
}

} // namespace ueberwachung
