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

} // namespace server
