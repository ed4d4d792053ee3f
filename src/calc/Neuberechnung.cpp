/*
 * Recomputes and checks a list of day records for the data server, without showing any dialogs.
 * Both neuberechnen and pruefen walk the days in list order and link each day to a previous day
 * only when that day is the calendar day before it. They run berechneTag with a SammelMelder,
 * which keeps each engine message once. neuberechnen changes the days in place and records the
 * positions that changed. pruefen leaves the list untouched: it checks the limits, then recomputes
 * a copy of each day and lists the values that differ.
 */
#include "calc/Neuberechnung.h"

#include "calc/FormelZahl.h"
#include "model/numtext.h"

#include <cmath>

namespace formel {

void GrenzwertTabelle::setzen(int index, const QString& name, double lowerLimit, double upperLimit, double lowerWarn,
                              double upperWarn)
{
    // An index outside 0 … kMaxIndex is ignored and the table stays as it was.
    if (index < 0 || index > kMaxIndex)
        return;
    m_p[index] = ParameterGrenzen{true, name, lowerLimit, upperLimit, lowerWarn, upperWarn};
}

const ParameterGrenzen& GrenzwertTabelle::operator[](int index) const
{
    // Any index out of range gets this shared default entry, whose vorhanden is false, so pruefen
    // skips it like an unset parameter.
    static const ParameterGrenzen leer;
    return (index >= 0 && index <= kMaxIndex) ? m_p[index] : leer;
}

void SammelMelder::merke(int target, const QString& text)
{
    const QString z = QStringLiteral("Wert %1: %2").arg(target).arg(text);
    // Duplicates are dropped by the whole line, so the same text for two different targets still
    // gives two lines.
    if (!m_zeilen.contains(z))
        m_zeilen.append(z);
}

QString kurzeZahl(double v)
{
    if (isMissingTolerant(v))
        return QStringLiteral("fehlt");
    return numtext::formatDecimal(v);
}

namespace {

bool istVortag(const DayRecord& vor, const DayRecord& tag)
{
    const auto a = vor.date();
    const auto b = tag.date();
    // Both dates must exist; 31.01. followed by 01.02. counts as the day before, while a gap or a
    // missing date does not.
    return a && b && a->addDays(1) == *b;
}

QString datumText(const DayRecord& tag)
{
    const auto d = tag.date();
    return d ? d->toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("??.??.????");
}

QString parameterText(int index, const ParameterGrenzen& g)
{
    const QString name = g.name.trimmed();
    return name.isEmpty() ? QStringLiteral("Wert %1").arg(index) : QStringLiteral("Wert %1 (%2)").arg(index).arg(name);
}

// Equal as the engine would write them: both missing, or the same 5-decimal text.
bool gleich(double a, double b)
{
    const bool fa = isMissingTolerant(a), fb = isMissingTolerant(b);
    if (fa || fb)
        return fa == fb;
    // The exact test catches equal values quickly; otherwise an empty text on both sides still
    // counts as different.
    if (a == b)
        return true;
    const QString ta = formelText(a), tb = formelText(b);
    return !ta.isEmpty() && ta == tb;
}

} // namespace

NeuberechnungErgebnis neuberechnen(std::vector<DayRecord>& tage, const DayRecord* vortag, const FormulaSet& formeln,
                                   const NeuberechnungOptionen& optionen)
{
    NeuberechnungErgebnis e;
    SammelMelder melder;
    const DayRecord keiner;
    for (size_t i = 0; i < tage.size(); ++i) {
        DayRecord& tag = tage[i];
        // The empty record stands for "no previous day", so formulas reading yesterday see only
        // missing values.
        const DayRecord* gestern = &keiner;
        // The preceding element has already been recomputed in this loop, so its new values feed
        // this day. A locked predecessor still serves, with its stored values.
        if (i > 0 && istVortag(tage[i - 1], tag))
            gestern = &tage[i - 1];
        else if (i == 0 && vortag && istVortag(*vortag, tag))
            gestern = vortag;
        if (optionen.gesperrteAuslassen && tag.isLocked()) {
            ++e.gesperrt;
            continue;
        }
        // This copy is compared with the recomputed day afterwards to fill geaendert.
        const DayRecord vorher = tag;
        berechneTag(tag, *gestern, formeln, melder, optionen.durchlaeufe);
        // Bit patterns, not values: a changed sign of zero or a NaN must still count as a change.
        if (!(tag == vorher))
            e.geaendert.push_back(int(i));
    }
    e.meldungen = melder.zeilen();
    return e;
}

PruefErgebnis pruefen(const std::vector<DayRecord>& tage, const DayRecord* vortag, const FormulaSet& formeln,
                      const GrenzwertTabelle& grenzen, int durchlaeufe)
{
    PruefErgebnis e;
    SammelMelder melder;
    const DayRecord keiner;
    for (size_t i = 0; i < tage.size(); ++i) {
        const DayRecord& tag = tage[i];
        const QString datum = datumText(tag);
        for (int index = 1; index <= kMaxRefIndex; ++index) {
            const ParameterGrenzen& g = grenzen[index];
            const double v = tag.param(index);
            if (!g.vorhanden || isMissingTolerant(v))
                continue;
            // NaN fails every comparison, so it is tested explicitly and reported as outside the
            // hard limits.
            if (std::isnan(v) || v < g.lowerLimit || v > g.upperLimit) {
                e.befunde.append(QStringLiteral("%1  %2 = %3 liegt nicht innerhalb der Grenzen von %4 bis %5 !")
                                     .arg(datum, parameterText(index, g), kurzeZahl(v), kurzeZahl(g.lowerLimit),
                                          kurzeZahl(g.upperLimit)));
            } else if (v < g.lowerWarn || v > g.upperWarn) {
                e.befunde.append(QStringLiteral("%1  %2 = %3 liegt außerhalb der Warngrenzen von %4 bis %5 !")
                                     .arg(datum, parameterText(index, g), kurzeZahl(v), kurzeZahl(g.lowerWarn),
                                          kurzeZahl(g.upperWarn)));
            }
        }

        const DayRecord* gestern = &keiner;
        if (i > 0 && istVortag(tage[i - 1], tag))
            gestern = &tage[i - 1];
        else if (i == 0 && vortag && istVortag(*vortag, tag))
            gestern = vortag;
        // The copy is recomputed against the previous day as stored, because tage is const here.
        DayRecord neu = tag;
        berechneTag(neu, *gestern, formeln, melder, durchlaeufe);
        for (int index = 1; index <= kMaxRefIndex; ++index) {
            const double alt = tag.param(index), n = neu.param(index);
            // Equal or both-missing values are not reported.
            if (gleich(alt, n))
                continue;
            e.befunde.append(QStringLiteral("%1  %2: gespeichert %3, neu berechnet %4")
                                 .arg(datum, parameterText(index, grenzen[index]), kurzeZahl(alt), kurzeZahl(n)));
        }
    }
    e.meldungen = melder.zeilen();
    return e;
}

} // namespace formel
