#pragma once
// The working state every report, graphic, export and side editor reads: the server link, the
// settings files, the catalogue of the current plant with its plant values and roles, the
// selections, the user's rights and the working date. The main window owns it in the program,
// the session of tarolog-report owns it headless; evaluations and windows take it by reference
// and never change the catalogue.
#include <QDate>

class Auswahl;
class IniFile;
class InterneVariablen;
class ParameterCatalogue;
class Prompt;
class RoleIndices;
class ServerLink;
class VariablenGrid;
struct PlantValues;
struct ServerSettings;
struct TarologSettings;
namespace formel {
class FormulaSet;
}

class Arbeitsstand {
public:
    virtual ~Arbeitsstand() = default;

    virtual ServerLink& link() = 0;
    virtual Prompt& prompt() = 0;
    virtual IniFile& tarologIni() = 0;
    virtual IniFile& serverIni() = 0;
    virtual IniFile& limitsIni() = 0;
    virtual TarologSettings& einstellungen() = 0;
    virtual ServerSettings& serverEinstellungen() = 0;
    virtual PlantValues& anlagenwerte() = 0;
    virtual ParameterCatalogue& katalog() = 0;
    virtual RoleIndices& rollen() = 0;
    virtual formel::FormulaSet& formeln() = 0;
    virtual InterneVariablen& interneVariablen() = 0;
    virtual VariablenGrid& variablenGrid() = 0;
    virtual VariablenGrid& eigenueberwachungGrid() = 0;
    // Report marks and graphic/export selection of the current plant.
    virtual Auswahl& auswahl() = 0;
    // Log-on when nobody is logged on, then the level check with its refusal message.
    virtual bool rechtPruefen(int right) = 0;
    // The day the main window shows; reports open on its month or year.
    virtual QDate workingDate() const = 0;
    // The export directory, ending in "/".
    virtual QString exportverzeichnis() const = 0;
};
