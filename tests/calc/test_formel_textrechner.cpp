// The engine parses a formula into a tree. This test holds it against a second calculator that
// works the way the text form describes: substitute, replace the innermost brackets, then each
// product or quotient and each sum or difference from the left by its 5-decimal text, until one
// number is left. Random formulas over random days must give the same value.
#include "calc/Formel.h"
#include "calc/FormelZahl.h"
#include "model/workdir.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace formel;

namespace {

// Second calculator that reduces the body text as the text form describes; m_fehlt records a
// missing reference and m_vorhanden a present one, together choosing between kMissing and a
// number. The flags are never reset, so one instance serves one formula.
class TextRechner {
public:
    TextRechner(const DayRecord& tag, bool maz) : m_tag(tag), m_maz(maz) {}

    // A result of 1e15 or more: the text form has no fixed-point text for it.
    bool ueberlauf = false;

    // After brackets and products, and again after sums, a missing reference without missingAsZero
    // ends in kMissing; a body left as a lone reference is substituted at the end, and is missing
    // even with missingAsZero.
    double ergebnis(const QString& rumpf)
    {
        QString s = phasen(rumpf);
        if (m_fehlt && !m_maz)
            return kMissing;
        s = summen(s);
        if (m_fehlt && !m_maz)
            return kMissing;
        if (s.contains(u'W')) {
            const qsizetype w = s.indexOf(u'W');
            const double v = m_tag.param(s.mid(w + 1, 5).toInt());
            if (isMissingTolerant(v))
                return kMissing;
            m_vorhanden = true;
            s = s.left(w) + Zahl::ausWert(v)->text() + s.mid(w + 6);
            // A negative value after a minus gives "--", which is removed: "-W00001" with -3
            // becomes "--3,00000" and then "3,00000".
            s.replace(QStringLiteral("--"), QString());
        }
        // No operand had a value, as for the literal body "100", so kMissing.
        if (!m_vorhanden)
            return kMissing;
        const auto z = zahl(s);
        // Text that does not parse, such as the "?" of a failed step, counts as an arithmetic
        // error.
        return z ? z->alsDouble() : kArithmetikFehler;
    }

private:
    // Characters that belong to one operand: digits, the decimal comma and the W of a reference.
    static bool operandZeichen(QChar c) { return c.isDigit() || c == u',' || c == u'W'; }

    // A number text with an optional sign, or a reference with an optional sign.
    std::optional<Zahl> zahl(QString t, bool teiler = false)
    {
        // Leading signs fold into one: "--W00001" is positive, "-+W00001" negative.
        bool neg = false;
        while (t.startsWith(u'-') || t.startsWith(u'+')) {
            neg ^= t.startsWith(u'-');
            t.remove(0, 1);
        }
        std::optional<Zahl> z;
        if (t.startsWith(u'W')) {
            const double v = m_tag.param(t.mid(1, 5).toInt());
            // A missing reference sets m_fehlt and counts 0, or 1 as a divisor, which is the
            // missingAsZero rule.
            if (isMissingTolerant(v)) {
                m_fehlt = true;
                z = teiler ? Zahl::eins() : Zahl();
            } else {
                m_vorhanden = true;
                z = Zahl::ausWert(v);
            }
        } else {
            z = Zahl::ausLiteral(t);
        }
        if (z && neg)
            z = z->negiert();
        return z;
    }

    // The first bracket and its matching close are reduced by recursion, so inner brackets settle
    // first, then the text between them.
    QString phasen(QString s)
    {
        for (;;) {
            const qsizetype auf = s.indexOf(u'(');
            if (auf < 0)
                break;
            int tiefe = 0;
            qsizetype zu = auf;
            for (; zu < s.size(); ++zu) {
                if (s[zu] == u'(')
                    ++tiefe;
                else if (s[zu] == u')' && --tiefe == 0)
                    break;
            }
            const QString innen = phasen(s.mid(auf + 1, zu - auf - 1));
            // "-(" before a negative result turns into a plus: "10-(5-7)" becomes "10+2,00000",
            // and "-(5-7)" at the start becomes "2,00000".
            if (auf > 0 && s[auf - 1] == u'-' && innen.startsWith(u'-')) {
                if (auf - 1 == 0)
                    s = innen.mid(1) + s.mid(zu + 1);
                else
                    s = s.left(auf - 1) + u'+' + innen.mid(1) + s.mid(zu + 1);
            } else {
                s = s.left(auf) + innen + s.mid(zu + 1);
            }
        }
        // Products and quotients go before sums in the text that is now free of brackets.
        s = produkte(s);
        return summen(s);
    }

    // The leftmost * or / is taken each time, so "12/2/3" becomes "6,00000/3" and then "2,00000".
    QString produkte(QString s)
    {
        for (;;) {
            qsizetype k = -1;
            for (qsizetype i = 0; i < s.size(); ++i)
                if (s[i] == u'*' || s[i] == u'/') {
                    k = i;
                    break;
                }
            if (k < 0)
                return s;
            qsizetype l = k;
            // The left operand reaches back over operand characters only; a sign in front stays
            // for summen.
            while (l > 0 && operandZeichen(s[l - 1]))
                --l;
            qsizetype r = k + 1;
            // The right operand may start with one minus, as in "3*-2".
            if (r < s.size() && s[r] == u'-')
                ++r;
            while (r < s.size() && operandZeichen(s[r]))
                ++r;
            const auto a = zahl(s.mid(l, k - l));
            auto b = zahl(s.mid(k + 1, r - k - 1), s[k] == u'/');
            if (!a || !b)
                return QStringLiteral("?");
            std::optional<Zahl> e;
            if (s[k] == u'*') {
                e = Zahl::produkt(*a, *b);
            } else {
                // A divisor under the limit counts as missing and is replaced by 1, so
                // "W00001/0,000001" gives 3 with missingAsZero and kMissing without it.
                if (b->unterTeilerGrenze()) {
                    m_fehlt = true;
                    b = Zahl::eins();
                }
                e = Zahl::quotient(*a, *b);
            }
            // An empty result means the number has no fixed-point text; ueberlauf makes the test
            // skip this formula.
            if (!e) {
                ueberlauf = true;
                return QStringLiteral("?");
            }
            s = s.left(l) + e->text() + s.mid(r);
        }
    }

    QString summen(QString s)
    {
        for (;;) {
            // Sign pairs fold until the text stops changing, e.g. "1--2" becomes "1+2" and "+-"
            // becomes "-".
            bool geaendert = true;
            while (geaendert) {
                const QString vorher = s;
                s.replace(QStringLiteral("--"), QStringLiteral("+"));
                s.replace(QStringLiteral("+-"), QStringLiteral("-"));
                s.replace(QStringLiteral("++"), QStringLiteral("+"));
                if (s.startsWith(u'+'))
                    s.remove(0, 1);
                geaendert = s != vorher;
            }
            qsizetype k = -1;
            // The search starts at position 1, so a leading minus belongs to the first operand.
            for (qsizetype i = 1; i < s.size(); ++i)
                if (s[i] == u'+' || s[i] == u'-') {
                    k = i;
                    break;
                }
            if (k < 0)
                return s;
            qsizetype r = k + 1;
            while (r < s.size() && operandZeichen(s[r]))
                ++r;
            // Everything left of the operator is one number, because sums are reduced from the
            // left and the left part is already a single text.
            const auto a = zahl(s.left(k));
            const auto b = zahl(s.mid(k + 1, r - k - 1));
            if (!a || !b)
                return QStringLiteral("?");
            const auto e = s[k] == u'+' ? Zahl::summe(*a, *b) : Zahl::differenz(*a, *b);
            if (!e) {
                ueberlauf = true;
                return QStringLiteral("?");
            }
            s = e->text() + s.mid(r);
        }
    }

    // Held by reference: the DayRecord must outlive the calculator.
    const DayRecord& m_tag;
    bool m_maz;
    bool m_fehlt = false;
    bool m_vorhanden = false;
};

// Random formulas of the shapes a plant writes: references and literals joined by the four
// operators, brackets that always hold an operator, a minus before a bracket only as an operator
// or at the start.
class Generator {
public:
    explicit Generator(quint32 seed) : m_z(seed) {}

    // One to three terms joined by + or -.
    QString ausdruck(int tiefe, bool amAnfang)
    {
        QString s = term(tiefe, amAnfang);
        const int n = m_z.bounded(0, 3);
        for (int i = 0; i < n; ++i)
            s += (m_z.bounded(2) ? u'+' : u'-') + term(tiefe, false);
        return s;
    }

private:
    QString term(int tiefe, bool amAnfang)
    {
        QString s = faktor(tiefe, amAnfang);
        const int n = m_z.bounded(0, 3);
        for (int i = 0; i < n; ++i)
            s += (m_z.bounded(2) ? u'*' : u'/') + faktor(tiefe, false);
        return s;
    }

    QString faktor(int tiefe, bool amAnfang)
    {
        // Below depth 3 a quarter of the factors become brackets; the loop repeats until the inner
        // text holds an operator, a minus counting only after the first character, so a bracket
        // never holds a lone operand.
        if (tiefe < 3 && m_z.bounded(4) == 0) {
            QString innen;
            do
                innen = ausdruck(tiefe + 1, true);
            while (!innen.contains(u'+') && !innen.mid(1).contains(u'-') && !innen.contains(u'*') && !innen.contains(u'/'));
            // A minus before a bracket only at the start of an expression, one time in three.
            return (amAnfang && m_z.bounded(3) == 0 ? QStringLiteral("-(") : QStringLiteral("(")) + innen + u')';
        }
        // One factor in five is a literal with a comma decimal; "0" brings division by zero.
        if (m_z.bounded(5) == 0) {
            static const char* literale[] = {"2", "0,5", "1000", "3,6", "0,001", "86,4", "0,125", "24", "0"};
            return QString::fromLatin1(literale[m_z.bounded(int(std::size(literale)))]);
        }
        // A reference W00001 to W00008, bounded's upper end being exclusive.
        return QStringLiteral("W%1").arg(m_z.bounded(1, 9), 5, 10, QLatin1Char('0'));
    }

    QRandomGenerator m_z;
};

DayRecord zufallsTag(QRandomGenerator& z)
{
    DayRecord t;
    for (int i = 1; i <= 8; ++i) {
        // One in eight each is missing, zero or the tiny divisor 0.000004 of the arithmetic test;
        // the rest lie in [-1000, 1000) with up to eight decimals.
        switch (z.bounded(8)) {
        case 0: t.setParam(i, kMissing); break;
        case 1: t.setParam(i, 0); break;
        case 2: t.setParam(i, 0.000004); break;
        default: t.setParam(i, (z.bounded(2000000) - 1000000) / 1000.0 + (z.bounded(100000) / 1e8)); break;
        }
    }
    return t;
}

} // namespace

TEST(FormelTextrechner, TreeAndTextGiveTheSameValues)
{
    QTemporaryDir dir;
    // The engine writes its log into the program directory, so it goes into a temporary one.
    WorkDir::set(dir.path());
    Generator gen(20241213);
    QRandomGenerator z(7);
    int verglichen = 0;
    for (int n = 0; n < 4000; ++n) {
        const QString rumpf = gen.ausdruck(0, true);
        const DayRecord tag = zufallsTag(z);
        const bool maz = z.bounded(2);
        DayRecord baum = tag;
        // The engine computes into parameter 100 of a copy, leaving tag for the text calculator.
        Berechnung(baum, DayRecord(), QStringLiteral("$F") + rumpf + u'$', maz, 100, nullptr);
        TextRechner rechner(tag, maz);
        const double text = rechner.ergebnis(rumpf);
        if (rechner.ueberlauf)
            continue;
        // Exact equality: both sides must come from the same five-decimal text; the test stops at
        // the first difference.
        ASSERT_EQ(baum.param(100), text) << rumpf.toStdString() << (maz ? " (missingAsZero)" : "");
        // Counts only cases that gave a number rather than kMissing.
        verglichen += text != kMissing;
    }
    // Most formulas must have produced a number, or the comparison proves little.
    EXPECT_GT(verglichen, 1000);
}

// Values far below the fifth decimal round to 0 whatever their exponent; the tiniest ones once
// overflowed the integer divisor.
TEST(FormelTextrechner, TinyValuesRoundToZero)
{
    // By these rows one unit of einheiten() is 1e-10: 6e-6 rounds up to 0.00001, which is 100000
    // units, and 4e-6 rounds down to 0.
    const std::pair<long double, long long> cases[] = {
        {1e-300L, 0}, {-1e-300L, 0}, {4.9e-320L, 0}, {1e-40L, 0}, {4e-6L, 0}, {6e-6L, 100000}, {-6e-6L, -100000},
    };
    for (const auto& [v, units] : cases) {
        const auto z = Zahl::ausWert(v);
        ASSERT_TRUE(z) << static_cast<double>(v);
        EXPECT_EQ(static_cast<long long>(z->einheiten()), units) << static_cast<double>(v);
    }
}
