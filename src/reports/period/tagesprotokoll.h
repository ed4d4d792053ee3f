#pragma once
// The daily protocol ("Tagesprotokoll": the selected parameters with one day's values, in
// columns, grouped) and the blank daily forms ("Tagesformular": the same list with an empty
// underlined field per parameter, one form per day of a run). Layout and drawing for preview,
// printer and PDF; the window TFo_TaPrt, the main window's forms menu and
// `tarolog-report tagesprotokoll` use these routines.
#include "model/dayrecord.h"
#include "reports/period/statistik.h"

#include <QDate>
#include <QList>
#include <QString>

class IniFile;
class PageCanvas;
class ParameterCatalogue;

// [Tagesprotokoll] of TAROLOG.INI.
struct TagesprotokollEinstellungen {
    int druckzeilen = 50;   // lines per printed column
    int bildzeilen = 20;    // lines per screen column
    int bildspalten = 2;    // columns per screen page
    int druckspalten = 3;   // columns per printed page
    int schriftgroesse = 7; // screen font size before scaling
    int druckgroesse = 4;   // printer font size
    double skalierung = 1.0;

    // skalierungFalsch (optional) is set when the scaling is no usable number; then 1.0.
    static TagesprotokollEinstellungen read(const IniFile& tarolog, bool* skalierungFalsch = nullptr);
    // Screen font size: Schriftgroesse ÷ Skalierung, rounded, at least 1.
    int bildschriftgroesse() const;
};

// [Tagesvordruck] of TAROLOG.INI; written back whenever forms are printed.
struct VordruckEinstellungen {
    int druckspalten = 3;
    int druckgroesse = 5;   // font height in millimetres
    QString skalierung = QStringLiteral("1");

    static VordruckEinstellungen read(const IniFile& tarolog);
    void write(IniFile& tarolog) const;
    double skalierungFaktor() const; // 1.0 when no number or not positive
};

// ---- Daily protocol ------------------------------------------------------------------------------
// One line of a page: a group heading or an item, in column `spalte`, line `zeile` (0 = title).
struct TpZeile {
    int spalte = 0;
    int zeile = 0;
    bool gruppe = false;
    int eintrag = 0; // index into the item list
};
struct TpSeite {
    int ersterEintrag = 0;
    QList<TpZeile> zeilen;
};
// Lays the items out: lines from line 2 on, a group heading wherever the group changes (and at
// the top of each page), a new column at line 3 when a column holds `zeilenProSpalte` lines, a
// new page after `spaltenProSeite` columns. No items: no pages.
QList<TpSeite> tagesprotokollSeiten(const QList<StatZeile>& items, int zeilenProSpalte, int spaltenProSeite);

struct TpKopf {
    bool drucken = false;
    QString anlagenZeile;   // "{Klaerwerk} / {Landkreis} -- Teilanlage : {sub-plant}"
    int seite = 1;
    int seiten = 1;         // 1: "Seite {p}", else "Seite {p} von {total}"
    double skalierung = 1.0; // screen only
    int bildspalten = 2;    // screen only: below 3 the columns are half as wide again
    int spalten = 0;        // columns of a page, so that they share the sheet's width; 0 = as laid out
};
// "Tagesprotokoll für den  {d}. {month name} {yyyy}" and the page's lines with the day's values.
void Tagesprotokoll_zeichnen(PageCanvas& canvas, const TpSeite& seite, const QList<StatZeile>& items,
                             const ParameterCatalogue& catalogue, const DayRecord& tag, QDate datum,
                             const TpKopf& kopf);
// The value cell: fixed notation with one decimal, "    ----  " when missing.
QString tagesprotokollWert(double v);

// ---- Blank daily forms ---------------------------------------------------------------------------
struct VdEintrag {
    enum Art { Titel, Anlage, Gruppe, Parameter } art = Parameter;
    int seite = 0;   // page within the form, 0-based
    int spalte = 0;
    int y = 0;       // tenths of a millimetre down from the top edge
    int eintrag = 0; // item index (Gruppe, Parameter)
};
// The layout of one form (the same for every day): title and plant line on the first page, the
// items flowing down the columns; a column ends when y passes 1900.
QList<VdEintrag> vordruckLayout(const QList<StatZeile>& items, const VordruckEinstellungen& e);
int vordruckSeitenzahl(const QList<VdEintrag>& layout);
// Page `seite` (0-based) of the form for `datum`.
void Vordruck_zeichnen(PageCanvas& canvas, const QList<VdEintrag>& layout, int seite, const QList<StatZeile>& items,
                       const ParameterCatalogue& catalogue, QDate datum, const QString& anlagenZeile,
                       const VordruckEinstellungen& e);
// "Freitag, 5. März 2004"
QString langesDatum(QDate d);
