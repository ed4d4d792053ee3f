#pragma once
// Rules of the graphic settings dialog that do not need a window.
#include <QString>
#include <optional>

namespace grafikeinstellungen {
// A scale field: "." and "," both count as the decimal separator; no number gives fallback.
double readField(const QString& text, double fallback);
// Two decimals with a decimal comma, as the fields show a stored limit.
QString showField(double value);
// The text to show when self-defined limits cannot be used (the lower above the upper one, or a
// step that is not above zero), or nullopt when they can.
std::optional<QString> checkLimits(double lower, double upper, double step);
// The text to show when a group name cannot be used, or nullopt when it can.
std::optional<QString> checkGroupName(const QString& name);
} // namespace grafikeinstellungen
