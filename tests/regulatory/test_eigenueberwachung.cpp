// Online self-monitoring: template and binding files, inserting a month's figures (all or
// nothing), the upload file byte for byte, refused files; the monthly figures of the variables.
#include "model/cp1252.h"
#include "support/scripted_prompt.h"
#include "model/roleindices.h"
#include "regulatory/eigenueberwachung.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE in a void helper ends only this helper on failure; the calling test keeps running
// and fails at its own checks.
void schreibe(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A missing or unreadable file yields an empty array, so a byte comparison fails instead of the
// test stopping.
QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test builds its own fixture, so the temporary directory, the prompt log and the table start
// empty.
struct Fixture {
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    EigenTabelle t;
    QString pfad(const char* n) const { return dir.filePath(QString::fromLatin1(n)); }
    // Two items and a free row: "Abwassermenge" bound to variable 6, "BSB Ablauf" to 17 with
    // empty number fields, row 3 unbound.
    void laden()
    {
        // Header row of month names, then each item row has 14 tabs, so the short code lands in
        // column 14 and the row text in column 15. It is encoded as cp1252 because of the umlaut
        // in the header.
        schreibe(pfad("vorlage.txt"), cp1252::encode(QStringLiteral(
                                          "Jan\tFeb\tMär\r\n"
                                          "\t\t\t\t\t\t\t\t\t\t\t\t\t\tQ\tAbwassermenge\r\n"
                                          "\t\t\t\t\t\t\t\t\t\t\t\t\t\tBSB\tBSB Ablauf\r\n"
                                          "\t\t\t\t\t\t\t\t\t\t\t\t\t\tX\tfrei\r\n")));
        // Fields per line: row text, two number fields, variable, short code. Line order gives the
        // row, so bindung[1] is the first item.
        schreibe(pfad("bindung.vmr"), cp1252::encode(QStringLiteral("Abwassermenge\t1\t1\t6\tQ\r\n"
                                                                    "BSB Ablauf\t\t\t17\tBSB\r\n"
                                                                    "frei\t3\t3\t0\t\r\n")));
        ASSERT_TRUE(eigenueb::tabelleLaden(t, pfad("vorlage.txt"), QLatin1Char('\t'), prompt));
        ASSERT_TRUE(eigenueb::bindungLaden(t, pfad("bindung.vmr"), prompt));
    }
};

// Only variables 6 and 17 get a figure; every other variable stays unset.
MonatsVariablen werte(double q, double stufe)
{
    MonatsVariablen v;
    v[6] = q;
    v[17] = stufe;
    return v;
}

// Decimals per variable: 0 for variable 6 and 2 for all others, so 123456.4 prints as "123456" and
// 2.0 as "2,00".
const auto zweiNk = [](int v) { return v == 6 ? 0 : 2; };

} // namespace

TEST(Eigenueberwachung, BindingAndInsertion)
{
    Fixture f;
    f.laden();
    EXPECT_TRUE(f.prompt.messages.isEmpty()) << f.prompt.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.t.bindung[2].variable, 17);
    EXPECT_EQ(f.t.bindung[2].nummer1, QStringLiteral("2")); // empty number fields default to the row
    EXPECT_EQ(f.t.bindung[2].nummer2, QStringLiteral("2"));
    EXPECT_EQ(f.t.bindung[3].variable, 0);

    // Month 3 goes into grid column 2. Row 3 is bound to variable 0 and stays empty.
    ASSERT_TRUE(eigenueb::einfuegen(f.t, 3, werte(123456.4, 2.0), zweiNk, false, f.prompt));
    EXPECT_EQ(f.t.grid.cell(1, 2), QStringLiteral("123456"));
    EXPECT_EQ(f.t.grid.cell(2, 2), QStringLiteral("2,00"));
    EXPECT_EQ(f.t.grid.cell(3, 2), QString());
    EXPECT_TRUE(f.t.geaendert);

    // A second insertion without overwriting changes nothing, also not the rows before the first
    // filled one.
    f.t.grid.setCell(1, 2, QString());
    // Row 2 still holds a value, so with overwriting off the whole insertion is refused and the
    // cleared row 1 is not refilled.
    EXPECT_FALSE(eigenueb::einfuegen(f.t, 3, werte(1.0, 3.0), zweiNk, false, f.prompt));
    EXPECT_EQ(f.prompt.messages, QStringList{QStringLiteral("Alte Werte vorhanden ! (Überschreiben=AUS)")});
    EXPECT_EQ(f.t.grid.cell(1, 2), QString());
    EXPECT_EQ(f.t.grid.cell(2, 2), QStringLiteral("2,00"));
    ASSERT_TRUE(eigenueb::einfuegen(f.t, 3, werte(1.0, 3.0), zweiNk, true, f.prompt));
    EXPECT_EQ(f.t.grid.cell(2, 2), QStringLiteral("3,00"));

    // The binding file written back keeps the row texts and numbers.
    const QByteArray b = eigenueb::bindungText(f.t);
    // Empty number fields are written back as the row number, and rows beyond the template come
    // out with number = row and variable 0.
    EXPECT_TRUE(b.startsWith("Abwassermenge\t1\t1\t6\tQ\r\nBSB Ablauf\t2\t2\t17\tBSB\r\nfrei\t3\t3\t0\t\r\n\t4\t4\t0\t\r\n"))
        << b.left(120).toStdString();
    // One line per binding row, 100 in all.
    EXPECT_EQ(b.count("\r\n"), 100);
}

TEST(Eigenueberwachung, UploadFileByteForByte)
{
    Fixture f;
    f.laden();
    // Month 1 goes into grid column 0.
    ASSERT_TRUE(eigenueb::einfuegen(f.t, 1, werte(1500.0, 1.5), zweiNk, false, f.prompt));
    const QString csv = f.pfad("EIGENUEBER_2024.CSV");
    ASSERT_TRUE(eigenueb::hochladeDateiSchreiben(f.t, csv, f.prompt));
    // An empty row is 26 semicolons, the same 27 fields that every other row below has.
    const QString leer(26, QLatin1Char(';'));
    QString erwartet = QStringLiteral("Jan;Feb;Mär") + QString(24, QLatin1Char(';')) + QStringLiteral("\r\n");
    erwartet += QStringLiteral("1500") + QString(14, QLatin1Char(';')) + QStringLiteral("Q;Abwassermenge") +
                QString(11, QLatin1Char(';')) + QStringLiteral("\r\n");
    erwartet += QStringLiteral("1,50") + QString(14, QLatin1Char(';')) + QStringLiteral("BSB;BSB Ablauf") +
                QString(11, QLatin1Char(';')) + QStringLiteral("\r\n");
    erwartet += QString(14, QLatin1Char(';')) + QStringLiteral("X;frei") + QString(11, QLatin1Char(';')) + QStringLiteral("\r\n");
    // Rows past the template are still written, each as an empty row.
    for (int r = 4; r < EigenTabelle::kZeilen; ++r)
        erwartet += leer + QStringLiteral("\r\n");
    EXPECT_EQ(lies(csv), cp1252::encode(erwartet));
}

TEST(Eigenueberwachung, RefusedFiles)
{
    struct Case {
        const char* name;
        QByteArray tabelle;
        QString meldungBeginn;
    };
    // 102 rows, and in the second case 31 fields on one line, are both refused with a message
    // starting "Die Tabelle >".
    QByteArray zuViele;
    for (int i = 0; i < 102; ++i)
        zuViele += "a\tb\r\n";
    const Case cases[] = {
        {"too many rows", zuViele, QStringLiteral("Die Tabelle >")},
        {"too many columns", QByteArray(30, '\t') + "\r\n", QStringLiteral("Die Tabelle >")},
    };
    for (const Case& c : cases) {
        Fixture f;
        // A marker cell that must survive shows that a refused file leaves the old grid as it was.
        f.t.grid.setCell(1, 0, QStringLiteral("alt"));
        schreibe(f.pfad("t.txt"), c.tabelle);
        EXPECT_FALSE(eigenueb::tabelleLaden(f.t, f.pfad("t.txt"), QLatin1Char('\t'), f.prompt)) << c.name;
        EXPECT_TRUE(f.prompt.messages.value(0).startsWith(c.meldungBeginn)) << c.name;
        EXPECT_EQ(f.t.grid.cell(1, 0), QStringLiteral("alt")) << c.name;
    }
    Fixture f;
    EXPECT_FALSE(eigenueb::bindungLaden(f.t, f.pfad("fehlt.vmr"), f.prompt));
    EXPECT_EQ(f.prompt.messages, QStringList{QStringLiteral("Zuordnung noch nicht vorhanden !")});
    schreibe(f.pfad("b.vmr"), "eins\t1\t1\t150\tX\r\nzwei\t2\t2\t7\tY\r\n");
    ScriptedPrompt p;
    EXPECT_TRUE(eigenueb::bindungLaden(f.t, f.pfad("b.vmr"), p));
    EXPECT_EQ(f.t.bindung[1].variable, 0);
    EXPECT_EQ(f.t.bindung[2].variable, 7);
    ASSERT_EQ(p.messages.size(), 1);
    EXPECT_TRUE(p.messages[0].contains(QStringLiteral("Zeile 1"))) << p.messages[0].toStdString();
}

TEST(Eigenueberwachung, MonthlyFiguresOfTheVariables)
{
    MonthResult r;
    r.twTage = 12;
    r.twMaxZulauf2 = 10.0;
    r.sb = {2, 3, 1, 2};
    r.zulaufAmMaxTagAbl[0] = 4321.0;
    r.tageGelesen = 30;
    r.param[35].count = 9; // parameter 36: BSB outflow
    r.param[35].mean = 7.5;
    r.param[35].maximum = 12.0;
    RoleIndices roles;
    roles.mesAbl[RoleIndices::BSB - 1] = 36;
    // The third argument comes back unchanged as variable 12.
    const MonatsVariablen v = monatsVariablen(r, roles, 30000.0);
    struct Case {
        int n;
        std::optional<double> wert;
    };
    // Parameter numbers are 1-based and param is 0-based, so role 36 reaches param[35]; its count,
    // mean and maximum are variables 42, 43 and 44. std::nullopt means the variable has no figure
    // at all.
    const Case cases[] = {{1, 12.0}, {4, 36.0}, {12, 30000.0}, {17, 3.0}, {42, 9.0}, {43, 7.5}, {44, 12.0},
                          {45, 4321.0}, {92, 30.0}, {39, std::nullopt} /* inflow BSB role not set */, {80, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(v[c.n], c.wert) << c.n;
}
