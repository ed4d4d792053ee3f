#pragma once
// The working state every report, graphic, export and side editor reads: the server link, the
// settings files, the catalogue of the current plant with its plant values and roles, the
// selections, the user's rights and the working date. The main window holds it in the program,
// the session of tarolog-report holds it headless; evaluations and windows take it by reference
// and never change the catalogue.
#include "calc/Formel.h"
#include "calc/InterneVariablen.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "serverlink/serverlink.h"
#include "session/auswahl.h"
#include "session/linkbenutzer.h"

#include <QDate>
#include <functional>
#include <memory>

class Prompt;

class Arbeitsstand {
public:
    Arbeitsstand();
    virtual ~Arbeitsstand();
    Arbeitsstand(const Arbeitsstand&) = delete;
    Arbeitsstand& operator=(const Arbeitsstand&) = delete;

    ServerLink& link() { return m_link; }
    Prompt& prompt() { return *m_prompt; }
    // TAROLOG.INI as it is on disk now (another window of the program may have written it).
    IniFile& tarologIni()
    {
        m_tarologIni->reloadIfChangedOnDisk();
        return *m_tarologIni;
    }
    IniFile& serverIni() { return *m_serverIni; }
    IniFile& limitsIni() { return *m_limitsIni; }
    TarologSettings& einstellungen() { return m_settings; }
    ServerSettings& serverEinstellungen() { return m_server; }
    PlantValues& anlagenwerte() { return m_plant; }
    ParameterCatalogue& katalog() { return m_catalogue; }
    RoleIndices& rollen() { return m_roles; }
    formel::FormulaSet& formeln() { return m_formeln; }
    InterneVariablen& interneVariablen() { return m_variablen; }
    VariablenGrid& variablenGrid() { return m_variablenGrid; }
    VariablenGrid& eigenueberwachungGrid() { return m_eigenGrid; }
    Benutzer& benutzer() { return m_benutzer; }
    // Report marks and graphic/export selection of the current plant.
    Auswahl& auswahl() { return *m_auswahl; }
    // Log-on when nobody is logged on (where the program can offer one), then the level check
    // with its refusal message.
    bool rechtPruefen(int right);
    // The installation's internal variables (names, units, decimals of the values the reports
    // derive), fetched from the server and read as at the workstation's start. Empty when read
    // (or the installation has none), else the reason. lokaleKopie: when the server cannot give
    // the file, the copy a previous run left in the working directory is read instead.
    QString interneVariablenLaden(bool lokaleKopie = false);
    // Loads them unless this working state has already: every report computing from them calls
    // this first. Empty when they are there, else the reason.
    QString interneVariablenBereitstellen();
    // The day the main window shows; reports open on its month or year.
    QDate workingDate() const { return m_date; }
    // The export directory, ending in "/": the setting, or the default where it is empty or
    // still a Windows path.
    QString exportverzeichnis() const;

protected:
    // Once the working directory is set: the settings files, and questions and messages going to
    // prompt (the link's and the selections' too).
    void einrichten(Prompt& prompt);

    // Offers the log-on dialog; empty where no one can be asked (rights are then refused).
    std::function<void()> m_anmelden;

    ServerLink m_link;
    LinkBenutzer m_benutzer{m_link};
    Prompt* m_prompt = nullptr;
    IniFile* m_tarologIni = nullptr; // the process's one owner of the file
    std::unique_ptr<IniFile> m_serverIni;
    std::unique_ptr<IniFile> m_limitsIni;
    TarologSettings m_settings;
    ServerSettings m_server;
    PlantValues m_plant;
    ParameterCatalogue m_catalogue;
    RoleIndices m_roles;
    formel::FormulaSet m_formeln;
    std::unique_ptr<Auswahl> m_auswahl;
    InterneVariablen m_variablen;
    VariablenGrid m_variablenGrid;
    VariablenGrid m_eigenGrid;
    bool m_variablenGeladen = false;
    QDate m_date = QDate::currentDate();
};
