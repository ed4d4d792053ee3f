// The network settings the operator may change from the settings menu.
#include "model/helpers.h"
#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include <QFileInfo>

#include <limits>

namespace {
// Shown after a change that the running link does not take over, once the link has been
// initialised.
const QString kRestart = QStringLiteral("Eine Änderung wird erst nach dem Neustart von Tarolog wirksam !");
}

// Repeats the question until a whole number between minimum and maximum comes back or the operator
// cancels. A rejected answer is offered again as the next proposal so a typo can be corrected: "
// 80x" fails toInt, the error box appears, and " 80x" comes back in the field.
std::optional<int> ServerLink::askWholeNumber(const QString& question, int proposal, int minimum, int maximum)
{
    if (!m_prompt)
        return std::nullopt;
    QString text = QString::number(proposal);
    for (;;) {
        const std::optional<QString> answer = m_prompt->inputText(question, text);
        if (!answer)
            return std::nullopt;
        bool ok = false;
        const int v = answer->trimmed().toInt(&ok);
        // The ranges in the questions are advice; only values the link cannot work with are refused.
        if (ok && v >= minimum && v <= maximum)
            return v;
        m_prompt->message(QStringLiteral("Fehlerhafte Eingabe !"));
        text = *answer;
    }
}

bool ServerLink::ServerPort1Click()
{
    // The edit set is copied from the running settings only on the first edit. Later edits build
    // on it, so several changed values are saved together.
    if (!m_haveEdited)
        m_edited = m_settings;
    const auto v = askWholeNumber(helpers::inputQuestion(helpers::InputKind::Port), m_edited.port, kMinPort, kMaxPort);
    if (!v)
        return false;
    // Only the edited copy changes. The port in use stays until the restart, which is why the
    // notice follows once the link is initialised.
    m_edited.port = *v;
    m_haveEdited = true;
    emit settingsEdited(m_edited);
    if (m_initialised && m_prompt)
        m_prompt->message(kRestart);
    return true;
}

bool ServerLink::TimeOut1Click()
{
    if (!m_haveEdited)
        m_edited = m_settings;
    const auto v = askWholeNumber(helpers::inputQuestion(helpers::InputKind::TimeOut), m_settings.timeoutSeconds, 1, 3600);
    if (!v)
        return false;
    // Unlike the port, the time-out takes effect at once in the running link as well as in the
    // edit set. The progress bar's maximum follows it.
    m_settings.timeoutSeconds = m_edited.timeoutSeconds = *v;
    m_haveEdited = true;
    emit barNetRangeChanged(*v);
    emit settingsEdited(m_edited);
    return true;
}

bool ServerLink::Aktualisierung1Click()
{
    if (!m_haveEdited)
        m_edited = m_settings;
    // Any whole number is accepted, and a negative one is stored as 0: an answer of -5 becomes 0.
    const auto v = askWholeNumber(helpers::inputQuestion(helpers::InputKind::Aktualisierung), m_settings.aktualisierungMinutes,
                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!v)
        return false;
    m_settings.aktualisierungMinutes = m_edited.aktualisierungMinutes = std::max(0, *v);
    m_haveEdited = true;
    emit settingsEdited(m_edited);
    return true;
}

bool ServerLink::ServerAdresse1Click(const std::function<QString(const QString& startDir)>& chooseProgram)
{
    if (!m_prompt)
        return false;
    if (!m_haveEdited)
        m_edited = m_settings;
    const std::optional<QString> answer = m_prompt->inputText(QStringLiteral("IP-Adresse des Servers"), m_edited.server);
    if (!answer)
        return false;
    const QString address = answer->trimmed();
    if (address.isEmpty()) {
        m_prompt->message(QStringLiteral("Fehlerhafte Eingabe !"));
        return false;
    }
    m_edited.server = address;
    m_haveEdited = true;
    // Only for a local server may the operator pick the server program. The choice starts in the
    // folder of the current program, and an empty choice keeps the old path.
    if (address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 && chooseProgram) {
        const QString chosen = chooseProgram(QFileInfo(serverProgram()).absolutePath());
        if (!chosen.isEmpty())
            m_edited.serverpfad = chosen;
    }
    emit settingsEdited(m_edited);
    if (m_initialised)
        m_prompt->message(kRestart);
    return true;
}

void ServerLink::ExterneServer1Click()
{
    if (m_prompt)
        m_prompt->message(QStringLiteral("Diese Funktion wurde nicht eingebunden !"));
}
