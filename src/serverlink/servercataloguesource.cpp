/*
 * Supplies a catalogue load with its files by fetching each one from the server through
 * ServerLink, and hands the two role dialogs to a runner that is set from outside.
 */
#include "serverlink/servercataloguesource.h"

#include "serverlink/serverlink.h"

LimitsFetchResult limitsVomServer(ServerLink& link, Prompt& prompt)
{
    return fetchLimitsIni(
        [&link] {
            const Dateiergebnis e = link.DateiHolen(settings::kLimitsIni);
            // A refusal counts as No. A missing file counts as Ok, like a fetched one, so only a
            // failed transfer is reported as Failed.
            if (e.abgelehnt)
                return ServerAnswer::No;
            return e.ok || e.fehlt ? ServerAnswer::Ok : ServerAnswer::Failed;
        },
        link.plant(), prompt);
}

void ServerCatalogueSource::fetchSelfMonitoringFiles(const ServerSettings& server, int year)
{
    m_link.DateiHolen(server.eigenueberwachung + QString::number(year) + QStringLiteral(".TXT"));
    m_link.DateiHolen(server.eigenbindung);
}

CatalogueSource::LimitsFetch ServerCatalogueSource::fetchLimits()
{
    return limitsVomServer(m_link, m_prompt);
}

void ServerCatalogueSource::fetchXnam()
{
    m_link.DateiHolen(Dateiart::Parameternamen, {});
}

void ServerCatalogueSource::fetchXgrup()
{
    m_link.DateiHolen(Dateiart::Parametergruppen, {});
}

void ServerCatalogueSource::fetchJparm()
{
    m_link.DateiHolen(Dateiart::Jahresspalten, {});
}

void ServerCatalogueSource::roleDialogs(RoleIndices& roles)
{
    if (roleDialogRunner)
        roleDialogRunner(roles);
}
