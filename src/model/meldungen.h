#pragma once
// The message list behind the window "Meldungen" and its flush into TAROLOG_LOG.TXT.
// Logging never raises an error to its caller.
#include <QObject>
#include <QStringList>

class Meldungen : public QObject {
    Q_OBJECT
public:
    static Meldungen& instance();

    void info(const QString& text);   // "*Info* : {text}"
    void zeit(const QString& text);   // "dd.mm, hh:mm:ss > {text}"
    void fehler(const QString& text); // text as given; sets the error flag
    // Appends every line to TAROLOG_LOG.TXT in the program directory (CR LF, Windows-1252) and
    // clears the list. An empty list leaves the file untouched.
    void flush();

    const QStringList& lines() const { return m_lines; }
    bool errorFlag() const { return m_error; }
    void setErrorFlag(bool on) { m_error = on; }
    void clearErrorFlag() { m_error = false; }

    static constexpr int kFlushAbove = 200;

signals:
    void lineAdded(const QString& line);
    void cleared();

private:
    Meldungen() = default;
    void addChecked(const QString& line);
    QStringList m_lines;
    bool m_error = false;
};

inline void MeldungInfo(const QString& text) { Meldungen::instance().info(text); }
inline void MeldungZeit(const QString& text) { Meldungen::instance().zeit(text); }
inline void MeldungFehler(const QString& text) { Meldungen::instance().fehler(text); }
