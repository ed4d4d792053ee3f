#include "server/onlinewatcher.h"
#include "server/onlineimport.h"
#include "server/serverlog.h"
#include "server/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

namespace server {

namespace {

constexpr int kScanMs = 2000;
// The second look at a file whose time stamp is already older than the quiet time.
constexpr qint64 kZweiterBlickMs = 100;
// A file that does not end with a line end is taken after this long without a change.
constexpr qint64 kOhneZeilenendeMs = 30000;
// A source whose mapping cannot be used is tried again after this long, not at every scan.
constexpr qint64 kNeuerVersuchMs = 60000;

bool endetMitZeilenende(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0 || !f.seek(f.size() - 1))
        return false;
    char c = 0;
    return f.getChar(&c) && c == '\n';
}

} // namespace

OnlineWatcher::OnlineWatcher(Storage& db, const QString& dataDir, std::function<void()> neueDaten, QObject* parent)
    : QObject(parent), m_db(db), m_dataDir(dataDir), m_neueDaten(std::move(neueDaten))
{
    m_regelmaessig.setInterval(kScanMs);
    m_bald.setSingleShot(true);
    connect(&m_regelmaessig, &QTimer::timeout, this, &OnlineWatcher::scan);
    connect(&m_bald, &QTimer::timeout, this, &OnlineWatcher::scan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_bald.start(0); });
}

int OnlineWatcher::start()
{
    QStringList fehler;
    m_quellen = online::ladeQuellen(m_dataDir, &fehler);
    for (const QString& f : fehler)
        log::line(QStringLiteral("Online-Datenerfassung: %1").arg(f));
    for (const online::Quelle& q : m_quellen) {
        if (!QDir().mkpath(q.ordner)) {
            log::line(QStringLiteral("Online Anlage%1 %2: Ordner %3 kann nicht angelegt werden.").arg(q.plant).arg(q.name, q.ordner));
            continue;
        }
        m_watcher.addPath(q.ordner);
        log::line(QStringLiteral("Online Anlage%1 %2: Ordner %3 wird beobachtet.").arg(q.plant).arg(q.name, q.ordner));
    }
    if (!m_quellen.empty()) {
        m_regelmaessig.start();
        m_bald.start(0);
    }
    return static_cast<int>(m_quellen.size());
}

bool OnlineWatcher::fertig(const QString& pfad, const online::Quelle& q, qint64& naechsterBlick)
{
    const QFileInfo fi(pfad);
    Beobachtet& b = m_dateien[pfad];
    if (b.groesse != fi.size() || b.geaendert != fi.lastModified() || !b.ruhig.isValid()) {
        b.groesse = fi.size();
        b.geaendert = fi.lastModified();
        b.ruhig.start();
        // A file renamed into the folder keeps the time it was written: when that is longer ago
        // than the quiet time, one more look shortly after is enough to see it does not grow.
        const qint64 alt = fi.lastModified().msecsTo(QDateTime::currentDateTime());
        b.schonRuhig = alt >= q.ruhezeitMs;
        naechsterBlick = std::min<qint64>(naechsterBlick, b.schonRuhig ? kZweiterBlickMs : q.ruhezeitMs);
        return false;
    }
    const qint64 ruhig = b.ruhig.elapsed();
    const qint64 noetig = b.schonRuhig ? kZweiterBlickMs : q.ruhezeitMs;
    if (ruhig < noetig) {
        naechsterBlick = std::min<qint64>(naechsterBlick, noetig - ruhig);
        return false;
    }
    return b.groesse > 0 && (endetMitZeilenende(pfad) || ruhig >= kOhneZeilenendeMs);
}

void OnlineWatcher::scanQuelle(const online::Quelle& q, qint64& naechsterBlick)
{
    const auto gescheitert = m_gescheitert.find(q.ordner);
    if (gescheitert != m_gescheitert.end() && gescheitert->second.elapsed() < kNeuerVersuchMs)
        return;
    QStringList bereit;
    for (const QString& pfad : online::wartendeDateien(q))
        if (fertig(pfad, q, naechsterBlick))
            bereit << pfad;
    if (bereit.isEmpty())
        return;
    const ChangeSource who{q.name, QStringLiteral("Server"), QString()};
    try {
        const online::Ergebnis e = online::importiereDateien(m_db, q, bereit, who);
        m_gescheitert.erase(q.ordner);
        QStringList namen;
        for (const QString& p : bereit)
            namen << QFileInfo(p).fileName();
        online::protokolliere(m_dataDir, q, namen.join(QStringLiteral(", ")), e);
        if (e.tage > 0 && m_neueDaten)
            m_neueDaten();
    } catch (const online::Fehler& f) {
        m_gescheitert[q.ordner].start();
        log::line(QStringLiteral("Online Anlage%1 %2: nichts eingelesen: %3 (neuer Versuch in einer Minute)")
                      .arg(q.plant)
                      .arg(q.name, f.text));
    } catch (const std::exception& e) {
        m_gescheitert[q.ordner].start();
        log::line(QStringLiteral("Online Anlage%1 %2: nichts eingelesen: %3").arg(q.plant).arg(q.name, QString::fromUtf8(e.what())));
    }
}

void OnlineWatcher::scan()
{
    qint64 naechsterBlick = kScanMs;
    for (const online::Quelle& q : m_quellen)
        scanQuelle(q, naechsterBlick);
    // Files gone (imported, moved aside or taken away) are forgotten.
    for (auto it = m_dateien.begin(); it != m_dateien.end();)
        it = QFile::exists(it->first) ? std::next(it) : m_dateien.erase(it);
    if (naechsterBlick < kScanMs)
        m_bald.start(static_cast<int>(naechsterBlick));
}

} // namespace server
