#pragma once
// The data server's share of the formula engine: recomputing a stretch of the logbook and checking
// it. Pure logic on day records; reading and writing the days, and telling the workstations, is the
// server's business.
#include "calc/Formel.h"

#include <QStringList>
#include <vector>

namespace formel {

// Limits of one parameter as the catalogue holds them.
struct ParameterGrenzen {
    bool vorhanden = false;
    QString name;
    double lowerLimit = 0, upperLimit = 0; // hard limits of entry
    double lowerWarn = 0, upperWarn = 0;   // warning limits
};

class GrenzwertTabelle {
public:
    void setzen(int index, const QString& name, double lowerLimit, double upperLimit, double lowerWarn,
                double upperWarn);
    const ParameterGrenzen& operator[](int index) const;

private:
    std::array<ParameterGrenzen, kMaxIndex + 1> m_p;
};

// Collects the engine's messages once per parameter and text instead of showing them; a server
// has nobody to click message boxes away.
class SammelMelder : public FormelMelder {
public:
    void meldung(int target, const QString& text) override { merke(target, text); }
    void protokoll(int target, const QString& text) override { merke(target, text); }
    // "Wert {target}: {text}", in the order first seen.
    const QStringList& zeilen() const { return m_zeilen; }

private:
    void merke(int target, const QString& text);
    QStringList m_zeilen;
};

struct NeuberechnungOptionen {
    int durchlaeufe = 3;          // settling passes per day, as the workstation's day view runs them
    bool gesperrteAuslassen = true; // a locked day keeps its values (the workstation never saves one)
};

struct NeuberechnungErgebnis {
    std::vector<int> geaendert; // positions in the day list whose values changed, ascending
    int gesperrt = 0;           // locked days left as they were
    QStringList meldungen;      // the engine's messages, once per parameter and text
};

// Recomputes every formula of every day, in the order given (date order). Each day uses its
// previous day as it stands after its own recomputation: the preceding list element when that is
// the calendar day before, `vortag` for the first day when it is the day before, otherwise no
// previous day (all values missing).
NeuberechnungErgebnis neuberechnen(std::vector<DayRecord>& tage, const DayRecord* vortag, const FormulaSet& formeln,
                                   const NeuberechnungOptionen& optionen = {});

struct PruefErgebnis {
    QStringList befunde;   // one German line per finding
    QStringList meldungen; // the engine's messages, once per parameter and text
};

// Lists per day, in date order: values outside the hard limits, values outside the warning
// limits (only when inside the hard limits), and computed values that differ from a
// recomputation of that day from its stored values and its stored previous day.
PruefErgebnis pruefen(const std::vector<DayRecord>& tage, const DayRecord* vortag, const FormulaSet& formeln,
                      const GrenzwertTabelle& grenzen, int durchlaeufe = 3);

// A number in its shortest decimal form with a decimal comma ("12,5", "1000"); "fehlt" for missing.
QString kurzeZahl(double v);

} // namespace formel
