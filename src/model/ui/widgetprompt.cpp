#include "model/ui/widgetprompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("TAROLOG") : title;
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
    box.exec();
}

bool WidgetPrompt::question(const QString& text, const QString& title)
{
    return QMessageBox::question(m_parent, titleOr(title), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int WidgetPrompt::questionYesNoCancel(const QString& text, const QString& title)
{
    const auto r = QMessageBox::question(m_parent, titleOr(title), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (r == QMessageBox::Yes)
        return 1;
    if (r == QMessageBox::No)
        return 0;
    return -1;
}

std::optional<QString> WidgetPrompt::inputText(const QString& question, const QString& proposal, const QString& title,
                                               bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, titleOr(title), question,
                                               password ? QLineEdit::Password : QLineEdit::Normal, proposal, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}
