// AQS values: the year record, the grid's text file, and the window against the real server.
#include "editor_fixture.h"
#include "editors/aqs.h"
#include "editors/ui/aqs.h"
#include "logbook/workstation_fixture.h"
#include "output/pagewriter.h"
#include "output/pdftext.h"
#include "support/calc.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

using namespace aqs;

TEST(AqsSatz, RecordLayoutAndValueRules)
{
    Gitter g;
    beschriften(g);
    // The record keeps a date as a length byte followed by at most ten characters, so this text is
    // cut to "15.03.2024" with length 10.
    g[0][2] = QStringLiteral("15.03.2024 Nachmessung"); // longer than ten characters
    g[0][7] = QStringLiteral("01.12.2024");
    g[1][2] = QStringLiteral("12,5");
    g[2][2] = QStringLiteral("13.25");
    g[3][2] = QStringLiteral("keine Zahl");
    // Both of these small values are stored; on reading back, 0,01 shows as an empty cell while
    // 0,02 shows as "0,0".
    g[12][7] = QStringLiteral("0,01");
    g[11][7] = QStringLiteral("0,02");
    // inSatz turns the labelled grid into a year record, and toBytes always yields kRecordSize
    // bytes.
    const QByteArray b = inSatz(g).toBytes();
    ASSERT_EQ(b.size(), kRecordSize);
    EXPECT_EQ(b.at(0), 10);
    EXPECT_EQ(b.mid(1, 10), QByteArray("15.03.2024"));
    // Comparison 1, row 1 is the first value after the dates and the padding.
    double v = 0;
    // Values are 8-byte doubles copied in host byte order. The first one, at offset 72, is grid
    // cell (1, 2).
    memcpy(&v, b.constData() + 72, 8);
    EXPECT_EQ(v, 12.5);
    // Each comparison holds twelve values, and cell (r, c) lies at 72 + 8 × (12 × (c − 2) + (r −
    // 1)). For cell (11, 7) that is 72 + 8 × 70 = 632, where 0,02 was entered.
    memcpy(&v, b.constData() + 72 + 8 * (5 * 12 + 10), 8);
    EXPECT_EQ(v, 0.02);

    const auto s = Jahressatz::fromBytes(b);
    ASSERT_TRUE(s);
    Gitter zurueck;
    ausSatz(zurueck, *s);
    struct Fall {
        int r, c;
        QString text;
    };
    // Reading back shows values with one decimal and a comma: "13.25" with a dot was accepted and
    // returns as "13,3". Text that is not a number comes back empty.
    for (const Fall& f : {Fall{0, 2, QStringLiteral("15.03.2024")}, Fall{1, 2, QStringLiteral("12,5")},
                          Fall{2, 2, QStringLiteral("13,3")}, Fall{3, 2, QString()}, Fall{12, 7, QString()},
                          Fall{11, 7, QStringLiteral("0,0")}, Fall{0, 7, QStringLiteral("01.12.2024")}})
        EXPECT_EQ(zurueck[f.r][f.c], f.text) << f.r << "/" << f.c;
    EXPECT_EQ(wertText(0.05), QStringLiteral("0,1"));
    // A record one byte short is rejected rather than read partly.
    EXPECT_FALSE(Jahressatz::fromBytes(b.left(kRecordSize - 1)));
}

TEST(AqsSatz, PlantLineWithAndWithoutSubPlant)
{
    // Without a sub-plant, the line is "name / Landkreis district". A sub-plant inserts " --
    // Teilanlage" and its name before the district.
    EXPECT_EQ(anlagenzeile(QStringLiteral("Musterstadt"), QString(), QStringLiteral("Kassel")),
              QStringLiteral("Musterstadt / Landkreis Kassel"));
    EXPECT_EQ(anlagenzeile(QStringLiteral("Musterstadt"), QStringLiteral("Nord"), QStringLiteral("Kassel")),
              QStringLiteral("Musterstadt -- Teilanlage Nord / Landkreis Kassel"));
}

class AqsTest : public EditorTest {
protected:
    // Cell text in the window.
    static QString zelle(TFo_AQS& f, int r, int c) { return f.GrAQS->item(r, c)->text(); }
};

TEST_F(AqsTest, BinaryYearStoredAndReadBack)
{
    auto w = open();
    logOn(*w);
    const int jahr = w->workingDate().year();
    {
        // This first window is destroyed at the end of the block. The second one can only show the
        // values if they were stored.
        TFo_AQS f(*w, w.get());
        f.FormShow();
        EXPECT_EQ(f.SP_Jahr->value(), jahr);
        // The current year has no AQS file yet on the demo server, so opening the window reports
        // it missing.
        EXPECT_TRUE(prompt.messages.contains(QStringLiteral("AQS-Datei von %1 noch nicht vorhanden !").arg(jahr))) << log().toStdString();
        EXPECT_EQ(zelle(f, 5, 0), QStringLiteral("NH4-N"));
        EXPECT_EQ(zelle(f, 6, 1), QStringLiteral("LM"));
        // "4.6" with a dot is accepted and returns as "4,6". The non-numeric "abc" is dropped on
        // saving.
        f.GrAQS->item(0, 2)->setText(QStringLiteral("10.04.") + QString::number(jahr));
        f.GrAQS->item(1, 2)->setText(QStringLiteral("4,2"));
        f.GrAQS->item(2, 2)->setText(QStringLiteral("4.6"));
        f.GrAQS->item(3, 3)->setText(QStringLiteral("abc"));
        EXPECT_TRUE(f.logik().geaendert);
        prompt.messages.clear();
        f.Bt_SpeichernClick();
        EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("AQS-Datei gespeichert.")}) << log().toStdString();
        EXPECT_FALSE(f.logik().geaendert);
    }
    prompt.messages.clear();
    TFo_AQS f(*w, w.get());
    f.FormShow();
    EXPECT_TRUE(prompt.messages.isEmpty()) << log().toStdString();
    EXPECT_EQ(zelle(f, 0, 2), QStringLiteral("10.04.") + QString::number(jahr));
    EXPECT_EQ(zelle(f, 1, 2), QStringLiteral("4,2"));
    EXPECT_EQ(zelle(f, 2, 2), QStringLiteral("4,6"));
    EXPECT_EQ(zelle(f, 3, 3), QString());

    // Another year with unsaved changes: the old year is saved first, without a question.
    f.GrAQS->item(1, 4)->setText(QStringLiteral("9,9"));
    prompt.questions.clear();
    f.SP_Jahr->setValue(jahr - 1);
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(f.logik().jahr(), jahr - 1);
    f.SP_Jahr->setValue(jahr);
    EXPECT_EQ(zelle(f, 1, 4), QStringLiteral("9,9"));
}

TEST_F(AqsTest, TextModeIsASeparateFileAndKeepsText)
{
    auto w = open();
    logOn(*w);
    const int jahr = w->workingDate().year() - 1;
    // Selecting a day of last year moves the working date to jahr, the year the spreadsheet name
    // below is built for.
    w->Kalender->setSelectedDate(QDate(jahr, 6, 1));
    w->KalenderClick();
    TFo_AQS f(*w, w.get());
    f.FormShow();
    f.cbText->setChecked(true);
    f.cbTextClick();
    // Text mode is remembered as the Textdatei key of section AQS in the workstation's ini file.
    EXPECT_TRUE(w->tarologIni().readBool(QStringLiteral("AQS"), QStringLiteral("Textdatei"), false));
    // Text mode keeps any cell text, such as a date in words or "n.n.", which the binary record
    // would drop.
    f.GrAQS->item(0, 2)->setText(QStringLiteral("3. März"));
    f.GrAQS->item(1, 2)->setText(QStringLiteral("n.n."));
    f.GrAQS->item(2, 2)->setText(QStringLiteral("7,25"));
    f.Bt_SpeichernClick();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("AQS-Datei gespeichert."))) << log().toStdString();
    // The spreadsheet copy in the export folder, as a spreadsheet program reads it.
    const QString xls = w->exportverzeichnis() + tabellenname(jahr);
    ASSERT_TRUE(QFileInfo::exists(xls)) << log().toStdString();
    // The spreadsheet content is only checked where a spreadsheet program is available. The file's
    // existence is checked in any case.
    if (calc::available()) {
        QString lo;
        const calc::Sheet sheet = calc::open(xls, &lo);
        ASSERT_FALSE(sheet.isEmpty()) << lo.toStdString();
        EXPECT_EQ(calc::at(sheet, 0, 2).text, QStringLiteral("3. März"));
        EXPECT_EQ(calc::at(sheet, 1, 2).text, QStringLiteral("n.n."));
        EXPECT_EQ(calc::at(sheet, 2, 2), (calc::Cell{QStringLiteral("7.25"), false}));
        EXPECT_EQ(calc::at(sheet, 5, 0).text, QStringLiteral("NH4-N"));
    }
    // Binary and text mode read separate files for the same year, so switching back and forth
    // shows each file's own cells.
    f.cbText->setChecked(false);
    f.cbTextClick();
    // The binary year shows its own values (the demo's comparisons), never the text mode's.
    EXPECT_NE(zelle(f, 1, 2), QStringLiteral("n.n."));
    f.cbText->setChecked(true);
    f.cbTextClick();
    EXPECT_EQ(zelle(f, 1, 2), QStringLiteral("n.n."));
}

TEST_F(AqsTest, SwitchingTheFileKindNeverConvertsTheYear)
{
    auto w = open();
    logOn(*w);
    // The year is three years back and opens in binary mode. The assertion below makes sure it
    // does not start in text mode.
    const int jahr = w->workingDate().year() - 3;
    const QString xls = w->exportverzeichnis() + tabellenname(jahr);
    TFo_AQS f(*w, w.get());
    f.FormShow();
    f.SP_Jahr->setValue(jahr);
    ASSERT_FALSE(f.logik().textModus());
    // Both cases run in turn on one window. The second case relies on the first having saved 5,5
    // into the binary year, and checks that the declined 6,5 leaves it there.
    struct Fall {
        const char* was;
        QString getippt;
        bool speichern;
        QString binaer; // the binary year's cell afterwards
    } const faelle[] = {
        {"saved in the binary file it came from", QStringLiteral("5,5"), true, QStringLiteral("5,5")},
        {"dropped", QStringLiteral("6,5"), false, QStringLiteral("5,5")},
    };
    for (const Fall& fall : faelle) {
        f.GrAQS->item(1, 2)->setText(fall.getippt);
        prompt.questions.clear();
        prompt.messages.clear();
        // This is the answer to the save question asked when the file kind changes with unsaved
        // edits.
        prompt.yesNoAnswers = {fall.speichern};
        f.cbText->setChecked(true);
        f.cbTextClick();
        EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Änderungen werden nicht automatisch gespeichert. Jetzt speichern ?")})
            << fall.was;
        EXPECT_TRUE(f.logik().textModus()) << fall.was;
        // The text year was never written: it is still missing, and so is its spreadsheet.
        EXPECT_TRUE(prompt.messages.contains(QStringLiteral("AQS-Datei von %1 noch nicht vorhanden !").arg(jahr)))
            << fall.was << ": " << log().toStdString();
        // Whether or not the edit was saved, the text year opens empty and no spreadsheet copy is
        // written, so nothing is carried over from the binary year.
        EXPECT_EQ(zelle(f, 1, 2), QString()) << fall.was;
        EXPECT_FALSE(QFileInfo::exists(xls)) << fall.was;
        prompt.questions.clear();
        f.cbText->setChecked(false);
        f.cbTextClick();
        // Leaving the untouched text view has nothing to save, so no question is asked.
        EXPECT_TRUE(prompt.questions.isEmpty()) << fall.was;
        EXPECT_EQ(zelle(f, 1, 2), fall.binaer) << fall.was;
    }
}

TEST_F(AqsTest, RemarkOpensFromTheLastRowAndIsStoredOnTheNextClick)
{
    auto w = open();
    logOn(*w);
    TFo_AQS f(*w, w.get());
    f.FormShow();
    f.show();
    f.GrAQS->item(0, 4)->setText(QStringLiteral("01.07.2025"));
    // A click in row 13 opens the remark panel for that column, headed with the column's date from
    // row 0. The year spinner stays disabled while the panel is open.
    f.GrAQSClick(13, 4);
    ASSERT_TRUE(f.Panel_AQS->isVisible()) << log().toStdString();
    EXPECT_FALSE(f.SP_Jahr->isEnabled());
    EXPECT_EQ(f.lbDatum->text(), QStringLiteral("Bemerkungen vom 01.07.2025"));
    f.Memo_AQS->setPlainText(QStringLiteral("Labor Süd\nProbe trüb"));
    // A click on another cell closes the panel and stores the memo split at line breaks.
    f.GrAQSClick(3, 3);
    EXPECT_FALSE(f.Panel_AQS->isVisible());
    EXPECT_TRUE(f.SP_Jahr->isEnabled());
    EXPECT_EQ(f.logik().bemerkungHolen(3), (QStringList{QStringLiteral("Labor Süd"), QStringLiteral("Probe trüb")})) << log().toStdString();
    // A remark without a date still prints, headed "Datum ?"; a date without remark is noted.
    f.GrAQS->item(0, 4)->setText(QString());
    f.GrAQS->item(0, 2)->setText(QStringLiteral("02.02.2025"));
    f.GrAQS->item(1, 2)->setText(QStringLiteral("17,5"));
    // Without pdftotext the test stops here; the remark checks above have already run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // In the print data, the third remark list belongs to a column whose date was cleared, so the
    // printout heads it "Datum ?".
    const Druckdaten d{f.logik().jahr(), QStringLiteral("Musterstadt / Landkreis X"),
                       {QStringList{}, QStringList{}, QStringList{QStringLiteral("Labor"), QStringLiteral("Probe")}}};
    TFo_AQSDruck druck(f.logik().gitter, d, &f);
    const QString pdf = work.filePath(QStringLiteral("aqs.pdf"));
    ASSERT_EQ(druck.savePdf(pdf, true), QString());
    const pdftext::Document doc = pdftext::read(pdf);
    const QStringList woerter = doc.texts();
    for (const char* wort : {"AQS-Werte", "Musterstadt", "02.02.2025", "17,5", "Datum", "?", "Labor", "Probe", "Keine", "Bemerkung", "(EM=Eigenmessung,"})
        EXPECT_TRUE(woerter.contains(QString::fromUtf8(wort))) << wort << " not in " << woerter.join(' ').toStdString();
    // The value stands in the column of its comparison, right of its row label.
    const pdftext::Word* em = doc.find(QStringLiteral("17,5"));
    const pdftext::Word* bsb = doc.find(QStringLiteral("BSB"));
    ASSERT_TRUE(em && bsb);
    // A larger xMin puts the value to the right of its row label on the page.
    EXPECT_GT(em->xMin, bsb->xMin);
    // Closing the window asks whether to save, and the answer "no" leaves the year unsaved.
    prompt.yesNoAnswers = {false};
    f.close();
}

TEST_F(AqsTest, RightIsRequired)
{
    auto w = open();
    // GAST4 is the level 4 user added for the whole test suite. Level 4 lacks the right to enter
    // AQS values.
    logOn(*w, QStringLiteral("GAST4"), QStringLiteral("gast4"));
    AQS_oeffnen(*w, w.get());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Sie haben keine ausreichenden Rechte !"))) << log().toStdString();
    // After the refusal no modal dialog is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AqsTest, ClosingWithChangesAsksAndSaves)
{
    auto w = open();
    logOn(*w);
    const int jahr = w->workingDate().year();
    // The callback acts on the TFo_AQS dialog that AQS_oeffnen opens. Escape closes it, and the
    // save question is answered yes.
    amDialog<TFo_AQS>([&](TFo_AQS* f) {
        f->GrAQS->item(12, 7)->setText(QStringLiteral("0,7"));
        prompt.yesNoAnswers = {true};
        QTest::keyClick(f, Qt::Key_Escape);
    });
    AQS_oeffnen(*w, w.get());
    EXPECT_TRUE(prompt.questions.contains(QStringLiteral("Änderungen werden nicht automatisch gespeichert. Jetzt speichern ?")));
    TFo_AQS f(*w, w.get());
    f.FormShow();
    EXPECT_EQ(f.SP_Jahr->value(), jahr);
    // A fresh window on the same year shows 0,7, so the value was written when the dialog closed.
    EXPECT_EQ(zelle(f, 12, 7), QStringLiteral("0,7"));
}
