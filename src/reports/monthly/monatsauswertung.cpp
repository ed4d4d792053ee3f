#include "reports/monthly/monatsauswertung.h"

#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "reports/monthly/monatsoptionen.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Settings and inputs

MonatsEinstellungen MonatsEinstellungen::lesen(const IniFile& limits)
{
    MonatsEinstellungen e;
    const QString s = QStringLiteral("Monatsbericht");
    e.fremdwassertage = limits.readInteger(s, QStringLiteral("Fremdwassertage"), 0);
    if (e.fremdwassertage < 0 || e.fremdwassertage > 2)
        e.fremdwassertage = 0;
    // The overview labels its concentrations with the same choice: one reader, one default.
    const MonatsOptionen o = MonatsOptionen::lesen(limits);
    e.rg14 = o.rg14;
    e.cb16 = o.cb16;
    e.nachtzufluss = limits.readString(s, QStringLiteral("Nachtzufluss"), QStringLiteral("16"));
    return e;
}

MonatsEingaben MonatsEingaben::aus(Arbeitsstand& stand, int month, int year, Fenster fenster)
{
    MonatsEingaben in;
    in.month = month;
    in.year = year;
    in.monatsdatei = ServerLink::localPath(stand.link().monthFileName(month, year));
    in.katalog = &stand.katalog();
    in.rollen = stand.rollen();
    const PlantValues& pv = stand.anlagenwerte();
    in.bsbLimit = pv.bsbLimit;
    in.csbLimit = pv.csbLimit;
    in.nh4Limit = pv.nh4Limit;
    in.pLimit = pv.pLimit;
    in.ngesLimit = pv.ngesLimit;
    in.ausbaugroesse = pv.ausbaugroesse;
    in.limits = &stand.limitsIni();
    in.fremdwasserAutomatisch = stand.einstellungen().fremdwasserberechnung;
    in.fenster = fenster;
    return in;
}

// ---------------------------------------------------------------------------------------------

namespace {

inline bool hatWert(double v) { return std::isfinite(v) && !isMissing(v); }

QString zahl(double v, int precision, int decimals)
{
    if (!std::isfinite(v))
        return QStringLiteral("?");
    const QString t = formatValue(v, precision, decimals);
    if (!t.isEmpty())
        return t;
    // formatValue leaves the missing-value pattern empty; a computed −999 is still a number.
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString einDezimal(double v)
{
    if (!hatWert(v))
        return QString();
    return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

const char* const kWochentag[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

bool wochentagErlaubt(int dayOfWeek /* 1 Mo … 7 So */, int fremdwassertage)
{
    switch (fremdwassertage) {
    case 2:
        return true;
    case 1:
        return dayOfWeek <= 6;
    default:
        return dayOfWeek <= 5;
    }
}

int rolle(int index) { return index >= 1 && index <= DayRecord::kParameters ? index : 0; }

class Lauf {
public:
    Lauf(const MonatsEingaben& in, Prompt& prompt, MonatsAuswertung& a) : in(in), prompt(prompt), a(a) {}

    void melden(const QString& text)
    {
        a.meldungen.append(text);
        prompt.message(text);
    }

    enum class Lesen { Vollstaendig, Fehlt, Abgebrochen };
    // Reads the month file into the day slots; onRecord runs for each record used.
    Lesen leseMonat(const QString& routine, const std::function<void(int slot, const DayRecord&)>& onRecord);

    const MonatsEingaben& in;
    Prompt& prompt;
    MonatsAuswertung& a;
    int ungueltigeWerte = 0;
};

Lauf::Lesen Lauf::leseMonat(const QString& routine, const std::function<void(int, const DayRecord&)>& onRecord)
{
    QFile f(in.monatsdatei);
    if (in.monatsdatei.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        melden(QStringLiteral("%1 : Monatsdatei %2 nicht gefunden !").arg(routine, QFileInfo(in.monatsdatei).fileName()));
        a.fehler = true;
        return Lesen::Fehlt;
    }
    // At most 32 records matter: the 32nd is already one too many.
    const QByteArray data = f.read(32LL * DayRecord::kSize);
    const int lastDay = helpers::daysInMonth(in.month, in.year);
    const QDate first(in.year, in.month, 1);
    const QDate last(in.year, in.month, lastDay);
    int previousDay = 0;
    for (int k = 1;; ++k) {
        const qsizetype off = qsizetype(k - 1) * DayRecord::kSize;
        if (off + DayRecord::kSize > data.size()) {
            melden(QStringLiteral("%1 : Monatsdaten sind nicht vollständig !").arg(routine));
            a.fehler = true;
            return Lesen::Abgebrochen;
        }
        if (k > 31) {
            melden(QStringLiteral("Fehler in %1 !\r\nMehr als 31 Monatstage.").arg(routine));
            a.fehler = true;
            return Lesen::Abgebrochen;
        }
        DayRecord rec;
        rec.fromBytes(data, off);
        const auto date = rec.date();
        if (!date) {
            melden(QStringLiteral("%1 : Datensatz %2 der Monatsdatei hat kein gültiges Datum !").arg(routine).arg(k));
            a.fehler = true;
            continue;
        }
        if (*date > last)
            return Lesen::Vollstaendig;
        // Records are placed by their date; one of another month or out of order would put its
        // values on a wrong day.
        if (*date < first || date->day() <= previousDay) {
            melden(QStringLiteral("%1 : Datensatz %2 vom %3 passt nicht in den Monat %4/%5 !")
                       .arg(routine)
                       .arg(k)
                       .arg(date->toString(QStringLiteral("d.M.yyyy")))
                       .arg(in.month)
                       .arg(in.year));
            a.fehler = true;
            continue;
        }
        previousDay = date->day();
        for (int i = 0; i < DayRecord::kParameters; ++i) {
            if (!std::isfinite(rec.v[i])) {
                rec.v[i] = kMissing;
                ++ungueltigeWerte;
            }
        }
        a.tage[date->day() - 1] = rec;
        onRecord(date->day() - 1, rec);
        if (*date == last)
            return Lesen::Vollstaendig;
    }
}

void zaehle(ParamStat& s, double v, const QDate& d)
{
    ++s.count;
    // The empty record's markers (99999 / −99999) are no values: meter readings and other large
    // figures lie beyond them, so the first value sets both.
    if (s.count == 1 || v < s.minimum) {
        s.minimum = v;
        s.minDay = static_cast<uint8_t>(d.day());
        s.minMonth = static_cast<uint8_t>(d.month());
    }
    if (s.count == 1 || v > s.maximum) {
        s.maximum = v;
        s.maxDay = static_cast<uint8_t>(d.day());
        s.maxMonth = static_cast<uint8_t>(d.month());
    }
    s.sum += v;
}

bool ausserhalbWarngrenzen(const ParameterCatalogue* cat, int p, double v)
{
    if (!cat || !cat->exists(p))
        return false;
    const ParameterDef& d = cat->byIndex(p);
    return v < d.lowerWarn || v > d.upperWarn;
}

void ungueltigeMelden(Lauf& l, const QString& routine)
{
    if (l.ungueltigeWerte > 0)
        l.melden(QStringLiteral("%1 : %2 Werte der Monatsdatei sind keine Zahl und wurden übergangen.")
                     .arg(routine)
                     .arg(l.ungueltigeWerte));
}

// Asks a number until one comes; cancel gives 0. "," and "." both separate decimals. The
// question names the month: the caption alone is easily overlooked.
double schaetzwertFragen(Lauf& l, const QString& caption, const QString& frage, double preset)
{
    for (;;) {
        const auto answer = l.prompt.inputText(monatsFrage(l.in.month, l.in.year, frage), zahl(preset, 8, 1), caption);
        if (!answer)
            return 0.0;
        const auto v = numtext::parseDecimal(*answer);
        if (v && std::isfinite(*v))
            return *v;
        l.melden(QStringLiteral("Falsche Eingabe !"));
        if (l.in.abbrechen && l.in.abbrechen())
            return 0.0;
    }
}

// Takes a row of the selection list as the restricted minimum; a row that cannot be read
// changes nothing.
void fremdAuswaehlen(Lauf& l)
{
    if (!l.in.fremdAuswahl)
        return;
    const auto row = l.in.fremdAuswahl(l.a.fremdZeilen);
    if (!row || *row < 0 || *row >= l.a.fremdZeilen.size())
        return;
    const FremdZeile& z = l.a.fremdZeilen[*row];
    const auto wert = numtext::parseDecimal(z.wert);
    const auto zulauf = numtext::parseDecimal(z.zulauf);
    const auto tag = numtext::parseInteger(z.datum.section(QLatin1Char('.'), 0, 0));
    if (!wert || !zulauf || !tag || !std::isfinite(*wert) || !std::isfinite(*zulauf) || *tag < 1 || *tag > 31)
        return;
    l.a.minimumWochentag.wert = *wert;
    l.a.minimumWochentag.zulauf = *zulauf;
    l.a.minimumWochentag.tag = *tag;
}

void tracke(MinimumTracker& t, double v, double zulauf3, int tag)
{
    if (v > t.wert)
        return;
    if (v == t.wert) {
        if (zulauf3 > t.zulauf) {
            t.zulauf = zulauf3;
            t.tag = tag;
        }
        return;
    }
    t.wert = v;
    t.zulauf = zulauf3;
    t.tag = tag;
}

const char* const kVergleichName[6] = {"BSB", "CSB-Bio", "Nges-Bio.", "Pges-Bio.", "BSB-Bio.", "NH4-N"};

double mittelOf(const std::array<ParamStat, MonthResult::kParams>& stat, int index)
{
    return rolle(index) ? stat[index - 1].mean : 0.0;
}
int anzahlOf(const std::array<ParamStat, MonthResult::kParams>& stat, int index)
{
    return rolle(index) ? stat[index - 1].count : 0;
}

// Restores the overview values of a stored result.
void uebersichtAusErgebnis(MonatsAuswertung& a, const MonthResult& r, const RoleIndices& ro)
{
    a.stufen.sb = r.sb;
    a.stufen.nb = r.nb;
    a.stat = r.param;
    a.twTage = r.twTage;
    a.minimumGefunden = r.twTage > 0;
    a.twTagesMittel = r.twTagesMittel;
    a.twTageMitZulauf = r.twTageMitZulauf3;
    a.twMaxZulauf2 = r.twMaxZulauf2;
    a.tagTwMaxZulauf2 = r.tagTwMaxZulauf2;
    a.twMaxZulauf3 = r.twMaxZulauf3;
    a.tagTwMaxZulauf3 = r.tagTwMaxZulauf3;
    a.minimum.wert = r.twMinimum;
    a.minimum.tag = r.tagTwMinimum;
    if (const int z3 = rolle(ro.zulauf[RoleIndices::ZulaufGesamt - 1]))
        a.stat[z3 - 1].sum = r.summeZulauf3;
    a.monatsschmutzwasser = r.monatsschmutzwasser;
    a.fremdwasserProzent = r.fremdwasserProzent;
    a.nachtzufluss = r.nachtzufluss;
    a.fremdwasserMenge = r.fremdwasserMenge;
    a.minimumWochentag.zulauf = r.zulaufAmMinimumTag;
    a.minimumWochentag.tag = r.tagMinimumWochentag;
    a.einwohnerwerte = r.einwohnerwerte;
    a.auslastung = r.auslastung;
    a.tageGelesen = r.tageGelesen;
    a.twSummeZulauf3 = r.twSummeZulauf3;
    a.zulaufAmMaxTag = r.zulaufAmMaxTagAbl;
    a.abbau = r.mittelAbbau;
    for (int k = 0; k < 4; ++k) {
        a.frachtZulauf[k] = mittelOf(a.stat, ro.fraZul[k]);
        a.frachtZulaufBio[k] = mittelOf(a.stat, ro.fraZulBio[k]);
        a.frachtAblauf[k] = mittelOf(a.stat, ro.fraAbl[k]);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString monatsFrage(int month, int year, const QString& frage)
{
    if (month < 1 || month > 12)
        return frage;
    return QStringLiteral("%1 %2:\r\n%3").arg(helpers::monthName(month)).arg(year).arg(frage);
}

double nachtzuflussFragen(const IniFile* limits, Prompt& prompt, QStringList* meldungen, int month, int year)
{
    const auto melden = [&](const QString& t) {
        if (meldungen)
            meldungen->append(t);
        prompt.message(t);
    };
    QString preset = limits ? limits->readString(QStringLiteral("Monatsbericht"), QStringLiteral("Nachtzufluss"),
                                                 QStringLiteral("16"))
                            : QStringLiteral("16");
    preset.replace(QLatin1Char('.'), QLatin1Char(','));
    const auto presetValue = numtext::parseDecimal(preset);
    if (!presetValue || !std::isfinite(*presetValue))
        melden(QStringLiteral("Wert für Nachtzufluss in LIMITS.INI fehlerhaft !"));
    for (;;) {
        const QString frage = QStringLiteral("Geschätzt.Nachtzufluß(EW+Ind.) l/s  ?");
        const auto answer = prompt.inputText(monatsFrage(month, year, frage), preset, frage);
        if (!answer)
            return -1.0;
        const auto v = numtext::parseDecimal(*answer);
        if (v && std::isfinite(*v))
            return *v;
        melden(QStringLiteral("Fehlerhafte Eingabe !"));
    }
}

MonatsAuswertung Monat_Auswerten(const MonatsEingaben& in, Prompt& prompt)
{
    MonatsAuswertung a;
    Lauf l(in, prompt, a);
    const RoleIndices& ro = in.rollen;
    const bool bericht = in.fenster == Fenster::Monatsbericht;
    const MonatsEinstellungen opt = in.limits ? MonatsEinstellungen::lesen(*in.limits) : MonatsEinstellungen{};
    const int z1 = rolle(ro.zulauf[RoleIndices::ZulaufMin - 1]);
    const int z2 = rolle(ro.zulauf[RoleIndices::ZulaufMax - 1]);
    const int z3 = rolle(ro.zulauf[RoleIndices::ZulaufGesamt - 1]);
    a.neu = true;

    // A stored result of this month: show it or compute anew.
    MonthResult buffer;
    QString leseFehler;
    if (monatsbericht::lesen(in.month, in.year, buffer, &leseFehler)) {
        const QString frage = bericht ? QStringLiteral("Ein alter Monatsbericht ist schon vorhanden.\r\n  Wollen Sie die "
                                                       "alte Übersicht anzeigen ?\r\nBei <Nein> wird der "
                                                       "Monatsbericht neu berechnet.")
                                      : QStringLiteral("Ein Monatsbericht ist schon vorhanden.\r\nWollen Sie nur die "
                                                       "Übersicht anzeigen ?");
        if (prompt.question(frage)) {
            const Lauf::Lesen ergebnis = l.leseMonat(QStringLiteral("Monat_Auswerten"), [&](int slot, const DayRecord& r) {
                const double key = r.v[0];
                const int k = hatWert(key) ? static_cast<int>(std::trunc(key)) : 0;
                a.trockenwetter[slot] = k == 1 || k == 2;
            });
            a.nurUebersicht = true;
            a.neu = false;
            uebersichtAusErgebnis(a, buffer, ro);
            a.ergebnis = buffer;
            a.motxt = monatsbericht::motxtText(buffer, ro);
            a.beendet = ergebnis == Lauf::Lesen::Vollstaendig;
            return a;
        }
    } else if (!leseFehler.isEmpty()) {
        l.melden(leseFehler);
    }

    // New evaluation. The previous month's result gives the defaults of the estimates.
    double schaetzTagesMittel = 5000.0;
    double schaetzMinimum = 20.0;
    {
        const QDate prev = QDate(in.year, in.month, 1).addMonths(-1);
        MonthResult vormonat;
        QString fehler;
        if (monatsbericht::lesen(prev.month(), prev.year(), vormonat, &fehler)) {
            if (std::isfinite(vormonat.twTagesMittel) && std::isfinite(vormonat.twMinimum)) {
                schaetzTagesMittel = vormonat.twTagesMittel;
                schaetzMinimum = vormonat.twMinimum;
            }
        } else if (fehler.isEmpty()) {
            l.melden(QStringLiteral("Übersicht des Vormonats konnte nicht gelesen werden !"));
        } else {
            l.melden(fehler);
        }
    }

    const std::array<int, 6> vergleich = ro.inflow;
    const auto lesen = l.leseMonat(QStringLiteral("Monat_Auswerten"), [&](int slot, const DayRecord& r) {
        const QDate date = *r.date();
        const int tag = slot + 1;
        bool trocken = false;
        for (int p = 1; p <= DayRecord::kParameters; ++p) {
            const double v = r.v[p - 1];
            const bool wert = hatWert(v);
            if (p == 1) {
                const int key = wert && v >= 1.0 && v < 8.0 ? static_cast<int>(std::trunc(v)) : 0;
                if (key == 1 || key == 2) {
                    trocken = true;
                    ++a.twTage;
                    a.trockenwetter[slot] = true;
                } else if (key >= 3) {
                    ++a.regenTage;
                } else {
                    ++a.ohneSchluessel;
                }
            }
            if (p == z3 && wert)
                ++a.tageMitZulauf;
            if (trocken && wert) {
                if (p == z1) {
                    const int dow = date.dayOfWeek();
                    const bool erlaubt = wochentagErlaubt(dow, opt.fremdwassertage);
                    // A day without its total inflow has none to offer the foreign-water share.
                    const double zul = z3 && hatWert(r.v[z3 - 1]) ? r.v[z3 - 1] : 0.0;
                    if (z3) {
                        if (erlaubt)
                            tracke(a.minimumWochentag, v, zul, tag);
                        tracke(a.minimum, v, zul, tag);
                    }
                    a.fremdZeilen.append(FremdZeile{
                        QString::fromLatin1(kWochentag[dow % 7]) + (erlaubt ? QString() : QStringLiteral(" *")),
                        date.toString(QStringLiteral("d.M.yyyy")), einDezimal(v),
                        z3 ? einDezimal(r.v[z3 - 1]) : QString()});
                }
                if (p == z3) {
                    a.twSummeZulauf3 += v;
                    ++a.twTageMitZulauf;
                    if (v > a.twMaxZulauf3) {
                        a.twMaxZulauf3 = v;
                        a.tagTwMaxZulauf3 = tag;
                    }
                }
                if (p == z2 && v > a.twMaxZulauf2) {
                    a.twMaxZulauf2 = v;
                    a.tagTwMaxZulauf2 = tag;
                }
            }
            if (!wert)
                continue;
            for (int k = 0; k < 6; ++k)
                if (vergleich[k] == p)
                    (trocken ? a.zulaufTw[k] : a.zulaufSonst[k]).add(v);
            ParamStat& s = a.stat[p - 1];
            zaehle(s, v, date);
            bool ueber;
            if (p == rolle(ro.mesAbl[0]))
                ueber = v > in.bsbLimit;
            else if (p == rolle(ro.mesAbl[1]))
                ueber = v > in.csbLimit;
            else if (p == rolle(ro.mesAbl[2]))
                ueber = v > in.nh4Limit;
            else if (p == rolle(ro.mesAbl[5]))
                ueber = v > in.pLimit;
            else if (p == rolle(ro.mesAbl[6]))
                ueber = v > in.ngesLimit;
            else
                ueber = ausserhalbWarngrenzen(in.katalog, p, v);
            if (ueber)
                ++s.exceedances;
        }
    });
    ungueltigeMelden(l, QStringLiteral("Monat_Auswerten"));
    if (lesen != Lauf::Lesen::Vollstaendig)
        return a;

    const int monatstage = helpers::daysInMonth(in.month, in.year);
    a.tageGelesen = a.twTage + a.regenTage + a.ohneSchluessel;
    if (a.tageGelesen != monatstage) {
        l.melden(QStringLiteral("Monatsdaten für%1/%2 nicht vollständig.").arg(in.month).arg(in.year));
        a.fehler = true;
    }

    if (a.tageMitZulauf < a.tageGelesen
        && prompt.question(QStringLiteral("Ihre Gesamtzulauf-Messungen sind nicht vollständig.\r\nSoll der Wert auf die "
                                          "Anzahl der Monatstage hochgerechnet werden ?"))
        && a.tageMitZulauf > 0 && z3) {
        a.stat[z3 - 1].sum = a.tageGelesen * a.stat[z3 - 1].sum / a.tageMitZulauf;
    }

    a.minimumGefunden = a.minimum.wert <= 99999.0;
    if (!a.minimumGefunden) {
        bool schaetzen;
        if (bericht) {
            l.melden(QStringLiteral("Kein minimaler Zulauf [l/s] gefunden oder keine TW-Tage vorhanden !"));
            schaetzen = prompt.question(
                QStringLiteral("Wollen Sie Schätzwerte für den minimalen\r\nTW-Zulauf/Tages-TW-Zulauf eingeben ?"));
        } else {
            schaetzen = prompt.question(QStringLiteral(
                "Kein TW-Tag vorhanden ! Wollen Sie Schätzwerte für\r\nden minimalen TW-Zulauf/Tages-TW-Zulauf eingeben ?"));
        }
        a.geschaetzt = schaetzen;
    }

    if (a.geschaetzt) {
        a.twTage = 0;
        const double min = schaetzwertFragen(
            l, bericht ? QStringLiteral("Kein TW-Tag/Zulauf gefunden") : QStringLiteral("Kein TW-Tag gefunden"),
            QStringLiteral("Geschätzter min. TW-Zulauf [l/s]  ?"), schaetzMinimum);
        a.minimum = MinimumTracker{min, a.minimum.zulauf, 0};
        a.minimumWochentag = MinimumTracker{min, a.minimumWochentag.zulauf, 0};
        double zulauf = 0.0;
        for (;;) {
            zulauf = schaetzwertFragen(l, QStringLiteral("Kein TW-Tag gefunden"),
                                       QStringLiteral("Geschätzt. Tages-TW-Zulauf [m³/d] ?"), schaetzTagesMittel);
            if (zulauf != 0.0
                || !prompt.question(QStringLiteral("Ohne geschätzten Zulauf kann kein Monatsschmutzwasser\r\nberechnet "
                                                   "werden. Wollen Sie doch einen Wert eingeben  ?"))
                || (in.abbrechen && in.abbrechen()))
                break;
        }
        a.minimum.zulauf = zulauf;
        a.minimumWochentag.zulauf = zulauf;
    }

    if (a.minimumGefunden && !in.fremdwasserAutomatisch)
        fremdAuswaehlen(l);

    for (int p = 2; p <= DayRecord::kParameters; ++p)
        if (a.stat[p - 1].count > 0)
            a.stat[p - 1].mean = a.stat[p - 1].sum / a.stat[p - 1].count;

    a.twTagesMittel = a.twTageMitZulauf > 0 ? a.twSummeZulauf3 / a.twTageMitZulauf : 0.0;
    if (a.twTagesMittel == 0.0 && (a.geschaetzt || a.minimumGefunden))
        a.twTagesMittel = a.minimum.zulauf;
    a.monatsschmutzwasser = a.tageGelesen * a.twTagesMittel;

    // Foreign water.
    if (!a.geschaetzt && !a.minimumGefunden) {
        a.minimum.wert = 0.0;
        a.minimumWochentag.wert = 0.0;
        a.nachtzufluss = 0.0;
        a.fremdwasserProzent = 0.0;
        a.fremdwasserMenge = 0.0;
        a.monatsschmutzwasser = 0.0;
    } else {
        double pct = 101.0;
        do {
            if (in.abbrechen && in.abbrechen())
                return a;
            pct = 101.0;
            double night = nachtzuflussFragen(in.limits, prompt, &a.meldungen, in.month, in.year);
            if (night < -0.001) {
                a.fehler = true;
                l.melden(QStringLiteral("Sie haben die Eingabe abgebrochen. \r\nGeschätzter Nachtzufluß wird auf 0 gesetzt !"));
                night = 0.0;
                pct = 0.0;
            }
            if (a.minimum.wert > 99999.0) {
                l.melden(QStringLiteral("Es konnte kein min. TW-Zulauf ermittelt werden ! \r\nMin. TW-Zulauf wird auf 0 gesetzt."));
                a.minimum.wert = 0.0;
                a.minimumWochentag.wert = 0.0;
                night = 0.0;
                pct = 0.0;
            }
            if (a.minimumWochentag.wert < night) {
                if (bericht)
                    l.melden(QStringLiteral("Min.TW-Zulauf %1 l/s bei %2 m³/d am %3.%4.\r\nGeschätzter Nachtzufluß > "
                                            "Min. TW-Zulauf !\r\nNachtzufluß wird auf min.TW-Zulauf gesetzt.")
                                 .arg(zahl(a.minimumWochentag.wert, 4, 1), zahl(a.minimumWochentag.zulauf, 6, 1))
                                 .arg(a.minimumWochentag.tag)
                                 .arg(in.month));
                else
                    l.melden(QStringLiteral("Geschätzter Nachtzufluß > Min. TW-Zulauf !\r\nNachtzufluß wird auf "
                                            "min.TW-Zulauf gesetzt."));
                night = a.minimumWochentag.wert;
                pct = 0.0;
            }
            if (a.minimum.zulauf < 0.001) {
                l.melden(QStringLiteral("Gesamter Zulauf bei TW = 0  !\r\nFremdwasser wird auf 0 gesetzt."));
                pct = 0.0;
            }
            if (pct > 100.0) {
                a.fremdwasserMenge = 86.4 * (a.minimumWochentag.wert - night);
                const double neu = (a.minimumWochentag.wert - night) * 8640.0 / a.minimumWochentag.zulauf;
                if (std::isfinite(neu) && a.minimumWochentag.zulauf != 0.0)
                    pct = neu;
                else
                    l.melden(QStringLiteral("Fehler bei der Fremdwasserberechnung. GesZuBeiMin=%1")
                                 .arg(zahl(a.minimumWochentag.zulauf, 5, 1)));
            } else {
                a.fremdwasserMenge = 0.0;
            }
            if (pct > 100.0)
                l.melden(QStringLiteral("Achtung ! Fremdwasserberechnung ergibt %1 %  !\r\nSie müssen den Wert für "
                                        "Nachtzulauf ändern.")
                             .arg(zahl(pct, 6, 1)));
            a.nachtzufluss = night;
            const QString frage =
                a.minimumWochentag.tag > 0
                    ? QStringLiteral("Fremdwasser = %1 % bei TW-Zulauf %2 l/s\r\nund Gesamtzulauf %3 m³ am %4.%5.\r\n"
                                     "Wollen Sie diesen Wert beibehalten ?")
                          .arg(zahl(pct, 4, 1), zahl(a.minimumWochentag.wert, 4, 1), zahl(a.minimumWochentag.zulauf, 6, 1))
                          .arg(a.minimumWochentag.tag)
                          .arg(in.month)
                    : QStringLiteral("Fremdwasser = %1 % bei TW-Zulauf %2 l/s\r\nund Gesamtzulauf %3 m³ \r\nWollen Sie "
                                     "diesen Wert beibehalten ?")
                          .arg(zahl(pct, 4, 1), zahl(a.minimumWochentag.wert, 4, 1), zahl(a.minimumWochentag.zulauf, 6, 1));
            if (!prompt.question(frage)) {
                fremdAuswaehlen(l);
                pct = 101.0;
            }
        } while (pct < 0.0 || pct > 100.0);
        a.fremdwasserProzent = pct;
    }

    // Loads, removal, population equivalents, utilisation.
    for (int k = 0; k < 4; ++k) {
        a.frachtZulauf[k] = mittelOf(a.stat, ro.fraZul[k]);
        a.frachtZulaufBio[k] = mittelOf(a.stat, ro.fraZulBio[k]);
        a.frachtAblauf[k] = mittelOf(a.stat, ro.fraAbl[k]);
        a.abbau[k] = mittelOf(a.stat, ro.abbau[k]);
    }
    a.einwohnerwerte = a.frachtZulauf[0] * 1000.0 / 60.0;
    a.auslastung = in.ausbaugroesse > 0.0 && std::isfinite(in.ausbaugroesse)
                       ? a.einwohnerwerte / in.ausbaugroesse * 100.0
                       : 0.0;

    // Outflow: inflow on the day of each maximum, and the stages.
    for (int k = 0; k < 7; ++k) {
        a.zulaufAmMaxTag[k] = 0.0;
        const int p = rolle(ro.mesAbl[k]);
        if (!p || !z3)
            continue;
        const ParamStat& s = a.stat[p - 1];
        if (s.count == 0 || s.maxDay < 1 || s.maxDay > 31)
            continue;
        const double q = a.tage[s.maxDay - 1].param(z3);
        if (hatWert(q))
            a.zulaufAmMaxTag[k] = q;
    }
    const StufenWerte werte{mittelOf(a.stat, ro.mesAbl[0]), mittelOf(a.stat, ro.mesAbl[1]), mittelOf(a.stat, ro.mesAbl[2]),
                            mittelOf(a.stat, ro.mesAbl[5]), mittelOf(a.stat, ro.mesAbl[6])};
    if (in.limits) {
        a.stufen = stufen::SBNB_Stufen(*in.limits, werte, prompt);
    } else {
        a.stufen = stufen::bewerten(StufenGrenzen{}, werte);
    }

    // The stored result.
    MonthResult& r = a.ergebnis;
    r = MonthResult{};
    r.twTage = a.geschaetzt ? 0 : a.twTage;
    r.twTagesMittel = a.twTagesMittel;
    r.twMaxZulauf2 = a.twMaxZulauf2;
    r.twMaxZulauf3 = a.twMaxZulauf3;
    r.twMinimum = a.minimum.wert;
    r.summeZulauf3 = z3 ? a.stat[z3 - 1].sum : 0.0;
    r.monatsschmutzwasser = a.monatsschmutzwasser;
    r.fremdwasserProzent = a.fremdwasserProzent;
    r.nachtzufluss = a.nachtzufluss;
    r.einwohnerwerte = a.einwohnerwerte;
    r.auslastung = a.auslastung;
    r.twTageMitZulauf3 = a.twTageMitZulauf;
    r.anzahlFraZul1Bsb = anzahlOf(a.stat, ro.fraZul[0]);
    r.tagTwMaxZulauf2 = static_cast<uint8_t>(a.tagTwMaxZulauf2);
    r.tagTwMaxZulauf3 = static_cast<uint8_t>(a.tagTwMaxZulauf3);
    r.tagTwMinimum = static_cast<uint8_t>(a.geschaetzt ? 0 : a.minimum.tag);
    r.mittelFraZul1 = a.frachtZulauf[0];
    r.mittelFraZulBio1 = a.frachtZulaufBio[0];
    r.anzahlFraZul1 = anzahlOf(a.stat, ro.fraZul[0]);
    r.anzahlFraZulBio1 = anzahlOf(a.stat, ro.fraZulBio[0]);

    for (int k = 0; k < 6; ++k) {
        const int p = rolle(vergleich[k]);
        const QString name = QString::fromLatin1(kVergleichName[k]);
        if (!p) {
            l.melden(QStringLiteral("Nicht vorhanden : %1-Zulauf !").arg(name));
            continue;
        }
        ParamStat& s = a.stat[p - 1];
        const Sammler& tw = a.zulaufTw[k];
        const Sammler& sonst = a.zulaufSonst[k];
        double mittel = 0.0, maximum = 0.0;
        int anzahl = 0;
        if (opt.rg14 == 2) {
            mittel = s.mean;
            anzahl = s.count;
        } else if (tw.anzahl > 0) {
            mittel = tw.summe / tw.anzahl;
            anzahl = tw.anzahl;
            maximum = tw.maximum;
        } else if (opt.rg14 == 0) {
            l.melden(QStringLiteral("Kein TW-Meßwert für %1-Zulauf !").arg(name));
        } else if (sonst.anzahl > 0) {
            mittel = sonst.summe / sonst.anzahl;
            anzahl = sonst.anzahl;
            maximum = sonst.maximum;
        }
        r.vergleichMittel[k] = mittel;
        r.vergleichAnzahl[k] = anzahl;
        if (opt.cb16 && opt.rg14 != 2) {
            s.mean = mittel;
            s.count = anzahl;
            s.maximum = maximum;
        }
    }

    for (int k = 0; k < 7; ++k) {
        const int p = rolle(ro.mesAbl[k]);
        if (!p)
            continue;
        const ParamStat& s = a.stat[p - 1];
        r.anzahlAbl[k] = s.count;
        r.maxAbl[k] = s.maximum;
        r.mittelAbl[k] = s.mean;
        r.ueberschreitungenAbl[k] = s.exceedances;
    }
    r.mittelFraAbl1 = a.frachtAblauf[0];
    r.mittelFraAbl3 = a.frachtAblauf[2];
    r.mittelFraAbl4 = a.frachtAblauf[3];
    r.anzahlFraAbl1 = anzahlOf(a.stat, ro.fraAbl[0]);
    r.anzahlFraAbl3 = anzahlOf(a.stat, ro.fraAbl[2]);
    r.anzahlFraAbl4 = anzahlOf(a.stat, ro.fraAbl[3]);
    for (int k = 0; k < 4; ++k) {
        r.mittelAbbau[k] = a.abbau[k];
        r.anzahlAbbau[k] = anzahlOf(a.stat, ro.abbau[k]);
    }
    r.fremdwasserMenge = a.fremdwasserMenge;
    r.zulaufAmMinimumTag = a.minimumWochentag.zulauf;
    r.twSummeZulauf3 = a.twSummeZulauf3;
    r.zulaufAmMaxTagAbl = a.zulaufAmMaxTag;
    r.tageGelesen = a.tageGelesen;
    r.tagMinimumWochentag = a.geschaetzt ? 0 : a.minimumWochentag.tag;
    r.param = a.stat;
    r.sb = a.stufen.sb;
    r.nb = a.stufen.nb;
    a.motxt = monatsbericht::motxtText(r, ro);
    a.beendet = true;
    return a;
}

MonatsAuswertung Pumpe_Auswerten(const MonatsEingaben& in, Prompt& prompt)
{
    MonatsAuswertung a;
    Lauf l(in, prompt, a);
    const auto lesen = l.leseMonat(QStringLiteral("Pumpe_Auswerten"), [&](int, const DayRecord& r) {
        const QDate date = *r.date();
        for (int p = 1; p <= DayRecord::kParameters; ++p) {
            const double v = r.v[p - 1];
            if (!hatWert(v))
                continue;
            ParamStat& s = a.stat[p - 1];
            zaehle(s, v, date);
            if (ausserhalbWarngrenzen(in.katalog, p, v))
                ++s.exceedances;
        }
    });
    ungueltigeMelden(l, QStringLiteral("Pumpe_Auswerten"));
    a.trockenwetter.fill(false);
    for (int p = 1; p <= DayRecord::kParameters; ++p)
        if (a.stat[p - 1].count > 0)
            a.stat[p - 1].mean = a.stat[p - 1].sum / a.stat[p - 1].count;
    a.beendet = lesen == Lauf::Lesen::Vollstaendig;
    a.ergebnis.param = a.stat;
    return a;
}
