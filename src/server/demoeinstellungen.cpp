// What a plant that has worked with the logbook for a while has set up beside its days: saved
// selections, the internal variables of the monthly tables, the Hessian report mapping, remarks
// and AQS comparisons on past days. Every file is made by the writer the workstation uses for it.
#include "server/demo.h"
#include "calc/ueberwachung.h"

#include "protocol/aqsdatei.h"
#include "protocol/bemerkungsdatei.h"
#include "model/rtf.h"
#include "protocol/auswahldatei.h"
#include "model/cp1252.h"
#include "protocol/ekvodatei.h"
#include "server/handler.h"
#include "server/storage.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace server {

namespace {

struct Auswahl {
    const char* name;
    std::initializer_list<int> parameter; // at most seven: a graphic draws no more
};

// Two selections an operator would save first: the water side and the energy/sludge side.
constexpr Auswahl kAuswahlen[] = {
    {"Zulauf und Reinigung", {61, 37, 39, 42, 51, 154, 161}},
    {"Energie und Schlamm", {71, 73, 76, 80, 91, 93, 95}},
};

void auswahlenAnlegen(Storage& db, int plant)
{
    for (const Auswahl& a : kAuswahlen) {
        auswahl::ReportMarks marks{};
        auswahl::GraphicSettings grafik{};
        for (int p : a.parameter) {
            marks[size_t(p)] = 1;
            grafik[size_t(p)].mode = 0;
        }
        const QString name = QString::fromUtf8(a.name);
        db.putFile(plant, auswahl::dateiname(name, false), auswahl::encodeReport(marks));
        db.putFile(plant, auswahl::dateiname(name, true), auswahl::encodeGraphic(grafik));
    }
    RequestHandler::refreshSelectionList(db, plant, true);
    RequestHandler::refreshSelectionList(db, plant, false);
}

struct Variable {
    int nummer;
    const char* name;
    const char* einheit;
    int nk;
};

// The monthly figures the monthly tables and the online self-monitoring file fill.
constexpr Variable kVariablen[] = {
    {1, "TW-Tage", "d", 0},
    {2, "Tages-TW-Mittel", "m³/d", 0},
    {3, "TW-Tage mit Zulauf", "d", 0},
    {4, "Max. TW-Zufluss", "m³/h", 1},
    {5, "Max. Tages-TW-Zulauf", "m³/d", 0},
    {6, "Gesamtzulauf", "m³", 0},
    {7, "Monatsschmutzwasser", "m³", 0},
    {8, "TW-Zulauf Summe", "m³", 0},
    {9, "Fremdwasseranteil", "%", 1},
    {10, "Einwohnerwerte", "EW", 0},
    {11, "Auslastung", "%", 1},
    {12, "Ausbaugröße", "EW", 0},
    {13, "Nachtzufluss", "l/s", 1},
    {14, "Min. TW-Zulauf", "l/s", 1},
    {15, "Tag des Min. TW-Zulaufs", "", 0},
    {16, "Stufe BSB5", "", 0},
    {17, "Stufe CSB", "", 0},
    {18, "Stufe NH4-N", "", 0},
    {19, "Stufe Sauerstoffbedarf", "", 0},
    {20, "Stufe N-Ges", "", 0},
    {21, "Stufe P-Ges", "", 0},
    {22, "Stufe Nährstoffbelastung", "", 0},
    {23, "BSB5-Fracht Zulauf", "kg/d", 0},
    {24, "BSB5-Fracht Zul. Biologie", "kg/d", 0},
    {25, "BSB5-Fracht Ablauf", "kg/d", 1},
    {26, "Abbauleistung BSB5", "%", 1},
    {27, "CSB-Fracht Zulauf", "kg/d", 0},
    {28, "CSB-Fracht Zul. Biologie", "kg/d", 0},
    {29, "CSB-Fracht Ablauf", "kg/d", 0},
    {30, "Abbauleistung CSB", "%", 1},
    {31, "Pges-Fracht Zulauf", "kg/d", 1},
    {32, "Pges-Fracht Zul. Biologie", "kg/d", 1},
    {33, "Pges-Fracht Ablauf", "kg/d", 2},
    {34, "Abbauleistung Pges", "%", 1},
    {35, "Nges-Fracht Zulauf", "kg/d", 1},
    {36, "Nges-Fracht Zul. Biologie", "kg/d", 1},
    {37, "Nges-Fracht Ablauf", "kg/d", 1},
    {38, "Abbauleistung Nges", "%", 1},
    {39, "BSB5 Zulauf Anzahl", "", 0},
    {40, "BSB5 Zulauf Mittelwert", "mg/l", 0},
    {41, "BSB5 Zulauf Maximum", "mg/l", 0},
    {42, "BSB5 Ablauf Anzahl", "", 0},
    {43, "BSB5 Ablauf Mittelwert", "mg/l", 1},
    {44, "BSB5 Ablauf Maximum", "mg/l", 1},
    {45, "Zulauf am Tag des BSB5-Maximums", "m³/d", 0},
    {46, "CSB Zulauf Anzahl", "", 0},
    {47, "CSB Zulauf Mittelwert", "mg/l", 0},
    {48, "CSB Zulauf Maximum", "mg/l", 0},
    {49, "CSB Ablauf Anzahl", "", 0},
    {50, "CSB Ablauf Mittelwert", "mg/l", 0},
    {51, "CSB Ablauf Maximum", "mg/l", 0},
    {52, "Zulauf am Tag des CSB-Maximums", "m³/d", 0},
    {53, "Pges Zulauf Anzahl", "", 0},
    {54, "Pges Zulauf Mittelwert", "mg/l", 2},
    {55, "Pges Zulauf Maximum", "mg/l", 2},
    {56, "Pges Ablauf Anzahl", "", 0},
    {57, "Pges Ablauf Mittelwert", "mg/l", 2},
    {58, "Pges Ablauf Maximum", "mg/l", 2},
    {59, "Zulauf am Tag des Pges-Maximums", "m³/d", 0},
    {60, "NH4-N Zulauf Anzahl", "", 0},
    {61, "NH4-N Zulauf Mittelwert", "mg/l", 1},
    {62, "NH4-N Zulauf Maximum", "mg/l", 1},
    {63, "NH4-N Ablauf Anzahl", "", 0},
    {64, "NH4-N Ablauf Mittelwert", "mg/l", 2},
    {65, "NH4-N Ablauf Maximum", "mg/l", 2},
    {66, "Zulauf am Tag des NH4-N-Maximums", "m³/d", 0},
    {67, "Nges Zulauf Anzahl", "", 0},
    {68, "Nges Zulauf Mittelwert", "mg/l", 1},
    {69, "Nges Zulauf Maximum", "mg/l", 1},
    {70, "Nges Ablauf Anzahl", "", 0},
    {71, "Nges Ablauf Mittelwert", "mg/l", 1},
    {72, "Nges Ablauf Maximum", "mg/l", 1},
    {73, "Zulauf am Tag des Nges-Maximums", "m³/d", 0},
    {92, "Erfasste Tage", "d", 0},
};

// The variables' grid file: rows 1 … 100 of name, unit, index and decimals, tab-separated; row n
// holds variable n, the unused ones without a name, as the dialog's "initialise" leaves them.
QByteArray variablenDatei()
{
    std::array<const Variable*, 101> zeile{};
    for (const Variable& v : kVariablen)
        zeile[size_t(v.nummer)] = &v;
    QString out;
    for (int n = 1; n <= 100; ++n) {
        const Variable* v = zeile[size_t(n)];
        out += v ? QStringLiteral("%1\t%2\t%3\t%4\r\n")
                       .arg(QString::fromUtf8(v->name), QString::fromUtf8(v->einheit))
                       .arg(n)
                       .arg(v->nk)
                 : QStringLiteral("\t\t%1\t1\r\n").arg(n);
    }
    return cp1252::encode(out);
}

QByteArray ekvoZuordnung()
{
    EkvoKonfiguration k = ekvo::voreinstellung();
    // Inflow and outflow of BSB5, CSB, NH4-N, N-Ges, P-Ges: daily composite samples.
    const int zulauf[5] = {34, 37, 40, 152, 49};
    const int ablauf[5] = {36, 39, 42, 154, 51};
    for (int i = 0; i < 5; ++i) {
        k.zeile(1 + i).index2 = QString::number(zulauf[i]);
        k.zeile(13 + i).index1 = QString::number(ablauf[i]);
        k.zeile(13 + i).index2 = QString::number(ablauf[i]);
    }
    k.zeile(49).index1 = QStringLiteral("71"); // power consumption
    k.zeile(50).index1 = QStringLiteral("73"); // own generation
    k.zeile(53).index1 = QStringLiteral("76"); // digester gas
    k.zeile(61).index1 = QStringLiteral("83"); // lime
    k.zeile(62).index1 = QStringLiteral("80"); // precipitant
    k.zeile(74).index1 = QStringLiteral("93"); // dewatered sludge, m³
    k.zeile(74).index2 = QStringLiteral("95"); // … its dry mass, t
    k.zeile(74).index3 = QStringLiteral("94"); // … % TS
    k.zeile(74).wahl = QStringLiteral("2.0 Verbrennung");
    return ekvo::schreiben(k);
}

struct Bemerkung {
    int monateZurueck; // months before the current one
    const char* text;
};

constexpr Bemerkung kBemerkungen[] = {
    {2, "Jährliche Überprüfung der Probenahme durch das Labor ohne Beanstandung."},
    {4, "Rücklaufschlammpumpe 2 nach Lagerschaden getauscht; zwei Tage Betrieb mit einer Pumpe."},
    {5, "Starkregen am Monatsende: Regenüberlaufbecken angesprungen, Entlastung dem Wasserverband gemeldet."},
    {7, "Gebläse 1 gewartet, Belüfterplatten in Becken 2 gereinigt."},
};

// Remarks on past months of the current year: the first year of the logbook stays without, as at
// a plant that only began to write them, and the running month is still to be written.
void bemerkungenAnlegen(Storage& db, int plant, const QString& plantId, const QDate& today)
{
    for (const Bemerkung& b : kBemerkungen) {
        const QDate monat = QDate(today.year(), today.month(), 1).addMonths(-b.monateZurueck);
        if (monat.year() != today.year())
            continue;
        rtf::Dokument d = bemerkungen::ueberschrift(bemerkungen::monatsTitel(monat));
        rtf::Absatz absatz;
        absatz.laeufe.append(rtf::Lauf{QString::fromUtf8(b.text), rtf::Zeichenformat{}});
        d.absaetze.append(absatz);
        db.putFile(plant, RequestHandler::remarksFileName(monat, plantId), rtf::schreiben(d));
    }
}

// Comparisons of the plant's own measurements with the laboratory's in the first, complete year;
// the year being worked on starts without, as it does at a plant in January.
void aqsAnlegen(Storage& db, int plant, const QDate& today, const QDate& first)
{
    for (int jahr = first.year(); jahr < today.addDays(-1).year(); ++jahr) {
        aqs::Jahressatz s;
        int k = 0;
        for (int monat : {3, 6, 9, 11}) {
            const QDate tag(jahr, monat, 10);
            if (k >= aqs::kVergleiche)
                continue;
            s.datum[size_t(k)] = tag.toString(QStringLiteral("dd.MM.yyyy"));
            // Rows 1 … 12: own and laboratory value of BSB, CSB, NH4-N, NO3-N, NO2-N, P-Ges.
            const double eigen[6] = {4.2, 31.0 + k, 0.42 + 0.05 * k, 6.1, 0.12, 0.55};
            const double labor[6] = {4.0, 29.5 + k, 0.40 + 0.05 * k, 6.4, 0.11, 0.52};
            for (int i = 0; i < 6; ++i) {
                s.werte[size_t(k * 12 + 2 * i)] = eigen[i];
                s.werte[size_t(k * 12 + 2 * i + 1)] = labor[i];
            }
            ++k;
        }
        if (k > 0)
            db.putFile(plant, aqs::jahresdatei(jahr, false), s.toBytes());
    }
}

} // namespace

namespace {

// Three years of the water authority's inspections, four a year, each with the TOC of its COD
// sample. Last year holds one result of each kind the report tells apart: a BSB5 above its permit
// value met by the 4-of-5 rule, a P-ges missed by more than the rule allows, an NH4-N in February
// outside the months in which nitrogen counts.
void inspektionenAnlegen(Storage& db, int plant, const QDate& today)
{
    using namespace ueberwachung;
    const ChangeSource demo{QStringLiteral("demo"), QStringLiteral("Demo-Installation"), QStringLiteral("demo")};
    const int vorjahr = today.year() - 1;
    auto add = [&](const QDate& d, Parameter p, double v, Probenart k, double temp, const QString& bemerkung = {}) {
        if (d < today)
            db.putInspection(plant, Befund{0, d, p, v, k, temp, bemerkung}, demo);
    };
    struct Termin {
        int month, day;
        double temp;
    };
    const Termin termine[] = {{2, 10, 9.5}, {5, 12, 15.0}, {8, 11, 19.5}, {11, 10, 12.5}};
    int n = 0;
    for (int y = today.year() - 2; y <= today.year(); ++y)
        for (const auto& [month, day, temp] : termine) {
            const QDate d(y, month, day);
            const double w = (n++ * 37 % 10) / 10.0; // 0 … 0,9, the same on every start
            const double csb = 38.0 + 20.0 * w;
            add(d, Parameter::BSB5, 7.0 + 6.0 * w, Probenart::QualifizierteStichprobe, temp);
            add(d, Parameter::CSB, csb, Probenart::QualifizierteStichprobe, temp);
            add(d, Parameter::TOC, std::round(csb / 3.3 * 10.0) / 10.0, Probenart::QualifizierteStichprobe, temp);
            const bool ausserhalb = y == vorjahr && month == 2;
            add(d, Parameter::NH4N, ausserhalb ? 14.0 : 0.8 + 2.0 * w, Probenart::QualifizierteStichprobe, temp,
                ausserhalb ? QStringLiteral("Frost, Nitrifikation eingeschränkt") : QString());
            add(d, Parameter::NGes, 8.0 + 5.0 * w, Probenart::QualifizierteStichprobe, temp);
            add(d, Parameter::PGes, 0.5 + 0.6 * w, Probenart::QualifizierteStichprobe, temp);
        }
    add(QDate(vorjahr, 9, 15), Parameter::BSB5, 23.0, Probenart::QualifizierteStichprobe, 17.0,
        QStringLiteral("Schlammabtrieb nach Starkregen"));
    add(QDate(vorjahr, 6, 20), Parameter::PGes, 4.3, Probenart::Mischprobe2h, 18.0, QStringLiteral("Fällmittelpumpe ausgefallen"));
}

} // namespace

void installDemoSettings(Storage& db, int musterstadt, const QDate& today, const QDate& first)
{
    inspektionenAnlegen(db, musterstadt, today);
    db.putFile(kInstallation, QStringLiteral("TAROLOG_VARIABLE.VMR"), variablenDatei());
    auswahlenAnlegen(db, musterstadt);
    db.putFile(musterstadt, QString::fromLatin1(ekvo::kDatei), ekvoZuordnung());
    bemerkungenAnlegen(db, musterstadt, QStringLiteral("@_ANL%1").arg(musterstadt), today);
    aqsAnlegen(db, musterstadt, today, first);
}

} // namespace server
