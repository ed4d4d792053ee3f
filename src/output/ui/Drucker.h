#pragma once
// " Drucker auswählen": the printer every self-drawn report prints on, chosen among the printers
// the system offers and remembered in TAROLOG.INI [Programm] Drucker / Druckername.
#include <QDialog>
#include <QStringList>
#include <functional>

class IniFile;
class Prompt;
class QLabel;
class QListWidget;
class QPushButton;

// The printers the system offers, as the dialog lists them.
struct Druckerliste {
    QStringList names;
    QString defaultEntry; // the system's default printer entry ("name,model"); empty when none
    QString defaultName;
    // The system's printers through Qt's printer list.
    static Druckerliste system();
};

// Makes printer `index` of `list` the program's current printer: below -1 ignored (false),
// -1 the default printer. An index the list does not hold, or a printer that cannot be chosen,
// shows "Fehler ! Sektion "[Programm] Drucker" in TAROLOG.INI überprüfen." and takes the
// default printer. `choose` sets the printer by name (empty = default) and tells if it took.
bool Drucker_anwenden(int index, const Druckerliste& list, const std::function<bool(const QString&)>& choose,
                      Prompt& prompt);
// Sets the shared report printer by name (empty = the system's default).
bool Drucker_setzen(const QString& name);
// At program start: the stored index, when >= 0, becomes the current printer.
void Drucker_beim_Start(const IniFile& tarolog, const Druckerliste& list, Prompt& prompt,
                        const std::function<bool(const QString&)>& choose = Drucker_setzen);

class TFo_Drucker : public QDialog {
    Q_OBJECT
public:
    TFo_Drucker(IniFile& tarolog, Prompt& prompt, QWidget* parent = nullptr);

    // Where the printer list comes from (the system's unless a test injects one).
    std::function<Druckerliste()> druckerQuelle = &Druckerliste::system;
    std::function<bool(const QString&)> druckerSetzen = &Drucker_setzen;

    // Fills the dialog as on showing (called by showEvent).
    void vorbereiten();
    // "OK".
    void OKClick();

    int selectedIndex() const { return m_index; }
    QString selectedName() const { return m_name; }

    QLabel* lbStandard = nullptr;
    QListWidget* lbDrucker = nullptr;
    QPushButton* btOK = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    IniFile& m_ini;
    Prompt& m_prompt;
    Druckerliste m_list;
    int m_index = -1;
    QString m_name;
};
