#pragma once
// Every item under "Einstellungen", the page "Auswahl" and the page "Systemparameter",
// connected into the main window.
#include "session/auswahl.h"
#include "logbook/erscheinung.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class IniFile;
class InterneVariablen;
class ParameterCatalogue;
class Prompt;
class RoleIndices;
class ServerLink;
class SystemparameterPage;
class TForm1;
class TForm1Layout;
class VariablenGrid;
struct TarologSettings;
class AuswahlSeite;
class ErscheinungMenue;
class TFo_Drucker;
class TFo_InterneVariablen;
struct Druckerliste;

// What the settings need of the main window's state.
class Arbeitsstand;

struct EinstellungenKontext {
    ServerLink& link;
    IniFile& tarolog;
    ParameterCatalogue& katalog;
    RoleIndices& rollen;
    TarologSettings& settings;
    Prompt& prompt;
    InterneVariablen& variablen;
    VariablenGrid& variablenGrid;
    VariablenGrid& eigenueberwachungGrid;
    // Log-on when nobody is logged on, then the right; false after the refusal message.
    std::function<bool(int right)> rechtPruefen;
    // Fetches LIMITS.INI of the current plant afresh (true when it arrived).
    std::function<bool()> limitsHolen;
    // The day-list colours or other state that follows TAROLOG.INI changed.
    std::function<void()> einstellungenGeaendert;
    QString variablenDatei = QStringLiteral("TAROLOG_VARIABLE.VMR");
    double screenScale = 1.0;
    // "Systemwarnungen ausgeben" changed on the system page.
    std::function<void(bool)> warnungenGeaendert;
    // A colour item changed a colour the window keeps (section, key, stored value).
    std::function<void(const QString&, const QString&, int)> farbeGeaendert;
    // Write [TCP/IP] when the link reports edited network values (off when the window does it).
    bool tcpSchreiben = true;
    // The selections of the window that owns the working state; null = the settings keep their own.
    Auswahl* auswahl = nullptr;
};

class Einstellungen : public QObject {
    Q_OBJECT
public:
    Einstellungen(TForm1Layout& w, EinstellungenKontext ctx);
    ~Einstellungen() override;

    // The settings object of a main window (its child), or null.
    static Einstellungen* von(QObject* window);

    // The state every consumer reads: report marks and graphic settings of the current plant.
    Auswahl& auswahl() { return *m_auswahl; }
    AuswahlSeite& auswahlSeite() { return *m_seite; }
    SystemparameterPage* systemSeite() { return m_system; }
    ErscheinungMenue& erscheinung() { return *m_erscheinung; }
    TFo_Drucker& drucker() { return *m_drucker; }
    TFo_InterneVariablen& interneVariablenDialog() { return *m_intVar; }
    QString exportverzeichnis() const { return m_export; }
    const Erscheinung& erscheinungsWerte() const { return m_werte; }

    // At start, after the settings were read: appearance (Init_Vars_3) and the stored printer.
    void beimStart(bool firstStart, int screenWidth);
    void beimStart(bool firstStart, int screenWidth, const Druckerliste& printers);
    // After every catalogue load: marks reset, both lists refilled, name lists fetched, counts.
    void nachKatalogLaden();

    // Menu handlers (also callable from tests).
    // "Fremdwasser / Ablaufwerte / Betriebsparameter"; "Fremdwasserberechnung" opens the same
    // dialog on its page " Fremdwasserberechnung " (page 0).
    void anlagenwerte(int page = -1);
    void berichtsformate();       // "Schriftart && Größe"
    void summenIntervalle();
    void summenGrenze();
    void exportverzeichnisWaehlen();
    void indizes(int type);       // 1 "Messungen", 2 "Fracht, Zulauf && Wirkgrad"
    void druckerWaehlen(bool printDialog = true);
    void interneVariablen();
    void groesse();
    void serverAdresse();

    // The server program dialog "VazaduvIzozid suchen"; a test may replace it.
    std::function<QString(const QString& startDir)> serverProgrammWaehlen;

private:
    void anschliessen();

    TForm1Layout& m_w;
    EinstellungenKontext m_ctx;
    std::unique_ptr<Auswahl> m_eigeneAuswahl;
    Auswahl* m_auswahl = nullptr;
    AuswahlSeite* m_seite = nullptr;
    SystemparameterPage* m_system = nullptr;
    ErscheinungMenue* m_erscheinung = nullptr;
    TFo_Drucker* m_drucker = nullptr;
    TFo_InterneVariablen* m_intVar = nullptr;
    QString m_export;
    Erscheinung m_werte;
    QWidget* m_lastPage = nullptr;
};

// Connects every settings item of a bare main window layout with the given state; the returned
// object lives as long as the window (it is the window's child).
Einstellungen* Einstellungen_anschliessen(TForm1Layout& w, EinstellungenKontext ctx);
// The same for the program's main window: its state, its rights check, its catalogue loads.
Einstellungen* Einstellungen_anschliessen(TForm1& w);
