// libFuzzer target: the administrator's CSV import ("vazaduvizozid import --plant N DATEI.csv"),
// run through the command as the administrator runs it, on a scratch installation with two
// small plants: the first open, with a catalogue of limits and a computed load (the import checks
// and recomputes), the second without one, locked over its first days (a lock covers every day
// before it, so an import into days before the first one is refused there), imported into
// without checks. Inputs of odd length go to the second. The database file is put back before every input, so each input meets the
// same logbooks. An import either refuses with a message and changes nothing, or stores its days
// without moving the logbook's first day back by more than a year (that needs "--erweitern").
#include "fuzz_scratch.h"
#include "model/catalogue.h"
#include "server/admin.h"
#include "server/settings.h"
#include "server/storage.h"

#include <QFile>
#include <QTextStream>
#include <cstdint>
#include <cstdlib>

namespace {

const QDate kFirstDay(2024, 1, 1);

struct Scratch {
    server::ServerSettings settings;
    QString dbFile, csvFile;
    QByteArray pristine; // the database file as laid out
};

Scratch& scratch()
{
    static Scratch* s = [] {
        auto* p = new Scratch;
        p->settings.dataDir = fuzzscratch::makeDir("import");
        p->dbFile = server::Storage::databaseFile(p->settings.dataDir);
        p->csvFile = p->settings.dataDir + QStringLiteral("/../eingabe.csv");
        {
            server::Storage db;
            db.open(p->settings.dataDir);
            server::initInstallation(db, p->settings, /*demo=*/false);
            const int open = db.addPlant(QStringLiteral("Offen"), kFirstDay, server::today());
            QList<ParameterDef> defs;
            for (int i = 1; i <= 4; ++i) {
                ParameterDef d;
                d.index = static_cast<uint16_t>(i);
                d.group = 1;
                d.name = QStringLiteral("P%1").arg(i);
                d.lowerLimit = 0;
                d.upperLimit = 1000;
                d.upperWarn = 500;
                d.precision = 10;
                if (i == 4)
                    d.formula = QStringLiteral("W00001*W00002/1000");
                defs << d;
            }
            db.putFile(open, QStringLiteral("XNAM32.VMR"), xnam::encodeFile(defs));
            db.putFile(open, QStringLiteral("XGRUP.VMR"), xgrup::encodeFile({GroupDef{1, QStringLiteral("G"), {}}}));
            const int locked = db.addPlant(QStringLiteral("Gesperrt"), kFirstDay, server::today());
            // An import touching a locked day is refused as a whole.
            db.setLockedUntil(locked, kFirstDay.addDays(4));
        } // closing the last connection folds the journal into the file
        QFile f(p->dbFile);
        if (!f.open(QIODevice::ReadOnly) || QFile::exists(p->dbFile + QStringLiteral("-wal")))
            std::abort();
        p->pristine = f.readAll();
        return p;
    }();
    return *s;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Scratch& s = scratch();
    QFile::remove(s.dbFile + QStringLiteral("-wal"));
    QFile::remove(s.dbFile + QStringLiteral("-shm"));
    writeFile(s.dbFile, s.pristine);
    writeFile(s.csvFile, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    QString in, out, err;
    QTextStream inStream(&in), outStream(&out), errStream(&err);
    server::AdminIo io{inStream, outStream, errStream, false};
    const int plant = size % 2 == 0 ? 1 : 2;
    QStringList args{QStringLiteral("import"), QStringLiteral("--plant"), QString::number(plant), s.csvFile};
    if (plant == 2)
        args.insert(1, QStringLiteral("--ohne-pruefung"));
    const int rc = server::runAdmin(args, s.settings, io);
    errStream.flush();
    outStream.flush();
    // 0 with a count of days, or 1 with a German reason: never the usage text, never silence.
    if (rc == 0 ? !out.contains(QStringLiteral(" Tage eingelesen")) : rc != 1 || !err.startsWith(QStringLiteral("Fehler: ")))
        std::abort();
    if (rc == 1) {
        // A refused import leaves the database as it was, to the byte.
        QFile f(s.dbFile);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != s.pristine || QFile(s.dbFile + QStringLiteral("-wal")).size() > 0)
            std::abort();
    }
    if (rc == 0) {
        server::Storage db;
        db.open(s.settings.dataDir);
        const auto p = db.plant(plant);
        if (!p || p->firstDay.daysTo(kFirstDay) > 366 || p->lastDay != server::today())
            std::abort();
    }
    return 0;
}
