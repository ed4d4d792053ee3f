/*
 * Answers Prompt's calls with modal Qt dialogs parented to the stored widget. Each message box
 * gets its caption from titleOr, which uses "TAROLOG" for an empty title, and its icon from
 * boxIcon, and then germanButtons relabels its standard buttons. Both yes/no questions go through
 * ask. inputText builds a QInputDialog and gives nullopt when the dialog is not accepted.
 */
#include "model/ui/widgetprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <utility>

namespace {

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("TAROLOG") : title;
}

// Qt's own captions are English unless a translation is installed; the operator reads German.
void germanButtons(QMessageBox& box)
{
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Ok, "OK"}, {QMessageBox::Yes, "&Ja"}, {QMessageBox::No, "&Nein"}, {QMessageBox::Cancel, "Abbrechen"}};
    // box.button gives null for a button the box does not have, so only the buttons actually shown
    // are relabelled.
    for (const auto& [button, text] : texts)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(text));
}

QMessageBox::Icon boxIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Critical: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    }
    // Reached only by a value outside the four enumerators; such a box shows the information icon.
    return QMessageBox::Information;
}

int ask(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
        Prompt::Icon icon = Prompt::Icon::Question)
{
    QMessageBox box(boxIcon(icon), titleOr(title), text, buttons, parent);
    germanButtons(box);
    // Yes is always the default, so Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec();
}

} // namespace

void WidgetPrompt::message(const QString& text, const QString& title, Icon icon, const QString& button)
{
    QMessageBox box(boxIcon(icon), titleOr(title), text, QMessageBox::Ok, m_parent);
    germanButtons(box);
    // This runs after germanButtons, so the caller's caption replaces the German "OK".
    if (!button.isEmpty())
        box.button(QMessageBox::Ok)->setText(button);
    box.exec();
}

bool WidgetPrompt::question(const QString& text, const QString& title, Icon icon)
{
    return ask(m_parent, title, text, QMessageBox::Yes | QMessageBox::No, icon) == QMessageBox::Yes;
}

int WidgetPrompt::questionYesNoCancel(const QString& text, const QString& title)
{
    const int r = ask(m_parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes maps to 1, No to 0, and any other result of exec, Cancel included, to -1.
    if (r == QMessageBox::Yes)
        return 1;
    if (r == QMessageBox::No)
        return 0;
    return -1;
}

std::optional<QString> WidgetPrompt::inputText(const QString& question, const QString& proposal, const QString& title,
                                               bool password)
{
    QInputDialog dlg(m_parent);
    dlg.setWindowTitle(titleOr(title));
    // The title bar is easily overlooked (and cut by some window managers): the body always
    // carries the question.
    dlg.setLabelText(question.trimmed().isEmpty() ? title : question);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setTextValue(proposal);
    // If the dialog has no line edit, it keeps its own width.
    if (auto* edit = dlg.findChild<QLineEdit*>()) {
        // Wide enough for a long number or the proposal, whichever is longer.
        const QFontMetrics fm(edit->font());
        const int text = std::max(fm.horizontalAdvance(QStringLiteral("-0000000000,000")), fm.horizontalAdvance(proposal));
        // The field is as wide as the wider of the sample number and the proposal, plus 24 pixels
        // of margin.
        edit->setMinimumWidth(text + 24);
    }
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}
