/*
 * Compiles the body of a parameter's formula (the text between "$F" and the next '$') once into a
 * KompilierteFormel, then evaluates it against one day's record and writes the result into that
 * parameter's element. The letters in the body choose its kind. Arithmetic bodies are tokenised
 * and parsed by recursive descent into a vector of nodes that is evaluated with Zahl. Difference,
 * running sum, comparison and logic bodies hold one reference, plus a mode, four numbers or an
 * inversion flag. FormulaSet keeps one slot per index with its compiled form, and berechneTag
 * walks an order of indices for a number of passes, each step only evaluating. Problems go to a
 * FormelMelder, through meldung for messages or protokoll for log lines.
 */
#include "calc/Formel.h"
#include "model/catalogue.h"

#include "calc/FormelZahl.h"
#include "model/meldungen.h"
#include "model/prompt.h"

#include <QRegularExpression>
#include <cmath>

namespace formel {

namespace {

// A parameter reference as written: a letter and the five characters after it.
struct Referenz {
    // Ok only for 1..kMaxRefIndex; AusserBereich for any other whole number, including 0 and
    // negatives; KeineZahl, the default, for early returns of leseReferenz.
    enum Status { Ok, KeineZahl, AusserBereich };
    Status status = KeineZahl;
    int index = 0;
};

// One optional sign, then digits only: "00012" gives 12 Ok, "-0003" gives -3 AusserBereich, "
// 0012" or "12a45" give KeineZahl. A shorter view at the end of a body is accepted, so "W12" reads
// index 12.
Referenz leseReferenz(QStringView fuenf)
{
    Referenz r;
    qsizetype i = 0;
    bool neg = false;
    if (i < fuenf.size() && (fuenf[i] == u'-' || fuenf[i] == u'+')) {
        neg = fuenf[i] == u'-';
        ++i;
    }
    if (i >= fuenf.size())
        return r;
    int n = 0;
    for (; i < fuenf.size(); ++i) {
        const QChar c = fuenf[i];
        if (c < u'0' || c > u'9')
            return r;
        // Both callers pass at most five characters, so n stays at or below 99999.
        n = n * 10 + (c.unicode() - u'0');
    }
    r.index = neg ? -n : n;
    r.status = (r.index >= 1 && r.index <= kMaxRefIndex) ? Referenz::Ok : Referenz::AusserBereich;
    return r;
}

// One node of an arithmetic tree, addressed by its position in KompilierteFormel::knoten; links
// and rechts are child positions (-1 for none), Neg uses only links, Literal only wert and Ref
// only ref.
struct Knoten {
    enum Art : quint8 { Literal, Ref, Neg, Add, Sub, Mul, Div };
    Art art = Literal;
    int links = -1;
    int rechts = -1;
    Zahl wert;
    Referenz ref;
};

// Decimal-comma number as the comparison parameters write it ("-999,0", "0,5", "1").
std::optional<double> leseDezimal(const QString& text)
{
    // Accepts digits with at most one comma, or a comma followed by digits, with an optional
    // exponent; a dot fails, so "0.5" is rejected while "0,5" gives 0.5 and "5," gives 5.
    static const QRegularExpression muster(QStringLiteral("^[+-]?(\\d+,?\\d*|,\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!muster.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// A bracket costs three levels (ausdruck, term, faktor) and a unary sign one, so text nested past
// this bound becomes a syntax error instead of deep recursion.
constexpr int kMaxTiefe = 100;

} // namespace

// Which fields count depends on art: the tree fields for Arithmetik, index for the other four
// kinds, modus for Differenz and Summe, the v fields for Vergleich, logikN for Logik.
struct KompilierteFormel {
    FormelArt art = FormelArt::Keine;
    QString rumpf;

    // Arithmetic: expression tree; every reference of the text in text order.
    std::vector<Knoten> knoten;
    int wurzel = -1;
    bool syntaxFehler = false;
    bool nackteReferenz = false; // the whole formula is one reference (maybe negated/bracketed)
    // Lets a body with a syntax error still substitute each reference and raise its messages.
    std::vector<Referenz> alleReferenzen;

    // Difference, running sum, comparison, logic.
    Referenz index;
    // The integer after '*' in a difference or sum body, 0 without '*'; when that text is not an
    // integer, modusOk is false and evaluation gives kMissing.
    int modus = 0;
    bool modusOk = true;
    enum VStatus { VOk, VTrenner, VZahl };
    // VTrenner: '|', ':' and '/' were not found in that order; VZahl: one of the four pieces is
    // not a decimal-comma number.
    VStatus vstatus = VOk;
    double vFehlt = 0, vSchwelle = 0, vDarueber = 0, vDarunter = 0;
    bool logikN = false;
};

namespace {

class Parser {
public:
    explicit Parser(KompilierteFormel& f) : m_f(f) {}

    // The whole token list must be consumed, so two adjacent operands ("W00001 W00002") or a stray
    // ')' are syntax errors.
    void lauf(const QString& text)
    {
        tokenisiere(text);
        if (m_f.syntaxFehler)
            return;
        m_pos = 0;
        m_f.wurzel = ausdruck(0);
        if (m_f.wurzel < 0 || m_pos != m_tokens.size()) {
            m_f.syntaxFehler = true;
            return;
        }
        // Brackets and unary '+' leave no node, so "-(W00003)" and "+W00003" both count as a bare
        // reference.
        int k = m_f.wurzel;
        while (m_f.knoten[k].art == Knoten::Neg)
            k = m_f.knoten[k].links;
        m_f.nackteReferenz = m_f.knoten[k].art == Knoten::Ref;
    }

private:
    struct Token {
        QChar op; // '+', '-', '*', '/', '(', ')' or 0 for an operand
        int knoten = -1;
    };

    int neu(Knoten k)
    {
        m_f.knoten.push_back(k);
        return int(m_f.knoten.size()) - 1;
    }

    // Scanning goes on after an error so that every reference is still collected. A run of digits
    // and commas becomes one literal; any other character, such as a dot or a letter other than W,
    // marks a syntax error.
    void tokenisiere(const QString& s)
    {
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == u' ' || c == u'\t') {
                ++i;
            } else if ((c >= u'0' && c <= u'9') || c == u',') {
                qsizetype j = i;
                while (j < s.size() && ((s[j] >= u'0' && s[j] <= u'9') || s[j] == u','))
                    ++j;
                const auto z = Zahl::ausLiteral(QStringView(s).mid(i, j - i));
                // The node is still appended, so token positions stay in step with the text.
                if (!z)
                    m_f.syntaxFehler = true;
                Knoten k;
                k.art = Knoten::Literal;
                k.wert = z.value_or(Zahl());
                m_tokens.push_back({QChar(), neu(k)});
                i = j;
            } else if (c == u'W') {
                // The reference is the letter and the five characters after it, whatever they
                // are; bad digits are reported when the formula is evaluated.
                Knoten k;
                k.art = Knoten::Ref;
                // For "W1*2" the view is "1*2", which is KeineZahl; the "*2" is swallowed with it,
                // and the min keeps the view inside the string when fewer than five characters
                // follow.
                k.ref = leseReferenz(QStringView(s).mid(i + 1, std::min<qsizetype>(5, s.size() - i - 1)));
                m_f.alleReferenzen.push_back(k.ref);
                m_tokens.push_back({QChar(), neu(k)});
                i += 6;
            } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'(' || c == u')') {
                m_tokens.push_back({c, -1});
                ++i;
            } else {
                m_f.syntaxFehler = true;
                ++i;
            }
        }
    }

    // False past the last token, so callers need no bounds check.
    bool ist(QChar op) const { return m_pos < m_tokens.size() && m_tokens[m_pos].op == op; }

    // Left-associative: "a-b-c" builds Sub(Sub(a,b),c); a failed right operand makes the whole
    // parse fail with -1.
    int ausdruck(int tiefe)
    {
        if (tiefe > kMaxTiefe)
            return -1;
        int l = term(tiefe + 1);
        while (l >= 0 && (ist(u'+') || ist(u'-'))) {
            const bool plus = ist(u'+');
            ++m_pos;
            const int r = term(tiefe + 1);
            if (r < 0)
                return -1;
            Knoten k;
            k.art = plus ? Knoten::Add : Knoten::Sub;
            k.links = l;
            k.rechts = r;
            l = neu(k);
        }
        return l;
    }

    // Binds '*' and '/' tighter than ausdruck binds '+' and '-', so "W00001+W00002*2" multiplies
    // first.
    int term(int tiefe)
    {
        int l = faktor(tiefe + 1);
        while (l >= 0 && (ist(u'*') || ist(u'/'))) {
            const bool mal = ist(u'*');
            ++m_pos;
            const int r = faktor(tiefe + 1);
            if (r < 0)
                return -1;
            Knoten k;
            k.art = mal ? Knoten::Mul : Knoten::Div;
            k.links = l;
            k.rechts = r;
            l = neu(k);
        }
        return l;
    }

    // An operand, a bracketed expression or a unary sign: "2*-3" gives Mul(2, Neg(3)), "--W00001"
    // gives Neg(Neg(ref)). An operator token in operand place, such as '*' or ')', fails.
    int faktor(int tiefe)
    {
        if (tiefe > kMaxTiefe || m_pos >= m_tokens.size())
            return -1;
        const Token t = m_tokens[m_pos];
        if (t.op == u'-' || t.op == u'+') {
            ++m_pos;
            const int k = faktor(tiefe + 1);
            if (k < 0 || t.op == u'+')
                return k;
            Knoten n;
            n.art = Knoten::Neg;
            n.links = k;
            return neu(n);
        }
        if (t.op == u'(') {
            ++m_pos;
            const int k = ausdruck(tiefe + 1);
            if (k < 0 || !ist(u')'))
                return -1;
            ++m_pos;
            return k;
        }
        if (t.op.isNull()) {
            ++m_pos;
            return t.knoten;
        }
        return -1;
    }

    KompilierteFormel& m_f;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

// The other four kinds read their reference from the five characters after the first letter,
// whatever that letter is: "D00012*1" gives index 12 and modus 1.
std::shared_ptr<const KompilierteFormel> kompiliere(const QString& rumpf)
{
    auto f = std::make_shared<KompilierteFormel>();
    f->rumpf = rumpf;
    f->art = artDesRumpfs(rumpf);
    switch (f->art) {
    case FormelArt::Keine:
        break;
    case FormelArt::Arithmetik:
        Parser(*f).lauf(rumpf);
        break;
    case FormelArt::Differenz:
    case FormelArt::Summe:
    case FormelArt::Vergleich:
    case FormelArt::Logik: {
        f->index = leseReferenz(QStringView(rumpf).mid(1, std::min<qsizetype>(5, rumpf.size() - 1)));
        const qsizetype stern = rumpf.indexOf(u'*');
        if (f->art == FormelArt::Differenz || f->art == FormelArt::Summe) {
            if (stern >= 0) {
                bool ok = false;
                f->modus = rumpf.mid(stern + 1).trimmed().toInt(&ok);
                f->modusOk = ok;
            }
        } else if (f->art == FormelArt::Vergleich) {
            // Without '*', stern is -1 and the whole body is split. For "*-999,0|10:1/0" the
            // pieces are "-999,0", "10", "1" and "0": missing -999.0, threshold 10, above 1, below
            // 0.
            const QString teil = rumpf.mid(stern + 1);
            const qsizetype i1 = teil.indexOf(u'|');
            const qsizetype i2 = i1 < 0 ? -1 : teil.indexOf(u':', i1 + 1);
            const qsizetype i3 = i2 < 0 ? -1 : teil.indexOf(u'/', i2 + 1);
            if (i3 < 0) {
                f->vstatus = KompilierteFormel::VTrenner;
            } else {
                // Each piece is held in a 30-character field.
                const QString a = teil.left(i1).left(30);
                const QString b = teil.mid(i1 + 1, i2 - i1 - 1).left(30);
                const QString c = teil.mid(i2 + 1, i3 - i2 - 1).left(30);
                const QString d = teil.mid(i3 + 1).left(30);
                const auto za = leseDezimal(a), zb = leseDezimal(b), zc = leseDezimal(c), zd = leseDezimal(d);
                if (!za || !zb || !zc || !zd) {
                    f->vstatus = KompilierteFormel::VZahl;
                } else {
                    f->vFehlt = *za;
                    f->vSchwelle = *zb;
                    f->vDarueber = *zc;
                    f->vDarunter = *zd;
                }
            }
        } else {
            // Any 'N' inverts the result; a body with only 'J' gives 1 when the value is present.
            f->logikN = rumpf.contains(u'N');
        }
        break;
    }
    }
    return f;
}

// fehlt and vorhanden gather over every reference of one formula, and arithmetik decides from them
// only after the whole tree is walked.
class Auswertung {
public:
    Auswertung(const DayRecord& heute, FormelMelder& melder, int target) : m_heute(heute), m_melder(melder), m_target(target) {}

    bool fehlt = false;     // an operand was missing (or a divisor too small)
    bool vorhanden = false; // some reference had a value

    void zeige(const QString& text) { m_melder.meldung(m_target, text); }

    // A bad index shows its message and falls back to parameter 1, so "W0000x" reads parameter 1
    // rather than failing.
    double referenzWert(const Referenz& r)
    {
        int i = r.index;
        if (r.status == Referenz::KeineZahl) {
            zeige(QStringLiteral("Falscher Index für Berechnung !"));
            i = 1;
        } else if (r.status == Referenz::AusserBereich) {
            zeige(QStringLiteral("Index für Berechnung überschreitet Feldgröße !"));
            i = 1;
        }
        return m_heute.param(i);
    }

    // nullopt: the value cannot be written (too big); the rest is still evaluated so that every
    // reference is substituted and the missing-operand rules can decide first.
    std::optional<Zahl> einsetzen(const Referenz& r)
    {
        const double v = referenzWert(r);
        // The default Zahl is substituted and fehlt set; whether that makes the result missing is
        // decided later from missingAsZero.
        if (isMissingTolerant(v)) {
            fehlt = true;
            return Zahl();
        }
        vorhanden = true;
        return Zahl::ausWert(v);
    }

    std::optional<Zahl> wert(const KompilierteFormel& f, int k)
    {
        const Knoten& n = f.knoten[k];
        switch (n.art) {
        case Knoten::Literal:
            return n.wert;
        case Knoten::Ref:
            return einsetzen(n.ref);
        case Knoten::Neg: {
            const auto a = wert(f, n.links);
            return a ? std::optional<Zahl>(a->negiert()) : std::nullopt;
        }
        default:
            break;
        }
        // Both sides are evaluated before the null check, so every reference is substituted, with
        // its messages and flags, even when one side has already failed.
        const auto a = wert(f, n.links);
        auto b = wert(f, n.rechts);
        if (!a || !b)
            return std::nullopt;
        switch (n.art) {
        case Knoten::Add:
            return Zahl::summe(*a, *b);
        case Knoten::Sub:
            return Zahl::differenz(*a, *b);
        case Knoten::Mul:
            return Zahl::produkt(*a, *b);
        case Knoten::Div:
            // A missing divisor reference (value 0) and a divisor that rounds to zero both count 1.
            if (b->unterTeilerGrenze()) {
                fehlt = true;
                // The quotient is then the dividend itself, with fehlt set.
                b = Zahl::eins();
            }
            return Zahl::quotient(*a, *b);
        default:
            return std::nullopt;
        }
    }

private:
    const DayRecord& m_heute;
    FormelMelder& m_melder;
    int m_target;
};

void formelFehler(FormelMelder& melder, int target, const QString& rumpf)
{
    melder.protokoll(target, QStringLiteral("Fehler in Formel:  Wert(%1) = %2").arg(target).arg(rumpf));
}

// A body made only of literals, such as "2*3", has no reference, leaves vorhanden false and gives
// kMissing. With missingAsZero, "W00001+W00002" with only W00002 missing still yields a number;
// without it, kMissing.
double arithmetik(const KompilierteFormel& f, const DayRecord& heute, bool missingAsZero, int target, FormelMelder& melder)
{
    Auswertung a(heute, melder, target);
    if (f.rumpf.trimmed().isEmpty())
        return kMissing; // no operand at all
    if (f.syntaxFehler) {
        // The rewriting gets stuck on such a text: its references are still substituted (with
        // their messages) and the text that is left is not a number.
        for (const Referenz& r : f.alleReferenzen)
            a.einsetzen(r);
        formelFehler(melder, target, f.rumpf);
        if (a.fehlt && !missingAsZero)
            return kMissing;
        if (!a.vorhanden)
            return kMissing;
        return kArithmetikFehler;
    }
    const std::optional<Zahl> z = a.wert(f, f.wurzel);
    // A lone reference is only substituted at the very end, where a missing value always makes
    // the result missing, missingAsZero or not.
    if (a.fehlt && (!missingAsZero || f.nackteReferenz))
        return kMissing;
    if (!a.vorhanden)
        return kMissing;
    if (!z) {
        formelFehler(melder, target, f.rumpf);
        return kArithmetikFehler;
    }
    return z->alsDouble();
}

// The day and month elements, truncated, are both 1.
bool ersterJanuar(const DayRecord& r)
{
    return std::trunc(r.v[DayRecord::kDayElement]) == 1 && std::trunc(r.v[DayRecord::kMonthElement]) == 1;
}

// A value formelGerundet cannot represent gives kMissing.
double gerundetOderFehlt(long double v) { return formelGerundet(v).value_or(kMissing); }

// x is today's value of the indexed parameter and p yesterday's. Mode 0 is the plain difference.
// Mode 1 treats a drop as a counter restart (p=990, x=15 gives 15). Mode 2 gives 0 unless the
// value rose. Mode 3 gives today's value, except 0 on 1 January. Any other mode gives kMissing.
double differenz(const KompilierteFormel& f, const DayRecord& heute, const DayRecord& gestern, int target,
                 FormelMelder& melder)
{
    auto zeige = [&](const QString& t) { melder.meldung(target, t); };
    if (f.index.status == Referenz::KeineZahl) {
        zeige(QStringLiteral("Falscher Index für Differenz !"));
        return kMissing;
    }
    if (f.index.status == Referenz::AusserBereich) {
        zeige(QStringLiteral("Index für Differenz überschreitet Feldgröße !"));
        return kMissing;
    }
    const long double x = heute.param(f.index.index);
    long double p = gestern.param(f.index.index);
    // A missing yesterday counts as today, so the first day of a series gives 0 in mode 0.
    if (isMissingTolerant(double(p)))
        p = x;
    if (isMissingTolerant(double(x)))
        return kMissing;
    if (!f.modusOk)
        return kMissing;
    switch (f.modus) {
    case 0:
        return gerundetOderFehlt(x - p);
    case 1:
        return gerundetOderFehlt(x >= p ? x - p : x);
    case 2:
        return gerundetOderFehlt(x > p ? x - p : 0.0L);
    case 3:
        return gerundetOderFehlt(ersterJanuar(heute) ? 0.0L : x);
    default:
        return kMissing;
    }
}

// Running total kept in the target itself: yesterday's target value plus today's indexed value,
// starting from 0 when yesterday's is missing. Yesterday 40 and today 5 give 45; mode 1 restarts
// with 5 on the first of each month, mode 2 only on 1 January.
double summe(const KompilierteFormel& f, const DayRecord& heute, const DayRecord& gestern, int target,
             FormelMelder& melder)
{
    if (f.index.status == Referenz::KeineZahl) {
        melder.protokoll(target, QStringLiteral("*** Falscher Index für Summe !"));
        return kMissing;
    }
    if (f.index.status == Referenz::AusserBereich)
        return kMissing;
    const long double x = heute.param(f.index.index);
    long double s = gestern.param(target);
    if (isMissingTolerant(double(s)))
        s = 0;
    if (isMissingTolerant(double(x)))
        return kMissing;
    if (!f.modusOk)
        return kMissing;
    const long double r = x + s;
    const bool erster = std::trunc(heute.v[DayRecord::kDayElement]) == 1;
    switch (f.modus) {
    case 0:
        return gerundetOderFehlt(r);
    case 1:
        return gerundetOderFehlt(erster ? x : r);
    case 2:
        return gerundetOderFehlt(ersterJanuar(heute) ? x : r);
    default:
        return kMissing;
    }
}

// Errors are checked in the order separators, numbers, index. With "-999,0|10:1/0", x=12 gives 1,
// x=3 gives 0 and a missing x gives -999.0, each then rounded.
double vergleich(const KompilierteFormel& f, const DayRecord& heute, int target, FormelMelder& melder)
{
    auto MeldungZeit = [&](const QString& t) { melder.protokoll(target, t); };
    if (f.vstatus == KompilierteFormel::VTrenner) {
        MeldungZeit(QStringLiteral("Fehlerhafter Vergleichsstring in Vergleichsberechnung !"));
        return kMissing;
    }
    if (f.vstatus == KompilierteFormel::VZahl) {
        MeldungZeit(QStringLiteral("StrToFloat-Fehler in Vergleichsberechnung !"));
        return kMissing;
    }
    if (f.index.status == Referenz::KeineZahl) {
        MeldungZeit(QStringLiteral("Falscher Index für Vergleich !"));
        return kMissing;
    }
    if (f.index.status == Referenz::AusserBereich) {
        MeldungZeit(QStringLiteral("Index für Vergleich überschreitet Feldgröße !"));
        return kMissing;
    }
    const double x = heute.param(f.index.index);
    double r;
    if (isMissingTolerant(x))
        r = f.vFehlt;
    else if (x >= f.vSchwelle)
        r = f.vDarueber;
    else
        r = f.vDarunter;
    return gerundetOderFehlt(r);
}

// Gives 1 or 0 by whether the value is present, inverted by logikN; a bad index gives kLogikFehler
// rather than kMissing.
double logik(const KompilierteFormel& f, const DayRecord& heute, int target, FormelMelder& melder)
{
    auto zeige = [&](const QString& t) { melder.meldung(target, t); };
    if (f.index.status == Referenz::KeineZahl) {
        zeige(QStringLiteral("Falscher Index für Logik !"));
        return kLogikFehler;
    }
    if (f.index.status == Referenz::AusserBereich) {
        zeige(QStringLiteral("Index für Logik überschreitet Feldgröße !"));
        return kLogikFehler;
    }
    const bool da = !isMissingTolerant(heute.param(f.index.index));
    if (f.logikN)
        return da ? 0.0 : 1.0;
    return da ? 1.0 : 0.0;
}

// Targets 181 to 189 are never computed, nor anything outside 1..kMaxRefIndex.
bool istBerechenbaresZiel(int target) { return target >= 1 && target <= kMaxRefIndex && !(target >= 181 && target <= 189); }

// Targets count from 1 and v from 0, hence target - 1. FormelArt::Keine returns before writing, so
// the day keeps its value; an exception also leaves the element unchanged and only logs the
// formula error.
void berechne(DayRecord& heute, const DayRecord& gestern, const KompilierteFormel& f, bool missingAsZero,
              int target, FormelMelder& melder)
{
    try {
        double r = kMissing;
        switch (f.art) {
        case FormelArt::Keine:
            return;
        case FormelArt::Arithmetik:
            r = arithmetik(f, heute, missingAsZero, target, melder);
            break;
        case FormelArt::Differenz:
            r = differenz(f, heute, gestern, target, melder);
            break;
        case FormelArt::Summe:
            r = summe(f, heute, gestern, target, melder);
            break;
        case FormelArt::Vergleich:
            r = vergleich(f, heute, target, melder);
            break;
        case FormelArt::Logik:
            r = logik(f, heute, target, melder);
            break;
        }
        heute.v[target - 1] = r;
    } catch (...) {
        formelFehler(melder, target, f.rumpf);
    }
}

} // namespace

// For "xx$F W00001*2 $yy" the body is " W00001*2 ". Without "$F" or a later '$' the result is a
// null string, which setParameter and Berechnung take as no formula.
QString rumpfAusSlot(const QString& slotText)
{
    const qsizetype f = slotText.indexOf(QStringLiteral("$F"));
    if (f < 0)
        return QString();
    const qsizetype ende = slotText.indexOf(u'$', f + 2);
    if (ende < 0)
        return QString();
    return slotText.mid(f + 2, ende - f - 2);
}

// Containment decides first: any D, S or V makes a sum or difference by the first character,
// otherwise a comparison, so "W00001S" is a comparison. Only then does N or J make a logic body;
// everything else is arithmetic.
FormelArt artDesRumpfs(const QString& rumpf)
{
    if (rumpf.contains(u'D') || rumpf.contains(u'S') || rumpf.contains(u'V')) {
        if (rumpf.startsWith(u'S'))
            return FormelArt::Summe;
        if (rumpf.startsWith(u'D'))
            return FormelArt::Differenz;
        return FormelArt::Vergleich;
    }
    if (rumpf.contains(u'N') || rumpf.contains(u'J'))
        return FormelArt::Logik;
    return FormelArt::Arithmetik;
}

void FormulaSet::clear()
{
    for (auto& s : m_slots)
        s = FormelSlot();
    reihenfolge.clear();
}

// Every formula is compiled here once, so berechneTag only evaluates.
void FormulaSet::ausKatalog(const ParameterCatalogue& katalog)
{
    clear();
    for (int p = 1; p <= katalog.positionCount(); ++p) {
        const ParameterDef& d = katalog.atPosition(p);
        setParameter(d.index, d.formula, d.missingAsZero);
    }
    setzeReihenfolge(katalog.displayOrder());
}

// Indices outside 0..kMaxIndex are ignored. A slot is marked as having a position even without a
// formula, and its compiled form stays null then.
void FormulaSet::setParameter(int index, const QString& slotText, bool missingAsZero)
{
    if (index < 0 || index > kMaxIndex)
        return;
    FormelSlot& s = m_slots[index];
    s.text = slotText;
    s.missingAsZero = missingAsZero;
    s.hatPosition = true;
    const QString r = rumpfAusSlot(slotText);
    s.kompiliert = r.isNull() ? nullptr : kompiliere(r);
}

// Keeps hatPosition and missingAsZero; with no compiled form, Berechnung skips the index and
// hatFormel reports false.
void FormulaSet::formelAbschalten(int index)
{
    if (index < 0 || index > kMaxIndex)
        return;
    m_slots[index].text.clear();
    m_slots[index].kompiliert.reset();
}

// An out-of-range index gets a shared default slot without position, which Berechnung skips.
const FormelSlot& FormulaSet::slot(int index) const
{
    static const FormelSlot leer;
    return (index >= 0 && index <= kMaxIndex) ? m_slots[index] : leer;
}

bool FormulaSet::hatFormel(int index) const { return slot(index).text.contains(QStringLiteral("$F")); }

QString FormulaSet::rumpf(int index) const { return rumpfAusSlot(slot(index).text); }

// Without a prompt, messages go to the same MeldungZeit as protokoll lines; the target is not
// used.
void PromptMelder::meldung(int, const QString& text)
{
    if (m_prompt)
        m_prompt->message(text);
    else
        MeldungZeit(text);
}

void PromptMelder::protokoll(int, const QString& text) { MeldungZeit(text); }

// Skips targets that are not computable or whose slot has no position or no compiled form.
void Berechnung(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, int target, FormelMelder& melder)
{
    if (!istBerechenbaresZiel(target))
        return;
    const FormelSlot& s = formeln.slot(target);
    if (!s.hatPosition || !s.kompiliert)
        return;
    berechne(heute, gestern, *s.kompiliert, s.missingAsZero, target, melder);
}

void Berechnung(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, int target, Prompt* prompt)
{
    PromptMelder m(prompt);
    Berechnung(heute, gestern, formeln, target, m);
}

// Compiles the slot text on each call; an exception while compiling is logged like one while
// evaluating.
void Berechnung(DayRecord& heute, const DayRecord& gestern, const QString& slotText, bool missingAsZero, int target,
                Prompt* prompt)
{
    if (!istBerechenbaresZiel(target))
        return;
    const QString r = rumpfAusSlot(slotText);
    if (r.isNull())
        return;
    PromptMelder m(prompt);
    try {
        const auto f = kompiliere(r);
        berechne(heute, gestern, *f, missingAsZero, target, m);
    } catch (...) {
        formelFehler(m, target, r);
    }
}

// Each Berechnung writes into heute, so later formulas in a pass see earlier results, and a
// formula that reads a parameter computed later in the order sees it only in the next pass; zero
// passes compute nothing.
void berechneTag(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln,
                 const std::vector<int>& reihenfolge, FormelMelder& melder, int durchlaeufe)
{
    for (int d = 0; d < durchlaeufe; ++d)
        for (int index : reihenfolge)
            Berechnung(heute, gestern, formeln, index, melder);
}

void berechneTag(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, FormelMelder& melder,
                 int durchlaeufe)
{
    berechneTag(heute, gestern, formeln, formeln.reihenfolge, melder, durchlaeufe);
}

void berechneTag(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, Prompt* prompt, int durchlaeufe)
{
    PromptMelder m(prompt);
    berechneTag(heute, gestern, formeln, m, durchlaeufe);
}

} // namespace formel
