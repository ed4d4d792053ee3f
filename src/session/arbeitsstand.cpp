/*
 * Sets up the working state's prompt, settings files and selections once the working directory is
 * known, then serves rights checks, the internal variables and the export directory. einrichten
 * must run first: rechtPruefen and the variable loading dereference the prompt it stores. The
 * internal variables are fetched from the server and read into the two grids, and a flag remembers
 * a clean load so later reports reuse it instead of fetching again.
 */
#include "session/arbeitsstand.h"

#include "model/workdir.h"
#include "session/benutzer.h"

Arbeitsstand::Arbeitsstand() = default;

Arbeitsstand::~Arbeitsstand() = default;

void Arbeitsstand::einrichten(Prompt& prompt)
{
    m_prompt = &prompt;
    m_link.setPrompt(m_prompt);
    m_tarologIni = &settings::tarologIni();
    m_serverIni = std::make_unique<IniFile>(settings::serverIniPath());
    m_limitsIni = std::make_unique<IniFile>(settings::limitsIniPath());
    m_auswahl = std::make_unique<Auswahl>(m_link, prompt);
}

bool Arbeitsstand::rechtPruefen(int right)
{
    return ::rechtPruefen(m_benutzer, m_link.rights, right, m_anmelden, *m_prompt);
}

QString Arbeitsstand::interneVariablenLaden(bool lokaleKopie)
{
    const QString file = m_server.interneVariable;
    const Dateiergebnis e = m_link.DateiHolen(file, QStringLiteral("@_ANL0"));
    QString grund;
    if (!e.ok && !e.fehlt) {
        grund = e.grund;
        // Without the server's file the defaults would be computed with: values the plant never set.
        if (!lokaleKopie)
            return grund;
    }
    if (!m_variablen.ladenBeimStart(WorkDir::file(file), m_variablenGrid, m_eigenGrid, m_prompt))
        return grund.isEmpty() ? QStringLiteral("%1 kann nicht gelesen werden.").arg(file) : grund;
    // Only a load after a sound fetch (or a fehlt) counts as done: values read from the local copy
    // after a failed fetch are used now, but interneVariablenBereitstellen fetches again next
    // time.
    m_variablenGeladen = grund.isEmpty();
    return grund;
}

QString Arbeitsstand::interneVariablenBereitstellen()
{
    return m_variablenGeladen ? QString() : interneVariablenLaden();
}

QString Arbeitsstand::exportverzeichnis() const
{
    QString dir = m_settings.programm.exportverzeichnis;
    // An old Windows setting means nothing on this system.
    if (dir.isEmpty() || dir.contains(QLatin1Char('\\')) || (dir.size() >= 2 && dir.at(1) == QLatin1Char(':')))
        dir = WorkDir::defaultExportDir();
    return dir;
}
