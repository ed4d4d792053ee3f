#pragma once
// The questions the logic asks its user ("Wollen Sie …?", message boxes, number inputs).
// The program answers them with dialogs, the headless report program from its options and
// standard input, tests with scripted answers.
#include <QString>
#include <QStringList>
#include <optional>

class Prompt {
public:
    enum class Icon { Information, Warning, Critical, Question };
    virtual ~Prompt() = default;

    // A message box with one button, "OK" unless another caption is given.
    virtual void message(const QString& text, const QString& title = QString(), Icon icon = Icon::Information,
                         const QString& button = QString()) = 0;
    // A yes/no question; true = yes.
    virtual bool question(const QString& text, const QString& title = QString(), Icon icon = Icon::Question) = 0;
    // A yes/no/cancel question: 1 = yes, 0 = no, -1 = cancel.
    virtual int questionYesNoCancel(const QString& text, const QString& title = QString()) = 0;
    // A single-line text input; nullopt = cancelled.
    virtual std::optional<QString> inputText(const QString& question, const QString& proposal,
                                             const QString& title = QString(), bool password = false) = 0;
};
