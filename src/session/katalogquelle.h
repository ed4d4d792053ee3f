#pragma once
// The catalogue load of a workstation or of the headless report program: the plant files come
// from the server, and after every successful load the plant's saved selections are fetched
// afresh and the marks start over — the same way in both programs.
#include "serverlink/servercataloguesource.h"

class Auswahl;

class KatalogQuelle : public ServerCatalogueSource {
public:
    KatalogQuelle(ServerLink& link, Prompt& prompt, Auswahl& auswahl)
        : ServerCatalogueSource(link, prompt), m_auswahl(auswahl)
    {
    }
    void afterLoad() override;

private:
    Auswahl& m_auswahl;
};
