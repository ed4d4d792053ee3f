/*
 * Loads the main window's appearance from the INI file's Programm and Hauptform sections into an
 * Erscheinung and computes scaled window sizes from the stored percentage. On a first start on a
 * small screen, and when the row count is missing, it writes defaults back to the file. The two
 * settings-menu actions ask through the Prompt for a new size or a new export folder and store the
 * answer in the same INI file. Every function catches all exceptions, logs a short "Fehler !"
 * line, and returns its partial result or false.
 */
#include "logbook/erscheinung.h"

#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "model/workdir.h"

#include "model/numtext.h"

#include <QDir>
#include <QLocale>

namespace {
const QString kProgramm = QStringLiteral("Programm");
const QString kHauptform = QStringLiteral("Hauptform");

// Only positive numbers count; zero, negative values, NaN and text parseDecimal rejects all give
// nullopt.
std::optional<double> decimalComma(const QString& text)
{
    const std::optional<double> v = numtext::parseDecimal(text);
    if (!v || !(*v > 0.0))
        return std::nullopt;
    return v;
}
} // namespace

Erscheinung Init_Vars_3(IniFile& tarolog, bool firstStart, int screenWidth, double screenScale, Prompt& prompt)
{
    // The struct defaults double as read defaults, so a missing key keeps them; an exception
    // part-way returns what was read up to that point.
    Erscheinung e;
    e.screenScale = screenScale;
    try {
        e.skalierung = tarolog.readString(kProgramm, QStringLiteral("Skalierung"), e.skalierung);
        e.schriftart = tarolog.readString(kProgramm, QStringLiteral("Schriftart"), e.schriftart);
        e.schriftgroesse = tarolog.readInteger(kProgramm, QStringLiteral("Schriftgroesse"), e.schriftgroesse);
        e.formprozent = tarolog.readInteger(kProgramm, QStringLiteral("Formprozent"), e.formprozent);
        e.warnungen = tarolog.readBool(kProgramm, QStringLiteral("Warnungen"), e.warnungen);
        // Overrides the Formprozent just read with 80, both in the result and in the file.
        if (firstStart && screenScale < 1.0) {
            e.formprozent = 80;
            e.verkleinert = true;
            tarolog.writeInteger(kProgramm, QStringLiteral("Formprozent"), 80);
            prompt.message(QStringLiteral("Erster Start. Formular wird automatisch verkleinert."));
        }
        // Four area colours default to the system button face; the P5 and label colours have fixed
        // defaults, and the text colour defaults to 0.
        e.farbe = tarolog.readInteger(kHauptform, QStringLiteral("Farbe"), settings::kButtonFace);
        e.farbeP4 = tarolog.readInteger(kHauptform, QStringLiteral("FarbeP4"), settings::kButtonFace);
        e.farbeP3 = tarolog.readInteger(kHauptform, QStringLiteral("FarbeP3"), settings::kButtonFace);
        e.farbeKal = tarolog.readInteger(kHauptform, QStringLiteral("FarbeKal"), settings::kButtonFace);
        e.farbeP5 = tarolog.readInteger(kHauptform, QStringLiteral("FarbeP5"), 0x00FFFF);
        e.farbeLabel = tarolog.readInteger(kHauptform, QStringLiteral("FarbeLabel"), 0xFFFF00);
        e.farbeSchrift = tarolog.readInteger(kHauptform, QStringLiteral("FarbeSchrift"), 0);
        // On a screen exactly 1024 wide, or when Skalierung is no positive number, the caller's
        // screenScale stays; with Skalierung "1,25" on a 1280-wide screen, screenScale becomes
        // 1.25.
        if (screenWidth != 1024)
            if (const auto v = decimalComma(e.skalierung))
                e.screenScale = *v;
        int zeilen = tarolog.readInteger(kHauptform, QStringLiteral("ListboxZeilen"), 0);
        if (zeilen == 0) {
            zeilen = 14;
            tarolog.writeInteger(kHauptform, QStringLiteral("ListboxZeilen"), 14);
        }
        // A stored 0 counts as missing; the result is one more than the stored count, so the
        // default 14 gives 15.
        e.listboxZeilen = zeilen + 1;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Init_Vars_3"));
    }
    return e;
}

QSize skalierteGroesse(QSize size, int formprozent, int screenWidth)
{
    // 100 % and non-positive percentages leave the size unchanged.
    if (formprozent == 100 || formprozent <= 0)
        return size;
    QSize s(size.width() * formprozent / 100, size.height() * formprozent / 100);
    if (screenWidth == 1024)
        s = QSize(s.width() / 10 * (formprozent / 10) + 30, s.height() / 10 * (formprozent / 10) + 30);
    return s;
}

bool Groesse1Click(IniFile& tarolog, Prompt& prompt)
{
    try {
        // The prompt starts from the stored percentage, or from 100 when none is stored.
        QString text = QString::number(tarolog.readInteger(kProgramm, QStringLiteral("Formprozent"), 100));
        for (;;) {
            const auto answer = prompt.inputText(QStringLiteral("Neue Größe in Prozent (50..150) ?"), text);
            if (!answer)
                return false;
            bool ok = false;
            // Surrounding blanks are ignored; a text that is not a whole number is offered again
            // as the next proposal.
            const int v = answer->trimmed().toInt(&ok);
            if (ok) {
                tarolog.writeInteger(kProgramm, QStringLiteral("Formprozent"), v);
                prompt.message(QStringLiteral("Eine Änderung wird erst nach dem Neustart von Tarolog wirksam !"));
                return true;
            }
            prompt.message(QStringLiteral("Fehlerhafte Eingabe !"));
            text = *answer;
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Groesse1Click"));
        return false;
    }
}

bool Exportverzeichnis_waehlen(IniFile& tarolog, QString& current, Prompt& prompt)
{
    try {
        // The proposal is the stored folder, or WorkDir's default export folder when none is
        // stored.
        QString proposal = tarolog.readString(kProgramm, QStringLiteral("Exportverzeichnis"));
        if (proposal.isEmpty())
            proposal = WorkDir::defaultExportDir();
        const auto answer = prompt.inputText(QStringLiteral("Anderes Verzeichnis für Export ?"), proposal,
                                             QStringLiteral("Exportverzeichnis"));
        // Both cancel and a blank answer return false without changing current or the file.
        if (!answer || answer->trimmed().isEmpty())
            return false;
        // cleanPath removes a trailing slash, so one is added back; the export directory is
        // expected to end in "/".
        QString dir = QDir::cleanPath(answer->trimmed());
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        current = dir;
        // mkpath also succeeds for a folder that already exists; only on success is the choice
        // written to the INI file.
        if (QDir().mkpath(dir)) {
            tarolog.writeString(kProgramm, QStringLiteral("Exportverzeichnis"), dir);
            return true;
        }
        prompt.message(QStringLiteral("Verzeichnis  > %1 <  kann nicht erstellt werden !").arg(dir));
        return false;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Exportverzeichnis1Click"));
        return false;
    }
}
