/*
 * Hands the annual column list from the model reader to the report. The reader's messages are
 * shown, a failed read gives false with an empty list, and records whose parameter lies outside 1
 * … 253 are dropped with a log line.
 */
#include "reports/annual/jparm.h"

#include "model/meldungen.h"
#include "model/prompt.h"

namespace jparm {

namespace {

bool uebernehmen(const AnnualColumns& list, QVector<AnnualColumnDef>& out, Prompt& prompt)
{
    out.clear();
    for (const QString& m : list.messages)
        prompt.message(m);
    if (list.failed)
        return false;
    for (qsizetype i = 0; i < qsizetype(list.columns.size()); ++i) {
        const AnnualColumnDef& c = list.columns[size_t(i)];
        if (c.index < 1 || c.index > 253) {
            // The logged column number is 1-based in file order and counts dropped records too.
            MeldungZeit(QStringLiteral("JPARM32.VMR : Spalte %1 mit Parameter %2 übergangen").arg(i + 1).arg(c.index));
            continue;
        }
        out.append(c);
    }
    return true;
}

} // namespace

bool lesenAus(const QByteArray& data, QVector<AnnualColumnDef>& out, Prompt& prompt)
{
    return uebernehmen(readAnnualColumnsData(data), out, prompt);
}

bool lesen(const QString& path, QVector<AnnualColumnDef>& out, Prompt& prompt)
{
    return uebernehmen(readAnnualColumns(path), out, prompt);
}

QByteArray encode(const QVector<AnnualColumnDef>& columns)
{
    QByteArray out;
    // The records' own encodings are concatenated in list order.
    for (const AnnualColumnDef& c : columns)
        out += c.encode();
    return out;
}

} // namespace jparm
