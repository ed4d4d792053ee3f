#pragma once
// Sectioned key/value settings files as the plant's tools write them: Windows-1252 on disk,
// CR LF line ends, section and key names compared without regard to case. Every read supplies a
// default, a missing file reads like an empty one, and a value that does not convert gives the
// default. Writes reach the disk at once (unless auto-save is switched off), so a file is never
// left with half of a dialog's changes in memory only.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return m_path; }
    // Re-reads the file (after it was fetched or edited outside this object).
    void reload();
    // Re-reads the file when it changed on disk since this object last read or wrote it, unless
    // writes are being held back (auto-save off). True when it was re-read.
    bool reloadIfChangedOnDisk();
    // Replaces the content by `data`, the bytes of a settings file held elsewhere (a database);
    // nothing is written. Use with an empty path and auto-save off, and serialize() to get the
    // bytes back.
    void loadData(const QByteArray& data);
    bool fileExists() const;

    bool hasKey(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // The value as written, blanks around it removed; `def` when the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Whole number (decimal, "$hex" or "0xhex"); `def` when missing, empty or not a number.
    int readInteger(const QString& section, const QString& key, int def) const;
    // "1"/"0" as written by this program, also "true"/"false", "Ja"/"Nein" and "yes"/"no" (any
    // case); any other whole number ≠ 0 is true.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // The same reading of one text; nullopt when it is none of these.
    static std::optional<bool> parseBool(const QString& text);
    // Decimal with comma or point; `def` when missing, empty or not a number.
    double readFloat(const QString& section, const QString& key, double def) const;
    // Every key of a section (names in lower case) with its value, for many lookups in a row.
    QHash<QString, QString> sectionValues(const QString& section) const;
    // Lookup with plain ASCII names and no conversion of the names, for loops over many keys.
    std::optional<QString> find(const char* section, const char* key) const;
    // nullopt when the key is missing or not a number.
    std::optional<double> readNumber(const QString& section, const QString& key) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    void deleteKey(const QString& section, const QString& key);
    // Removes the section with all its keys.
    void deleteSection(const QString& section);

    void setAutoSave(bool on) { m_autoSave = on; }
    bool autoSave() const { return m_autoSave; }
    // Writes the file (Windows-1252, CR LF). False when it could not be written.
    bool save();
    // The whole file as it would be saved.
    QByteArray serialize() const;
    bool lastSaveFailed() const { return m_saveFailed; }

private:
    void changed();
    struct Impl;
    std::unique_ptr<Impl> d;
    void noteDiskState();
    QString m_path;
    qint64 m_diskSize = -1;
    qint64 m_diskTimeMs = -1;
    bool m_autoSave = true;
    bool m_saveFailed = false;
};

// Several writes that reach the disk as one save when the batch ends (if the file saves on
// every write otherwise).
class IniBatch {
public:
    explicit IniBatch(IniFile& file) : m_file(file), m_previous(file.autoSave()) { file.setAutoSave(false); }
    ~IniBatch()
    {
        m_file.setAutoSave(m_previous);
        if (m_previous)
            m_file.save();
    }
    IniBatch(const IniBatch&) = delete;
    IniBatch& operator=(const IniBatch&) = delete;

private:
    IniFile& m_file;
    bool m_previous;
};
