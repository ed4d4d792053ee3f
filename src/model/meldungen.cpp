/*
 * Keeps the shared message list, prefixing info and time lines, and appends it to the log file
 * once it passes 200 lines or flush is called.
 */
#include "model/meldungen.h"
#include "model/cp1252.h"
#include "model/workdir.h"

#include <QDateTime>
#include <QFile>

Meldungen& Meldungen::instance()
{
    static Meldungen m;
    return m;
}

void Meldungen::addChecked(const QString& line)
{
    // The 201st line first moves the 200 before it into the log file.
    if (m_lines.size() >= kFlushAbove)
        flush();
    m_lines.append(line);
    emit lineAdded(line);
}

void Meldungen::info(const QString& text) { addChecked(QStringLiteral("*Info* : ") + text); }

void Meldungen::zeit(const QString& text)
{
    addChecked(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM, hh:mm:ss")) + QStringLiteral(" > ") + text);
}

// Appends without the size check of addChecked, so an error line never triggers a flush itself.
void Meldungen::fehler(const QString& text)
{
    m_error = true;
    m_lines.append(text);
    emit lineAdded(text);
}

void Meldungen::flush()
{
    if (m_lines.isEmpty())
        return;
    QFile f(WorkDir::file(QStringLiteral("TAROLOG_LOG.TXT")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QByteArray out;
        for (const QString& l : m_lines) {
            out += cp1252::encode(l);
            out += "\r\n";
        }
        f.write(out);
        f.close();
    }
    // The lines are dropped and cleared is emitted even when the file could not be opened.
    m_lines.clear();
    emit cleared();
}
