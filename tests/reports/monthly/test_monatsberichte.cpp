// The monthly tables window against the real data server: two months of a year into their
// columns, the log of the last month only, the table saved and read back, the text log saved, and
// the menu item that opens it.
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "support/main_window.h"
#include "calc/InterneVariablen.h"
#include "model/rtf.h"
#include "model/cp1252.h"
#include "model/workdir.h"
#include "reports/monthly/ui/monatsberichte.h"

#include "model/helpers.h"
#include "app/menues.h"

#include <QCalendarWidget>
#include <QTableWidget>
#include <QTextEdit>

namespace {

class MonatsberichteTest : public WorkstationTest {
protected:
    std::unique_ptr<TForm1> open()
    {
        prepareWorkDir(work.path());
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        return openMainWindow(o);
    }
    static QString cell(QTableWidget* t, int r, int c) { return t->item(r, c) ? t->item(r, c)->text() : QString(); }

    QTemporaryDir work;
    ScriptedPrompt prompt;
};

} // namespace

TEST_F(MonatsberichteTest, TwoMonthsIntoTheirColumnsSavedAndReadBack)
{
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    // Variables as the dialog would name them; the second of the demo's is left without a name.
    w->interneVariablen()[2].name.clear();
    w->interneVariablen()[1].name = QStringLiteral("TW-Tage");
    w->interneVariablen()[1].decimals = 0;
    w->interneVariablen()[92].name = QStringLiteral("Tage[gelesen]");
    w->interneVariablen()[92].decimals = 0;

    const QDate t = QDate::currentDate();
    const QDate first = QDate(t.year(), t.month(), 1).addMonths(-5);
    const QDate second = first.addMonths(1);
    if (first.year() != second.year())
        GTEST_SKIP() << "the two months lie in different years";

    TFo_Monatsberichte dlg(*w, w.get());
    for (const QDate& m : {first, second}) {
        dlg.setMonat(m.month(), m.year());
        prompt.textAnswers = {QStringLiteral("16")};
        prompt.yesNoAnswers = {true, false}; // keep the foreign-water value; do not store
        ASSERT_TRUE(dlg.erstellen()) << prompt.log.join('|').toStdString();
    }
    QTableWidget* g = dlg.grid();
    EXPECT_EQ(cell(g, 0, first.month() + 1), helpers::monthName(first.month()));
    EXPECT_EQ(cell(g, 92, 1), QStringLiteral("Tage gelesen "));
    EXPECT_EQ(cell(g, 92, first.month() + 1), QString::number(first.daysInMonth()));
    EXPECT_EQ(cell(g, 92, second.month() + 1), QString::number(second.daysInMonth()));
    EXPECT_FALSE(cell(g, 1, second.month() + 1).isEmpty());
    EXPECT_TRUE(cell(g, 2, 1).isEmpty()); // a variable without a name stays out
    const QStringList log = dlg.log()->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.first(), QStringLiteral("Monatsbericht für %1 %2").arg(helpers::monthName(second.month())).arg(second.year()));
    EXPECT_TRUE(log.contains(QStringLiteral("Tage[gelesen] : %1").arg(second.daysInMonth())));
    EXPECT_FALSE(dlg.log()->toPlainText().contains(helpers::monthName(first.month())));

    const QString table = work.filePath(QStringLiteral("Monatstabelle_%1.TXT").arg(first.year()));
    ASSERT_TRUE(dlg.tabelleSpeichern(table));
    // ".RTF" gets RTF that reads back to the log; any other name plain text with CR LF.
    for (const char* name : {"log.RTF", "log.TXT"}) {
        SCOPED_TRACE(name);
        const QString path = work.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(dlg.textSpeichern(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const bool alsRtf = path.endsWith(QStringLiteral(".RTF"));
        EXPECT_EQ(rtf::istRtf(bytes), alsRtf);
        const QString text = alsRtf ? rtf::lesen(bytes).text() : cp1252::decode(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(text, dlg.log()->toPlainText());
    }

    // A fresh window reads the year back; evaluating another month adds its column to it.
    TFo_Monatsberichte again(*w, w.get());
    ASSERT_TRUE(again.tabelleLesen(table));
    EXPECT_EQ(cell(again.grid(), 92, first.month() + 1), QString::number(first.daysInMonth()));
    const QDate third = second.addMonths(1);
    again.setMonat(third.month(), third.year());
    prompt.textAnswers = {QStringLiteral("16")};
    prompt.yesNoAnswers = {true, false};
    ASSERT_TRUE(again.erstellen()) << prompt.log.join('|').toStdString();
    EXPECT_EQ(cell(again.grid(), 92, first.month() + 1), QString::number(first.daysInMonth()));
    EXPECT_EQ(cell(again.grid(), 92, third.month() + 1), QString::number(third.daysInMonth()));

    // A month before the logbook: no month file, nothing written into the table.
    prompt.messages.clear();
    again.setMonat(1, 1995);
    EXPECT_FALSE(again.erstellen());
    EXPECT_TRUE(prompt.messages.filter(QStringLiteral("nicht gefunden")).size() == 1) << prompt.log.join('|').toStdString();
}

TEST_F(MonatsberichteTest, WithoutNamedVariablesTheWindowSaysWhereToNameThemOnce)
{
    const QDate t = QDate::currentDate();
    {
        auto w = open();
        ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
        for (int v = 0; v <= InterneVariablen::kAnzahl; ++v)
            w->interneVariablen()[v].name.clear();
        TFo_Monatsberichte dlg(*w, w.get());
        for (int back : {3, 4}) {
            const QDate m = QDate(t.year(), t.month(), 1).addMonths(-back);
            dlg.setMonat(m.month(), m.year());
            prompt.textAnswers = {QStringLiteral("16")};
            prompt.yesNoAnswers = {true, false};
            ASSERT_TRUE(dlg.erstellen()) << prompt.log.join('|').toStdString();
        }
        EXPECT_EQ(prompt.messages.count(TFo_Monatsberichte::kOhneVariablen), 1) << prompt.log.join('|').toStdString();
    }

    // With the demo's variables the table fills and nothing needs saying.
    prompt.messages.clear();
    auto named = open();
    ASSERT_TRUE(named->started()) << prompt.log.join('|').toStdString();
    TFo_Monatsberichte filled(*named, named.get());
    const QDate m = QDate(t.year(), t.month(), 1).addMonths(-3);
    filled.setMonat(m.month(), m.year());
    prompt.textAnswers = {QStringLiteral("16")};
    prompt.yesNoAnswers = {true, false};
    ASSERT_TRUE(filled.erstellen()) << prompt.log.join('|').toStdString();
    EXPECT_FALSE(prompt.messages.contains(TFo_Monatsberichte::kOhneVariablen));
    EXPECT_FALSE(filled.grid()->item(1, m.month() + 1)->text().isEmpty());
}
