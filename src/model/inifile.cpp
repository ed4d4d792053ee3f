#include "model/inifile.h"
#include "model/cp1252.h"
#include "model/numtext.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <QSaveFile>
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace inidetail {

// Windows compares section and key names without case for umlauts too ("Ändern_Timeout").
struct FoldTable {
    unsigned char t[256];
    constexpr FoldTable() : t()
    {
        for (int c = 0; c < 256; ++c) {
            int f = c;
            if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
                f = c + 32;
            else if (c == 0x8A || c == 0x8C || c == 0x8E)
                f = c + 16;
            else if (c == 0x9F)
                f = 0xFF;
            t[c] = static_cast<unsigned char>(f);
        }
    }
};
inline constexpr FoldTable kFold;

inline unsigned char foldCp1252(unsigned char c) { return kFold.t[c]; }

struct Cp1252NoCase {
    bool operator()(const char* l, const char* r) const
    {
        for (; *l && *r; ++l, ++r) {
            const int cmp = int(foldCp1252(static_cast<unsigned char>(*l))) - int(foldCp1252(static_cast<unsigned char>(*r)));
            if (cmp != 0)
                return cmp < 0;
        }
        return *r != 0;
    }
};

using Ini = CSimpleIniTempl<char, Cp1252NoCase, SI_ConvertA<char>>;

} // namespace inidetail

using inidetail::Ini;

struct IniFile::Impl {
    // Non-Unicode mode keeps the bytes as they are (Windows-1252); multi-key mode lets a
    // duplicated key read its first value, as the Windows profile functions do.
    Ini ini{false, true, false};
};

namespace {

QByteArray enc(const QString& s) { return cp1252::encode(s); }

// As the Windows profile functions read it: blanks around the value and one pair of enclosing
// quotes removed.
QString cleanValue(const char* v)
{
    QString s = cp1252::decode(v, static_cast<qsizetype>(std::strlen(v))).trimmed();
    if (s.size() >= 2 && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')) && s.back() == s.front())
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

IniFile::IniFile(const QString& path) : d(std::make_unique<Impl>()), m_path(path)
{
    reload();
}

IniFile::~IniFile() = default;

bool IniFile::fileExists() const { return QFile::exists(m_path); }

void IniFile::reload()
{
    // An object for bytes held elsewhere has no path; Qt would warn about opening "".
    QFile f(m_path);
    loadData(!m_path.isEmpty() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    noteDiskState();
}

void IniFile::noteDiskState()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo fi(m_path);
    m_diskSize = fi.exists() ? fi.size() : -1;
    m_diskTimeMs = fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : -1;
}

bool IniFile::reloadIfChangedOnDisk()
{
    if (m_path.isEmpty() || !m_autoSave)
        return false;
    const QFileInfo fi(m_path);
    const qint64 size = fi.exists() ? fi.size() : -1;
    const qint64 time = fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : -1;
    if (size == m_diskSize && time == m_diskTimeMs)
        return false;
    reload();
    return true;
}

void IniFile::loadData(const QByteArray& content)
{
    d->ini.Reset();
    d->ini.SetSpaces(false);
    QByteArray data = content;
    // An embedded NUL would end the parse early; treat it as a line break so later sections survive.
    data.replace('\0', '\n');
    // A section line without its "]" ends at the end of its line, as Windows reads it; the
    // parser would otherwise take the following lines up to the next "]" for the section's name
    // and lose their keys when the file is written back. A lone CR ends a line for the parser
    // too. A UTF-8 byte order mark is dropped at the start of a line: the parser drops it where
    // it starts the data, which any line may do once the file is written back.
    data.replace("\r\n", "\n");
    data.replace('\r', '\n');
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& line : lines) {
        // Also after leading blanks: the parser trims them, so a key would start with the mark
        // and, written back at the start of its line, lose it.
        for (;;) {
            qsizetype lead = 0;
            while (lead < line.size() && std::strchr(" \t\v\f", line.at(lead)) && line.at(lead) != '\0')
                ++lead;
            if (!line.mid(lead).startsWith("\xEF\xBB\xBF"))
                break;
            line.remove(lead, 3);
        }
        if (line.trimmed().startsWith('[') && !line.contains(']'))
            line += ']';
    }
    data = lines.join("\r\n");
    d->ini.LoadData(data.constData(), static_cast<size_t>(data.size()));
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return d->ini.GetValue(enc(section).constData(), enc(key).constData(), nullptr) != nullptr;
}

bool IniFile::hasSection(const QString& section) const
{
    return d->ini.GetSection(enc(section).constData()) != nullptr;
}

QStringList IniFile::sections() const
{
    Ini::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(Ini::Entry::LoadOrder());
    QStringList out;
    for (const auto& n : names)
        out.append(cp1252::decode(QByteArray(n.pItem)));
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    Ini::TNamesDepend names;
    d->ini.GetAllKeys(enc(section).constData(), names);
    names.sort(Ini::Entry::LoadOrder());
    QStringList out;
    for (const auto& n : names)
        out.append(cp1252::decode(QByteArray(n.pItem)));
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const char* v = d->ini.GetValue(enc(section).constData(), enc(key).constData(), nullptr);
    if (!v)
        return def;
    return cleanValue(v);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    return numtext::parseInteger(readString(section, key)).value_or(def);
}

std::optional<bool> IniFile::parseBool(const QString& text)
{
    // The files are edited by hand and by older programs that wrote "Ja"/"Nein" for the same
    // switches: each spelling must mean the same everywhere.
    const QString s = text.trimmed();
    for (const char* yes : {"true", "ja", "yes"})
        if (s.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"false", "nein", "no"})
        if (s.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    const auto v = numtext::parseInteger(s);
    if (!v)
        return std::nullopt;
    return *v != 0;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return parseBool(readString(section, key)).value_or(def);
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    return readNumber(section, key).value_or(def);
}

std::optional<QString> IniFile::find(const char* section, const char* key) const
{
    const char* v = d->ini.GetValue(section, key, nullptr);
    if (!v)
        return std::nullopt;
    return cleanValue(v);
}

QHash<QString, QString> IniFile::sectionValues(const QString& section) const
{
    QHash<QString, QString> out;
    const Ini::TKeyVal* kv = d->ini.GetSection(enc(section).constData());
    if (!kv)
        return out;
    // Equal keys sit side by side in file order; the first one counts.
    for (const auto& [key, value] : *kv)
    {
        const QString k = cp1252::decode(QByteArray(key.pItem)).toLower();
        if (!out.contains(k))
            out.insert(k, cleanValue(value));
    }
    return out;
}

std::optional<double> IniFile::readNumber(const QString& section, const QString& key) const
{
    if (!hasKey(section, key))
        return std::nullopt;
    return numtext::parseDecimal(readString(section, key));
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A line break inside a value would split it into a junk line and lose the rest.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An existing key keeps the spelling it has in the file.
    QByteArray sec = enc(section);
    QByteArray k = enc(key);
    if (const Ini::TKeyVal* kv = d->ini.GetSection(sec.constData())) {
        const auto it = kv->find(Ini::Entry(k.constData()));
        if (it != kv->end())
            k = QByteArray(it->first.pItem);
    }
    d->ini.SetValue(sec.constData(), k.constData(), enc(v).constData(), nullptr, true);
    changed();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    writeString(section, key, numtext::formatDecimal(value));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    d->ini.Delete(enc(section).constData(), enc(key).constData(), false);
    changed();
}

void IniFile::deleteSection(const QString& section)
{
    d->ini.Delete(enc(section).constData(), nullptr, false);
    changed();
}

void IniFile::changed()
{
    if (m_autoSave)
        save();
}

QByteArray IniFile::serialize() const
{
    std::string out;
    d->ini.Save(out, false);
    QByteArray bytes = QByteArray::fromStdString(out);
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return bytes;
}

bool IniFile::save()
{
    QSaveFile f(m_path);
    const QByteArray bytes = serialize();
    m_saveFailed = !(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit());
    noteDiskState();
    return !m_saveFailed;
}
