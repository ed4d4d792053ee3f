// Performance comparison: period checks, the aggregation of a few stored monthly results against
// figures worked out by hand, the period record file, the conversions and the report texts.
#include "comparison/leistungsvergleich.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "comparison/ui/leistung.h"
#include "output/pagecheck.h"
#include "output/reportengine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only the four period fields are set here, so every other input keeps the value LeistungsEingaben
// starts with.
LeistungsEingaben periode(int m1, int y1, int m2, int y2)
{
    LeistungsEingaben e;
    e.startMonat = m1;
    e.startJahr = y1;
    e.endMonat = m2;
    e.endJahr = y2;
    return e;
}

// November 2003 … April 2004, each month 100,000 m³ total inflow.
std::map<std::pair<int, int>, MonthResult> halbjahr()
{
    // Every one of the six (month, year) keys starts with 100,000 m³ inflow and 10 % extraneous
    // water. January to April keep only these two figures, so they count towards the inflow sum
    // and the extraneous-water mean and nothing else; six months × 100,000 gives the 600,000 the
    // aggregation extrapolates.
    std::map<std::pair<int, int>, MonthResult> m;
    const std::pair<int, int> monate[] = {{11, 2003}, {12, 2003}, {1, 2004}, {2, 2004}, {3, 2004}, {4, 2004}};
    for (const auto& k : monate) {
        MonthResult r;
        r.summeZulauf3 = 100000.0;
        r.fremdwasserProzent = 10.0;
        m[k] = r;
    }
    // November and December carry the figures the expected results are worked from by hand. For
    // example, the inflow fraction (10 × 60 + 20 × 90) ÷ 30 = 80 weights each month's mean by its
    // sample count.
    MonthResult& nov = m[{11, 2003}];
    nov.twTage = 20;
    nov.twTagesMittel = 1000.0;
    nov.twTageMitZulauf3 = 20;
    nov.fremdwasserProzent = 20.0;
    nov.mittelFraZul1 = 60.0;
    nov.anzahlFraZul1 = 10;
    nov.einwohnerwerte = 1000.0;
    nov.anzahlFraZul1Bsb = 10;
    nov.mittelAbl[0] = 10.0; // BSB
    nov.anzahlAbl[0] = 4;
    nov.maxAbl[0] = 15.0;
    nov.ueberschreitungenAbl[0] = 1;
    nov.mittelAbl[2] = 2.0; // NH4-N
    nov.anzahlAbl[2] = 4;
    nov.vergleichMittel[0] = 200.0;
    nov.vergleichAnzahl[0] = 4;
    nov.twMaxZulauf2 = 30.0;
    // December: estimated minimum (no dry-weather days), an EW count out of range.
    MonthResult& dez = m[{12, 2003}];
    dez.twTage = 0;
    dez.twTagesMittel = 900.0;
    dez.fremdwasserProzent = 30.0;
    dez.mittelFraZul1 = 90.0;
    dez.anzahlFraZul1 = 20;
    dez.einwohnerwerte = 1500.0;
    dez.anzahlFraZul1Bsb = 40;
    dez.mittelAbl[0] = 16.0;
    dez.anzahlAbl[0] = 2;
    dez.maxAbl[0] = 20.0;
    dez.mittelAbl[2] = 5.0;
    dez.anzahlAbl[2] = 2;
    dez.vergleichMittel[0] = 260.0;
    dez.vergleichAnzahl[0] = 2;
    dez.twMaxZulauf2 = 35.0;
    return m;
}

// Members are initialised in declaration order, so dir exists before limits takes a path inside
// it. monate is a copy that each test may edit before it calls quelle().
struct Fixture {
    QTemporaryDir dir;
    IniFile limits{dir.filePath(QStringLiteral("LIMITS.INI"))};
    ScriptedPrompt prompt;
    QStringList gefragt;
    std::map<std::pair<int, int>, MonthResult> monate = halbjahr();
    MonatsQuelle quelle()
    {
        // The lambda captures this, so it reads monate when it is called, not when it is built,
        // and the Fixture must outlive it. Each request is logged as "m.yyyy" without a leading
        // zero (for example "1.2004"), and a month not in the map yields nullopt.
        return [this](int m, int y) -> std::optional<MonthResult> {
            gefragt << QStringLiteral("%1.%2").arg(m).arg(y);
            const auto it = monate.find({m, y});
            return it == monate.end() ? std::nullopt : std::optional<MonthResult>(it->second);
        };
    }
};

} // namespace

TEST(Leistungsvergleich, PeriodChecks)
{
    struct Case {
        LeistungsEingaben e;
        const char* meldung; // nullptr = accepted
    };
    // Accepted periods run from one month up to twelve months. 11/2003–11/2004 is thirteen months.
    // An end year before the start year and a span over two year changes get the "Jahr" text. An
    // end month before the start month in the same year gets the "Monat" text.
    const Case cases[] = {
        {periode(11, 2003, 10, 2004), nullptr},
        {periode(1, 2004, 12, 2004), nullptr},
        {periode(5, 2004, 5, 2004), nullptr},
        {periode(11, 2003, 11, 2004), "Der Zeitraum (Monat o. Jahr) sind falsch gewählt !"},
        {periode(1, 2004, 12, 2003), "Der Zeitraum (Jahr) ist falsch gewählt !"},
        {periode(12, 2003, 1, 2005), "Der Zeitraum (Jahr) ist falsch gewählt !"},
        {periode(3, 2004, 2, 2004), "Der Zeitraum (Monat) ist falsch gewählt !"},
    };
    for (const Case& c : cases) {
        // zeitraumFehler returns the message text, or nothing when the period is accepted.
        const auto f = leistung::zeitraumFehler(c.e);
        // The streamed text after EXPECT_FALSE is only evaluated when that expectation fails, that
        // is when f holds a message, so f-> is never reached on an empty optional.
        if (c.meldung)
            EXPECT_EQ(f.value_or(QString()), QString::fromUtf8(c.meldung)) << c.e.startMonat << "." << c.e.startJahr;
        else
            EXPECT_FALSE(f.has_value()) << f->toStdString();
    }
}

TEST(Leistungsvergleich, AggregatesHalfYearByHand)
{
    // Both runs use the same data. Only the NH4-N mean and its stage depend on nurSommer.
    for (const bool nurSommer : {true, false}) {
        Fixture f;
        LeistungsEingaben e = periode(11, 2003, 4, 2004);
        e.nurSommer = nurSommer;
        // These six sampling kinds are written unchanged as the six bytes from offset 191 of the
        // period record; 24 appears there as 0x18.
        e.probenart = {24, 2, 0, 2, 2, 24};
        // aggregieren reports its failures through the prompt, so a failed assertion prints the
        // prompt log.
        const auto g = leistung::aggregieren(e, f.quelle(), f.limits, f.prompt);
        ASSERT_TRUE(g.has_value()) << f.prompt.log.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(g->monate, 6);
        EXPECT_DOUBLE_EQ(g->jahresZulauf, 1200000.0);   // 600,000 in six months, extrapolated
        EXPECT_DOUBLE_EQ(*g->fremdwasser, 15.0);        // (20 + 30 + 4 × 10) ÷ 6
        EXPECT_DOUBLE_EQ(*g->twJahr, 365000.0);         // December was estimated: 20 days × 1000 only
        EXPECT_DOUBLE_EQ(*g->twTag.wert(), 1000.0);
        EXPECT_DOUBLE_EQ(*g->fraZul.wert(), 80.0);      // (10 × 60 + 20 × 90) ÷ 30
        EXPECT_DOUBLE_EQ(*g->ew.wert(), 1000.0);        // the count 40 of December is not a month's count
        EXPECT_DOUBLE_EQ(*g->ablauf[0].wert(), 12.0);   // (4 × 10 + 2 × 16) ÷ 6
        EXPECT_DOUBLE_EQ(*g->zulauf[0].wert(), 220.0);  // (4 × 200 + 2 × 260) ÷ 6
        EXPECT_EQ(g->ueberschreitungen[0], 1);
        EXPECT_DOUBLE_EQ(*g->maxAblauf[0], 20.0);
        EXPECT_DOUBLE_EQ(*g->maxZulauf2, 35.0);
        EXPECT_FALSE(g->fraZulBio.wert().has_value());   // no value anywhere: empty, no division by 0
        // NH4-N of November and December counts only when nitrogen is taken all year: (4 × 2 + 2 × 5) ÷ 6.
        if (nurSommer)
            EXPECT_FALSE(g->ablauf[2].wert().has_value());
        else
            EXPECT_DOUBLE_EQ(*g->ablauf[2].wert(), 3.0);
        // Stages against the default limits: BSB 12 → 3; NH4-N 3 equals a limit and stays in 2.
        EXPECT_EQ(g->stufen.sb[0], 3.0);
        EXPECT_EQ(g->stufen.sb[2], nurSommer ? 1.0 : 2.0);

        // The period result is stored as one record of exactly MonthResult::kSize bytes, so
        // MonthResult::fromBytes can read it back like a monthly record.
        const QString datei = f.dir.filePath(QStringLiteral("LEISTUNG32.VMR"));
        ASSERT_TRUE(leistung::periodeSchreiben(*g, datei, f.prompt));
        QFile in(datei);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray b = in.readAll();
        ASSERT_EQ(b.size(), MonthResult::kSize);
        EXPECT_EQ(b.mid(191, 6), QByteArray("\x18\x02\x00\x02\x02\x18", 6));
        // Offsets 422 and 424 hold the BSB and NH4-N stages as single bytes, matching sb[0] and
        // sb[2] above.
        EXPECT_EQ(static_cast<int>(b[422]), 3);
        EXPECT_EQ(static_cast<int>(b[424]), nurSommer ? 1 : 2);
        // In the record read back, twTage is November's 20 alone because December had none.
        // anzahlAbl[0] is 4 + 2 = 6. summeZulauf3 holds the extrapolated yearly inflow, not the
        // 600,000 sum.
        const auto r = MonthResult::fromBytes(b);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->twTage, 20);
        EXPECT_EQ(r->anzahlAbl[0], 6);
        EXPECT_DOUBLE_EQ(r->summeZulauf3, 1200000.0);
    }
}

TEST(Leistungsvergleich, MissingMonthStopsAndIsNamed)
{
    Fixture f;
    // Without January the source is asked for November, December and January, in that order, and
    // for nothing after the first missing month.
    f.monate.erase({1, 2004});
    const auto g = leistung::aggregieren(periode(11, 2003, 4, 2004), f.quelle(), f.limits, f.prompt);
    EXPECT_FALSE(g.has_value());
    EXPECT_EQ(f.gefragt, (QStringList{"11.2003", "12.2003", "1.2004"}));
    ASSERT_EQ(f.prompt.messages.size(), 1);
    // The message names the missing month by its German name, and exactly one message is shown.
    EXPECT_EQ(f.prompt.messages[0], QStringLiteral("Der Monatsbericht für Januar ist nicht vorhanden !\r\nBitte erstellen "
                                                   "Sie zuerst den Monatsbericht."));
    // A reversed period asks for nothing.
    Fixture r;
    // The period check comes before any month is requested. A reversed period shows the same
    // "Jahr" text that zeitraumFehler gives for an end year before the start year.
    EXPECT_FALSE(leistung::aggregieren(periode(4, 2004, 11, 2003), r.quelle(), r.limits, r.prompt).has_value());
    EXPECT_TRUE(r.gefragt.isEmpty());
    EXPECT_EQ(r.prompt.messages, QStringList{QStringLiteral("Der Zeitraum (Jahr) ist falsch gewählt !")});
}

TEST(Leistungsvergleich, ConversionsAndReportLines)
{
    Fixture f;
    LeistungsEingaben e = periode(11, 2003, 4, 2004);
    e.rg7 = 1; // BSB from the biology inflow
    e.rg9 = 1;
    // Only November gets these comparison means, with five samples each. After the BSB conversion
    // is accepted, report line "f" shows 100 × 1.5 = 150,0. Line "i" shows 8 unconverted, as 8,00.
    f.monate[{11, 2003}].vergleichMittel[4] = 100.0;
    f.monate[{11, 2003}].vergleichAnzahl[4] = 5;
    f.monate[{11, 2003}].vergleichMittel[3] = 8.0;
    f.monate[{11, 2003}].vergleichAnzahl[3] = 5;
    auto g = leistung::aggregieren(e, f.quelle(), f.limits, f.prompt);
    ASSERT_TRUE(g);
    // The answers are used in order. The outcome below shows the first one ending up in
    // bsbUmrechnung and the second in pUmrechnung.
    f.prompt.yesNoAnswers = {true, false};
    leistung::umrechnungenFragen(e, *g, f.prompt);
    EXPECT_TRUE(g->bsbUmrechnung);
    EXPECT_FALSE(g->pUmrechnung);
    EXPECT_TRUE(f.prompt.messages.contains(QStringLiteral("Keine NH4-N Messungen vorhanden !")));

    leistung::LeistungsBericht b;
    b.eingaben = e;
    b.ergebnis = *g;
    // Each CRLF-terminated line is code@text@second. In the cases below, "xxx" is replaced by the
    // month count 6 and a second field of "-" becomes a single space. A code with no line, here
    // "g", yields "Falscher Code !". The line without '@' is kept but marked fehlerhaft, as
    // checked further down.
    b.texte = leistung::texteLesen("f@BSB Zulauf@(umgerechnet)\r\ni@P Zulauf@-\r\ni2@Monate: xxx\r\nkaputt\r\n");
    const auto zeilen = leistung::berichtZeilen(b);
    // Returns the first report line with the given code, or an empty BerichtZeile if no line has
    // it.
    const auto zeile = [&](const char* code) {
        for (const auto& z : zeilen)
            if (z.code == QLatin1String(code))
                return z;
        return leistung::BerichtZeile{};
    };
    struct Case {
        const char* code;
        QString text, zweiter, messwert;
    };
    const Case cases[] = {
        {"f", "BSB Zulauf", "(umgerechnet)", "150,0"}, // 100 mg/l biology inflow × 1.5
        {"i", "P Zulauf", " ", "8,00"},                // no P conversion
        {"i2", "Monate: 6", " ", ""},
        {"g", "Falscher Code !", "", ""},
    };
    for (const Case& c : cases) {
        const auto z = zeile(c.code);
        EXPECT_EQ(z.text, c.text) << c.code;
        EXPECT_EQ(z.zweiter, c.zweiter) << c.code;
        EXPECT_EQ(z.messwert, c.messwert) << c.code;
    }
    // The window shows the portrait page as it prints: every text on the sheet, none on another,
    // at a small and a large window.
    LeistungsSeite fenster(b);
    fenster.show();
    // Both sizes check the same page: it must stay portrait and keep more than twenty texts.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        fenster.resize(size);
        ASSERT_NE(fenster.sheet(), nullptr);
        EXPECT_LT(fenster.sheet()->width(), fenster.sheet()->height()) << "portrait sheet";
        // grab() paints the sheet off screen before its texts are checked against the paper.
        fenster.sheet()->grab();
        EXPECT_GT(fenster.sheetTexts().size(), 20u);
        const PaperSize paper = fenster.sheetPaper();
        // An empty list from pagecheck::problems means every text lies on the sheet's paper,
        // measured in millimetres.
        const QStringList fehler = pagecheck::problems(fenster.sheetTexts(), paper.widthMm, paper.heightMm);
        EXPECT_TRUE(fehler.isEmpty()) << fehler.join(QLatin1Char('\n')).toStdString();
    }
    fenster.close();

    EXPECT_TRUE(leistung::texteLesen("kaputt\r\n").value(QStringLiteral("kaputt")).fehlerhaft);
    // With no texts at all, the first report line carries "Datei leer !" instead of the layout.
    b.texte.reset();
    EXPECT_EQ(leistung::berichtZeilen(b).front().text, QStringLiteral("Datei leer !"));
}

namespace {
// The host accepts every proposed file and print option unchanged, prints nothing, and records
// designs, previews and messages. The report therefore ends in a preview whose document the test
// can inspect.
class PreviewHost : public ReportEngineHost {
public:
    std::optional<QString> selectProjectFile(QObject*, const QString&, const QString& proposal) override { return proposal; }
    void design(QObject*, const QString&, const QString& path, const ReportValues&, const ReportValues&) override
    {
        designed << path;
    }
    std::optional<PrintDestination> printOptions(QObject*, const QString&, int, const PrintDestination& p) override
    {
        return p;
    }
    QString print(const ReportDocument&, const PrintDestination&) override { return QString(); }
    void preview(QObject*, const ReportDocument& doc) override { previewed.append(doc); }
    void message(const QString& text) override { messages << text; }
    QList<ReportDocument> previewed;
    QStringList designed, messages;
};
} // namespace

TEST(Leistungsvergleich, ReportEngineGetsEveryFigureOfTheDefaultLayout)
{
    Fixture f;
    WorkDir::set(f.dir.path());
    const LeistungsEingaben e = periode(11, 2003, 4, 2004);
    auto g = leistung::aggregieren(e, f.quelle(), f.limits, f.prompt);
    ASSERT_TRUE(g);
    leistung::LeistungsBericht b;
    b.eingaben = e;
    b.ergebnis = *g;
    b.texte = leistung::texteLesen(leistung::standardTexte());
    PreviewHost host;
    LlEngine ll(&host);
    leistung::PlantText anlage;
    anlage.klaerwerk = QStringLiteral("Musterstadt");
    // berichtAusgeben returns an empty string on success. On failure, the host's collected
    // messages are printed.
    ASSERT_EQ(leistung::berichtAusgeben(ll, b, anlage, nullptr, false), QString()) << host.messages.join('|').toStdString();
    ASSERT_EQ(host.previewed.size(), 1);
    const ReportDocument& doc = host.previewed[0];
    // 1900 is the portrait page width, matching the page that LeistungsSeite draws.
    EXPECT_EQ(doc.project.pageWidth, 1900); // portrait, like the self-drawn page
    EXPECT_EQ(doc.variables.value(QStringLiteral("SB-Gesamt")).text, QStringLiteral("SB=2"));
    // "k" and "k-anz" carry the BSB outflow mean of 12 and its six samples, in the report's
    // decimal-comma format.
    EXPECT_EQ(doc.variables.value(QStringLiteral("k")).text, QStringLiteral("12,0"));
    EXPECT_EQ(doc.variables.value(QStringLiteral("k-anz")).text, QStringLiteral("6"));
    EXPECT_EQ(doc.variables.value(QStringLiteral("Betreiber_Kl")).text, QStringLiteral("Musterstadt"));
    const auto rows = doc.rows.value(QStringLiteral("tabelle"));
    // The table gets one row for each report line that berichtZeilen produces for the same report.
    ASSERT_EQ(rows.size(), static_cast<int>(leistung::berichtZeilen(b).size()));
    // Every placeholder of the default layout is a variable or field the report defines.
    const auto felder = leistung::feldNamen();
    // Texts and column titles and contents of every layout object are scanned. Each placeholder
    // must be a document variable or one of the names from feldNamen.
    for (const ProjectObject& o : doc.project.objects) {
        QStringList texte = o.lines;
        for (const ProjectColumn& c : o.columns)
            texte << c.title << c.content;
        for (const QString& t : texte)
            for (const QString& name : placeholderNames(t))
                EXPECT_TRUE(doc.variables.contains(name) || felder.contains(name)) << name.toStdString();
    }
}
