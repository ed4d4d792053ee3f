#pragma once
// Report and graphic selections of the current plant: which parameters reports, graphics and
// exports use, and the named selections every workstation of the plant shares through the server.
#include "protocol/auswahldatei.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class ServerLink;
class Prompt;
class ParameterCatalogue;

namespace auswahl {

// Lines of a name list file (CxP.TXT / CxG.TXT), blank lines skipped; empty when missing.
QStringList readNameList(const QString& path);

// What to do when an export or graphic finds no value selected: the saved selections to choose
// from, or how to make one.
QString hinweisOhneAuswahl(const QStringList& gespeicherte);

// Parameter indices and names in the order of the day list.
QList<std::pair<int, QString>> displayItems(const ParameterCatalogue& catalogue);
} // namespace auswahl

class Auswahl {
public:
    enum class Art { Berichte = 0, Grafik = 1, Export = 2 };

    Auswahl(ServerLink& link, Prompt& prompt) : m_link(link), m_prompt(prompt) { reset(); }

    auswahl::ReportMarks marks{};
    auswahl::GraphicSettings graphic{};
    // Shows the log-on dialog: the server stores a selection only for a logged-on user.
    std::function<void()> anmelden;

    // After every catalogue load: every report mark 1, every display mode -1.
    void reset();

    // Fetches CxP.TXT and CxG.TXT of the current plant afresh.
    void AuswahlHolen();
    // The combo box items for a kind: the built-in choices, then the stored names.
    QStringList choiceItems(Art art) const;
    // The names saved on the server for a kind, without the built-in choices.
    QStringList gespeicherteNamen(Art art) const;
    static QString defaultChoice(Art art);
    static bool isReserved(Art art, const QString& name);

    // CB_AuswahlChange. True when marks or modes may have changed (the list must follow them).
    bool waehlen(Art art, const QString& name);
    // Mouse release in the lists: the marks/modes follow the selected items' indices.
    void reportFromSelection(const QList<int>& indices);
    void graphicFromSelection(const QList<int>& indices);
    bool isSelected(Art art, int index) const;
    int graphicCount() const;

    // Opens the graphic settings dialog with a group name; returns the name to save under, or
    // nullopt when the dialog did not ask for saving.
    using GraphicDialog = std::function<std::optional<QString>(const QString& groupName)>;
    // "  Auswahl speichern". Returns the name a selection was saved under once the server has
    // confirmed it (the page adds it to the combo box when new), or nullopt when nothing was
    // stored on the server.
    std::optional<QString> speichern(Art art, const GraphicDialog& dialog);
    // "Gruppe bearbeiten" with the combo box text; at least one list item must be selected.
    std::optional<QString> bearbeiten(const QString& comboText, bool anySelected, const GraphicDialog& dialog);
    enum class Gespeichert { Nichts, NurLokal, Uebertragen };
    // Writes "{name}.CxG" / "{name}.CxP" and sends it, with the messages. Reserved names do nothing;
    // a name already stored is replaced only after "Auswahl {name} ersetzen ?" unless it is the
    // group being edited (`edited`).
    Gespeichert saveGraphic(const QString& name, const QString& edited = {});
    Gespeichert saveReport(const QString& name);

    // Deleting and renaming a stored selection of the kind. Like saving, both need a logged-on
    // user (the server checks the same): `anmelden` is offered first. They say what happened and
    // return true when the server confirmed the change.
    bool loeschen(Art art, const QString& name);
    bool umbenennen(Art art, const QString& name);

private:
    std::optional<QString> askName();
    // Says that a name is too long to be stored and returns false then.
    bool nameZulaessig(const QString& name);
    // The names stored on the server for the kind, fetched afresh (the local list when that fails).
    QStringList gespeicherteNamenHolen(Art art);
    static QString findName(const QStringList& names, const QString& name);
    bool ersetzenErlaubt(Art art, const QString& name, const QString& edited);
    bool angemeldet();
    bool fetchSelection(const QString& file, QByteArray& data);
    bool send(const QString& file);

    ServerLink& m_link;
    Prompt& m_prompt;
};
