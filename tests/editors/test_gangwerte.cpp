// Hydrograph series: file names, appending rows by the step, the date repair, broken and large
// files, the table editor's keyboard path and the viewer.
#include "editors/ganglinieseite.h"
#include "editors/gangwerte.h"
#include "editors/ui/gangwerte.h"
#include "editor_fixture.h"
#include "logbook/workstation_fixture.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "output/pdftext.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ganglinie;

// Characters such as '/', '(', '³', ')' and '-' each become '_', outer spaces are trimmed, inner
// spaces, umlauts and dots stay: "Q/Zulauf (m³)" becomes "Q_Zulauf _m__", and "../etc/x" keeps its
// dots but loses its slashes.
TEST(Ganglinie, NameCleaningAndFileName)
{
    struct Fall {
        QString name, sauber;
    };
    for (const Fall& f : {Fall{QStringLiteral("Q/Zulauf (m³)"), QStringLiteral("Q_Zulauf _m__")},
                          Fall{QStringLiteral("  NH4-N Ablauf "), QStringLiteral("NH4_N Ablauf")},
                          Fall{QStringLiteral("Füllstand Ö.1"), QStringLiteral("Füllstand Ö.1")},
                          Fall{QStringLiteral("../etc/x"), QStringLiteral(".._etc_x")}})
        EXPECT_EQ(nameBereinigen(f.name), f.sauber) << f.name.toStdString();
    // The file name is "Ganglinie_", the cleaned name, "_", the year and month as yyyyMM and
    // ".txt"; the day of 5 March 2024 is dropped, giving 202403.
    EXPECT_EQ(dateiname(QStringLiteral("Q_Zulauf _m__"), QDate(2024, 3, 5)), QStringLiteral("Ganglinie_Q_Zulauf _m___202403.txt"));
}

// Each case appends after row 3 a row whose time is the last time plus the step; the date passed
// by reference moves on by a day when midnight is crossed, e.g. 23:55 plus 5 minutes gives 00:00
// on the 16th.
TEST(Ganglinie, AppendingRowsByTheStep)
{
    struct Fall {
        QString zeit;
        int minuten;
        QString neueZeit;
        int tageWeiter;
    };
    for (const Fall& f : {Fall{QStringLiteral("23:30"), 60, QStringLiteral("00:30"), 1},
                          Fall{QStringLiteral("08:00"), 15, QStringLiteral("08:15"), 0},
                          Fall{QStringLiteral("00:00"), 1440, QStringLiteral("00:00"), 1},
                          Fall{QStringLiteral("23:55"), 5, QStringLiteral("00:00"), 1}}) {
        // neueTabelle yields three header rows and an empty data row at index 3, which the case
        // fills.
        Tabelle t = neueTabelle(QStringLiteral("Q"), QStringLiteral("m³/h"));
        t[3] = {QStringLiteral("15.03.2024"), f.zeit, QStringLiteral("12")};
        QDate datum(2024, 3, 15);
        // The index of the appended row comes back, here 4.
        const auto neu = zeileAnfuegen(t, 3, f.minuten, datum);
        ASSERT_EQ(neu, 4);
        EXPECT_EQ(t[4].value(1), f.neueZeit) << f.zeit.toStdString();
        EXPECT_EQ(datum, QDate(2024, 3, 15).addDays(f.tageWeiter));
        EXPECT_EQ(t[4].value(0), datum.toString(QStringLiteral("dd.MM.yyyy")));
        // The new row's value cell is left empty for input.
        EXPECT_EQ(t[4].value(2), QString());
    }
    Tabelle t = neueTabelle(QStringLiteral("Q"), QString());
    QDate d(2024, 1, 1);
    EXPECT_FALSE(zeileAnfuegen(t, 3, 60, d)); // the empty first row has no time
    EXPECT_FALSE(zeileAnfuegen(t, 1, 60, d)); // header rows take no values
}

// The last date is not in dd.MM.yyyy, so the table is reported as needing the repair.
TEST(Ganglinie, DateFormatRepair)
{
    Tabelle t = neueTabelle(QStringLiteral("Q"), QString());
    t[3] = {QStringLiteral("2004-03-15"), QStringLiteral("10:00"), QStringLiteral("1")};
    t.append({QStringLiteral("16.03.2004"), QStringLiteral("11:00"), QStringLiteral("2")});
    t.append({QStringLiteral("Mitte März"), QStringLiteral("12:00"), QStringLiteral("3")});
    t.append({QStringLiteral("2004/03/17"), QStringLiteral("13:00"), QStringLiteral("4")});
    EXPECT_TRUE(letztesDatumFehlerhaft(t));
    // Two dates are rewritten, the year-first "2004-03-15" and "2004/03/17"; the date already in
    // dd.MM.yyyy and the unreadable "Mitte März" are left as they are.
    EXPECT_EQ(datumsformatReparieren(t), 2);
    EXPECT_EQ(t[3][0], QStringLiteral("15.03.2004"));
    EXPECT_EQ(t[4][0], QStringLiteral("16.03.2004"));
    EXPECT_EQ(t[5][0], QStringLiteral("Mitte März"));
    EXPECT_EQ(t[6][0], QStringLiteral("17.03.2004"));
}

TEST(Ganglinie, FilesRoundTripAndBrokenRowsAreCounted)
{
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("Ganglinie_Q_202403.txt"));
    // Four data rows: a comma decimal, a dot decimal, a year-first date and a value that is no
    // number.
    Tabelle t = neueTabelle(QStringLiteral("Zulauf"), QStringLiteral("m³/h"));
    t[3] = {QStringLiteral("15.03.2024"), QStringLiteral("23:00"), QStringLiteral("12,5")};
    t.append({QStringLiteral("16.03.2024"), QStringLiteral("00:00"), QStringLiteral("13.5")});
    t.append({QStringLiteral("2024-03-16"), QStringLiteral("01:00"), QStringLiteral("14")});
    t.append({QStringLiteral("16.03.2024"), QStringLiteral("02:00"), QStringLiteral("n.n.")});
    ASSERT_TRUE(speichern(pfad, t, prompt));
    const auto wieder = laden(pfad, prompt);
    ASSERT_TRUE(wieder);
    // Saving and loading give back the identical table, the broken rows included.
    EXPECT_EQ(*wieder, t);
    const auto r = reiheLesen(pfad, prompt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, QStringLiteral("Zulauf"));
    EXPECT_EQ(r->einheit, QStringLiteral("m³/h"));
    // Only the first two rows become points, the comma value 12.5 and the dot value 13.5; the
    // year-first date and "n.n." each count as a faulty row.
    ASSERT_EQ(r->punkte.size(), 2);
    EXPECT_EQ(r->punkte[1].first, QDateTime(QDate(2024, 3, 16), QTime(0, 0)));
    EXPECT_EQ(r->punkte[1].second, 13.5);
    EXPECT_EQ(r->fehlerhafteZeilen, 2);
    // A missing file gives no table.
    EXPECT_FALSE(laden(dir.filePath(QStringLiteral("fehlt.txt")), prompt));
}

namespace {

// A series of 10,000 rows: every row is kept, none cut off at the grid's old capacity.
QString grosseDatei(const QTemporaryDir& dir, Prompt& prompt)
{
    const QString pfad = dir.filePath(QStringLiteral("Ganglinie_Gross_202401.txt"));
    Tabelle t = neueTabelle(QStringLiteral("Gross"), QStringLiteral("l/s"));
    // The empty data row is removed so that the generated rows follow the headers directly.
    t.removeLast();
    QDateTime z(QDate(2024, 1, 1), QTime(0, 0));
    // 10,000 rows five minutes apart span about 34.7 days from 1 January 2024; the values cycle
    // through 0 to 96.
    for (int i = 0; i < 10000; ++i, z = z.addSecs(300))
        t.append({z.toString(QStringLiteral("dd.MM.yyyy")), z.toString(QStringLiteral("hh:mm")), QString::number(i % 97)});
    // EXPECT rather than ASSERT because the helper returns a value.
    EXPECT_TRUE(speichern(pfad, t, prompt));
    return pfad;
}

} // namespace

// For each span the marks must number 3 to 13, lie inside the span and fall on whole steps since
// midnight; spans up to three days are labelled with clock times and a step of at most six hours,
// spans of two weeks and more without.
TEST(Ganglinie, TimeAxisLabelsShortAndLongSeries)
{
    const QDate tag(2024, 3, 14);
    struct Fall {
        const char* was;
        QTime von;
        qint64 dauerMinuten;
        bool uhrzeit;
    } const faelle[] = {
        {"20 minutes", QTime(10, 7), 20, true},     {"three quarters", QTime(10, 7), 45, true},
        {"90 minutes", QTime(10, 7), 90, true},     {"just under 2 h", QTime(10, 50), 115, true},
        {"one shift", QTime(6, 0), 8 * 60, true},   {"a day", QTime(0, 0), 24 * 60, true},
        {"over midnight", QTime(22, 30), 5 * 60, true}, {"three days", QTime(8, 0), 72 * 60, true},
        {"two weeks", QTime(0, 0), 14 * 24 * 60, false}, {"two months", QTime(12, 0), 61 * 24 * 60, false},
    };
    for (const Fall& f : faelle) {
        const QDateTime t0(tag, f.von);
        const QDateTime t1 = t0.addSecs(f.dauerMinuten * 60);
        const ganglinie::Zeitmarken z = ganglinie::zeitmarken(t0, t1);
        EXPECT_GE(z.marken.size(), 3) << f.was;
        EXPECT_LE(z.marken.size(), 13) << f.was;
        EXPECT_EQ(z.uhrzeit, f.uhrzeit) << f.was;
        for (const QDateTime& m : z.marken) {
            EXPECT_TRUE(m >= t0 && m <= t1) << f.was << ": " << m.toString().toStdString();
            // On whole multiples of the step since midnight, so the labels read as round times.
            EXPECT_EQ(QDateTime(tag, QTime(0, 0)).secsTo(m) % z.schrittSekunden, 0) << f.was;
        }
        if (f.uhrzeit)
            EXPECT_LE(z.schrittSekunden, 6 * 3600) << f.was;
    }
    // A span of zero length yields no marks.
    EXPECT_TRUE(ganglinie::zeitmarken(QDateTime(tag, QTime(8, 0)), QDateTime(tag, QTime(8, 0))).marken.isEmpty());
}

TEST(Ganglinie, LargeSeriesIsReadWhole)
{
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    const auto r = reiheLesen(grosseDatei(dir, prompt), prompt);
    ASSERT_TRUE(r);
    // All 10,000 rows arrive as points and none counts as faulty.
    EXPECT_EQ(r->punkte.size(), 10000);
    EXPECT_EQ(r->fehlerhafteZeilen, 0);
}

class GangwerteTest : public EditorTest {};

namespace {

// Returns the cell editor that has the focus, else the table, so each key goes where the
// operator's keyboard would send it.
QWidget* ziel(QTableWidget* t)
{
    // A closed editor may linger until deleted; the open one has the focus.
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible() && e->hasFocus())
            return e;
    return t;
}

void tippen(QTableWidget* t, const QString& text)
{
    // The target is chosen again for every character because the first key opens the cell editor
    // and the following ones must reach it.
    for (QChar c : text)
        QTest::keyClicks(ziel(t), QString(c));
}

// Queued hand-overs of the cell editor run as in the program's event loop.
void taste(QTableWidget* t, Qt::Key key)
{
    QTest::keyClick(ziel(t), key);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST_F(GangwerteTest, EnteringASeriesByKeyboardAndSavingIt)
{
    auto w = open();
    TFo_Gangwerte g(*w, QStringLiteral("Q/Zulauf (m³)"), QStringLiteral("m³/h"), w.get());
    g.FormShow();
    // The name is cleaned as in NameCleaningAndFileName, and the file is named after the current
    // month.
    EXPECT_EQ(QFileInfo(g.aktuelleDatei()).fileName(), dateiname(QStringLiteral("Q_Zulauf _m__"), QDate::currentDate()));
    EXPECT_EQ(g.tabelle().value(0).value(0), QStringLiteral("Q_Zulauf _m__"));
    EXPECT_EQ(g.tabelle().value(2).value(2), QStringLiteral("m³/h"));
    // A new table needs no date repair, so that menu entry stays disabled.
    EXPECT_FALSE(g.DatumsFormat->isEnabled());
    g.show();
    g.activateWindow();
    // The window must be active for the typed keys to reach the grid and its cell editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.date1p->setDate(QDate(2024, 3, 15));
    g.gr1->setFocus();
    // Row 3, column 0 is the first data cell, the date.
    g.gr1->setCurrentCell(3, 0);
    tippen(g.gr1, QStringLiteral("15.03.2024"));
    taste(g.gr1, Qt::Key_Tab);
    tippen(g.gr1, QStringLiteral("23:30"));
    taste(g.gr1, Qt::Key_Tab);
    tippen(g.gr1, QStringLiteral("12,5"));
    // Enter hands the value over and appends the next row one step later.
    taste(g.gr1, Qt::Key_Return);
    Tabelle t = g.tabelle();
    // Enter commits row 3 and appends row 4 one hour later, 23:30 becoming 00:30 on 16.03.2024.
    ASSERT_EQ(t.size(), 5) << t.value(3).join('|').toStdString();
    EXPECT_EQ(t[3], (QStringList{QStringLiteral("15.03.2024"), QStringLiteral("23:30"), QStringLiteral("12,5")}));
    EXPECT_EQ(t[4].value(0), QStringLiteral("16.03.2024"));
    EXPECT_EQ(t[4].value(1), QStringLiteral("00:30"));
    // The cursor lands in the new row's value column, ready for the next value.
    EXPECT_EQ(g.gr1->currentRow(), 4);
    EXPECT_EQ(g.gr1->currentColumn(), 2);
    EXPECT_FALSE(g.gespeichert());
    // Enter on the table itself, no cell being edited, appends as well.
    g.gr1->setFocus();
    // Row 5 follows one more hour on, at 01:30.
    taste(g.gr1, Qt::Key_Return);
    EXPECT_EQ(g.tabelle().size(), 6);
    EXPECT_EQ(g.tabelle().value(5).value(1), QStringLiteral("01:30"));

    // Closing unsaved asks; Yes (go on entering) keeps the editor open.
    prompt.yesNoAnswers = {true};
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(prompt.questions.value(0), QStringLiteral("Evtl. Änderungen wurden noch nicht gesichert. Weiter Werte eingeben ?"));

    const QString pfad = work.filePath(QStringLiteral("Ganglinie_Test_202403.txt"));
    // The file dialog is replaced by a lambda returning a fixed path.
    g.speichernDialog = [&](const QString&) { return pfad; };
    g.SpeichernAlsClick();
    EXPECT_TRUE(g.gespeichert());
    const auto r = reiheLesen(pfad, prompt);
    ASSERT_TRUE(r);
    // Only row 3 holds a value; the appended rows have a time but no value and give no point.
    ASSERT_EQ(r->punkte.size(), 1);
    EXPECT_EQ(r->punkte[0].second, 12.5);
    prompt.questions.clear();
    // After saving, Escape closes the editor without a question.
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_FALSE(g.isVisible());
    EXPECT_TRUE(prompt.questions.isEmpty());
}

TEST_F(GangwerteTest, YearFirstDatesAreRepairedBeforeNewRows)
{
    auto w = open();
    const QString pfad = work.filePath(QStringLiteral("Ganglinie_Alt_200403.txt"));
    Tabelle t = neueTabelle(QStringLiteral("Alt"), QStringLiteral("mg/l"));
    t[3] = {QStringLiteral("2004-03-15"), QStringLiteral("10:00"), QStringLiteral("1")};
    // The saved file holds a year-first date, which the editor must repair before new rows.
    ASSERT_TRUE(speichern(pfad, t, prompt));
    TFo_Gangwerte g(*w, QStringLiteral("Neu"), QString(), w.get());
    g.FormShow();
    g.oeffnenDialog = [&] { return pfad; };
    g.OeffnenClick();
    // Opening that file enables the date repair and tells the user to use it.
    EXPECT_TRUE(g.DatumsFormat->isEnabled());
    EXPECT_EQ(prompt.messages.value(0), QStringLiteral("Für Neueingaben müssen Sie das Datums-Format (Menü >Bezeichnung<) ändern !"));
    g.gr1->setCurrentCell(3, 2);
    // While the dates are still year-first, no row is appended and the table keeps four rows.
    g.zeileAnfuegen();
    EXPECT_EQ(g.tabelle().size(), 4);
    g.DatumsformatAendernClick();
    EXPECT_FALSE(g.DatumsFormat->isEnabled());
    EXPECT_EQ(g.tabelle()[3][0], QStringLiteral("15.03.2004"));
    EXPECT_EQ(prompt.messages.value(1), QStringLiteral("Speichern Sie die Tabelle nun evtl. unter einem anderen Namen !"));
    g.gr1->setCurrentCell(3, 2);
    // After the repair, appending works again: 10:00 plus the one-hour step gives 11:00.
    g.zeileAnfuegen();
    EXPECT_EQ(g.tabelle().value(4).value(1), QStringLiteral("11:00"));

    // A file that cannot be read: the message, then the dialog once more.
    prompt.messages.clear();
    int gefragt = 0;
    // The first call returns a file that does not exist, the second an empty path, which ends the
    // loop.
    g.oeffnenDialog = [&] { return ++gefragt == 1 ? work.filePath(QStringLiteral("fehlt.txt")) : QString(); };
    g.OeffnenClick();
    // After the failed read the dialog is shown a second time, and the test expects exactly the
    // one message below for it.
    EXPECT_EQ(gefragt, 2);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Parametername enthält ungültige Zeichen (/%$) !")});
}

TEST_F(GangwerteTest, MainWindowOpensTheEditorsAndTheViewer)
{
    auto w = open();
    // Each menu path must lead to an enabled action.
    for (const char* p : {"Tagebuch/AQS-Werte eingeben", "Tagebuch/Schnelleingabe", "Tagebuch/Ganglinien eingeben",
                          "Grafik/Ganglinie", "Berichte/Jahresübersicht der Bemerkungen"})
        EXPECT_TRUE(w->action(QString::fromUtf8(p))->isEnabled()) << p;
    EXPECT_TRUE(w->bt_Bemerkung->isEnabled());

    // Series files of the working directory, one page each, with PDF.
    Tabelle t = neueTabelle(QStringLiteral("Sauerstoff"), QStringLiteral("mg/l"));
    t[3] = {QStringLiteral("15.03.2024"), QStringLiteral("10:00"), QStringLiteral("2,5")};
    t.append({QStringLiteral("15.03.2024"), QStringLiteral("11:00"), QStringLiteral("3,1")});
    ASSERT_TRUE(speichern(work.filePath(QStringLiteral("Ganglinie_Sauerstoff_202403.txt")), t, prompt));
    // The large series is written into the work directory too, so the viewer lists two files.
    grosseDatei(work, prompt);
    amDialog<TFo_Ganglinie>([&](TFo_Ganglinie* v) {
        // The viewer lists the series files of the work directory, the large one first.
        EXPECT_EQ(v->dateien(), (QStringList{QStringLiteral("Ganglinie_Gross_202401.txt"), QStringLiteral("Ganglinie_Sauerstoff_202403.txt")}));
        // The PDF check runs only where pdftotext can be found on the path.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            const QString pdf = work.filePath(QStringLiteral("ganglinie.pdf"));
            // An empty return means the PDF was written; it has one page per series, the second
            // showing the oxygen series with its 10:00 label.
            EXPECT_EQ(v->savePdf(pdf, true), QString());
            const pdftext::Document doc = pdftext::read(pdf);
            EXPECT_EQ(doc.pages.size(), 2);
            EXPECT_TRUE(doc.texts(2).contains(QStringLiteral("Sauerstoff"))) << doc.texts(2).join(' ').toStdString();
            EXPECT_TRUE(doc.texts(2).contains(QStringLiteral("10:00")));
        }
        // Rejecting the viewer lets the trigger below return.
        v->reject();
    });
    // Triggering the menu action opens the viewer handled above; afterwards the ini file holds the
    // viewer's path, GANGLINIE.EXE in the work directory.
    w->action(QStringLiteral("Grafik/Ganglinie"))->trigger();
    EXPECT_EQ(w->tarologIni().readString(QStringLiteral("Programm"), QStringLiteral("Ganglinie-Pfad"), QString()),
              WorkDir::file(QStringLiteral("GANGLINIE.EXE")));
}
