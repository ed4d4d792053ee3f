// The quick-entry grid against the real server: a month read, edited and stored day by day.
#include "editor_fixture.h"
#include "editors/ui/qgri.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

int zeileVon(const Schnelleingabe& s, int nr)
{
    for (int i = 0; i < s.zeilen().size(); ++i)
        if (s.zeilen()[i].nr == nr)
            return i;
    return -1;
}

// Keys go where the operator's keyboard sends them: to the open cell editor when there is one,
// else to the table (the first key of a cell opens its editor).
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
    for (QChar c : text)
        QTest::keyClicks(ziel(t), QString(c));
}

// The editor hands its text over through a queued call, as in the running program.
void taste(QTableWidget* t, Qt::Key key)
{
    QTest::keyClick(ziel(t), key);
    QCoreApplication::processEvents();
}

// What the operator sees at point p of the grid: the topmost view there and its cell.
QModelIndex sichtbar(QTableWidget* t, const QPoint& p)
{
    QWidget* w = t->childAt(p);
    while (w && !qobject_cast<QAbstractItemView*>(w))
        w = w->parentWidget();
    auto* v = qobject_cast<QAbstractItemView*>(w);
    if (!v)
        return {};
    return v->indexAt(v->viewport()->mapFrom(t, p));
}

} // namespace

class QGridTest : public EditorTest {
protected:
    // A whole month inside the demo logbook.
    QDate fullMonth(TForm1& w, int back = 2)
    {
        const QDate last = w.link().lastDay();
        return QDate(last.year(), last.month(), 1).addMonths(-back);
    }
};

TEST_F(QGridTest, MonthReadEditedAndStoredWithRecomputation)
{
    auto w = open();
    logOn(*w);
    const QDate monat = fullMonth(*w);
    TFo_QGrid g(*w, monat);
    Schnelleingabe& s = g.logik();
    ASSERT_EQ(s.tage(), monat.daysInMonth());
    EXPECT_EQ(g.Label1->text(), s.titel());
    EXPECT_EQ(g.QGrid->columnCount(), 3 + monat.daysInMonth());
    // Entered parameters only, and one empty row after them.
    const int bsb = zeileVon(s, kBsbZulauf);
    ASSERT_GE(bsb, 0);
    EXPECT_LT(zeileVon(s, kBsbFrachtZul), 0);
    EXPECT_EQ(g.QGrid->rowCount(), s.zeilen().size() + 2);
    EXPECT_EQ(g.QGrid->item(bsb + 1, 0)->text(), QString::number(kBsbZulauf));
    const DayRecord vorher = serverDay(*w, monat.addDays(4));
    EXPECT_EQ(g.QGrid->item(bsb + 1, 3 + 4)->text(), Schnelleingabe::zellenText(vorher.param(kBsbZulauf)));

    struct Fall {
        int tag;
        QString text;
        double gespeichert;
    };
    const Fall faelle[] = {{5, QStringLiteral("123,5"), 123.5}, {6, QStringLiteral("88.25"), 88.25},
                           {7, QStringLiteral("x"), kMissing},   {8, QStringLiteral("X"), kMissing},
                           {9, QString(), kMissing}};
    for (const Fall& f : faelle)
        g.QGrid->item(bsb + 1, 3 + f.tag - 1)->setText(f.text);
    EXPECT_TRUE(s.geaendert());
    prompt.yesNoAnswers = {true};
    g.BitBtnSpeichernClick();
    EXPECT_EQ(prompt.questions.value(0), QStringLiteral("Daten vom Monat %1 speichern ?").arg(QLocale(QLocale::German).standaloneMonthName(monat.month())));
    EXPECT_FALSE(s.geaendert()) << log().toStdString();
    for (const Fall& f : faelle) {
        const DayRecord d = serverDay(*w, monat.addDays(f.tag - 1));
        EXPECT_EQ(d.param(kBsbZulauf), f.gespeichert) << "day " << f.tag;
        // The load follows the new value on the same day.
        const double fracht = isMissing(f.gespeichert) || isMissing(d.param(kZulaufmenge))
                                  ? kMissing
                                  : d.param(kZulaufmenge) * f.gespeichert / 1000.0;
        if (!isMissing(fracht))
            EXPECT_NEAR(d.param(kBsbFrachtZul), fracht, 0.01) << "day " << f.tag;
    }
}

TEST_F(QGridTest, SavingChangesOnlyTheEditedCellAndWhatIsComputedFromIt)
{
    auto w = open();
    logOn(*w);
    const QDate monat = fullMonth(*w, 6);
    const int tage = monat.daysInMonth();
    // Lab values with three and four decimals; the grid shows them with two.
    std::vector<DayRecord> vorher;
    for (int t = 0; t < tage; ++t) {
        DayRecord d = serverDay(*w, monat.addDays(t));
        d.setParam(kBsbZulauf, 100.125 + t);
        ASSERT_TRUE(w->link().schnelleingabeSchreiben(d, monat.addDays(t)).ok) << log().toStdString();
        vorher.push_back(serverDay(*w, monat.addDays(t)));
        ASSERT_EQ(vorher.back().param(kBsbZulauf), 100.125 + t);
    }
    TFo_QGrid g(*w, monat);
    Schnelleingabe& s = g.logik();
    const int bsb = zeileVon(s, kBsbZulauf);
    ASSERT_GE(bsb, 0);
    EXPECT_EQ(g.QGrid->item(bsb + 1, 3)->text(), QStringLiteral("100,13"));
    // Another entered parameter is changed on day 8 only.
    const int andere = bsb == 0 ? 1 : 0;
    const int nr = s.zeilen()[andere].nr;
    g.QGrid->item(andere + 1, 3 + 7)->setText(QStringLiteral("12,5"));
    prompt.yesNoAnswers = {true};
    g.BitBtnSpeichernClick();
    ASSERT_FALSE(s.geaendert()) << log().toStdString();

    for (int t = 0; t < tage; ++t) {
        const DayRecord nachher = serverDay(*w, monat.addDays(t));
        if (t != 7) {
            // A day nobody touched is exactly as it was, computed values included.
            EXPECT_EQ(nachher.toBytes(), vorher[t].toBytes()) << "day " << t + 1;
            continue;
        }
        EXPECT_EQ(nachher.param(nr), 12.5);
        for (const auto& z : s.zeilen())
            if (z.nr != nr)
                EXPECT_EQ(nachher.param(z.nr), vorher[t].param(z.nr)) << "day 8, parameter " << z.nr;
    }
}

TEST_F(QGridTest, NoToTheQuestionWritesNothing)
{
    auto w = open();
    logOn(*w);
    const QDate monat = fullMonth(*w, 3);
    TFo_QGrid g(*w, monat);
    const int bsb = zeileVon(g.logik(), kBsbZulauf);
    const double vorher = serverDay(*w, monat).param(kBsbZulauf);
    g.QGrid->item(bsb + 1, 3)->setText(QStringLiteral("555"));
    prompt.yesNoAnswers = {false};
    g.BitBtnSpeichernClick();
    EXPECT_EQ(serverDay(*w, monat).param(kBsbZulauf), vorher);
    EXPECT_TRUE(g.logik().geaendert());
}

TEST_F(QGridTest, BadCellStopsTheSaveThereAndNamesIt)
{
    auto w = open();
    logOn(*w);
    const QDate monat = fullMonth(*w, 4);
    TFo_QGrid g(*w, monat);
    const int bsb = zeileVon(g.logik(), kBsbZulauf);
    const double tag3 = serverDay(*w, monat.addDays(2)).param(kBsbZulauf);
    const double tag12 = serverDay(*w, monat.addDays(11)).param(kBsbZulauf);
    g.QGrid->item(bsb + 1, 3 + 2)->setText(QStringLiteral("7"));
    g.QGrid->item(bsb + 1, 3 + 9)->setText(QStringLiteral("1,2,3"));
    g.QGrid->item(bsb + 1, 3 + 11)->setText(QStringLiteral("9"));
    prompt.yesNoAnswers = {true};
    g.BitBtnSpeichernClick();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Falsche Eingabe bei : Tag/Nr. > 10/%1").arg(kBsbZulauf))) << log().toStdString();
    EXPECT_TRUE(g.logik().eingabeFehler());
    EXPECT_TRUE(g.logik().geaendert());
    // Every cell is checked before the first write: the days before the bad cell are not
    // written either, so the message's "nothing saved" is true.
    EXPECT_EQ(serverDay(*w, monat.addDays(2)).param(kBsbZulauf), tag3);
    EXPECT_EQ(serverDay(*w, monat.addDays(11)).param(kBsbZulauf), tag12);

    // Closing asks whether to go back and correct; Yes keeps the window.
    g.show();
    prompt.questions.clear();
    prompt.yesNoAnswers = {true};
    QTest::keyClick(g.QGrid, Qt::Key_Escape);
    EXPECT_TRUE(g.isVisible());
    EXPECT_TRUE(prompt.questions.value(0).startsWith(QStringLiteral("Sie haben Fehler bei der Eingabe gemacht")));
    // Corrected and saved, the window closes without a question.
    g.QGrid->item(bsb + 1, 3 + 9)->setText(QStringLiteral("12"));
    prompt.yesNoAnswers = {true};
    g.BitBtnSpeichernClick();
    EXPECT_FALSE(g.logik().eingabeFehler()) << log().toStdString();
    EXPECT_EQ(serverDay(*w, monat.addDays(2)).param(kBsbZulauf), 7.0);
    EXPECT_EQ(serverDay(*w, monat.addDays(11)).param(kBsbZulauf), 9.0);
    prompt.questions.clear();
    g.BitBtn2Click();
    EXPECT_FALSE(g.isVisible());
    EXPECT_TRUE(prompt.questions.isEmpty()) << log().toStdString();
}

TEST_F(QGridTest, KeyboardEntersValuesAndMovesBetweenCells)
{
    auto w = open();
    logOn(*w);
    const QDate monat = fullMonth(*w, 5);
    TFo_QGrid g(*w, monat);
    g.show();
    g.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    const int bsb = zeileVon(g.logik(), kBsbZulauf);
    g.QGrid->setFocus();
    g.QGrid->setCurrentCell(bsb + 1, 3);
    tippen(g.QGrid, QStringLiteral("41,5"));
    taste(g.QGrid, Qt::Key_Return);
    EXPECT_EQ(g.logik().zeilen()[bsb].zellen[0], QStringLiteral("41,5"));
    taste(g.QGrid, Qt::Key_Right);
    EXPECT_EQ(g.QGrid->currentColumn(), 4);
    tippen(g.QGrid, QStringLiteral("X"));
    // Leaving the cell with an arrow commits the typed text.
    taste(g.QGrid, Qt::Key_Down);
    EXPECT_EQ(g.logik().zeilen()[bsb].zellen[1], QStringLiteral("X"));
    EXPECT_TRUE(g.logik().geaendert());
    // "Zurück" with changes asks to save; Yes saves, then the window closes.
    prompt.yesNoAnswers = {true, true};
    g.BitBtn2Click();
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(serverDay(*w, monat).param(kBsbZulauf), 41.5) << log().toStdString();
    EXPECT_TRUE(isMissing(serverDay(*w, monat.addDays(1)).param(kBsbZulauf)));
}

TEST_F(QGridTest, MonthNavigationStaysInsideTheYearAndTheLogbook)
{
    auto w = open();
    logOn(*w);
    const QDate last = w->link().lastDay();
    {
        // The month of the logbook's last day shows days up to it only, and "next" does nothing.
        TFo_QGrid g(*w, last);
        EXPECT_EQ(g.logik().tage(), last.day());
        const QString titel = g.Label1->text();
        g.SpeedButton4Click();
        EXPECT_EQ(g.Label1->text(), titel);
        if (last.month() != 12)
            EXPECT_TRUE(prompt.messages.isEmpty()) << log().toStdString();
    }
    const QDate dezember(last.year() - 1, 12, 1);
    if (dezember >= w->link().firstDay()) {
        TFo_QGrid g(*w, dezember);
        g.SpeedButton4Click();
        EXPECT_EQ(prompt.messages.value(0), QStringLiteral("Sie sind schon im letzten Monat des Jahres !"));
        EXPECT_EQ(g.logik().monat(), dezember);
        g.SpeedButton3Click();
        EXPECT_EQ(g.logik().monat(), dezember.addMonths(-1));
        EXPECT_EQ(g.QGrid->columnCount(), 3 + 30);
    }
    {
        TFo_QGrid g(*w, QDate(last.year(), 1, 1));
        prompt.messages.clear();
        g.SpeedButton3Click();
        EXPECT_EQ(prompt.messages.value(0), QStringLiteral("Sie sind schon im ersten Monat des Jahres !"));
    }
}

TEST_F(QGridTest, RightsAreCheckedBeforeTheWindowOpens)
{
    auto w = open();
    logOn(*w, QStringLiteral("GAST4"), QStringLiteral("gast4"));
    Schnelleingabe_oeffnen(*w, w.get());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Sie haben keine ausreichenden Rechte !"))) << log().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QGridTest, DayRowAndNameColumnsStayInPlaceWhileScrolling)
{
    auto w = open();
    logOn(*w);
    const QDate monat = fullMonth(*w, 7);
    TFo_QGrid g(*w, monat);
    g.resize(1024, 700);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    const int letzteZeile = int(g.logik().zeilen().size());
    const int letzterTag = 3 + g.logik().tage() - 1;
    g.QGrid->setFocus();
    g.QGrid->setCurrentCell(letzteZeile, letzterTag);
    QCoreApplication::processEvents();
    ASSERT_GT(g.QGrid->horizontalScrollBar()->value(), 0);
    ASSERT_GT(g.QGrid->verticalScrollBar()->value(), 0);
    const QPoint vp = g.QGrid->viewport()->geometry().topLeft();
    const QRect zelle = g.QGrid->visualRect(g.QGrid->currentIndex()).translated(vp);
    struct Fall {
        const char* was;
        QPoint punkt;
        int zeile;
        int spalte;
    } const faelle[] = {
        {"corner", vp + QPoint(3, 3), 0, 0},
        {"day number above the cell", QPoint(zelle.center().x(), vp.y() + 3), 0, letzterTag},
        {"parameter number left of it", QPoint(vp.x() + 3, zelle.center().y()), letzteZeile, 0},
        {"unit left of it", QPoint(vp.x() + g.QGrid->columnWidth(0) + g.QGrid->columnWidth(1) + 3, zelle.center().y()),
         letzteZeile, 2},
        {"the cell", zelle.center(), letzteZeile, letzterTag},
    };
    for (const Fall& f : faelle) {
        const QModelIndex i = sichtbar(g.QGrid, f.punkt);
        EXPECT_EQ(i.row(), f.zeile) << f.was;
        EXPECT_EQ(i.column(), f.spalte) << f.was;
    }
    // Back to day 1 and up to the first parameter by the keyboard: the cell comes out from under
    // the fixed row and columns instead of hiding behind them.
    for (int c = letzterTag; c > 3; --c)
        taste(g.QGrid, Qt::Key_Left);
    for (int r = letzteZeile; r > 1; --r)
        taste(g.QGrid, Qt::Key_Up);
    ASSERT_EQ(g.QGrid->currentColumn(), 3);
    ASSERT_EQ(g.QGrid->currentRow(), 1);
    const QModelIndex erste = sichtbar(g.QGrid, g.QGrid->visualRect(g.QGrid->currentIndex()).translated(vp).center());
    EXPECT_EQ(erste.row(), 1);
    EXPECT_EQ(erste.column(), 3);
}
