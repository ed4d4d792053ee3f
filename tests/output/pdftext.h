/*
 * Runs the poppler command-line tools as child processes and turns their text output into plain
 * structs a test can inspect. read() splits the pdftotext -bbox output at each page tag, records
 * that page's size and then every word inside it, converting points to millimetres with kMmPerPt
 * and numbering pages from 1 in the order they appear. pageSizes() and fonts() parse the reports
 * of pdfinfo and pdffonts in the same way. Each helper starts its own process and waits at most 60
 * seconds. available() and unreadable() let a test skip, or explain an empty result.
 */
#pragma once
// Reads back what a PDF shows: words with their boxes in millimetres (pdftotext -bbox) and the
// fonts it embeds (pdffonts). Both tools come with poppler-utils.
#include <QProcess>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cmath>
#include <string>
#include <vector>

namespace pdftext {

constexpr double kMmPerPt = 25.4 / 72.0;

struct Word {
    QString text;
    int page = 0;       // 1-based
    double xMin, yMin, xMax, yMax; // mm from the top left corner of the page
};

struct Page {
    double widthMm = 0;
    double heightMm = 0;
};

struct Document {
    std::vector<Page> pages;
    std::vector<Word> words;
    // Set only once pdftotext has run and exited with code 0; an ok document may still have no
    // pages or no words.
    bool ok = false;

    // Returns the first word in output order whose text equals the argument exactly; page 0
    // searches every page. The pointer points into words and stays valid only while the Document
    // lives and words is not changed.
    const Word* find(const QString& text, int page = 0) const
    {
        for (const Word& w : words)
            if (w.text == text && (page == 0 || w.page == page))
                return &w;
        return nullptr;
    }
    // Word texts in output order, for one page or, with page 0, for all pages; the list is empty
    // when nothing matches.
    QStringList texts(int page = 0) const
    {
        QStringList out;
        for (const Word& w : words)
            if (page == 0 || w.page == page)
                out << w.text;
        return out;
    }
};

// Undoes the XML entities in pdftotext's word text. &amp; is replaced last so that a literal
// "&lt;" in the PDF, written as "&amp;lt;", comes back as "&lt;" and not as "<".
inline QString unescape(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

inline bool available()
{
    // Looks only for pdftotext on PATH; pdfinfo and pdffonts are not checked here.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Why read() gave no document, for the failure message of a test.
inline std::string unreadable(const QString& pdf)
{
    if (!available())
        return "pdftotext (poppler-utils) is not installed";
    if (!QFileInfo::exists(pdf))
        return "no PDF was written: " + pdf.toStdString();
    return "pdftotext cannot read " + pdf.toStdString();
}

inline Document read(const QString& pdf)
{
    Document doc;
    QProcess p;
    // The output file "-" makes pdftotext write to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // A tool that cannot start, runs longer than 60 s or exits with an error leaves the document
    // empty and ok false.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return doc;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Word coordinates may carry a minus sign but page sizes may not. The text group stops at '<',
    // which pdftotext writes as an entity inside words.
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    int pos = 0;
    // Splitting at "<page " leaves the document head in chunk 0, which the loop skips. Each later
    // chunk holds exactly one page and its words, so a word is never given to the wrong page.
    const QStringList chunks = out.split(QStringLiteral("<page "));
    for (int i = 1; i < chunks.size(); ++i) {
        // The split dropped the prefix; it is added back so that pageRe can match the tag.
        const QString chunk = QStringLiteral("<page ") + chunks[i];
        const auto pm = pageRe.match(chunk);
        // A chunk without a width and height is not counted as a page, and its words are dropped.
        if (!pm.hasMatch())
            continue;
        doc.pages.push_back({pm.captured(1).toDouble() * kMmPerPt, pm.captured(2).toDouble() * kMmPerPt});
        auto it = wordRe.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            // The page number is the count of pages recorded so far, which makes it 1-based.
            doc.words.push_back({unescape(m.captured(5)), int(doc.pages.size()), m.captured(1).toDouble() * kMmPerPt,
                                 m.captured(2).toDouble() * kMmPerPt, m.captured(3).toDouble() * kMmPerPt,
                                 m.captured(4).toDouble() * kMmPerPt});
        }
        ++pos;
    }
    doc.ok = true;
    return doc;
}

// Page sizes in points as pdfinfo reports them (width, height per page); empty when pdfinfo is
// missing or cannot read the file.
struct PageSizePt {
    double width = 0;
    double height = 0;
};
inline std::vector<PageSizePt> pageSizes(const QString& pdf)
{
    std::vector<PageSizePt> out;
    QProcess p;
    // -f 1 -l 100000 makes pdfinfo print a size line for every page and not only for the first.
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("100000"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return out;
    // Each per-page line reads like "Page    1 size: 595.28 x 841.89 pts"; the multiline option
    // lets ^ anchor at the start of every line.
    static const QRegularExpression re(QStringLiteral("^Page +\\d+ size: *([0-9.]+) x ([0-9.]+) pts"),
                                       QRegularExpression::MultilineOption);
    auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// True when every page is an A4 sheet, landscape or portrait as asked.
inline bool allA4(const std::vector<PageSizePt>& pages, bool landscape)
{
    // An empty list, which pageSizes() returns on failure, never counts as A4.
    if (pages.empty())
        return false;
    // A4 is 595.28 × 841.89 pt. With a tolerance of 1 pt, a Letter page of 612 × 792 pt fails.
    const double w = landscape ? 841.89 : 595.28;
    const double h = landscape ? 595.28 : 841.89;
    for (const PageSizePt& s : pages)
        if (std::abs(s.width - w) > 1.0 || std::abs(s.height - h) > 1.0)
            return false;
    return true;
}

// Base font names the PDF uses, without the subset prefix ("ABCDEF+").
inline QStringList fonts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList names;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The first two lines of the pdffonts output are the column heading and its rule of dashes.
    for (int i = 2; i < lines.size(); ++i) {
        // The first space-separated field is the font name. Blank lines, such as the one after the
        // final newline, give an empty name and are skipped.
        QString name = lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (name.isEmpty())
            continue;
        // Keeps what follows the first '+', so "ABCDEF+Arial" becomes "Arial"; a name without '+'
        // is kept as it is.
        const int plus = name.indexOf(QLatin1Char('+'));
        if (plus >= 0)
            name = name.mid(plus + 1);
        names << name;
    }
    return names;
}

} // namespace pdftext
