#pragma once
// One month of the current plant as a table for filling in old values: a row per entered
// parameter, a column per day. Read and written day by day through the server link; limits are
// not checked here, computed parameters are recomputed per day when the month is saved.
#include "model/dayrecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class ParameterCatalogue;
class Prompt;
class ServerLink;
namespace formel {
class FormulaSet;
}

class Schnelleingabe {
public:
    struct Zeile {
        int nr = 0;
        QString name;
        QString einheit;
        QStringList zellen; // one per day read
        QStringList gezeigt; // the cells' texts as read: an unchanged cell keeps its stored value
    };

    Schnelleingabe(ServerLink& link, const ParameterCatalogue& katalog, const formel::FormulaSet& formeln,
                   Prompt& prompt);

    // Rows for every entered parameter in display order; computed parameters get none.
    void zeilenAufbauen();
    // Reads the month of `monat` up to its last day or the logbook's last day. Returns the days
    // read, or -1 after a fault (the days read so far stay).
    int monatLesen(const QDate& monat);

    // Asks "Daten vom Monat {Monatsname} speichern ?" and writes the month. True when every day
    // was written; a bad cell stops the writing there and sets eingabeFehler().
    bool speichern();

    enum class Wechsel { Gewechselt, Geblieben, Lesefehler };
    Wechsel vorherigerMonat();
    Wechsel naechsterMonat();
    // "Zurück": offers to save unsaved changes. Always closes.
    void zurueck();
    // A close request: false when the operator wants to go back and correct a bad cell.
    bool schliessenErlaubt();

    // Text of a value cell: two decimals with a comma, empty when missing.
    static QString zellenText(double v);

    // One row of the grid as it is written back: parameter number and one cell per day column.
    // `shown` is the text each cell had when the month was read: a cell still showing it was not
    // touched and keeps the stored value bit for bit (the grid shows two decimals only). Without
    // `shown` every cell counts as typed.
    struct GridRow {
        int parameter = 0;
        QStringList cells;
        QStringList shown;
    };
    // Empty, "x" or "X" → missing; "." and "," both read as decimal separator.
    static std::optional<double> parseGridCell(const QString& text);
    // Writes day columns 1 … dayColumns back with "DZ", starting at firstDay. Every cell is checked
    // before the first day is sent, so a bad cell leaves the whole month as it was on the server.
    // Only days with a typed cell are sent; recompute is one pass of the formula engine and runs
    // three times on each of them first. 0 = all written, -1 = stopped (nothing sent after a bad
    // cell), or values typed for a day outside the logbook were not saved.
    static int Monat_Schreiben(ServerLink& link, Prompt* prompt, const QDate& firstDay, int dayColumns,
                               const QList<GridRow>& rows, std::array<DayRecord, 31>& days,
                               const std::function<void(DayRecord&)>& recompute);

    void setzeZelle(int zeile, int tag, const QString& text);
    const QList<Zeile>& zeilen() const { return m_zeilen; }
    int tage() const { return m_tage; }
    QDate monat() const { return m_monat; }
    QString titel() const; // "{Monatsname} {yyyy}"
    bool geaendert() const { return m_geaendert; }
    bool eingabeFehler() const { return m_eingabeFehler; }
    const std::array<DayRecord, 31>& puffer() const { return m_puffer; }

private:
    bool aenderungenAnbieten();
    Wechsel wechseln(const QDate& neu);

    ServerLink& m_link;
    const ParameterCatalogue& m_katalog;
    const formel::FormulaSet& m_formeln;
    Prompt& m_prompt;
    QList<Zeile> m_zeilen;
    std::array<DayRecord, 31> m_puffer;
    QDate m_monat;
    int m_tage = 0;
    bool m_geaendert = false;
    bool m_eingabeFehler = false;
};
