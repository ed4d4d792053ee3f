/*
 * Reads RTF bytes into a Dokument of paragraphs made of formatted runs, and writes such a Dokument
 * back as RTF. Bytes that are not RTF become one paragraph per line. Otherwise Leser scans the
 * bytes once, keeping a stack of group states that is copied on '{' and dropped on '}', and sends
 * each character to the text, the font table, the colour table or nowhere, depending on the
 * current destination. Font and colour tables are collected as they appear, so that \f and \cf
 * later in the text can look them up. schreiben builds its own tables from the runs it uses, then
 * writes each paragraph with explicit formatting per run.
 */
#include "model/rtf.h"
#include "model/cp1252.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

namespace rtf {

// Run texts are joined with no separator.
QString Absatz::text() const
{
    QString t;
    for (const Lauf& l : laeufe)
        t += l.text;
    return t;
}

// Paragraphs are joined by '\n', with none after the last.
QString Dokument::text() const
{
    QStringList lines;
    for (const Absatz& a : absaetze)
        lines.append(a.text());
    return lines.join(QLatin1Char('\n'));
}

bool istRtf(const QByteArray& bytes)
{
    // Leading ASCII blanks and line breaks are skipped; fewer than five remaining bytes cannot
    // equal the marker.
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

namespace {

// A nesting deeper than any editor writes is only a malformed or hostile file; its inner groups
// share the state of the deepest kept one.
constexpr int kMaxDepth = 200;

// Where characters of the current group go.
enum class Ziel { Text, Ueberspringen, Schrifttabelle, Farbtabelle };

struct Zustand {
    Zeichenformat format;
    int schriftNr = -1;
    Ziel ziel = Ziel::Text;
    int uc = 1;
};

// Destinations whose content is not document text.
const QSet<QByteArray>& fremdeZiele()
{
    // A word in this set switches its group to skipping only when it is the first token of the
    // group (see wortAnwenden). The set is built once, on first use.
    static const QSet<QByteArray> s{
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "footnote", "fldinst", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator",
        "pgdsctbl", "revtbl", "filetbl", "pntext", "pntxta", "pntxtb", "listtext", "pn", "bkmkstart",
        "bkmkend", "annotation", "atnid", "atnauthor", "nonshppict", "shp", "shpinst", "sp", "objdata",
        "template", "title", "author", "operator", "comment", "keywords", "subject", "doccomm",
        "mmathPr", "wgrffmtfilter", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "userprops", "tc", "xe"};
    return s;
}

class Leser {
public:
    explicit Leser(const QByteArray& b) : m_b(b) {}

    Dokument lesen()
    {
        m_stack.reserve(16);
        // This bottom state is never popped, because a '}' at depth 0 is ignored; z() stays valid
        // even with stray closing braces.
        m_stack.push_back(Zustand{});
        m_stack.back().ziel = Ziel::Text;
        while (m_pos < m_b.size()) {
            const char c = m_b[m_pos];
            if (c == '{') {
                ++m_pos;
                ++m_tiefe;
                // Past kMaxDepth no state is pushed, and the matching '}' pops none, so depth and
                // stack stay in step. Example: at m_tiefe 200 a '{' pushes nothing; its '}' pops
                // nothing and goes back to 199.
                if (m_tiefe < kMaxDepth)
                    m_stack.push_back(m_stack.back());
                // Only the token right after '{' sees this flag set; it decides whether \* or a
                // destination word turns the group into skipping.
                m_gruppeNeu = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                if (m_tiefe > 0) {
                    // Runs while the closing group's state is still on top, so a font entry that
                    // lacks its ';' is still stored.
                    gruppeEnde();
                    if (m_tiefe < kMaxDepth)
                        m_stack.pop_back();
                    --m_tiefe;
                }
                m_gruppeNeu = false;
                continue;
            }
            if (c == '\\') {
                steuerung();
                m_gruppeNeu = false;
                continue;
            }
            ++m_pos;
            m_gruppeNeu = false;
            // Raw line breaks and NULs are not text in RTF; paragraphs come only from control
            // words.
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            // Any other byte is read as Windows-1252.
            zeichen(cp1252::decodeChar(static_cast<unsigned char>(c)));
        }
        // Whatever follows the last paragraph mark becomes a final paragraph.
        absatzEnde(false);
        // Text after the last \par that is empty is no paragraph of its own.
        if (m_doc.absaetze.size() > 1 && m_doc.absaetze.back().laeufe.isEmpty())
            m_doc.absaetze.removeLast();
        // Empty RTF still yields one paragraph.
        if (m_doc.absaetze.isEmpty())
            m_doc.absaetze.append(Absatz{});
        return m_doc;
    }

private:
    Zustand& z() { return m_stack.back(); }

    void gruppeEnde()
    {
        if (z().ziel == Ziel::Schrifttabelle && !m_fontName.isEmpty()) {
            schriftMerken();
        }
    }

    // Example: "Arial;" is stored as "Arial". An entry with no \f number yet, or with an empty
    // name, is dropped; the name buffer is cleared either way.
    void schriftMerken()
    {
        QString name = m_fontName.trimmed();
        if (name.endsWith(QLatin1Char(';')))
            name.chop(1);
        if (m_fontNr >= 0 && !name.isEmpty())
            m_fonts.insert(m_fontNr, name.trimmed());
        m_fontName.clear();
    }

    void zeichen(QChar ch)
    {
        Zustand& s = z();
        // The skip count is spent whatever the destination, and it lives outside the group state,
        // so a '}' does not reset it.
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        switch (s.ziel) {
        case Ziel::Ueberspringen:
            return;
        case Ziel::Schrifttabelle:
            if (ch == QLatin1Char(';'))
                schriftMerken();
            else
                m_fontName += ch;
            return;
        case Ziel::Farbtabelle:
            if (ch == QLatin1Char(';')) {
                // Each ';' closes one entry; an entry with no \red, \green or \blue is stored as
                // nullopt, like the leading auto entry. Positions in m_farben are the \cf numbers.
                m_farben.append(m_farbeGesetzt ? std::optional<Farbe>(m_farbe) : std::nullopt);
                m_farbe = Farbe{};
                m_farbeGesetzt = false;
            }
            return;
        case Ziel::Text:
            break;
        }
        // A copy, so substituting the font name never changes the group's state.
        Zeichenformat f = s.format;
        // The default font is no choice of the writer; it stays "default" in the document.
        if (s.schriftNr >= 0 && s.schriftNr != m_deff)
            f.schrift = m_fonts.value(s.schriftNr);
        QList<Lauf>& laeufe = m_absatz.laeufe;
        // Neighbouring characters with an equal format share one run; any format change starts a
        // new run.
        if (!laeufe.isEmpty() && laeufe.back().format == f)
            laeufe.back().text += ch;
        else
            laeufe.append(Lauf{QString(ch), f});
    }

    void absatzEnde(bool par)
    {
        // The next paragraph inherits alignment, indents and the list mark, because RTF paragraph
        // properties carry on until \pard; only its runs start empty.
        m_doc.absaetze.append(m_absatz);
        Absatz neu;
        neu.ausrichtung = m_absatz.ausrichtung;
        neu.ersteZeile = m_absatz.ersteZeile;
        neu.links = m_absatz.links;
        neu.rechts = m_absatz.rechts;
        neu.aufzaehlung = m_absatz.aufzaehlung;
        m_absatz = neu;
        (void)par;
    }

    void steuerung()
    {
        ++m_pos; // the backslash
        if (m_pos >= m_b.size())
            return;
        const char c = m_b[m_pos];
        // A control symbol: backslash plus one non-letter, which is consumed here.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            switch (c) {
            // Escaped braces and backslash are literal text.
            case '\\': case '{': case '}':
                zeichen(QLatin1Char(c));
                break;
            case '~':
                zeichen(QChar(0x00A0));
                break;
            case '_':
                zeichen(QChar(0x2011));
                break;
            case '\'': {
                // Two hex digits give one Windows-1252 byte. Invalid hex is consumed but adds
                // nothing; an escape cut off at the end of the bytes ends reading.
                if (m_pos + 2 <= m_b.size()) {
                    bool ok = false;
                    const int v = m_b.mid(m_pos, 2).toInt(&ok, 16);
                    m_pos += 2;
                    if (ok)
                        zeichen(cp1252::decodeChar(static_cast<unsigned char>(v)));
                } else {
                    m_pos = m_b.size();
                }
                break;
            }
            case '*':
                // "{\*\dest …}": a destination a reader may ignore; none of them is text.
                if (m_gruppeNeu)
                    z().ziel = Ziel::Ueberspringen;
                break;
            // A backslash before a raw line break acts as \par.
            case '\r': case '\n':
                if (z().ziel == Ziel::Text)
                    absatzEnde(true);
                break;
            default:
                break; // \- \: \| and the like
            }
            return;
        }
        const qsizetype start = m_pos;
        // Letters of the control word, at most 32; letters beyond that are read as text by the
        // main loop.
        while (m_pos < m_b.size() && std::isalpha(static_cast<unsigned char>(m_b[m_pos])) && m_pos - start < 32)
            ++m_pos;
        const QByteArray wort = m_b.mid(start, m_pos - start);
        bool hatZahl = false;
        bool negativ = false;
        long long zahl = 0;
        // '-' is a sign only when a digit follows; otherwise it stays for the main loop as text.
        if (m_pos < m_b.size() && m_b[m_pos] == '-' && m_pos + 1 < m_b.size()
            && std::isdigit(static_cast<unsigned char>(m_b[m_pos + 1]))) {
            negativ = true;
            ++m_pos;
        }
        int ziffern = 0;
        while (m_pos < m_b.size() && std::isdigit(static_cast<unsigned char>(m_b[m_pos]))) {
            // Only the first 10 digits count, so the long long cannot overflow; further digits are
            // consumed and ignored. Example: \fs99999999999 gives 9999999999, which the clamp
            // below reduces to 2147483647.
            if (ziffern < 10)
                zahl = zahl * 10 + (m_b[m_pos] - '0');
            ++ziffern;
            hatZahl = true;
            ++m_pos;
        }
        if (negativ)
            zahl = -zahl;
        if (m_pos < m_b.size() && m_b[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the control word
        wortAnwenden(wort, hatZahl, static_cast<int>(std::clamp<long long>(zahl, -2147483647LL, 2147483647LL)));
    }

    void wortAnwenden(const QByteArray& w, bool hatZahl, int n)
    {
        Zustand& s = z();
        // A toggle word without a number, or with a non-zero one, turns on; \b0 turns bold off.
        const bool an = !hatZahl || n != 0;
        if (w == "bin") {
            // Raw bytes follow; they are never text.
            const qsizetype len = hatZahl && n > 0 ? n : 0;
            // A missing or negative length skips nothing; a length past the end stops at the end.
            m_pos = std::min<qsizetype>(m_b.size(), m_pos + len);
            return;
        }
        // Example: "{\header …}" skips its whole group, while \header in the middle of a group
        // changes nothing.
        if (m_gruppeNeu && fremdeZiele().contains(w)) {
            // The list number text itself is skipped, but it marks the paragraph being read as a
            // list item.
            if (w == "pntext" || w == "pn" || w == "listtext")
                m_absatz.aufzaehlung = true;
            s.ziel = Ziel::Ueberspringen;
            return;
        }
        if (w == "fonttbl") {
            s.ziel = Ziel::Schrifttabelle;
            return;
        }
        if (w == "colortbl") {
            s.ziel = Ziel::Farbtabelle;
            // A second colour table replaces the first.
            m_farben.clear();
            return;
        }
        // Inside the font table only \f with a number matters: it stores a pending name under the
        // previous number and starts entry n. Words such as \fnil or \fcharset are ignored.
        if (s.ziel == Ziel::Schrifttabelle) {
            if (w == "f" && hatZahl) {
                if (!m_fontName.trimmed().isEmpty())
                    schriftMerken();
                m_fontNr = n;
                m_fontName.clear();
            }
            return;
        }
        if (s.ziel == Ziel::Farbtabelle) {
            // Components clamp to 0 … 255; a word without a number counts as 0.
            const int v = std::clamp(n, 0, 255);
            if (w == "red") { m_farbe.r = v; m_farbeGesetzt = true; }
            else if (w == "green") { m_farbe.g = v; m_farbeGesetzt = true; }
            else if (w == "blue") { m_farbe.b = v; m_farbeGesetzt = true; }
            return;
        }
        if (s.ziel == Ziel::Ueberspringen)
            return;
        // Runs in this font keep an empty font name (see zeichen).
        if (w == "deff" && hatZahl) {
            m_deff = n;
        } else if (w == "uc") {
            s.uc = std::clamp(n, 0, 10);
        } else if (w == "u" && hatZahl) {
            int code = n;
            if (code < 0)
                code += 65536;
            // The character itself never counts against the fallback of an earlier \u.
            m_ucSkip = 0;
            if (code >= 0 && code <= 0xFFFF)
                zeichen(QChar(char16_t(code)));
            // The next s.uc characters, the fallback for readers without Unicode, are dropped by
            // zeichen.
            m_ucSkip = s.uc;
        } else if (w == "par" || w == "sect" || w == "page") {
            absatzEnde(true);
        } else if (w == "line") {
            zeichen(QChar(QChar::LineSeparator));
        } else if (w == "tab") {
            zeichen(QLatin1Char('\t'));
        } else if (w == "cell" || w == "row") {
            // Table cells and rows become tabs, so a table flattens into tab-separated text.
            zeichen(QLatin1Char('\t'));
        } else if (w == "emdash") {
            zeichen(QChar(0x2014));
        } else if (w == "endash") {
            zeichen(QChar(0x2013));
        } else if (w == "bullet") {
            zeichen(QChar(0x2022));
        } else if (w == "lquote") {
            zeichen(QChar(0x2018));
        } else if (w == "rquote") {
            zeichen(QChar(0x2019));
        } else if (w == "ldblquote") {
            zeichen(QChar(0x201C));
        } else if (w == "rdblquote") {
            zeichen(QChar(0x201D));
        } else if (w == "pard") {
            // Paragraph properties live in m_absatz, not in the group state, so '}' never restores
            // them; only \pard resets them.
            m_absatz.ausrichtung = Ausrichtung::Links;
            m_absatz.ersteZeile = m_absatz.links = m_absatz.rechts = 0;
            m_absatz.aufzaehlung = false;
        } else if (w == "plain") {
            // Resets character format and font choice for the current group only.
            s.format = Zeichenformat{};
            s.schriftNr = -1;
        } else if (w == "b") {
            s.format.fett = an;
        } else if (w == "i") {
            s.format.kursiv = an;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth") {
            s.format.unterstrichen = an;
        } else if (w == "ulnone") {
            s.format.unterstrichen = false;
        } else if (w == "f" && hatZahl) {
            s.schriftNr = n;
        } else if (w == "fs" && hatZahl) {
            // \fs counts half points: \fs24 gives 12 pt; 0, negative or above 3276 gives 0, no
            // size.
            s.format.groessePt = (n > 0 && n <= 3276) ? n / 2.0 : 0;
        } else if (w == "cf" && hatZahl) {
            // Index 0 of the table is the "auto" entry written as a bare ";".
            if (n >= 0 && n < m_farben.size() && m_farben.at(n)) {
                // A number outside the table, or one naming the auto entry, clears the colour.
                s.format.hatFarbe = true;
                s.format.farbe = *m_farben.at(n);
            } else {
                s.format.hatFarbe = false;
            }
        } else if (w == "ql") {
            m_absatz.ausrichtung = Ausrichtung::Links;
        } else if (w == "qc") {
            m_absatz.ausrichtung = Ausrichtung::Zentriert;
        } else if (w == "qr") {
            m_absatz.ausrichtung = Ausrichtung::Rechts;
        } else if (w == "qj") {
            m_absatz.ausrichtung = Ausrichtung::Blocksatz;
        } else if (w == "fi" && hatZahl) {
            // Indents are in twips; the first line may be negative, left and right indents may
            // not.
            m_absatz.ersteZeile = std::clamp(n, -31680, 31680);
        } else if (w == "li" && hatZahl) {
            m_absatz.links = std::clamp(n, 0, 31680);
        } else if (w == "ri" && hatZahl) {
            m_absatz.rechts = std::clamp(n, 0, 31680);
        }
    }

    // A reference to the caller's bytes, so a Leser must not outlive them; lesen keeps both in one
    // scope.
    const QByteArray& m_b;
    qsizetype m_pos = 0;
    int m_tiefe = 0;
    bool m_gruppeNeu = false;
    int m_ucSkip = 0;
    std::vector<Zustand> m_stack;
    QHash<int, QString> m_fonts;
    // Number and name of the font table entry being collected.
    int m_fontNr = -1;
    int m_deff = 0;
    QString m_fontName;
    QList<std::optional<Farbe>> m_farben;
    Farbe m_farbe;
    bool m_farbeGesetzt = false;
    Absatz m_absatz;
    Dokument m_doc;
};

void textEscapen(QByteArray& out, const QString& text)
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            // A real '?' is printable ASCII and handled above, so a '?' here can only mean there
            // is no mapping.
            const char b = cp1252::encodeChar(ch);
            if (b != '?' && cp1252::decodeChar(static_cast<unsigned char>(b)) == ch) {
                out += "\\'";
                out += QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
            } else {
                out += "\\u";
                out += QByteArray::number(int(qint16(u)));
                out += '?';
            }
        }
    }
}

} // namespace

// Line breaks "\r\n" and "\r" become "\n"; empty lines become empty paragraphs, and a final line
// break adds none. Example: "a\r\nb\r\n" gives the paragraphs "a" and "b".
Dokument lesen(const QByteArray& bytes)
{
    if (!istRtf(bytes)) {
        // A plain text file opened in the editor: one paragraph per line.
        Dokument d;
        QString t = cp1252::decode(bytes);
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : t.split(QLatin1Char('\n'))) {
            Absatz a;
            if (!line.isEmpty())
                a.laeufe.append(Lauf{line, {}});
            d.absaetze.append(a);
        }
        if (d.absaetze.size() > 1 && d.absaetze.back().laeufe.isEmpty())
            d.absaetze.removeLast();
        return d;
    }
    Leser l(bytes);
    return l.lesen();
}

QByteArray schreiben(const Dokument& doc)
{
    // Font 0 is always Arial and stands for runs with no font name; with \deff0 the reader maps it
    // back to an empty name, so a run set explicitly in "Arial" reads back with none.
    QStringList fonts{QStringLiteral("Arial")};
    // Colours are numbered from 1 in \cf, because the table written below starts with the bare ";"
    // auto entry.
    QList<Farbe> farben;
    for (const Absatz& a : doc.absaetze)
        for (const Lauf& l : a.laeufe) {
            if (!l.format.schrift.isEmpty() && !fonts.contains(l.format.schrift))
                fonts.append(l.format.schrift);
            if (l.format.hatFarbe && !farben.contains(l.format.farbe))
                farben.append(l.format.farbe);
        }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        textEscapen(out, fonts.at(i));
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const Farbe& f : farben)
        out += "\\red" + QByteArray::number(f.r) + "\\green" + QByteArray::number(f.g) + "\\blue"
               + QByteArray::number(f.b) + ';';
    out += "}\r\n\\viewkind4\r\n";
    for (const Absatz& a : doc.absaetze) {
        // Every paragraph starts with \pard, so nothing carries over from the one before; only
        // properties that differ from the defaults are written.
        out += "\\pard";
        switch (a.ausrichtung) {
        case Ausrichtung::Links: break;
        case Ausrichtung::Zentriert: out += "\\qc"; break;
        case Ausrichtung::Rechts: out += "\\qr"; break;
        case Ausrichtung::Blocksatz: out += "\\qj"; break;
        }
        if (a.ersteZeile)
            out += "\\fi" + QByteArray::number(a.ersteZeile);
        if (a.links)
            out += "\\li" + QByteArray::number(a.links);
        if (a.rechts)
            out += "\\ri" + QByteArray::number(a.rechts);
        if (a.aufzaehlung)
            out += "{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\'B7}}";
        else
            out += ' ';
        for (const Lauf& l : a.laeufe) {
            // Each run is a group starting with \plain, so no formatting carries from one run to
            // the next.
            out += "{\\plain";
            const int fi = l.format.schrift.isEmpty() ? 0 : int(fonts.indexOf(l.format.schrift));
            out += "\\f" + QByteArray::number(fi);
            if (l.format.groessePt > 0 && std::isfinite(l.format.groessePt))
                out += "\\fs" + QByteArray::number(qRound(l.format.groessePt * 2));
            if (l.format.hatFarbe)
                out += "\\cf" + QByteArray::number(farben.indexOf(l.format.farbe) + 1);
            if (l.format.fett)
                out += "\\b";
            if (l.format.kursiv)
                out += "\\i";
            if (l.format.unterstrichen)
                out += "\\ul";
            out += ' ';
            textEscapen(out, l.text);
            out += '}';
        }
        // After the last \par the reader drops the empty trailing paragraph, so the number of
        // paragraphs survives a round trip; a document of one empty paragraph reads back as one.
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

} // namespace rtf
