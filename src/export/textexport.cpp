/*
 * Writes the days from von to bis, one row each, with the chosen parameters as columns, into a
 * semicolon text file or a spreadsheet. Export_schreiben builds the path from a folder and the
 * format's file name, and Export_schreiben_nach checks the columns and the period. Then textExport
 * or tabellenExport writes a heading row and one row per day pulled from the TagLeser. The text
 * file goes through an AtomicFile and the sheet through a SheetWriter; on failure they return
 * before commit or finish and report through the Prompt.
 */
#include "export/textexport.h"

#include "model/atomicfile.h"

#include "session/auswahl.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include <cmath>

// Ascending because i counts upward; a selected number that the catalogue lacks is skipped.
QList<int> exportSpalten(const ParameterCatalogue& catalogue, const Auswahl& auswahl)
{
    QList<int> out;
    for (int i = 1; i <= DayRecord::kParameters; ++i)
        if (catalogue.exists(i) && auswahl.isSelected(Auswahl::Art::Export, i))
            out.append(i);
    return out;
}

QString exportDateiname(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xls:
        return QStringLiteral("VMR_EXP.XLS");
    case ExportFormat::Xlsx:
        return QStringLiteral("VMR_EXP.xlsx");
    case ExportFormat::Text:
        break;
    }
    return QStringLiteral("VMR_EXP.TXT");
}

QString exportZahl(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0,00");
    QString s;
    // log10 gives the count of digits before the comma. For 12345678901, floor(10.09) + 1 = 11 >
    // 10, so the exponent form 1,234567890E+10 follows. Zero is excluded because log10(0) is
    // -infinity.
    if (value != 0.0 && std::floor(std::log10(std::fabs(value))) + 1 > 10) {
        s = QString::number(value, 'E', 9);
    } else {
        // Ten significant digits first, then two decimals: 123456789,123 → 123456789,10.
        const double gerundet = QString::number(value, 'g', 10).toDouble();
        s = QString::number(gerundet, 'f', 2);
        // A small negative value such as -0.004 rounds to -0.00; the sign is dropped.
        if (s == QLatin1String("-0.00"))
            s = QStringLiteral("0.00");
    }
    // The decimal comma also applies to the exponent form.
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

TagLeser linkTagLeser(ServerLink& link)
{
    // Captures the link by reference, so the link must outlive every call of the reader.
    return [&link](const QDate& day) -> std::optional<DayRecord> {
        const Ergebnis<Tagessatz> tag = link.tagLesen(day);
        // A day outside the logbook, or one the server does not send, is no day to export.
        if (!tag.ok || tag.wert.satz.date() != day)
            return std::nullopt;
        return tag.wert.satz;
    };
}

namespace {

// Day, month and year without leading zeros; the requested day stands in when the record carries
// no date.
QString datumText(const DayRecord& r, QDate fallback)
{
    const QDate d = r.date().value_or(fallback);
    return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QString kopf(const ParameterCatalogue& catalogue, int index, bool namen)
{
    return namen ? catalogue.byIndex(index).name.trimmed() : QString::number(index);
}

const QString kLesefehler = QStringLiteral("Monat_Auswerten : Fehler beim Lesen der Tageswerte !");

ExportErgebnis textExport(const QString& pfad, QDate von, QDate bis, const QList<int>& spalten,
                          const ParameterCatalogue& catalogue, const ExportOptionen& o, const TagLeser& leser,
                          Prompt& prompt)
{
    ExportErgebnis erg;
    erg.datei = pfad;
    AtomicFile f(pfad);
    QStringList kopfzeile;
    for (int i : spalten)
        kopfzeile << kopf(catalogue, i, o.parameterNamen);
    // The heading is encoded in cp1252 with CRLF, like every data row.
    QByteArray zeile = cp1252::encode((o.mitDatum ? QStringLiteral("Datum;") : QString()) +
                                      kopfzeile.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
    if (!f.open() || !f.write(zeile)) {
        MeldungFehler(QStringLiteral("Export : %1 : %2").arg(pfad, f.errorString()));
        prompt.message(QStringLiteral("Fehler beim Exportieren der Namen !\r\nSelektieren Sie weniger Werte und \r\n"
                                      "versuchen Sie es nochmals."),
                       QString(), Prompt::Icon::Critical);
        return erg;
    }
    // bis is included; erg.tage grows only after a row has been written, so it counts complete
    // rows.
    for (QDate d = von; d <= bis; d = d.addDays(1)) {
        const std::optional<DayRecord> r = leser(d);
        if (!r) {
            // Cancelling leaves no file under the target name.
            f.cancel();
            prompt.message(kLesefehler, QString(), Prompt::Icon::Warning);
            return erg;
        }
        QStringList werte;
        if (o.mitDatum)
            werte << datumText(*r, d);
        for (int i : spalten) {
            double v = r->param(i);
            if (!std::isfinite(v))
                v = kMissing;
            // Non-finite values become the missing marker, which exportZahl prints as a number
            // unless fehlendNull turns it into 0.
            werte << exportZahl(isMissing(v) && o.fehlendNull ? 0.0 : v);
        }
        zeile = cp1252::encode(werte.join(QLatin1Char(';')) + QStringLiteral("\r\n"));
        if (!f.write(zeile)) {
            MeldungFehler(QStringLiteral("Export : %1").arg(f.errorString()));
            prompt.message(QStringLiteral("Fehler beim Exportieren der Daten !"), QString(), Prompt::Icon::Critical);
            return erg;
        }
        ++erg.tage;
    }
    // Only a successful commit puts the file under its name.
    if (!f.commit()) {
        MeldungFehler(QStringLiteral("Export : %1").arg(f.errorString()));
        prompt.message(QStringLiteral("Fehler beim Exportieren der Daten !\r\n%1").arg(f.errorString()), QString(),
                       Prompt::Icon::Critical);
        return erg;
    }
    erg.geschrieben = true;
    prompt.message(QStringLiteral("Datei  > %1 < wurde geschrieben.\r\nSie können die Datei als Textdatei von MS-Excel\r\n"
                                  "öffnen und damit nach MS-Excel importieren.\r\nWählen Sie als Trennzeichen das "
                                  "Semikolon ;")
                       .arg(pfad));
    return erg;
}

ExportErgebnis tabellenExport(const QString& pfad, QDate von, QDate bis, const QList<int>& spalten,
                              const ParameterCatalogue& catalogue, const ExportOptionen& o, const TagLeser& leser,
                              Prompt& prompt)
{
    ExportErgebnis erg;
    erg.datei = pfad;
    const bool xlsx = o.format == ExportFormat::Xlsx;
    std::unique_ptr<SheetWriter> w = makeSheetWriter(xlsx ? SheetFormat::Xlsx : SheetFormat::Xls);
    bool ok = w->open(pfad);
    if (ok && o.mitDatum)
        ok = w->text(0, 0, QStringLiteral("Datum"));
    // Parameter columns start at column 1, so without a date column, column 0 of the sheet stays
    // empty, unlike in the text file.
    for (int c = 0; ok && c < spalten.size(); ++c)
        ok = w->text(0, c + 1, kopf(catalogue, spalten[c], o.parameterNamen));
    if (!ok) {
        MeldungFehler(QStringLiteral("Export : %1 : %2").arg(pfad, w->errorString()));
        w->cancel();
        prompt.message(QStringLiteral("Fehler beim Schreiben der MS-Excel Datei !\r\nSelektieren Sie weniger Werte und "
                                      "\r\nversuchen Sie es nochmals."),
                       QString(), Prompt::Icon::Critical);
        return erg;
    }
    int row = 1;
    // Row 1 holds von, and each further day goes one row down.
    for (QDate d = von; d <= bis; d = d.addDays(1), ++row) {
        const std::optional<DayRecord> r = leser(d);
        if (!r) {
            w->cancel();
            prompt.message(kLesefehler, QString(), Prompt::Icon::Warning);
            return erg;
        }
        if (o.mitDatum)
            ok = xlsx ? w->date(row, 0, r->date().value_or(d)) : w->text(row, 0, datumText(*r, d));
        auto wert = [&](int c) {
            const double v = r->param(spalten[c]);
            return std::isfinite(v) ? v : kMissing;
        };
        // A day nobody has entered yet (the logbook's last day, today) is no day of zero values:
        // the BIFF file, which holds single missing values as 0, leaves its cells empty.
        bool ohneWerte = true;
        // Checks all parameters, not only the exported ones: a single entered value anywhere makes
        // the day count as entered.
        for (int p = 1; ohneWerte && p <= DayRecord::kParameters; ++p)
            ohneWerte = isMissing(r->param(p)) || !std::isfinite(r->param(p));
        // For xlsx the user's choice holds. For BIFF, missing values become 0 except on a day with
        // no value at all, whose row then holds no numbers.
        const bool fehlendAlsNull = xlsx ? o.fehlendNull : !ohneWerte;
        for (int c = 0; ok && c < spalten.size(); ++c) {
            const double v = wert(c);
            if (!isMissing(v))
                ok = w->number(row, c + 1, v);
            else if (fehlendAlsNull)
                ok = w->number(row, c + 1, 0.0);
            // otherwise the cell stays empty
        }
        // A failed cell stops the loop; ok stays false, so finish is skipped and the error path
        // below cancels.
        if (!ok)
            break;
        ++erg.tage;
    }
    ok = ok && w->finish();
    if (!ok) {
        MeldungFehler(QStringLiteral("Export : %1 : %2").arg(pfad, w->errorString()));
        w->cancel();
        prompt.message(QStringLiteral("Fehler beim Schreiben der Daten (.XLS)!"), QString(), Prompt::Icon::Critical);
        return erg;
    }
    erg.geschrieben = true;
    prompt.message(QStringLiteral("Datei  > %1 < wurde geschrieben.").arg(pfad));
    return erg;
}

} // namespace

ExportErgebnis Export_schreiben(const QString& ordner, QDate von, QDate bis, const QList<int>& spalten,
                                const ParameterCatalogue& catalogue, const ExportOptionen& optionen,
                                const TagLeser& leser, Prompt& prompt)
{
    // Adds the separator when needed; an empty folder leaves a bare file name.
    QString dir = ordner;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return Export_schreiben_nach(dir + exportDateiname(optionen.format), von, bis, spalten, catalogue, optionen, leser,
                                 prompt);
}

ExportErgebnis Export_schreiben_nach(const QString& pfad, QDate von, QDate bis, const QList<int>& spalten,
                                     const ParameterCatalogue& catalogue, const ExportOptionen& optionen,
                                     const TagLeser& leser, Prompt& prompt)
{
    // Both checks run before any file is opened, so nothing is written on rejected input.
    if (spalten.isEmpty()) {
        prompt.message(QStringLiteral("Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !"));
        return ExportErgebnis{false, pfad, 0};
    }
    if (!von.isValid() || !bis.isValid() || bis < von) {
        prompt.message(QStringLiteral("Falscher Zeitraum !"), QString(), Prompt::Icon::Warning);
        return ExportErgebnis{false, pfad, 0};
    }
    if (optionen.format == ExportFormat::Text)
        return textExport(pfad, von, bis, spalten, catalogue, optionen, leser, prompt);
    return tabellenExport(pfad, von, bis, spalten, catalogue, optionen, leser, prompt);
}
