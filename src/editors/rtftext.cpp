/*
 * Converts between the RTF model (a Dokument of Absatz paragraphs, each holding Lauf runs with a
 * Zeichenformat) and a QTextDocument, in both directions. inTextDokument rebuilds the document
 * block by block. It turns twip indents into points and maps alignment and character formats.
 * ausTextDokument walks blocks and fragments the other way, rounding points back to twips and
 * joining neighbouring fragments that share a format into one run. The helpers in the anonymous
 * namespace hold the per-field mapping, so both directions use the same factor and the same
 * alignment rules.
 */
#include "editors/rtftext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace rtf {
namespace {

// 1 pt = 20 twips; the text control measures indents in points.
constexpr double kTwipsProPunkt = 20.0;

// Links, and any value not listed in the switch, falls through to left alignment.
Qt::Alignment qtAusrichtung(Ausrichtung a)
{
    switch (a) {
    case Ausrichtung::Zentriert: return Qt::AlignHCenter;
    case Ausrichtung::Rechts: return Qt::AlignRight;
    case Ausrichtung::Blocksatz: return Qt::AlignJustify;
    case Ausrichtung::Links: break;
    }
    return Qt::AlignLeft;
}

// The flags are tested in the order centre, right, justify. An alignment with none of these flags,
// plain left included, becomes Links.
Ausrichtung ausQt(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return Ausrichtung::Zentriert;
    if (a & Qt::AlignRight)
        return Ausrichtung::Rechts;
    if (a & Qt::AlignJustify)
        return Ausrichtung::Blocksatz;
    return Ausrichtung::Links;
}

// Fields that are unset (empty font name, a size of 0 or less, no colour) are also left unset in
// the char format. The document's default then shows through instead of a forced value.
QTextCharFormat qtFormat(const Zeichenformat& f)
{
    QTextCharFormat cf;
    cf.setFontWeight(f.fett ? QFont::Bold : QFont::Normal);
    cf.setFontItalic(f.kursiv);
    cf.setFontUnderline(f.unterstrichen);
    if (!f.schrift.isEmpty())
        cf.setFontFamilies({f.schrift});
    if (f.groessePt > 0)
        cf.setFontPointSize(f.groessePt);
    if (f.hatFarbe)
        cf.setForeground(QColor(f.farbe.r, f.farbe.g, f.farbe.b));
    return cf;
}

// Any weight of DemiBold or heavier reads back as fett. Size and colour are taken only when the
// property is present, mirroring how qtFormat leaves them out, so a round trip does not invent
// them.
Zeichenformat ausQt(const QTextCharFormat& cf)
{
    Zeichenformat f;
    f.fett = cf.fontWeight() >= QFont::DemiBold;
    f.kursiv = cf.fontItalic();
    f.unterstrichen = cf.fontUnderline();
    const QStringList fam = cf.fontFamilies().toStringList();
    if (!fam.isEmpty())
        f.schrift = fam.first();
    if (cf.hasProperty(QTextFormat::FontPointSize) && cf.fontPointSize() > 0)
        f.groessePt = cf.fontPointSize();
    if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush) {
        const QColor c = cf.foreground().color();
        f.hatFarbe = true;
        f.farbe = Farbe{c.red(), c.green(), c.blue()};
    }
    return f;
}

} // namespace

void inTextDokument(const Dokument& d, QTextDocument& doc)
{
    doc.clear();
    // After clear() the document already holds one empty block. The first paragraph therefore
    // formats that block instead of inserting a new one; otherwise the text would begin with a
    // stray empty paragraph.
    QTextCursor c(&doc);
    bool erster = true;
    for (const Absatz& a : d.absaetze) {
        QTextBlockFormat bf;
        bf.setAlignment(qtAusrichtung(a.ausrichtung));
        // Example: a first-line indent of 360 twips becomes 18 pt.
        bf.setTextIndent(a.ersteZeile / kTwipsProPunkt);
        bf.setLeftMargin(a.links / kTwipsProPunkt);
        bf.setRightMargin(a.rechts / kTwipsProPunkt);
        // The first run's format also becomes the block's char format, so an empty paragraph keeps
        // its font and size for the text typed into it.
        const QTextCharFormat erstesFormat = a.laeufe.isEmpty() ? QTextCharFormat() : qtFormat(a.laeufe.first().format);
        if (erster) {
            c.setBlockFormat(bf);
            c.setBlockCharFormat(erstesFormat);
            erster = false;
        } else {
            c.insertBlock(bf, erstesFormat);
        }
        if (a.aufzaehlung) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            c.createList(lf);
            // The list adds its own indent; keep the paragraph's.
            QTextBlockFormat b2 = c.blockFormat();
            b2.setIndent(0);
            c.setBlockFormat(b2);
        }
        for (const Lauf& l : a.laeufe)
            c.insertText(l.text, qtFormat(l.format));
    }
    // Marks the freshly built content as unchanged, so that only later edits count as
    // modifications.
    doc.setModified(false);
}

Dokument ausTextDokument(const QTextDocument& doc)
{
    Dokument d;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Absatz a;
        const QTextBlockFormat bf = b.blockFormat();
        a.ausrichtung = ausQt(bf.alignment());
        // lround reverses the division in inTextDokument: 18 pt gives 360 twips again, and
        // fractional points set through the ruler round to the nearest twip.
        a.ersteZeile = int(std::lround(bf.textIndent() * kTwipsProPunkt));
        a.links = int(std::lround(bf.leftMargin() * kTwipsProPunkt));
        a.rechts = int(std::lround(bf.rightMargin() * kTwipsProPunkt));
        // A block in any list counts as aufzaehlung, whatever the list's style.
        a.aufzaehlung = b.textList() != nullptr;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QString t = frag.text();
            const Zeichenformat f = ausQt(frag.charFormat());
            // A fragment whose format equals the previous run's is appended to that run. This
            // yields one run per format change, not one per fragment.
            if (!a.laeufe.isEmpty() && a.laeufe.back().format == f)
                a.laeufe.back().text += t;
            else
                a.laeufe.append(Lauf{t, f});
        }
        d.absaetze.append(a);
    }
    return d;
}

} // namespace rtf
