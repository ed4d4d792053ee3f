#pragma once
// Rich Text Format as the remarks are stored: what the remarks editor can express (paragraphs
// with alignment, indents and bullets; runs with bold, italic, underline, font, size and
// colour) and nothing more. Reading never fails: unknown control words, foreign destinations,
// pictures and binary blobs are stepped over and the text is kept. Text outside ASCII is
// written as Windows-1252 escapes, and as \uN where Windows-1252 has no byte for it.
#include <QByteArray>
#include <QList>
#include <QString>

namespace rtf {

struct Farbe {
    int r = 0, g = 0, b = 0;
    bool operator==(const Farbe&) const = default;
};

struct Zeichenformat {
    bool fett = false;
    bool kursiv = false;
    bool unterstrichen = false;
    QString schrift;       // empty = the document's default font
    double groessePt = 0;  // 0 = default size
    bool hatFarbe = false; // false = automatic colour
    Farbe farbe;
    bool operator==(const Zeichenformat&) const = default;
};

struct Lauf {
    QString text;
    Zeichenformat format;
};

enum class Ausrichtung { Links, Zentriert, Rechts, Blocksatz };

struct Absatz {
    QList<Lauf> laeufe;
    Ausrichtung ausrichtung = Ausrichtung::Links;
    // Indents in twips (1/20 pt).
    int ersteZeile = 0;
    int links = 0;
    int rechts = 0;
    bool aufzaehlung = false;
    QString text() const;
};

struct Dokument {
    QList<Absatz> absaetze;
    // Paragraphs joined by "\n".
    QString text() const;
};

// True when the bytes start like an RTF file ("{\rtf", leading blanks allowed).
bool istRtf(const QByteArray& bytes);
Dokument lesen(const QByteArray& bytes);
QByteArray schreiben(const Dokument& doc);

} // namespace rtf
