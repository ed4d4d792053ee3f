#include "serverlink/servercataloguesource.h"

#include "model/workdir.h"
#include "serverlink/serverlink.h"

#include <QFile>

LimitsFetchResult limitsVomServer(ServerLink& link, Prompt& prompt)
{
    return fetchLimitsIni(
        [&link] {
            link.setTransferFile(settings::kLimitsIni);
            link.ServerBefehl(QStringLiteral("CX"), link.plant(), link.currentDay());
            if (link.requestFailed())
                return ServerAnswer::Failed;
            return link.lastReplyRefused() ? ServerAnswer::No : ServerAnswer::Ok;
        },
        link.plant(), prompt);
}

void ServerCatalogueSource::fetchSelfMonitoringFiles(const ServerSettings& server, int year)
{
    fetch(QStringLiteral("CX"), server.eigenueberwachung + QString::number(year) + QStringLiteral(".TXT"));
    fetch(QStringLiteral("CX"), server.eigenbindung);
}

CatalogueSource::LimitsFetch ServerCatalogueSource::fetchLimits()
{
    return limitsVomServer(m_link, m_prompt);
}

void ServerCatalogueSource::fetchXnam()
{
    fetch(QStringLiteral("CN"), QStringLiteral("XNAM32.VMR"));
}

void ServerCatalogueSource::fetchXgrup()
{
    fetch(QStringLiteral("CG"), QStringLiteral("XGRUP.VMR"));
}

void ServerCatalogueSource::fetchJparm()
{
    fetch(QStringLiteral("CJ"), QStringLiteral("JPARM32.VMR"));
}

void ServerCatalogueSource::roleDialogs(RoleIndices& roles)
{
    if (roleDialogRunner)
        roleDialogRunner(roles);
}

void ServerCatalogueSource::fetch(const QString& command, const QString& file)
{
    QFile::remove(WorkDir::file(file));
    m_link.setTransferFile(file);
    m_link.ServerBefehl(command, m_link.plant(), m_link.currentDay());
}
