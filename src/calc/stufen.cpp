/*
 * Grades outflow concentrations into stages from limits read out of LIMITS.INI. SBNB_Stufen and
 * SBNB_Jahr pass through graden, which calls grenzenLesen. grenzenLesen first checks that the file
 * is readable, then parses the five '|' stage texts via InitStufen. bewerten grades each substance
 * with stufe and combines the grades with rundeGerade.
 */
#include "calc/stufen.h"

#include "model/inifile.h"
#include "model/numtext.h"
#include "model/prompt.h"

#include <QFileInfo>
#include <cmath>

namespace stufen {

namespace {

// Up to five parts separated by '|', each handed to take(i, part). An empty first part of the
// rest stops with "Fehler 1 in <name> !"; the parts before it stay taken.
template <typename Take>
void teile(const QString& text, const char* name, Prompt& prompt, Take take)
{
    QString rest = text;
    // An empty text changes nothing and shows no message.
    if (rest.isEmpty())
        return;
    // At most five parts are taken; text after a fifth '|' is ignored.
    for (int i = 0; i < 5; ++i) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        // For example, "5||20" takes 5 and then stops, so later positions keep their values.
        // "5|10|" hands an empty third part to take, which InitStufen reports as Fehler 2.
        if (bar == 0) {
            prompt.message(QStringLiteral("Fehler 1 in <%1> !").arg(QLatin1String(name)));
            return;
        }
        take(i, bar < 0 ? rest : rest.left(bar));
        if (bar < 0)
            return;
        rest = rest.mid(bar + 1);
    }
}

} // namespace

void InitStufen(const QString& text, StageTable& table, Prompt& prompt)
{
    teile(text, "InitStufen", prompt, [&](int i, const QString& part) {
        const auto v = numtext::parseDecimal(part);
        // Infinite or NaN parts are treated like non-numbers.
        if (v && std::isfinite(*v)) {
            table.limit[i] = *v;
        } else {
            prompt.message(QStringLiteral("Fehler 2 in <InitStufen> !"));
            table.limit[i] = 0.0;
        }
    });
}

void InitStufenStr(const QString& text, std::array<QString, 5>& texts, Prompt& prompt)
{
    teile(text, "InitStufenStr", prompt, [&](int i, const QString& part) { texts[i] = part; });
}

int stufe(double value, const StageTable& t)
{
    if (!std::isfinite(value))
        return 1;
    // The ifs run one after another, not as else-if, so the last exceeded limit wins. With the BSB
    // default 5|10|20|30|31, a value of 10 gives 2 and 25 gives 4. The fifth limit never grades.
    int s = 1;
    if (value > t.limit[0])
        s = 2;
    if (value > t.limit[1])
        s = 3;
    if (value > t.limit[2])
        s = 4;
    if (value > t.limit[3])
        s = 5;
    return s;
}

double rundeGerade(double v)
{
    const double f = std::floor(v);
    const double d = v - f;
    if (d > 0.5)
        return f + 1.0;
    if (d < 0.5)
        return f;
    // Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. In bewerten, NB grades
    // of 2 and 3 give 2.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

namespace {

StageTable tabelle(const IniFile& limits, const StufenSchluessel& k, Prompt& prompt)
{
    StageTable t;
    InitStufen(limits.readString(QString::fromUtf8(k.section), QString::fromLatin1(k.key),
                                 QString::fromLatin1(k.defaultText)),
               t, prompt);
    return t;
}

bool lesbar(const IniFile& limits)
{
    if (limits.path().isEmpty() || !QFileInfo::exists(limits.path()))
        return true; // a missing file reads as defaults
    return QFileInfo(limits.path()).isReadable();
}

StufenErgebnis graden(const IniFile& limits, const StufenWerte& w, Prompt& prompt, const QString& fehlertext)
{
    bool ok = true;
    const StufenGrenzen g = grenzenLesen(limits, prompt, &ok);
    // When the file cannot be read, the default result is returned, with every stage at 1.
    if (!ok) {
        prompt.message(fehlertext);
        return StufenErgebnis{};
    }
    return bewerten(g, w);
}

} // namespace

StufenGrenzen grenzenLesen(const IniFile& limits, Prompt& prompt, bool* ok)
{
    StufenGrenzen g;
    const bool readable = lesbar(limits);
    if (ok)
        *ok = readable;
    if (!readable)
        return g;
    // Each table starts at zero, so positions a short text does not reach stay 0.
    g.bsb = tabelle(limits, kBsb, prompt);
    g.csb = tabelle(limits, kCsb, prompt);
    g.nh4 = tabelle(limits, kNh4, prompt);
    g.pges = tabelle(limits, kPges, prompt);
    g.nges = tabelle(limits, kNges, prompt);
    return g;
}

StufenErgebnis bewerten(const StufenGrenzen& g, const StufenWerte& w)
{
    StufenErgebnis r;
    r.sb[0] = stufe(w.bsb, g.bsb);
    r.sb[1] = stufe(w.csb, g.csb);
    r.sb[2] = stufe(w.nh4, g.nh4);
    // The mean of the three grades is rounded; for example, grades 1, 2, 2 give 1.67, which rounds
    // to 2.
    r.sb[3] = rundeGerade((r.sb[0] + r.sb[1] + r.sb[2]) / 3.0);
    r.nb[0] = stufe(w.nges, g.nges);
    r.nb[1] = stufe(w.pges, g.pges);
    r.nb[2] = rundeGerade((r.nb[0] + r.nb[1]) / 2.0);
    return r;
}

StufenErgebnis SBNB_Stufen(const IniFile& limits, const StufenWerte& werte, Prompt& prompt)
{
    return graden(limits, werte, prompt, QStringLiteral("Fehler in SBNB_Stufen"));
}

StufenErgebnis SBNB_Jahr(const IniFile& limits, const StufenWerte& jahresWerte, Prompt& prompt)
{
    return graden(limits, jahresWerte, prompt, QStringLiteral("Fehler in SBNB_Jahr"));
}

} // namespace stufen
