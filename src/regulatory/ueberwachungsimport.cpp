/*
 * Reads a lab's semicolon-separated file of official results into Befund records. Each line is
 * decoded, split, checked field by field and either appended or answered with one German error
 * that names its line. An optional heading on the first line is skipped and blank lines are
 * ignored. Any error empties the result list, so a file is taken whole or not at all.
 */
#include "regulatory/ueberwachungsimport.h"
#include "model/cp1252.h"
#include "model/numtext.h"

#include <cmath>

namespace ueberwachung {

namespace {

QDate datumLesen(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

Import importLesen(const QByteArray& datei)
{
    Import out;
    // Without the three-byte byte order mark the bytes are read as Windows-1252. With it, the mark
    // is cut off before UTF-8 decoding.
    const QString text = datei.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(datei.mid(3)) : cp1252::decode(datei);
    const QStringList zeilen = text.split(QLatin1Char('\n'));
    for (int n = 0; n < zeilen.size(); ++n) {
        // Stripping CR lets CRLF files, split on LF alone, parse the same as LF files.
        const QString zeile = QString(zeilen[n]).remove(QLatin1Char('\r'));
        if (zeile.trimmed().isEmpty())
            continue;
        const QStringList f = zeile.split(QLatin1Char(';'));
        // Only the file's first physical line can be a heading. The same line further down is
        // checked as data and fails on its date.
        if (n == 0 && f.value(0).trimmed().compare(QLatin1String("Datum"), Qt::CaseInsensitive) == 0)
            continue;
        // n + 1 gives the 1-based line in the file, with blank lines counted.
        auto fehler = [&](const QString& grund) { out.fehler << QStringLiteral("Zeile %1: %2").arg(n + 1).arg(grund); };
        // Four to six fields, because temperature and remark are optional. A remark containing ';'
        // makes seven fields and rejects the line.
        if (f.size() < 4 || f.size() > 6) {
            fehler(QStringLiteral("Erwartet Datum;Parameter;Wert;Probenart;Temperatur;Bemerkung."));
            continue;
        }
        Befund e;
        e.datum = datumLesen(f[0]);
        const auto p = parameterFromName(f[1]);
        const auto w = numtext::parseDecimal(f[2]);
        const auto k = probenartFromName(f[3]);
        // Only the first failing field of a line is reported, in the order date, parameter, value,
        // sample type.
        if (!e.datum.isValid()) {
            fehler(QStringLiteral("Ungültiges Datum %1.").arg(f[0].trimmed()));
        } else if (!p) {
            fehler(QStringLiteral("Unbekannter Parameter %1.").arg(f[1].trimmed()));
        } else if (!w || !std::isfinite(*w) || *w < 0.0) {
            fehler(QStringLiteral("Fehlerhafter Wert %1.").arg(f[2].trimmed()));
        } else if (!k) {
            fehler(QStringLiteral("Unbekannte Probenart %1.").arg(f[3].trimmed()));
        } else {
            e.parameter = *p;
            e.wert = *w;
            e.probe = *k;
            const QString t = f.value(4).trimmed();
            if (!t.isEmpty()) {
                const auto temp = numtext::parseDecimal(t);
                // The bounds are inclusive: 60 passes, 60.5 fails. The continue skips the push, so
                // the line adds an error and no result.
                if (!temp || !std::isfinite(*temp) || *temp < -10.0 || *temp > 60.0) {
                    fehler(QStringLiteral("Fehlerhafte Temperatur %1.").arg(t));
                    continue;
                }
                e.temperatur = *temp;
            }
            e.bemerkung = f.value(5).trimmed();
            out.ergebnisse.push_back(e);
        }
    }
    // One bad line discards the good ones too, so a caller never gets a partial year.
    if (!out.fehler.isEmpty())
        out.ergebnisse.clear();
    return out;
}

} // namespace ueberwachung
