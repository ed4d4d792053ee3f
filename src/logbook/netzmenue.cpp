/*
 * Carries out the network settings menu items, the online data re-fetch and the plant change on a
 * ServerLink. The settings items copy the link's edited settings, ask through askWholeNumber or
 * the prompt, and hand the changed copy back through einstellungenBearbeitet. Time-out and refresh
 * interval also update the active settings through setSettings. Port and address change only the
 * edited copy, so an initialised link gets a restart notice.
 */
#include "logbook/netzmenue.h"
#include "protocol/rechte.h"
#include "model/helpers.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include <QFileInfo>

#include <limits>

namespace netzmenue {

namespace {
const QString kRestart = QStringLiteral("Eine Änderung wird erst nach dem Neustart von Tarolog wirksam !");
}

bool ServerPort1Click(ServerLink& link)
{
    TcpIpSettings edited = link.bearbeiteteEinstellungen();
    // The proposal is the edited port within the link's port limits; an empty result returns false
    // and nothing is stored.
    const auto v = link.askWholeNumber(helpers::inputQuestion(helpers::InputKind::Port), edited.port,
                                       ServerLink::kMinPort, ServerLink::kMaxPort);
    if (!v)
        return false;
    edited.port = *v;
    link.einstellungenBearbeitet(edited);
    if (link.initialised() && link.prompt())
        link.prompt()->message(kRestart);
    return true;
}

bool TimeOut1Click(ServerLink& link)
{
    TcpIpSettings edited = link.bearbeiteteEinstellungen();
    // Unlike the port, the proposal comes from the active settings, and the range is 1 to 3600
    // seconds.
    const auto v = link.askWholeNumber(helpers::inputQuestion(helpers::InputKind::TimeOut), link.settings().timeoutSeconds, 1, 3600);
    if (!v)
        return false;
    TcpIpSettings active = link.settings();
    // Both copies get the same value: the active copy applies it now, and the edited copy is what
    // gets saved.
    active.timeoutSeconds = edited.timeoutSeconds = *v;
    link.setSettings(active); // the progress bar's range follows
    link.einstellungenBearbeitet(edited);
    return true;
}

bool Aktualisierung1Click(ServerLink& link)
{
    TcpIpSettings edited = link.bearbeiteteEinstellungen();
    // Any int is accepted here; a negative answer such as -5 is stored as 0 by the max below.
    const auto v = link.askWholeNumber(helpers::inputQuestion(helpers::InputKind::Aktualisierung),
                                       link.settings().aktualisierungMinutes, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max());
    if (!v)
        return false;
    TcpIpSettings active = link.settings();
    active.aktualisierungMinutes = edited.aktualisierungMinutes = std::max(0, *v);
    link.setSettings(active);
    link.einstellungenBearbeitet(edited);
    return true;
}

bool ServerAdresse1Click(ServerLink& link, const std::function<QString(const QString& startDir)>& chooseProgram)
{
    Prompt* prompt = link.prompt();
    // Without a prompt nobody can be asked, so nothing changes.
    if (!prompt)
        return false;
    TcpIpSettings edited = link.bearbeiteteEinstellungen();
    const std::optional<QString> answer = prompt->inputText(QStringLiteral("IP-Adresse des Servers"), edited.server);
    if (!answer)
        return false;
    const QString address = answer->trimmed();
    if (address.isEmpty()) {
        prompt->message(QStringLiteral("Fehlerhafte Eingabe !"));
        return false;
    }
    edited.server = address;
    // Only for "localhost", in any letter case, is the server program chosen, starting in the
    // current program's folder; an empty choice keeps the old path.
    if (address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 && chooseProgram) {
        const QString chosen = chooseProgram(QFileInfo(link.serverProgram()).absolutePath());
        if (!chosen.isEmpty())
            edited.serverpfad = chosen;
    }
    link.einstellungenBearbeitet(edited);
    if (link.initialised())
        prompt->message(kRestart);
    return true;
}

void ExterneServer1Click(ServerLink& link)
{
    if (link.prompt())
        link.prompt()->message(QStringLiteral("Diese Funktion wurde nicht eingebunden !"));
}

bool onlineNeuAbrufen(ServerLink& link, ServerLink::Onlinequelle quelle, const QDate& day,
                      const std::function<bool()>& rightGranted)
{
    Prompt* prompt = link.prompt();
    // A given guard replaces the built-in check entirely and shows its own messages; without one,
    // the log-on state and the OnlineDatenAbrufen right at the current level decide.
    if (rightGranted) {
        if (!rightGranted())
            return false;
    } else if (!link.loggedIn() || !link.rights.allows(rechte::OnlineDatenAbrufen, link.rightsLevel())) {
        if (prompt)
            prompt->message(QStringLiteral("Sie haben keine ausreichenden Rechte !"));
        return false;
    }
    // An invalid day falls back to today; the question shows the day padded to two digits, then
    // the month name and the year.
    const QDate d = day.isValid() ? day : QDate::currentDate();
    const QString what = quelle == ServerLink::Onlinequelle::Kanal ? QStringLiteral("Kanal-Daten") : QStringLiteral("ONDAX-Daten");
    const QString date = QStringLiteral("%1. %2 %3")
                             .arg(d.day(), 2, 10, QLatin1Char('0'))
                             .arg(helpers::monthName(d.month()))
                             .arg(d.year());
    // Without a prompt the question cannot be asked, so the request is never sent.
    if (!prompt || !prompt->question(QStringLiteral("%1 ab dem %2 neu abrufen ?").arg(what, date)))
        return false;
    if (!link.onlineDatenAbrufen(quelle, d).ok) {
        prompt->message(QStringLiteral("Online-Datenerfassung nicht möglich !"));
        return false;
    }
    return true;
}

void plantSelected(ServerLink& link, int index)
{
    // Limits are sent before Anlage_wechseln switches the plant, and only for a logged-in user
    // holding the GrenzwerteAendern right.
    if (link.loggedIn() && link.rights.allows(rechte::GrenzwerteAendern, link.rightsLevel()))
        link.LimitsSenden();
    link.Anlage_wechseln(index);
}

} // namespace netzmenue
