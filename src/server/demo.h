#pragma once
// The demonstration installation a new user meets on the first start: two plants with a
// catalogue, settings and plausible day data from 1 January of the previous year to today.
// Deterministic: the same date gives the same data.
#include <QDate>

namespace server {

class Storage;

void installDemo(Storage& db, const QDate& today);

} // namespace server
