#pragma once
// Init_Names_und_Groups: builds the catalogue of the current plant together with everything that
// must agree with it — the plant values and role indices of LIMITS.INI, the annual-report
// parameter check and the role check. The plant files are read from the working directory; how
// they get there (fetched from the server, or already present) is the source's business.
#include "model/catalogue.h"
#include "model/limitstransfer.h"
#include "model/roleindices.h"
#include "model/settings.h"

#include <optional>

class Prompt;

// The steps of a load that talk to the server or open dialogs. The base class does nothing and
// reads what is present in the working directory, so a load can run from files alone.
class CatalogueSource {
public:
    virtual ~CatalogueSource() = default;

    using LimitsFetch = LimitsFetchResult;

    // "{prefix}{year}.TXT" and the binding file (self-monitoring).
    virtual void fetchSelfMonitoringFiles(const ServerSettings& server, int year) { (void)server; (void)year; }
    // Puts LIMITS.INI into the working directory (fetchLimitsIni() does it with the server).
    // PlantUnknown: the source has already told the user.
    virtual LimitsFetch fetchLimits();
    virtual void fetchXnam() {}
    virtual void fetchXgrup() {}
    // Puts JPARM32.VMR (the annual report's columns) into the working directory for its check.
    virtual void fetchJparm() {}
    // The two role dialogs after the configuration message; they may change the roles and write
    // and send LIMITS.INI.
    virtual void roleDialogs(RoleIndices& roles) { (void)roles; }
    // Saved selections and selection lists, rebuilt after a successful load.
    virtual void afterLoad() {}
};

struct CatalogueLoadContext {
    ParameterCatalogue& catalogue;
    PlantValues& plant;
    RoleIndices& roles;
    Prompt& prompt;
    CatalogueSource& source;
    const ServerSettings* server = nullptr;
    int maxName = 30;       // [Programm] MaxName
    bool warnungen = true;  // [Programm] Warnungen
    int year = 0;           // year of the working date
};

struct CatalogueLoadResult {
    std::optional<CatalogueStatus> status; // unset: the load ended without changing the status
    uint16_t missingRoles = 0;
};

// Runs the whole load. Messages for the operator go through the prompt; an unexpected error is
// logged as "Fehler ! Init_Names_und_Groups" and leaves what was loaded so far.
CatalogueLoadResult Init_Names_und_Groups(CatalogueLoadContext& ctx);
