// The annual report as a spreadsheet grid, and the written file as LibreOffice Calc reads it.
#include "annual_fixture.h"

#include "output/excel.h"
#include "reports/annual/jahresexport.h"
#include "model/inifile.h"
#include "support/calc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kJahr = 2025;

// Runs a full 2025 evaluation, with parameter 50 set daily to 10 + month + 0.25 and parameter 36
// to 4.5. It then builds the table from columns that cycle through the four kinds, with a
// previous-year mean of 15 for parameter 50 and fixed header lines.
struct Export {
    AnnualPlant plant;
    ScriptedPrompt prompt;
    IniFile limits{QString()};
    JahresTabelle t;
    JahresKopf kopf;

    Export(int columns, bool pumpstation = false)
    {
        // Autosave is turned off.
        limits.setAutoSave(false);
        auto in = plant.eingaben(kJahr, AnnualPlant::tage(QDate(kJahr, 1, 1), QDate(kJahr, 12, 31), [](const QDate& d, DayRecord& r) {
            r.setParam(50, 10 + d.month() + 0.25);
            r.setParam(36, 4.5);
        }));
        in.pumpstation = pumpstation;
        const JahresAuswertung a = jahresbericht::Jahr_berechnen(in, prompt);
        QVector<AnnualColumnDef> cols;
        const std::pair<int, const char*> defs[] = {{50, "Mit"}, {183, "Sum"}, {36, "Ueb"}, {181, "Anz"}};
        // i % 4 repeats the four definitions, so ten columns use each kind two or three times.
        for (int i = 0; i < columns; ++i) {
            AnnualColumnDef c;
            c.heading1 = QStringLiteral("Spalte");
            c.heading2 = QString::number(i + 1);
            c.unit = QStringLiteral("m³");
            c.index = uint16_t(defs[i % 4].first);
            c.kind = QString::fromLatin1(defs[i % 4].second);
            cols << c;
        }
        YearStatistics vorjahr;
        vorjahr.slot(50).mean = 15.0;
        t = jahresbericht::tabelleBauen(a, cols, vorjahr, plant.katalog, plant.rollen, in.grenzen, limits, prompt);
        kopf.anlagenzeile = QStringLiteral("Musterstadt / Kreis -- Teilanlage : Nord");
        kopf.abgabe = QStringLiteral("Abgabe-Nr. 7");
        kopf.einwohner = QStringLiteral("Angeschlossene Einwohner ca. 100");
    }
};

TEST(Jahresexport, CellsWhereTheReportPlacesThem)
{
    Export e(10);
    const Grid g = jahresexport::gridBauen(e.t, e.kopf);
    // Ten report columns give 17 grid columns.
    EXPECT_EQ(g.colCount(), 17);
    struct Case {
        int row, col;
        QString text;
    } cases[] = {
        {0, 0, "Jahresbericht für 2025"},
        {1, 0, "Musterstadt / Kreis -- Teilanlage : Nord"},
        {2, 0, "Abgabe-Nr. 7"},
        {3, 0, "Angeschlossene Einwohner ca. 100"},
        {1, 2, "Bezeichnung :"},
        {1, 3, "Spalte"},
        {2, 12, "10"},
        {4, 2, "Einheiten :"},
        {4, 3, "m³"},
        {5, 2, "Januar :"},
        {5, 3, "11,3"},
        {16, 2, "Dezember :"},
        {16, 3, "22,3"},
        {5, 4, "3100 ¹"},
        {17, 2, "Statistik :"},
        {17, 3, "Mit"},
        {17, 4, ""},
        {17, 5, "Ueb"},
        {18, 4, "36500 ²"},
        {18, 5, "0"},
        {19, 2, "Werte 2024 :"},
        {19, 3, "15,0"},
        {20, 2, "Differenz :"},
        {21, 0, jahresbericht::kFussnote1},
        {23, 0, jahresbericht::kFussnote3},
        {25, 1, "Wichtige Ablaufwerte :"},
        {25, 3, "BSB"},
        {25, 9, "P-ges"},
        {26, 1, "Mittelwerte <mg/l>"},
        {26, 3, "4,50"},
        {31, 1, "Grenzwerte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.cell(c.row, c.col), c.text) << c.row << "," << c.col;
    // A pumping station has no effluent table.
    Export pump(3, true);
    const Grid p = jahresexport::gridBauen(pump.t, pump.kopf);
    EXPECT_TRUE(p.cell(25, 1).isEmpty());
    EXPECT_GE(p.colCount(), 10);
}

TEST(Jahresexport, FileNameInTheExportFolder)
{
    // The file name is JAHRESBERICHT_<year>.XLS in the folder; a folder given with a trailing '/'
    // gets no second slash.
    EXPECT_EQ(jahresexport::dateiname(QStringLiteral("/home/x/TAROLOG_EXPORT"), 2025),
              QStringLiteral("/home/x/TAROLOG_EXPORT/JAHRESBERICHT_2025.XLS"));
    EXPECT_EQ(jahresexport::dateiname(QStringLiteral("/e/"), 2024), QStringLiteral("/e/JAHRESBERICHT_2024.XLS"));
}

TEST(Jahresexport, OpensInLibreOfficeCalcWithNumbersAndTexts)
{
    // Skipped where the soffice executable is not available.
    if (!calc::available())
        GTEST_SKIP() << "soffice (LibreOffice Calc) is not installed";
    Export e(4);
    QTemporaryDir dir;
    const QString file = jahresexport::dateiname(dir.path(), kJahr);
    ASSERT_TRUE(Grid_nach_XLS(jahresexport::gridBauen(e.t, e.kopf), file, e.prompt));
    QString log;
    const calc::Sheet s = calc::open(file, &log);
    ASSERT_FALSE(s.isEmpty()) << log.toStdString();
    struct Case {
        int row, col;
        QString text;
        bool quoted;
    } cases[] = {
        {0, 0, "Jahresbericht für 2025", true},
        {5, 2, "Januar :", true},
        {5, 3, "11.3", false},    // the printed text with decimal comma became a number
        {5, 6, "31", false},      // whole number
        {5, 4, "3100 ¹", true},
        {18, 4, "36500 ²", true},
        {19, 3, "15", false},
        {26, 3, "4.5", false},
        {22, 0, jahresbericht::kFussnote2, true},
    };
    // quoted marks cells Calc keeps as text. Printed decimals such as "11,3", "15,0" and "4,50"
    // become the numbers 11.3, 15 and 4.5, while cells with a footnote mark stay text.
    for (const Case& c : cases) {
        EXPECT_EQ(calc::at(s, c.row, c.col).text, c.text) << c.row << "," << c.col;
        EXPECT_EQ(calc::at(s, c.row, c.col).quoted, c.quoted) << c.row << "," << c.col;
    }
}

} // namespace
