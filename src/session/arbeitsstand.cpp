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

QString Arbeitsstand::exportverzeichnis() const
{
    QString dir = m_settings.programm.exportverzeichnis;
    // An old Windows setting means nothing on this system.
    if (dir.isEmpty() || dir.contains(QLatin1Char('\\')) || (dir.size() >= 2 && dir.at(1) == QLatin1Char(':')))
        dir = WorkDir::defaultExportDir();
    return dir;
}
