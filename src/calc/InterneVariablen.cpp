/*
 * Keeps kAnzahl internal variables (name, unit, decimals) that are read from and written to a
 * tab-separated cp1252 text file. VariablenGrid holds the file's lines as rows of cells, starting
 * at row 1. InterneVariablen::fuellen turns rows 1…kAnzahl into variables by their index cell and
 * reports bad or repeated indices. At start ladenBeimStart reads the file into two grids and fills
 * from each in turn, so the second fill decides the variables. On an edit uebernehmen can first
 * number unnumbered rows, then checks a copy, and only then takes the variables over and writes
 * the file.
 */
#include "calc/InterneVariablen.h"

#include "model/cp1252.h"
#include "model/prompt.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr QChar kTrenner = u'\t';

// With no prompt the message is dropped.
void zeige(Prompt* prompt, const QString& text)
{
    if (prompt)
        prompt->message(text, QString(), Prompt::Icon::Warning);
}

// Surrounding blanks are ignored; text that is not a whole number, such as "" or "7a", yields
// standard.
int ganzeZahl(const QString& text, int standard)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : standard;
}

} // namespace

QString VariablenGrid::zelle(int zeile, int spalte) const
{
    // A cell outside the grid reads as empty and is never written, so callers may name any row or
    // column.
    if (zeile < 0 || zeile >= kZeilen || spalte < 0 || spalte >= kSpalten)
        return QString();
    return m_z[zeile][spalte];
}

void VariablenGrid::setzeZelle(int zeile, int spalte, const QString& text)
{
    if (zeile < 0 || zeile >= kZeilen || spalte < 0 || spalte >= kSpalten)
        return;
    m_z[zeile][spalte] = text;
}

void VariablenGrid::leeren()
{
    for (auto& z : m_z)
        for (auto& c : z)
            c.clear();
}

VariablenGrid::Laden VariablenGrid::laden(const QString& pfad)
{
    QFile f(pfad);
    if (!f.exists())
        return Laden::KeineDatei;
    if (!f.open(QIODevice::ReadOnly))
        return Laden::Fehler;
    const QByteArray alles = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Laden::Fehler;
    // A file ending in a line end leaves an empty last piece after the split; it is removed so
    // that it does not clear one more row.
    QList<QByteArray> zeilen = alles.split('\n');
    if (!zeilen.isEmpty() && zeilen.last().isEmpty())
        zeilen.removeLast(); // the line end of the last line
    int zeile = 1;
    for (QByteArray z : zeilen) {
        if (zeile >= kZeilen)
            break;
        if (z.endsWith('\r'))
            z.chop(1);
        QString rest = cp1252::decode(z);
        // The row is cleared first, so a short line does not leave old text in its missing cells.
        auto& ziel = m_z[zeile];
        for (auto& c : ziel)
            c.clear();
        bool fertig = false;
        // At most kSpalten − 1 tabs split the line, and the last column takes the rest, tabs
        // included: with three columns "a\tb\tc\td" gives "a", "b", "c\td".
        for (int s = 0; s < kSpalten - 1 && !fertig; ++s) {
            const qsizetype t = rest.indexOf(kTrenner);
            if (t < 0) {
                ziel[s] = rest;
                rest.clear();
                fertig = true;
            } else {
                ziel[s] = rest.left(t);
                rest = rest.mid(t + 1);
            }
        }
        if (!fertig)
            ziel[kSpalten - 1] = rest;
        ++zeile;
    }
    return Laden::Gelesen;
}

bool VariablenGrid::speichern(const QString& pfad) const
{
    QByteArray daten;
    // Row 0 is skipped, as laden skips it; each row is written with all its columns and a CRLF
    // line end.
    for (int zeile = 1; zeile < kZeilen; ++zeile) {
        QStringList zellen;
        for (const QString& c : m_z[zeile])
            zellen.append(c);
        daten += cp1252::encode(zellen.join(kTrenner));
        daten += "\r\n";
    }
    // Written aside and renamed, so a failed write never leaves half a file behind.
    QSaveFile f(pfad);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(daten) != daten.size())
        return false;
    return f.commit();
}

bool InterneVariablen::leereZeile(const VariablenGrid& grid, int zeile)
{
    for (int spalte : {VariablenGrid::Name, VariablenGrid::Einheit, VariablenGrid::Index})
        if (!grid.zelle(zeile, spalte).trimmed().isEmpty())
            return false;
    return true;
}

InterneVariablen::Fuellung InterneVariablen::fuellen(VariablenGrid& grid)
{
    Fuellung ergebnis;
    // Every variable is reset first, so an index that no row names ends with empty name and unit
    // and 1 decimal.
    for (auto& v : m_v) {
        v.name.clear();
        v.unit.clear();
        v.decimals = 1;
    }
    std::array<int, kAnzahl + 1> zeileVon{}; // 0 = index not used yet
    for (int zeile = 1; zeile <= kAnzahl; ++zeile) {
        // A row nobody filled in defines nothing; counting it as index 0 would block every save
        // until all 100 rows carry an index.
        if (leereZeile(grid, zeile))
            continue;
        int index = ganzeZahl(grid.zelle(zeile, VariablenGrid::Index), 0);
        // A missing or out-of-range index is marked by writing "0" into the cell, and the row
        // still lands in m_v[0].
        if (index < 1 || index > kAnzahl) {
            index = 0;
            grid.setzeZelle(zeile, VariablenGrid::Index, QStringLiteral("0"));
            ergebnis.fehlerhaft = true;
        } else if (zeileVon[index] != 0) {
            ergebnis.mehrfach.append(index);
            ergebnis.doppelt.append({index, zeileVon[index], zeile});
        } else {
            zeileVon[index] = zeile;
        }
        InterneVariable& v = m_v[index];
        v.name = grid.zelle(zeile, VariablenGrid::Name);
        v.unit = grid.zelle(zeile, VariablenGrid::Einheit);
        // Decimals that are not a number or lie outside 0…255 become 1.
        int nk = ganzeZahl(grid.zelle(zeile, VariablenGrid::NK), 1);
        if (nk < 0 || nk > 255)
            nk = 1;
        v.decimals = nk;
        // The cell shows what this row's variable now holds.
        grid.setzeZelle(zeile, VariablenGrid::NK, QString::number(v.decimals));
    }
    return ergebnis;
}

bool InterneVariablen::ladenBeimStart(const QString& pfad, VariablenGrid& dialogGrid,
                                      VariablenGrid& eigenueberwachungGrid, Prompt* prompt)
{
    const auto erst = dialogGrid.laden(pfad);
    if (erst == VariablenGrid::Laden::Fehler) {
        zeige(prompt, QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(pfad));
        return false;
    }
    if (erst == VariablenGrid::Laden::KeineDatei)
        return true; // an installation without internal variables: nothing to check
    // This fill is replaced by the second one, and only the second one's duplicates and bad
    // indices are reported.
    fuellen(dialogGrid);
    if (eigenueberwachungGrid.laden(pfad) == VariablenGrid::Laden::Fehler) {
        zeige(prompt, QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(pfad));
        return false;
    }
    const Fuellung f = fuellen(eigenueberwachungGrid);
    for (int index : f.mehrfach)
        zeige(prompt, QStringLiteral("Interne Variable : Index %1 ist mehrfach belegt !").arg(index));
    if (f.fehlerhaft)
        zeige(prompt, QStringLiteral("Die Indexnummern der internen Variablen\r\nsind fehlerhaft (nur 1..100 erlaubt) !"));
    return true;
}

void InterneVariablen::initialisieren(VariablenGrid& grid)
{
    // Only indices 1…kAnzahl count as taken; a row with any other nonzero number keeps it, and
    // fuellen later flags it.
    std::array<bool, kAnzahl + 1> belegt{};
    QList<int> ohneIndex;
    for (int zeile = 1; zeile <= kAnzahl; ++zeile) {
        const int index = ganzeZahl(grid.zelle(zeile, VariablenGrid::Index), 0);
        // An empty or non-numeric index cell reads as 0, so rows left empty get numbers too.
        if (index == 0)
            ohneIndex.append(zeile);
        else if (index >= 1 && index <= kAnzahl)
            belegt[index] = true;
    }
    auto vergeben = [&](int zeile, int index) {
        belegt[index] = true;
        grid.setzeZelle(zeile, VariablenGrid::Index, QString::number(index));
        // A newly numbered row also gets 1 decimal, overwriting its NK cell.
        grid.setzeZelle(zeile, VariablenGrid::NK, QStringLiteral("1"));
    };
    // First every row whose own number is free, so that a row whose number was typed elsewhere
    // does not push all later rows off theirs; then the rest onto the lowest free indices.
    QList<int> verdraengt;
    // Example: row 4 without an index gets 4 when no row holds 4; if row 9 holds 4, row 4 is
    // displaced and takes the lowest free index, say 1.
    for (int zeile : ohneIndex) {
        if (belegt[zeile])
            verdraengt.append(zeile);
        else
            vergeben(zeile, zeile);
    }
    int frei = 1;
    for (int zeile : verdraengt) {
        while (frei <= kAnzahl && belegt[frei])
            ++frei;
        // When every index is taken, the remaining displaced rows keep their empty index.
        if (frei > kAnzahl)
            break;
        vergeben(zeile, frei);
    }
}

InterneVariablen::Uebernahme InterneVariablen::uebernehmen(VariablenGrid& grid, bool init, const QString& pfad,
                                                           Prompt* prompt)
{
    if (init)
        initialisieren(grid);
    // Filled aside: a refused edit must not change the variables the reports use.
    InterneVariablen neu = *this;
    // fuellen still rewrites cells of grid itself (a bad index to "0", the decimals), even when
    // the edit is then refused.
    const Fuellung f = neu.fuellen(grid);
    if (f.fehlerhaft) {
        zeige(prompt, QStringLiteral("Die Indexnummern sind fehlerhaft (1..100 erlaubt) !"));
        return Uebernahme::IndexFehler;
    }
    if (!f.doppelt.isEmpty()) {
        // Saved, the later row would silently take the earlier row's variable.
        QStringList zeilen;
        for (const Doppelt& d : f.doppelt)
            zeilen << QStringLiteral("Index %1 ist in Zeile %2 und in Zeile %3 vergeben !")
                          .arg(d.index)
                          .arg(d.ersteZeile)
                          .arg(d.zeile);
        zeige(prompt, zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nNichts wurde gespeichert."));
        return Uebernahme::IndexDoppelt;
    }
    // The variables are taken over before the file is written, so on SchreibFehler they are
    // already in use even though nothing was saved.
    m_v = neu.m_v;
    if (!grid.speichern(pfad)) {
        zeige(prompt, QStringLiteral("Kann Daten nicht in >%1< speichern !").arg(pfad));
        return Uebernahme::SchreibFehler;
    }
    return Uebernahme::Gespeichert;
}
