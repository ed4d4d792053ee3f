#include "model/ui/widgetprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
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
    for (const auto& [button, text] : texts)
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromUtf8(text));
}

int ask(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Question, titleOr(title), text, buttons, parent);
    germanButtons(box);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec();
}

} // namespace

void WidgetPrompt::message(const QString& text, const QString& title, Icon icon)
{
    QMessageBox::Icon i = QMessageBox::Information;
    switch (icon) {
    case Icon::Information: i = QMessageBox::Information; break;
    case Icon::Warning: i = QMessageBox::Warning; break;
    case Icon::Critical: i = QMessageBox::Critical; break;
    case Icon::Question: i = QMessageBox::Question; break;
    }
    QMessageBox box(i, titleOr(title), text, QMessageBox::Ok, m_parent);
    germanButtons(box);
    box.exec();
}

bool WidgetPrompt::question(const QString& text, const QString& title)
{
    return ask(m_parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int WidgetPrompt::questionYesNoCancel(const QString& text, const QString& title)
{
    const int r = ask(m_parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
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
    dlg.setLabelText(question);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setTextValue(proposal);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}
