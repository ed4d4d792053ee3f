#pragma once
// The formula engine: fills the computed parameters of a day from the day's other values and,
// for meter differences and running sums, from the previous day.
//
// Glue: the parameter catalogue fills a FormulaSet (formula slot "$F{body}$", missingAsZero and
// position of every index, plus the display order); the catalogue builds each slot
// (ParameterCatalogue::formulaSlot) from the XNAM32.VMR text and the [Differenzberechnung]/
// [Summenberechnung]/[Vergleichsberechnung] keys of LIMITS.INI.
#include "model/dayrecord.h"

class ParameterCatalogue;

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class Prompt;

namespace formel {

inline constexpr int kMaxIndex = 253;      // catalogue indices 0 … 253
inline constexpr int kMaxRefIndex = 249;   // indices a formula may name and compute
inline constexpr double kArithmetikFehler = -9.999; // arithmetic text that is not a number
inline constexpr double kLogikFehler = -1.0;

enum class FormelArt { Keine, Arithmetik, Differenz, Summe, Vergleich, Logik };

struct KompilierteFormel; // parsed body, see Formel.cpp

// One index of the catalogue as the engine needs it.
struct FormelSlot {
    QString text;               // "$F{body}$"; empty for an entered value
    bool missingAsZero = false; // a missing operand counts 0 instead of making the result missing
    bool hatPosition = false;   // the index exists in the catalogue
    std::shared_ptr<const KompilierteFormel> kompiliert; // null when text holds no formula
};

class FormulaSet {
public:
    FormulaSet() = default;

    void clear();
    // Every parameter of the catalogue, evaluated in its display order (the day view's way).
    void ausKatalog(const ParameterCatalogue& katalog);
    // A parameter of the catalogue. slotText "" = entered value.
    void setParameter(int index, const QString& slotText, bool missingAsZero);
    // The operator switched the formula off ("Eingabe weiterhin blockieren ?" = No): the slot is
    // emptied until the catalogue is loaded again.
    void formelAbschalten(int index);

    const FormelSlot& slot(int index) const;
    bool hatFormel(int index) const; // slot contains "$F"
    // Text between "$F" and the next "$"; null when there is none.
    QString rumpf(int index) const;

    // Order in which the day's formulas are evaluated: the catalogue's display order for the day
    // view and the server, position order for the quick-entry grid.
    std::vector<int> reihenfolge;
    template <typename Liste>
    void setzeReihenfolge(const Liste& indizes) { reihenfolge.assign(indizes.begin(), indizes.end()); }

private:
    std::array<FormelSlot, kMaxIndex + 1> m_slots;
};

// Body of a slot text ("$F{body}$"); null when the slot holds no complete formula.
QString rumpfAusSlot(const QString& slotText);
FormelArt artDesRumpfs(const QString& rumpf);

// Where the engine's messages go: meldung = a message box the operator must read ("Falscher Index
// für Berechnung !"), protokoll = a dated line of the message window (MeldungZeit).
class FormelMelder {
public:
    virtual ~FormelMelder() = default;
    virtual void meldung(int target, const QString& text) = 0;
    virtual void protokoll(int target, const QString& text) = 0;
};

// The workstation's way: message boxes through the prompt (logged when there is none), log lines
// through MeldungZeit.
class PromptMelder : public FormelMelder {
public:
    explicit PromptMelder(Prompt* prompt) : m_prompt(prompt) {}
    void meldung(int target, const QString& text) override;
    void protokoll(int target, const QString& text) override;

private:
    Prompt* m_prompt;
};

// Computes the formula of `target` into `heute` (element target − 1) from `heute` and `gestern`.
// Messages about bad references go to `prompt` as message boxes; with no prompt they are logged.
// Never throws.
void Berechnung(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, int target,
                Prompt* prompt);
void Berechnung(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, int target,
                FormelMelder& melder);
// The same for a single slot text (tests, tools).
void Berechnung(DayRecord& heute, const DayRecord& gestern, const QString& slotText, bool missingAsZero,
                int target, Prompt* prompt);

// Evaluates every formula of formeln.reihenfolge `durchlaeufe` times over, so that formulas using
// computed values that stand later in the order settle.
void berechneTag(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, Prompt* prompt,
                 int durchlaeufe = 3);
void berechneTag(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln, FormelMelder& melder,
                 int durchlaeufe = 3);
// The same in an order of the caller's (the quick-entry grid runs catalogue position order).
void berechneTag(DayRecord& heute, const DayRecord& gestern, const FormulaSet& formeln,
                 const std::vector<int>& reihenfolge, FormelMelder& melder, int durchlaeufe = 3);

} // namespace formel
