#pragma once
// Settings files as the workstation reads them: Windows-1252, sections and keys without case.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace server {

class IniFile {
public:
    IniFile();
    ~IniFile();
    bool load(const QByteArray& content);
    bool loadFile(const QString& path);
    QString get(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool has(const QString& section, const QString& key) const;
    void set(const QString& section, const QString& key, const QString& value);
    void deleteSection(const QString& section);
    QStringList keys(const QString& section) const;
    QByteArray save() const; // "\r\n" line ends, as Windows programs write them

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace server
