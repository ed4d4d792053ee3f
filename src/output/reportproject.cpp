/*
 * Reads and writes report projects as Windows-1252 text: a [Projekt] section plus one [Text Name],
 * [Tabelle Name] or [Linie Name] section per object, each holding Key=Value lines. parse keeps the
 * current section as state and checks every value, stopping at the first bad line and reporting
 * its number. serialize writes the keys parse reads, choosing by object type which ones. load and
 * save only put a file around these two. fillPlaceholders and placeholderNames work on the {Name}
 * and {Name:N} syntax used in texts and columns, and defaultProject builds a page layout when no
 * project file exists yet.
 */
#include "output/reportproject.h"

#include "model/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

namespace {

// The index is the align value (0 left, 1 right, 2 centred), so alignName and parseAlign both
// depend on this order.
const char* const kAlignNames[] = {"links", "rechts", "zentriert"};

// Values outside 0..2 are written as "links", so serialize only ever emits a name parseAlign
// accepts.
QString alignName(int a) { return QString::fromLatin1(kAlignNames[(a >= 0 && a <= 2) ? a : 0]); }

// Trimmed and case-insensitive, returning the index: " Rechts " gives 1; any other word gives
// nullopt so parse can report the line.
std::optional<int> parseAlign(const QString& v)
{
    const QString t = v.trimmed().toLower();
    for (int i = 0; i < 3; ++i)
        if (t == QLatin1String(kAlignNames[i]))
            return i;
    return std::nullopt;
}

// Accepts ja/nein, 1/0 and true/false in any case; anything else is nullopt rather than false, so
// a typo fails the load instead of switching an option off.
std::optional<bool> parseBool(const QString& v)
{
    const QString t = v.trimmed().toLower();
    if (t == QLatin1String("ja") || t == QLatin1String("1") || t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("nein") || t == QLatin1String("0") || t == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// Surrounding blanks are ignored (" 12 " gives 12); an empty text or a decimal such as "1,5" gives
// nullopt.
std::optional<int> parseInt(const QString& v)
{
    bool ok = false;
    const int i = v.trimmed().toInt(&ok);
    return ok ? std::optional<int>(i) : std::nullopt;
}

// Needs exactly two comma-separated integers: "100, 50" gives (100, 50), while "100" or "1,2,3"
// give nullopt; negative numbers pass.
std::optional<QPair<int, int>> parsePair(const QString& v)
{
    const QStringList parts = v.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    const auto a = parseInt(parts[0]);
    const auto b = parseInt(parts[1]);
    if (!a || !b)
        return std::nullopt;
    return QPair<int, int>(*a, *b);
}

// Section keyword written by serialize; each one is a word parse recognises for that type.
const char* typeName(ProjectObject::Type t)
{
    switch (t) {
    case ProjectObject::Type::Table: return "Tabelle";
    case ProjectObject::Type::Line: return "Linie";
    default: return "Text";
    }
}

const char* pagesName(ProjectObject::Pages p)
{
    switch (p) {
    case ProjectObject::Pages::First: return "erste";
    case ProjectObject::Pages::Last: return "letzte";
    default: return "alle";
    }
}

// Names of the project are placed inside "[Typ Name]" and behind ":" in the program's calls.
bool validName(const QString& n)
{
    // Whitespace is excluded only for the first character, so inner blanks as in "Text 2" are
    // allowed.
    static const QRegularExpression re(QStringLiteral("^[^\\[\\]:{}|;=\\s][^\\[\\]:{}|;=]*$"));
    // The regex alone would let trailing blanks through; comparing with the trimmed text rejects
    // them and also rejects an empty name.
    return !n.trimmed().isEmpty() && n == n.trimmed() && re.match(n).hasMatch();
}

// Values may use a decimal comma or point; a text that is no finite number is returned unchanged.
// With decimals below 0 (no :N given) up to 15 significant digits are shown: "2.50" becomes "2,5".
QString formatNumber(const ReportValue& v, int decimals)
{
    QString t = v.text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return v.text;
    if (decimals < 0) {
        QString s = QString::number(d, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    QString s = QString::number(d, 'f', decimals);
    // Only a minus followed by nothing but zeros and the point is dropped: -0.001 with 2 decimals
    // gives "-0.00" and ends as "0,00", while -0.01 stays "-0,01".
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
        s = s.mid(1); // "-0,00" reads as an error on an official form
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

// Exposes validName so a name can be checked against the same rule parse applies.
bool isValidObjectName(const QString& name) { return validName(name); }

// Case-insensitive linear search; the returned pointer points into objects, so it is only good
// until that list changes.
ProjectObject* ReportProject::find(const QString& name)
{
    for (auto& o : objects)
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// Reuses the non-const search through const_cast; that search changes nothing.
const ProjectObject* ReportProject::find(const QString& name) const
{
    return const_cast<ReportProject*>(this)->find(name);
}

// Tries stem1, stem2 and so on and returns the first one find misses, compared case-insensitively:
// with "Text1" and "text2" present, "Text" gives "Text3".
QString ReportProject::freeName(const QString& stem) const
{
    for (int i = 1;; ++i) {
        const QString n = stem + QString::number(i);
        if (!find(n))
            return n;
    }
}

std::optional<ReportProject> ReportProject::parse(const QByteArray& data, QString* error)
{
    // Every error leaves *error as "Zeile N: reason" and returns nullopt, so no partly read
    // project reaches the caller.
    auto fail = [&](int line, const QString& why) -> std::optional<ReportProject> {
        if (error)
            *error = QStringLiteral("Zeile %1: %2").arg(line).arg(why);
        return std::nullopt;
    };
    ReportProject p;
    // Splitting on '\n' alone and chopping a trailing '\r' below lets files with CRLF and with LF
    // endings read the same.
    const QStringList lines = cp1252::decode(data).split(QLatin1Char('\n'));
    // Entries before any section fail; [Projekt] may also appear after objects, and its keys then
    // go to the project again.
    enum class Section { None, Project, Object } section = Section::None;
    // Points at the last appended object; it is set again after every append, so it never refers
    // to an element the list has moved.
    ProjectObject* obj = nullptr;
    bool sawProject = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int no = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // ';' starts a comment only as the first non-blank character; inside a value it is kept.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return fail(no, QStringLiteral("Abschnitt ohne \"]\""));
            // The brackets are cut off before trimming, so "[ Projekt ]" is also recognised.
            const QString head = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (head.compare(QLatin1String("Projekt"), Qt::CaseInsensitive) == 0) {
                section = Section::Project;
                sawProject = true;
                continue;
            }
            // Kind and name are split at the first blank: "[Tabelle T_Uebersicht]" gives kind
            // "Tabelle" and name "T_Uebersicht"; "[Text]" gives an empty name, which validName
            // rejects.
            const int sp = head.indexOf(QLatin1Char(' '));
            const QString kind = sp < 0 ? head : head.left(sp);
            const QString name = sp < 0 ? QString() : head.mid(sp + 1).trimmed();
            ProjectObject o;
            if (kind.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
                o.type = ProjectObject::Type::Text;
            else if (kind.compare(QLatin1String("Tabelle"), Qt::CaseInsensitive) == 0)
                o.type = ProjectObject::Type::Table;
            else if (kind.compare(QLatin1String("Linie"), Qt::CaseInsensitive) == 0)
                o.type = ProjectObject::Type::Line;
            else
                return fail(no, QStringLiteral("unbekannter Abschnitt \"%1\"").arg(head));
            if (!validName(name))
                return fail(no, QStringLiteral("ungültiger Objektname \"%1\"").arg(name));
            // find compares case-insensitively, so "Titel" and "TITEL" count as the same name.
            if (p.find(name))
                return fail(no, QStringLiteral("Objektname \"%1\" doppelt").arg(name));
            o.lines.clear();
            // The object is appended first and the pointer taken from the list afterwards, because
            // later keys must change the stored object, not the local o.
            p.objects.append(o);
            obj = &p.objects.last();
            obj->name = name;
            section = Section::Object;
            continue;
        }
        // The '=' is searched in the untrimmed line; none at all, or one in the first column,
        // fails. Keys are compared lower-cased, so "Breite" and "BREITE" are the same key.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(no, QStringLiteral("\"Schlüssel=Wert\" erwartet"));
        const QString key = line.left(eq).trimmed().toLower();
        // The raw value keeps its blanks for Zeile and Spalte; every other key uses the trimmed
        // tv.
        const QString value = line.mid(eq + 1);
        const QString tv = value.trimmed();
        // The message names the key as written in the file, not its lower-cased form.
        auto bad = [&]() { return fail(no, QStringLiteral("ungültiger Wert für %1").arg(line.left(eq).trimmed())); };
        if (section == Section::None)
            return fail(no, QStringLiteral("Eintrag vor dem ersten Abschnitt"));
        if (section == Section::Project) {
            if (key == QLatin1String("titel")) {
                p.title = tv;
            } else if (key == QLatin1String("breite") || key == QLatin1String("hoehe")) {
                const auto v = parseInt(tv);
                // Width and height must lie in 100..20000 (0.1 mm); "Breite=50" fails.
                if (!v || *v < 100 || *v > 20000)
                    return bad();
                (key == QLatin1String("breite") ? p.pageWidth : p.pageHeight) = *v;
            }
            // Keys of newer versions are passed over, so an older program still prints.
            continue;
        }
        // obj is set whenever section is Object, because that state is only entered right after an
        // append. Object keys not matched below are ignored, and each key is accepted for every
        // object type.
        ProjectObject& o = *obj;
        if (key == QLatin1String("position") || key == QLatin1String("groesse")) {
            const auto v = parsePair(tv);
            if (!v)
                return bad();
            if (key == QLatin1String("position")) {
                o.x = v->first;
                o.y = v->second;
            } else {
                // Only a line may have a negative size; for texts and tables a width or height
                // below 0 fails.
                if (o.type != ProjectObject::Type::Line && (v->first < 0 || v->second < 0))
                    return bad();
                o.width = v->first;
                o.height = v->second;
            }
        } else if (key == QLatin1String("schriftart")) {
            // An empty font face fails instead of falling back to the default "Arial".
            if (tv.isEmpty())
                return bad();
            o.face = tv;
        } else if (key == QLatin1String("schrifthoehe") || key == QLatin1String("zeilenhoehe") || key == QLatin1String("staerke")) {
            const auto v = parseInt(tv);
            // Font height, row height and pen width share the range 1..2000.
            if (!v || *v < 1 || *v > 2000)
                return bad();
            (key == QLatin1String("schrifthoehe") ? o.fontHeight : key == QLatin1String("zeilenhoehe") ? o.rowHeight : o.penWidth) = *v;
        } else if (key == QLatin1String("stil") || key == QLatin1String("kopfstil")) {
            const auto v = parseInt(tv);
            // 0..15 covers every combination of the four style bits 1, 2, 4 and 8.
            if (!v || *v < 0 || *v > 15)
                return bad();
            (key == QLatin1String("stil") ? o.style : o.headerStyle) = *v;
        } else if (key == QLatin1String("ausrichtung")) {
            const auto v = parseAlign(tv);
            if (!v)
                return bad();
            o.align = *v;
        } else if (key == QLatin1String("farbe")) {
            bool ok = false;
            // Base 0 also reads "0x" hexadecimal and leading-zero octal: "0x0000FF" gives 255;
            // serialize writes decimal, which reads back unchanged.
            const qlonglong v = tv.toLongLong(&ok, 0);
            if (!ok || v < 0 || v > 0xFFFFFF)
                return bad();
            o.color = quint32(v);
        } else if (key == QLatin1String("aktiv") || key == QLatin1String("rahmen") || key == QLatin1String("umbruch")) {
            const auto v = parseBool(tv);
            if (!v)
                return bad();
            (key == QLatin1String("aktiv") ? o.enabled : key == QLatin1String("rahmen") ? o.frame : o.wrap) = *v;
        } else if (key == QLatin1String("seiten")) {
            // Case-insensitive, so "Alle", "ERSTE" and "letzte" all work.
            const QString t = tv.toLower();
            if (t == QLatin1String("alle"))
                o.pages = ProjectObject::Pages::All;
            else if (t == QLatin1String("erste"))
                o.pages = ProjectObject::Pages::First;
            else if (t == QLatin1String("letzte"))
                o.pages = ProjectObject::Pages::Last;
            else
                return bad();
        } else if (key == QLatin1String("zeile")) {
            // Leading blanks of a text line are part of the layout.
            o.lines.append(value);
        } else if (key == QLatin1String("spalte")) {
            // Split without trimming, so titles and contents keep their blanks; exactly four parts
            // are needed, so neither title nor content can contain '|'.
            const QStringList parts = value.split(QLatin1Char('|'));
            if (parts.size() != 4)
                return fail(no, QStringLiteral("Spalte braucht \"Titel|Breite|Ausrichtung|Inhalt\""));
            ProjectColumn c;
            c.title = parts[0];
            const auto w = parseInt(parts[1]);
            const auto a = parseAlign(parts[2]);
            // Width must lie in 1..20000 and the alignment be one of the three names;
            // "Titel|0|links|{x}" fails.
            if (!w || *w < 1 || *w > 20000 || !a)
                return bad();
            c.width = *w;
            c.align = *a;
            c.content = parts[3];
            o.columns.append(c);
        }
    }
    // The reported line number is the count of split pieces, which is the last line of the file.
    if (!sawProject)
        return fail(lines.size(), QStringLiteral("Abschnitt [Projekt] fehlt"));
    return p;
}

QByteArray ReportProject::serialize() const
{
    QStringList out;
    // Starts with ';', so parse skips it on reading.
    out << QStringLiteral("; TAROLOG Berichtsprojekt. Masse in 0,1 mm ab der linken oberen Ecke des Druckbereichs.");
    out << QStringLiteral("[Projekt]") << QStringLiteral("Titel=") + title << QStringLiteral("Breite=%1").arg(pageWidth)
        << QStringLiteral("Hoehe=%1").arg(pageHeight);
    for (const ProjectObject& o : objects) {
        out << QString();
        // The name is written as stored; only names validName allows can be read back through
        // parse.
        out << QStringLiteral("[%1 %2]").arg(QString::fromLatin1(typeName(o.type)), o.name);
        out << QStringLiteral("Position=%1,%2").arg(o.x).arg(o.y);
        out << QStringLiteral("Groesse=%1,%2").arg(o.width).arg(o.height);
        out << QStringLiteral("Aktiv=%1").arg(o.enabled ? QStringLiteral("ja") : QStringLiteral("nein"));
        out << QStringLiteral("Seiten=%1").arg(QString::fromLatin1(pagesName(o.pages)));
        // Lines get only pen width and colour; their font, style and alignment keys are left out
        // and take the defaults on reading.
        if (o.type == ProjectObject::Type::Line) {
            out << QStringLiteral("Staerke=%1").arg(o.penWidth);
            out << QStringLiteral("Farbe=%1").arg(o.color);
            continue;
        }
        out << QStringLiteral("Schriftart=") + o.face;
        out << QStringLiteral("Schrifthoehe=%1").arg(o.fontHeight);
        out << QStringLiteral("Stil=%1").arg(o.style);
        out << QStringLiteral("Farbe=%1").arg(o.color);
        if (o.type == ProjectObject::Type::Text) {
            out << QStringLiteral("Ausrichtung=") + alignName(o.align);
            // Umbruch is written only when set, since it is off by default on reading.
            if (o.wrap)
                out << QStringLiteral("Umbruch=ja");
            for (const QString& l : o.lines)
                out << QStringLiteral("Zeile=") + l;
        } else {
            // Only the table branch writes Spalte lines, just as only the text branch writes Zeile
            // lines.
            out << QStringLiteral("Zeilenhoehe=%1").arg(o.rowHeight);
            out << QStringLiteral("Kopfstil=%1").arg(o.headerStyle);
            out << QStringLiteral("Rahmen=%1").arg(o.frame ? QStringLiteral("ja") : QStringLiteral("nein"));
            for (const ProjectColumn& c : o.columns)
                out << QStringLiteral("Spalte=%1|%2|%3|%4").arg(c.title).arg(c.width).arg(alignName(c.align), c.content);
        }
    }
    // Each line ends in CRLF, the last one included.
    return cp1252::encode(out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

std::optional<ReportProject> ReportProject::load(const QString& path, QString* error)
{
    QFile f(path);
    // A file that cannot be opened fails here with its native path; content that does not parse
    // fails with parse's line message.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Datei %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    return parse(f.readAll(), error);
}

bool ReportProject::save(const QString& path, QString* error) const
{
    QSaveFile f(path);
    // Open, write and commit failures all share one message naming the native path.
    if (!f.open(QIODevice::WriteOnly) || f.write(serialize()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// Copies the text character by character: "{{" and "}}" become single braces, a '{' without a
// later '}' copies the rest unchanged, and a lone '}' is copied as it is.
QString fillPlaceholders(const QString& text, const ReportValues& first, const ReportValues& second)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != QLatin1Char('{')) {
            out += c;
            continue;
        }
        // The first '}' after the '{' ends the name, so braces do not nest: "{a{b}" looks up
        // "a{b".
        const qsizetype end = text.indexOf(QLatin1Char('}'), i + 1);
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        QString name = text.mid(i + 1, end - i - 1);
        int decimals = -1;
        // The last ':' splits off the decimals: "{a:b:2}" looks up "a:b" with 2 decimals; a suffix
        // that is not an integer in 0..15, as in ":x" or ":20", stays part of the name.
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            const int d = name.mid(colon + 1).trimmed().toInt(&ok);
            if (ok && d >= 0 && d <= 15) {
                decimals = d;
                name = name.left(colon);
            }
        }
        const ReportValue* v = nullptr;
        if (auto a = first.constFind(name); a != first.constEnd())
            v = &*a;
        else if (auto b = second.constFind(name); b != second.constEnd())
            v = &*b;
        // A name found in neither map adds nothing. A numeric value goes through formatNumber, so
        // "{MinWert:2}" with "3.14159" gives "3,14"; non-numeric text is inserted as it is.
        if (v)
            out += v->numeric ? formatNumber(*v, decimals) : v->text;
        // Jumps to the closing brace; the loop's ++i then continues after it.
        i = end;
    }
    return out;
}

QStringList placeholderNames(const QString& text)
{
    QStringList names;
    // Names may not contain braces or colons, and an optional ":digits" suffix is not part of the
    // name; each name is listed once, in the order of its first appearance.
    static const QRegularExpression re(QStringLiteral("\\{([^{}:]+)(?::\\d+)?\\}"));
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (!names.contains(n))
            names << n;
    }
    return names;
}

namespace {

// Builds a text object in 0.1 mm; fields not passed keep the ProjectObject defaults.
ProjectObject textObject(const QString& name, int x, int y, int w, int h, int fontHeight, int style,
                         const QStringList& lines, int align = 0)
{
    ProjectObject o;
    o.type = ProjectObject::Type::Text;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.fontHeight = fontHeight;
    o.style = style;
    o.lines = lines;
    o.align = align;
    return o;
}

// Every table built here gets font height 35 and row height 50.
ProjectObject tableObject(const QString& name, int x, int y, int w, int h, const QList<ProjectColumn>& cols)
{
    ProjectObject o;
    o.type = ProjectObject::Type::Table;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.fontHeight = 35;
    o.rowHeight = 50;
    o.columns = cols;
    return o;
}

// Height 0 makes the box exactly as wide as the line; pen width and colour keep their defaults.
ProjectObject lineObject(const QString& name, int x, int y, int w)
{
    ProjectObject o;
    o.type = ProjectObject::Type::Line;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = 0;
    return o;
}

// Uses the default landscape page of 2840 x 1990; objects start at x 100 and span 2640, so 100
// stays free on the right as well.
ReportProject summenhaeufigkeit()
{
    ReportProject p;
    p.title = QStringLiteral("Summenhäufigkeit");
    p.objects << textObject(QStringLiteral("Titel"), 100, 50, 2640, 80, 70, 8, {QStringLiteral("Summenhäufigkeit {Zeitraum}")})
              << textObject(QStringLiteral("Klaerwerk"), 100, 140, 2640, 60, 45, 0, {QStringLiteral("{Betreiber_Klärwerk}")})
              << textObject(QStringLiteral("Vorgaben"), 100, 200, 2640, 60, 40, 0,
                            {QStringLiteral("Anzahl der Intervalle: {AnzStufen}    Obere Grenze: {PercentLimit} %")})
              << lineObject(QStringLiteral("Trennlinie"), 100, 280, 2640);
    // Column entries are {title, width, align, content}; the six widths add up to 2440 of the 2640
    // table width.
    p.objects << tableObject(QStringLiteral("T_Uebersicht"), 100, 320, 2640, 700,
                             {{QStringLiteral("Parameter"), 900, 0, QStringLiteral("{ParamName}")},
                              {QStringLiteral("Min."), 300, 1, QStringLiteral("{MinWert:2}")},
                              {QStringLiteral("Max."), 300, 1, QStringLiteral("{MaxWert:2}")},
                              {QStringLiteral("Mit."), 300, 1, QStringLiteral("{MitWert:2}")},
                              {QStringLiteral("Anz."), 240, 1, QStringLiteral("{Anzahl:0}")},
                              {QStringLiteral("{PercentLimit} % - Wert"), 400, 1, QStringLiteral("{Percentil:2}")}});
    // Starts at 1060, 40 below the end of the overview table at 320 + 700 = 1020, and ends at
    // 1940, inside the page height of 1990.
    p.objects << tableObject(QStringLiteral("T2"), 100, 1060, 2640, 880,
                             {{QStringLiteral("Parameter"), 900, 0, QStringLiteral("{ParamName}")},
                              {QStringLiteral("Stufe #"), 240, 1, QStringLiteral("{T2_Stufe:0}")},
                              {QStringLiteral("Grenzwert"), 340, 1, QStringLiteral("{T2_Grenzwert:1}")},
                              {QStringLiteral("Anzahl"), 300, 1, QStringLiteral("{T2_Anzahl:0}")},
                              {QStringLiteral("Summe"), 300, 1, QStringLiteral("{T2_Summe:1}")},
                              {QStringLiteral(" % "), 300, 1, QStringLiteral("{T2_Prozent:1}")}});
    return p;
}

ReportProject jahresueberblick()
{
    ReportProject p;
    p.title = QStringLiteral("Jahresüberblick");
    p.objects << textObject(QStringLiteral("Titel"), 100, 50, 2640, 80, 70, 8, {QStringLiteral("Jahresüberblick {Zeitraum}")})
              << textObject(QStringLiteral("Klaerwerk"), 100, 150, 2640, 60, 45, 8, {QStringLiteral("{Betreiber_Klärwerk}")})
              << textObject(QStringLiteral("Betreiber"), 100, 240, 1300, 300, 40, 0,
                            {QStringLiteral("{Betreiber_Gemeinde}"), QStringLiteral("{Betreiber_Strasse}"),
                             QStringLiteral("{Betreiber_PLZ} {Betreiber_Ort}"), QStringLiteral("Tel. {Betreiber_Tel}"),
                             QStringLiteral("Fax {Betreiber_Fax}")})
              << textObject(QStringLiteral("Anlage"), 1500, 240, 1240, 300, 40, 0,
                            {QStringLiteral("{Anlage_Einwohner_Aktuell}"), QStringLiteral("{Anlage_Einwohner_Vorjahr}"),
                             QStringLiteral("{Anlage_Abgabenummer}"), QStringLiteral("{Jahresschmutzwasser_Aktuell}")})
              << lineObject(QStringLiteral("Trennlinie"), 100, 580, 2640)
              << textObject(QStringLiteral("Parameternamen"), 100, 620, 2640, 60, 40, 0,
                            {QStringLiteral("Seiten des Jahresberichts: {Seitenzahl}")})
              << textObject(QStringLiteral("Monat"), 100, 700, 2640, 60, 40, 0, {QStringLiteral("Berichtsjahr {Zeitraum}")})
              // One row per column of the annual report with the stored year value.
              << tableObject(QStringLiteral("Jahreswerte"), 100, 780, 2640, 680,
                             {{QStringLiteral("Bezeichnung"), 1200, 0, QStringLiteral("{Bezeichnung}")},
                              {QStringLiteral("Einheit"), 400, 0, QStringLiteral("{Einheit}")},
                              {QStringLiteral("Statistik"), 400, 0, QStringLiteral("{Statistik}")},
                              {QStringLiteral("Jahreswert {Zeitraum}"), 640, 1, QStringLiteral("{Jahreswert}")}})
              << textObject(QStringLiteral("Unterschriften"), 100, 1500, 2640, 400, 40, 0,
                            {QStringLiteral("{Text1}"), QString(), QStringLiteral("{Text2}"), QString(),
                             QStringLiteral("{Text3}"), QString(), QStringLiteral("{Text4}")});
    // textObject has no wrap parameter, so wrap is set afterwards; find cannot miss, since the
    // object was appended just above.
    p.find(QStringLiteral("Unterschriften"))->wrap = true;
    return p;
}

ReportProject leistungsvergleich()
{
    ReportProject p;
    p.title = QStringLiteral("Leistungsvergleich");
    // 1900 x 2770 in 0.1 mm; with x 100 and width 1700, 100 stays free on either side.
    p.pageWidth = 1900; // portrait
    p.pageHeight = 2770;
    p.objects << textObject(QStringLiteral("Titel"), 100, 50, 1700, 80, 60, 8,
                            {QStringLiteral("Leistungsvergleich der Kläranlagen-Nachbarschaften")})
              << textObject(QStringLiteral("Klaerwerk"), 100, 150, 1700, 60, 45, 8, {QStringLiteral("{Betreiber_Kl}")})
              << textObject(QStringLiteral("Zeitraum"), 100, 220, 1700, 110, 40, 0,
                            {QStringLiteral("{Zeitraum}"), QStringLiteral("{N-Verbindungen}")})
              << lineObject(QStringLiteral("Trennlinie"), 100, 340, 1700);
    // The six column widths add up to exactly the 1700 of the table.
    p.objects << tableObject(QStringLiteral("Tabelle"), 100, 360, 1700, 2150,
                             {{QStringLiteral("Bezeichnung"), 760, 0, QStringLiteral("{Zulauf_1_Text}")},
                              {QStringLiteral("Einheit"), 240, 0, QStringLiteral("{Zulauf_1_Einheit}")},
                              {QStringLiteral("Grenzwert"), 230, 1, QStringLiteral("{Zulauf_1_Grenzwert}")},
                              {QStringLiteral("Messwert"), 230, 1, QStringLiteral("{Zulauf_1_Messwerte}")},
                              {QStringLiteral("Anz."), 120, 1, QStringLiteral("{Zulauf_3_Anzahl}")},
                              {QStringLiteral("Probe"), 120, 1, QStringLiteral("{Ablauf_1_Text}")}});
    p.objects << textObject(QStringLiteral("Stufen"), 100, 2530, 1700, 110, 45, 8,
                            {QStringLiteral("{SBNB-Text}"), QStringLiteral("{BSB-Umrechnung} {P-Umrechnung}")});
    return p;
}

} // namespace

// completeBaseName drops only the last suffix. Summenhäufigkeit and Leistungsvergleich must match
// the whole name, while any name starting with Jahresüberblick, such as "Jahresüberblick
// Nord.lst", gets the annual layout.
ReportProject defaultProject(const QString& fileName, const QStringList& variables, const QStringList& fields)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    if (base.compare(QStringLiteral("Summenhäufigkeit"), Qt::CaseInsensitive) == 0)
        return summenhaeufigkeit();
    if (base.startsWith(QStringLiteral("Jahresüberblick"), Qt::CaseInsensitive))
        return jahresueberblick();
    if (base.compare(QStringLiteral("Leistungsvergleich"), Qt::CaseInsensitive) == 0)
        return leistungsvergleich();

    ReportProject p;
    p.title = base;
    p.objects << textObject(QStringLiteral("Titel"), 100, 50, 2640, 80, 70, 8, {base});
    // Every variable as "Name: value", in as many columns side by side as the page needs; the
    // table of the fields takes the lower part of the page.
    QStringList usable;
    // Names with braces or a colon are left out, since a "{Name}" built from them would not read
    // back as that name.
    for (const QString& v : variables)
        if (!v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) && !v.contains(QLatin1Char(':')))
            usable << v;
    const bool withTable = !fields.isEmpty();
    const int lineHeight = 30;
    const int top = 160;
    // Without fields there is no table; with fields but no usable variables the table takes all of
    // 1990 - 160 - 50 = 1780; otherwise it gets 700.
    const int tableHeight = withTable ? (usable.isEmpty() ? 1990 - top - 50 : 700) : 0;
    const int available = 1990 - top - 50 - tableHeight;
    // With both a table and variables, 1080 remain, which gives 36 lines per column; at least 5
    // lines are used even when nothing remains.
    const int perColumn = std::max(5, available / lineHeight);
    // Rounds up: 40 variables with 36 per column give 2 columns, and no variables give 0.
    const int columns = int((usable.size() + perColumn - 1) / perColumn);
    // Divides by at least 2, so a single column takes half the width (1320), and three take 880
    // each.
    const int colWidth = columns > 0 ? 2640 / std::max(columns, 2) : 2640;
    int textBottom = top;
    for (int c = 0; c < columns; ++c) {
        QStringList lines;
        for (int i = c * perColumn; i < std::min<int>(usable.size(), (c + 1) * perColumn); ++i)
            lines << usable[i] + QStringLiteral(": {") + usable[i] + QLatin1Char('}');
        // Each column starts colWidth further right and is 20 narrower than its slot; its height
        // is one line height per line, and the font height equals the line height.
        p.objects << textObject(QStringLiteral("Variablen%1").arg(c + 1), 100 + c * colWidth, top, colWidth - 20,
                                int(lines.size()) * lineHeight, lineHeight, 0, lines);
        // Narrow columns must not run into their neighbours.
        p.objects.last().wrap = true;
        textBottom = std::max(textBottom, top + int(lines.size()) * lineHeight);
    }
    if (withTable) {
        QList<ProjectColumn> cols;
        // Equal widths of 2640 divided by the field count, but never below 100: 6 fields give 440
        // each, 30 fields 100 each.
        const int w = std::max(100, 2640 / int(fields.size()));
        for (const QString& f : fields)
            cols.append({f, w, 0, QStringLiteral("{") + f + QLatin1Char('}')});
        // With 40 variables the first column ends at 160 + 36 * 30 = 1240, so the table starts at
        // 1280 and is 1990 - 50 - 1280 = 660 high.
        const int tableTop = usable.isEmpty() ? top : textBottom + 40;
        p.objects << tableObject(QStringLiteral("Tabelle"), 100, tableTop, 2640, 1990 - 50 - tableTop, cols);
    }
    return p;
}
