#pragma once
// The two files of a named selection as every workstation of a plant shares them through the
// server: "{name}.CxP" (one report mark per parameter) and "{name}.CxG" (how the multi graphic
// scales each parameter). The server checks names and sizes with the same rules.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

// Per parameter: how the multi graphic scales its band; mode -1 = not selected.
struct GraphicSetting {
    static constexpr int kSize = 28;
    int32_t mode = -1;
    double lower = 0.0;
    double upper = 0.0;
    double step = 0.0;
    bool operator==(const GraphicSetting&) const = default;
};

namespace auswahl {
constexpr int kIndices = 253;
constexpr int kReportFileSize = kIndices;                          // "{name}.CxP"
constexpr int kGraphicFileSize = kIndices * GraphicSetting::kSize; // "{name}.CxG"
static_assert(kGraphicFileSize == 7084);
constexpr int kMaxGraphic = 7;
// The server keeps a file under at most 40 characters (the request's name field); the name of a
// selection leaves room for its extension ".CxP" / ".CxG".
constexpr int kMaxNameLength = 40 - 4;

using ReportMarks = std::array<uint8_t, kIndices + 1>;           // [0] unused
using GraphicSettings = std::array<GraphicSetting, kIndices + 1>; // [0] unused

QByteArray encodeReport(const ReportMarks& marks);
// False (marks untouched) unless data holds exactly 253 bytes.
bool decodeReport(const QByteArray& data, ReportMarks& marks);
QByteArray encodeGraphic(const GraphicSettings& settings);
// False (settings untouched) unless data holds exactly 253 records.
bool decodeGraphic(const QByteArray& data, GraphicSettings& settings);

// The first character a selection name may not carry ("." and those no file name may hold),
// or a null character when the name is usable.
QChar verbotenesZeichen(const QString& name);
// "{name}.CxP" (report marks) or "{name}.CxG" (graphic settings).
QString dateiname(const QString& name, bool grafik);
// True when "{name}.CxP" fits the file name a request carries (counted in Windows-1252 bytes).
bool namePasst(const QString& name);

} // namespace auswahl
