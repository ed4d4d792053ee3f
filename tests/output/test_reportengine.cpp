// The report engine: call order of the three report windows, projects, defaults, paging.
#include "output/reportengine.h"
#include "model/cp1252.h"
#include "model/workdir.h"
#include "pdftext.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the windows the engine opens. It records each title, mode, design and message, and
// it keeps every printed or previewed document. It answers the file dialog with the proposed path
// and the options dialog with dest, unless the matching cancel flag is set.
class TestHost : public ReportEngineHost {
public:
    std::optional<QString> selectProjectFile(QObject*, const QString& title, const QString& proposal) override
    {
        selectTitles << title;
        if (cancelSelect)
            return std::nullopt;
        return proposal;
    }
    void design(QObject*, const QString& title, const QString& path, const ReportValues& vars, const ReportValues& fields) override
    {
        designed << title + QLatin1Char('|') + path;
        designVars = vars;
        designFields = fields;
    }
    std::optional<PrintDestination> printOptions(QObject*, const QString& title, int mode, const PrintDestination&) override
    {
        optionTitles << title;
        modes << mode;
        if (cancelOptions)
            return std::nullopt;
        return dest;
    }
    QString print(const ReportDocument& doc, const PrintDestination&) override
    {
        printed.append(doc);
        // An empty string reports that printing worked.
        return QString();
    }
    void preview(QObject*, const ReportDocument& doc) override { previewed.append(doc); }
    void message(const QString& text) override { messages << text; }

    PrintDestination dest;
    bool cancelSelect = false;
    bool cancelOptions = false;
    QStringList selectTitles, optionTitles, designed, messages;
    QList<int> modes;
    QList<ReportDocument> printed, previewed;
    ReportValues designVars, designFields;
};

// Each test gets its own temporary folder as the work directory, so bare project names such as
// "Probe.lst" resolve inside it. Output goes to a PDF in that folder, which the tests read back.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WorkDir::set(dir.path());
        host.dest.kind = PrintDestination::Kind::Pdf;
        host.dest.pdfPath = dir.filePath(QStringLiteral("out.pdf"));
    }
    // Project files are written in Windows-1252, the encoding ReportProject uses for its own text
    // form.
    void writeProject(const QString& name, const QString& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp1252::encode(text));
    }
    // The cumulative-frequency report's calls, with two curves and three intervals of the second.
    int runSummenhaeufigkeit(const QString& project)
    {
        // Calls follow this order: open the job, define variables, start with the project in
        // preview mode, set options and open the options dialog, call LlPrint before any rows,
        // enable one table at a time for its rows, and call LlPrintEnd before the preview. The job
        // number is returned on every path, so tests can inspect its last document and close it.
        const int job = engine.LlJobOpen(-1);
        EXPECT_GT(job, 0);
        engine.LlDefineVariableStart(job);
        auto vars = [&] {
            engine.LlDefineVariableA(job, QStringLiteral("Zeitraum"), QStringLiteral("2024"));
            engine.LlDefineVariableA(job, QStringLiteral("Betreiber_Klärwerk"), QStringLiteral("Musterstadt / Kreis"));
            engine.LlDefineVariableExtA(job, QStringLiteral("AnzStufen"), QStringLiteral("16"), ll::kNumeric);
            engine.LlDefineVariableExtA(job, QStringLiteral("PercentLimit"), QStringLiteral("90"), ll::kNumeric);
            engine.LlDefineVariableA(job, QStringLiteral("AktParam"), QStringLiteral("CSB"));
        };
        vars();
        engine.LlDefineFieldStart(job);
        EXPECT_EQ(engine.LlPrintWithBoxStartA(job, ll::kProjectList, project, ll::kPrintPreview, 0, nullptr, QStringLiteral("Optionen")), ll::kOk);
        engine.LlPrintSetOption(job, 13, 2);
        engine.LlPrintSetOption(job, 0, -32768);
        // If the host cancels the options dialog, the job is ended at once without rows or preview
        // and is left with no last document.
        if (engine.LlPrintOptionsDialogA(job, nullptr, QStringLiteral("Drucker einstellen")) == ll::kErrUserAborted) {
            engine.LlPrintEnd(job, 0);
            return job;
        }
        vars();
        engine.LlPrint(job);
        // -1 switches an object on and 0 switches it off. The name after the colon is the object's
        // name in the project.
        engine.LlPrintEnableObjectA(job, QStringLiteral(":T_Uebersicht"), -1);
        engine.LlPrintEnableObjectA(job, QStringLiteral(":T2"), 0);
        // Numbers are passed with a decimal point, and the default layout prints them with a
        // decimal comma, so "-22.5" is found as "-22,50".
        const char* curves[][3] = {{"Lufttemperatur", "-22.5", "31"}, {"CSB", "12.25", "365"}};
        for (auto& c : curves) {
            engine.LlDefineFieldExtA(job, QStringLiteral("ParamName"), QString::fromUtf8(c[0]), ll::kText);
            engine.LlDefineFieldExtA(job, QStringLiteral("MinWert"), QString::fromUtf8(c[1]), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("MaxWert"), QStringLiteral("15.3"), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("MitWert"), QStringLiteral("7.6"), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("Anzahl"), QString::fromUtf8(c[2]), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("Percentil"), QStringLiteral("12.6"), ll::kNumeric);
            engine.LlPrintFields(job);
        }
        engine.LlPrintEnableObjectA(job, QStringLiteral(":T_Uebersicht"), 0);
        engine.LlPrintEnableObjectA(job, QStringLiteral(":T2"), -1);
        for (int k = 1; k <= 3; ++k) {
            engine.LlDefineFieldExtA(job, QStringLiteral("ParamName"), QStringLiteral("CSB"), ll::kText);
            engine.LlDefineFieldExtA(job, QStringLiteral("T2_Stufe"), QString::number(k), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("T2_Anzahl"), QString::number(k * 10), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("T2_Summe"), QString::number(k * 10), ll::kNumeric);
            // 100 + k x 7.25 gives 107.25, 114.5 and 121.75, printed with one decimal as "107,3",
            // "114,5" and "121,8". k x 33.3 reaches 99.9 for k = 3.
            engine.LlDefineFieldExtA(job, QStringLiteral("T2_Grenzwert"), QString::number(100 + k * 7.25), ll::kNumeric);
            engine.LlDefineFieldExtA(job, QStringLiteral("T2_Prozent"), QString::number(k * 33.3), ll::kNumeric);
            engine.LlPrintFields(job);
        }
        engine.LlPrintEnd(job, 0);
        engine.LlPreviewDisplayA(job, project, QString(), nullptr);
        return job;
    }

    QTemporaryDir dir;
    TestHost host;
    LlEngine engine{&host};
};

// The project file does not exist before the run, so starting the job writes its default layout,
// with the overview table T_Uebersicht and the interval table T2, and prints from it.
TEST_F(ReportEngineTest, MissingProjectIsWrittenWithItsDefaultLayoutAndPrints)
{
    const QString name = QStringLiteral("Summenhäufigkeit.lst");
    ASSERT_FALSE(QFile::exists(dir.filePath(name)));
    const int job = runSummenhaeufigkeit(name);
    ASSERT_TRUE(QFile::exists(dir.filePath(name)));
    const auto project = ReportProject::load(dir.filePath(name));
    ASSERT_TRUE(project.has_value());
    ASSERT_NE(project->find(QStringLiteral("T_Uebersicht")), nullptr);
    ASSERT_NE(project->find(QStringLiteral("T2")), nullptr);
    EXPECT_EQ(host.modes, QList<int>{ll::kPrintPreview});
    EXPECT_EQ(host.optionTitles, QStringList{QStringLiteral("Drucker einstellen")});

    // Variables in their texts, the overview rows, then the intervals, each in the order given.
    const auto doc = pdftext::read(host.dest.pdfPath);
    ASSERT_TRUE(doc.ok);
    ASSERT_NE(doc.find(QStringLiteral("2024")), nullptr);
    ASSERT_NE(doc.find(QStringLiteral("Musterstadt")), nullptr);
    // A larger yMax lies further down the page. Words whose yMax values are within 0.3 mm of each
    // other stand on one line, and rising values give the order from top to bottom.
    const auto* luft = doc.find(QStringLiteral("Lufttemperatur"));
    const auto* min = doc.find(QStringLiteral("-22,50"));
    const auto* csbMin = doc.find(QStringLiteral("12,25"));
    ASSERT_TRUE(luft && min && csbMin);
    EXPECT_NEAR(luft->yMax, min->yMax, 0.3);          // one row
    EXPECT_LT(min->yMax, csbMin->yMax);               // second curve below the first
    const auto* g1 = doc.find(QStringLiteral("107,3"));  // 107.25 with one decimal
    const auto* g2 = doc.find(QStringLiteral("114,5"));
    const auto* g3 = doc.find(QStringLiteral("121,8"));
    ASSERT_TRUE(g1 && g2 && g3);
    EXPECT_LT(csbMin->yMax, g1->yMax);
    EXPECT_LT(g1->yMax, g2->yMax);
    EXPECT_LT(g2->yMax, g3->yMax);
    EXPECT_NE(doc.find(QStringLiteral("99,9")), nullptr);

    const ReportDocument* last = engine.lastDocument(job);
    ASSERT_NE(last, nullptr);
    // The last document keeps each table's rows under the object's name in lower case: two curves
    // and three intervals.
    EXPECT_EQ(last->rows.value(QStringLiteral("t_uebersicht")).size(), 2);
    EXPECT_EQ(last->rows.value(QStringLiteral("t2")).size(), 3);
    engine.LlJobClose(job);
}

TEST_F(ReportEngineTest, SwitchedOffObjectsAreAbsent)
{
    // A section header gives an object's kind and name. Position and Groesse are in tenths of a
    // millimetre, Zeile is a text line with placeholders, Spalte is title|width|alignment|content,
    // and Aktiv=nein switches an object off in the file.
    writeProject(QStringLiteral("Probe.lst"), QStringLiteral(
        "[Projekt]\nTitel=Probe\nBreite=2000\nHoehe=2800\n"
        "[Text Kopf]\nPosition=100,100\nGroesse=1800,60\nZeile=Kopfzeile {Zeitraum}\n"
        "[Text Hinweis]\nPosition=100,200\nGroesse=1800,60\nZeile=Geheimvermerk\n"
        "[Text Aus]\nPosition=100,300\nGroesse=1800,60\nAktiv=nein\nZeile=Ausgeblendet\n"
        "[Tabelle Werte]\nPosition=100,400\nGroesse=1800,800\nSpalte=Name|900|links|{Name}\n"
        "[Tabelle Leer]\nPosition=100,1300\nGroesse=1800,800\nAktiv=nein\nSpalte=Leerkopf|900|links|{Name}\n"));
    const int job = engine.LlJobOpen(-1);
    engine.LlDefineVariableStart(job);
    engine.LlDefineVariableA(job, QStringLiteral("Zeitraum"), QStringLiteral("2023"));
    ASSERT_EQ(engine.LlPrintWithBoxStartA(job, 2, QStringLiteral("Probe.lst"), ll::kPrintUserSelect, 0, nullptr, QStringLiteral("Optionen")), ll::kOk);
    ASSERT_EQ(engine.LlPrintOptionsDialogA(job, nullptr, QStringLiteral("Drucker einstellen")), ll::kOk);
    // Switching an object off by call applies to this run. An object name that is not in the
    // project is refused with its own error code.
    EXPECT_EQ(engine.LlPrintEnableObjectA(job, QStringLiteral(":Hinweis"), 0), ll::kOk);
    EXPECT_EQ(engine.LlPrintEnableObjectA(job, QStringLiteral(":Gibtsnicht"), -1), ll::kErrUnknownObject);
    engine.LlPrint(job);
    engine.LlDefineFieldExtA(job, QStringLiteral("Name"), QStringLiteral("Zeile1"), ll::kText);
    engine.LlPrintFields(job);
    EXPECT_EQ(engine.LlPrintEnd(job, 0), ll::kOk);

    const QStringList words = pdftext::read(host.dest.pdfPath).texts();
    EXPECT_TRUE(words.contains(QStringLiteral("Kopfzeile")));
    EXPECT_TRUE(words.contains(QStringLiteral("Zeile1")));
    EXPECT_FALSE(words.contains(QStringLiteral("Geheimvermerk")));
    EXPECT_FALSE(words.contains(QStringLiteral("Ausgeblendet")));
    EXPECT_FALSE(words.contains(QStringLiteral("Leerkopf")));
    // Neither the two Aktiv=nein objects nor the one switched off leave any text, not even the
    // inactive table's column title, and everything fits on one page.
    EXPECT_EQ(pdftext::read(host.dest.pdfPath).pages.size(), 1u);
}

TEST_F(ReportEngineTest, LongTablesContinueOnFurtherPagesInOrder)
{
    // The table box is 550 high with rows of 50: one header row plus ten data rows a page, so 25
    // rows take pages of 10, 10 and 5. The footer on page 3 shows 3 as the total.
    writeProject(QStringLiteral("Lang.lst"), QStringLiteral(
        "[Projekt]\nBreite=2000\nHoehe=2800\n"
        "[Text Fuss]\nPosition=100,2700\nGroesse=1800,50\nSchrifthoehe=40\nZeile=Seite {Seite} von {Seiten}\n"
        "[Tabelle T]\nPosition=100,100\nGroesse=1800,550\nZeilenhoehe=50\nSpalte=Nr|300|rechts|{Nr}\n"));
    const int job = engine.LlJobOpen(-1);
    ASSERT_EQ(engine.LlPrintWithBoxStartA(job, 2, QStringLiteral("Lang.lst"), ll::kPrintPreview, 0, nullptr, QString()), ll::kOk);
    engine.LlPrintOptionsDialogA(job, nullptr, QString());
    engine.LlPrint(job);
    for (int i = 1; i <= 25; ++i) {
        engine.LlDefineFieldExtA(job, QStringLiteral("Nr"), QString::number(i), ll::kNumeric);
        engine.LlPrintFields(job);
    }
    engine.LlPrintEnd(job);
    const auto doc = pdftext::read(host.dest.pdfPath);
    ASSERT_EQ(doc.pages.size(), 3u); // 10 rows a page below the header
    EXPECT_NE(doc.find(QStringLiteral("10"), 1), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("11"), 2), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("25"), 3), nullptr);
    // Row 11 does not also appear on page 1.
    EXPECT_EQ(doc.find(QStringLiteral("11"), 1), nullptr);
    EXPECT_NE(doc.find(QStringLiteral("3"), 3), nullptr); // "von 3"
}

TEST_F(ReportEngineTest, WrappedTextStaysInsideItsBox)
{
    // Umbruch=ja breaks the text into lines inside its box, which runs from 200 to 800 in x, that
    // is 20 to 80 mm. The second text has no wrap and stays on one line, although it is longer
    // than its box.
    writeProject(QStringLiteral("Umbruch.lst"), QStringLiteral(
        "[Projekt]\nBreite=2000\nHoehe=2800\n"
        "[Text Lang]\nPosition=200,100\nGroesse=600,400\nUmbruch=ja\nZeile={Text1}\n"
        "[Text Ohne]\nPosition=200,1000\nGroesse=600,100\nZeile=ungebrochen {Text1}\n"));
    const int job = engine.LlJobOpen(-1);
    engine.LlDefineVariableA(job, QStringLiteral("Text1"), QStringLiteral(
        "Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis Seite 12."));
    ASSERT_EQ(engine.LlPrintWithBoxStartA(job, 2, QStringLiteral("Umbruch.lst"), ll::kPrintPreview, 0, nullptr, QString()), ll::kOk);
    engine.LlPrintOptionsDialogA(job, nullptr, QString());
    engine.LlPrint(job);
    engine.LlPrintEnd(job);
    const auto doc = pdftext::read(host.dest.pdfPath);
    QSet<int> wrappedLines, plainLines;
    for (const auto& w : doc.words) {
        // Words above 60 mm belong to the wrapped box, which starts at 10 mm and is 40 mm high;
        // all other words are on the unwrapped line.
        if (w.yMax < 60.0) {
            EXPECT_GE(w.xMin, 20.0 - 0.3) << w.text.toStdString();
            EXPECT_LE(w.xMax, 80.0 + 0.3) << w.text.toStdString();
            wrappedLines << qRound(w.yMax);
        } else {
            plainLines << qRound(w.yMax);
        }
    }
    EXPECT_GE(wrappedLines.size(), 3);
    EXPECT_EQ(plainLines.size(), 1);
    // The last word, "12.", must be printed, so wrapping drops nothing at the end.
    EXPECT_NE(doc.find(QStringLiteral("12.")), nullptr);
}

// The same run is repeated with three host answers: a preview destination calls preview() with one
// page, a printer destination calls print(), and a cancelled options dialog calls neither. The
// project file written by the first run is reused by the next two.
TEST_F(ReportEngineTest, PreviewIsShownOnlyForAPreviewRunAndCancelStops)
{
    host.dest.kind = PrintDestination::Kind::Preview;
    const int job = runSummenhaeufigkeit(QStringLiteral("Summenhäufigkeit.lst"));
    ASSERT_EQ(host.previewed.size(), 1);
    EXPECT_EQ(host.previewed[0].pageCount(), 1);
    EXPECT_TRUE(host.printed.isEmpty());
    engine.LlJobClose(job);

    host.dest.kind = PrintDestination::Kind::Printer;
    engine.LlJobClose(runSummenhaeufigkeit(QStringLiteral("Summenhäufigkeit.lst")));
    EXPECT_EQ(host.printed.size(), 1);
    EXPECT_EQ(host.previewed.size(), 1);

    host.cancelOptions = true;
    const int cancelled = runSummenhaeufigkeit(QStringLiteral("Summenhäufigkeit.lst"));
    EXPECT_EQ(engine.lastDocument(cancelled), nullptr);
    EXPECT_EQ(host.printed.size(), 1);
    EXPECT_EQ(host.previewed.size(), 1);
}

// Selecting a file turns the bare name into a path in the work directory. Because the engine does
// not know the name, it writes a generic project there.
TEST_F(ReportEngineTest, DesignAndFileSelection)
{
    const int job = engine.LlJobOpen(-1);
    engine.LlDefineVariableStart(job);
    engine.LlDefineVariableA(job, QStringLiteral("Zeitraum"), QStringLiteral("2024"));
    engine.LlDefineFieldStart(job);
    engine.LlDefineFieldExtA(job, QStringLiteral("ParamName"), QStringLiteral("Lufttemperatur"), ll::kText);

    QString project = QStringLiteral("Eigenes.lst");
    ASSERT_EQ(engine.LlSelectFileDlgTitleExA(job, nullptr, QStringLiteral("Eigenes drucken"), 2, project), ll::kOk);
    EXPECT_EQ(project, dir.filePath(QStringLiteral("Eigenes.lst")));
    // A name unknown to the engine gets every variable and a table of every field.
    const auto p = ReportProject::load(project);
    ASSERT_TRUE(p.has_value());
    // The generic table has one column for each defined field, here only ParamName.
    const ProjectObject* table = p->find(QStringLiteral("Tabelle"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns.size(), 1);
    EXPECT_EQ(table->columns[0].content, QStringLiteral("{ParamName}"));
    bool listsVariable = false;
    for (const auto& o : p->objects)
        listsVariable |= o.lines.contains(QStringLiteral("Zeitraum: {Zeitraum}"));
    EXPECT_TRUE(listsVariable);

    // A cancelled selection returns kErrUserAborted.
    host.cancelSelect = true;
    EXPECT_EQ(engine.LlSelectFileDlgTitleExA(job, nullptr, QStringLiteral("x"), 2, project), ll::kErrUserAborted);

    // Designing hands the host the title, the full path and the job's variables and fields, and it
    // writes the default project if the file is missing.
    ASSERT_EQ(engine.LlDefineLayoutA(job, nullptr, QStringLiteral("Summenhäufigkeit"), 2, QStringLiteral("Summenhäufigkeit.lst")), ll::kOk);
    ASSERT_EQ(host.designed.size(), 1);
    EXPECT_EQ(host.designed[0], QStringLiteral("Summenhäufigkeit|") + dir.filePath(QStringLiteral("Summenhäufigkeit.lst")));
    EXPECT_EQ(host.designFields.value(QStringLiteral("ParamName")).text, QStringLiteral("Lufttemperatur"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Summenhäufigkeit.lst"))));

    // A year's own project starts as a copy of the general one, and stays once edited.
    writeProject(QStringLiteral("Jahresüberblick.lst"), QStringLiteral("[Projekt]\nTitel=Allgemein\n"));
    // An empty string from ensureProjectCopy means success. The second call finds the edited copy
    // and leaves it as it is.
    ASSERT_TRUE(LlEngine::ensureProjectCopy(QStringLiteral("Jahresüberblick_2024.lst"), QStringLiteral("Jahresüberblick.lst"), {}, {}).isEmpty());
    auto own = ReportProject::load(dir.filePath(QStringLiteral("Jahresüberblick_2024.lst")));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->title, QStringLiteral("Allgemein"));
    own->title = QStringLiteral("2024");
    ASSERT_TRUE(own->save(dir.filePath(QStringLiteral("Jahresüberblick_2024.lst"))));
    ASSERT_TRUE(LlEngine::ensureProjectCopy(QStringLiteral("Jahresüberblick_2024.lst"), QStringLiteral("Jahresüberblick.lst"), {}, {}).isEmpty());
    EXPECT_EQ(ReportProject::load(dir.filePath(QStringLiteral("Jahresüberblick_2024.lst")))->title, QStringLiteral("2024"));
    // Neither there: the general default is written and copied.
    ASSERT_TRUE(LlEngine::ensureProjectCopy(QStringLiteral("Summenhäufigkeit_1.lst"), QStringLiteral("Fehlt.lst"), {}, {}).isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Fehlt.lst"))));
    EXPECT_TRUE(ReportProject::load(dir.filePath(QStringLiteral("Summenhäufigkeit_1.lst"))).has_value());
}

TEST_F(ReportEngineTest, BrokenProjectIsRefusedAndKept)
{
    const QString broken = QStringLiteral("[Projekt]\nBreite=2000\n[Kreis K]\n");
    writeProject(QStringLiteral("Kaputt.lst"), broken);
    const int job = engine.LlJobOpen(-1);
    EXPECT_EQ(engine.LlPrintWithBoxStartA(job, 2, QStringLiteral("Kaputt.lst"), ll::kPrintPreview, 0, nullptr, QString()), ll::kErrBadProject);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("Zeile 3"))) << host.messages[0].toStdString();
    EXPECT_EQ(engine.LlPrint(job), ll::kErrNotYetPrinting);
    QFile f(dir.filePath(QStringLiteral("Kaputt.lst")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp1252::decode(f.readAll()), broken);
}

// A job number that was never opened, or that was closed already, gives kErrBadJob. A numeric
// value may use a decimal comma; text that is not a number, an empty name and a name containing a
// brace are refused.
TEST_F(ReportEngineTest, DefinitionsAreChecked)
{
    EXPECT_EQ(engine.LlDefineVariableA(42, QStringLiteral("A"), QStringLiteral("x")), ll::kErrBadJob);
    const int job = engine.LlJobOpen(-1);
    EXPECT_EQ(engine.LlDefineVariableExtA(job, QStringLiteral("Zahl"), QStringLiteral("12,5"), ll::kNumeric), ll::kOk);
    EXPECT_EQ(engine.LlDefineVariableExtA(job, QStringLiteral("Zahl"), QStringLiteral("zwölf"), ll::kNumeric), ll::kErrParameter);
    EXPECT_EQ(engine.LlDefineFieldExtA(job, QStringLiteral(""), QStringLiteral("1"), ll::kText), ll::kErrParameter);
    EXPECT_EQ(engine.LlDefineFieldExtA(job, QStringLiteral("a{b"), QStringLiteral("1"), ll::kText), ll::kErrParameter);
    EXPECT_EQ(engine.LlJobClose(job), ll::kOk);
    EXPECT_EQ(engine.LlJobClose(job), ll::kErrBadJob);
}

// A number the engine refuses prints empty in its row, never as the row before's figure.
TEST_F(ReportEngineTest, RefusedNumberPrintsEmptyNotThePreviousRow)
{
    // The box is 1500 high with rows of 50, room for all twelve rows on one page, so comparing
    // yMax alone tells the rows apart.
    writeProject(QStringLiteral("Zahlen.lst"), QStringLiteral(
        "[Projekt]\nBreite=2000\nHoehe=2800\n"
        "[Tabelle T]\nPosition=100,100\nGroesse=1800,1500\nZeilenhoehe=50\n"
        "Spalte=Name|600|links|{Name}\nSpalte=Wert|600|rechts|{Wert}\n"));
    // An empty value, a blank value, a word, nan, infinity and a value too large for a double are
    // each refused as numbers.
    const char* refused[] = {"", "  ", "zwölf", "nan", "inf", "1e999"};
    const int job = engine.LlJobOpen(-1);
    ASSERT_EQ(engine.LlPrintWithBoxStartA(job, 2, QStringLiteral("Zahlen.lst"), ll::kPrintPreview, 0, nullptr, QString()), ll::kOk);
    engine.LlPrintOptionsDialogA(job, nullptr, QString());
    engine.LlPrint(job);
    int row = 0;
    for (const char* text : refused) {
        engine.LlDefineFieldExtA(job, QStringLiteral("Name"), QStringLiteral("Gut%1").arg(row), ll::kText);
        EXPECT_EQ(engine.LlDefineFieldExtA(job, QStringLiteral("Wert"), QStringLiteral("4711"), ll::kNumeric), ll::kOk);
        engine.LlPrintFields(job);
        engine.LlDefineFieldExtA(job, QStringLiteral("Name"), QStringLiteral("Leer%1").arg(row), ll::kText);
        EXPECT_EQ(engine.LlDefineFieldExtA(job, QStringLiteral("Wert"), QString::fromUtf8(text), ll::kNumeric),
                  ll::kErrParameter) << text;
        engine.LlPrintFields(job);
        ++row;
    }
    ASSERT_EQ(engine.LlPrintEnd(job), ll::kOk);
    const auto doc = pdftext::read(host.dest.pdfPath);
    ASSERT_TRUE(doc.ok);
    const QStringList words = doc.texts();
    // The figure appears exactly once per good row, six times in all, so no refused row repeats
    // it.
    EXPECT_EQ(words.count(QStringLiteral("4711")), int(std::size(refused)));
    for (int r = 0; r < row; ++r) {
        const auto* leer = doc.find(QStringLiteral("Leer%1").arg(r));
        ASSERT_NE(leer, nullptr);
        for (const auto& word : doc.words)
            if (word.text == QLatin1String("4711"))
                EXPECT_GT(std::abs(word.yMax - leer->yMax), 0.3) << "row " << r << " shows the figure before it";
    }
}

// Whatever the counts, from none up to 200 variables, the default layout puts every object fully
// on its page and shows each variable and field as a placeholder in some line or column.
TEST(ReportProject, GenericDefaultKeepsEveryVariableAndFieldOnThePage)
{
    struct Case { int variables, fields; };
    const Case cases[] = {{0, 3}, {5, 0}, {200, 10}, {60, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.variables << " variables, " << k.fields << " fields");
        QStringList vars, fields;
        for (int i = 0; i < k.variables; ++i)
            vars << QStringLiteral("V%1").arg(i);
        for (int i = 0; i < k.fields; ++i)
            fields << QStringLiteral("F%1").arg(i);
        const ReportProject p = defaultProject(QStringLiteral("Betriebsbericht.lst"), vars, fields);
        QStringList shown;
        QRect page(0, 0, p.pageWidth, p.pageHeight);
        for (const ProjectObject& o : p.objects) {
            // QRect::contains with a rectangle checks that the object lies entirely inside the
            // page.
            EXPECT_TRUE(page.contains(QRect(o.x, o.y, o.width, o.height))) << o.name.toStdString();
            for (const QString& l : o.lines)
                shown << placeholderNames(l);
            for (const ProjectColumn& c : o.columns)
                shown << placeholderNames(c.content);
        }
        for (const QString& n : vars + fields)
            EXPECT_TRUE(shown.contains(n)) << n.toStdString();
    }
}

// Every setting changed here must survive serialize() followed by parse() unchanged: a line with
// leading spaces, '|' and '=', a colour, the Last pages setting and wrap.
TEST(ReportProject, RoundTripsThroughItsTextForm)
{
    ReportProject p = defaultProject(QStringLiteral("Summenhäufigkeit.lst"), {}, {});
    p.objects[0].lines << QStringLiteral("  eingerückt | mit Strich = und Gleich");
    p.objects[0].color = 0x0000FF;
    p.objects[0].pages = ProjectObject::Pages::Last;
    p.objects[0].wrap = true;
    const auto again = ReportProject::parse(p.serialize());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, p);
    EXPECT_TRUE(p.serialize().contains("\r\nZeile=Summenh\xe4ufigkeit {Zeitraum}\r\n")); // Windows-1252, CR LF
}

TEST(ReportProject, ParseErrorsNameTheLine)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"Titel=x\n", "Zeile 1"},
        {"[Projekt]\n[Text A]\nPosition=1\n", "Zeile 3"},
        {"[Projekt]\n[Text A]\n[Text a]\n", "Zeile 3"},
        {"[Projekt]\n[Tabelle T]\nSpalte=a|b|links|{x}\n", "Zeile 3"},
        {"[Projekt]\n[Text A]\nAusrichtung=oben\n", "Zeile 3"},
        {"[Projekt]\n\n[Text]\n", "Zeile 3"},
        {"[Text A]\n", "[Projekt]"},
    };
    for (const Case& k : cases) {
        QString err;
        EXPECT_FALSE(ReportProject::parse(QByteArray(k.text), &err).has_value()) << k.text;
        EXPECT_TRUE(err.contains(QString::fromLatin1(k.expected))) << k.text << " -> " << err.toStdString();
    }
}

// Numbers print with a decimal comma, so {Wert} gives "-22,5". ":n" fixes n decimals and rounds:
// -22.5 with none gives -23, and -0.001 with two gives 0,00 without a sign. Text values ignore the
// decimals, an unknown name prints nothing, doubled braces give literal braces and an unclosed
// brace is kept as written.
TEST(ReportProject, PlaceholdersFormatNumbersWithDecimalComma)
{
    const ReportValues row = {{QStringLiteral("Wert"), {QStringLiteral("-22.5"), true}},
                              {QStringLiteral("Name"), {QStringLiteral("CSB"), false}},
                              {QStringLiteral("Null"), {QStringLiteral("-0.001"), true}}};
    const ReportValues vars = {{QStringLiteral("Name"), {QStringLiteral("verdeckt"), false}},
                               {QStringLiteral("Jahr"), {QStringLiteral("2024"), false}}};
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"{Wert}", "-22,5"},
        {"{Wert:2}", "-22,50"},
        {"{Wert:0}", "-23"},
        {"{Null:2}", "0,00"},
        {"{Name} {Jahr}", "CSB 2024"},   // the row wins over the variables
        {"{Name:2}", "CSB"},
        {"{Fehlt}x", "x"},
        {"{{Name}}", "{Name}"},
        {"offen {Name", "offen {Name"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(k.in), row, vars), QString::fromUtf8(k.out)) << k.in;
}

} // namespace
