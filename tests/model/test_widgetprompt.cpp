// The message boxes the operator answers: German captions, and the answer that reaches the logic.
#include "model/programmstart.h"
#include "model/ui/widgetprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace {

// Waits for the next modal box, notes its button captions and presses the one captioned `press`.
class BoxWatcher {
public:
    // Polling starts at construction, so the watcher must exist before the call that opens the
    // box; the box's own event loop keeps the timer firing.
    explicit BoxWatcher(QString press) : m_press(std::move(press))
    {
        m_timer.setInterval(10);
        // The lambda captures this, so the watcher must outlive the box it waits for.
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
        // Stopping after the first box makes each watcher handle a single box.
        m_timer.stop();
        QAbstractButton* target = nullptr;
        // Only visible buttons are recorded, so hidden children of the box don't show up in
        // captions.
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (!b->isVisible())
                continue;
            captions.append(b->text());
            if (b->text() == m_press)
                target = b;
        }
        // Sorting makes the comparison independent of button layout order, which is why each case
        // lists its captions alphabetically.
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
        // question is cast to int, giving 1 for Ja and 0 for Nein; the input case yields 0 when
        // cancelled because it returns no value.
        std::function<int(WidgetPrompt&)> ask; // the answer as the logic sees it
        QStringList captions;
        // questionYesNoCancel gives -1 for Abbrechen.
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
        // A new prompt and watcher for each case, so captions never carry over.
        WidgetPrompt prompt;
        BoxWatcher watcher(c.press);
        EXPECT_EQ(c.ask(prompt), c.expected) << c.name;
        // Comparing as std::string makes gtest print both lists readably on failure.
        EXPECT_EQ(watcher.captions.join(QLatin1Char('|')).toStdString(), c.captions.join(QLatin1Char('|')).toStdString())
            << c.name;
    }
}

} // namespace

namespace {

// A number question whose text came only as the caption still shows it in the dialog body, and
// the field takes a long number without scrolling; Qt's own buttons speak German once the
// translations are loaded as the programs load them.
TEST(WidgetPrompt, NumberQuestionInTheBodyWithARoomyField)
{
    struct Case {
        const char* name;
        QString question;
        QString title;
        QString body;
    };
    const Case cases[] = {
        {"caption only", QString(), QStringLiteral("Geschätzt.Nachtzufluß(EW+Ind.) l/s  ?"),
         QStringLiteral("Geschätzt.Nachtzufluß(EW+Ind.) l/s  ?")},
        {"question with its month", QStringLiteral("Januar 2026:\r\nGeschätzter min. TW-Zulauf [l/s]  ?"),
         QStringLiteral("Kein TW-Tag gefunden"), QStringLiteral("Januar 2026:\r\nGeschätzter min. TW-Zulauf [l/s]  ?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString body;
        int fieldWidth = 0;
        int numberWidth = 0;
        QTimer t;
        t.setInterval(10);
        // Runs inside the input dialog's event loop; the last visible label with text is taken as
        // the body.
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            t.stop();
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->isVisible() && !l->text().isEmpty())
                    body = l->text();
            if (auto* e = box->findChild<QLineEdit*>()) {
                fieldWidth = e->width();
                // The field must be wider than this sample number drawn in its own font.
                numberWidth = e->fontMetrics().horizontalAdvance(QStringLiteral("-1234567,890"));
            }
            // Closing the box ends inputText, so the loop moves on.
            box->close();
        });
        t.start();
        WidgetPrompt prompt;
        // In the first case the question is empty and only the title carries the text, yet the
        // body is expected to show it.
        prompt.inputText(c.question, QStringLiteral("16,0"), c.title);
        EXPECT_EQ(body, c.body);
        EXPECT_GT(fieldWidth, numberWidth);
    }
}

TEST(WidgetPrompt, QtStandardButtonsInGerman)
{
    // Without the translations the German captions cannot appear, so the test stops here.
    ASSERT_TRUE(qtDeutschLaden(*QCoreApplication::instance()))
        << "Qt-Übersetzungen fehlen (Debian-Paket qt6-translations-l10n, scripts/setup.sh)";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    // The mnemonic marks depend on the platform theme.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
    // Ampersands are removed so that only the caption text is compared.
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Speichern"));
}

} // namespace
