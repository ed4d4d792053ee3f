/*
 * Builds the Hessian annual report in two stages. jahrLesen reads the period file day by day into
 * one value series per parameter, plus a dry-weather flag per day. berichtFuellen then lays those
 * series out in a fixed 100 × 100 grid, with sections for size, volumes, pollutant statistics,
 * annual freights, consumables and waste. Sections 5 to 8 take their rows from the mapping in
 * EkvoEingaben. jahrHolen must first fetch STATDAT.ZZZ from the server, and eingaben gathers the
 * plant data from the working state, leaving the mapping to the caller.
 */
#include "regulatory/ekvobericht.h"

#include "model/catalogue.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "calc/sumhauf.h"
#include "model/inifile.h"
#include "model/settings.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"
#include "session/arbeitsstand.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cmath>

namespace ekvo {

EkvoJahr jahrLesen(const QString& statdat, int jahr, Prompt& prompt)
{
    EkvoJahr j;
    j.jahr = jahr;
    // All 249 series exist even when the file is missing, so indexing werte by a parameter number
    // from 1 to 249 stays inside the outer vector.
    j.werte.resize(249);
    QFile f(statdat);
    // gelesen stays false, which tells the caller that no day was read.
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        prompt.message(QStringLiteral("Statistikdatei %1 nicht gefunden !").arg(QDir::toNativeSeparators(statdat)),
                       QString(), Prompt::Icon::Warning);
        return j;
    }
    j.gelesen = true;
    const QDate ende(jahr, 12, 31);
    QDate erwartet(jahr, 1, 1);
    // Reads one record per calendar day. A short read or an out-of-order date stops the loop with
    // a message, and the days read up to that point are kept.
    while (erwartet <= ende) {
        const QByteArray b = f.read(DayRecord::kSize);
        if (b.size() < DayRecord::kSize) {
            prompt.message(QStringLiteral("Monatsdaten sind nicht vollständig !"), QString(), Prompt::Icon::Warning);
            break;
        }
        DayRecord d;
        d.fromBytes(b);
        // d.date() is compared as an optional, so a record without a date also counts as a wrong
        // date.
        if (d.date() != erwartet) {
            prompt.message(QStringLiteral("Falsches Datum in Statistikdatei !"), QString(), Prompt::Icon::Warning);
            break;
        }
        erwartet = erwartet.addDays(1);
        // The integer part of parameter 1 classifies the day. For example, 2.7 truncates to 2 and
        // makes a dry-weather (TW) day, while 3 to 7 make a wet day. Missing values and other
        // codes count as neither.
        const double wetter = d.param(1);
        bool trocken = false;
        if (std::isfinite(wetter) && !isMissing(wetter)) {
            const int k = static_cast<int>(std::trunc(wetter));
            if (k == 1 || k == 2) {
                ++j.twTage;
                trocken = true;
            } else if (k >= 3 && k <= 7) {
                ++j.nassTage;
            }
        }
        for (int p = 1; p <= 249; ++p) {
            const double v = d.param(p);
            // Non-finite values are stored as kMissing, so every series gains exactly one entry
            // per day. This keeps werte[p - 1][d] aligned with trocken[d].
            j.werte[p - 1].append(std::isfinite(v) ? v : kMissing);
        }
        j.trocken.append(trocken);
        ++j.tage;
    }
    // Any day that is neither dry nor wet makes the two counts fall short of tage. That only logs
    // an error with the day and TW counts, and the year is still returned.
    if (j.twTage + j.nassTage != j.tage)
        MeldungFehler(QStringLiteral("Statistik über %1 Tage. %2 TW-Tage.").arg(j.tage).arg(j.twTage));
    return j;
}

namespace {

QString fest(double v, int decimals) { return formatValue(v, 15, decimals).trimmed(); }

struct Reihe {
    Grundstatistik s;
    bool da = false;
};

// Parameter number 0 (an unassigned role), numbers outside 1 to 249, and series of a year that was
// never read all yield da = false. Otherwise da is true when the statistics counted at least one
// value.
Reihe reihe(const EkvoJahr& j, int p)
{
    Reihe r;
    if (p < 1 || p > 249 || j.werte.size() < p)
        return r;
    r.s = Statistik(j.werte[p - 1]);
    r.da = r.s.anzahl > 0;
    return r;
}

} // namespace

QStringList listenZeilen(const EkvoKonfiguration& k)
{
    QStringList out;
    for (const EkvoZeile& z : k.zeilen)
        out << QStringLiteral("->%1 %2 %3 %4 %5").arg(z.label, z.index1, z.wahl, z.index2, z.index3);
    return out;
}

Grid berichtFuellen(const EkvoEingaben& e, const EkvoJahr& j)
{
    Grid g(100, 100);
    // D is 365 or 366 and turns daily means into annual figures below.
    const int D = QDate(e.jahr, 1, 1).daysInYear();
    // Role indices of 0 or below become 0, which reihe treats as absent, so an unassigned role
    // leaves its cell empty.
    const auto rolle = [](int idx) { return idx > 0 ? idx : 0; };
    g.setCell(0, 0, QStringLiteral("Eigenkontrollbericht (gem. Anhang 3 EKVO)"));
    g.setCell(1, 0, QStringLiteral("Berichtsjahr %1").arg(e.jahr));
    g.setCell(2, 0, QStringLiteral("Abwasserbehandlungsanlage : %1").arg(e.anlage));
    g.setCell(3, 0, QStringLiteral("Betreiber der Anlage : %1").arg(e.betreiber));
    g.setCell(4, 0, QStringLiteral("Abgabe-Nr. %1").arg(e.abgabenummer));
    g.setCell(6, 0, QStringLiteral("1.  Ausbaugröße und Belastung"));
    g.setCell(7, 2, QStringLiteral("Qmax(l/s)"));
    g.setCell(7, 3, QStringLiteral("EW"));
    g.setCell(8, 0, QStringLiteral("1.1 Ausbaugröße (Genehmigung)"));
    // Takes a comma as the decimal mark and accepts the text only when its integer part is at
    // least 1. For example, "0,5" truncates to 0 and leaves the cell empty, while "12,5" is shown
    // as typed.
    const auto ganz = [](const QString& t) {
        bool ok = false;
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        return ok && std::isfinite(v) && std::trunc(v) >= 1.0;
    };
    if (ganz(e.qmaxText))
        g.setCell(8, 2, e.qmaxText.trimmed());
    if (ganz(e.einwohnerText))
        g.setCell(8, 3, e.einwohnerText.trimmed());

    g.setCell(9, 0, QStringLiteral("1.2 Belastung (tatsächlich)  "));
    const Reihe zul2 = reihe(j, rolle(e.rollen.zulauf[1]));
    if (zul2.da)
        g.setCell(9, 2, fest(zul2.s.maximum, 0));
    const Reihe fra = reihe(j, rolle(e.rollen.fraZul[0]));
    if (fra.da) {
        // The freight mean and maximum are scaled by 1000 / 60 and shown without decimals. For
        // example, a mean of 6 gives "100 (Mit.)".
        g.setCell(9, 3, QStringLiteral("%1 (Mit.)").arg(fest(fra.s.mittel * 1000.0 / 60.0, 0)));
        g.setCell(9, 4, QStringLiteral("%1 (Max.)").arg(fest(fra.s.maximum * 1000.0 / 60.0, 0)));
    }

    g.setCell(11, 0, QStringLiteral("2.  Abwassermenge"));
    g.setCell(12, 2, QStringLiteral("Zulauf"));
    g.setCell(12, 3, QStringLiteral("Ablauf"));
    g.setCell(13, 0, QStringLiteral("2.1 Jahresabwassermenge"));
    g.setCell(14, 0, QStringLiteral("2.2 Schmutzwassermenge (TW)"));
    g.setCell(15, 0, QStringLiteral("2.3 Mittl. min. Zulaufmenge"));
    for (int r = 13; r <= 15; ++r)
        g.setCell(r, 1, QStringLiteral("m³/a"));
    const int z3 = rolle(e.rollen.zulauf[2]);
    const Reihe zul3 = reihe(j, z3);
    if (zul3.da)
        g.setCell(13, 2, fest(zul3.s.summe, 0));
    // Averages the third inflow role over dry days that have a value, then scales the average to a
    // year. For example, dry-day values of 1000 and 1200 in a 365-day year give 1100 × 365 =
    // 401500.
    if (z3 > 0) {
        double summe = 0.0;
        int n = 0;
        for (int d = 0; d < j.tage; ++d) {
            const double v = j.werte[z3 - 1][d];
            if (j.trocken[d] && !isMissing(v)) {
                summe += v;
                ++n;
            }
        }
        if (n > 0)
            g.setCell(14, 3, fest(summe / n * D, 0));
    }
    const Reihe zul1 = reihe(j, rolle(e.rollen.zulauf[0]));
    // For example, a mean of 10 in a 365-day year gives 86.4 × 10 × 365 = 315360.
    if (zul1.da)
        g.setCell(15, 3, fest(86.4 * zul1.s.mittel * D, 0));

    g.setCell(18, 0, QStringLiteral("5.  Schadstoffparameter im Zulauf/Ablauf"));
    int row = 20;
    // Writes a section title and two header rows, advancing the shared row counter. Without a
    // mapping the section ends there. Otherwise it walks the twelve mapping rows from von (1 to 12
    // for inflow, 13 to 24 for outflow), skipping rows where neither index names a parameter, so
    // the printed rows have no gaps. The unit comes from index 1, or from index 2 when index 1 is
    // unset.
    const auto analysen = [&](const QString& titel, int von) {
        g.setCell(row++, 0, titel);
        g.setCell(row, 2, QStringLiteral("Analyse"));
        g.setCell(row, 3, QStringLiteral("2h-Probe/qual.SP"));
        g.setCell(row, 7, QStringLiteral("24h-Probe"));
        ++row;
        for (int c : {3, 7}) {
            g.setCell(row, c, QStringLiteral(" Anzahl "));
            g.setCell(row, c + 1, QStringLiteral(" Mittel "));
            g.setCell(row, c + 2, QStringLiteral("50-Perc."));
            g.setCell(row, c + 3, QStringLiteral("90-Perc."));
        }
        ++row;
        if (!e.konfig)
            return;
        for (int n = von; n < von + 12; ++n) {
            const EkvoZeile& z = e.konfig->zeile(n);
            const int i1 = parameter(z.index1), i2 = parameter(z.index2);
            if (i1 == 0 && i2 == 0)
                continue;
            g.setCell(row, 0, z.label);
            const int einheit = i1 > 0 ? i1 : i2;
            if (e.katalog && e.katalog->exists(einheit))
                g.setCell(row, 1, e.katalog->byIndex(einheit).unit.trimmed());
            g.setCell(row, 2, z.wahl);
            for (const auto& [p, spalte] : {std::pair{i1, 3}, std::pair{i2, 7}}) {
                if (p == 0)
                    continue;
                // value() gives an empty series for a number beyond the vector. The class count is
                // at least 1. The count cell is always written, and the mean and percentiles only
                // when something was counted.
                const Summenhaeufigkeit h = SumHauf(j.werte.value(p - 1), std::max(1, e.klassen), e.grenze);
                g.setCell(row, spalte, fest(h.basis.anzahl, 0));
                if (h.basis.anzahl > 0) {
                    g.setCell(row, spalte + 1, fest(h.basis.mittel, 1));
                    g.setCell(row, spalte + 2, fest(h.p50, 2));
                    g.setCell(row, spalte + 3, fest(h.pOben, 2));
                }
            }
            ++row;
        }
    };
    analysen(QStringLiteral("5.1 Zulauf Anlage"), 1);
    ++row;
    analysen(QStringLiteral("5.2 Ablauf Anlage"), 13);

    ++row;
    g.setCell(row++, 0, QStringLiteral("5.3 Jahresfrachten Vorfluter"));
    // The printed order BSB5, CSB, N-ges, P-ges takes fraAbl slots 0, 1, 3, 2. Each annual freight
    // is D times the daily mean.
    const std::pair<const char*, int> frachten[] = {{"BSB5", 0}, {"CSB", 1}, {"N-ges", 3}, {"P-ges", 2}};
    for (const auto& [name, k] : frachten) {
        g.setCell(row, 0, QString::fromLatin1(name));
        g.setCell(row, 1, QStringLiteral("kg/a"));
        const Reihe r = reihe(j, rolle(e.rollen.fraAbl[k]));
        if (r.da)
            g.setCell(row, 2, fest(D * r.s.mittel, 0));
        ++row;
    }

    // Gives an empty cell when the field names no parameter, and the sum formatted with one
    // decimal otherwise. A parameter without values is shown as a sum of zero.
    const auto summe = [&](const QString& feld) -> QString {
        const int p = parameter(feld);
        if (p == 0)
            return QString();
        const Reihe r = reihe(j, p);
        return fest(r.da ? r.s.summe : 0.0, 1);
    };
    ++row;
    g.setCell(row++, 0, QStringLiteral("6. Betriebsmittel / Energieverbrauch"));
    if (e.konfig)
        for (int n = 49; n <= 54; ++n) {
            const EkvoZeile& z = e.konfig->zeile(n);
            if (parameter(z.index1) == 0)
                continue;
            g.setCell(row, 0, z.label);
            g.setCell(row, 2, summe(z.index1));
            ++row;
        }

    ++row;
    g.setCell(row++, 0, QStringLiteral("7. Zusatzstoffe zur Abwasser- und Schlammbehandlung "));
    g.setCell(row, 2, QStringLiteral("zur weitergeh."));
    g.setCell(row++, 3, QStringLiteral("zur Klärschl."));
    g.setCell(row, 2, QStringLiteral("Abwasserbehan."));
    g.setCell(row++, 3, QStringLiteral("entwässerung"));
    if (e.konfig)
        for (int n = 61; n <= 65; ++n) {
            const EkvoZeile& z = e.konfig->zeile(n);
            if (parameter(z.index1) == 0 && parameter(z.index2) == 0)
                continue;
            g.setCell(row, 0, z.label);
            g.setCell(row, 2, summe(z.index1));
            g.setCell(row, 3, summe(z.index2));
            ++row;
        }

    ++row;
    g.setCell(row++, 0, QStringLiteral("8. Abfälle und deren Behandlung / Verwertung / Beseitigung "));
    g.setCell(row, 1, QStringLiteral("m³/a"));
    g.setCell(row, 2, QStringLiteral("t/a"));
    g.setCell(row, 3, QStringLiteral("% TS"));
    g.setCell(row++, 4, QStringLiteral("Entsorgung"));
    if (e.konfig)
        for (int n = 71; n <= 82 && row < g.rowCount(); ++n) {
            const EkvoZeile& z = e.konfig->zeile(n);
            if (parameter(z.index1) == 0 && parameter(z.index2) == 0 && parameter(z.index3) == 0)
                continue;
            g.setCell(row, 0, z.label);
            g.setCell(row, 1, summe(z.index1));
            g.setCell(row, 2, summe(z.index2));
            g.setCell(row, 3, summe(z.index3));
            g.setCell(row, 4, z.wahl);
            ++row;
        }
    return g;
}

QString xlsName(int jahr) { return QStringLiteral("EKVO_%1.XLS").arg(jahr); }
QString txtName(int jahr) { return QStringLiteral("EKVO_%1.TXT").arg(jahr); }

int jahrHolen(Arbeitsstand& stand, int jahr)
{
    ServerLink& link = stand.link();
    // Requests up to December, or up to the first of the link's last month when the logbook ends
    // earlier. For example, a last day of 17 August of that year ends the request at 1 August.
    QDate last(jahr, 12, 1);
    if (link.lastDay().isValid() && link.lastDay() < last)
        last = QDate(link.lastDay().year(), link.lastDay().month(), 1);
    return link.Monate_Lesen(WorkDir::file(QStringLiteral("STATDAT.ZZZ")), QDate(jahr, 1, 1), last);
}

// konfig stays nullopt here. Qmax falls back to the plant value when LIMITS.INI has no entry.
EkvoEingaben eingaben(Arbeitsstand& stand, int jahr, const QString& anlage)
{
    EkvoEingaben e;
    e.jahr = jahr;
    e.anlage = anlage;
    const IniFile& limits = stand.limitsIni();
    e.betreiber = limits.readString(QStringLiteral("Anlage"), QStringLiteral("Betreiber"), QString());
    e.abgabenummer = stand.anlagenwerte().abgabenummer;
    e.qmaxText = limits.readString(QStringLiteral("Anlage"), QStringLiteral("Qmax"), stand.anlagenwerte().qmax);
    e.einwohnerText = limits.readString(QStringLiteral("Anlage"), QStringLiteral("Einwohner"), QString());
    e.rollen = stand.rollen();
    e.katalog = &stand.katalog();
    e.klassen = stand.einstellungen().summenIntervalle;
    e.grenze = stand.einstellungen().summenGrenze;
    return e;
}

} // namespace ekvo
