/*
 * Declares WidgetPrompt, the Prompt that shows Qt message boxes and input dialogs over an optional
 * parent widget.
 */
#pragma once
// The questions of the logic asked with message boxes and input dialogs.
#include "model/prompt.h"

class QWidget;

class WidgetPrompt : public Prompt {
public:
    explicit WidgetPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void message(const QString& text, const QString& title = QString(), Icon icon = Icon::Information,
                 const QString& button = QString()) override;
    bool question(const QString& text, const QString& title = QString(), Icon icon = Icon::Question) override;
    int questionYesNoCancel(const QString& text, const QString& title = QString()) override;
    std::optional<QString> inputText(const QString& question, const QString& proposal, const QString& title = QString(),
                                     bool password = false) override;

private:
    // Parent of every dialog opened. The class never deletes it, and a null pointer gives
    // top-level dialogs.
    QWidget* m_parent;
};
