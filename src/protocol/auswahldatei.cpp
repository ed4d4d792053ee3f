/*
 * Converts a selection's report marks and graphic settings to and from the fixed-size files the
 * server stores, and checks a selection name before it becomes a file name. Both files are indexed
 * 1 … 253 with slot 0 left out, so byte or record i − 1 holds parameter i.
 */
#include "protocol/auswahldatei.h"

#include "model/binio.h"
#include "model/cp1252.h"

namespace auswahl {

QByteArray encodeReport(const ReportMarks& marks)
{
    QByteArray out(kReportFileSize, '\0');
    for (int i = 1; i <= kIndices; ++i)
        out[i - 1] = static_cast<char>(marks[i]);
    return out;
}

bool decodeReport(const QByteArray& data, ReportMarks& marks)
{
    if (data.size() != kReportFileSize)
        return false;
    for (int i = 1; i <= kIndices; ++i)
        marks[i] = static_cast<uint8_t>(data[i - 1]);
    return true;
}

QByteArray encodeGraphic(const GraphicSettings& settings)
{
    ByteWriter w;
    // Each record is 4 + 8 + 8 + 8 = 28 bytes: the mode, then lower, upper and step.
    for (int i = 1; i <= kIndices; ++i) {
        w.i32(settings[i].mode);
        w.f64(settings[i].lower);
        w.f64(settings[i].upper);
        w.f64(settings[i].step);
    }
    return w.data();
}

bool decodeGraphic(const QByteArray& data, GraphicSettings& settings)
{
    if (data.size() != kGraphicFileSize)
        return false;
    // Reading goes into a copy that is assigned only after the reader reports no failure, so a bad
    // file leaves the caller's settings as they were.
    GraphicSettings read = settings;
    ByteReader r(data);
    for (int i = 1; i <= kIndices; ++i) {
        read[i].mode = r.i32();
        read[i].lower = r.f64();
        read[i].upper = r.f64();
        read[i].step = r.f64();
    }
    if (r.failed())
        return false;
    settings = read;
    return true;
}

QChar verbotenesZeichen(const QString& name)
{
    // Besides ".", characters that would make the name a path or no file name at all.
    static const QString verboten = QStringLiteral(".\\/:*?\"<>|");
    for (const QChar c : name)
        if (verboten.contains(c) || c.unicode() < 32)
            return c;
    return {};
}

QString dateiname(const QString& name, bool grafik)
{
    return name + (grafik ? QStringLiteral(".CxG") : QStringLiteral(".CxP"));
}

bool namePasst(const QString& name)
{
    // Counts bytes after Windows-1252 encoding, not QString characters, against the limit of 36.
    return cp1252::encode(name).size() <= kMaxNameLength;
}

} // namespace auswahl
