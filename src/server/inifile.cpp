/*
 * Keeps a settings document as raw Windows-1252 bytes in SimpleIni, encoding every section, key
 * and value with cp1252 on the way in and decoding on the way out. load or loadFile replaces the
 * content, the accessors work on it, and save writes it back with CR LF line ends.
 */
#include "server/inifile.h"
#include "model/cp1252.h"

#include <QFile>
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace server {

struct IniFile::Impl {
    // Not UTF-8, no repeated keys, no multi-line values.
    CSimpleIniA ini{false, false, false};
};

IniFile::IniFile() : d(std::make_unique<Impl>())
{
    d->ini.SetUnicode(false);
    d->ini.SetSpaces(false); // "Key=Value", as Windows programs write them
}
IniFile::~IniFile() = default;

bool IniFile::load(const QByteArray& content)
{
    d->ini.Reset();
    // Reset first, so a load never merges with earlier content; SimpleIni reports failures as
    // negative codes.
    return d->ini.LoadData(content.constData(), static_cast<size_t>(content.size())) >= 0;
}

bool IniFile::loadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return load(f.readAll());
}

QString IniFile::get(const QString& section, const QString& key, const QString& fallback) const
{
    // The nullptr default tells a missing key apart from one with an empty value.
    const char* v = d->ini.GetValue(cp1252::encode(section).constData(), cp1252::encode(key).constData(), nullptr);
    return v ? cp1252::decode(QByteArray(v)) : fallback;
}

bool IniFile::has(const QString& section, const QString& key) const
{
    return d->ini.GetValue(cp1252::encode(section).constData(), cp1252::encode(key).constData(), nullptr) != nullptr;
}

void IniFile::set(const QString& section, const QString& key, const QString& value)
{
    d->ini.SetValue(cp1252::encode(section).constData(), cp1252::encode(key).constData(),
                    cp1252::encode(value).constData());
}

void IniFile::deleteSection(const QString& section) { d->ini.Delete(cp1252::encode(section).constData(), nullptr); }

QStringList IniFile::keys(const QString& section) const
{
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllKeys(cp1252::encode(section).constData(), names);
    // Sorting by LoadOrder returns the keys in the order they were read or added, not in the map's
    // order.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& n : names)
        out << cp1252::decode(QByteArray(n.pItem));
    return out;
}

QByteArray IniFile::save() const
{
    std::string out;
    d->ini.Save(out);
    QByteArray b = QByteArray::fromStdString(out);
    // Ends are made plain "\n" first, so an existing "\r\n" does not become "\r\r\n".
    b.replace("\r\n", "\n");
    b.replace("\n", "\r\n");
    return b;
}

} // namespace server
