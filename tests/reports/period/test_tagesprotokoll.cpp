// Daily protocol and blank forms: how items fall onto columns and pages, the settings, and the
// pages as a PDF reader sees them.
#include "reports/period/periodpdf.h"
#include "reports/period/tagesprotokoll.h"
#include "model/inifile.h"
#include "output/pdftext.h"
#include "period_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace periodfixture;

// The words on the line of `word` (same page, same baseline), left to right.
QString zeileMit(const pdftext::Document& doc, const QString& word, int page = 0)
{
    // Returns an empty string when the word is not on the page.
    const pdftext::Word* w = doc.find(word, page);
    if (!w)
        return QString();
    std::vector<pdftext::Word> line;
    for (const pdftext::Word& o : doc.words)
        if (o.page == w->page && std::abs(o.yMax - w->yMax) < 0.5)
            line.push_back(o);
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
    QStringList out;
    for (const pdftext::Word& o : line)
        out << o.text;
    return out.join(' ');
}

// Group g + 1 gets indices 100 + 20 g onward, so the groups' indices stay apart as long as no
// group has more than 20 items.
QList<StatZeile> items(QList<int> perGroup)
{
    QList<StatZeile> out;
    for (int g = 0; g < perGroup.size(); ++g)
        for (int i = 0; i < perGroup[g]; ++i)
            out.append({g + 1, 100 + g * 20 + i});
    return out;
}

TEST(TagesprotokollSeiten, ColumnsAndPages)
{
    // Twelve items in two groups fit one column of 20 lines: page 1 of 1.
    QList<TpSeite> s = tagesprotokollSeiten(items({5, 7}), 20, 1);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].zeilen.size(), 14);
    EXPECT_EQ(s[0].zeilen.first().zeile, 2);
    EXPECT_TRUE(s[0].zeilen.first().gruppe);
    EXPECT_EQ(s[0].zeilen.last().zeile, 15);
    // Index 6 is the heading that follows the first heading and its five items.
    EXPECT_TRUE(s[0].zeilen[6].gruppe) << "second group's heading after five items";

    // Six lines per column, two columns: the first column takes lines 2 … 5, the next 3 … 5.
    s = tagesprotokollSeiten(items({10}), 6, 2);
    // The first page holds the heading plus 3 items in column 0 and 3 items in column 1, so page 2
    // starts at item 6.
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].ersterEintrag, 0);
    EXPECT_EQ(s[1].ersterEintrag, 6);
    EXPECT_EQ(s[0].zeilen[4].spalte, 1);
    EXPECT_EQ(s[0].zeilen[4].zeile, 3);
    EXPECT_TRUE(s[1].zeilen[0].gruppe) << "the group heading is repeated on a new page";

    // A group heading that fills the page leaves its first item for the next page.
    s = tagesprotokollSeiten(items({2, 3}), 6, 1);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].zeilen.size(), 4);
    EXPECT_TRUE(s[0].zeilen.last().gruppe);
    EXPECT_EQ(s[1].ersterEintrag, 2);
    EXPECT_TRUE(s[1].zeilen[0].gruppe);

    // An empty item list gives no pages at all.
    EXPECT_TRUE(tagesprotokollSeiten({}, 20, 2).isEmpty());
}

TEST(TagesprotokollEinstellungen, ScalingAndDefaults)
{
    QTemporaryDir dir;
    struct Case {
        const char* text;
        bool falsch;
        double faktor;
        int bildschrift;
    } cases[] = {{"abc", true, 1.0, 7}, {"2", false, 2.0, 4}, {"1,4", false, 1.4, 5}, {"0", true, 1.0, 7}};
    for (const Case& c : cases) {
        IniFile ini(dir.filePath("TAROLOG.INI"));
        ini.writeString("Tagesprotokoll", "Skalierung", c.text);
        bool falsch = false;
        const TagesprotokollEinstellungen e = TagesprotokollEinstellungen::read(ini, &falsch);
        EXPECT_EQ(falsch, c.falsch) << c.text;
        EXPECT_DOUBLE_EQ(e.skalierung, c.faktor) << c.text;
        EXPECT_EQ(e.bildschriftgroesse(), c.bildschrift) << c.text;
        // The print lines and columns keep their defaults whatever the scaling.
        EXPECT_EQ(e.druckzeilen, 50);
        EXPECT_EQ(e.druckspalten, 3);
    }
    IniFile leer(dir.filePath("LEER.INI"));
    // An empty ini file gives the form defaults, and writing them back stores the scaling as "1"
    // in the Tagesvordruck section.
    const VordruckEinstellungen v = VordruckEinstellungen::read(leer);
    EXPECT_EQ(v.druckspalten, 2);
    EXPECT_EQ(v.druckgroesse, 5);
    v.write(leer);
    EXPECT_EQ(leer.readString("Tagesvordruck", "Skalierung"), "1");
}

TEST(TagesprotokollWert, OneDecimalOrDashes)
{
    // A missing value becomes the padded dash placeholder, and the other values get one decimal
    // with a comma, also at seven digits.
    EXPECT_EQ(tagesprotokollWert(kMissing), "    ----  ");
    EXPECT_EQ(tagesprotokollWert(12.34), "12,3");
    EXPECT_EQ(tagesprotokollWert(1234567), "1234567,0");
}

TEST(TagesprotokollPdf, PageShowsTitleValuesAndDashes)
{
    const ParameterCatalogue cat = catalogue();
    const QList<StatZeile> liste = Statistik_Anzahl(cat, marks({1, 61, 34}));
    DayRecord tag;
    tag.setDate(QDate(2004, 3, 5));
    tag.setParam(1, 2);
    // 14567.25 shows as 14567,3, and 34 is never set, so its line shows dashes.
    tag.setParam(61, 14567.25);
    QTemporaryDir dir;
    const QString path = dir.filePath("tp.pdf");
    ASSERT_EQ(tagesprotokollPdf(path, liste, cat, tag, QDate(2004, 3, 5), TagesprotokollEinstellungen{},
                                anlagenZeile("Musterstadt", "Kreis", "Süd")),
              QString());
    const pdftext::Document doc = pdftext::read(path);
    if (!doc.ok)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_EQ(doc.pages.size(), 1u);
    const QString text = doc.texts().join(' ');
    EXPECT_TRUE(text.contains("Tagesprotokoll für den 5. März 2004")) << text.toStdString();
    EXPECT_TRUE(text.contains("Musterstadt / Kreis -- Teilanlage : Süd")) << text.toStdString();
    EXPECT_TRUE(text.contains("Seite 1")) << text.toStdString();
    // A single-page protocol names its page without a total.
    EXPECT_FALSE(text.contains("Seite 1 von")) << text.toStdString();
    EXPECT_EQ(zeileMit(doc, "Zulaufmenge"), "Zulaufmenge 14567,3 m³/d");
    EXPECT_EQ(zeileMit(doc, "BSB5"), "BSB5 Zulauf ---- mg/l");
    // the value stands right of its name, the unit right of the value
    const pdftext::Word* name = doc.find("Zulaufmenge");
    const pdftext::Word* wert = doc.find("14567,3");
    ASSERT_TRUE(name && wert);
    EXPECT_LT(name->xMax, wert->xMin);
    EXPECT_NEAR(name->yMax, wert->yMax, 0.5);
}

TEST(Vordruck, FormsForARunOfDays)
{
    const ParameterCatalogue cat = catalogue();
    const QList<StatZeile> liste = Statistik_Anzahl(cat, marks({1, 61, 34, 42}));
    VordruckEinstellungen e;
    QTemporaryDir dir;
    const QString path = dir.filePath("vd.pdf");
    // across the month end: 31 March, 1 and 2 April
    ASSERT_EQ(vordruckPdf(path, liste, cat, QDate(2004, 3, 31), 3, e, anlagenZeile("Musterstadt", "Kreis", "")),
              QString());
    const pdftext::Document doc = pdftext::read(path);
    if (!doc.ok)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_TRUE(doc.texts(1).join(' ').contains("Tagesformular für Mittwoch, 31. März 2004"));
    EXPECT_TRUE(doc.texts(3).join(' ').contains("Tagesformular für Freitag, 2. April 2004"));
    EXPECT_EQ(zeileMit(doc, "NH4-N", 2), "NH4-N Ablauf mg/l");

    QFile::remove(path);
    // A count of 0 returns no error but writes no file, while an empty parameter list returns the
    // message instead.
    EXPECT_EQ(vordruckPdf(path, liste, cat, QDate(2004, 3, 31), 0, e, QString()), QString());
    EXPECT_FALSE(QFile::exists(path)) << "a count of 0 prints nothing";
    EXPECT_EQ(vordruckPdf(path, {}, cat, QDate(2004, 3, 31), 2, e, QString()), "Sie haben keine Parameter ausgewählt !");
}

TEST(Vordruck, LongListsFlowIntoColumnsAndPages)
{
    VordruckEinstellungen e; // 3 columns, 5 mm: first item at y 250, 50 per line
    const QList<VdEintrag> l = vordruckLayout(items({40, 40, 40}), e);
    int maxY = 0;
    for (const VdEintrag& v : l)
        maxY = std::max(maxY, v.y);
    // Three groups of 40 items must stay within y 1900 on each page, and they need two pages.
    EXPECT_LE(maxY, 1900);
    EXPECT_EQ(l[2].y, 250);
    EXPECT_EQ(vordruckSeitenzahl(l), 2);
    // columns after the first start at 4 h + 50
    for (const VdEintrag& v : l)
        if (v.art == VdEintrag::Parameter && v.spalte == 1) {
            EXPECT_EQ(v.y, 250);
            break;
        }
}

} // namespace
