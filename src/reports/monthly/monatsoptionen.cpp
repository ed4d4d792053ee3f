/*
 * Reads and writes the monthly-report options in section Monatsbericht of the limits INI, and
 * loads, parses and writes the list of additional parameters in the working directory. It also
 * models the settings dialog. The model holds the options and list lines of the form
 * index=name;type: zeigen loads both, and the selection and edit methods change the list and set
 * m_geaendert. sichern writes or removes the list file, and speichernUndEnde refuses while the
 * list has unsaved changes and otherwise writes the options. monatsberichtEinstellen checks the
 * right, fetches the list from the server, runs the dialog and sends the file back.
 */
#include "reports/monthly/monatsoptionen.h"

#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/workdir.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
const QString kSection = QStringLiteral("Monatsbericht");

QString key(const char* k) { return QString::fromLatin1(k); }

// Values outside 0 … max fall back to def rather than being clamped, so RG14 = 5 reads as the
// default 2.
int optionswahl(const IniFile& ini, const QString& k, int def, int max)
{
    const int v = ini.readInteger(kSection, k, def);
    return v < 0 || v > max ? def : v;
}
} // namespace

MonatsOptionen MonatsOptionen::lesen(const IniFile& limits)
{
    MonatsOptionen o;
    // Missing keys give the defaults passed here, which match the struct's field initialisers.
    for (int i = 0; i < 3; ++i)
        o.textzusatz[i] = limits.readString(kSection, QStringLiteral("Textzusatz%1").arg(i + 1));
    for (int i = 0; i < 9; ++i)
        o.anzeigen[i] = limits.readBool(kSection, QStringLiteral("CB%1").arg(i + 1), true);
    o.bsbAbbau = limits.readBool(kSection, key("CB11"), true);
    o.pgesAbbau = limits.readBool(kSection, key("CB12"), true);
    o.ngesAbbau = limits.readBool(kSection, key("CB13"), true);
    o.csbAbbau = limits.readBool(kSection, key("CB15"), false);
    // The default is taken from the field initialiser, 2, so both places give the same value.
    o.rg14 = optionswahl(limits, key("RG14"), MonatsOptionen{}.rg14, 2);
    o.cb16 = limits.readBool(kSection, key("CB16"), false);
    // RGM1 defaults to 0 (Zulauf) and RGM2 … RGM4 to 1 (Zul.Biol.), as in the field initialiser.
    const std::array<int, 4> def{0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
        o.messungen[i] = optionswahl(limits, QStringLiteral("RGM%1").arg(i + 1), def[i], 1);
    return o;
}

void MonatsOptionen::schreiben(IniFile& limits) const
{
    // The batch object lives until the function returns, so every write below falls inside it.
    IniBatch batch(limits);
    for (int i = 0; i < 3; ++i)
        limits.writeString(kSection, QStringLiteral("Textzusatz%1").arg(i + 1), textzusatz[i]);
    for (int i = 0; i < 9; ++i)
        limits.writeBool(kSection, QStringLiteral("CB%1").arg(i + 1), anzeigen[i]);
    limits.writeBool(kSection, key("CB11"), bsbAbbau);
    limits.writeBool(kSection, key("CB12"), pgesAbbau);
    limits.writeBool(kSection, key("CB13"), ngesAbbau);
    limits.writeBool(kSection, key("CB15"), csbAbbau);
    limits.writeInteger(kSection, key("RG14"), rg14);
    limits.writeBool(kSection, key("CB16"), cb16);
    for (int i = 0; i < 4; ++i)
        limits.writeInteger(kSection, QStringLiteral("RGM%1").arg(i + 1), messungen[i]);
}

namespace zusatzparameter {

QString typName(int typ)
{
    // The array position equals the Typ enum value. A type outside 0 … 4 gives an empty string.
    static const char* const names[] = {"Min.", "Max.", "Anz.", "Sum.", "Mit."};
    return typ >= 0 && typ <= 4 ? QString::fromLatin1(names[typ]) : QString();
}

std::optional<Eintrag> zerlegen(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq <= 0 rejects lines without '=' and lines that start with it, which have no index.
    if (eq <= 0)
        return std::nullopt;
    const auto index = numtext::parseInteger(line.left(eq));
    // The text before '=' must parse as an integer in 1 … 253.
    if (!index || *index < 1 || *index > 253)
        return std::nullopt;
    Eintrag e;
    e.index = *index;
    const qsizetype semi = line.indexOf(QLatin1Char(';'), eq + 1);
    // The name runs from after '=' up to the first ';' or the line's end. "12=CSB Zulauf;4" gives
    // index 12, name "CSB Zulauf" and type 4.
    e.name = semi < 0 ? line.mid(eq + 1) : line.mid(eq + 1, semi - eq - 1);
    if (semi >= 0) {
        // At most three characters after ';' are parsed as the type. A type that does not parse or
        // lies outside 0 … 4 leaves typ unset, but the line still counts as an entry.
        const auto t = numtext::parseInteger(line.mid(semi + 1, 3));
        if (t && *t >= 0 && *t <= 4)
            e.typ = *t;
    }
    return e;
}

QStringList laden(QStringList* meldungen)
{
    QFile f(WorkDir::file(QString::fromLatin1(kDatei)));
    // A missing file is no error and adds no message.
    if (!f.exists())
        return {};
    const auto melden = [&](const QString& t) {
        if (meldungen)
            meldungen->append(t);
    };
    // A file over kMaxBytes is rejected before it is opened, and so is one that cannot be opened,
    // each with the same message.
    if (f.size() > kMaxBytes || !f.open(QIODevice::ReadOnly)) {
        melden(QStringLiteral("%1 ist fehlerhaft und wird nicht gelesen !").arg(QString::fromLatin1(kDatei)));
        return {};
    }
    // The file is decoded as Windows-1252. CR LF is tried before the single characters, so each CR
    // LF pair is one break and files with any line ending read alike.
    const QStringList lines = cp1252::decode(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QStringList out;
    int falsch = 0;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Lines beyond kMaxEintraege are counted together with unparsable ones. Valid lines are
        // kept as their raw text, not rebuilt from the parsed entry.
        if (!zerlegen(line) || out.size() >= kMaxEintraege) {
            ++falsch;
            continue;
        }
        out.append(line);
    }
    if (falsch > 0)
        melden(QStringLiteral("%1: %2 fehlerhafte Zeilen wurden übergangen.").arg(QString::fromLatin1(kDatei)).arg(falsch));
    return out;
}

bool schreiben(const QStringList& entries)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous list file in place.
    QSaveFile f(WorkDir::file(QString::fromLatin1(kDatei)));
    QByteArray b;
    for (const QString& e : entries)
        b += cp1252::encode(e) + "\r\n";
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size() && f.commit();
}

} // namespace zusatzparameter

const QString MonBerEinstellModell::kNichtVorhanden = QStringLiteral("NICHT VORHANDEN !");

void MonBerEinstellModell::zeigen(const IniFile& limits, QStringList* meldungen)
{
    optionen = MonatsOptionen::lesen(limits);
    m_liste = zusatzparameter::laden(meldungen);
    m_geaendert = false;
    // The selection is cleared, but the previously chosen parameter number is kept and its name
    // looked up again.
    m_row = -1;
    parameterGewaehlt(m_nr);
}

void MonBerEinstellModell::parameterGewaehlt(int nr)
{
    m_nr = nr;
    m_typ.reset();
    const int pos = m_katalog.positionOf(nr);
    // A position of 0 or 1 gives kNichtVorhanden, which uebernehmen then refuses to add.
    m_name = pos == 0 || pos == 1 ? kNichtVorhanden : m_katalog.atPosition(pos).name.trimmed();
}

void MonBerEinstellModell::uebernehmen()
{
    // Entries are added as index=name without a type. sichern refuses to save until typGewaehlt
    // has given each one a type.
    if (m_name == kNichtVorhanden || m_liste.size() >= zusatzparameter::kMaxEintraege)
        return;
    m_liste.append(QStringLiteral("%1=%2").arg(m_nr).arg(m_name));
    m_geaendert = true;
}

void MonBerEinstellModell::eintragGewaehlt(int row)
{
    // Rows outside the list become -1, meaning no selection and no type shown.
    m_row = row >= 0 && row < m_liste.size() ? row : -1;
    m_typ.reset();
    if (m_row < 0)
        return;
    const QString& e = m_liste.at(m_row);
    const qsizetype semi = e.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return;
    // The type is read the same way as in zerlegen: up to three characters after ';', kept only
    // when in 0 … 4.
    const auto t = numtext::parseInteger(e.mid(semi + 1, 3));
    if (t && *t >= 0 && *t <= 4)
        m_typ = *t;
}

void MonBerEinstellModell::typGewaehlt(int typ)
{
    if (typ < 0 || typ > 4)
        return;
    m_typ = typ;
    if (m_row < 0)
        return;
    QString e = m_liste.at(m_row);
    const qsizetype semi = e.indexOf(QLatin1Char(';'));
    // The old ';' and up to four characters after it are removed before the new type is appended,
    // so "12=CSB;3" given type 4 becomes "12=CSB;4".
    if (semi >= 0)
        e.remove(semi, 5);
    e += QStringLiteral(";%1").arg(typ);
    m_liste[m_row] = e;
    m_geaendert = true;
}

void MonBerEinstellModell::entfernen()
{
    if (m_row < 0)
        return;
    m_liste.removeAt(m_row);
    m_row = -1;
    m_typ.reset();
    m_geaendert = true;
}

bool MonBerEinstellModell::sichern(Prompt& prompt)
{
    // An empty list deletes the local file instead of writing an empty one.
    // monatsberichtEinstellen then writes the empty file that goes to the server.
    if (m_liste.isEmpty()) {
        QFile::remove(WorkDir::file(QString::fromLatin1(zusatzparameter::kDatei)));
        m_geaendert = false;
        return true;
    }
    for (const QString& e : m_liste) {
        // A single entry without ';' has no type, and then nothing is written at all.
        if (!e.contains(QLatin1Char(';'))) {
            prompt.message(QStringLiteral("Einer der Parameter hat keinen Typ (min/max/mit/sum/anz) !"));
            return false;
        }
    }
    if (!zusatzparameter::schreiben(m_liste)) {
        prompt.message(QStringLiteral("Datei %1 konnte nicht geschrieben werden !").arg(QString::fromLatin1(zusatzparameter::kDatei)),
                       QString(), Prompt::Icon::Warning);
        return false;
    }
    prompt.message(QStringLiteral("Zusatzparameter gesichert."));
    m_geaendert = false;
    return true;
}

bool MonBerEinstellModell::speichernUndEnde(IniFile& limits, Prompt& prompt)
{
    // m_geaendert is cleared only by zeigen and by a successful sichern, so any edit after the
    // last save blocks closing.
    if (m_geaendert) {
        prompt.message(QStringLiteral("Sichern Sie zuerst die Liste der Zusatzparameter !"));
        return false;
    }
    prompt.message(QStringLiteral("Achtung bei Veränderungen in <Tagesfrachten> und <Zulauf-Messungen> :\r\nDie Daten "
                                  "für den Leistungsvergleich werden im Monatsbericht ermittelt.\r\nSie müssen neue "
                                  "Monatsberichte erstellen, um Ihre Änderung wirksam\r\nwerden zu lassen !"));
    // The notice comes before the write, and the write's outcome does not affect the returned
    // true.
    optionen.schreiben(limits);
    return true;
}

bool monatsberichtEinstellen(Arbeitsstand& stand, const std::function<void()>& dialogZeigen)
{
    return monatsberichtEinstellen(
        stand.link(), stand.prompt(), [&stand](int right) { return stand.rechtPruefen(right); }, dialogZeigen);
}

bool monatsberichtEinstellen(ServerLink& link, Prompt& prompt, const std::function<bool(int)>& rechtPruefen,
                             const std::function<void()>& dialogZeigen)
{
    // An empty rights callback counts as lacking the right, and the dialog does not open.
    if (!rechtPruefen || !rechtPruefen(rechte::MonatsprotokollEinstellen))
        return false;
    const QString name = QString::fromLatin1(zusatzparameter::kDatei);
    const Dateiergebnis geholt = link.DateiHolen(name);
    // A file the server does not have (fehlt) is not an error, and the dialog opens with whatever
    // laden finds locally.
    if (!geholt.ok && !geholt.fehlt) {
        prompt.message(QStringLiteral("Die Zusatzparameter konnten nicht vom Server gelesen werden !\r\n%1").arg(geholt.grund),
                       QString(), Prompt::Icon::Warning);
        return false;
    }
    if (dialogZeigen)
        dialogZeigen();
    // An emptied list must reach the server too, or its old entries come back at the next
    // opening; an empty file reads as no entries.
    if (geholt.ok && !QFile::exists(ServerLink::localPath(name)))
        zusatzparameter::schreiben({});
    // Nothing is sent when no file exists locally, which happens when the server had none and the
    // dialog saved nothing.
    if (QFile::exists(ServerLink::localPath(name))) {
        const Dateiergebnis gesendet = link.ArbeitsdateiSenden(name);
        if (!gesendet.ok)
            prompt.message(QStringLiteral("Die Zusatzparameter wurden nicht auf dem Server gespeichert !\r\n%1")
                               .arg(gesendet.grund),
                           QString(), Prompt::Icon::Warning);
    }
    // True once the dialog has been shown, whether or not the send succeeded.
    return true;
}
