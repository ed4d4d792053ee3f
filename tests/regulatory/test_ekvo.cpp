// The Hessian self-monitoring report: the mapping file byte layout and its checks, and the annual
// grid from a small year of day values against figures worked out by hand.
#include "output/excel.h"
#include "model/catalogue.h"
#include "support/scripted_prompt.h"
#include "regulatory/ekvo.h"
#include "regulatory/ekvobericht.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ParameterDef def(int index, const char* name, const char* unit)
{
    ParameterDef d;
    d.index = uint16_t(index);
    d.group = 1;
    d.name = QString::fromUtf8(name);
    d.unit = QString::fromUtf8(unit);
    d.precision = 6;
    d.decimals = 1;
    return d;
}

// The catalogue holds only parameters 0, 1, 10, 11, 12 and 20, so indices such as 99, 189 and 300
// count as not in the catalogue below.
ParameterCatalogue katalog()
{
    ParameterCatalogue c;
    const auto r = c.readXnamData(xnam::encodeFile({def(0, "", ""), def(1, "Wetter", "-"), def(10, "BSB Zul", "mg/l"),
                                                    def(11, "CSB Zul", "mg/l"), def(12, "NH4 Zul", "mg/l"),
                                                    def(20, "Strom", "kWh")}),
                                  nullptr, 30);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(QLatin1Char('|')).toStdString();
    return c;
}

// A year with every parameter missing; fill() sets a series.
EkvoJahr leeresJahr(int jahr)
{
    // werte is indexed by parameter number minus one (werte[9] holds parameter 10 below), with one
    // slot per day of the year. No day is dry and gelesen is set, so the year counts as read.
    EkvoJahr j;
    j.jahr = jahr;
    j.tage = QDate(jahr, 1, 1).daysInYear();
    j.werte = QVector<QVector<double>>(249, QVector<double>(j.tage, kMissing));
    j.trocken = QVector<bool>(j.tage, false);
    j.gelesen = true;
    return j;
}

// Looks up the first row whose column 0 equals the text; the marker string makes a missing row
// visible in the failure output.
QString zeileMit(const Grid& g, const QString& anfang, int spalte)
{
    for (int r = 0; r < g.rowCount(); ++r)
        if (g.cell(r, 0) == anfang)
            return g.cell(r, spalte);
    return QStringLiteral("<keine Zeile>");
}

} // namespace

TEST(Ekvo, MappingFileLayout)
{
    EkvoKonfiguration k = ekvo::voreinstellung();
    EXPECT_EQ(k.zeile(1).index1, QStringLiteral("0"));
    k.zeile(2).index1 = QStringLiteral("11");
    k.zeile(71).wahl = QStringLiteral("3.0 Landwirtschaft");
    // 300 characters do not fit a one-byte length, so the writer must use the 0x0C form.
    k.zeile(10).label = QString(300, QLatin1Char('x')); // long label: 0x0C with a 4-byte length
    const QByteArray b = ekvo::schreiben(k);
    ASSERT_GT(b.size(), 10);
    EXPECT_EQ(b.left(7), QByteArray("\x0E\x06\x04" "BSB5", 7));
    EXPECT_EQ(b.back(), '\0');
    // Line 25 … 48 do not exist: "$n" in each of the five groups; line 10's label is long.
    // Fields the dialog has: 4 in lines 1 … 24, 2 in 49 … 54, 3 in 61 … 65, 5 in 71 … 82 = 183 of 500.
    EXPECT_EQ(b.count(QByteArray("\x06\x02$n", 4)), 500 - 183);
    // 300 is 0x012C, written after the 0x0C marker as four little-endian bytes 2C 01 00 00.
    EXPECT_TRUE(b.contains(QByteArray("\x0C\x2C\x01\x00\x00", 5)));

    EkvoKonfiguration back = ekvo::voreinstellung();
    ASSERT_TRUE(ekvo::lesen(b, back));
    EXPECT_EQ(back.zeile(2).index1, QStringLiteral("11"));
    EXPECT_EQ(back.zeile(71).wahl, QStringLiteral("3.0 Landwirtschaft"));
    EXPECT_EQ(back.zeile(10).label.size(), 300);
    EXPECT_EQ(back.zeile(49).index3, QStringLiteral("0")); // "$n" of an index field reads as "0"
    // Reading and writing again reproduces the file byte for byte.
    EXPECT_EQ(ekvo::schreiben(back), b);

    // Broken files leave the mapping as it was.
    for (const QByteArray& kaputt : {b.left(b.size() - 1), b.left(200), QByteArray("\x0E\x07", 2), QByteArray()}) {
        // Each broken case starts from fresh presets, so only what lesen itself changed could show
        // up.
        EkvoKonfiguration x = ekvo::voreinstellung();
        EXPECT_FALSE(ekvo::lesen(kaputt, x));
        EXPECT_EQ(x.zeile(2).index1, QStringLiteral("0"));
    }
}

TEST(Ekvo, SaveChecks)
{
    const ParameterCatalogue cat = katalog();
    struct Case {
        int line;
        const char* index;
        bool aufNull;
        const char* meldung;
        const char* danach;
    };
    const Case cases[] = {
        {3, "185", false, "Indizes 181..189 sind reserviert !", "185"},
        {3, "181", false, "Indizes 181..189 sind reserviert !", "181"},
        {3, "189", true, nullptr, "0"}, // not in the catalogue: set to 0 before the reserved check
        {3, "12", false, nullptr, "12"},
        {50, "99", true, nullptr, "0"},   // not in the catalogue: set to 0
        {50, "99", false, nullptr, "99"},
        {72, "abc", true, nullptr, "abc"},
    };
    for (const Case& c : cases) {
        EkvoKonfiguration k = ekvo::voreinstellung();
        k.zeile(c.line).index1 = QString::fromLatin1(c.index);
        const auto m = ekvo::speichernPruefen(k, cat, c.aufNull);
        EXPECT_EQ(m.value_or(QString()), c.meldung ? QString::fromUtf8(c.meldung) : QString()) << c.index;
        EXPECT_EQ(k.zeile(c.line).index1, QString::fromLatin1(c.danach)) << c.index;
    }
    EkvoKonfiguration k = ekvo::voreinstellung();
    k.zeile(5).index1 = QStringLiteral("99");
    k.zeile(50).index1 = QStringLiteral("20");
    k.zeile(75).index1 = QStringLiteral("300");
    EXPECT_EQ(ekvo::fehlendeIndizes(k, cat),
              (QStringList{QStringLiteral("Zulauf / Ablauf , Index : 99"), QStringLiteral("Abfäl. / Behandl. , Index : 300")}));
}

TEST(Ekvo, AnnualGridByHand)
{
    const ParameterCatalogue cat = katalog();
    // 2023 has 365 days and 2024 has 366, so every total is checked for both lengths.
    for (const int jahr : {2023, 2024}) {
        EkvoJahr j = leeresJahr(jahr);
        const int D = j.tage;
        // BSB inflow (10): the values 1 … 10 on the first ten days.
        for (int d = 0; d < 10; ++d)
            j.werte[9][d] = d + 1;
        // Zulauf1 (30) 10 l/s, FraZul1 (31) 6 kg/d, FraAbl1 (32) 2 kg/d every day; Zulauf3 (33) 1000 m³/d on
        // dry days and 3000 on wet ones; electricity (20) 1.5 per day.
        for (int d = 0; d < D; ++d) {
            // Even days are dry, so (D+1)/2 days are dry and D/2 wet: 183 and 182 in 2023.
            j.trocken[d] = d % 2 == 0;
            j.werte[29][d] = 10.0;
            j.werte[30][d] = 6.0;
            j.werte[31][d] = 2.0;
            j.werte[32][d] = j.trocken[d] ? 1000.0 : 3000.0;
            j.werte[19][d] = 1.5;
            // werte[33] is parameter 34, the second inflow role in rollen.zulauf below.
            j.werte[33][d] = d == 100 ? 55.4 : 20.0; // Zulauf2
        }
        // One day at twice the usual load: the mean barely moves, so the maximum comes out at
        // twice the mean.
        j.werte[30][5] = 12.0; // EW max 200

        EkvoEingaben e;
        e.jahr = jahr;
        e.anlage = QStringLiteral("Musterstadt");
        e.qmaxText = QStringLiteral("33");
        e.einwohnerText = QStringLiteral("0");
        e.rollen.zulauf = {30, 34, 33};
        e.rollen.fraZul[0] = 31;
        e.rollen.fraAbl[0] = 32;
        e.katalog = &cat;
        e.klassen = 4;
        e.grenze = 90;
        e.konfig = ekvo::voreinstellung();
        e.konfig->zeile(1).index1 = QStringLiteral("10");
        // Row 24 therefore shows the unit but no count, and "0" in column 7.
        e.konfig->zeile(2).index2 = QStringLiteral("11"); // only the 24 h columns, unit from index 2
        e.konfig->zeile(49).index1 = QStringLiteral("20");
        const Grid g = ekvo::berichtFuellen(e, j);

        EXPECT_EQ(g.cell(1, 0), QStringLiteral("Berichtsjahr %1").arg(jahr));
        EXPECT_EQ(g.cell(8, 2), QStringLiteral("33"));
        EXPECT_EQ(g.cell(8, 3), QString());          // "0" is no design size
        // The largest Zulauf2 value, 55.4, rounds to "55".
        EXPECT_EQ(g.cell(9, 2), QStringLiteral("55")); // 55.4 l/s
        EXPECT_EQ(g.cell(9, 3), QStringLiteral("100 (Mit.)")) << g.cell(9, 3).toStdString();
        EXPECT_EQ(g.cell(9, 4), QStringLiteral("200 (Max.)"));
        const int trocken = (D + 1) / 2, nass = D / 2;
        // For 2023: 183 × 1000 + 182 × 3000 = 729000.
        EXPECT_EQ(g.cell(13, 2), QString::number(trocken * 1000 + nass * 3000));
        // 365000 for 2023 and 366000 for 2024.
        EXPECT_EQ(g.cell(14, 3), QString::number(1000 * D));
        // Zulauf1 at 10 l/s is 864 m³ per day: 864 × 365 = 315360 and 864 × 366 = 316224.
        EXPECT_EQ(g.cell(15, 3), jahr == 2023 ? QStringLiteral("315360") : QStringLiteral("316224"));

        // Section 5.1 has exactly the two mapped lines, directly after its headings.
        EXPECT_EQ(g.cell(20, 0), QStringLiteral("5.1 Zulauf Anlage"));
        EXPECT_EQ(g.cell(23, 0), QStringLiteral("BSB5"));
        const QStringList bsb = {g.cell(23, 1), g.cell(23, 2), g.cell(23, 3), g.cell(23, 4), g.cell(23, 5), g.cell(23, 6)};
        // Count 10 and mean 5.5 of the values 1 … 10, then the mean again with two decimals and
        // one further statistic.
        EXPECT_EQ(bsb, (QStringList{"mg/l", "DIN", "10", "5,5", "5,50", "9,25"}));
        EXPECT_EQ(g.cell(23, 7), QString());
        EXPECT_EQ(g.cell(24, 0), QStringLiteral("CSB"));
        EXPECT_EQ(g.cell(24, 1), QStringLiteral("mg/l"));
        EXPECT_EQ(g.cell(24, 3), QString());
        EXPECT_EQ(g.cell(24, 7), QStringLiteral("0"));
        EXPECT_EQ(g.cell(25, 0), QString());
        EXPECT_EQ(g.cell(26, 0), QStringLiteral("5.2 Ablauf Anlage"));

        // Annual load from FraAbl1: D × 2 kg/d (the last "BSB5" row is the one in 5.3).
        QString last;
        for (int r = 0; r < g.rowCount(); ++r)
            if (g.cell(r, 0) == QLatin1String("BSB5") && g.cell(r, 1) == QLatin1String("kg/a"))
                last = g.cell(r, 2);
        // 730 for 2023 and 732 for 2024.
        EXPECT_EQ(last, QString::number(2 * D));
        // 1.5 × 365 = 547.5 gives "547,5"; 1.5 × 366 = 549 gives "549,0".
        EXPECT_EQ(zeileMit(g, QStringLiteral("Stromverbrauch incl. Heizung"), 2),
                  QStringLiteral("%1").arg(QString::number(1.5 * D, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))));
    }
}

TEST(Ekvo, GridWithoutMappingAndReadingTheYear)
{
    QTemporaryDir dir;
    ScriptedPrompt p;
    // A period file of three days of January, the third with a wrong date.
    QByteArray bytes;
    // 4 January stands where 3 January is expected, so reading stops after two days with the
    // wrong-date message.
    for (const QDate& d : {QDate(2024, 1, 1), QDate(2024, 1, 2), QDate(2024, 1, 4)}) {
        DayRecord r;
        r.clear();
        r.setDate(d);
        r.setParam(1, d.day() == 1 ? 1.0 : 4.0);
        // Parameter 10 is day × 2, hence 2.0 and 4.0 in werte[9].
        r.setParam(10, d.day() * 2.0);
        bytes += r.toBytes();
    }
    const QString path = dir.filePath(QStringLiteral("STATDAT.ZZZ"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const EkvoJahr j = ekvo::jahrLesen(path, 2024, p);
    EXPECT_EQ(p.messages, QStringList{QStringLiteral("Falsches Datum in Statistikdatei !")});
    EXPECT_EQ(j.tage, 2);
    EXPECT_EQ(j.twTage, 1);
    EXPECT_EQ(j.werte[9], (QVector<double>{2.0, 4.0}));

    ScriptedPrompt q;
    // A missing file yields a year that is not read, and a message that starts with the file kind.
    EXPECT_FALSE(ekvo::jahrLesen(dir.filePath(QStringLiteral("FEHLT.ZZZ")), 2024, q).gelesen);
    EXPECT_TRUE(q.messages.value(0).startsWith(QStringLiteral("Statistikdatei "))) << q.messages.value(0).toStdString();

    EkvoEingaben e;
    e.jahr = 2024;
    // No mapping and no catalogue: the grid still has its 100 rows.
    const Grid g = ekvo::berichtFuellen(e, j);
    EXPECT_EQ(g.rowCount(), 100);
    EXPECT_EQ(g.cell(23, 0), QString()); // no mapping: the analysis sections stay empty
}

TEST(Ekvo, LibreOfficeOpensTheSpreadsheet)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Skipped rather than failed where LibreOffice is not on the path.
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) ist nicht installiert";
    QTemporaryDir dir;
    EkvoEingaben e;
    e.jahr = 2024;
    e.anlage = QStringLiteral("Kläranlage Süd");
    e.konfig = ekvo::voreinstellung();
    e.konfig->zeile(1).index1 = QStringLiteral("10");
    EkvoJahr j = leeresJahr(2024);
    j.werte[9][0] = 12.5;
    const Grid g = ekvo::berichtFuellen(e, j);
    ScriptedPrompt p;
    const QString xls = dir.filePath(ekvo::xlsName(2024));
    ASSERT_TRUE(Grid_nach_XLS(g, xls, p));
    QProcess lo;
    // A profile in the temporary directory keeps the conversion off the user's own profile; the
    // CSV lands in the same directory under the sheet's base name.
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://%1/profil").arg(dir.path()), "--headless",
                       "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76", "--outdir", dir.path(), xls});
    // Allows up to three minutes for a headless start and conversion.
    ASSERT_TRUE(lo.waitForFinished(180000));
    QFile csv(dir.filePath(QStringLiteral("EKVO_2024.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << lo.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Abwasserbehandlungsanlage : Kläranlage Süd"))) << text.toStdString();
    // The single day of 12.5 gives count 1 and value 12.5 in the BSB5 row of the converted sheet.
    EXPECT_TRUE(text.contains(QStringLiteral("BSB5;;DIN;1;12.5"))) << text.toStdString();
}
