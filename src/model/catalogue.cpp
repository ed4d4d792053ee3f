/*
 * Formats parameter values for the day view and builds the parameter catalogue from the bytes of
 * XNAM32.VMR and the lines of XGRUP.VMR. readXnamData decodes each record and skips the invisible
 * indices. It places every other index at the next position and in its group, and turns its
 * formula text into a working slot with values looked up in the limits ini file. readXgrupData
 * then maps group numbers to display names and calls buildOrders, which needs m_highestGroup and
 * m_members from the XNAM pass, just as padNamesAndUnits needs its unit width. Lookups outside the
 * loaded tables return a shared empty definition or list, or 0.
 */
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/dayrecord.h"
#include "model/inifile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <stdexcept>

// ---------------------------------------------------------------- value display

namespace {

// Plain digits and decimal exponent of |v| rounded to `sig` significant digits: v ≈ 0.d1d2… × 10^exp.
void roundSignificant(double v, int sig, QString& digits, int& exp)
{
    // With 'e' format and sig-1 decimals the mantissa carries exactly sig digits; e.g. 1234.567
    // with sig 4 gives "1.235e+03", so digits "1235" and exp 3 + 1 = 4, because d.ddd × 10^3
    // equals 0.dddd × 10^4.
    const QString e = QString::number(std::fabs(v), 'e', sig - 1); // d.ddde±xx
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    exp = e.mid(ePos + 1).toInt() + 1;
}

// Drops the minus sign when every digit is zero, so a small negative value rounded away shows as
// "0,00" rather than "-0,00"; the comma and the sign are not digits and do not count.
QString stripNegativeZero(QString s)
{
    if (s.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (QChar c : s)
            if (c.isDigit() && c != QLatin1Char('0'))
                allZero = false;
        if (allZero)
            s.remove(0, 1);
    }
    return s;
}

} // namespace

// Chooses one of three layouts by comparing the rounded exponent exp (value ≈ 0.d… × 10^exp) with
// precision p and decimals dec: scientific when the integer part has more than p digits, plain
// fixed point when exp + dec < p, otherwise the p significant digits padded with zeros to dec
// places.
QString formatValue(double value, int precision, int decimals)
{
    // Missing and non-finite values both give an empty string, so the cell stays blank.
    if (isMissing(value))
        return QString();
    if (!std::isfinite(value))
        return QString();
    // A catalogue without precision would hide every digit; show the value in full instead.
    const int p = (precision <= 0 || precision > 14) ? 14 : precision;
    const int dec = std::clamp(decimals, 0, 18);
    // Zero shows as "0" followed by dec zeros, e.g. "0,00" for dec 2, without passing through the
    // rounding below.
    if (value == 0.0)
        return dec > 0 ? QStringLiteral("0,") + QString(dec, QLatin1Char('0')) : QStringLiteral("0");

    QString digits;
    int exp = 0;
    roundSignificant(value, p, digits, exp);
    // The sign is kept apart because the digits come from the absolute value.
    const bool negative = value < 0;

    // Example: 1234567 with precision 4 gives digits "1235" and exp 7 > 4, so "1,235E6"; trailing
    // zeros are dropped first, so 1200000 shows as "1,2E6".
    if (exp > p) {
        // More integer digits than the precision allows: scientific notation.
        while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        QString s = digits.left(1);
        if (digits.size() > 1)
            s += QLatin1Char(',') + digits.mid(1);
        s += QLatin1Char('E') + QString::number(exp - 1);
        return negative ? QLatin1Char('-') + s : s;
    }

    // Example: 3.14159 with precision 6 and 2 decimals gives exp 1, and 1 + 2 < 6, so Qt rounds to
    // "3.14" and the point becomes a comma: "3,14".
    if (exp + dec < p) {
        // The decimal places, not the precision, decide where to round.
        QString s = QString::number(value, 'f', dec);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return stripNegativeZero(s);
    }

    // Round to p significant digits, then pad with zeros to the decimal places.
    QString intPart;
    QString fracPart;
    // Example: 0.001234 with precision 2 and 5 decimals gives digits "12" and exp -2, so the
    // fraction is "00" + "12" padded to "00120": "0,00120". 12.3456 with precision 3 and 4
    // decimals gives digits "123" and exp 2, so integer "12" and fraction "3" padded to "3000".
    if (exp <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-exp, QLatin1Char('0')) + digits;
    } else {
        // Here exp ≤ p and digits has exactly p characters, so left(exp) never runs short.
        intPart = digits.left(exp);
        fracPart = digits.mid(exp);
    }
    fracPart = fracPart.left(dec);
    // Since exp + dec ≥ p in this branch, the fraction never has more than dec characters; it is
    // only padded with zeros up to dec.
    if (fracPart.size() < dec)
        fracPart += QString(dec - fracPart.size(), QLatin1Char('0'));
    QString s = (negative ? QStringLiteral("-") : QString()) + intPart;
    if (dec > 0)
        s += QLatin1Char(',') + fracPart;
    return stripNegativeZero(s);
}

// ---------------------------------------------------------------- catalogue

namespace {

// Shared empty definition, returned by reference for any out-of-range lookup so the caller always
// gets a live object.
const ParameterDef& emptyDef()
{
    static const ParameterDef d;
    return d;
}

// Shared empty member list for group numbers outside 0 … kMaxGroups.
const QList<int>& emptyList()
{
    static const QList<int> l;
    return l;
}

// Errors the load does not expect (tables overrun, bad group lines). They end the load like an
// exception caught at its edge and logged as "Fehler ! Init_Names_und_Groups".
struct UnexpectedLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name length below 1 falls back to 30 characters; larger values are capped at kNameSlot (40).
int effectiveMaxName(int maxName)
{
    if (maxName < 1)
        return 30;
    return std::min(maxName, ParameterCatalogue::kNameSlot);
}

} // namespace

ParameterCatalogue::ParameterCatalogue() { clear(); }

// Units are reset to a single space and the unit width to 1, the same starting point readXnamData
// uses.
void ParameterCatalogue::clear()
{
    m_position.fill(0);
    m_groupOf.fill(0);
    for (ParameterDef& d : m_defs) {
        d = ParameterDef();
        d.unit = QStringLiteral(" ");
    }
    for (QList<int>& m : m_members)
        m.clear();
    m_groupLine.fill(0);
    m_groupLines.clear();
    m_visibleCount = m_positionCount = m_highestGroup = m_groupLineCount = 0;
    m_invisible0 = m_invisible181 = m_group0Count = m_recordsRead = 0;
    m_unitWidth = 1;
    m_groupNameWidth = 0;
    m_groupOrder.clear();
    m_displayOrder.clear();
}

// Position 0 and anything past positionCount give the shared empty definition; m_defs[0] is never
// filled.
const ParameterDef& ParameterCatalogue::atPosition(int position) const
{
    if (position < 1 || position > m_positionCount)
        return emptyDef();
    return m_defs[position];
}

// Display positions are 1-based; the list holds parameter indices in the order buildOrders gave
// them.
int ParameterCatalogue::indexAtDisplay(int displayPosition) const
{
    if (displayPosition < 1 || displayPosition > m_displayOrder.size())
        return 0;
    return m_displayOrder[displayPosition - 1];
}

int ParameterCatalogue::groupAtCombo(int k) const
{
    if (k < 1 || k > m_groupOrder.size())
        return 0;
    return m_groupOrder[k - 1];
}

// Group 0 is accepted here, so its members stay reachable although buildOrders leaves them out of
// both orders.
const QList<int>& ParameterCatalogue::members(int group) const
{
    if (group < 0 || group > kMaxGroups)
        return emptyList();
    return m_members[group];
}

bool ParameterCatalogue::hasGroupLine(int group) const
{
    return group >= 1 && group <= kMaxGroups && m_groupLine[group] != 0;
}

// m_groupLine holds a 1-based line number into m_groupLines; the size check covers a number that
// no longer fits the list.
QString ParameterCatalogue::groupName(int group) const
{
    if (!hasGroupLine(group))
        return QString();
    const int line = m_groupLine[group];
    return line <= m_groupLines.size() ? m_groupLines[line - 1] : QString();
}

// An unknown index gets the empty definition, whose precision 0 makes formatValue show up to 14
// significant digits and whose decimals 0 give no fraction.
QString ParameterCatalogue::displayValue(int index, double value) const
{
    const ParameterDef& d = byIndex(index);
    return formatValue(value, d.precision, d.decimals);
}

// An unopenable file and a failed read both report XnamMissing, with different messages, and leave
// the catalogue as it was.
ParameterCatalogue::LoadResult ParameterCatalogue::readXnam(const QString& path, const IniFile* limits, int maxName)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LoadResult r;
        r.status = CatalogueStatus::XnamMissing;
        r.messages << QStringLiteral("Kann die Datei XNAM32.VMR  nicht finden !");
        return r;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        LoadResult r;
        r.status = CatalogueStatus::XnamMissing;
        r.messages << QStringLiteral("Fehler beim Öffnen von XNAM32.VMR");
        return r;
    }
    return readXnamData(data, limits, maxName);
}

namespace {

// Looked up once or twice per record: plain key buffers, no text conversions.
std::optional<QString> limitsKey(const IniFile* limits, const char* section, const char* prefix, int index)
{
    // Without an ini file every key counts as absent.
    if (!limits)
        return std::nullopt;
    // The key is the prefix plus the decimal index, e.g. "Par_" and 12 give "Par_12"; to_chars
    // stops one byte before the buffer end to leave room for the terminator.
    char key[32];
    const size_t len = std::strlen(prefix);
    std::memcpy(key, prefix, len);
    const auto end = std::to_chars(key + len, key + sizeof key - 1, index).ptr;
    *end = '\0';
    return limits->find(section, key);
}

} // namespace

ParameterCatalogue::FormulaSlot ParameterCatalogue::formulaSlot(const QString& fileText, int index,
                                                                const IniFile* limits)
{
    FormulaSlot s;
    const QString text = fileText.toUpper();
    if (text.size() < 2)
        return s;
    // OldFormat returns at once without a slot; readXnamData stops the load on it.
    if (text.contains(QLatin1Char('#'))) {
        s.kind = FormulaSlot::OldFormat;
        return s;
    }
    QString result = text;
    const char* section = nullptr;
    QString standard = QStringLiteral("0");
    // Only the first character picks the section; a text starting with any other letter gets no
    // parameter at all.
    switch (text.at(0).unicode()) {
    case 'D': section = "Differenzberechnung"; break;
    case 'S': section = "Summenberechnung"; break;
    case 'V':
        section = "Vergleichsberechnung";
        standard = QStringLiteral("-999,0|0,5:1/0"); // a comparison always gets its parameters
        break;
    default: break;
    }
    // Example: "d00012-w00013" for index 7 becomes "D00012-W00013"; with Par_7 = "2" in
    // Differenzberechnung the slot is "$FD00012-W00013*2$", with Par_7 = "0" it is
    // "$FD00012-W00013$".
    if (section) {
        // An empty value is as unreadable as a missing key: "*" with nothing behind it would
        // make the formula fail every day.
        QString v = limitsKey(limits, section, "Par_", index).value_or(QString()).trimmed();
        if (v.isEmpty())
            v = standard;
        if (v != QLatin1String("0"))
            result += QLatin1Char('*') + v;
    }
    s.kind = FormulaSlot::Formula;
    // The cut to 50 comes after the parameter is appended, so a long formula can lose part of its
    // parameter.
    s.slot = QStringLiteral("$F") + result.left(50) + QStringLiteral("$");
    return s;
}

ParameterCatalogue::LoadResult ParameterCatalogue::readXnamData(const QByteArray& data, const IniFile* limits,
                                                                int maxName)
{
    LoadResult r;
    // A wrong size is rejected before anything is reset, so the previous catalogue stays intact.
    if (data.size() % xnam::kRecordSize != 0) {
        r.status = CatalogueStatus::XnamWrongSize;
        r.messages << QStringLiteral("Veraltetes Format von  XNAM32.VMR  !");
        return r;
    }

    // Reset: every index absent, every group empty.
    m_position.fill(0);
    m_groupOf.fill(0);
    for (QList<int>& m : m_members)
        m.clear();
    for (ParameterDef& d : m_defs)
        d.unit = QStringLiteral(" ");
    m_highestGroup = 0;
    m_unitWidth = 1;
    m_invisible0 = m_invisible181 = m_group0Count = m_positionCount = m_visibleCount = 0;
    // At most kMaxRecords (249) records are read and later ones are ignored, which also keeps
    // every position within the uint8_t tables.
    m_recordsRead = static_cast<int>(std::min<qsizetype>(data.size() / xnam::kRecordSize, kMaxRecords));
    m_displayOrder.clear();

    const int nameLen = effectiveMaxName(maxName);
    int processed = 0;
    // Every record looked at counts as processed, and visibleCount is what remains after the
    // invisible ones and group 0; e.g. indices 5 (group 2), 0, 182 and 7 (group 0) give 4 − 1 − 1
    // − 1 = 1.
    auto finishCounts = [&] {
        m_visibleCount = processed - m_invisible0 - m_invisible181 - m_group0Count;
    };

    try {
        for (int i = 0; i < m_recordsRead; ++i) {
            ++processed;
            std::optional<ParameterDef> rec = xnam::decodeRecord(data, qsizetype(i) * xnam::kRecordSize);
            if (!rec)
                throw UnexpectedLoadError("short record");
            const int index = rec->index;
            // Index 0 and indices 181 … 189 are counted but get no position, group or definition.
            if (index == 0) {
                ++m_invisible0;
                continue;
            }
            if (index >= 181 && index <= 189) {
                ++m_invisible181;
                continue;
            }
            // An index above 253 or a group above 50 gives no status but an unexpected error,
            // caught below.
            if (index > kMaxIndex)
                throw UnexpectedLoadError("index above 253");
            if (rec->group > kMaxGroups)
                throw UnexpectedLoadError("group above 50");

            const int p = m_positionCount + 1;
            ParameterDef def = std::move(*rec);
            // The formula slot and the alias flag are worked out before the OldFormat and
            // duplicate checks; on either stop the record is not stored.
            const FormulaSlot slot = formulaSlot(def.formula, index, limits);
            def.formula = slot.slot;

            const std::optional<QString> alias = limitsKey(limits, "Textausgabe", "Alias_", index);
            def.hasAlias = alias && !alias->isEmpty();

            // The record that stops the load is taken back from processed so it does not count as
            // visible; records before it stay registered.
            if (slot.kind == FormulaSlot::OldFormat) {
                --processed;
                finishCounts();
                r.status = CatalogueStatus::OldFormulaFormat;
                r.messages << QStringLiteral("Veraltetes Formelformat in XNAM32.VMR");
                return r;
            }

            if (m_position[index] != 0) {
                --processed;
                finishCounts();
                r.status = CatalogueStatus::DuplicateIndex;
                r.messages << QStringLiteral("Fehlerhafte Daten in XNAM32.VMR") << QStringLiteral("Index ist doppelt vorhanden.");
                return r;
            }
            // More than 50 members in one group also ends the load as an unexpected error.
            if (m_members[def.group].size() >= kMaxMembers)
                throw UnexpectedLoadError("group with more than 50 members");

            m_position[index] = static_cast<uint8_t>(p);
            m_groupOf[index] = static_cast<uint8_t>(def.group);
            m_members[def.group].append(index);
            m_highestGroup = std::max<int>(m_highestGroup, def.group);
            if (def.group == 0)
                ++m_group0Count;
            // unitWidth grows to the longest unit as read and is used later by padNamesAndUnits.
            m_unitWidth = std::max<int>(m_unitWidth, static_cast<int>(def.unit.size()));
            if (def.name.size() > nameLen)
                def.name.truncate(nameLen);
            m_defs[p] = std::move(def);
            m_positionCount = p;
        }
    } catch (const std::exception&) {
        // Any exception, a short record included, leaves status unset and flags unexpectedError,
        // so the caller shows the generic load error.
        --processed;
        finishCounts();
        r.unexpectedError = true;
        return r;
    }
    finishCounts();
    r.status = CatalogueStatus::Loaded;
    return r;
}

// Needs unitWidth from a finished readXnamData; names are cut before padding, so each ends up with
// exactly nameLen characters.
void ParameterCatalogue::padNamesAndUnits(int maxName)
{
    const int nameLen = effectiveMaxName(maxName);
    for (int p = 1; p <= m_positionCount; ++p) {
        ParameterDef& d = m_defs[p];
        d.name = d.name.left(nameLen).leftJustified(nameLen, QLatin1Char(' '));
        d.unit = d.unit.leftJustified(m_unitWidth, QLatin1Char(' '));
    }
}

// Only the open is checked; whatever is read goes straight to readXgrupData.
ParameterCatalogue::LoadResult ParameterCatalogue::readXgrup(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LoadResult r;
        r.status = CatalogueStatus::XgrupNotOpenable;
        r.messages << QStringLiteral("Fehler beim Öffnen von XGRUP.VMR");
        return r;
    }
    return readXgrupData(f.readAll());
}

ParameterCatalogue::LoadResult ParameterCatalogue::readXgrupData(const QByteArray& data)
{
    LoadResult r;
    // Group tables are reset first, so an unexpected error leaves only the lines parsed before it.
    m_groupLine.fill(0);
    m_groupLines.clear();
    m_groupLineCount = 0;
    m_groupNameWidth = 0;
    m_groupOrder.clear();

    // CR LF and a lone CR both become LF; a final line break would leave an empty last element,
    // which is dropped.
    QByteArray text = data;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    try {
        for (const QByteArray& raw : lines) {
            // Each line is cut to 40 bytes before it is decoded from Windows-1252.
            const QString line = cp1252::decode(raw.left(40));
            if (line.trimmed().isEmpty())
                continue; // a blank line names no group
            // The limit counts stored names only, so blank lines and Jahresbericht lines do not
            // use it up.
            if (m_groupLines.size() >= kMaxGroupLines)
                throw UnexpectedLoadError("more than 50 group lines");
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            if (comma < 0)
                throw UnexpectedLoadError("group line without number");
            bool ok = false;
            // The number is the trimmed text before the first comma and the name everything after
            // it, untrimmed; " 7 ,Name" gives group 7 and "Name".
            const int n = line.left(comma).trimmed().toInt(&ok);
            if (!ok || n < 1 || n > kMaxGroups)
                throw UnexpectedLoadError("group number not 1 … 50");
            const QString name = line.mid(comma + 1);
            // The width is taken from untrimmed names, Jahresbericht lines included.
            m_groupNameWidth = std::max<int>(m_groupNameWidth, static_cast<int>(name.size()));
            // A Jahresbericht line removes any earlier line for that group and stores no name; for
            // a repeated number the later line wins and the earlier name stays in the list without
            // reference.
            if (name.trimmed().compare(QLatin1String("Jahresbericht"), Qt::CaseInsensitive) == 0) {
                m_groupLine[n] = 0;
                continue;
            }
            m_groupLines.append(name);
            m_groupLine[n] = static_cast<int>(m_groupLines.size());
        }
    } catch (const std::exception&) {
        r.unexpectedError = true;
        return r;
    }

    // Example: if the widest name has 12 characters, every name is padded to 12; if it has 30, all
    // are cut to 20 and padded to 20.
    m_groupLineCount = static_cast<int>(m_groupLines.size());
    const int width = std::min(m_groupNameWidth, 20);
    for (QString& name : m_groupLines)
        name = name.left(20).leftJustified(width, QLatin1Char(' '));
    buildOrders();
    r.status = CatalogueStatus::Loaded;
    return r;
}

// Walks groups 1 … highestGroup, so it must follow readXnamData. The combo gets only groups with a
// name line, while the day list takes the members of every group in number order, named or not.
// Group 0 members appear in neither, in line with visibleCount.
void ParameterCatalogue::buildOrders()
{
    m_groupOrder.clear();
    m_displayOrder.clear();
    for (int n = 1; n <= m_highestGroup && n <= kMaxGroups; ++n) {
        if (m_groupLine[n] != 0)
            m_groupOrder.append(n);
        m_displayOrder.append(m_members[n]);
    }
}
