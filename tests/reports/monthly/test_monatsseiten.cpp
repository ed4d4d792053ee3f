// The monthly report's pages and tables: cell centring, aliases, the selection and its pages,
// the overview drawn into a PDF and read back with pdftotext (headline figures, the measurement
// block's columns, the "   --- " of an unconfigured role, the additional parameters), the
// detail pages' paging with a full catalogue, and the figures of the monthly tables.
#include "monat_fixture.h"

#include "calc/InterneVariablen.h"
#include "model/catalogue.h"
#include "output/pagecheck.h"
#include "output/pagewriter.h"
#include "output/pdfoutput.h"
#include "output/pdftext.h"
#include "reports/monthly/monatsseiten.h"
#include "reports/monthly/monatstabelle.h"
#include "calc/monatsvariablen.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

using namespace monat_fixture;

namespace {

// The printable area lies centred on the A4 sheet: L mm from its left edge.
constexpr double L = (297.0 - 284.0) / 2.0;

// A catalogue of parameters 1 … count, group g = 1 + (index − 1) / 50, every summary row on.
ParameterCatalogue katalog(const QString& dir, int count)
{
    QList<ParameterDef> defs;
    QList<GroupDef> groups;
    for (int i = 1; i <= count; ++i) {
        ParameterDef d;
        d.index = uint16_t(i);
        d.group = uint16_t(1 + (i - 1) / 50);
        d.name = QStringLiteral("P%1").arg(i);
        d.unit = QStringLiteral("mg/l");
        d.headA = QStringLiteral("Kopf%1").arg(i);
        d.decimals = 1;
        d.summaryRows = 0x3f;
        defs.append(d);
    }
    for (int g = 1; g <= 1 + (count - 1) / 50; ++g)
        groups.append({g, QStringLiteral("Gruppe %1").arg(g), {}});
    EXPECT_TRUE(writeCatalogueFiles(dir, defs, groups));
    ParameterCatalogue c;
    EXPECT_EQ(c.readXnam(QDir(dir).filePath(QStringLiteral("XNAM32.VMR")), nullptr, 30).status, CatalogueStatus::Loaded);
    c.readXgrup(QDir(dir).filePath(QStringLiteral("XGRUP.VMR")));
    return c;
}

const pdftext::Word* rechtsVon(const pdftext::Document& doc, const pdftext::Word* w, int n = 1)
{
    const pdftext::Word* cur = w;
    for (int k = 0; k < n && cur; ++k) {
        const pdftext::Word* best = nullptr;
        for (const auto& o : doc.words)
            if (o.page == cur->page && std::abs(o.yMax - cur->yMax) < 0.5 && o.xMin > cur->xMax + 0.01 &&
                (!best || o.xMin < best->xMin))
                best = &o;
        cur = best;
    }
    return cur;
}

bool havePdftotext() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

} // namespace

TEST(MonatsSeiten, CentringAliasesAndPageCounts)
{
    const struct {
        const char* in;
        int n;
        bool front;
        const char* out;
    } centre[] = {
        {"4,7", 9, false, "   4,7   "},   {"250,0", 9, false, "  250,0  "}, {"31", 9, false, "   31    "},
        {"31", 9, true, "    31   "},     {"  12  ", 8, false, "   12   "},  {"   ", 8, false, "   -    "},
        {"", 9, false, ""},               {"1234567890", 9, false, "123456789"}, {"12345678", 8, true, "12345678"},
    };
    for (const auto& c : centre)
        EXPECT_EQ(zentrieren(QString::fromLatin1(c.in), c.n, c.front), QString::fromLatin1(c.out)) << c.in;

    const QStringList drei{QStringLiteral("klar"), QStringLiteral("trüb"), QStringLiteral("schwarz")};
    const struct {
        double v;
        QString out;
    } alias[] = {{0.0, QStringLiteral("klar")}, {2.6, QStringLiteral("schwarz")}, {7.0, QStringLiteral("schwarz")},
                 {1.99, QStringLiteral("trüb")}, {-1.0, QString()}};
    for (const auto& a : alias)
        EXPECT_EQ(aliasText(drei, a.v), a.out) << a.v;
    EXPECT_EQ(aliasText({}, 1.0), QString());

    const struct {
        int n, spalten, seiten;
    } pages[] = {{23, 10, 3}, {27, 13, 3}, {26, 13, 2}, {0, 10, 0}, {1, 13, 1}, {5, 0, 0}};
    for (const auto& p : pages)
        EXPECT_EQ(seitenAnzahl(p.n, p.spalten), p.seiten) << p.n << "/" << p.spalten;
}

TEST(MonatsSeiten, SelectionSkipsExcludedGroupsAndUnmarkedParameters)
{
    QTemporaryDir dir;
    const ParameterCatalogue c = katalog(dir.path(), 120);
    std::array<uint8_t, 254> marks{};
    marks.fill(1);
    marks[0] = 0;
    marks[7] = 0;
    QStringList log;
    const QList<int> s = berichtsAuswahl(c, marks, 2, 0, &log);
    EXPECT_EQ(s.size(), 120 - 1 - 50); // parameter 7 unmarked, group 2 (51 … 100) excluded
    EXPECT_FALSE(s.contains(7));
    EXPECT_FALSE(s.contains(51));
    EXPECT_TRUE(s.contains(101));
    EXPECT_EQ(log.size(), 50);
    EXPECT_EQ(log.first(), QStringLiteral("Unsichtbare Gruppe 2"));
    EXPECT_EQ(berichtsAuswahl(c, marks, 0, 0).size(), 119);
}

class UebersichtPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!havePdftotext())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        f.rollen.mesAbl[RoleIndices::NO3N - 1] = 0; // not configured: "   --- " cells
        for (int d = 1; d <= 31; ++d)
            f.tag(d).setParam(ZulBsb, 250.0);
        f.tag(4).setParam(AblBsb, 5.0);
        for (int d : {3, 4, 5, 10, 11, 12, 17})
            f.trocken(d, 20.0 + d, 3000.0);
        f.schreiben();
        nachtUndJa(prompt);
        a = Monat_Auswerten(f.eingaben(), prompt);
        ASSERT_TRUE(a.beendet) << prompt.log.join('|').toStdString();
        s.auswertung = &a;
        s.month = f.month;
        s.year = f.year;
        s.rollen = f.rollen;
        s.klaerwerk = QStringLiteral("Musterstadt");
        s.abgabenummer = QStringLiteral("12 345");
        s.log = &log;
    }
    pdftext::Document pdf(const MonatsFormat& fmt = {})
    {
        const QString path = f.dir.filePath(QStringLiteral("m.pdf"));
        EXPECT_EQ(monatsberichtPdf(path, s, fmt, false), QString());
        return pdftext::read(path);
    }

    MonatFixture f;
    ScriptedPrompt prompt;
    MonatsAuswertung a;
    MonatsSeiten s;
    QStringList log;
};

TEST_F(UebersichtPdf, HeadlineFiguresAndMeasurementColumns)
{
    s.zusatzparameter = {QStringLiteral("10=BSB Zulauf   "), QStringLiteral("20=BSB Ablauf;4")};
    const pdftext::Document doc = pdf();
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(doc.pages.size(), 1u); // no parameters selected: the overview alone

    // "TW-Tage :" ends at 65 mm, its value starts at 70 mm.
    const auto* tw = doc.find(QStringLiteral("TW-Tage"));
    ASSERT_NE(tw, nullptr);
    const auto* wert = rechtsVon(doc, tw, 2);
    ASSERT_NE(wert, nullptr);
    EXPECT_EQ(wert->text, QStringLiteral("7"));
    EXPECT_NEAR(wert->xMin, L + 70.0, 0.6);

    // An additional parameter without a type prints the maximum under "(Max.)".
    const auto* zusatz = doc.find(QStringLiteral("(Max.)"));
    ASSERT_NE(zusatz, nullptr);
    EXPECT_NEAR(rechtsVon(doc, zusatz)->xMax, L + 65.0, 0.6); // the ":" ends at 65 mm
    EXPECT_EQ(rechtsVon(doc, zusatz, 2)->text, QStringLiteral("250,00"));
    EXPECT_NE(doc.find(QStringLiteral("(Mit.)")), nullptr);

    // Unconfigured NO3-N: three "   --- " cells, each ending one blank before its column edge
    // (168, 186, 204 mm).
    const auto* no3 = doc.find(QStringLiteral("NO3-N"));
    ASSERT_NE(no3, nullptr);
    for (int k = 1; k <= 3; ++k) {
        const auto* cell = rechtsVon(doc, no3, 2 + k); // "Ablauf", ":", then the cells
        ASSERT_NE(cell, nullptr) << k;
        EXPECT_EQ(cell->text, QStringLiteral("---")) << k;
        const double edge = L + (1500 + k * 180) / 10.0;
        EXPECT_LT(cell->xMax, edge - 0.3) << k;
        EXPECT_GT(cell->xMax, edge - 1.5) << k;
    }

    // The mean column (edge 186 mm): "250,0" and "5,0" are centred in nine characters, so their
    // centres line up while their right ends differ by one blank.
    const auto* zul = doc.find(QStringLiteral("BSB"));
    ASSERT_NE(zul, nullptr);
    const pdftext::Word* m250 = nullptr;
    const pdftext::Word* m5 = nullptr;
    for (const auto& w : doc.words) {
        if (w.text == QStringLiteral("250,0") && w.xMax > L + 170 && w.xMax < L + 186)
            m250 = &w;
        if (w.text == QStringLiteral("5,0") && w.xMax > L + 170 && w.xMax < L + 186)
            m5 = &w;
    }
    ASSERT_NE(m250, nullptr);
    ASSERT_NE(m5, nullptr);
    EXPECT_NEAR((m250->xMin + m250->xMax) / 2, (m5->xMin + m5->xMax) / 2, 1.0);
    EXPECT_GT(m250->xMax - m5->xMax, 0.4);
    EXPECT_LT(m250->xMax - m5->xMax, 1.3);
    EXPECT_TRUE(log.isEmpty()) << log.join('|').toStdString();
}

TEST_F(UebersichtPdf, SwitchesOffUnconfiguredInflowAndBadAdditionalEntry)
{
    s.optionen.anzeigen.fill(false);
    s.optionen.anzeigen[0] = true;  // "TW-Tage :" only
    s.optionen.anzeigen[3] = true;  // "Gesamtzulauf :"
    s.rollen.zulauf[RoleIndices::ZulaufGesamt - 1] = 0;
    s.zusatzparameter = {QStringLiteral("kein Eintrag"), QStringLiteral("10=BSB Zulauf;1")};
    const pdftext::Document doc = pdf();
    ASSERT_TRUE(doc.ok);
    const QStringList t = doc.texts();
    EXPECT_TRUE(t.contains(QStringLiteral("TW-Tage")));
    EXPECT_FALSE(t.contains(QStringLiteral("Tages-TW-Mittel")));
    EXPECT_FALSE(t.contains(QStringLiteral("Einwohnerwerte")));
    const auto* g = doc.find(QStringLiteral("Gesamtzulauf"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rechtsVon(doc, g, 2)->text, QStringLiteral("Nicht"));
    EXPECT_FALSE(t.contains(QStringLiteral("(hochgerechnet")));
    // The broken entry ends the list with the log line; the table follows as always.
    EXPECT_EQ(log, QStringList{QStringLiteral("Fehler bei Berechnung mit Zusatzparametern !")});
    EXPECT_FALSE(t.contains(QStringLiteral("(Max.)")));
    EXPECT_TRUE(t.contains(QStringLiteral("Gesamtbedarfsstufen")));
}

TEST_F(UebersichtPdf, DetailPagesOfAFullCatalogue)
{
    const ParameterCatalogue c = katalog(f.dir.path(), 249);
    s.katalog = &c;
    for (int i = 1; i <= 249; ++i)
        s.auswahl.append(i);
    MonatsFormat fmt;
    fmt.druckspalten = 13;
    const pdftext::Document doc = pdf(fmt);
    ASSERT_TRUE(doc.ok);
    const int q = seitenAnzahl(249, 13);
    ASSERT_EQ(int(doc.pages.size()), 1 + q);
    // The last page holds the columns 235 … 249 that exist: "Kopf249", not "Kopf234".
    EXPECT_NE(doc.find(QStringLiteral("Kopf249"), 1 + q), nullptr);
    EXPECT_EQ(doc.find(QStringLiteral("Kopf234"), 1 + q), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("Kopf14"), 3), nullptr);
    // Every day row: "31.1" on each detail page, ending at the date column (24 mm).
    for (int p = 2; p <= 1 + q; ++p) {
        const auto* d31 = doc.find(QStringLiteral("31.1"), p);
        ASSERT_NE(d31, nullptr) << p;
        EXPECT_NEAR(d31->xMax, L + 24.0, 0.6) << p;
    }
    // A parameter without values: "----" cells and " ------ " statistics, including the count.
    const QStringList last = doc.texts(1 + q);
    EXPECT_TRUE(last.contains(QStringLiteral("----")));
    EXPECT_TRUE(last.contains(QStringLiteral("------")));

    // Drawing beyond the selection draws nothing and says so.
    QImage img(100, 100, QImage::Format_RGB32);
    QPainter p(&img);
    PageCanvas canvas(p, QRectF(0, 0, 100, 100), kFallbackPaper);
    EXPECT_FALSE(Details_2(canvas, false, s, 250, 262, DetailModus::Einzelwerte, 1, 1));
}

TEST(Monatstabelle, FiguresIntoVariablesAndMonthColumns)
{
    MonatFixture f;
    for (int d : {3, 4, 5})
        f.trocken(d, 20.0, 3000.0);
    f.tag(4).setParam(AblBsb, 8.0);
    f.schreiben();
    ScriptedPrompt prompt;
    nachtUndJa(prompt);
    const MonatsAuswertung a = Monat_Auswerten(f.eingaben(Fenster::Monatstabellen), prompt);
    ASSERT_TRUE(a.beendet);

    InterneVariablen v;
    v[74].value = 123.0; // settleable solids: role not configured, the value stays
    v[1].name = QStringLiteral("TW-Tage");
    v[1].decimals = 0;
    v[44].name = QStringLiteral("BSB[max]");
    v[44].decimals = 1;
    Monatsvariablen_schreiben(a, f.rollen, 30000.0, v);
    EXPECT_EQ(v[1].value, 3.0);
    EXPECT_EQ(v[12].value, 30000.0);
    EXPECT_EQ(v[42].value, 1.0); // outflow BSB: one value
    EXPECT_EQ(v[44].value, 8.0);
    EXPECT_EQ(v[74].value, 123.0);
    EXPECT_EQ(v[92].value, 31.0);

    VariablenGrid defs; // no indices: row r shows variable r
    Monatstabelle t;
    QStringList log;
    t.eintragen(1, v, defs, &log);
    t.eintragen(2, v, defs, nullptr);
    EXPECT_EQ(t.zellen[0][2], QStringLiteral("Januar"));
    EXPECT_EQ(t.zellen[1][2], QStringLiteral("3"));
    EXPECT_EQ(t.zellen[1][3], QStringLiteral("3"));
    EXPECT_EQ(t.zellen[44][1], QStringLiteral("BSB max "));
    EXPECT_EQ(t.zellen[44][2], QStringLiteral("8,0"));
    EXPECT_TRUE(t.zellen[12][2].isEmpty()); // a variable without a name is not shown
    EXPECT_EQ(log, (QStringList{QStringLiteral("TW-Tage : 3"), QStringLiteral("BSB[max] : 8,0")}));

    // The online self-monitoring file takes the same figures from the stored result: after the
    // trip through the stored record every variable the tables window wrote is the same.
    const auto gespeichert = MonthResult::fromBytes(a.ergebnis.toBytes());
    ASSERT_TRUE(gespeichert);
    const MonatsVariablen online = monatsVariablen(*gespeichert, f.rollen, 30000.0);
    ASSERT_TRUE(online[44] && online[92]);
    for (int n = 1; n <= InterneVariablen::kAnzahl; ++n)
        EXPECT_EQ(v[n].value, online[n] ? *online[n] : (n == 74 ? 123.0 : InterneVariable{}.value)) << n;
}

TEST_F(UebersichtPdf, FailedEvaluationPrintsNoFiguresOnTheOverview)
{
    // The window shows no overview for such a month; the printed page must not make one of zeros.
    a.fehler = true;
    const ParameterCatalogue c = katalog(f.dir.path(), 3);
    s.katalog = &c;
    s.auswahl = {1, 2, 3};
    const pdftext::Document doc = pdf();
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(doc.pages.size(), 2u);
    const QString ueb = doc.texts(1).join(QLatin1Char(' '));
    EXPECT_TRUE(ueb.contains(QStringLiteral("Die Auswertung des Monats ist fehlgeschlagen"))) << ueb.toStdString();
    for (const char* figure : {"Einwohnerwerte", "TW-Tage", "Gesamtbedarfsstufen", "Auslastung"})
        EXPECT_FALSE(ueb.contains(QString::fromUtf8(figure))) << figure;
    EXPECT_TRUE(doc.texts(2).contains(QStringLiteral("Minimum"))) << "the day values still print";
}

TEST_F(UebersichtPdf, PrintedPagesKeepEveryTextOnTheSheetAndApart)
{
    const ParameterCatalogue c = katalog(f.dir.path(), 30);
    s.katalog = &c;
    for (int i = 1; i <= 30; ++i)
        s.auswahl.append(i);
    s.zusatzparameter = {QStringLiteral("10=BSB Zulauf   "), QStringLiteral("20=BSB Ablauf;4")};
    const MonatsFormat fmt;
    const int seiten = gedruckteSeiten(s, fmt, false);
    ASSERT_EQ(seiten, 1 + seitenAnzahl(30, fmt.druckspalten));
    PdfJob job;
    job.path = f.dir.filePath(QStringLiteral("seiten.pdf"));
    job.fontSize = fmt.druckgroesse;
    QList<QStringList> fehler;
    ASSERT_EQ(writePdf(job, 1, seiten,
                       [&](PageCanvas& canvas, int page) {
                           gedruckteSeiteZeichnen(canvas, page, s, fmt, false);
                           EXPECT_GT(canvas.drawnTexts().size(), 30u) << page;
                           fehler.append(pagecheck::problems(canvas.drawnTexts(), canvas.paper().widthMm,
                                                             canvas.paper().heightMm));
                       }),
              QString());
    for (int p = 0; p < fehler.size(); ++p)
        EXPECT_TRUE(fehler[p].isEmpty()) << "page " << p + 1 << "\n" << fehler[p].join(QLatin1Char('\n')).toStdString();
}

TEST_F(UebersichtPdf, EmptyMonthAndPlantWithoutRolesDrawWhatThereIs)
{
    const MonatsAuswertung leer; // a month without any value
    const ParameterCatalogue c = katalog(f.dir.path(), 3);
    s.auswertung = &leer;
    s.rollen.fillAll(0);
    s.katalog = &c;
    s.auswahl = {1, 2, 3};
    const pdftext::Document doc = pdf();
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(doc.pages.size(), 2u);
    const QStringList ueb = doc.texts(1);
    EXPECT_TRUE(ueb.contains(QStringLiteral("Gesamtbedarfsstufen")));
    // Every measurement cell: rows 1 … 4 and 9 … 12 three each, rows 6 … 8 four (with the stage);
    // the stage cells of the N-Ges and P-Ges outflow rows stay blank.
    EXPECT_EQ(ueb.count(QStringLiteral("---")), 4 * 3 + 3 * 4 + 4 * 3);
    const auto* g = doc.find(QStringLiteral("Gesamtzulauf"), 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rechtsVon(doc, g, 2)->text, QStringLiteral("Nicht"));
    const QStringList det = doc.texts(2);
    EXPECT_EQ(det.count(QStringLiteral("----")), 3 * 31);
    EXPECT_EQ(det.count(QStringLiteral("------")), 3 * 6);
}
