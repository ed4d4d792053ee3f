#include "server/csvimport.h"
#include "calc/Neuberechnung.h"
#include "model/cp1252.h"
#include "protocol/TCP_Defs.h"
#include "server/online.h"
#include "server/onlineimport.h"
#include "server/recompute.h"
#include "server/settings.h"
#include "server/storage.h"

#include <QFile>
#include <cmath>
#include <map>
#include <set>

namespace server::csvimport {

namespace {

using online::Fehler;

// Days further before the logbook's first day than this are taken for a typo unless the
// administrator asks for the extension: each adds a stored day that cannot be taken back.
constexpr int kMaxSilentExtensionDays = 366;

// A cell that leaves the stored value as it is.
const double kLassen = std::nan("");

// The import file, line by line: a file of millions of blank lines must not be held in memory
// at once.
struct ImportFile {
    static constexpr qint64 kMaxLine = 1 << 20;
    QFile file;
    qsizetype line = 0; // number of the line read last
    // One buffer for every line: readLine(maxSize) would allocate the whole maximum per line.
    QByteArray buffer{kMaxLine + 1, Qt::Uninitialized};

    // The next line that is not blank, without its line end; false at the end of the file.
    bool next(QString& text)
    {
        while (!file.atEnd()) {
            const qint64 n = file.readLine(buffer.data(), kMaxLine + 1);
            if (n < 0)
                throw Fehler{QStringLiteral("Die Datei kann nicht gelesen werden.")};
            ++line;
            const QByteArrayView raw(buffer.constData(), n);
            if (!raw.endsWith('\n') && !file.atEnd())
                throw Fehler{QStringLiteral("Zeile %1 ist zu lang.").arg(line)};
            text = cp1252::decode(raw.data(), raw.size());
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            if (!text.trimmed().isEmpty())
                return true;
        }
        return false;
    }
};

QString trennHinweis(const QString& text)
{
    return !text.contains(QLatin1Char(';')) && (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\t')))
               ? QStringLiteral(" Als Trennzeichen wird \";\" erwartet.")
               : QString();
}

// The parameter indices of the heading "Datum;Parameter;…", in their columns' order: numbers,
// or names as the plant's catalogue writes them.
std::vector<int> importColumns(const QString& headLine, const std::map<QString, int>& namen)
{
    const QStringList head = headLine.split(QLatin1Char(';'));
    if (head.size() < 2)
        throw Fehler{QStringLiteral("Kopfzeile: keine Parameterspalten.%1").arg(trennHinweis(headLine))};
    std::vector<int> columns;
    std::set<int> seenColumns;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString cell = head[i].trimmed();
        bool ok = false;
        int n = cell.toInt(&ok);
        if (!ok) {
            const auto it = namen.find(cell.toUpper());
            ok = it != namen.end();
            n = ok ? it->second : 0;
        }
        if (!ok || n < 1 || n > DayRecord::kParameters)
            throw Fehler{QStringLiteral("Kopfzeile, Spalte %1: \"%2\" ist weder ein Parameterindex (1..249) noch der "
                                        "Name eines Parameters der Anlage.")
                             .arg(i + 1)
                             .arg(head[i])};
        if (!seenColumns.insert(n).second)
            throw Fehler{QStringLiteral("Kopfzeile, Spalte %1: Parameter %2 steht doppelt in der Kopfzeile.").arg(i + 1).arg(n)};
        columns.push_back(n);
    }
    return columns;
}

// The days of an import file, each with its values in the heading's columns (kLassen: leave
// the stored value) and its line.
struct ImportRows {
    std::map<QDate, std::vector<double>> values;
    std::map<QDate, qsizetype> lineOf;
};

ImportRows importRows(ImportFile& in, size_t columns, const QDate& t, bool leereLoeschen, QStringList& meldungen)
{
    ImportRows rows;
    QString text;
    while (in.next(text)) {
        const qsizetype li = in.line;
        const QStringList cells = text.split(QLatin1Char(';'));
        const QDate d = QDate::fromString(cells[0].trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            throw Fehler{QStringLiteral("Zeile %1: ungültiges Datum \"%2\".%3").arg(li).arg(cells[0], trennHinweis(text))};
        if (d > t)
            throw Fehler{QStringLiteral("Zeile %1: %2 liegt in der Zukunft.").arg(li).arg(cells[0])};
        if (cells.size() - 1 > static_cast<qsizetype>(columns))
            throw Fehler{QStringLiteral("Zeile %1: mehr Spalten als in der Kopfzeile.").arg(li)};
        if (rows.values.count(d))
            throw Fehler{QStringLiteral("Zeile %1: Datum %2 kommt doppelt vor.").arg(li).arg(cells[0])};
        std::vector<double> vals(columns, leereLoeschen ? kMissing : kLassen);
        for (qsizetype c = 1; c < cells.size(); ++c) {
            const QString cell = cells[c].trimmed();
            if (cell.isEmpty())
                continue;
            QString warum;
            const auto z = online::leseZahl(cp1252::encode(cell), online::Dezimal::Komma, &warum);
            if (!z)
                throw Fehler{QStringLiteral("Zeile %1, Spalte %2: \"%3\" ist keine Zahl (%4).").arg(li).arg(c + 1).arg(cells[c], warum)};
            if (z->unterGrenze)
                meldungen << QStringLiteral("Zeile %1, Spalte %2: \"%3\" unter der Bestimmungsgrenze, mit %4 übernommen.")
                                 .arg(li)
                                 .arg(c + 1)
                                 .arg(cell, formel::kurzeZahl(z->wert));
            vals[static_cast<size_t>(c - 1)] = z->wert;
        }
        rows.values.emplace(d, std::move(vals));
        rows.lineOf.emplace(d, li);
    }
    if (rows.values.empty())
        throw Fehler{QStringLiteral("Die Datei enthält keine Tage.")};
    return rows;
}

// Sets the row's values on the day; with limits, one beyond the hard limits is refused and the
// rest stored. Returns the values refused.
int setzeWerte(DayRecord& rec, const std::vector<int>& columns, const std::vector<double>& vals, qsizetype line,
               const formel::GrenzwertTabelle* grenzen, QStringList& meldungen)
{
    int abgelehnt = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const double v = vals[i];
        if (std::isnan(v))
            continue;
        if (grenzen && !isMissing(v)) {
            const formel::ParameterGrenzen& g = (*grenzen)[columns[i]];
            const QString wer = QStringLiteral("Zeile %1: Wert %2 (%3) = %4").arg(line).arg(columns[i]).arg(g.name.trimmed(), formel::kurzeZahl(v));
            if (g.vorhanden && (v < g.lowerLimit || v > g.upperLimit)) {
                meldungen << QStringLiteral("%1 liegt nicht innerhalb der Grenzen von %2 bis %3 - nicht übernommen.")
                                 .arg(wer, formel::kurzeZahl(g.lowerLimit), formel::kurzeZahl(g.upperLimit));
                ++abgelehnt;
                continue;
            }
            if (g.vorhanden && (v < g.lowerWarn || v > g.upperWarn))
                meldungen << QStringLiteral("%1 liegt außerhalb der Warngrenzen von %2 bis %3 - übernommen.")
                                 .arg(wer, formel::kurzeZahl(g.lowerWarn), formel::kurzeZahl(g.upperWarn));
        }
        rec.setParam(columns[i], v);
    }
    return abgelehnt;
}

// All days in one transaction: a locked day refuses the whole file.
void storeImport(Storage& db, int plantNo, const std::vector<int>& columns, const ImportRows& rows,
                 const PlantInfo& before, const QDate& t, const PlantFormulas* pruefung, Ergebnis& erg)
{
    const ChangeSource who = adminSource(QStringLiteral("import"));
    db.transaction([&] {
        db.extendTo(t);
        db.extendBack(plantNo, rows.values.begin()->first);
        const PlantInfo p = *db.plant(plantNo);
        QDate ersterGeaendert;
        for (const auto& [d, vals] : rows.values) {
            if (p.lockedUntil.isValid() && d <= p.lockedUntil)
                throw Fehler{QStringLiteral("Der Tag %1 ist gesperrt; nichts wurde eingelesen.").arg(wire::formatDate(d))};
            DayRecord rec = db.day(plantNo, d).value_or(DayRecord());
            rec.setDate(d);
            erg.abgelehnt += setzeWerte(rec, columns, vals, rows.lineOf.at(d), pruefung ? &pruefung->grenzen : nullptr,
                                        erg.meldungen);
            if (db.putDayRecorded(plantNo, d, rec, who) > 0) {
                ++erg.geschrieben;
                if (!ersterGeaendert.isValid())
                    ersterGeaendert = d;
            }
        }
        if (pruefung && ersterGeaendert.isValid()) {
            const RecomputeReport r = recomputeFor(db, plantNo, ersterGeaendert, who);
            erg.neuBerechnet = r.written;
            for (const QString& m : r.messages)
                erg.meldungen << QStringLiteral("Formel: %1").arg(m);
        }
        const PlantInfo after = *db.plant(plantNo);
        if (after.firstDay != before.firstDay || after.lastDay != before.lastDay)
            db.addNotice(QStringLiteral("DATE"), QStringLiteral("Der Zeitraum des Tagebuchs hat sich geändert."));
        db.addNotice(QStringLiteral("AKTU"), QStringLiteral("Neue Daten wurden eingelesen."));
    });
}

} // namespace

Ergebnis einlesen(Storage& db, int plantNo, const QString& path, const Optionen& optionen)
{
    Ergebnis erg;
    std::map<QString, int> namen;
    try {
        namen = online::katalog(db, plantNo).namen;
    } catch (const Fehler&) {
        // Without a catalogue the heading must name parameters by number.
    }
    ImportFile in;
    in.file.setFileName(path);
    if (!in.file.open(QIODevice::ReadOnly))
        throw Fehler{QStringLiteral("Datei %1 kann nicht gelesen werden.").arg(path)};
    QString headLine;
    if (!in.next(headLine))
        throw Fehler{QStringLiteral("Die Datei ist leer.")};
    const std::vector<int> columns = importColumns(headLine, namen);
    const QDate t = today();
    const ImportRows rows = importRows(in, columns.size(), t, optionen.leereLoeschen, erg.meldungen);

    const PlantInfo before = *db.plant(plantNo);
    const QDate earliest = rows.values.begin()->first;
    const qint64 added = earliest.daysTo(before.firstDay);
    if (added > kMaxSilentExtensionDays && !optionen.erweitern)
        throw Fehler{QStringLiteral("Zeile %1: der %2 liegt vor dem ersten Tag des Tagebuchs (%3); es würde um %4 Tage "
                                    "verlängert. Nichts wurde eingelesen. Ist das gewollt, \"import --erweitern\" "
                                    "verwenden.")
                         .arg(rows.lineOf.at(earliest))
                         .arg(wire::formatDate(earliest), wire::formatDate(before.firstDay))
                         .arg(added)};
    // The checks need the plant's catalogue (limits, formulas); without them only a restore runs.
    std::optional<PlantFormulas> pruefung;
    if (!optionen.ohnePruefung) {
        try {
            pruefung = plantFormulas(db, plantNo);
        } catch (const RecomputeError& e) {
            throw Fehler{QStringLiteral("%1 Ohne Prüfung einlesen: \"import --ohne-pruefung\".").arg(e.text())};
        }
    }
    storeImport(db, plantNo, columns, rows, before, t, pruefung ? &*pruefung : nullptr, erg);
    erg.tage = static_cast<int>(rows.values.size());
    return erg;
}

} // namespace server::csvimport
