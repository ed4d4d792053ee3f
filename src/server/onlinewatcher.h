#pragma once
// Watches the drop folders of the configured online sources while the server runs. A new file
// is taken once it is complete: its size and time stamp have not changed for the source's
// Ruhezeit (or, when its time stamp was already that old when it was first seen — a file renamed
// into the folder — for a second look 100 ms later) and it ends with a line end (a file without
// one is taken after 30 s of quiet). A writer that writes under a hidden or ".tmp"/".part" name
// and renames the file into the folder when done is never read half. The folders are watched through the file system's change
// notices, with a scan every two seconds behind them for file systems that give none.
#include "server/online.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

namespace server {

class Storage;

class OnlineWatcher : public QObject {
    Q_OBJECT
public:
    // `neueDaten` is called after an import stored values (the server then sends its notices).
    OnlineWatcher(Storage& db, const QString& dataDir, std::function<void()> neueDaten, QObject* parent = nullptr);
    // Reads the sources, creates their folders and takes what waits there. Returns the number of
    // sources watched.
    int start();

private:
    struct Beobachtet {
        qint64 groesse = -1;
        QDateTime geaendert;
        QElapsedTimer ruhig; // since size or time stamp last changed
        bool schonRuhig = false; // its time stamp was older than the quiet time when first seen
    };
    void scan();
    void scanQuelle(const online::Quelle& q, qint64& naechsterBlick);
    bool fertig(const QString& pfad, const online::Quelle& q, qint64& naechsterBlick);

    Storage& m_db;
    QString m_dataDir;
    std::function<void()> m_neueDaten;
    std::vector<online::Quelle> m_quellen;
    QFileSystemWatcher m_watcher;
    QTimer m_regelmaessig; // the scan behind the change notices
    QTimer m_bald;         // the next look at a file that is not yet quiet
    std::map<QString, Beobachtet> m_dateien;
    std::map<QString, QElapsedTimer> m_gescheitert; // source folder → when its mapping last failed
};

} // namespace server
