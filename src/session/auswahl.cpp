// Selections of the page "Auswahl".
#include "session/auswahl.h"

#include "model/binio.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString kReportList = QStringLiteral("CxP.TXT");
const QString kGraphicList = QStringLiteral("CxG.TXT");
const QString kAlle = QStringLiteral("Alle");
const QString kKeine = QStringLiteral("Keine");
const QString kVariabel = QStringLiteral("Variabel");
const QString kSendFailed = QStringLiteral("Auswahldatei konnte nicht übertragen werden !");

// Only Berichte passes false, so Grafik and Export selections share one file form.
QString dateiname(const QString& name, Auswahl::Art art)
{
    return auswahl::dateiname(name, art != Auswahl::Art::Berichte);
}
} // namespace

namespace auswahl {

// An unopenable file gives the same empty list as an empty one; lines are decoded as CP1252 and
// trimmed, blank lines dropped, duplicates kept in file order.
QStringList readNameList(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString name = cp1252::decode(line).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Walks display positions 1 … visibleCount and keeps only catalogue indices within 1 … kIndices,
// so the list follows display order and never carries index 0 or an out-of-range index.
QList<std::pair<int, QString>> displayItems(const ParameterCatalogue& catalogue)
{
    QList<std::pair<int, QString>> items;
    for (int pos = 1; pos <= catalogue.visibleCount(); ++pos) {
        const int index = catalogue.indexAtDisplay(pos);
        if (index >= 1 && index <= kIndices)
            items.append({index, catalogue.byIndex(index).name});
    }
    return items;
}

} // namespace auswahl

// Slot 0 of the marks stays 0 because the value indices start at 1; every real index starts
// selected, as with "Alle".
void Auswahl::reset()
{
    marks.fill(1);
    marks[0] = 0;
    graphic.fill(GraphicSetting{});
}

// Both lists are fetched for the current plant; fehlt (no list stored) is no fault, only a failed
// or refused transfer gets a message, and the graphic list is still fetched after the report list
// failed.
void Auswahl::AuswahlHolen()
{
    try {
        const QString plant = m_link.plant();
        if (const Dateiergebnis e = m_link.DateiHolen(Dateiart::Berichtsauswahlen, {}, plant); !e.ok && !e.fehlt)
            m_prompt.message(QStringLiteral("Berichtsgruppen konnten nicht gelesen werden !"));
        if (const Dateiergebnis e = m_link.DateiHolen(Dateiart::Grafikauswahlen, {}, plant); !e.ok && !e.fehlt)
            m_prompt.message(QStringLiteral("Grafikgruppen konnten nicht gelesen werden !"));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! AuswahlHolen"));
    }
}

QString Auswahl::defaultChoice(Art art)
{
    return art == Art::Berichte ? kAlle : kKeine;
}

bool Auswahl::isReserved(Art, const QString& name)
{
    // All three built-in names are kept off the server for both kinds: a stored "Variabel"
    // report selection could never be told apart from the built-in choice in the other list.
    return name.compare(kAlle, Qt::CaseInsensitive) == 0 || name.compare(kKeine, Qt::CaseInsensitive) == 0 ||
           name.compare(kVariabel, Qt::CaseInsensitive) == 0;
}

// The built-in choices come first, then the names of the last fetched list in their order; a
// listed name equal to one already present (case-sensitive) is not repeated. Example: a report
// list "Alle", "Monat" gives Alle, Keine, Monat.
QStringList Auswahl::choiceItems(Art art) const
{
    QStringList items;
    if (art == Art::Berichte)
        items << kAlle << kKeine;
    else
        items << kKeine << kVariabel;
    for (const QString& n : auswahl::readNameList(WorkDir::file(art == Art::Berichte ? kReportList : kGraphicList)))
        if (!items.contains(n))
            items << n;
    return items;
}

// isReserved compares without case, so a listed "alle" that choiceItems kept is dropped here.
QStringList Auswahl::gespeicherteNamen(Art art) const
{
    QStringList out;
    for (const QString& n : choiceItems(art))
        if (!isReserved(art, n))
            out << n;
    return out;
}

// With names {"A", "B"} the hint reads „A“, „B“ joined by a comma after the label; with none it
// explains how to store one.
QString auswahl::hinweisOhneAuswahl(const QStringList& gespeicherte)
{
    if (gespeicherte.isEmpty())
        return QStringLiteral("Markieren Sie die Werte auf der Seite „Auswahl“ unter „Grafik u. Export“ und speichern "
                              "Sie sie mit „Auswahl speichern“.");
    QStringList namen;
    for (const QString& n : gespeicherte)
        namen << QStringLiteral("„%1“").arg(n);
    return QStringLiteral("Gespeicherte Auswahlen: %1 – wählen Sie eine auf der Seite „Auswahl“ unter „Grafik u. Export“.")
        .arg(namen.join(QStringLiteral(", ")));
}

// A failed transfer is reported and returns false; a selection the server does not hold returns
// false without a message, so the caller's marks stay untouched.
bool Auswahl::fetchSelection(const QString& file, QByteArray& data)
{
    const Dateiergebnis e = m_link.DateiHolen(file);
    if (!e.ok && !e.fehlt) {
        m_prompt.message(QStringLiteral("Auswahl konnte nicht gelesen werden !"));
        return false;
    }
    data = e.wert;
    return e.ok;
}

// The built-in names act locally without asking the server and are matched exactly, with case; any
// other name is fetched as name plus ".CxP" or ".CxG" and decoded into marks or graphic.
bool Auswahl::waehlen(Art art, const QString& name)
{
    try {
        if (art == Art::Berichte) {
            if (name == kAlle) {
                marks.fill(1);
                marks[0] = 0;
                return true;
            }
            if (name == kKeine) {
                marks.fill(0);
                return true;
            }
            QByteArray data;
            if (!fetchSelection(name + QStringLiteral(".CxP"), data))
                return false;
            return auswahl::decodeReport(data, marks);
        }
        // "Variabel" loads nothing and leaves the graphic settings as they are, reported as false.
        if (name == kVariabel)
            return false;
        if (name == kKeine) {
            for (auto& g : graphic)
                g.mode = -1;
            return true;
        }
        QByteArray data;
        if (!fetchSelection(name + QStringLiteral(".CxG"), data))
            return false;
        return auswahl::decodeGraphic(data, graphic);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! CB_AuswahlChange"));
        return false;
    }
}

// Clears every mark first, so indices not listed are deselected; out-of-range indices are skipped
// and duplicates set the same mark again.
void Auswahl::reportFromSelection(const QList<int>& indices)
{
    marks.fill(0);
    for (int i : indices)
        if (i >= 1 && i <= auswahl::kIndices)
            marks[i] = 1;
}

// A mode of -1 means not selected and 0 selected (isSelected tests mode >= 0); the other fields of
// each setting are kept.
void Auswahl::graphicFromSelection(const QList<int>& indices)
{
    for (auto& g : graphic)
        g.mode = -1;
    for (int i : indices)
        if (i >= 1 && i <= auswahl::kIndices)
            graphic[i].mode = 0;
}

// Index 0 and anything beyond kIndices count as not selected for both kinds.
bool Auswahl::isSelected(Art art, int index) const
{
    if (index < 1 || index > auswahl::kIndices)
        return false;
    return art == Art::Berichte ? marks[index] == 1 : graphic[index].mode >= 0;
}

int Auswahl::graphicCount() const
{
    int n = 0;
    for (int i = 1; i <= auswahl::kIndices; ++i)
        n += graphic[i].mode >= 0 ? 1 : 0;
    return n;
}

// Cancel, a forbidden character (with a message) or a name empty after trimming all give nullopt;
// reserved names and length are checked later by saveReport and saveGraphic.
std::optional<QString> Auswahl::askName()
{
    const auto name = m_prompt.inputText(QStringLiteral("Auswahl speichern als ?"), QString(),
                                         QStringLiteral("Berichtsauswahl speichern"));
    if (!name)
        return std::nullopt;
    const QString n = name->trimmed();
    if (const QChar c = auswahl::verbotenesZeichen(n); !c.isNull()) {
        m_prompt.message(QStringLiteral("Name mit %1 nicht erlaubt !").arg(c));
        return std::nullopt;
    }
    // An empty name would make a file called only ".CxP"; the server refuses it anyway.
    if (n.isEmpty())
        return std::nullopt;
    return n;
}

bool Auswahl::nameZulaessig(const QString& name)
{
    if (!auswahl::namePasst(name)) {
        m_prompt.message(QStringLiteral("Der Name ist zu lang: höchstens %1 Zeichen sind erlaubt !")
                             .arg(auswahl::kMaxNameLength));
        return false;
    }
    return true;
}

// The list file is fetched again before it is read; a failed fetch gives an empty list, and after
// fehlt the fetch has already removed the local copy, so the result is empty too.
QStringList Auswahl::gespeicherteNamenHolen(Art art)
{
    const bool report = art == Art::Berichte;
    const QString list = report ? kReportList : kGraphicList;
    // Another workstation may have stored or deleted a selection since the list was fetched.
    const Dateiergebnis e = m_link.DateiHolen(report ? Dateiart::Berichtsauswahlen : Dateiart::Grafikauswahlen, {});
    if (!e.ok && !e.fehlt)
        return {};
    return auswahl::readNameList(WorkDir::file(list));
}

// Returns the stored spelling, or empty when none matches: "monat" finds a stored "Monat" and
// yields "Monat".
QString Auswahl::findName(const QStringList& names, const QString& name)
{
    // The server keeps file names without regard to case.
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// No question when no stored selection has this name, or when it is the one being edited (same
// name without regard to case); otherwise the operator decides.
bool Auswahl::ersetzenErlaubt(Art art, const QString& name, const QString& edited)
{
    const QString stored = findName(gespeicherteNamenHolen(art), name);
    if (stored.isEmpty() || (!edited.isEmpty() && stored.compare(edited, Qt::CaseInsensitive) == 0))
        return true;
    return m_prompt.question(QStringLiteral("Auswahl %1 ersetzen ?").arg(stored));
}

// The log-on hook may be cancelled, so the state is checked again after it.
bool Auswahl::angemeldet()
{
    if (!m_link.loggedIn() && anmelden)
        anmelden();
    if (m_link.loggedIn())
        return true;
    m_prompt.message(QStringLiteral("Sie haben keine ausreichenden Rechte !"));
    return false;
}

// Reserved names never reach the server. The order is confirm, log on, delete; the local copy is
// removed only after the server confirmed, so a failed delete leaves it in place.
bool Auswahl::loeschen(Art art, const QString& name)
{
    try {
        const QString stored = isReserved(art, name) ? QString() : findName(gespeicherteNamenHolen(art), name);
        if (stored.isEmpty()) {
            m_prompt.message(QStringLiteral("Wählen Sie zuerst eine gespeicherte Auswahl !"));
            return false;
        }
        if (!m_prompt.question(QStringLiteral("Auswahl %1 löschen ?").arg(stored)))
            return false;
        if (!angemeldet())
            return false;
        const QString file = dateiname(stored, art);
        if (!m_link.AuswahlLoeschen(file).ok) {
            m_prompt.message(QStringLiteral("Auswahl %1 konnte nicht gelöscht werden !").arg(stored));
            return false;
        }
        QFile::remove(WorkDir::file(file));
        m_prompt.message(QStringLiteral("Auswahl %1 gelöscht.").arg(stored));
        return true;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Auswahl_loeschen"));
        return false;
    }
}

// The name list is fetched once and serves both the lookup of the old name and the clash check
// with the new one.
bool Auswahl::umbenennen(Art art, const QString& name)
{
    try {
        const QStringList names = isReserved(art, name) ? QStringList() : gespeicherteNamenHolen(art);
        const QString stored = findName(names, name);
        if (stored.isEmpty()) {
            m_prompt.message(QStringLiteral("Wählen Sie zuerst eine gespeicherte Auswahl !"));
            return false;
        }
        const auto answer = m_prompt.inputText(QStringLiteral("Neuer Name für die Auswahl %1 ?").arg(stored), stored,
                                               QStringLiteral("Auswahl umbenennen"));
        if (!answer)
            return false;
        const QString neu = answer->trimmed();
        if (const QChar c = auswahl::verbotenesZeichen(neu); !c.isNull()) {
            m_prompt.message(QStringLiteral("Name mit %1 nicht erlaubt !").arg(c));
            return false;
        }
        // An unchanged name (exact, with case) does nothing; a change of case only, "Monat" to
        // "MONAT", goes on, since the clash check below finds the selection itself.
        if (neu.isEmpty() || neu == stored)
            return false;
        if (isReserved(art, neu)) {
            m_prompt.message(QStringLiteral("Der Name %1 ist für die festen Einträge reserviert !").arg(neu));
            return false;
        }
        if (!nameZulaessig(neu))
            return false;
        if (const QString other = findName(names, neu); !other.isEmpty() && other.compare(stored, Qt::CaseInsensitive) != 0) {
            m_prompt.message(QStringLiteral("Eine Auswahl %1 gibt es schon !").arg(other));
            return false;
        }
        if (!angemeldet())
            return false;
        if (!m_link.AuswahlUmbenennen(dateiname(stored, art), dateiname(neu, art)).ok) {
            m_prompt.message(QStringLiteral("Auswahl %1 konnte nicht umbenannt werden !").arg(stored));
            return false;
        }
        // Only the old local copy is removed; the new name has none until it is fetched.
        QFile::remove(WorkDir::file(dateiname(stored, art)));
        m_prompt.message(QStringLiteral("Auswahl %1 heißt jetzt %2.").arg(stored, neu));
        return true;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Auswahl_umbenennen"));
        return false;
    }
}

// The log-on is offered where possible, but the file is sent even without one; ok only when the
// server confirmed the save.
bool Auswahl::send(const QString& file)
{
    if (!m_link.loggedIn() && anmelden)
        anmelden();
    // A refusal (not logged on, the plant's list full) is no save.
    if (!m_link.ArbeitsdateiSenden(file).ok) {
        m_prompt.message(kSendFailed);
        return false;
    }
    m_prompt.message(QStringLiteral("Auswahl als Datei %1 gespeichert.").arg(file));
    return true;
}

// QSaveFile replaces the file only on commit, so a failed write keeps the previous copy; opened
// tells a file that could not be created from one that could not be written, for the message.
static bool writeLocal(const QString& path, const QByteArray& data, bool& opened)
{
    QSaveFile f(path);
    opened = f.open(QIODevice::WriteOnly);
    if (!opened)
        return false;
    return f.write(data) == data.size() && f.commit();
}

// Checks the name again because it may come from a dialog; the local file is written before
// sending and stays when the send fails, which gives NurLokal.
Auswahl::Gespeichert Auswahl::saveReport(const QString& name)
{
    if (isReserved(Art::Berichte, name) || !auswahl::verbotenesZeichen(name).isNull() || name.isEmpty())
        return Gespeichert::Nichts;
    if (!nameZulaessig(name) || !ersetzenErlaubt(Art::Berichte, name, {}))
        return Gespeichert::Nichts;
    const QString file = name + QStringLiteral(".CxP");
    bool opened = false;
    if (!writeLocal(WorkDir::file(file), auswahl::encodeReport(marks), opened)) {
        m_prompt.message(opened ? QStringLiteral("Fehler beim Schreiben der Auswahldatei !")
                                : QStringLiteral("Kann Auswahldatei nicht anlegen !"));
        return Gespeichert::Nichts;
    }
    return send(file) ? Gespeichert::Uebertragen : Gespeichert::NurLokal;
}

// edited is the name of the selection being edited, so storing under that same name replaces it
// without a question.
Auswahl::Gespeichert Auswahl::saveGraphic(const QString& name, const QString& edited)
{
    if (isReserved(Art::Grafik, name) || !auswahl::verbotenesZeichen(name).isNull() || name.isEmpty())
        return Gespeichert::Nichts;
    if (!nameZulaessig(name) || !ersetzenErlaubt(Art::Grafik, name, edited))
        return Gespeichert::Nichts;
    const QString file = name + QStringLiteral(".CxG");
    bool opened = false;
    if (!writeLocal(WorkDir::file(file), auswahl::encodeGraphic(graphic), opened)) {
        m_prompt.message(opened ? QStringLiteral("Fehler beim Schreiben der Auswahldatei !")
                                : QStringLiteral("Kann Auswahldatei nicht anlegen !"));
        return Gespeichert::Nichts;
    }
    return send(file) ? Gespeichert::Uebertragen : Gespeichert::NurLokal;
}

// Grafik checks the count against kMaxGraphic before the dialog; Grafik and Export are both stored
// as graphic selections, and nothing marked ends quietly with nullopt.
std::optional<QString> Auswahl::speichern(Art art, const GraphicDialog& dialog)
{
    try {
        std::optional<QString> name;
        Gespeichert g = Gespeichert::Nichts;
        switch (art) {
        case Art::Berichte:
            name = askName();
            if (name)
                g = saveReport(*name);
            break;
        case Art::Grafik: {
            const int count = graphicCount();
            if (count > auswahl::kMaxGraphic) {
                m_prompt.message(QStringLiteral("Mehr als %1 Werte für Grafik ausgewählt !").arg(auswahl::kMaxGraphic));
                return std::nullopt;
            }
            if (count == 0 || !dialog)
                return std::nullopt;
            name = dialog(QString());
            if (name)
                g = saveGraphic(*name);
            break;
        }
        case Art::Export:
            if (graphicCount() == 0)
                return std::nullopt;
            name = askName();
            if (name)
                g = saveGraphic(*name);
            break;
        }
        // Only a selection the server holds may be offered: a name left in the box after a
        // failed transfer would be gone at the next refresh.
        if (g != Gespeichert::Uebertragen)
            return std::nullopt;
        return name;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Bt_SpeichernClick"));
        return std::nullopt;
    }
}

// The dialog proposes the combo's name; saving under it again replaces the selection without
// asking, and only a save the server confirmed returns the name.
std::optional<QString> Auswahl::bearbeiten(const QString& comboText, bool anySelected, const GraphicDialog& dialog)
{
    try {
        if (!anySelected || !dialog)
            return std::nullopt;
        const auto name = dialog(comboText);
        if (!name || saveGraphic(*name, comboText) != Gespeichert::Uebertragen)
            return std::nullopt;
        return name;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! bt_bearbClick"));
        return std::nullopt;
    }
}
