/*
 * Runs the whole catalogue load for one plant. It fetches the self-monitoring files, requires the
 * limits ini file, and reads plant settings and role indices from it. It then reads XNAM32.VMR
 * into the catalogue, checks the annual-report records and JPARM32.VMR, pads names and units,
 * reads XGRUP.VMR and finally resolves role changes. The status stays unset whenever the load
 * stops on a missing limits file, an unknown plant or an unexpected error; a failed catalogue
 * status is passed on as is.
 */
#include "model/catalogueload.h"
#include "model/inifile.h"
#include "model/jparm.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"

#include <QFile>

CatalogueSource::LimitsFetch CatalogueSource::fetchLimits()
{
    // Reports only Ok or Missing, depending on whether the limits ini file exists.
    return QFile::exists(settings::limitsIniPath()) ? LimitsFetch::Ok : LimitsFetch::Missing;
}

namespace {

void show(Prompt& prompt, const QStringList& messages)
{
    for (const QString& m : messages)
        prompt.message(m);
}

} // namespace

CatalogueLoadResult Init_Names_und_Groups(CatalogueLoadContext& ctx)
{
    CatalogueLoadResult result;
    try {
        // Used when the context names no server; being a function-local static, the reference
        // passed on stays valid.
        static const ServerSettings defaultServer;
        ctx.source.fetchSelfMonitoringFiles(ctx.server ? *ctx.server : defaultServer, ctx.year);

        // An unknown plant ends the load silently, while a missing file is named to the operator;
        // neither sets a status.
        switch (ctx.source.fetchLimits()) {
        case CatalogueSource::LimitsFetch::PlantUnknown:
            return result;
        case CatalogueSource::LimitsFetch::Missing:
            ctx.prompt.message(QStringLiteral("Datei > %1 <  nicht gefunden.").arg(settings::limitsIniPath()));
            return result;
        case CatalogueSource::LimitsFetch::Ok:
            break;
        }
        const IniFile limits(settings::limitsIniPath());

        QStringList messages;
        ctx.plant.readFrom(limits, messages);
        show(ctx.prompt, messages);

        // These bits are later combined with those of the catalogue check; any set bit leads to
        // the configuration message and the role dialogs.
        uint16_t word = roles::Indizes_lesen(limits, ctx.roles);

        ctx.source.fetchXnam();
        ParameterCatalogue::LoadResult xr =
            ctx.catalogue.readXnam(WorkDir::file(QStringLiteral("XNAM32.VMR")), &limits, ctx.maxName);
        show(ctx.prompt, xr.messages);
        // An unexpected XNAM error only shows the generic message; a failed status goes to the
        // caller after its messages were shown.
        if (xr.unexpectedError) {
            MeldungInfo(QStringLiteral("Fehler ! Init_Names_und_Groups"));
            return result;
        }
        if (xr.status != CatalogueStatus::Loaded) {
            result.status = xr.status;
            return result;
        }

        constexpr int kAnnualTotal = 6;
        // Fewer than six records with indices 181 … 189 give a warning, except for a pumping
        // station or when warnings are off.
        if (!ctx.plant.pumpstation && ctx.warnungen && ctx.catalogue.invisible181Count() < kAnnualTotal)
            ctx.prompt.message(QStringLiteral("Gruppe JAHRESBERICHT besteht nur\r\naus %1 von %2 Parametern !")
                                   .arg(ctx.catalogue.invisible181Count())
                                   .arg(kAnnualTotal));

        // A pumping station's column list is not checked against the catalogue, but fetched all the
        // same: its annual report reads it.
        try {
            ctx.source.fetchJparm();
            if (!ctx.plant.pumpstation)
                show(ctx.prompt, CheckJPARM(WorkDir::file(QStringLiteral("JPARM32.VMR")), ctx.catalogue, ctx.warnungen));
        } catch (...) {
            MeldungInfo(QStringLiteral("Fehler ! CheckJPARM"));
        }
        word |= roles::catalogueCheck(ctx.roles, ctx.catalogue);
        // Padding uses the unit width from the XNAM pass and happens before the group file is
        // read.
        ctx.catalogue.padNamesAndUnits(ctx.maxName);

        ctx.source.fetchXgrup();
        ParameterCatalogue::LoadResult gr = ctx.catalogue.readXgrup(WorkDir::file(QStringLiteral("XGRUP.VMR")));
        show(ctx.prompt, gr.messages);
        if (gr.unexpectedError) {
            MeldungInfo(QStringLiteral("Fehler ! Init_Names_und_Groups"));
            return result;
        }
        if (gr.status != CatalogueStatus::Loaded) {
            result.status = gr.status;
            return result;
        }

        // missingRoles is set only once both files have loaded; the inflow list and afterLoad run
        // after any role dialogs.
        result.missingRoles = word;
        if (word != 0) {
            ctx.prompt.message(roles::configurationChangedMessage(word));
            ctx.source.roleDialogs(ctx.roles);
        }
        ctx.roles.deriveInflowList();
        ctx.source.afterLoad();
        result.status = CatalogueStatus::Loaded;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Init_Names_und_Groups"));
    }
    return result;
}
