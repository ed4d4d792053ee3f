// The formula engine against hand-computed results: rounding of every operand and intermediate
// result to 5 decimals, evaluation order, failure results and the messages of bad references.
#include "calc/Formel.h"
#include "calc/FormelZahl.h"
#include "model/meldungen.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <charconv>
#include <string>
#include <cmath>
#include <initializer_list>
#include <utility>

using namespace formel;

// PrintTo is declared in Qt's namespace so that gtest finds it by argument-dependent lookup and
// failure messages print QString as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

// The engine's log lines are flushed into TAROLOG_LOG.TXT of the program directory: keep it out of
// the build tree.
class TempWorkDir : public ::testing::Environment {
public:
    // Environment SetUp runs once before the first test; the temporary directory lives as long as
    // the environment, which gtest owns until the program ends.
    void SetUp() override { WorkDir::set(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};
// Registering in a namespace-scope initializer activates the environment without any code in main.
[[maybe_unused]] ::testing::Environment* const kWorkDir = ::testing::AddGlobalTestEnvironment(new TempWorkDir);

// Parameter index the helpers write results to unless a test passes another target.
constexpr int kZiel = 100;

// Only the listed (index, value) pairs are set; the default date sits mid-month so the month- and
// year-start rules of sums and differences do not apply unless a case picks another date.
DayRecord tag(std::initializer_list<std::pair<int, double>> werte, QDate datum = QDate(2024, 3, 15))
{
    DayRecord r;
    for (const auto& [i, v] : werte)
        r.setParam(i, v);
    r.setDate(datum);
    return r;
}

// The body is wrapped in the "$F...$" frame the engine parses; heute is a copy, so each call
// computes on its own record, and gestern supplies the previous day for D and S formulas.
double rechne(const QString& rumpf, DayRecord heute, bool maz = false, Prompt* prompt = nullptr,
              const DayRecord& gestern = DayRecord(), int ziel = kZiel)
{
    Berechnung(heute, gestern, QStringLiteral("$F") + rumpf + u'$', maz, ziel, prompt);
    return heute.param(ziel);
}

// Searches every collected log line for a fragment; the comparison test flushes the log before
// each case so a match belongs to that case.
bool logEnthaelt(const QString& text)
{
    for (const QString& l : Meldungen::instance().lines())
        if (l.contains(text))
            return true;
    return false;
}

} // namespace

// Engine text uses a comma as decimal separator and exactly five decimals, rounding half away from
// zero.
TEST(FormelZahl, WritesValuesTheWayTheEngineText)
{
    struct Fall {
        double wert;
        const char* text;
    };
    // Beyond 12 significant digits the leading digits are kept and the rest filled with zeros:
    // 12345678.123456 keeps 123456781234, the next digit 5 rounds it to 123456781235, giving
    // "12345678,12350"; 123456789012.345 keeps all 12 integer digits and writes zero decimals.
    const Fall faelle[] = {
        {0.1 + 0.2, "0,30000"},
        {1.000005, "1,00001"},        // the double lies just below the tie; 18 digits make it a tie
        {-0.000005, "-0,00001"},      // half away from zero
        {0.0000049, "0,00000"},
        {2.5, "2,50000"},
        {1234567.891234, "1234567,89123"},
        {12345678.123456, "12345678,12350"},       // 12 significant digits
        {123456789012.345, "123456789012,00000"}, // trailing decimals written as zeros
        {-999.0, "-999,00000"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(formelText(f.wert), QString::fromUtf8(f.text)) << f.wert;
    // 1e300 has no fixed-point text, so the result is empty.
    EXPECT_TRUE(formelText(1e300).isEmpty());
}

// Reference for writing a value: 18 significant digits, then half up at the 5th decimal, done on
// the digit string.
static QString referenzText(double v)
{
    char buf[64];
    // Scientific form with 17 digits after the point is 18 significant digits, taken from long
    // double so the double's binary value is shown, not its shortest decimal form; 2.5 becomes
    // "2.50000000000000000e+00".
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long double>(v), std::chars_format::scientific, 17);
    std::string t(buf, res.ptr);
    const bool neg = t[0] == '-';
    if (neg)
        t.erase(0, 1);
    // Exponent after the 'e'; for 2.5 it is 0.
    const int e = std::stoi(t.substr(t.find('e') + 1));
    // First digit plus the 17 after the point, with the point itself dropped.
    std::string ziffern = t.substr(0, 1) + t.substr(2, t.find('e') - 2); // 18 digits, point after e+1
    // Pad so that the point sits after position e+1 and at least 6 decimals follow.
    int punkt = e + 1;
    while (punkt <= 0) {
        ziffern.insert(0, "0");
        ++punkt;
    }
    // Zeros are appended so the sixth decimal, the rounding digit, exists even for values with few
    // digits after the point.
    while (int(ziffern.size()) < punkt + 6)
        ziffern += '0';
    // kopf is the integer part plus five decimals; the digit after it decides.
    std::string kopf = ziffern.substr(0, punkt + 5);
    // Half up on the magnitude, the sign being handled apart, is half away from zero; a run of
    // nines carries left, and "9,99999" plus a 5 becomes "10,00000" with a new leading 1 and punkt
    // moved one place right.
    if (ziffern[punkt + 5] >= '5') {
        int i = int(kopf.size()) - 1;
        while (i >= 0 && kopf[i] == '9')
            kopf[i--] = '0';
        if (i < 0)
            kopf.insert(0, "1"), ++punkt;
        else
            ++kopf[i];
    }
    std::string ganz = kopf.substr(0, punkt);
    // Drops padding zeros in front but keeps one digit before the comma.
    while (ganz.size() > 1 && ganz[0] == '0')
        ganz.erase(0, 1);
    const std::string text = ganz + "," + kopf.substr(punkt, 5);
    // A value that rounds to all zeros loses its minus sign, so -0.000001 gives "0,00000".
    const bool null = text.find_first_not_of("0,") == std::string::npos;
    return QString::fromStdString((neg && !null ? "-" : "") + text);
}

TEST(FormelZahl, WritingAgreesWithTheDigitStringReference)
{
    // Fixed seed 99, so a failing value comes back on every run.
    QRandomGenerator zufall(99);
    for (int n = 0; n < 20000; ++n) {
        const double k = zufall.bounded(2000000000) - 1000000000; // up to ±10000 with 5 decimals
        // Offsets put the value exactly on a half step, just below and above it, on a quarter step
        // and at a random fraction, where the binary error of the double decides the rounding.
        const double versatz[] = {0, 0.5, 0.49999, 0.50001, 0.25, zufall.generateDouble()};
        for (double o : versatz) {
            // k = 123 with offset 0.5 gives 0.001235, a tie at the sixth decimal.
            const double v = (k + o) / 100000.0;
            EXPECT_EQ(formelText(v), referenzText(v)) << v;
        }
    }
}

TEST(FormelZahl, RoundsProductsAndQuotientsHalfAwayFromZero)
{
    auto lit = [](const char* t) { return *Zahl::ausLiteral(QString::fromUtf8(t)); };
    // 1.5 times 0.00003 is 0.000045, a tie at the fifth decimal that rounds up in magnitude to
    // 0,00005, and to -0,00005 when negative.
    EXPECT_EQ(Zahl::produkt(lit("1,5"), lit("0,00003"))->text(), QStringLiteral("0,00005"));
    EXPECT_EQ(Zahl::produkt(lit("1,5"), lit("0,00003").negiert())->text(), QStringLiteral("-0,00005"));
    // 15.23373 / 2 is 7.616865, a tie that rounds to 7,61687.
    EXPECT_EQ(Zahl::quotient(lit("15,23373"), lit("2"))->text(), QStringLiteral("7,61687"));
    EXPECT_EQ(Zahl::quotient(lit("2"), lit("3"))->text(), QStringLiteral("0,66667"));
    EXPECT_EQ(Zahl::quotient(lit("1"), lit("3"))->text(), QStringLiteral("0,33333"));
    EXPECT_FALSE(Zahl::produkt(lit("99999999"), lit("99999999")).has_value()); // 1e16: too big
    EXPECT_FALSE(Zahl::ausLiteral(u"1,2,3").has_value());
    EXPECT_FALSE(Zahl::ausLiteral(u",").has_value());
    EXPECT_EQ(Zahl::ausLiteral(u",25")->text(), QStringLiteral("0,25000"));
    EXPECT_EQ(Zahl::ausLiteral(u"0,123456")->text(), QStringLiteral("0,123456")); // literals stay exact
}

TEST(Formel, Arithmetic)
{
    struct Fall {
        const char* rumpf;
        std::initializer_list<std::pair<int, double>> werte;
        bool maz;
        double erwartet;
    };
    // With missingAsZero a missing summand counts 0 and a missing divisor 1, yet a result with no
    // present operand stays kMissing; rounding of each step makes "W00001/3*3" 0,33333 times 3 =
    // 0,99999, while "W00001*3/3" gives 3 and then exactly 1.
    const Fall faelle[] = {
        // missing operands and missingAsZero
        {"W00001+W00002", {{1, 5}}, false, kMissing},
        {"W00001+W00002", {{1, 5}}, true, 5},
        {"W00003/W00004", {{3, 8}, {4, 0}}, true, 8},
        {"W00003/W00004", {{3, 8}, {4, 0}}, false, kMissing},
        {"W00003/W00004", {{3, 8}}, true, 8},                    // missing divisor counts 1
        {"W00001", {}, true, kMissing},                          // a lone reference stays missing
        {"(W00001)", {}, true, kMissing},
        {"W00001+W00002", {}, true, kMissing},                   // no operand had a value
        {"100", {}, false, kMissing},                            // no reference at all
        {"", {}, false, kMissing},
        {"W00001", {{1, -999.004}}, false, kMissing},            // tolerant missing test
        // brackets, negative brackets, order
        {"(W00001-W00002)*2", {{1, 5}, {2, 7}}, false, -4},
        {"-(W00001-W00002)", {{1, 5}, {2, 7}}, false, 2},
        {"10-(W00001-W00002)", {{1, 5}, {2, 7}}, false, 12},
        {"10-(W00001-W00002)*4", {{1, 5}, {2, 7}}, false, 18},
        {"(W00001-W00002)/(W00002-W00001*2)", {{1, 5}, {2, 7}}, false, 0.66667},
        {"((W00001+W00002)*(W00001-(W00002-1)))/2", {{1, 5}, {2, 7}}, false, -6},
        {"W00001-W00002-W00003", {{1, 10}, {2, 2}, {3, 3}}, false, 5},
        {"W00001+W00002*W00003", {{1, 2}, {2, 3}, {3, 4}}, false, 14},
        {"W00001/W00002/W00003", {{1, 12}, {2, 2}, {3, 3}}, false, 2},
        {"W00001--W00002", {{1, 1}, {2, 2}}, false, 3},
        {"W00001+-W00002", {{1, 1}, {2, 2}}, false, -1},
        {"W00001*-W00002", {{1, 3}, {2, 2}}, false, -6},
        {"-W00001", {{1, -3}}, false, 3},
        {"W00001-W00002", {{1, 1}, {2, -3}}, false, 4},          // negative values put into the text
        // every operand and every intermediate result rounds to 5 decimals
        {"W00001/3*3", {{1, 1}}, false, 0.99999},
        {"W00001*3/3", {{1, 1}}, false, 1},
        {"W00001*1000", {{1, 0.123456}}, false, 123.46},
        {"W00001*0,123456", {{1, 1000}}, false, 123.456},         // a literal is used as written
        {"W00001/2", {{1, 15.23373}}, false, 7.61687},
        {"W00001*W00002", {{1, 1.5}, {2, 0.00003}}, false, 0.00005},
        {"W00001*W00002", {{1, -1.5}, {2, 0.00003}}, false, -0.00005},
        {"W00001+0", {{1, 12345678.123456}}, false, 12345678.1235},
        // division by a tiny number
        {"W00001/W00002", {{1, 3}, {2, 0.000004}}, false, kMissing},
        {"W00001/W00002", {{1, 3}, {2, 0.000004}}, true, 3},
        {"W00001/W00002", {{1, 3}, {2, -0.000004}}, true, 3},
        {"W00001/W00002", {{1, 3}, {2, 0.00001}}, false, 300000},
        {"W00001/(W00002-W00003)", {{1, 3}, {2, 2}, {3, 2}}, true, 3},
        {"W00001/0,000001", {{1, 3}}, true, 3},
        // text that is not a number
        {"(W00001+W00002", {{1, 1}, {2, 2}}, false, kArithmetikFehler},
        {"W00001+W00002)", {{1, 1}, {2, 2}}, false, kArithmetikFehler},
        {"W00001+", {{1, 1}}, false, kArithmetikFehler},
        {"W00001*1.5", {{1, 1}}, false, kArithmetikFehler},       // the decimal separator is ","
        {"(W00001+W00002", {{1, 1}}, false, kMissing},            // missing operand decides first
        {"W00001*W00002", {{1, 1e14}, {2, 100}}, false, kArithmetikFehler}, // overflow
        {"W00001 + W00002", {{1, 1}, {2, 2}}, false, 3},
    };
    for (const auto& f : faelle) {
        const double r = rechne(QString::fromUtf8(f.rumpf), tag(f.werte), f.maz);
        // EXPECT_DOUBLE_EQ allows a few ULPs, enough to match the double parsed from a text such
        // as "0,66667".
        EXPECT_DOUBLE_EQ(r, f.erwartet) << f.rumpf << (f.maz ? " (missingAsZero)" : "");
    }
}

TEST(Formel, ResultIsTheDoubleOfTheRoundedText)
{
    // 0,1 + 0,2 is stored as the double of "0,30000", not as 0.30000000000000004.
    EXPECT_EQ(rechne(QStringLiteral("W00001+W00002"), tag({{1, 0.1}, {2, 0.2}})), 0.3);
}

// A bad reference shows one message through the prompt and then reads parameter 1 (value 1):
// "W00000*2" gives 1*2 = 2, "W0001A+W00002" gives 1+20 = 21.
TEST(Formel, BadReferencesAreShownAndUseParameterOne)
{
    struct Fall {
        const char* rumpf;
        const char* meldung;
        double erwartet;
    };
    const Fall faelle[] = {
        {"W0001A+W00002", "Falscher Index für Berechnung !", 1 + 20},
        {"W00000*2", "Index für Berechnung überschreitet Feldgröße !", 2},
        {"W00250*2", "Index für Berechnung überschreitet Feldgröße !", 2},
        {"W00002+W-0001", "Index für Berechnung überschreitet Feldgröße !", 21},
    };
    for (const auto& f : faelle) {
        // A new prompt for each case, so the exact list of messages can be compared.
        ScriptedPrompt p;
        EXPECT_DOUBLE_EQ(rechne(QString::fromUtf8(f.rumpf), tag({{1, 1}, {2, 20}}), false, &p), f.erwartet) << f.rumpf;
        EXPECT_EQ(p.messages, QStringList{QString::fromUtf8(f.meldung)}) << f.rumpf;
    }
}

TEST(Formel, Difference)
{
    struct Fall {
        const char* rumpf;
        double heute;
        double gestern;
        QDate datum;
        double erwartet;
    };
    const QDate d(2024, 3, 15), neujahr(2024, 1, 1);
    // No suffix or *0 keeps a negative difference; *1 takes a drop as a meter reset and uses
    // today's reading (3); *2 gives 0 on a drop; *3 gives today's reading, but 0 on the first of
    // January; other suffixes give kMissing. The last row rounds the difference 0.000016 to
    // 0.00002, where rounding the readings first would give 0.00001.
    const Fall faelle[] = {
        {"D00010", 1000.3, 995.1, d, 5.2},
        {"D00010", 3, 995, d, -992},
        {"D00010*0", 3, 995, d, -992},
        {"D00010*1", 3, 995, d, 3},         // meter reset: counts from zero
        {"D00010*1", 1000, 995, d, 5},
        {"D00010*1", 995, 995, d, 0},
        {"D00010*2", 3, 995, d, 0},
        {"D00010*2", 1000, 995, d, 5},
        {"D00010*3", 1000, 995, d, 1000},
        {"D00010*3", 1000, 995, neujahr, 0},
        {"D00010*4", 1000, 995, d, kMissing},
        {"D00010*x", 1000, 995, d, kMissing},
        {"D00010", 1000, kMissing, d, 0},   // no reading yesterday: no difference
        {"D00010", kMissing, 995, d, kMissing},
        {"D00010", 1000.000012, 999.999996, d, 0.00002}, // the difference rounds, not the readings
    };
    for (const auto& f : faelle) {
        const DayRecord heute = tag({{10, f.heute}}, f.datum);
        // Yesterday is dated one day earlier, so a case on the first of January has its yesterday
        // in the year before.
        const DayRecord gestern = tag({{10, f.gestern}}, f.datum.addDays(-1));
        EXPECT_DOUBLE_EQ(rechne(QString::fromUtf8(f.rumpf), heute, false, nullptr, gestern), f.erwartet)
            << f.rumpf << " " << f.heute << "/" << f.gestern;
    }

    // One prompt shared by both bad indexes, so both messages must appear, in call order.
    ScriptedPrompt p;
    EXPECT_EQ(rechne(QStringLiteral("D00A10"), tag({{10, 5}}), false, &p), kMissing);
    EXPECT_EQ(rechne(QStringLiteral("D00250"), tag({{10, 5}}), false, &p), kMissing);
    EXPECT_EQ(p.messages, (QStringList{QStringLiteral("Falscher Index für Differenz !"),
                                       QStringLiteral("Index für Differenz überschreitet Feldgröße !")}));
}

TEST(Formel, RunningSum)
{
    struct Fall {
        const char* rumpf;
        double quelle;
        double summeGestern;
        QDate datum;
        double erwartet;
    };
    const QDate mitte(2024, 3, 15), erster(2024, 3, 1), neujahr(2024, 1, 1);
    // Today's parameter 20 plus yesterday's running sum: no suffix always continues, *1 restarts
    // on the first of a month, *2 only on the first of January; a missing previous sum starts from
    // today, a missing source or a bad suffix or index gives kMissing, and 0.1+0.2 gives 0.3
    // through the five-decimal text.
    const Fall faelle[] = {
        {"S00020", 5, 100, mitte, 105},
        {"S00020", 5, 100, erster, 105},
        {"S00020*1", 5, 100, mitte, 105},
        {"S00020*1", 5, 100, erster, 5},     // a new month starts from today's value
        {"S00020*2", 5, 100, erster, 105},
        {"S00020*2", 5, 100, neujahr, 5},
        {"S00020", 5, kMissing, mitte, 5},
        {"S00020", kMissing, 100, mitte, kMissing},
        {"S00020*7", 5, 100, mitte, kMissing},
        {"S00000", 5, 100, mitte, kMissing},
        {"S00020", 0.1, 0.2, mitte, 0.3},
    };
    for (const auto& f : faelle) {
        const DayRecord heute = tag({{20, f.quelle}}, f.datum);
        // Yesterday's sum sits in the target parameter itself, since a running sum adds to its own
        // previous value.
        const DayRecord gestern = tag({{kZiel, f.summeGestern}}, f.datum.addDays(-1));
        EXPECT_DOUBLE_EQ(rechne(QString::fromUtf8(f.rumpf), heute, false, nullptr, gestern), f.erwartet) << f.rumpf;
    }
    // Without a prompt the bad-index message goes to the log, which is searched for its "***"
    // line.
    EXPECT_EQ(rechne(QStringLiteral("S0002X"), tag({{20, 5}})), kMissing);
    EXPECT_TRUE(logEnthaelt(QStringLiteral("*** Falscher Index für Summe !")));
}

TEST(Formel, Comparison)
{
    struct Fall {
        const char* rumpf;
        double wert;
        double erwartet;
        const char* log;
    };
    // In "V00031*a|b:c/d" a is the result when the value is missing, b the threshold, c the result
    // at or above it and d the one below; 12 against 10 gives 2,123456, rounded to 2.12346, and
    // 0.5 against 0,5 gives 1.
    const Fall faelle[] = {
        {"V00031*-999,0|0,5:1/0", 0.7, 1, nullptr},
        {"V00031*-999,0|0,5:1/0", 0.5, 1, nullptr},
        {"V00031*-999,0|0,5:1/0", 0.2, 0, nullptr},
        {"V00031*-999,0|0,5:1/0", kMissing, kMissing, nullptr},
        {"V00031*7|10:2,123456/-1", 12, 2.12346, nullptr},
        {"V00031*7|10:2/-1", kMissing, 7, nullptr},
        {"V00031*-999,0|0,5:1", 0.7, kMissing, "Fehlerhafter Vergleichsstring in Vergleichsberechnung !"},
        {"V00031", 0.7, kMissing, "Fehlerhafter Vergleichsstring in Vergleichsberechnung !"},
        {"V00031*-999,0|0.5:1/0", 0.7, kMissing, "StrToFloat-Fehler in Vergleichsberechnung !"},
        {"V000X1*-999,0|0,5:1/0", 0.7, kMissing, "Falscher Index für Vergleich !"},
        {"V00250*-999,0|0,5:1/0", 0.7, kMissing, "Index für Vergleich überschreitet Feldgröße !"},
    };
    for (const auto& f : faelle) {
        // Flushed before each case so that a log message found below comes from this case.
        Meldungen::instance().flush();
        EXPECT_DOUBLE_EQ(rechne(QString::fromUtf8(f.rumpf), tag({{31, f.wert}})), f.erwartet) << f.rumpf;
        if (f.log) {
            EXPECT_TRUE(logEnthaelt(QString::fromUtf8(f.log))) << f.rumpf;
        }
    }
}

TEST(Formel, Logic)
{
    struct Fall {
        const char* rumpf;
        double wert;
        double erwartet;
        const char* meldung;
    };
    // Per these rows J gives 1 for a value of 0 and 0 when missing, N gives 1 when missing and 0
    // for 4; a bad index gives -1 and one prompt message.
    const Fall faelle[] = {
        {"J00012", kMissing, 0, nullptr},
        {"N00012", kMissing, 1, nullptr},
        {"J00012", 0, 1, nullptr},
        {"N00012", 4, 0, nullptr},
        {"J0001B", 4, -1, "Falscher Index für Logik !"},
        {"N00000", 4, -1, "Index für Logik überschreitet Feldgröße !"},
    };
    for (const auto& f : faelle) {
        ScriptedPrompt p;
        EXPECT_EQ(rechne(QString::fromUtf8(f.rumpf), tag({{12, f.wert}}), false, &p), f.erwartet) << f.rumpf;
        EXPECT_EQ(p.messages, f.meldung ? QStringList{QString::fromUtf8(f.meldung)} : QStringList()) << f.rumpf;
    }
}

// The kind is decided on the whole body: a first-letter S, D, V or N picks its kind, yet
// "W00001+D" counts as a comparison, not as arithmetic.
TEST(Formel, KindIsDecidedOnTheBody)
{
    EXPECT_EQ(artDesRumpfs(QStringLiteral("S00001*1")), FormelArt::Summe);
    EXPECT_EQ(artDesRumpfs(QStringLiteral("D00001")), FormelArt::Differenz);
    EXPECT_EQ(artDesRumpfs(QStringLiteral("V00001*1|2:3/4")), FormelArt::Vergleich);
    EXPECT_EQ(artDesRumpfs(QStringLiteral("W00001+D")), FormelArt::Vergleich);
    EXPECT_EQ(artDesRumpfs(QStringLiteral("N00001")), FormelArt::Logik);
    EXPECT_EQ(artDesRumpfs(QStringLiteral("W00001*(W00002+1)")), FormelArt::Arithmetik);
}

// Targets 185, 10 (frame not closed), 250 and 11 (no formula) must each leave the record
// unchanged, compared field by field against the copy.
TEST(Formel, TargetsThatAreNeverComputed)
{
    FormulaSet set;
    set.setParameter(185, QStringLiteral("$FW00001+1$"), false);
    set.setParameter(10, QStringLiteral("$FW00001+1"), false); // no closing "$"
    set.setParameter(250, QStringLiteral("$FW00001+1$"), false);
    DayRecord heute = tag({{1, 1}, {185, 42}, {10, 7}});
    heute.v[DayRecord::kLockElement] = 0;
    const DayRecord vorher = heute;
    for (int ziel : {185, 10, 250, 11 /* no position */})
        Berechnung(heute, DayRecord(), set, ziel, nullptr);
    EXPECT_EQ(heute, vorher);

    set.setParameter(11, QStringLiteral("$FW00001+1$"), false);
    // After a formula is set, switching it off must again leave target 11 untouched.
    set.formelAbschalten(11);
    Berechnung(heute, DayRecord(), set, 11, nullptr);
    EXPECT_EQ(heute, vorher);
}

TEST(Formel, SettlingPassesResolveChainsAgainstTheOrder)
{
    // 10 needs 11, 11 needs 12, 12 needs the entered value 1: three passes in this order settle it.
    FormulaSet set;
    set.setParameter(1, QString(), false);
    set.setParameter(10, QStringLiteral("$FW00011+1$"), false);
    set.setParameter(11, QStringLiteral("$FW00012+1$"), false);
    set.setParameter(12, QStringLiteral("$FW00001*2$"), false);
    set.reihenfolge = {1, 10, 11, 12};

    DayRecord zwei = tag({{1, 5}});
    // In order 1, 10, 11, 12, pass one gives only 12 = 10, pass two 11 = 11, pass three 10 = 12;
    // after two passes 10 is still missing.
    berechneTag(zwei, DayRecord(), set, nullptr, 2);
    EXPECT_EQ(zwei.param(10), kMissing);
    EXPECT_EQ(zwei.param(11), 11);

    DayRecord drei = tag({{1, 5}});
    berechneTag(drei, DayRecord(), set, nullptr, 3);
    EXPECT_EQ(drei.param(10), 12);
    EXPECT_EQ(drei.param(11), 11);
    EXPECT_EQ(drei.param(12), 10);
}

TEST(Formel, GarbageNeverCrashesOrHangs)
{
    // Bodies built from the characters formulas are made of, plus deep nesting.
    const QString zeichen = QStringLiteral("W0123456789,+-*/()DSVJN|:x. ");
    // Fixed seed, so a body that fails is produced again on every run.
    QRandomGenerator zufall(4711);
    // 200 nested brackets and 300 minus signs test depth; "W" and "(" are bodies cut short.
    QStringList rumpfe = {QString(200, u'(') + QStringLiteral("W00001") + QString(200, u')'),
                          QString(300, u'-') + QStringLiteral("W00001"), QStringLiteral("W"), QStringLiteral("(")};
    for (int n = 0; n < 3000; ++n) {
        QString r;
        const int laenge = zufall.bounded(1, 40);
        for (int i = 0; i < laenge; ++i)
            r += zeichen[zufall.bounded(int(zeichen.size()))];
        rumpfe.append(r);
    }
    ScriptedPrompt p;
    const DayRecord heute = tag({{1, 3.5}, {2, -2}, {10, 0}, {12, 1e-6}});
    for (const QString& r : rumpfe) {
        // missingAsZero alternates with the body's length, so both modes see the garbage.
        const double v = rechne(r, heute, r.size() % 2 == 0, &p);
        // The check rules out only NaN and infinities; any finite result, the error values
        // included, passes.
        EXPECT_TRUE(std::isfinite(v)) << r.toStdString();
    }
    EXPECT_EQ(rechne(rumpfe[0], heute), kArithmetikFehler); // too deep: not a number, no stack overflow
}
