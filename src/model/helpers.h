#pragma once
// Small helpers shared by the logbook window and the report windows.
#include <QDate>
#include <QList>
#include <QString>
#include <QVector>
#include <optional>

class IniFile;
class Prompt;

namespace helpers {

// "Januar" … "Dezember"; any other number gives "??????".
QString monthName(int month);
// "So", "Mo", … "Sa" for 0 (Sunday) … 6; any other number gives "??".
QString weekdayName(int day);
// 28 … 31 by the Gregorian calendar; month 0 or above 12 gives 30.
int daysInMonth(int month, int year);

// Kinds of the whole-number input and their questions.
enum class InputKind { Einwohner = 1, Ausbaugroesse = 2, Formgroesse = 3, Port = 4, TimeOut = 5, Aktualisierung = 6 };
QString inputQuestion(InputKind kind);
// Asks until a whole number is typed ("Fehlerhafte Eingabe !" after anything else); cancel returns
// the proposal. Kinds 1 and 2 propose [Anlage] Einwohner ("1000") or Ausbaugroesse ("2000") of
// `limits`; the other kinds propose `proposal`.
int askWholeNumber(Prompt& prompt, InputKind kind, int proposal, const IniFile* limits = nullptr);

// Every "." and "," is read as the decimal separator; a text that is still not a number gives
// `def` and, with warnings on, the message "Unerlaubter Eintrag > {text} < ".
double numberFromText(const QString& text, double def, bool warnungen, Prompt* prompt);

// Copies source to a newly created target; refuses an existing target. Both outcomes are logged.
bool copyFile(const QString& source, const QString& target);

// Waits the given time without handling window messages.
void waitMs(int milliseconds);


} // namespace helpers

// Rows of doubles for day series (statistics, graphics, self-monitoring report).
class WertSpeicher {
public:
    // The number of rows, or −1 when not positive or memory is exhausted. Replaces earlier rows.
    int create(int rows);
    // Length of the row with every entry −999.0, or −1 when the row does not exist or the length
    // is negative.
    int setRow(int row, int length);
    void free();

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int rowLength(int row) const;
    // Entry access; reading outside gives the missing value, writing outside is ignored.
    double value(int row, int col) const;
    void setValue(int row, int col, double v);
    const QVector<double>& row(int row) const;

private:
    QList<QVector<double>> m_rows;
};

// The period chosen in the period dialog (and the start-date dialog).
struct Zeitraum {
    int startYear = 0, startMonth = 0, startDay = 0;
    int endYear = 0, endMonth = 0, endDay = 0;
    QDate start() const { return QDate(startYear, startMonth, startDay); }
    QDate end() const { return QDate(endYear, endMonth, endDay); }
};

// The logic of the two panels of the period dialog: every change clamps the panel's date to the
// logbook range, and the years of the two panels follow each other.
class PeriodChooser {
public:
    PeriodChooser(QDate first, QDate last);
    // On show: both years := the working date's year, normalised as after a year change.
    void reset(int workingYear);

    enum Panel { Von = 0, Bis = 1 };
    void setYear(Panel p, int year);   // selects 1 January of that year
    void setMonth(Panel p, int month); // selects the first of that month
    void setDay(Panel p, QDate date);  // a day picked in the calendar
    QDate date(Panel p) const { return m_date[p]; }

    // "Ausgewählt": the period when start is before end; otherwise nullopt and the message.
    std::optional<Zeitraum> accept(QString* message) const;
    // What to tell when a date the operator chose lay outside the logbook and the period was
    // cut to its first or last day; empty when nothing was cut.
    QString shortening() const;

    QDate clamp(QDate d) const;

private:
    void followYears(Panel changed);
    QDate m_first, m_last;
    QDate m_date[2];
    QDate m_wanted[2]; // as chosen, before clamping; invalid when the program set the date
};

// The period of the start-date dialog: end = start + days − 1, across month and year ends (days 0 = one day).
Zeitraum startDatePeriod(QDate start, int days);
