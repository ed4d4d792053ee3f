#pragma once
// The numbers of the formula engine. The engine writes every operand and every intermediate result
// as fixed-point text with 5 decimals and at most 12 significant digits and reads it back, so each
// step rounds. Doing that through binary doubles would decide halfway cases by representation
// noise; here the numbers are exact decimals (units of 1e-10) and every rounding is half away
// from zero on the decimal value, which is what the text form means.
#include <QString>
#include <optional>

namespace formel {

class Zahl {
public:
    using Int = __int128;
    static constexpr int kStellen = 10; // value = units · 10^-10

    Zahl() = default;
    static Zahl ausEinheiten(Int u) { Zahl z; z.m_u = u; return z; }
    static Zahl eins() { return ausEinheiten(Int(10000000000LL)); }

    Int einheiten() const { return m_u; }
    bool istNull() const { return m_u == 0; }
    // Absolute value below 0.00001: too small to divide by.
    bool unterTeilerGrenze() const;
    Zahl negiert() const { return ausEinheiten(-m_u); }

    // The value of a day record (or of a previous-day difference) as the engine writes it into
    // its text: first to 18 significant digits (the width of the extended-precision formatter),
    // then to 5 decimals / 12 significant digits. nullopt when not finite or 1e15 or larger.
    static std::optional<Zahl> ausWert(long double v);
    // A number literal of a formula ("12", "0,5", ",25", "3,"): digits with at most one comma.
    // Kept exactly as written (to 10 decimals). nullopt when it is not such a number.
    static std::optional<Zahl> ausLiteral(QStringView text);

    // Arithmetic with the engine's rounding of the result; nullopt on overflow (1e15 or larger).
    static std::optional<Zahl> summe(Zahl a, Zahl b);
    static std::optional<Zahl> differenz(Zahl a, Zahl b);
    static std::optional<Zahl> produkt(Zahl a, Zahl b);
    // b must not be below the divisor limit (callers replace such a divisor by 1 first).
    static std::optional<Zahl> quotient(Zahl a, Zahl b);

    // The nearest double, as reading the text back gives it.
    double alsDouble() const;
    // Fixed-point text with a decimal comma and 5 decimals (more when a literal has them).
    QString text() const;

private:
    Int m_u = 0;
};

// Fixed-point text with 5 decimals and at most 12 significant digits, decimal comma, as the engine
// writes a value into its text. Empty when the value cannot be written (not finite, too big).
QString formelText(double v);
// A value rounded as the engine rounds it before storing; nullopt when it cannot be written.
std::optional<double> formelGerundet(long double v);

} // namespace formel
