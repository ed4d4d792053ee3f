#include "server/demo.h"
#include "server/storage.h"

namespace server {

void installDemo(Storage& db, const QDate& today)
{
    const QDate first(today.year() - 1, 1, 1);
    db.addPlant(QStringLiteral("Musterstadt"), first, today);
    db.addPlant(QStringLiteral("Pumpwerk Nord"), first, today);
}

} // namespace server
