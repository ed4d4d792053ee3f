#pragma once
// The demonstration installation a new user meets on the first start: two plants with a
// catalogue, settings and plausible day data from 1 January of the previous year to yesterday;
// today exists and is empty. Deterministic: the same date gives the same installation.
#include <QDate>
#include <QString>

namespace server {

class Storage;

void installDemo(Storage& db, const QDate& today);

// The settings a working plant has made beside its days: saved selections, internal variables,
// the Hessian report mapping, remarks and AQS values. Part of installDemo.
void installDemoSettings(Storage& db, int musterstadt, const QDate& today, const QDate& first);

// Musterstadt's online source (process control system "ONDAX"): its drop folder and mapping
// below dataDir/online/Musterstadt/, the section in the settings file, and an example file of
// 15-minute readings of the month up to today 6:00 (demoOnlineBeispiel) to drop into the folder.
void installDemoOnline(const QString& dataDir, const QDate& today);
QString demoOnlineBeispiel(const QString& dataDir, const QDate& today);

} // namespace server
