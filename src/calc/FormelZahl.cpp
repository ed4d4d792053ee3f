#include "calc/FormelZahl.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace formel {

namespace {

using Int = Zahl::Int;

constexpr Int pow10(int n)
{
    Int r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

constexpr Int kEinheit = pow10(Zahl::kStellen);   // 1.0
constexpr Int kTeilerGrenze = pow10(Zahl::kStellen - 5); // 0.00001
// Numbers from 1e15 on are refused: far beyond any plant value, and their products still fit.
constexpr int kMaxGanzstellen = 15;

int stellen(Int a) // decimal digits of a > 0
{
    int n = 0;
    while (a > 0) {
        a /= 10;
        ++n;
    }
    return n;
}

// n / d rounded half away from zero, n >= 0, d > 0.
Int teileGerundet(Int n, Int d)
{
    const Int q = n / d;
    const Int r = n % d;
    return (r >= d - r) ? q + 1 : q;
}

// Where the engine rounds a value with t digits before the comma: 5 decimals, but never more
// than 12 significant digits.
int rundungsStelle(int ganzstellen) { return std::max(-5, ganzstellen - 12); }

// value = num · 10^k, rounded the engine's way.
std::optional<Zahl> rundeDezimal(Int num, int k)
{
    if (num == 0)
        return Zahl();
    const bool neg = num < 0;
    const Int a = neg ? -num : num;
    const int t = stellen(a) + k;
    if (t > kMaxGanzstellen)
        return std::nullopt;
    const int p = rundungsStelle(t);
    // Far below the rounding position (a value of 1e-300): it rounds to 0, and the divisor
    // 10^(p - k) would not fit the integer type.
    if (p - k > stellen(a))
        return Zahl();
    Int q;
    if (p > k)
        q = teileGerundet(a, pow10(p - k));
    else
        q = a * pow10(k - p);
    const int exp = p + Zahl::kStellen; // >= 5
    const Int u = q * pow10(exp);
    if (u >= pow10(kMaxGanzstellen + Zahl::kStellen))
        return std::nullopt;
    return Zahl::ausEinheiten(neg ? -u : u);
}

} // namespace

bool Zahl::unterTeilerGrenze() const { return (m_u < 0 ? -m_u : m_u) < kTeilerGrenze; }

std::optional<Zahl> Zahl::ausWert(long double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    if (v == 0)
        return Zahl();
    if (std::fabs(v) >= 1e16L)
        return std::nullopt;
    // Below 1e7 the engine rounds to 5 decimals. When v·1e5 is not near a halfway point its
    // rounding cannot depend on the last bits of v, and the full decimal expansion is not needed.
    if (std::fabs(v) < 1e7L) {
        const double x = double(v) * 1e5;
        const double q = std::nearbyint(x);
        if (std::fabs(x - q) < 0.49 && double(v) == v)
            return ausEinheiten(Int(static_cast<long long>(q)) * pow10(kStellen - 5));
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 17);
    if (res.ec != std::errc())
        return std::nullopt;
    *res.ptr = '\0';
    // "-d.ddddddddddddddddde+XX"
    const char* s = buf;
    bool neg = false;
    if (*s == '-') {
        neg = true;
        ++s;
    }
    Int digits = 0;
    for (; *s && *s != 'e'; ++s) {
        if (*s >= '0' && *s <= '9')
            digits = digits * 10 + (*s - '0');
    }
    if (*s != 'e')
        return std::nullopt;
    const int e = std::atoi(s + 1);
    return rundeDezimal(neg ? -digits : digits, e - 17);
}

std::optional<Zahl> Zahl::ausLiteral(QStringView text)
{
    Int ganz = 0;
    Int bruch = 0;
    int bruchStellen = 0;
    int ganzStellen = 0;
    bool komma = false;
    bool rundeAuf = false;
    bool gesehen = false;
    for (QChar c : text) {
        if (c == u',') {
            if (komma)
                return std::nullopt;
            komma = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        gesehen = true;
        const int d = c.unicode() - u'0';
        if (!komma) {
            if (ganz != 0 || d != 0)
                ++ganzStellen;
            if (ganzStellen > kMaxGanzstellen)
                return std::nullopt;
            ganz = ganz * 10 + d;
        } else if (bruchStellen < kStellen) {
            bruch = bruch * 10 + d;
            ++bruchStellen;
        } else if (bruchStellen == kStellen) {
            // Beyond the 10th decimal only the first dropped digit decides.
            rundeAuf = d >= 5;
            ++bruchStellen;
        }
    }
    if (!gesehen)
        return std::nullopt;
    const int fehlend = std::max(0, kStellen - bruchStellen);
    Int u = ganz * kEinheit + bruch * pow10(fehlend);
    if (rundeAuf)
        ++u;
    return ausEinheiten(u);
}

std::optional<Zahl> Zahl::summe(Zahl a, Zahl b) { return rundeDezimal(a.m_u + b.m_u, -kStellen); }
std::optional<Zahl> Zahl::differenz(Zahl a, Zahl b) { return rundeDezimal(a.m_u - b.m_u, -kStellen); }

std::optional<Zahl> Zahl::produkt(Zahl a, Zahl b)
{
    Int p;
    if (__builtin_mul_overflow(a.m_u, b.m_u, &p))
        return std::nullopt;
    return rundeDezimal(p, -2 * kStellen);
}

std::optional<Zahl> Zahl::quotient(Zahl a, Zahl b)
{
    if (b.m_u == 0)
        return std::nullopt;
    if (a.m_u == 0)
        return Zahl();
    const bool neg = (a.m_u < 0) != (b.m_u < 0);
    const Int x = a.m_u < 0 ? -a.m_u : a.m_u;
    const Int y = b.m_u < 0 ? -b.m_u : b.m_u;
    const Int ganz = x / y;
    const int t = ganz == 0 ? 0 : stellen(ganz);
    if (t > kMaxGanzstellen)
        return std::nullopt;
    const int p = rundungsStelle(t);
    Int q;
    if (p <= 0) {
        Int n;
        if (__builtin_mul_overflow(x, pow10(-p), &n))
            return std::nullopt;
        q = teileGerundet(n, y);
    } else {
        q = teileGerundet(x, y * pow10(p));
    }
    const Int u = q * pow10(p + kStellen);
    if (u >= pow10(kMaxGanzstellen + kStellen))
        return std::nullopt;
    return ausEinheiten(neg ? -u : u);
}

double Zahl::alsDouble() const
{
    if (m_u == 0)
        return 0.0;
    // Whole 5-decimal values below 2^53 units: one correctly rounded division gives the same
    // double as reading the text.
    constexpr Int kFuenf = pow10(kStellen - 5);
    if (m_u % kFuenf == 0) {
        const Int k = m_u / kFuenf;
        if (k > -(Int(1) << 53) && k < (Int(1) << 53))
            return double(static_cast<long long>(k)) / 100000.0;
    }
    const bool neg = m_u < 0;
    Int a = neg ? -m_u : m_u;
    char buf[64];
    char* p = buf + sizeof buf;
    *--p = '\0';
    // "<digits>e-10" is exact decimal input for from_chars, which rounds correctly.
    *--p = '0';
    *--p = '1';
    *--p = '-';
    *--p = 'e';
    while (a > 0) {
        *--p = char('0' + int(a % 10));
        a /= 10;
    }
    if (neg)
        *--p = '-';
    double d = 0.0;
    std::from_chars(p, buf + sizeof buf - 1, d);
    return d;
}

QString Zahl::text() const
{
    const bool neg = m_u < 0;
    Int a = neg ? -m_u : m_u;
    Int ganz = a / kEinheit;
    Int bruch = a % kEinheit;
    QString g;
    if (ganz == 0)
        g = QStringLiteral("0");
    while (ganz > 0) {
        g.prepend(QChar(u'0' + int(ganz % 10)));
        ganz /= 10;
    }
    QString b(kStellen, u'0');
    for (int i = kStellen - 1; i >= 0; --i) {
        b[i] = QChar(u'0' + int(bruch % 10));
        bruch /= 10;
    }
    while (b.size() > 5 && b.endsWith(u'0'))
        b.chop(1);
    return (neg ? QStringLiteral("-") : QString()) + g + u',' + b;
}

QString formelText(double v)
{
    const auto z = Zahl::ausWert(v);
    return z ? z->text() : QString();
}

std::optional<double> formelGerundet(long double v)
{
    const auto z = Zahl::ausWert(v);
    if (!z)
        return std::nullopt;
    return z->alsDouble();
}

} // namespace formel
