// The remarks' RTF: our own files read back unchanged, files of other writers give their text,
// and broken input never stops the reader.
#include "model/rtf.h"
#include "editors/rtftext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace rtf;

namespace {

// Builds a run format from the three emphasis flags plus an optional font, point size and colour.
// hatFarbe is set to true only when a colour is passed; otherwise it keeps Zeichenformat's
// default, so only runs built with a colour claim one.
Zeichenformat fmt(bool b, bool i, bool u, const QString& font = {}, double size = 0, std::optional<Farbe> c = {})
{
    Zeichenformat f;
    f.fett = b;
    f.kursiv = i;
    f.unterstrichen = u;
    f.schrift = font;
    f.groessePt = size;
    if (c) {
        f.hatFarbe = true;
        f.farbe = *c;
    }
    return f;
}

// Builds a paragraph from its runs and alignment, left by default. First-line, left and right
// indent and the bullet flag stay at Absatz's defaults, so a caller sets them afterwards, as
// beispiel does.
Absatz absatz(QList<Lauf> l, Ausrichtung a = Ausrichtung::Links)
{
    Absatz p;
    p.laeufe = std::move(l);
    p.ausrichtung = a;
    return p;
}

// Compares two documents field by field: paragraph count first, then each paragraph's text,
// alignment, indents and bullet flag, then its runs one for one. A reader that merged or split
// adjacent runs would fail here even with identical text.
void erwarteGleich(const Dokument& a, const Dokument& b)
{
    // ASSERT in a void helper leaves only this helper, not the calling test; both texts are
    // printed so a count mismatch shows where paragraphs were gained or lost.
    ASSERT_EQ(a.absaetze.size(), b.absaetze.size()) << a.text().toStdString() << " | " << b.text().toStdString();
    for (int i = 0; i < a.absaetze.size(); ++i) {
        const Absatz& x = a.absaetze[i];
        const Absatz& y = b.absaetze[i];
        EXPECT_EQ(x.text(), y.text()) << "paragraph " << i;
        EXPECT_EQ(int(x.ausrichtung), int(y.ausrichtung)) << "paragraph " << i;
        EXPECT_EQ(x.ersteZeile, y.ersteZeile);
        EXPECT_EQ(x.links, y.links);
        EXPECT_EQ(x.rechts, y.rechts);
        EXPECT_EQ(x.aufzaehlung, y.aufzaehlung) << "paragraph " << i;
        // With differing run counts the per-run loop below would index past the shorter list, so
        // the comparison stops here.
        ASSERT_EQ(x.laeufe.size(), y.laeufe.size()) << "paragraph " << i;
        for (int k = 0; k < x.laeufe.size(); ++k) {
            EXPECT_EQ(x.laeufe[k].text, y.laeufe[k].text);
            // Formats are compared with their own operator== inside EXPECT_TRUE, so a failure
            // names paragraph and run rather than the differing fields.
            EXPECT_TRUE(x.laeufe[k].format == y.laeufe[k].format) << "paragraph " << i << " run " << k;
        }
    }
}

// Sample document touching every paragraph and run field the model has: a centred, bold,
// underlined, coloured heading, an empty paragraph, a right-aligned paragraph of three differently
// formatted runs, an indented bulleted paragraph, and a justified one with a tab.
Dokument beispiel()
{
    Dokument d;
    d.absaetze.append(absatz({{QStringLiteral("Bemerkungen für März 2024"), fmt(true, false, true, {}, 0, Farbe{0, 0, 255})}},
                             Ausrichtung::Zentriert));
    // An empty paragraph in the middle checks that consecutive paragraph breaks survive the round
    // trip.
    d.absaetze.append(Absatz{});
    // The last run holds {, } and \, which are RTF syntax and must be escaped, plus characters
    // outside ASCII and a fractional size of 14.5 points.
    d.absaetze.append(absatz({{QStringLiteral("Gebläse 2 "), fmt(false, false, false, QStringLiteral("Courier New"), 11)},
                              {QStringLiteral("ausgefallen"), fmt(true, true, false)},
                              {QStringLiteral(" – Kosten 120 € {netto} \\ 5 µg/l"), fmt(false, false, true, {}, 14.5)}},
                             Ausrichtung::Rechts));
    // A negative first-line indent together with left and right indents and the bullet flag; the
    // characters here lie outside Latin-1 and so need Unicode escapes.
    Absatz einger = absatz({{QStringLiteral("Rücklaufschlamm ≥ 3 ‰ Σ"), fmt(false, true, false, {}, 0, Farbe{255, 0, 0})}});
    einger.ersteZeile = -360;
    einger.links = 720;
    einger.rechts = 200;
    einger.aufzaehlung = true;
    d.absaetze.append(einger);
    // The tab must come back as a tab character inside the run text.
    d.absaetze.append(absatz({{QStringLiteral("Tab\tdanach"), fmt(false, false, false)}}, Ausrichtung::Blocksatz));
    return d;
}

} // namespace

// Round trip for the sample, for a single empty paragraph and for three empty ones; the empty
// cases show that writing and reading keep the exact paragraph count, with none dropped or added
// at the end.
TEST(Rtf, OwnDocumentsReadBackUnchanged)
{
    Dokument leer;
    leer.absaetze.append(Absatz{});
    Dokument leerzeilen;
    leerzeilen.absaetze = {Absatz{}, Absatz{}, Absatz{}};
    const Dokument faelle[] = {beispiel(), leer, leerzeilen};
    for (const Dokument& d : faelle) {
        const QByteArray bytes = schreiben(d);
        EXPECT_TRUE(istRtf(bytes));
        // Everything outside ASCII travels as escapes.
        for (char c : bytes)
            ASSERT_LT(static_cast<unsigned char>(c), 0x80);
        // Compared after reading, so any field the writer leaves out or the reader misplaces shows
        // up.
        erwarteGleich(lesen(bytes), d);
    }
}

// Each case reads bytes written by something else and checks only the plain text; paragraphs
// appear in text() separated by "\n".
TEST(Rtf, ForeignFilesGiveTheirText)
{
    struct Fall {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    // The first case's hex escapes are decoded through the code page named by \ansicpg1252. Its
    // closing \par adds no trailing newline to the text.
    const Fall faelle[] = {
        {"rich edit of the old program",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil MS Sans Serif;}}\r\n"
         "{\\colortbl ;\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\qc\\cf1\\ul\\b\\f0\\fs20 Bemerkungen f\\'fcr M\\'e4rz 2024\\par\r\n"
         "\\pard\\cf0\\ulnone\\b0\\f1\\fs17\\par\r\nPumpe \\'84neu\\'93 \\'80\\par\r\n}\r\n",
         QStringLiteral("Bemerkungen für März 2024\n\nPumpe „neu“ €")},
        {"unicode with fallback characters",
         "{\\rtf1\\uc1 a\\u8805?b{\\uc2\\u8240\\'3f\\'3f}c{\\uc0\\u937 d}\\u-10179?\\u-8704?}",
         QStringLiteral("a≥b‰cΩd") + QString::fromUcs4(U"\U0001F600")},
        {"unknown control words and ignorable destinations",
         "{\\rtf1{\\*\\generator Riched20;}{\\*\\foo {\\bar text}}\\zzz12 Hallo {\\qwerty Welt}\\xyz-5 !}",
         QStringLiteral("Hallo Welt!")},
        {"pictures, binary blobs and fields",
         "{\\rtf1 A{\\pict\\pngblip 89504e47}B{\\*\\objdata \\bin4 }{}}}C{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt Link}}}",
         QStringLiteral("ABCLink")},
        {"unbalanced groups", "{\\rtf1 {\\b eins}}} zwei {{{\\i drei", QStringLiteral("eins zwei drei")},
        {"escaped braces and truncated escape", "{\\rtf1 \\{x\\}\\\\ y\\'4", QStringLiteral("{x}\\ y")},
        {"binary length past the end", "{\\rtf1 vor\\bin999999 nach}", QStringLiteral("vor")},
        {"plain text file", "Zeile 1\r\nZeile \xe4\r\n", QStringLiteral("Zeile 1\nZeile ä")},
    };
    // Compared as std::string so a failure prints both texts readably.
    for (const Fall& f : faelle)
        EXPECT_EQ(lesen(f.rtf).text().toStdString(), f.text.toStdString()) << f.name;
}

TEST(Rtf, EmphasisOfForeignFilesIsKept)
{
    const Dokument d = lesen("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\froman Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
                             "\\pard\\qr\\fi-200\\li400 {\\b fett}{\\i kursiv}{\\ul unter}\\ul0 {\\f1\\fs28\\cf1 rot}\\par}");
    ASSERT_EQ(d.absaetze.size(), 1);
    const Absatz& a = d.absaetze[0];
    EXPECT_EQ(int(a.ausrichtung), int(Ausrichtung::Rechts));
    EXPECT_EQ(a.ersteZeile, -200);
    EXPECT_EQ(a.links, 400);
    ASSERT_EQ(a.laeufe.size(), 4);
    EXPECT_TRUE(a.laeufe[0].format.fett && !a.laeufe[0].format.kursiv);
    EXPECT_TRUE(a.laeufe[1].format.kursiv && !a.laeufe[1].format.fett);
    EXPECT_TRUE(a.laeufe[2].format.unterstrichen);
    EXPECT_EQ(a.laeufe[3].format.schrift, QStringLiteral("Times New Roman"));
    EXPECT_EQ(a.laeufe[3].format.groessePt, 14.0);
    EXPECT_TRUE(a.laeufe[3].format.hatFarbe);
    EXPECT_EQ(a.laeufe[3].format.farbe, (Farbe{255, 0, 0}));
}

// 100000 nested groups around one character must read without cost growing per level; 20000 short
// paragraphs, each switching bold on and off and centring, check that long input is handled.
TEST(Rtf, DeepNestingAndLongInputStayCheap)
{
    QByteArray tief = "{\\rtf1 ";
    tief += QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "y}";
    EXPECT_EQ(lesen(tief).text(), QStringLiteral("xy"));
    QByteArray worte = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        worte += "\\b\\b0\\qc\\par ";
    worte += "}";
    // Each \par ends one paragraph, and the closing brace after the last one adds none: 20000
    // breaks give exactly 20000 paragraphs.
    EXPECT_EQ(lesen(worte).absaetze.size(), 20000);
}

// Converting into the editor's QTextDocument and back must lose nothing the model holds. Loading
// must not mark the document modified, so the editor does not treat it as an edit.
TEST(Rtf, TextControlRoundTrip)
{
    QTextDocument doc;
    inTextDokument(beispiel(), doc);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.blockCount(), beispiel().absaetze.size());
    const QTextBlock dritter = doc.findBlockByNumber(2);
    // The mask strips vertical alignment bits, so only the horizontal alignment of the third
    // paragraph is compared.
    EXPECT_EQ(dritter.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The full chain from text control to bytes and back is compared with the sample.
    const Dokument zurueck = lesen(schreiben(ausTextDokument(doc)));
    erwarteGleich(zurueck, beispiel());

    // Typing into the control keeps the typed format.
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    // A new block followed by bold text models typing at the end; the text control's char format
    // must become the run's bold flag.
    c.insertBlock();
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("neu"), f);
    const Dokument d2 = ausTextDokument(doc);
    ASSERT_EQ(d2.absaetze.back().laeufe.size(), 1);
    EXPECT_TRUE(d2.absaetze.back().laeufe[0].format.fett);
}

namespace {

// soffice with a profile of its own, so that conversions in parallel test runs do not collide.
bool soffice(const QStringList& args, const QString& profile, QString* fehler)
{
    // soffice is started with a user installation under the given profile path and headless. It
    // waits up to 180000 ms, three minutes, and kills a hung process. It returns true only on exit
    // code 0, with stderr left in *fehler for the failure message.
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless")} + args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        *fehler = QStringLiteral("soffice hung");
        return false;
    }
    *fehler = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitCode() == 0;
}

} // namespace

TEST(RtfLibreOffice, WriterReadsWhatWeWriteAndWeReadWhatWriterWrites)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("bem.rtf"));
    {
        // The file is closed at the end of this block, so soffice reads the complete RTF.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(schreiben(beispiel()));
    }
    QString err;
    // Both conversions share one profile inside the temporary folder, which is removed with it.
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString txtDir = dir.filePath(QStringLiteral("txt"));
    ASSERT_TRUE(soffice({QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                         txtDir, in},
                        profile, &err))
        << err.toStdString();
    // soffice names the output after the input with the new extension.
    QFile txt(txtDir + QStringLiteral("/bem.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly)) << err.toStdString();
    QString gelesen = QString::fromUtf8(txt.readAll());
    // A byte order mark and CR line ends would break the substring checks below.
    gelesen.remove(QChar(0xFEFF));
    gelesen.remove(QLatin1Char('\r'));
    // Every paragraph's text must appear in Writer's plain text; the empty paragraph matches
    // trivially.
    for (const Absatz& a : beispiel().absaetze)
        EXPECT_TRUE(gelesen.contains(a.text())) << a.text().toStdString() << " not in\n" << gelesen.toStdString();

    // LibreOffice writes the document as RTF of its own; its text and emphasis come back.
    const QString rtfDir = dir.filePath(QStringLiteral("rtf"));
    ASSERT_TRUE(soffice({QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), rtfDir, in}, profile, &err))
        << err.toStdString();
    QFile lo(rtfDir + QStringLiteral("/bem.rtf"));
    ASSERT_TRUE(lo.open(QIODevice::ReadOnly));
    const Dokument d = lesen(lo.readAll());
    const Dokument soll = beispiel();
    // Writer's own RTF may hold more paragraphs than the sample, so only the first ones are
    // compared.
    ASSERT_GE(d.absaetze.size(), soll.absaetze.size()) << d.text().toStdString();
    for (int i = 0; i < soll.absaetze.size(); ++i) {
        EXPECT_EQ(d.absaetze[i].text(), soll.absaetze[i].text());
        EXPECT_EQ(int(d.absaetze[i].ausrichtung), int(soll.absaetze[i].ausrichtung)) << "paragraph " << i;
    }
    // Writer may split runs differently, so each word's format is taken from the first run
    // containing it. If none does, a failure is recorded and a default format returned, and the
    // test continues.
    auto formatVon = [&](int absatz, const QString& wort) {
        for (const Lauf& l : d.absaetze[absatz].laeufe)
            if (l.text.contains(wort))
                return l.format;
        ADD_FAILURE() << wort.toStdString() << " not found";
        return Zeichenformat{};
    };
    EXPECT_TRUE(formatVon(0, QStringLiteral("März")).fett);
    EXPECT_TRUE(formatVon(0, QStringLiteral("März")).unterstrichen);
    EXPECT_EQ(formatVon(0, QStringLiteral("März")).farbe, (Farbe{0, 0, 255}));
    EXPECT_TRUE(formatVon(2, QStringLiteral("ausgefallen")).kursiv);
    EXPECT_TRUE(formatVon(2, QStringLiteral("ausgefallen")).fett);
    EXPECT_FALSE(formatVon(2, QStringLiteral("Gebläse")).fett);
    EXPECT_EQ(formatVon(2, QStringLiteral("Gebläse")).schrift, QStringLiteral("Courier New"));
    // 14.5 points is 29 half-points, so the fractional size must survive both Writer's reading and
    // its writing.
    EXPECT_EQ(formatVon(2, QStringLiteral("Kosten")).groessePt, 14.5);
}
