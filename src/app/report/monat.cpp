// "monat": the monthly evaluation as the monthly report window runs it — month file, stored
// results of the previous and the current month, the same questions answered by fixed rules —
// with the result record, the month text and the store on the server as outputs.
#include "app/report/auswerten.h"

#include "protocol/rechte.h"
#include "model/catalogue.h"
#include "reports/monthly/monatsauswertung.h"
#include "reports/monthly/monatsluecken.h"
#include "reports/monthly/monatsseiten.h"
#include "model/monthresult.h"
#include "session/monatsergebnis.h"

#include "model/numtext.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Width 14 and the given decimals; the same formatter is used for every summary value.
QString zahl(double v, int decimals) { return formatValue(v, 14, decimals); }

// Printed last in a successful run, after all files are written and the store is done.
void zusammenfassung(const MonatsAuswertung& a, int month, int year)
{
    using report::ausgabe;
    const MonthResult& r = a.ergebnis;
    ausgabe(QStringLiteral("Monat: %1.%2%3")
                .arg(month, 2, 10, QLatin1Char('0'))
                .arg(year)
                .arg(a.nurUebersicht ? QStringLiteral(" (gespeicherter Monatsbericht)") : QString()));
    ausgabe(QStringLiteral("Tage gelesen: %1").arg(r.tageGelesen));
    ausgabe(QStringLiteral("TW-Tage: %1").arg(r.twTage));
    ausgabe(QStringLiteral("Tages-TW-Mittel [m³/d]: %1").arg(zahl(r.twTagesMittel, 1)));
    ausgabe(QStringLiteral("Min. TW-Zulauf [l/s]: %1").arg(zahl(r.twMinimum, 1)));
    ausgabe(QStringLiteral("Gesamtzulauf [m³]: %1").arg(zahl(r.summeZulauf3, 0)));
    ausgabe(QStringLiteral("Monatsschmutzwasser [m³]: %1").arg(zahl(r.monatsschmutzwasser, 0)));
    ausgabe(QStringLiteral("Nachtzufluss [l/s]: %1").arg(zahl(r.nachtzufluss, 1)));
    ausgabe(QStringLiteral("Fremdwasser [%]: %1").arg(zahl(r.fremdwasserProzent, 1)));
    ausgabe(QStringLiteral("Fremdwasser [m³/d]: %1").arg(zahl(r.fremdwasserMenge, 1)));
    ausgabe(QStringLiteral("Einwohnerwerte: %1").arg(zahl(r.einwohnerwerte, 0)));
    ausgabe(QStringLiteral("Auslastung [%]: %1").arg(zahl(r.auslastung, 1)));
    // The four sb entries and three nb entries are printed in the order the labels name.
    ausgabe(QStringLiteral("Stufen BSB/CSB/NH4-N/SB: %1/%2/%3/%4").arg(r.sb[0]).arg(r.sb[1]).arg(r.sb[2]).arg(r.sb[3]));
    ausgabe(QStringLiteral("Stufen N-Ges/P-Ges/NB: %1/%2/%3").arg(r.nb[0]).arg(r.nb[1]).arg(r.nb[2]));
    if (a.fehler)
        ausgabe(QStringLiteral("Hinweis: Die Auswertung hat Fehler gemeldet; das Fenster würde keine Übersicht zeigen."));
}

void pumpenStatistik(const MonatsAuswertung& a, const ParameterCatalogue& cat, int month, int year)
{
    report::ausgabe(QStringLiteral("Monat: %1.%2 (Pumpstation)").arg(month, 2, 10, QLatin1Char('0')).arg(year));
    // Parameters with no values are left out. Each value uses the decimals the catalogue gives
    // that parameter.
    for (int p = 1; p <= DayRecord::kParameters; ++p) {
        const ParamStat& s = a.stat[p - 1];
        if (s.count == 0)
            continue;
        const ParameterDef& d = cat.byIndex(p);
        report::ausgabe(QStringLiteral("%1 %2: Anzahl %3, Min. %4, Max. %5, Mittel %6")
                            .arg(p)
                            .arg(d.name.trimmed())
                            .arg(s.count)
                            .arg(formatValue(s.minimum, 14, d.decimals), formatValue(s.maximum, 14, d.decimals),
                                 formatValue(s.mean, 14, d.decimals)));
    }
}

QString janein(bool ja) { return ja ? QStringLiteral("Ja") : QStringLiteral("Nein"); }

// The decision taken, as one line on stderr.
void entschieden(const QString& frage, const QString& antwort)
{
    report::fehler(QStringLiteral("Frage: %1 → %2").arg(frage, antwort));
}

// The fixed policy of a run without a user: the stored result and the projection as the caller
// chose, no estimates, the night inflow from LIMITS.INI, the foreign-water share kept. A share
// above 100 % would be offered again for ever: the run stops after a few passes instead.
struct Politik {
    // abbrechen answers false on its first five calls and true on the sixth: durchlaeufe goes 1 to
    // 5, and 6 > 5 ends it.
    static constexpr int kDurchlaeufe = 5;
    int durchlaeufe = 0;
    // Read by monatAuswerten after the evaluation to tell an endless loop apart from a normal end.
    bool endlos = false;
    // Set by the night-inflow callback when the LIMITS.INI value is not a finite number.
    bool nachtzuflussFehlt = false;

    // Each callback logs its question and answer on stderr and returns a fixed answer. Callbacks
    // capture this, so the Politik object must outlive the evaluation that calls them.
    MonatsEntscheidungen entscheidungen(const report::MonatsLauf& lauf, const IniFile& limits, int month, int year)
    {
        MonatsEntscheidungen e;
        // Captures the caller's choice when the callback is built; later changes to lauf do not
        // affect it.
        e.gespeicherteZeigen = [zeigen = lauf.useStored] {
            entschieden(QStringLiteral("gespeicherten Monatsbericht anzeigen statt neu berechnen"), janein(zeigen));
            return zeigen;
        };
        e.zulaufHochrechnen = [hoch = lauf.projection] {
            entschieden(QStringLiteral("unvollständigen Gesamtzulauf auf die Monatstage hochrechnen"), janein(hoch));
            return hoch;
        };
        e.schaetzwerteEingeben = [] {
            entschieden(QStringLiteral("Schätzwerte für den minimalen TW-Zulauf eingeben"), janein(false));
            return false;
        };
        // The preset is read from LIMITS.INI once, when the callback is built, and parsed on each
        // call. An unparsable or non-finite value sets the flag and returns no value.
        e.nachtzufluss = [this, vorgabe = nachtzuflussVorgabe(&limits), month, year]() -> std::optional<double> {
            const auto v = numtext::parseDecimal(vorgabe);
            if (!v || !std::isfinite(*v)) {
                nachtzuflussFehlt = true;
                entschieden(monatsFrage(month, year, QStringLiteral("Nachtzufluss [l/s]")).simplified(),
                            QStringLiteral("Abbrechen (LIMITS.INI: „%1“)").arg(vorgabe));
                return std::nullopt;
            }
            entschieden(monatsFrage(month, year, QStringLiteral("Nachtzufluss [l/s]")).simplified(), vorgabe);
            return *v;
        };
        // Always keeps the proposed share. A share above 100 % then keeps coming back, which
        // abbrechen limits.
        e.fremdwasserBeibehalten = [](const FremdwasserVorschlag& v) {
            entschieden(QStringLiteral("Fremdwasser %1 % bei TW-Zulauf %2 l/s und Gesamtzulauf %3 m³ beibehalten")
                            .arg(zahl(v.prozent, 1), zahl(v.minimum, 1), zahl(v.zulauf, 1)),
                        janein(true));
            return true;
        };
        // Returning no index stands for "keep the old value", as the log line states.
        e.fremdAuswahl = [](const QList<FremdZeile>&) -> std::optional<int> {
            entschieden(QStringLiteral("Fremdwasserberechnung: minimalen TW-Zulauf wählen"),
                        QStringLiteral("Alten Wert beibehalten"));
            return std::nullopt;
        };
        e.abbrechen = [this] {
            endlos = ++durchlaeufe > kDurchlaeufe;
            return endlos;
        };
        return e;
    }
};

} // namespace

namespace report {

// Fetches the extra parameters before building the pages and sends the page log to stderr. It
// writes the PDF in the program font and prints the page count only when zeile is set.
bool monatsPdf(const QString& path, Session& s, const MonatsAuswertung& a, int month, int year, bool zeile)
{
    const bool pumpstation = s.anlagenwerte().pumpstation;
    zusatzparameterHolen(s.link());
    QStringList log;
    const MonatsSeiten seiten = MonatsSeiten::aus(s, a, month, year, true, &log);
    for (const QString& line : log)
        fehler(QStringLiteral("Meldung: ") + line);
    const MonatsFormat f = MonatsFormat::lesen(s.tarologIni());
    const QString error = monatsberichtPdf(path, seiten, f, pumpstation, s.einstellungen().programm.schriftart);
    if (!error.isEmpty()) {
        fehler(error);
        return false;
    }
    if (zeile)
        ausgabe(QStringLiteral("PDF: %1 (%2 Seiten)").arg(path).arg(gedruckteSeiten(seiten, f, pumpstation)));
    return true;
}

// Fetches the month data, where a non-empty return names the failure, then evaluates with the
// fixed policy. The endless-loop flag is checked first, then the night inflow, then completion.
// Any of these returns no value, so nothing is written.
std::optional<MonatsAuswertung> monatAuswerten(Session& s, int month, int year, const MonatsLauf& lauf)
{
    if (const QString datei = monatsdatenHolen(s, month, year); !datei.isEmpty()) {
        fehler(QStringLiteral("Netzwerkfehler beim Lesen der Monatsdaten : %1").arg(datei));
        return std::nullopt;
    }
    Politik politik;
    const MonatsEntscheidungen e = politik.entscheidungen(lauf, s.limitsIni(), month, year);
    // The global evaluation is run as the monthly report window runs it, with the policy's
    // decisions in place of dialogs.
    MonatsAuswertung a = ::monatAuswerten(s, month, year, Fenster::Monatsbericht, e);
    if (politik.endlos) {
        fehler(QStringLiteral("Die Auswertung fragt immer wieder „Fremdwasser beibehalten ?“ – abgebrochen, nichts "
                              "geschrieben und nichts gespeichert."));
        return std::nullopt;
    }
    if (politik.nachtzuflussFehlt) {
        fehler(QStringLiteral("Die Vorgabe des Nachtzuflusses in LIMITS.INI ist keine Zahl – nichts geschrieben und "
                              "nichts gespeichert."));
        return std::nullopt;
    }
    if (!a.beendet) {
        fehler(QStringLiteral("Die Monatsauswertung ist nicht vollständig durchgelaufen; nichts geschrieben."));
        return std::nullopt;
    }
    return a;
}

} // namespace report

namespace {

// Parses the options and the month, checks store rights and pump-station limits, then evaluates.
// Outputs follow in a fixed order: result, text, PDF, store, then the summary.
int monat(const report::CommonOptions& opt, QStringList args)
{
    QString error;
    const auto resultFile = report::takeValue(args, QStringLiteral("--result"), error);
    const auto textFile = report::takeValue(args, QStringLiteral("--text"), error);
    const auto pdfFile = report::takeValue(args, QStringLiteral("--pdf"), error);
    if (!error.isEmpty()) {
        report::fehler(error);
        return report::Aufruffehler;
    }
    const bool store = report::takeFlag(args, QStringLiteral("--store"));
    const bool useStored = report::takeFlag(args, QStringLiteral("--use-stored"));
    const bool projection = report::takeFlag(args, QStringLiteral("--projection"));
    static const QRegularExpression monthRe(QStringLiteral("^(\\d{1,2})\\.(\\d{4})$"));
    // Anything but exactly one argument leaves an empty match. The error then tells a missing
    // month apart from extra arguments.
    const auto m = args.size() == 1 ? monthRe.match(args.first()) : QRegularExpressionMatch();
    if (!m.hasMatch()) {
        report::fehler(args.isEmpty() ? QStringLiteral("Monat fehlt: tarolog-report monat MM.JJJJ")
                                      : QStringLiteral("Unerwartete Argumente: %1 (erwartet: MM.JJJJ)")
                                            .arg(args.join(QLatin1Char(' '))));
        return report::Aufruffehler;
    }
    const int month = m.captured(1).toInt();
    const int year = m.captured(2).toInt();
    // The month must be 1 to 12; the year only has a lower bound here.
    if (month < 1 || month > 12 || year < 1900) {
        report::fehler(QStringLiteral("Ungültiger Monat: %1").arg(args.first()));
        return report::Aufruffehler;
    }

    // The month can be evaluated on the days so far, but the reader should know it is not over.
    if (const QString laeuft = monatLaeuftNoch(month, year, QDate::currentDate()); !laeuft.isEmpty())
        report::fehler(QStringLiteral("Hinweis: ") + QString(laeuft).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));

    report::Session s(opt);

    if (const int rc = s.openOrReport(); rc != report::Fertig)

        return rc;
    // The plant's files are fetched for today; the report then works on its month.
    s.setWorkingDate(QDate(year, month, 1));
    // A store that will be refused is refused before anything is computed or written.
    if (store && !s.rechtPruefen(rechte::MonatsprotokollSpeichern)) {
        report::fehler(QStringLiteral("Monatsbericht nicht gespeichert: keine ausreichenden Rechte."));
        return report::Fehlgeschlagen;
    }

    // A pump station with --result, --text or --store is refused before evaluating, since it has
    // no month record to write.
    if (s.anlagenwerte().pumpstation && (resultFile || textFile || store)) {
        report::fehler(QStringLiteral("Eine Pumpstation hat keinen Monatsbericht zum Speichern "
                                      "(--result, --text und --store entfallen)."));
        return report::Fehlgeschlagen;
    }
    // The two switches become the policy's answers to "show stored" and "project the inflow".
    const auto lauf = report::monatAuswerten(s, month, year, {useStored, projection});
    if (!lauf)
        return report::Fehlgeschlagen;
    const MonatsAuswertung& a = *lauf;
    // A pump station prints only its parameter statistics and the optional PDF, and the summary is
    // not printed.
    if (s.anlagenwerte().pumpstation) {
        pumpenStatistik(a, s.katalog(), month, year);
        return pdfFile && !report::monatsPdf(*pdfFile, s, a, month, year) ? report::Fehlgeschlagen : report::Fertig;
    }

    // Each failure returns at once, so a failed PDF means the store is never tried.
    if (resultFile && !report::writeFileAtomically(*resultFile, a.ergebnis.toBytes(), error)) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }
    if (textFile && !report::writeFileAtomically(*textFile, a.motxt, error)) {
        report::fehler(error);
        return report::Fehlgeschlagen;
    }
    if (pdfFile && !report::monatsPdf(*pdfFile, s, a, month, year))
        return report::Fehlgeschlagen;
    if (store) {
        // Only Gespeichert counts as success. Missing rights get a fixed message, while any other
        // result prints the error text.
        const auto r = monatsbericht::speichern(s, month, year, a.ergebnis, a.motxt, &error);
        if (r != monatsbericht::SpeichernErgebnis::Gespeichert) {
            report::fehler(r == monatsbericht::SpeichernErgebnis::KeineRechte
                               ? QStringLiteral("Monatsbericht nicht gespeichert: keine ausreichenden Rechte.")
                               : error);
            return report::Fehlgeschlagen;
        }
        report::ausgabe(QStringLiteral("Monatsbericht gespeichert."));
    }
    zusammenfassung(a, month, year);
    return report::Fertig;
}

} // namespace

// Registers the subcommand name, its help text and the handler that the command line dispatches
// to.
TAROLOG_SUBCOMMAND(
    QStringLiteral("monat"),
    QStringLiteral("monat MM.JJJJ [--result DATEI] [--text DATEI] [--pdf DATEI] [--store] [--use-stored] [--projection]\n"
                   "Monatsauswertung wie im Fenster Monatsbericht (Pumpstation: nur die Monatsstatistik)\n"
                   "--result DATEI  den Monatsbericht-Datensatz (11881 Bytes) schreiben\n"
                   "--text DATEI    die Monatstextdatei (MOTXT) schreiben\n"
                   "--pdf DATEI     Übersicht und Detailseiten wie \"Alles drucken\" als PDF schreiben\n"
                   "--store         Ergebnis und Textdatei auf dem Server speichern (braucht --user mit dem "
                   "Recht \"Monatsprotokoll speichern\")\n"
                   "--use-stored    einen gespeicherten Monatsbericht zeigen statt neu zu berechnen\n"
                   "--projection    unvollständige Gesamtzulauf-Messungen auf den Monat hochrechnen\n"
                   "Entscheidungen: Nachtzufluss = Vorgabe aus LIMITS.INI, Fremdwasser beibehalten, keine "
                   "Schätzwerte, Auswahl des Minimums: \"Alten Wert beibehalten\""),
    monat);
