// The notice that names an effluent value above its permit value to every workstation of the plant.
#include "calc/ueberwachung.h"
#include "model/inifile.h"
#include "model/roleindices.h"
#include "server/handler.h"

namespace server {

void RequestHandler::noticeExceedances(int plantNo, const DayRecord& before, const DayRecord& after)
{
    const auto content = m_db.file(plantNo, QStringLiteral("LIMITS.INI"));
    if (!content)
        return;
    IniFile limits{QString()};
    limits.setAutoSave(false);
    limits.loadData(*content);
    RoleIndices roles;
    roles::Indizes_lesen(limits, roles);
    for (int index = 1; index <= DayRecord::kParameters; ++index)
        if (before.param(index) != after.param(index))
            for (const QString& text : ueberwachung::hinweiseBeiEingabe(after, index, limits, roles))
                m_db.addNotice(QStringLiteral("WERT"), text, plantNo);
}

} // namespace server
