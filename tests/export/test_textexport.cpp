// The day-value export in its three formats: the text file byte by byte, the spreadsheets as
// LibreOffice Calc reads them, and what a broken day or folder leaves behind.
#include "export/textexport.h"
#include "support/scripted_prompt.h"
#include "reports/period/period_fixture.h"
#include "support/calc.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace periodfixture;

// An unreadable or missing file gives an empty array, so the comparisons below fail instead of
// stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 5 … 7 March 2004: parameter 61 = 12.5 + day, 34 missing on the 5th, 42 always missing.
struct Tage {
    QMap<QDate, DayRecord> tage;
    QList<QDate> gelesen;
    // Fills the 5th to 7th: parameter 61 is 12.5, 13.5 and 14.5, and parameter 34 is missing, 600
    // and 700. Any other parameter, such as 1, is never set.
    Tage()
    {
        for (int d = 5; d <= 7; ++d) {
            DayRecord r;
            r.setDate(QDate(2004, 3, d));
            r.setParam(61, 7.5 + d);
            r.setParam(34, d == 5 ? kMissing : 100.0 * d);
            tage[r.date().value()] = r;
        }
    }
    // The reader captures this, so the Tage object must outlive it. Every requested date is logged
    // in gelesen, and a date without a record gives nullopt, which the export treats as a failed
    // read.
    TagLeser leser()
    {
        return [this](const QDate& d) -> std::optional<DayRecord> {
            gelesen << d;
            if (!tage.contains(d))
                return std::nullopt;
            return tage[d];
        };
    }
};

TEST(ExportZahl, TwoDecimalsTenDigits)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {12.5, "12,50"},        {-999.0, "-999,00"},       {0.0, "0,00"},           {-0.001, "0,00"},
        {0.005, "0,01"},        {123456789.123, "123456789,10"}, {1234567890.4, "1234567890,00"},
        {12345678901.5, "1,234567890E+10"}, {-2.5e15, "-2,500000000E+15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportZahl(c.v), QString::fromLatin1(c.text)) << c.v;
}

// As the expected bytes show, the three option flags are parameter names instead of numbers, a
// date column, and missing written as 0. Lines are semicolon-separated with CRLF, and columns
// follow the order of the index list.
TEST(TextExport, HeadingAndLinesAsTheOptionsSay)
{
    const ParameterCatalogue cat = catalogue();
    QTemporaryDir dir;
    struct Case {
        const char* what;
        ExportOptionen o;
        QDate bis;
        QByteArray bytes;
    } cases[] = {
        {"numbers, date, missing as -999", {false, true, false}, QDate(2004, 3, 6),
         "Datum;34;61\r\n5.3.2004;-999,00;12,50\r\n6.3.2004;600,00;13,50\r\n"},
        {"one day gives the heading and one line", {false, false, false}, QDate(2004, 3, 5),
         "34;61\r\n-999,00;12,50\r\n"},
        {"names and missing as 0", {true, false, true}, QDate(2004, 3, 5), "BSB5 Zulauf;Zulaufmenge\r\n0,00;12,50\r\n"},
    };
    for (const Case& c : cases) {
        Tage t;
        ScriptedPrompt p;
        const ExportErgebnis e =
            Export_schreiben(dir.path(), QDate(2004, 3, 5), c.bis, {34, 61}, cat, c.o, t.leser(), p);
        ASSERT_TRUE(e.geschrieben) << c.what;
        EXPECT_EQ(e.datei, dir.filePath("VMR_EXP.TXT"));
        EXPECT_EQ(readAll(e.datei), c.bytes) << c.what;
        ASSERT_EQ(p.messages.size(), 1);
        // The text export's message goes on after the first sentence, unlike the BIFF message
        // checked further down.
        EXPECT_TRUE(p.messages[0].startsWith(QStringLiteral("Datei  > %1 < wurde geschrieben.\r\nSie können").arg(e.datei)));
    }
}

// For each format, a file already present at the target must stay as it was when a day fails to
// read or the folder is missing; an empty selection gets its own message.
TEST(TextExport, FailuresLeaveNoHalfFile)
{
    const ParameterCatalogue cat = catalogue();
    for (ExportFormat f : {ExportFormat::Text, ExportFormat::Xls, ExportFormat::Xlsx}) {
        QTemporaryDir dir;
        // The target name depends only on the format, so the pre-existing file is exactly the one
        // an export would replace.
        const QString path = dir.filePath(exportDateiname(f));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("vorher");
        }
        ExportOptionen o;
        o.format = f;
        Tage t;
        ScriptedPrompt p;
        // the 8th is not in the logbook
        ExportErgebnis e = Export_schreiben(dir.path(), QDate(2004, 3, 5), QDate(2004, 3, 9), {61}, cat, o, t.leser(), p);
        EXPECT_FALSE(e.geschrieben);
        EXPECT_EQ(p.messages, QStringList{"Monat_Auswerten : Fehler beim Lesen der Tageswerte !"}) << int(f);
        // The 5th to 7th read, the 8th fails, and the 9th is never requested.
        EXPECT_EQ(t.gelesen.size(), 4) << "the export ends at the day that failed";
        EXPECT_EQ(readAll(path), QByteArray("vorher")) << int(f);
        // Hidden files are counted too, so any leftover file from the failed export, even a
        // dot-named one, would show here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << int(f);

        ScriptedPrompt p2;
        e = Export_schreiben(dir.filePath("gibtsnicht"), QDate(2004, 3, 5), QDate(2004, 3, 6), {61}, cat, o, t.leser(),
                             p2);
        EXPECT_FALSE(e.geschrieben);
        ASSERT_EQ(p2.messages.size(), 1);
        EXPECT_TRUE(p2.messages[0].startsWith(f == ExportFormat::Text ? "Fehler beim Exportieren der Namen !"
                                                                      : "Fehler beim Schreiben der MS-Excel Datei !"))
            << p2.messages[0].toStdString();

        ScriptedPrompt p3;
        e = Export_schreiben(dir.path(), QDate(2004, 3, 5), QDate(2004, 3, 6), {}, cat, o, t.leser(), p3);
        EXPECT_EQ(p3.messages, QStringList{"Sie haben keine Werte ausgewählt (s.Auswahl, Grafik u. Export) !"});
    }
}

// Each record has a 2-byte type and a 2-byte length, little-endian, then the payload. A text
// cell's length is 8 bytes of fields plus its characters, for example 13 = 8 + 5 for "Datum" and
// 16 = 8 + 8 for the date. The number cell is 14 = 6 + an 8-byte double. The last record has
// length 0.
TEST(TextExport, BiffFileRecordByRecord)
{
    const ParameterCatalogue cat = catalogue();
    QTemporaryDir dir;
    Tage t;
    ScriptedPrompt p;
    ExportOptionen o;
    o.format = ExportFormat::Xls;
    o.mitDatum = true;
    const ExportErgebnis e = Export_schreiben(dir.path(), QDate(2004, 3, 5), QDate(2004, 3, 5), {34}, cat, o, t.leser(), p);
    ASSERT_TRUE(e.geschrieben);
    // The BIFF success message is only this one sentence.
    EXPECT_EQ(p.messages, QStringList{QStringLiteral("Datei  > %1 < wurde geschrieben.").arg(dir.filePath("VMR_EXP.XLS"))});
    QByteArray expected = QByteArray::fromHex("090808000000100000000000");
    expected += QByteArray::fromHex("04020d00" "0000" "0000" "0000" "0500") + "Datum";
    expected += QByteArray::fromHex("04020a00" "0000" "0100" "0000" "0200") + "34";
    expected += QByteArray::fromHex("04021000" "0100" "0000" "0000" "0800") + "5.3.2004";
    expected += QByteArray::fromHex("03020e00" "0100" "0100" "0000" "0000000000000000"); // missing → 0
    expected += QByteArray::fromHex("0a000000");
    EXPECT_EQ(readAll(e.datei).toHex(), expected.toHex());
}

TEST(TextExport, BiffWritesNoZerosForADayWithoutValues)
{
    const ParameterCatalogue cat = catalogue();
    QTemporaryDir dir;
    Tage t;
    // The logbook's last day, today: it exists and holds nothing yet.
    DayRecord leer;
    leer.setDate(QDate(2004, 3, 8));
    t.tage[QDate(2004, 3, 8)] = leer;
    ScriptedPrompt p;
    ExportOptionen o;
    o.format = ExportFormat::Xls;
    o.mitDatum = true;
    o.fehlendNull = true; // as the window sets it for this format
    const ExportErgebnis e = Export_schreiben(dir.path(), QDate(2004, 3, 5), QDate(2004, 3, 8), {34, 61}, cat, o, t.leser(), p);
    ASSERT_TRUE(e.geschrieben);
    // Number cells (record 0x0203) per sheet row.
    QMap<int, QList<double>> zahlen;
    const QByteArray b = readAll(e.datei);
    // Walks the file record by record, skipping each 4-byte header plus its payload. Only 14-byte
    // number records are collected, with the row at payload offset 0 and the double after 6 bytes
    // of row, column and format fields.
    for (qsizetype off = 0; off + 4 <= b.size();) {
        const int typ = quint8(b[off]) | quint8(b[off + 1]) << 8;
        const int laenge = quint8(b[off + 2]) | quint8(b[off + 3]) << 8;
        if (typ == 0x0203 && laenge == 14) {
            const int zeile = quint8(b[off + 4]) | quint8(b[off + 5]) << 8;
            double v = 0;
            memcpy(&v, b.constData() + off + 10, 8);
            zahlen[zeile] << v;
        }
        off += 4 + laenge;
    }
    struct Fall {
        int zeile;
        QList<double> werte;
    } const faelle[] = {
        {1, {0.0, 12.5}},     // 5.3.: one value missing, written as 0 beside the other
        {3, {700.0, 14.5}},   // 7.3.
        {4, {}},              // 8.3.: no value at all, so no zeros either
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(zahlen.value(f.zeile), f.werte) << "row " << f.zeile;
    EXPECT_TRUE(b.contains("8.3.2004")) << "the empty day keeps its date";
}

class ExportInCalc : public ::testing::TestWithParam<ExportFormat> {};

// Rows are the heading plus the 5th to 7th; columns are the date, then parameters 1, 34 and 61 in
// list order. The Cell flag is true for the heading, and for the date only in BIFF, where it stays
// text.
TEST_P(ExportInCalc, CellsArriveAsWritten)
{
    if (!calc::available())
        GTEST_SKIP() << "soffice (LibreOffice Calc) is not installed";
    const ParameterCatalogue cat = catalogue();
    QTemporaryDir dir;
    Tage t;
    ScriptedPrompt p;
    ExportOptionen o;
    o.format = GetParam();
    o.mitDatum = true;
    o.parameterNamen = true;
    const ExportErgebnis e = Export_schreiben(dir.path(), QDate(2004, 3, 5), QDate(2004, 3, 7), {1, 34, 61}, cat, o,
                                              t.leser(), p);
    ASSERT_TRUE(e.geschrieben);
    QString log;
    const calc::Sheet s = calc::open(e.datei, &log);
    ASSERT_EQ(s.size(), 4) << log.toStdString();
    EXPECT_EQ(calc::at(s, 0, 0), (calc::Cell{"Datum", true}));
    EXPECT_EQ(calc::at(s, 0, 1), (calc::Cell{"Wetterschlüssel", true}));
    EXPECT_EQ(calc::at(s, 0, 3), (calc::Cell{"Zulaufmenge", true}));
    const bool xlsx = GetParam() == ExportFormat::Xlsx;
    // BIFF keeps the date as its text, xlsx holds a date
    EXPECT_EQ(calc::at(s, 1, 0), (calc::Cell{"5.3.2004", !xlsx}));
    EXPECT_EQ(calc::at(s, 3, 0), (calc::Cell{"7.3.2004", !xlsx}));
    EXPECT_EQ(calc::at(s, 1, 3), (calc::Cell{"12.5", false}));
    EXPECT_EQ(calc::at(s, 2, 2), (calc::Cell{"600", false}));
    // A missing value: the number 0 in BIFF; an empty cell in xlsx unless asked for 0.
    EXPECT_EQ(calc::at(s, 1, 2), (calc::Cell{xlsx ? "" : "0", false}));
    // Parameter 1 is never set in any record, so its cell is missing on every day.
    EXPECT_EQ(calc::at(s, 1, 1), (calc::Cell{xlsx ? "" : "0", false}));
}

// Names the instances "Biff" and "Xlsx" in the test names.
INSTANTIATE_TEST_SUITE_P(Formats, ExportInCalc, ::testing::Values(ExportFormat::Xls, ExportFormat::Xlsx),
                         [](const auto& info) { return info.param == ExportFormat::Xls ? "Biff" : "Xlsx"; });

} // namespace
