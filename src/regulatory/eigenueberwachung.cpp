/*
 * Keeps a self-monitoring table in step with its files and with month results. tabelleLaden and
 * bindungLaden fill the grid and the binding of rows 1 … 100 to internal variable numbers;
 * einfuegen, directly or through monatEinfuegen after it fetches the month report, writes one
 * month's variable values into the bound rows of that month's column. speichern writes grid and
 * binding back, hochladeDateiSchreiben a semicolon-separated copy. einfuegen reads only t.bindung,
 * so the binding must be loaded before a month is inserted.
 */
#include "regulatory/eigenueberwachung.h"

#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"
#include "session/arbeitsstand.h"
#include "session/monatsergebnis.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace eigenueb {

Dateinamen dateinamen(const IniFile& ini)
{
    Dateinamen d;
    // Each key keeps its default when missing or blank; the current value is also the fallback
    // handed to readString, and values are trimmed.
    const auto lies = [&ini](const char* key, QString& ziel) {
        const QString v = ini.readString(QStringLiteral("Dateien"), QString::fromUtf8(key), ziel).trimmed();
        if (!v.isEmpty())
            ziel = v;
    };
    lies("Eigenüberwachung", d.stamm);
    lies("Eigenbindung", d.bindung);
    lies("InterneVariable", d.variablen);
    return d;
}

namespace {
// Splits Windows-1252 text into lines with CRLF or LF endings: "a\r\nb\r\n" gives "a", "b". One
// final line ending is dropped so it adds no empty last line, and empty input gives no lines at
// all.
QStringList zeilen(const QByteArray& data)
{
    QString text = cp1252::decode(data);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    QStringList out = text.split(QLatin1Char('\n'));
    for (QString& z : out)
        if (z.endsWith(QLatin1Char('\r')))
            z.chop(1);
    if (out.size() == 1 && out[0].isEmpty())
        out.clear();
    return out;
}
} // namespace

bool tabelleLaden(EigenTabelle& t, const QString& path, QChar trenner, Prompt& prompt)
{
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly)) {
        prompt.message(QStringLiteral("Kann Daten nicht aus >%1< lesen !").arg(path), QString(), Prompt::Icon::Warning);
        return false;
    }
    const QStringList z = zeilen(f.readAll());
    if (z.size() > EigenTabelle::kZeilen) {
        prompt.message(QStringLiteral("Die Tabelle >%1< hat %2 Zeilen; die Tabelle fasst nur %3 !")
                           .arg(path)
                           .arg(z.size())
                           .arg(EigenTabelle::kZeilen),
                       QString(), Prompt::Icon::Warning);
        return false;
    }
    // Cells go into a fresh grid and t.grid is replaced only after every row passed, so a rejected
    // file leaves the table as it was.
    Grid g(EigenTabelle::kZeilen, EigenTabelle::kSpalten);
    for (int r = 0; r < z.size(); ++r) {
        const QStringList zellen = z[r].split(trenner);
        if (zellen.size() > EigenTabelle::kSpalten) {
            prompt.message(QStringLiteral("Die Tabelle >%1< hat in Zeile %2 mehr als %3 Spalten !")
                               .arg(path)
                               .arg(r + 1)
                               .arg(EigenTabelle::kSpalten),
                           QString(), Prompt::Icon::Warning);
            return false;
        }
        for (int c = 0; c < zellen.size(); ++c)
            g.setCell(r, c, zellen[c]);
    }
    t.grid = g;
    return true;
}

bool bindungLaden(EigenTabelle& t, const QString& path, Prompt& prompt)
{
    // All bindings are cleared first, so even a missing or unreadable file leaves the table
    // unbound.
    for (Bindung& b : t.bindung)
        b = Bindung{};
    QFile f(path);
    if (!f.exists()) {
        prompt.message(QStringLiteral("Zuordnung noch nicht vorhanden !"));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        prompt.message(QStringLiteral("Kann Einstellungen nicht aus >%1< lesen !").arg(path), QString(),
                       Prompt::Icon::Warning);
        return false;
    }
    const QStringList z = zeilen(f.readAll());
    QStringList falsch;
    for (int r = 1; r <= 100 && r <= z.size(); ++r) {
        const QStringList teile = z[r - 1].split(QLatin1Char('\t'));
        Bindung& b = t.bindung[r];
        const auto nummer = [&](int i) {
            bool ok = false;
            const QString s = teile.value(i).trimmed();
            s.toInt(&ok);
            return ok ? s : QString::number(r);
        };
        b.text = teile.value(0);
        b.nummer1 = nummer(1);
        b.nummer2 = nummer(2);
        bool ok = false;
        const int v = teile.value(3).trimmed().toInt(&ok);
        // Only variables 0 … 100 bind, and the name is everything after the fourth field with its
        // tabs kept. A non-empty bad number is reported; an empty one is not; both leave variable
        // and name cleared.
        if (ok && v >= 0 && v <= 100) {
            b.variable = v;
            b.name = teile.size() > 4 ? teile.mid(4).join(QLatin1Char('\t')) : QString();
        } else if (!teile.value(3).trimmed().isEmpty()) {
            falsch << QString::number(r);
        }
    }
    if (!falsch.isEmpty())
        prompt.message(QStringLiteral("Unbekannte Variablennummer in der Zuordnung (Zeile %1) – diese Zeilen bleiben "
                                      "ungebunden !")
                           .arg(falsch.join(QStringLiteral(", "))),
                       QString(), Prompt::Icon::Warning);
    return true;
}

QByteArray bindungText(const EigenTabelle& t)
{
    QByteArray out;
    // Always writes 100 CRLF-terminated lines; the first field is column 15 of the row in the
    // grid, not the stored binding text.
    for (int r = 1; r <= 100; ++r) {
        const Bindung& b = t.bindung[r];
        const QString zeile = QStringList{t.grid.cell(r, 15), b.nummer1.isEmpty() ? QString::number(r) : b.nummer1,
                                          b.nummer2.isEmpty() ? QString::number(r) : b.nummer2,
                                          QString::number(b.variable), b.name}
                                  .join(QLatin1Char('\t'));
        out += cp1252::encode(zeile) + "\r\n";
    }
    return out;
}

bool einfuegen(EigenTabelle& t, int monat, const MonatsVariablen& werte, const std::function<int(int)>& decimals,
               bool ueberschreiben, Prompt& prompt)
{
    if (monat < 1 || monat > 12)
        return false;
    // Month m fills column m − 1: March (3) goes to column 2.
    const int spalte = monat - 1;
    const int letzte = t.grid.rowCount() - 1;
    // The check covers every bound row before anything is written, so a refusal changes no cell.
    if (!ueberschreiben)
        for (int r = 1; r <= letzte && r <= 100; ++r)
            if (t.bindung[r].variable > 0 && !t.grid.cell(r, spalte).isEmpty()) {
                prompt.message(QStringLiteral("Alte Werte vorhanden ! (Überschreiben=AUS)"));
                return false;
            }
    for (int r = 1; r <= letzte && r <= 100; ++r) {
        const int v = t.bindung[r].variable;
        // Unbound rows, variables without a value and NaN or infinite values are skipped, leaving
        // their cells as they were.
        if (v <= 0 || !werte[v] || !std::isfinite(*werte[v]))
            continue;
        // Formatted at width 15 and trimmed, with the variable's decimals, or 1 when no callback
        // is given.
        t.grid.setCell(r, spalte, formatValue(*werte[v], 15, decimals ? decimals(v) : 1).trimmed());
    }
    // Set whenever the month is valid and nothing was refused, even if no cell changed.
    t.geaendert = true;
    return true;
}

namespace {
bool schreibeDatei(const QString& path, const QByteArray& data, Prompt& prompt)
{
    // QSaveFile replaces the target only on commit, so a failed or short write leaves the old file
    // intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        prompt.message(QStringLiteral("Kann Einstellungen nicht in >%1< speichern !").arg(path), QString(),
                       Prompt::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace

bool speichern(const EigenTabelle& t, const QString& tabellenPfad, const QString& bindungsPfad, Prompt& prompt)
{
    // The binding file is written only if saving the tab-separated table succeeded.
    return Grid_speichern_ab(t.grid, tabellenPfad, QLatin1Char('\t'), 0, 0, prompt)
           && schreibeDatei(bindungsPfad, bindungText(t), prompt);
}

bool hochladeDateiSchreiben(const EigenTabelle& t, const QString& path, Prompt& prompt)
{
    return Grid_speichern_ab(t.grid, path, QLatin1Char(';'), 0, 0, prompt);
}

Dateiergebnis holen(ServerLink& link, const QString& name, const QString& plant)
{
    return link.DateiHolen(name, plant);
}

Dateiergebnis senden(ServerLink& link, const QString& name)
{
    return link.ArbeitsdateiSenden(name);
}

Einfuegung monatEinfuegen(Arbeitsstand& stand, EigenTabelle& t, int jahr, int monat, bool ueberschreiben,
                          QString& grund)
{
    // Internal variables come first because their decimals format the inserted values; grund is
    // set only when a step fails.
    if (const QString fehlt = stand.interneVariablenBereitstellen(); !fehlt.isEmpty()) {
        grund = QStringLiteral("Die internen Variablen konnten nicht gelesen werden: %1").arg(fehlt);
        return Einfuegung::OhneVariablen;
    }
    ServerLink& link = stand.link();
    MonthResult r;
    // The report must be both fetched from the server and read into r; either failing ends with
    // KeinBericht.
    if (!monatsbericht::holen(link, monat, jahr).ok || !monatsbericht::lesen(monat, jahr, r)) {
        grund = QStringLiteral("Monatsbericht für %1/%2 nicht gefunden !").arg(monat).arg(jahr);
        return Einfuegung::KeinBericht;
    }
    const MonatsVariablen v = monatsVariablen(r, stand.rollen(), stand.anlagenwerte().ausbaugroesse);
    const InterneVariablen& iv = stand.interneVariablen();
    // Eingefuegt when einfuegen wrote the column, Unveraendert when it refused.
    return einfuegen(t, monat, v, [&iv](int n) { return iv[n].decimals; }, ueberschreiben, stand.prompt())
               ? Einfuegung::Eingefuegt
               : Einfuegung::Unveraendert;
}

} // namespace eigenueb
