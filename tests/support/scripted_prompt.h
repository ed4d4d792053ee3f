#pragma once
// Scripted answers for tests and benchmarks: every call is recorded; answers are taken from
// queues, and when a queue is empty the default answer is used.
#include "model/prompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ScriptedPrompt : public Prompt {
public:
    void message(const QString& text, const QString& title, Icon icon, const QString& button) override
    {
        log.append(text);
        messages.append(text);
        messageIcons.append(icon);
        messageButtons.append(button);
        (void)title;
    }
    bool question(const QString& text, const QString&, Icon icon) override
    {
        log.append(text);
        questions.append(text);
        questionIcons.append(icon);
        if (yesNoAnswers.isEmpty())
            return defaultYes;
        return yesNoAnswers.takeFirst();
    }
    int questionYesNoCancel(const QString& text, const QString&) override
    {
        log.append(text);
        questions.append(text);
        if (yncAnswers.isEmpty())
            return defaultYes ? 1 : 0;
        return yncAnswers.takeFirst();
    }
    std::optional<QString> inputText(const QString& q, const QString& proposal, const QString&, bool) override
    {
        log.append(q);
        inputs.append(q);
        if (textAnswers.isEmpty())
            return std::nullopt;
        return textAnswers.takeFirst();
    }

    QStringList log;       // every text shown, in order
    QStringList messages;  // message() texts
    QStringList questions; // question texts
    QStringList inputs;    // input questions
    QList<Icon> messageIcons;
    QStringList messageButtons; // empty = the plain "OK"
    QList<Icon> questionIcons;
    QList<bool> yesNoAnswers;
    QList<int> yncAnswers;
    QList<std::optional<QString>> textAnswers;
    bool defaultYes = false;
};
