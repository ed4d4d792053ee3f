#pragma once
// "$aktiv" in the program directory marks a copy of the workstation that runs there. The file
// names its owner (process id, host, and the process's start where the system tells it), so a
// mark left behind by a crash or a power failure can be told from the mark of a running copy.
// A mark that cannot be judged (empty, as older versions wrote it, or from another host sharing
// the directory) counts as a running copy.
#include <QString>

namespace startmarke {

struct Inhaber {
    qint64 pid = 0;
    QString host;
    QString start; // boot and start time of the process; empty where unknown
};

enum class Zustand {
    Frei,     // no mark
    Belegt,   // a copy runs, or nobody can tell
    Verwaist, // its process no longer runs
};

// This process as the mark names it.
Inhaber dieserProzess();
// Whether the process the mark names still runs (only answerable on this host).
bool laeuft(const Inhaber& inhaber);

Zustand pruefen(const QString& path, Inhaber* inhaber = nullptr);

// Creates the mark for this process; false when one exists already (another copy was quicker)
// or the file cannot be created.
bool anlegen(const QString& path);

} // namespace startmarke
