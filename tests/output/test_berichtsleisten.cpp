// The tool panels of the report windows on a 1024 px wide screen: every control shows whole and
// apart from the others, there is one close button, and no push button is a default button, so
// Enter never starts a print or a save.
#include "comparison/ui/leistung.h"
#include "editors/ui/aqs.h"
#include "editors/ui/gangwerte.h"
#include "graphics/ui/JGra.h"
#include "graphics/ui/Multigrafik.h"
#include "graphics/ui/Summhauf.h"
#include "logbook/ui/tform1.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "output/ui/reporthost.h"
#include "output/ui/reportwindow.h"
#include "regulatory/ui/ekvo.h"
#include "reports/annual/jahresauswertung.h"
#include "reports/annual/ui/jahrdruckll.h"
#include "reports/annual/ui/prt4.h"
#include "reports/monthly/ui/monatsberichte.h"
#include "reports/monthly/ui/moprt.h"
#include "reports/period/ui/stat.h"
#include "reports/period/ui/taprt.h"
#include "support/demo_server.h"
#include "support/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Removes every '&' and the surrounding blanks, so that a label such as "&Schließen" compares and
// measures as "Schließen".
QString ohneKuerzel(QString t)
{
    return t.remove(QLatin1Char('&')).trimmed();
}

// Everything the panel shows: visible direct children that are controls.
QList<QWidget*> bedienelemente(QWidget* panel)
{
    QList<QWidget*> out;
    // Only direct children are taken, so a control inside a child container is judged only through
    // that container.
    for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            out.append(w);
    return out;
}

// A modal dialog other than the window itself that comes up is noted and closed.
class ModalWaechter {
public:
    // The timer fires every 10 ms whenever events are processed, as they are during QTest::qWait.
    // A modal dialog opened by a key press is therefore recorded and closed before it can block
    // the test. The window under test is excluded so that the watcher never closes it. The timer
    // stops when the watcher is destroyed.
    explicit ModalWaechter(QWidget* fenster) : m_fenster(fenster)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m != m_fenster) {
                geoeffnet.append(m->windowTitle());
                m->close();
            }
        });
        m_timer.start();
    }
    // Titles of the dialogs the watcher closed, in the order they came up.
    QStringList geoeffnet;

private:
    QWidget* m_fenster;
    QTimer m_timer;
};

} // namespace

TEST(Berichtsleisten, FitAt1024WithOneCloseButtonAndNoDefaultButton)
{
    // The windows load their data from the demo server, so a server that fails to start ends the
    // test with its log.
    ServerProcess* server = demoServer();
    ASSERT_TRUE(server) << demoServerLog().toStdString();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    prepareWorkDir(work.path());
    ScriptedPrompt prompt;
    TForm1 form(mainWindowOptions(work.path(), server->port(), &prompt, 1000));
    ASSERT_TRUE(form.started()) << prompt.log.join(QLatin1Char('|')).toStdString();

    struct Fenster {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> bauen;
    };
    // Each entry builds its window only when its turn comes. The unique_ptr destroys it at the end
    // of that loop pass, so no two windows are alive at once.
    const Fenster berichte[] = {
        {"TFo_MoPrt", [&] { return std::make_unique<TFo_MoPrt>(form, form.workingDate().month(), form.workingDate().year()); }},
        {"TFo_PRT4", [&] {
             auto w = std::make_unique<TFo_PRT4>(form);
             const int jahr = form.workingDate().year();
             // TFo_PRT4 is filled through vorbereiten with the annual report for the working year
             // before it is shown.
             w->vorbereiten(jahr, jahresbericht::Jahresbericht_vorbereiten(form, jahr, prompt, jahresbericht::ersetzenFragen(prompt)));
             return w;
         }},
        {"TFo_Stat", [&] {
             return std::make_unique<TFo_Stat>(form, StatistikErgebnis{}, StatistikEinstellungen{}, QStringLiteral("Musterstadt"));
         }},
        {"TFo_TaPrt", [&] {
             return std::make_unique<TFo_TaPrt>(form, form.tagesdaten(), form.workingDate(), QStringLiteral("Musterstadt"));
         }},
        {"TFo_JGraf", [&] { return std::make_unique<TFo_JGraf>(form); }},
        {"TFo_Multigrafik", [&] { return std::make_unique<TFo_Multigrafik>(form); }},
        {"TFo_AQSDruck", [] {
             aqs::Gitter g;
             aqs::beschriften(g);
             return std::make_unique<TFo_AQSDruck>(g, aqs::Druckdaten{});
         }},
        {"TFo_Ganglinie", [&] { return std::make_unique<TFo_Ganglinie>(prompt); }},
        {"LeistungsSeite", [] { return std::make_unique<LeistungsSeite>(leistung::LeistungsBericht{}); }},
        // Report windows of their own making: no default button either.
        {"TFo_Monatsberichte", [&] { return std::make_unique<TFo_Monatsberichte>(form); }},
        {"TFo_Summenhauf", [&] { return std::make_unique<TFo_Summenhauf>(form); }},
        {"TFo_JahrDruckLL", [&] { return std::make_unique<TFo_JahrDruckLL>(form, reportEngine()); }},
        {"TFo_EKVO1ber", [&] { return std::make_unique<TFo_EKVO1ber>(form, QStringLiteral("Musterstadt")); }},
    };
    // Either label counts as a close button.
    const QStringList schliessen{QStringLiteral("Schließen"), QStringLiteral("Zurück")};
    // The workstation's face at the size of its main window: wider than the test platform's
    // default, as on a plant's desktop.
    const QFont vorher = QApplication::font();
    // The font is set before any window is built, so every layout is measured in Arial 10; the
    // previous font is restored after the loop.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 10));
    for (const Fenster& f : berichte) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QDialog> w = f.bauen();
        // The width is the 1024 px screen under test; the height is not what the checks are about.
        w->resize(1024, 700);
        w->show();
        // Lets the layouts run so that geometries are final before they are measured.
        QCoreApplication::processEvents();

        int schliessKnoepfe = 0;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            // Every push button, hidden ones included, must be neither default nor auto-default.
            // Only visible ones count as close buttons.
            EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
            if (b->isVisible() && schliessen.contains(ohneKuerzel(b->text())))
                ++schliessKnoepfe;
        }
        // A window that is not a report window may have no close button, but it may never have
        // two.
        EXPECT_LE(schliessKnoepfe, 1);

        // Enter on the window and on its first button opens nothing.
        {
            ModalWaechter waechter(w.get());
            QTest::keyClick(w.get(), Qt::Key_Return);
            // Takes the first push button that findChild finds among the descendants, and only if
            // it is visible.
            if (QPushButton* erster = w->findChild<QPushButton*>(); erster && erster->isVisible()) {
                erster->setFocus();
                // Both Return and the keypad Enter are sent to the focused button.
                QTest::keyClick(erster, Qt::Key_Return);
                QTest::keyClick(erster, Qt::Key_Enter);
            }
            // Gives the watcher's 10 ms timer several ticks to catch any dialog the key presses
            // opened.
            QTest::qWait(50);
            EXPECT_TRUE(waechter.geoeffnet.isEmpty()) << waechter.geoeffnet.join(QLatin1Char('|')).toStdString();
            // Enter must not close the window either, as a dialog does when a default button
            // accepts it.
            EXPECT_TRUE(w->isVisible());
        }

        // Only a ReportWindowBase has a tool panel; other windows are checked only for their
        // buttons and for Enter.
        auto* bericht = dynamic_cast<ReportWindowBase*>(w.get());
        if (!bericht) {
            w->close();
            continue;
        }
        // A report window must show exactly one close button.
        EXPECT_EQ(schliessKnoepfe, 1);
        QWidget* panel = bericht->toolPanel();
        // right() is x + width - 1, so the panel must end within the window's last pixel column.
        EXPECT_LE(panel->geometry().right(), w->width() - 1);
        const QList<QWidget*> teile = bedienelemente(panel);
        for (QWidget* t : teile) {
            // Falls back to the class name so that the trace also names controls without an object
            // name.
            const QString name = t->objectName().isEmpty() ? QString::fromLatin1(t->metaObject()->className()) : t->objectName();
            SCOPED_TRACE(name.toStdString());
            // Whole: inside the panel and not squeezed below what its text needs.
            EXPECT_GE(t->x(), 0);
            EXPECT_LE(t->geometry().right(), panel->width() - 1);
            if (auto* knopf = qobject_cast<QAbstractButton*>(t); knopf && !qobject_cast<QCheckBox*>(t))
                EXPECT_GE(t->width(), knopf->fontMetrics().horizontalAdvance(ohneKuerzel(knopf->text())) + 8);
            else
                EXPECT_GE(t->width(), t->minimumSizeHint().width());
            // Every pair is compared from both sides, so an overlap is reported under each of the
            // two controls.
            for (QWidget* u : teile)
                if (u != t)
                    EXPECT_FALSE(t->geometry().intersects(u->geometry())) << "overlaps " << u->objectName().toStdString();
        }
        w->close();
    }
    QApplication::setFont(vorher);
}
