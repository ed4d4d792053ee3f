// The report "Überwachungswerte": what its lines say for each verdict, the self-monitoring values
// per month, the summary, where its strings stand on A4 and the PDF it writes.
#include "model/roleindices.h"
#include "output/pagecheck.h"
#include "regulatory/ueberwachungsbericht.h"
#include "regulatory/ueberwachungsimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ueberwachung;

namespace {

// Builds the shared 2026 input, with permit values only for CSB (90), BSB5 (18) and NH4-N (10), so
// every other parameter has no section in the report.
BerichtEingaben eingaben()
{
    BerichtEingaben e;
    e.jahr = 2026;
    e.anlage = QStringLiteral("Kläranlage Musterstadt");
    e.grenzwerte.limit[int(Parameter::CSB)] = 90.0;
    e.grenzwerte.limit[int(Parameter::BSB5)] = 18.0;
    e.grenzwerte.limit[int(Parameter::NH4N)] = 10.0;
    // Each result gets an id one above the current count (1, 2, 3, …) in insertion order, is a 2-h
    // composite sample, has no temperature and has an empty remark.
    const auto add = [&](int y, int m, int d, Parameter p, double v) {
        e.ergebnisse.push_back({qint64(e.ergebnisse.size() + 1), QDate(y, m, d), p, v, Probenart::Mischprobe2h, std::nullopt, {}});
    };
    // BSB5: four met in 2025, one above in 2026 met by the rule; CSB: one miss; NH4-N: outside the months.
    add(2025, 2, 3, Parameter::BSB5, 12);
    add(2025, 5, 3, Parameter::BSB5, 14);
    add(2025, 8, 3, Parameter::BSB5, 15);
    add(2025, 11, 3, Parameter::BSB5, 16);
    // 20 is above the BSB5 value of 18, but the four 2025 results before it (12, 14, 15, 16) all
    // stay below 18, so the test expects "eingehalten nach 4-aus-5-Regel" for it.
    add(2026, 3, 9, Parameter::BSB5, 20);
    // 97 against a limit of 90 is 7 over, and 7 / 90 = 7.78 %, which the test expects printed as
    // "7,8 %".
    add(2026, 4, 14, Parameter::CSB, 97);
    add(2026, 6, 2, Parameter::CSB, 60);
    // A February value, which the test expects marked as outside the months for nitrogen and not
    // assessed.
    add(2026, 2, 2, Parameter::NH4N, 14);
    // The two January 2026 entries give the expected line "Januar: 2 (95 am 12.1.; 98 am 20.1.)".
    // The third entry's date falls in 2025, so it is left out of the count of 2.
    e.eigenwerte.push_back({Parameter::CSB, 39, 90, 95, QDate(2026, 1, 12)});
    e.eigenwerte.push_back({Parameter::CSB, 39, 90, 98, QDate(2026, 1, 20)});
    e.eigenwerte.push_back({Parameter::CSB, 39, 90, 93, QDate(2025, 1, 20)}); // another year
    return e;
}

// Joins each line's columns with '|' and the lines with '\n', so a test can look for a whole row,
// such as date|value|sample kind|verdict|excess, as one substring.
QString alles(const std::vector<Zeile>& zeilen)
{
    QStringList t;
    for (const Zeile& z : zeilen)
        t << z.spalten.join(QLatin1Char('|'));
    return t.join(QLatin1Char('\n'));
}

} // namespace

TEST(Ueberwachungsbericht, LinesNameEachVerdictWithTheResultsBehindIt)
{
    const QString t = alles(berichtZeilen(eingaben()));
    EXPECT_TRUE(t.contains(QStringLiteral("BSB5: Überwachungswert 18 mg/l"))) << t.toStdString();
    // A result that passes only by the rule leaves the last (excess) column empty, the same as a
    // plain pass.
    EXPECT_TRUE(t.contains(QStringLiteral("9.3.2026|20|2-h-Mischprobe|eingehalten nach 4-aus-5-Regel|"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("4-aus-5-Regel: 12 am 3.2.2025; 14 am 3.5.2025; 15 am 3.8.2025; 16 am 3.11.2025")));
    EXPECT_TRUE(t.contains(QStringLiteral("14.4.2026|97|2-h-Mischprobe|nicht eingehalten|7,8 %"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("2.6.2026|60|2-h-Mischprobe|eingehalten|")));
    EXPECT_TRUE(t.contains(QStringLiteral("2.2.2026|14|2-h-Mischprobe|nicht bewertet (außerhalb der Monate für Stickstoff)|")));
    // The 2025 results appear only inside the 4-aus-5 line under the 2026 value, never as rows of
    // their own.
    EXPECT_FALSE(t.contains(QStringLiteral("3.2.2025|12"))) << "earlier years only behind the rule";
    EXPECT_TRUE(t.contains(QStringLiteral("Januar: 2 (95 am 12.1.; 98 am 20.1.)")));
    // The four 2026 results are BSB5 20, CSB 97, CSB 60 and NH4-N 14. They split into one met
    // (60), one met by the rule (20), one missed (97) and one not assessed (14).
    EXPECT_TRUE(t.contains(QStringLiteral("Behördliche Ergebnisse: 4, davon eingehalten: 1, eingehalten nach 4-aus-5-Regel: 1, "
                                          "nicht eingehalten: 1, nicht bewertet: 1")));
    // Only 95 and 98 from 2026 are counted; 93 belongs to 2025.
    EXPECT_TRUE(t.contains(QStringLiteral("Werte der Eigenüberwachung über dem Überwachungswert: 2")));
    EXPECT_FALSE(t.contains(QStringLiteral("Pges"))) << "a parameter without permit value has no section";
}

TEST(Ueberwachungsbericht, EveryPageStaysOnTheSheetWithoutOverlaps)
{
    // Adds 120 CSB results, three days apart from 1 January, with values cycling through 50 … 99
    // and 200-character remarks, so rows wrap and fill pages.
    BerichtEingaben e = eingaben();
    // Enough results for several pages, with long remarks.
    for (int i = 0; i < 120; ++i)
        e.ergebnisse.push_back({1000 + i, QDate(2026, 1, 1).addDays(i * 3), Parameter::CSB, 50.0 + i % 50,
                                Probenart::QualifizierteStichprobe, std::nullopt, QString(200, QLatin1Char('x'))});
    const auto zeilen = berichtZeilen(e);
    // More than two pages, so that every page break is exercised at least twice.
    ASSERT_GT(seitenzahl(zeilen), 2);
    for (int seite = 1; seite <= seitenzahl(zeilen); ++seite) {
        // Draws each page through seiteZeichnen on an 800×1100 canvas; problems() then checks the
        // collected strings against the sheet size in millimetres, and an empty list is the pass.
        const auto texte = pagecheck::screenPage(800, 1100, kSeitenflaeche, 10,
                                                 [&](PageCanvas& c) { seiteZeichnen(c, e, zeilen, seite); });
        const QStringList p = pagecheck::problems(texte, kSeitenflaeche.widthMm, kSeitenflaeche.heightMm);
        EXPECT_TRUE(p.isEmpty()) << seite << ": " << p.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(Ueberwachungsbericht, PdfWrittenOrTheReasonReturned)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ueberwachung.pdf"));
    // An empty string means the PDF was written.
    EXPECT_EQ(pdfSchreiben(path, eingaben(), nullptr), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file starts with the "%PDF-" signature.
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    f.close();

    // A folder in the file's place: the reason comes back, nothing is reported as written.
    const QString blocked = dir.filePath(QStringLiteral("belegt"));
    // A directory already holds the target path, so writing the file there must fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("belegt")));
    // The call returns a non-empty reason, and the folder is still a folder afterwards.
    EXPECT_FALSE(pdfSchreiben(blocked, eingaben(), nullptr).isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(Ueberwachungsbericht, SelfMonitoringValuesFromAPeriodFile)
{
    RoleIndices roles;
    // Zeroes all roles, then points only the CSB effluent role at day-record index 39, the index
    // the records below fill.
    roles.fillAll(0);
    roles.mesAbl[RoleIndices::CSB - 1] = 39;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("STATDAT.ZZZ"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five days from 30.12.2025 to 3.1.2026, each with CSB 100, above the limit of 90. Only 1, 2
    // and 3 January fall in 2026.
    for (QDate d(2025, 12, 30); d <= QDate(2026, 1, 3); d = d.addDays(1)) {
        DayRecord r;
        r.setDate(d);
        r.setParam(39, 100.0);
        f.write(r.toBytes());
    }
    f.close();
    std::vector<Ueberschreitung> out;
    ASSERT_TRUE(eigenwerteLesen(path, 2026, roles, eingaben().grenzwerte, 5, out));
    EXPECT_EQ(out.size(), 3u) << "the days of 2026 only";
    // A path that does not exist returns false.
    EXPECT_FALSE(eigenwerteLesen(dir.filePath(QStringLiteral("fehlt.zzz")), 2026, roles, eingaben().grenzwerte, 5, out));
}

TEST(Ueberwachungsimport, LabFileTakenWholeOrNotAtAll)
{
    // The rows cover the following: a German date with a decimal comma and a Latin-1 ü in the
    // remark; an ISO date with the short sample kind "2h" and only four fields; a blank line that
    // is skipped; and a decimal point with an empty temperature.
    const QByteArray gut = "Datum;Parameter;Wert;Probenart;Temperatur;Bemerkung\r\n"
                           "12.03.2026;CSB;97,5;2-h-Mischprobe;11,5;Labor S\xFC" "d\r\n"
                           "2026-03-12;TOC;22;2h\r\n"
                           "\r\n"
                           "1.6.2026;NH4-N;3.2;qualifizierte Stichprobe;;\r\n";
    const Import i = importLesen(gut);
    ASSERT_TRUE(i.fehler.isEmpty()) << i.fehler.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(i.ergebnisse.size(), 3u);
    // Imported results carry id 0.
    EXPECT_EQ(i.ergebnisse[0], (Befund{0, QDate(2026, 3, 12), Parameter::CSB, 97.5, Probenart::Mischprobe2h, 11.5,
                                         QStringLiteral("Labor Süd")}));
    EXPECT_EQ(i.ergebnisse[1].parameter, Parameter::TOC);
    EXPECT_FALSE(i.ergebnisse[2].temperatur);

    // A UTF-8 byte-order mark with a UTF-8 ü, and no header row; the single line is still read,
    // with "QS" as a short sample kind.
    const Import utf8 = importLesen("\xEF\xBB\xBF" "12.03.2026;CSB;90;QS;;Labor S\xC3\xBC" "d\n");
    ASSERT_EQ(utf8.ergebnisse.size(), 1u);
    EXPECT_EQ(utf8.ergebnisse[0].bemerkung, QStringLiteral("Labor Süd"));

    const std::pair<QByteArray, const char*> schlecht[] = {
        {"31.02.2026;CSB;90;QS", "Zeile 2: Ungültiges Datum 31.02.2026."},
        {"12.03.2026;AFS;90;QS", "Zeile 2: Unbekannter Parameter AFS."},
        {"12.03.2026;CSB;-3;QS", "Zeile 2: Fehlerhafter Wert -3."},
        {"12.03.2026;CSB;nan;QS", "Zeile 2: Fehlerhafter Wert nan."},
        {"12.03.2026;CSB;90;Sammelprobe", "Zeile 2: Unbekannte Probenart Sammelprobe."},
        {"12.03.2026;CSB;90;QS;99", "Zeile 2: Fehlerhafte Temperatur 99."},
        {"12.03.2026;CSB", "Zeile 2: Erwartet Datum;Parameter;Wert;Probenart;Temperatur;Bemerkung."},
    };
    for (const auto& [zeile, meldung] : schlecht) {
        const Import s = importLesen("12.03.2026;BSB5;10;QS\r\n" + zeile);
        // One bad line discards the good one before it as well: the import yields no results and
        // exactly one message.
        EXPECT_TRUE(s.ergebnisse.empty()) << meldung;
        EXPECT_EQ(s.fehler, QStringList{QString::fromUtf8(meldung)});
    }
}
