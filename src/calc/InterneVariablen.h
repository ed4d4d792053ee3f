#pragma once
// The installation's 100 internal variables: named quantities with unit and decimals whose values
// the monthly tables and the online self-monitoring file fill. Their definitions are one
// tab-separated grid file for all plants ("@_ANL0" on the server).
#include "model/dayrecord.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <array>

class Prompt;

struct InterneVariable {
    QString name;          // "Interner Name"
    QString unit;          // "Einheit"
    double value = kMissing;
    int decimals = 1;      // "NK", 0 … 255
};

// The grid the definitions are edited in and kept as: rows 1 … 100 (row 0 is the heading and is
// never written), columns "Interner Name", "Einheit", "Index", "NK".
class VariablenGrid {
public:
    static constexpr int kZeilen = 101;
    static constexpr int kSpalten = 4;
    enum Spalte { Name = 0, Einheit = 1, Index = 2, NK = 3 };

    QString zelle(int zeile, int spalte) const;
    void setzeZelle(int zeile, int spalte, const QString& text);
    void leeren();

    enum class Laden { Gelesen, KeineDatei, Fehler };
    // Fills rows 1, 2, … with the lines of the file, cells split at tabs; the last column takes
    // the rest of the line. A missing file changes nothing. Lines beyond row 100 are ignored.
    Laden laden(const QString& pfad);
    // Writes rows 1 … 100, cells joined by tabs, CR LF line ends, Windows-1252.
    bool speichern(const QString& pfad) const;

private:
    std::array<std::array<QString, kSpalten>, kZeilen> m_z;
};

class InterneVariablen {
public:
    static constexpr int kAnzahl = 100;
    static QString standardDateiname() { return QStringLiteral("TAROLOG_VARIABLE.VMR"); }

    // Entry 1 … 100; entry 0 collects rows without a valid index and is otherwise unused.
    InterneVariable& operator[](int i) { return m_v[std::clamp(i, 0, kAnzahl)]; }
    const InterneVariable& operator[](int i) const { return m_v[std::clamp(i, 0, kAnzahl)]; }

    struct Doppelt {
        int index = 0;
        int ersteZeile = 0; // the row that used the index first
        int zeile = 0;      // the row that used it again
    };
    struct Fuellung {
        QList<int> mehrfach;     // indices used again by a later row, in row order
        QList<Doppelt> doppelt;  // the same with both rows
        bool fehlerhaft = false; // some row's index was not 1 … 100 and was set to 0
    };
    // Takes names, units and decimals from the grid's rows; an index outside 1 … 100 becomes 0,
    // also in the grid; the "NK" cell shows the decimals as taken. Values are kept. A row without
    // name, unit and index is unused and skipped.
    Fuellung fuellen(VariablenGrid& grid);
    static bool leereZeile(const VariablenGrid& grid, int zeile);

    // Start-up: loads the variable file into the dialog's and the self-monitoring window's grid
    // and fills the table from each; the second filling reports repeated and invalid indices.
    // False when the file exists but cannot be read (after the message).
    bool ladenBeimStart(const QString& pfad, VariablenGrid& dialogGrid, VariablenGrid& eigenueberwachungGrid,
                        Prompt* prompt);

    // Every row whose index is 0 (or not a number) gets its row number as index and "1" as NK;
    // when another row already holds that number, the lowest index no row holds instead.
    static void initialisieren(VariablenGrid& grid);

    enum class Uebernahme { Gespeichert, IndexFehler, IndexDoppelt, SchreibFehler };
    // Unchecking "Bearbeiten": optionally initialise, fill, and when every index is valid and
    // used once write the grid to the variable file; otherwise the table stays as it was. The
    // caller then reloads the self-monitoring grid from it and sends it to the server.
    Uebernahme uebernehmen(VariablenGrid& grid, bool initialisieren, const QString& pfad, Prompt* prompt);

private:
    std::array<InterneVariable, kAnzahl + 1> m_v;
};
