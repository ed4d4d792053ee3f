// The remarks of a month and the yearly overview against the real server.
#include "editor_fixture.h"
#include "editors/bemerkungen.h"
#include "editors/rtftext.h"
#include "editors/ui/bemerkungen.h"
#include "logbook/workstation_fixture.h"

#include <QCalendarWidget>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

namespace {

// The remarks of a month as the server holds them now; empty when it has none.
rtf::Dokument serverBemerkungen(TForm1& w, const QDate& d)
{
    // Any result of holen other than Abruf::Da gives an empty document, so a month without remarks
    // and a failed fetch both look empty to the tests.
    if (bemerkungen::holen(w.link(), d) != bemerkungen::Abruf::Da)
        return {};
    // The remarks are then read from the work directory, from the month's file whose name
    // monatsDatei builds from the date's month and year and the link's plant.
    QFile f(WorkDir::file(bemerkungen::monatsDatei(d.month(), d.year(), w.link().plant())));
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed open is reported and the empty readAll is parsed into an empty document.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return rtf::lesen(f.readAll());
}

} // namespace

TEST(BemerkungenNamen, MonthAndYearFiles)
{
    struct Fall {
        int monat, jahr;
        QString anlage, name;
    };
    for (const Fall& f : {Fall{3, 2024, QStringLiteral("@_ANL1"), QStringLiteral("B_032024@_ANL1.VMR")},
                          Fall{12, 2024, QStringLiteral("@_ANL1"), QStringLiteral("B_122024@_ANL1.VMR")},
                          Fall{1, 2025, QStringLiteral("@_ANL12"), QStringLiteral("B_012025@_ANL12.VMR")}})
        EXPECT_EQ(bemerkungen::monatsDatei(f.monat, f.jahr, f.anlage), f.name);
    // The year file carries no plant part, and istBemerkungsdatei accepts it while rejecting a
    // name outside the B_… .VMR pattern.
    EXPECT_EQ(bemerkungen::jahresDatei(2024), QStringLiteral("B_2024.VMR"));
    EXPECT_TRUE(bemerkungen::istBemerkungsdatei(QStringLiteral("B_2024.VMR")));
    EXPECT_FALSE(bemerkungen::istBemerkungsdatei(QStringLiteral("notiz.rtf")));
}

TEST(BemerkungenNamen, HeadingTextIsRemovedAcrossRuns)
{
    rtf::Absatz a;
    rtf::Zeichenformat fett;
    fett.fett = true;
    // The phrase occurs twice: once split between the plain first run and the start of the bold
    // second run, once whole inside the bold run.
    a.laeufe = {{QStringLiteral("Bemerkungen "), {}}, {QStringLiteral("für März 2024 / Bemerkungen für "), fett},
                {QStringLiteral("April"), {}}};
    bemerkungen::entfernen(a, QStringLiteral("Bemerkungen für "));
    // Both occurrences are removed, and the first run left is the bold one.
    EXPECT_EQ(a.text(), QStringLiteral("März 2024 / April"));
    EXPECT_TRUE(a.laeufe.first().format.fett);
}

class BemerkungenTest : public EditorTest {};

TEST_F(BemerkungenTest, ChangeModeWritesTheMonthAndReadModeShowsIt)
{
    auto w = open();
    // A logon is queued for the fixture so that switching to change mode can succeed.
    logons.push_back({QStringLiteral("agrclrv"), QStringLiteral("kiwam")});
    w->Aendern1Click();
    ASSERT_EQ(w->modus(), Modus::Aendern) << log().toStdString();
    const QDate tag = w->workingDate();
    // The test writes this month's remarks to the server and checks them afterwards, so it needs
    // the month free of remarks at the start.
    ASSERT_TRUE(serverBemerkungen(*w, tag).absaetze.isEmpty()) << "demo has remarks already";
    // One editor is reused by every BitBtnBemerkClick call below.
    TFo_Bemerkungen editor(*w, w.get());

    // A month without remarks: the heading of a new text; closing untouched asks and sends nothing.
    amDialog<TFo_Bemerkungen>([&](TFo_Bemerkungen* ed) {
        // A new month's text is the heading from monatsTitel plus one empty paragraph, hence two
        // blocks.
        EXPECT_EQ(ed->Editor->document()->firstBlock().text(), bemerkungen::monatsTitel(tag));
        EXPECT_EQ(ed->Editor->document()->blockCount(), 2);
        EXPECT_FALSE(ed->Editor->isReadOnly());
        ed->close();
    });
    // True is passed here in change mode and false below in read mode.
    BitBtnBemerkClick(*w, editor, true);
    // An unmodified editor closes without a question and nothing is sent.
    EXPECT_TRUE(prompt.questions.isEmpty()) << log().toStdString();
    EXPECT_TRUE(serverBemerkungen(*w, tag).absaetze.isEmpty());

    // Typing, then Cancel keeps the editor; Yes sends the month.
    amDialog<TFo_Bemerkungen>([&](TFo_Bemerkungen* ed) {
        // The text goes into the empty paragraph after the heading.
        ed->Editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(ed->Editor, QStringLiteral("Pumpe 2 "));
        // Ctrl+B and then the checked BoldButton are used before "defekt" is typed; the stored
        // document below shows that word as a bold run of its own.
        QTest::keyClick(ed->Editor, Qt::Key_B, Qt::ControlModifier);
        ed->BoldButton->setChecked(true);
        QTest::keyClicks(ed->Editor, QStringLiteral("defekt"));
        EXPECT_EQ(ed->panelGeaendert->text(), QStringLiteral("Geändert"));
        // "Pumpe 2 defekt" is 14 characters on the second line, so the cursor stands in column 15.
        EXPECT_EQ(ed->panelPosition->text(), QStringLiteral("Zeile:   2   Spalte:  15"));
        QStatusTipEvent tip(QStringLiteral("fett"));
        QApplication::sendEvent(ed, &tip);
        EXPECT_EQ(ed->StatusBar->currentMessage(), QStringLiteral("fett"));
        // The first close gets Cancel and leaves the editor visible; the second gets Yes, saves
        // and closes.
        prompt.yncAnswers = {-1, 1};
        ed->close();
        EXPECT_TRUE(ed->isVisible());
        ed->close();
    });
    BitBtnBemerkClick(*w, editor, true);
    // Each of the two closes asks once.
    EXPECT_EQ(prompt.questions.count(QStringLiteral("Änderungen speichern ?")), 2);
    const rtf::Dokument d = serverBemerkungen(*w, tag);
    // The stored month is the heading paragraph, centred and bold, then the typed paragraph as the
    // plain run "Pumpe 2 " and the bold run "defekt".
    ASSERT_EQ(d.absaetze.size(), 2) << d.text().toStdString() << log().toStdString();
    EXPECT_EQ(d.absaetze[0].text(), bemerkungen::monatsTitel(tag));
    EXPECT_EQ(int(d.absaetze[0].ausrichtung), int(rtf::Ausrichtung::Zentriert));
    EXPECT_TRUE(d.absaetze[0].laeufe[0].format.fett);
    EXPECT_EQ(d.absaetze[1].text(), QStringLiteral("Pumpe 2 defekt"));
    ASSERT_EQ(d.absaetze[1].laeufe.size(), 2);
    EXPECT_FALSE(d.absaetze[1].laeufe[0].format.fett);
    EXPECT_TRUE(d.absaetze[1].laeufe[1].format.fett);

    // Read mode: the text is shown read-only, saving is refused, closing never asks.
    w->Lesen1Click();
    // Cleared so that the last check sees only questions from read mode.
    prompt.questions.clear();
    amDialog<TFo_Bemerkungen>([&](TFo_Bemerkungen* ed) {
        EXPECT_TRUE(ed->Editor->isReadOnly());
        EXPECT_FALSE(ed->Editor->toolTip().isEmpty());
        EXPECT_TRUE(ed->Editor->toPlainText().contains(QStringLiteral("Pumpe 2 defekt")));
        // Setting the modified flag by hand makes the save attempt real even though the editor is
        // read-only; it must end in the refusal message, and closing still asks nothing.
        ed->Editor->document()->setModified(true);
        ed->FileSaveCmd();
        ed->close();
    });
    BitBtnBemerkClick(*w, editor, false);
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Ändern nicht erlaubt !"))) << log().toStdString();
    EXPECT_TRUE(prompt.questions.isEmpty()) << log().toStdString();
}

TEST_F(BemerkungenTest, ReadModeWithoutRemarksGivesAMessage)
{
    auto w = open();
    TFo_Bemerkungen editor(*w, w.get());
    const QDate frueh = w->link().firstDay();
    // Selecting the logbook's first day in the calendar and handling the click moves the main
    // window there, a month the demo holds no remarks for.
    w->Kalender->setSelectedDate(frueh);
    w->KalenderClick();
    BitBtnBemerkClick(*w, editor, false);
    // Exactly one message, and the editor is never shown.
    EXPECT_EQ(prompt.messages, QStringList{bemerkungen::kKeineBemerkungen}) << log().toStdString();
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(BemerkungenTest, TextLargerThanOneFrameIsRefusedAndKept)
{
    auto w = open();
    logons.push_back({QStringLiteral("agrclrv"), QStringLiteral("kiwam")});
    w->Aendern1Click();
    ASSERT_EQ(w->modus(), Modus::Aendern);
    const QDate tag = w->workingDate().addMonths(-1);
    TFo_Bemerkungen editor(*w, w.get());
    // The editor is prepared directly for the previous month in change mode, without opening it as
    // a dialog.
    editor.vorbereiten(TFo_Bemerkungen::Monat, true, tag);
    editor.Editor->moveCursor(QTextCursor::End);
    // 70,000 characters are more than one save may carry.
    editor.Editor->insertPlainText(QString(70000, QLatin1Char('a')));
    editor.FileSaveCmd();
    ASSERT_EQ(prompt.messages.size(), 1) << log().toStdString();
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("Die Bemerkungen sind zu umfangreich")));
    // The refused text stays marked as modified so it is not lost, and the server still holds no
    // remarks for that month.
    EXPECT_TRUE(editor.Editor->document()->isModified());
    EXPECT_TRUE(serverBemerkungen(*w, tag).absaetze.isEmpty());
}

TEST_F(BemerkungenTest, YearWithoutRemarksIsTheHeadingAlone)
{
    // Runs before the overview below writes remarks into this year.
    auto w = open();
    const QDate erster = w->link().firstDay();
    // A year with no remarks in any month gives the year heading alone and shows no message.
    const rtf::Dokument d = bemerkungen::jahresuebersicht(w->link(), prompt, erster.year());
    EXPECT_EQ(d.text(), QStringLiteral("Bemerkungen des Jahres %1").arg(erster.year()));
    EXPECT_TRUE(prompt.messages.isEmpty()) << log().toStdString();
}

TEST_F(BemerkungenTest, YearOverviewJoinsTheMonthsUnderTheirNames)
{
    auto w = open();
    logOn(*w);
    const int jahr = w->link().firstDay().year();
    // March and July get the month heading with a note appended as a run to the heading document's
    // last paragraph, and are sent straight to the server.
    for (int m : {3, 7}) {
        rtf::Dokument d = bemerkungen::ueberschrift(bemerkungen::monatsTitel(QDate(jahr, m, 1)));
        d.absaetze.back().laeufe.append(rtf::Lauf{QStringLiteral("Notiz %1").arg(m), {}});
        ASSERT_TRUE(bemerkungen::senden(w->link(), prompt, QDate(jahr, m, 1), rtf::schreiben(d))) << log().toStdString();
    }
    // May lies between the two months, so the year overview is opened from a month that has no
    // remarks itself.
    w->Kalender->setSelectedDate(QDate(jahr, 5, 10));
    w->KalenderClick();
    TFo_Bemerkungen editor(*w, w.get());
    amDialog<TFo_Bemerkungen>([&](TFo_Bemerkungen* ed) {
        // The overview is the year heading, an empty line, then each month with remarks under its
        // month name and year with a blank line between months; the other ten months do not
        // appear.
        const QStringList zeilen = ed->Editor->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(zeilen, (QStringList{QStringLiteral("Bemerkungen des Jahres %1").arg(jahr), QString(),
                                       QStringLiteral("März %1").arg(jahr), QStringLiteral("Notiz 3"), QString(),
                                       QStringLiteral("Juli %1").arg(jahr), QStringLiteral("Notiz 7")}));
        EXPECT_FALSE(ed->Editor->isReadOnly());
        ed->Editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(ed->Editor, QStringLiteral(" neu"));
        // A single Yes answers the save question that follows the warning.
        prompt.yncAnswers = {1};
        ed->close();
    });
    Jahr1Click(*w, editor);
    // The warning comes first, then the question; Yes writes the overview locally only.
    int warnung = -1;
    // Finds the first warning entry in the prompt log; the save question must be the very next
    // entry.
    for (int i = 0; i < prompt.log.size() && warnung < 0; ++i)
        if (prompt.log[i].startsWith(QStringLiteral("Achtung ! Ihre Änderungen")))
            warnung = i;
    EXPECT_GE(warnung, 0) << log().toStdString();
    EXPECT_EQ(prompt.log.value(warnung + 1), QStringLiteral("Änderungen speichern ?"));
    // The overview is written to the year file in the work directory, and its text ends with the
    // last note followed by the typed " neu".
    QFile f(WorkDir::file(bemerkungen::jahresDatei(jahr)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf::lesen(f.readAll()).text().endsWith(QStringLiteral("Notiz 7 neu")));
}

