#pragma once
// Numbers as plant staff write them: decimal comma (a "." is read as the comma), no thousands
// separators. Conversions never throw; a text that is not a number gives nullopt.
#include <QString>
#include <optional>

namespace numtext {

// Whole number: blanks around it, optional sign, decimal digits or hex as "$1F" / "0x1F".
// Values outside 32 bits are not a number.
std::optional<int> parseInteger(const QString& text);
// Decimal number with "," or "." as separator and an optional exponent ("1,5", "-3.25", "2E3").
std::optional<double> parseDecimal(const QString& text);
// Shortest text that reads back to the same value, with decimal comma ("1,5", "9999", "1E20").
QString formatDecimal(double value);

} // namespace numtext
