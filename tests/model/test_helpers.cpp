/*
 * Exercises the shared model helpers: German month and weekday names, Gregorian month lengths,
 * prompted whole-number input, number parsing with a fallback, copying that logs to Meldungen, a
 * blocking wait, the WertSpeicher value table and period selection within a logbook range.
 * ScriptedPrompt answers from a prepared list and records every prompt and message. Each test can
 * therefore check the exact dialogue as well as the returned value.
 */
#include "model/dayrecord.h"
#include "model/helpers.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace helpers;

TEST(Helpers, MonthAndWeekdayNames)
{
    EXPECT_EQ(monthName(1), QStringLiteral("Januar"));
    EXPECT_EQ(monthName(3), QStringLiteral("März"));
    EXPECT_EQ(monthName(12), QStringLiteral("Dezember"));
    // Months outside 1 to 12, including 0 and negatives, give the fixed placeholder; weekdays
    // count from Sunday as 0, so 7 is already outside.
    for (int bad : {0, 13, -1})
        EXPECT_EQ(monthName(bad), QStringLiteral("??????"));
    EXPECT_EQ(weekdayName(0), QStringLiteral("So"));
    EXPECT_EQ(weekdayName(6), QStringLiteral("Sa"));
    EXPECT_EQ(weekdayName(7), QStringLiteral("??"));
}

TEST(Helpers, DaysInMonthFollowsTheGregorianCalendar)
{
    struct Case { int month, year, want; };
    // Leap years follow the full rule: 2000 is divisible by 400 and has 29 days, while 1900 and
    // 2100 are divisible by 100 only and have 28. Months 0 and 13 fall back to 30.
    const Case cases[] = {
        {2, 2000, 29}, {2, 1900, 28}, {2, 2100, 28}, {2, 1988, 29}, {2, 2044, 29}, {2, 2023, 28},
        {2, 2024, 29}, {4, 2024, 30}, {11, 2024, 30}, {1, 2024, 31}, {12, 2024, 31}, {0, 2024, 30}, {13, 2024, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysInMonth(c.month, c.year), c.want) << c.month << "/" << c.year;
}

TEST(Helpers, WholeNumberInputAsksAgainUntilValid)
{
    ScriptedPrompt p;
    p.textAnswers = {QStringLiteral("abc"), QStringLiteral("12,5"), QStringLiteral(" 42 ")};
    // "abc" and "12,5" each get one error message and the same prompt again; " 42 " is accepted
    // despite the spaces, giving three prompts and two messages.
    EXPECT_EQ(askWholeNumber(p, InputKind::Port, 28160), 42);
    EXPECT_EQ(p.inputs, QStringList(3, "TCP-Portnummer (1..65535) ?"));
    EXPECT_EQ(p.messages, QStringList(2, "Fehlerhafte Eingabe !"));

    ScriptedPrompt cancel;
    // With no answers left, the input ends after one prompt and returns the given default.
    EXPECT_EQ(askWholeNumber(cancel, InputKind::TimeOut, 20), 20);
    EXPECT_EQ(cancel.inputs, QStringList{"TimeOut in Sekunden (10..60) ?"});
}

TEST(Helpers, WholeNumberInputProposesPlantValues)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("LIMITS.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Anlage]\r\nEinwohner=4711\r\n");
    f.close();
    IniFile limits(path);
    ScriptedPrompt p;
    // The prompt has no answers, so each call returns its proposal. Einwohner comes from the
    // file's [Anlage] section, while Ausbaugroesse proposes 2000 with or without the file.
    EXPECT_EQ(askWholeNumber(p, InputKind::Einwohner, 0, &limits), 4711);
    EXPECT_EQ(askWholeNumber(p, InputKind::Ausbaugroesse, 0, &limits), 2000);
    EXPECT_EQ(askWholeNumber(p, InputKind::Ausbaugroesse, 0, nullptr), 2000);
    EXPECT_EQ(p.inputs, (QStringList{"Einwohnerzahl ?", "Ausbaugrösse ?", "Ausbaugrösse ?"}));
}

TEST(Helpers, NumberFromText)
{
    ScriptedPrompt p;
    EXPECT_EQ(numberFromText("3,25", 0, true, &p), 3.25);
    EXPECT_EQ(numberFromText("3.25", 0, true, &p), 3.25);
    // Text with both a dot and a comma is refused: the fallback 7 comes back and, with the flag
    // set, a message quoting the text. With the flag false, "x" returns 9 without a new message.
    EXPECT_EQ(numberFromText("1.234,5", 7, true, &p), 7);
    EXPECT_EQ(p.messages, QStringList{"Unerlaubter Eintrag > 1.234,5 < "});
    EXPECT_EQ(numberFromText("x", 9, false, &p), 9);
    EXPECT_EQ(p.messages.size(), 1);
}

TEST(Helpers, CopyFileRefusesExistingTargetAndLogs)
{
    QTemporaryDir dir;
    WorkDir::set(dir.path());
    Meldungen::instance().flush();
    const QString src = QDir(dir.path()).filePath("a.vmr");
    const QString dst = QDir(dir.path()).filePath("b.vmr");
    QFile f(src);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("\x00\x01\x02xyz", 6));
    f.close();

    EXPECT_TRUE(copyFile(src, dst));
    QFile b(dst);
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(b.readAll(), QByteArray("\x00\x01\x02xyz", 6));
    b.close();

    // A second copy to an existing target is refused instead of overwriting, and the log line
    // names both paths.
    EXPECT_FALSE(copyFile(src, dst));
    EXPECT_TRUE(Meldungen::instance().lines().last().endsWith(
        QStringLiteral("Versuch der Kopie %1  ->  %2 : Datei existiert schon.").arg(src, dst)));
    const QString missing = QDir(dir.path()).filePath("none.vmr");
    const QString target = QDir(dir.path()).filePath("c.vmr");
    // A missing source fails, is logged and leaves no target file behind.
    EXPECT_FALSE(copyFile(missing, target));
    EXPECT_TRUE(Meldungen::instance().lines().last().endsWith(
        QStringLiteral("Kopie %1  ->  %2 fehlgeschlagen !").arg(missing, target)));
    EXPECT_FALSE(QFile::exists(target));
    Meldungen::instance().flush();
}

TEST(Helpers, WaitBlocksForTheGivenTime)
{
    QElapsedTimer t;
    t.start();
    waitMs(30);
    EXPECT_GE(t.elapsed(), 30);
}

TEST(WertSpeicher, CreateSetRowAndFree)
{
    WertSpeicher w;
    // Row counts of zero or below give -1. For setRow, length 0 is allowed, but a row outside 0..2
    // or a negative length gives -1.
    EXPECT_EQ(w.create(0), -1);
    EXPECT_EQ(w.create(-3), -1);
    EXPECT_EQ(w.create(3), 3);
    EXPECT_EQ(w.setRow(0, 31), 31);
    EXPECT_EQ(w.setRow(2, 0), 0);
    EXPECT_EQ(w.setRow(3, 5), -1);
    EXPECT_EQ(w.setRow(-1, 5), -1);
    EXPECT_EQ(w.setRow(1, -1), -1);
    EXPECT_EQ(w.rowLength(0), 31);
    EXPECT_EQ(w.value(0, 30), kMissing);
    w.setValue(0, 5, 12.5);
    w.setValue(0, 31, 1.0); // outside: ignored
    EXPECT_EQ(w.value(0, 5), 12.5);
    EXPECT_EQ(w.value(0, 31), kMissing);
    EXPECT_EQ(w.setRow(0, 2), 2); // a row set again starts missing
    EXPECT_EQ(w.value(0, 1), kMissing);
    w.free();
    EXPECT_EQ(w.rowCount(), 0);
    w.free();
}

TEST(PeriodChooser, ClampsToLogbookRangeAndYearsFollow)
{
    const QDate first(2019, 3, 15), last(2026, 12, 12);
    PeriodChooser c(first, last);
    c.reset(2019);
    // reset puts both ends on 1 January of the year, then clamps them into the range, so both
    // become 15 March 2019.
    EXPECT_EQ(c.date(PeriodChooser::Von), first); // 1 January 2019 lies before the logbook
    EXPECT_EQ(c.date(PeriodChooser::Bis), first);

    c.setMonth(PeriodChooser::Von, 1);
    EXPECT_EQ(c.date(PeriodChooser::Von), first);
    c.setMonth(PeriodChooser::Von, 5);
    EXPECT_EQ(c.date(PeriodChooser::Von), QDate(2019, 5, 1));

    // A start year past the end drags the end to the same date, and an end year before the start
    // drags the start back. A day after the last logbook day is clamped to it.
    c.setYear(PeriodChooser::Von, 2022);
    EXPECT_EQ(c.date(PeriodChooser::Von), QDate(2022, 1, 1));
    EXPECT_EQ(c.date(PeriodChooser::Bis), QDate(2022, 1, 1)); // end year follows

    c.setYear(PeriodChooser::Bis, 2021);
    EXPECT_EQ(c.date(PeriodChooser::Von), QDate(2021, 1, 1)); // start year follows
    c.setDay(PeriodChooser::Bis, QDate(2030, 5, 5));
    EXPECT_EQ(c.date(PeriodChooser::Bis), last);

    QString msg;
    c.setDay(PeriodChooser::Von, last);
    // With both ends on the last logbook day the selection is refused with a message; once the
    // start lies earlier, a Zeitraum spanning both dates is returned.
    EXPECT_FALSE(c.accept(&msg));
    EXPECT_EQ(msg, QStringLiteral("Datumsauswahl ist nicht korrekt !"));
    c.setDay(PeriodChooser::Von, QDate(2021, 2, 3));
    const auto z = c.accept(&msg);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->start(), QDate(2021, 2, 3));
    EXPECT_EQ(z->end(), last);
}

TEST(PeriodChooser, StartDatePeriod)
{
    // A count of 0 still gives a one-day period, and n days end n - 1 days after the start. For
    // example, 5 days from 10 March end on the 14th, and 31 days from 31 March end on 30 April.
    const Zeitraum one = startDatePeriod(QDate(2026, 3, 10), 0);
    EXPECT_EQ(one.end(), QDate(2026, 3, 10));
    const Zeitraum five = startDatePeriod(QDate(2026, 3, 10), 5);
    EXPECT_EQ(five.end(), QDate(2026, 3, 14));
    EXPECT_EQ(five.start(), QDate(2026, 3, 10));
    // A run across the month and the year end gives real days, not "34 January".
    struct Case {
        QDate start;
        int days;
        QDate end;
    } cases[] = {
        {QDate(2026, 1, 30), 5, QDate(2026, 2, 3)},
        {QDate(2026, 12, 30), 3, QDate(2027, 1, 1)},
        {QDate(2024, 2, 28), 2, QDate(2024, 2, 29)},
        {QDate(2026, 3, 31), 31, QDate(2026, 4, 30)},
    };
    for (const Case& c : cases) {
        const Zeitraum z = startDatePeriod(c.start, c.days);
        EXPECT_TRUE(z.end().isValid()) << c.start.toString().toStdString();
        EXPECT_EQ(z.end(), c.end) << c.start.toString().toStdString();
        EXPECT_EQ(z.start(), c.start);
    }
}
