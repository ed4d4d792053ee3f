/*
 * Converts between text and numbers for settings values, accepting a decimal comma and hexadecimal
 * integers, and writes numbers back with a comma.
 */
#include "model/numtext.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace numtext {

std::optional<int> parseInteger(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    // One leading sign is allowed before any hex prefix, so -$10 gives -16 while $-10 is rejected.
    if (t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-')) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    for (QChar c : t) {
        // Decimal input takes ASCII digits only, since QChar::isDigit also accepts digits of other
        // scripts.
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128 : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!ok)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong mag = t.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (base == 16) {
        // Colours are written as 32-bit hex; "$FFFFFFFF" is -1 as the settings files mean it.
        if (mag > 0xFFFFFFFFull)
            return std::nullopt;
        const int v = static_cast<int>(static_cast<uint32_t>(mag));
        return negative ? -v : v;
    }
    const long long v = negative ? -static_cast<long long>(mag) : static_cast<long long>(mag);
    // Decimal values must fit an int: -2147483648 passes, 2147483648 does not.
    if (mag > 0x80000000ull || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<double> parseDecimal(const QString& text)
{
    // The pattern admits forms such as 1,5, .5, 5. and 1e3 with either separator; thousands
    // separators, inner spaces and words like inf do not match.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits are used unless they fail to round-trip: 0.1 prints 0,1, while
    // 0.1 + 0.2 needs seventeen and prints 0,30000000000000004.
    QString s = QString::number(value, 'g', 15);
    if (QLocale::c().toDouble(s) != value)
        s = QString::number(value, 'g', 17);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    // The exponent is rewritten without sign padding, so 1e+20 becomes 1E20 and 1e-07 becomes
    // 1E-7.
    if (e >= 0) {
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + QLatin1Char('E') + QString::number(exp);
    }
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace numtext
