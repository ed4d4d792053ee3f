// The message boxes the operator answers: German captions, and the answer that reaches the logic.
#include "model/ui/widgetprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace {

// Waits for the next modal box, notes its button captions and presses the one captioned `press`.
class BoxWatcher {
public:
    explicit BoxWatcher(QString press) : m_press(std::move(press))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QStringList captions;

private:
    void poll()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        m_timer.stop();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (!b->isVisible())
                continue;
            captions.append(b->text());
            if (b->text() == m_press)
                target = b;
        }
        std::sort(captions.begin(), captions.end());
        if (target)
            target->click();
        else
            box->close();
    }
    QString m_press;
    QTimer m_timer;
};

TEST(WidgetPrompt, BoxesSpeakGermanAndReturnTheChosenAnswer)
{
    struct Case {
        const char* name;
        QString press;
        std::function<int(WidgetPrompt&)> ask; // the answer as the logic sees it
        QStringList captions;
        int expected;
    };
    const Case cases[] = {
        {"message", QStringLiteral("OK"), [](WidgetPrompt& p) { p.message(QStringLiteral("Erster Datensatz.")); return 0; },
         {QStringLiteral("OK")}, 0},
        {"message with its own button", QStringLiteral("Abbrechen"),
         [](WidgetPrompt& p) {
             p.message(QStringLiteral("Falsches Kennwort !"), QString(), Prompt::Icon::Critical, QStringLiteral("Abbrechen"));
             return 0;
         },
         {QStringLiteral("Abbrechen")}, 0},
        {"question, Ja", QStringLiteral("&Ja"),
         [](WidgetPrompt& p) { return int(p.question(QStringLiteral("Änderungen speichern ?"))); },
         {QStringLiteral("&Ja"), QStringLiteral("&Nein")}, 1},
        {"question, Nein", QStringLiteral("&Nein"),
         [](WidgetPrompt& p) { return int(p.question(QStringLiteral("Wert wirklich löschen ?"))); },
         {QStringLiteral("&Ja"), QStringLiteral("&Nein")}, 0},
        {"three answers, Abbrechen", QStringLiteral("Abbrechen"),
         [](WidgetPrompt& p) { return p.questionYesNoCancel(QStringLiteral("Speichern ?")); },
         {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}, -1},
        {"input, Abbrechen", QStringLiteral("Abbrechen"),
         [](WidgetPrompt& p) { return int(p.inputText(QStringLiteral("Server-Port :"), QStringLiteral("28160")).has_value()); },
         {QStringLiteral("Abbrechen"), QStringLiteral("OK")}, 0},
    };
    for (const Case& c : cases) {
        WidgetPrompt prompt;
        BoxWatcher watcher(c.press);
        EXPECT_EQ(c.ask(prompt), c.expected) << c.name;
        EXPECT_EQ(watcher.captions.join(QLatin1Char('|')).toStdString(), c.captions.join(QLatin1Char('|')).toStdString())
            << c.name;
    }
}

} // namespace
