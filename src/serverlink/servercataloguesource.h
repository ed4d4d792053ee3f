#pragma once
// The plant files a catalogue load fetches from the server, for the workstation and for the
// headless report program alike.
#include "model/catalogueload.h"

#include <functional>

class Prompt;
class ServerLink;

// LIMITS.INI of the link's current plant into the working directory ("CX"), with the messages of
// a refused or failed transfer.
LimitsFetchResult limitsVomServer(ServerLink& link, Prompt& prompt);

class ServerCatalogueSource : public CatalogueSource {
public:
    ServerCatalogueSource(ServerLink& link, Prompt& prompt) : m_link(link), m_prompt(prompt) {}

    // The two role dialogs; without them the roles stay as LIMITS.INI has them.
    std::function<void(RoleIndices&)> roleDialogRunner;

    void fetchSelfMonitoringFiles(const ServerSettings& server, int year) override;
    LimitsFetch fetchLimits() override;
    void fetchXnam() override;
    void fetchXgrup() override;
    void fetchJparm() override;
    void roleDialogs(RoleIndices& roles) override;

private:
    ServerLink& m_link;
    Prompt& m_prompt;
};
