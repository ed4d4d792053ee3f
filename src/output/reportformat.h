#pragma once
// Screen and print format of one self-drawn report, as kept in its TAROLOG.INI section
// ("Tagesprotokoll", "Statistik", "Monatsbericht", "Jahresbericht"). The settings reader fills
// the fields; the fields carry the key names so the mapping stays obvious.
#include <QString>

struct ReportFormat {
    int Schriftgroesse = 7;       // screen font size of overview pages (points)
    int Schriftgroesse2 = 7;      // screen font size of table pages (points)
    int Bildspalten = 8;          // value columns per screen page
    int Bildzeilen = 1;           // lines per screen page
    int Druckgroesse = 5;         // printer font size (points)
    int Druckspalten = 1;         // value columns per printed page
    int Druckzeilen = 1;          // lines per printed page
    QString Skalierung = QStringLiteral("1,0"); // screen scaling, decimal comma

    // "Skalierung" as a number; text that is not a number (or not positive) counts as 1.0.
    double scaling() const;
    // Screen font size of a page: size key / scaling, rounded to the nearest whole number.
    // ok (optional) is cleared when the scaled size leaves 1..100; the unscaled size is
    // returned then, so the report stays readable.
    int screenFontSize(bool tablePage = false, bool* ok = nullptr) const;
    int printFontSize() const { return Druckgroesse; }
};
