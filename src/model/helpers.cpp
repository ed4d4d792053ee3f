/*
 * Collects calendar names and month lengths, a repeating whole-number prompt, text-to-number
 * conversion with an optional warning, a create-only file copy and a sleeping wait. WertSpeicher
 * keeps rows of doubles filled with the missing value and treats any access outside as missing or
 * ignored. PeriodChooser holds two dates clamped to the logbook range, plus the dates the operator
 * asked for, so that shortening() can tell when a choice was cut. accept() and startDatePeriod
 * both produce the same Zeitraum.
 */
#include "model/helpers.h"
#include "model/dayrecord.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/numtext.h"
#include "model/prompt.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <new>

namespace helpers {

QString monthName(int month)
{
    static const char* const names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    if (month < 1 || month > 12)
        return QStringLiteral("??????");
    // fromUtf8 because "März" holds a non-ASCII letter.
    return QString::fromUtf8(names[month - 1]);
}

QString weekdayName(int day)
{
    static const char* const names[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    if (day < 0 || day > 6)
        return QStringLiteral("??");
    return QString::fromLatin1(names[day]);
}

int daysInMonth(int month, int year)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2: {
        // 1900 is divisible by 100 but not by 400 and gets 28; 2000 gets 29.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    default:
        return 30;
    }
}

QString inputQuestion(InputKind kind)
{
    switch (kind) {
    case InputKind::Einwohner: return QStringLiteral("Einwohnerzahl ?");
    case InputKind::Ausbaugroesse: return QStringLiteral("Ausbaugrösse ?");
    case InputKind::Formgroesse: return QStringLiteral("Neue Größe in Prozent (50..150) ?");
    // The range the link accepts: a server may listen on any port.
    case InputKind::Port: return QStringLiteral("TCP-Portnummer (1..65535) ?");
    case InputKind::TimeOut: return QStringLiteral("TimeOut in Sekunden (10..60) ?");
    case InputKind::Aktualisierung: return QStringLiteral("Aktualisierungszeit in Minuten (0..5) ?");
    }
    return QString();
}

int askWholeNumber(Prompt& prompt, InputKind kind, int proposal, const IniFile* limits)
{
    QString text = QString::number(proposal);
    // For these two kinds `proposal` is not shown: the text comes from [Anlage], or the default
    // when no limits file is given.
    if (kind == InputKind::Einwohner || kind == InputKind::Ausbaugroesse) {
        const bool ew = kind == InputKind::Einwohner;
        const QString key = ew ? QStringLiteral("Einwohner") : QStringLiteral("Ausbaugroesse");
        const QString def = ew ? QStringLiteral("1000") : QStringLiteral("2000");
        text = limits ? limits->readString(QStringLiteral("Anlage"), key, def) : def;
    }
    // Cancel returns the number first shown, or `proposal` when that text is not a whole number.
    const int cancelValue = numtext::parseInteger(text).value_or(proposal);
    for (;;) {
        const std::optional<QString> answer = prompt.inputText(inputQuestion(kind), text, QStringLiteral("Eingabe"));
        if (!answer)
            return cancelValue;
        if (const auto v = numtext::parseInteger(*answer))
            return *v;
        prompt.message(QStringLiteral("Fehlerhafte Eingabe !"));
        // The faulty answer becomes the next proposal, so the operator corrects it instead of
        // retyping.
        text = *answer;
    }
}

double numberFromText(const QString& text, double def, bool warnungen, Prompt* prompt)
{
    if (const auto v = numtext::parseDecimal(text))
        return *v;
    if (warnungen && prompt)
        prompt->message(QStringLiteral("Unerlaubter Eintrag > %1 < ").arg(text));
    return def;
}

bool copyFile(const QString& source, const QString& target)
{
    // Checked first so the refusal is logged; NewOnly below still refuses a target that appears
    // between the check and the open.
    if (QFile::exists(target)) {
        MeldungZeit(QStringLiteral("Versuch der Kopie %1  ->  %2 : Datei existiert schon.").arg(source, target));
        return false;
    }
    QFile in(source);
    QFile out(target);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::NewOnly | QIODevice::WriteOnly);
    if (ok) {
        const QByteArray data = in.readAll();
        // A short write counts as failure.
        ok = in.error() == QFileDevice::NoError && out.write(data) == data.size();
        out.close();
        // Closing flushes, so an error that shows only on the flush is caught here.
        ok = ok && out.error() == QFileDevice::NoError;
        if (!ok)
            out.remove(); // no half-written copy stays behind
    }
    if (!ok)
        MeldungZeit(QStringLiteral("Kopie %1  ->  %2 fehlgeschlagen !").arg(source, target));
    return ok;
}

void waitMs(int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds)
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, milliseconds - t.elapsed())));
}

} // namespace helpers

// ---------------------------------------------------------------- WertSpeicher

int WertSpeicher::create(int rows)
{
    m_rows.clear();
    // Cleared first, so a failed create leaves no rows rather than the old ones.
    if (rows <= 0)
        return -1;
    try {
        m_rows.resize(rows);
    } catch (const std::bad_alloc&) {
        m_rows.clear();
        return -1;
    }
    return rows;
}

int WertSpeicher::setRow(int row, int length)
{
    if (row < 0 || row >= m_rows.size() || length < 0)
        return -1;
    try {
        // On bad_alloc the old row stays as it was, since the assignment never happens.
        m_rows[row] = QVector<double>(length, kMissing);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return length;
}

void WertSpeicher::free() { m_rows.clear(); }

int WertSpeicher::rowLength(int row) const
{
    return row >= 0 && row < m_rows.size() ? static_cast<int>(m_rows[row].size()) : 0;
}

double WertSpeicher::value(int row, int col) const
{
    // rowLength gives 0 for a row that does not exist, so this one test covers both indices.
    if (col < 0 || col >= rowLength(row))
        return kMissing;
    return m_rows[row][col];
}

void WertSpeicher::setValue(int row, int col, double v)
{
    if (col >= 0 && col < rowLength(row))
        m_rows[row][col] = v;
}

const QVector<double>& WertSpeicher::row(int row) const
{
    // A static empty vector lets an invalid row still return a reference.
    static const QVector<double> empty;
    return row >= 0 && row < m_rows.size() ? m_rows[row] : empty;
}

// ---------------------------------------------------------------- period dialog logic

PeriodChooser::PeriodChooser(QDate first, QDate last) : m_first(first), m_last(last)
{
    // After the swap the first bound is never after the last.
    if (m_first.isValid() && m_last.isValid() && m_last < m_first)
        std::swap(m_first, m_last);
    m_date[Von] = m_date[Bis] = clamp(QDate::currentDate());
}

QDate PeriodChooser::clamp(QDate d) const
{
    // An invalid date becomes the first logbook day, or today when there is no lower bound.
    if (!d.isValid())
        d = m_first.isValid() ? m_first : QDate::currentDate();
    if (m_first.isValid() && d < m_first)
        return m_first;
    if (m_last.isValid() && d > m_last)
        return m_last;
    return d;
}

void PeriodChooser::reset(int workingYear)
{
    m_date[Von] = clamp(QDate(workingYear, 1, 1));
    m_date[Bis] = clamp(QDate(workingYear, 1, 1));
    // Cleared, because these dates were set by the program: shortening() then reports nothing.
    m_wanted[Von] = m_wanted[Bis] = QDate();
}

void PeriodChooser::setYear(Panel p, int year)
{
    m_wanted[p] = QDate(year, 1, 1);
    m_date[p] = clamp(m_wanted[p]);
    followYears(p);
}

void PeriodChooser::setMonth(Panel p, int month)
{
    // The year stays that of the panel's current date; the month is forced into 1 … 12.
    m_wanted[p] = QDate(m_date[p].year(), std::clamp(month, 1, 12), 1);
    m_date[p] = clamp(m_wanted[p]);
    followYears(p);
}

void PeriodChooser::setDay(Panel p, QDate date)
{
    m_wanted[p] = date;
    m_date[p] = clamp(date);
    followYears(p);
}

QString PeriodChooser::shortening() const
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    QStringList out;
    // Only a date the operator chose is reported: choosing 1 Jan 2020 when the logbook starts 15
    // Mar 2020 leaves 15 Mar and gives the first message.
    if (m_wanted[Von].isValid() && m_wanted[Von] < m_date[Von])
        out << QStringLiteral("Das Tagebuch beginnt erst am %1.\r\nDer Zeitraum beginnt deshalb am %1.").arg(m_date[Von].toString(format));
    if (m_wanted[Bis].isValid() && m_wanted[Bis] > m_date[Bis])
        out << QStringLiteral("Das Tagebuch reicht nur bis zum %1.\r\nDer Zeitraum wurde deshalb bis zum %1 gekürzt.")
                   .arg(m_date[Bis].toString(format));
    return out.join(QStringLiteral("\r\n"));
}

void PeriodChooser::followYears(Panel changed)
{
    // With Bis in 2021 and Von set to 2023, Bis moves to 1 Jan 2023 (clamped), and its wanted date
    // is cleared so no cut is reported for it.
    if (m_date[Von].year() <= m_date[Bis].year())
        return;
    if (changed == Von) {
        m_date[Bis] = clamp(QDate(m_date[Von].year(), 1, 1));
        m_wanted[Bis] = QDate();
    } else {
        m_date[Von] = clamp(QDate(m_date[Bis].year(), 1, 1));
        m_wanted[Von] = QDate();
    }
}

std::optional<Zeitraum> PeriodChooser::accept(QString* message) const
{
    // Equal dates are refused too: the start must lie strictly before the end.
    if (!(m_date[Von] < m_date[Bis])) {
        if (message)
            *message = QStringLiteral("Datumsauswahl ist nicht korrekt !");
        return std::nullopt;
    }
    Zeitraum z;
    z.startYear = m_date[Von].year();
    z.startMonth = m_date[Von].month();
    z.startDay = m_date[Von].day();
    z.endYear = m_date[Bis].year();
    z.endMonth = m_date[Bis].month();
    z.endDay = m_date[Bis].day();
    return z;
}

Zeitraum startDatePeriod(QDate start, int days)
{
    // A run of days may cross a month or year end: the end is a real day, never "34 January".
    const QDate end = days <= 1 ? start : start.addDays(days - 1);
    Zeitraum z;
    z.startYear = start.year();
    z.startMonth = start.month();
    z.startDay = start.day();
    z.endYear = end.year();
    z.endMonth = end.month();
    z.endDay = end.day();
    return z;
}
