// The daily protocol after other windows had their turn: whatever the operator opened before
// (the quick entry left with or without saving, the export, statistics, graphics, hydrographs,
// remarks), the protocol and the main window show the day as the data server holds it.
#include "editors/ui/qgri.h"
#include "export/ui/exportmenue.h"
#include "logbook/ui/tform1.h"
#include "model/workdir.h"
#include "reports/period/ui/periodenmenue.h"
#include "reports/period/ui/taprt.h"
#include "support/demo_server.h"
#include "support/main_window.h"
#include "support/scripted_prompt.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int kBsbZulauf = 34;

class TagesprotokollNachFenstern : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = demoServer();
        ASSERT_TRUE(server) << demoServerLog().toStdString();
    }
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        prepareWorkDir(work.path());
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt, 1000);
        o.logonInput = logonAs();
        w = openMainWindow(o);
        ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    }
    void TearDown() override { w.reset(); }

    // Answers every modal dialog that comes up while `run` runs with `antwort` (default: closes it).
    void mitDialogen(const std::function<void()>& run, const std::function<void(QDialog&)>& antwort = {})
    {
        QTimer t;
        t.setInterval(20);
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            if (antwort)
                antwort(*d);
            if (d->isVisible())
                d->reject();
        });
        t.start();
        run();
        t.stop();
        // Windows that stay open on their own (graphics) go, as the operator closes them.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w.get() && top->isVisible())
                top->close();
        QCoreApplication::processEvents();
    }

    static inline ServerProcess* server = nullptr;
    QTemporaryDir work;
    ScriptedPrompt prompt;
    std::unique_ptr<TForm1> w;
};

TEST_F(TagesprotokollNachFenstern, ZeigtDenTagWieDerServerIhnHaelt)
{
    const QDate tag = w->workingDate();
    // A day of the same month other than the one shown, for the quick entry to change.
    const QDate anderer = tag.day() > 1 ? tag.addDays(-1) : tag.addDays(1);
    auto schnelleingabe = [&](bool speichern) {
        return [&, speichern] {
            w->showLogon();
            ASSERT_TRUE(w->link().loggedIn());
            mitDialogen([&] { w->action(QStringLiteral("Tagebuch/Schnelleingabe"))->trigger(); },
                        [&, speichern](QDialog& d) {
                            auto* g = qobject_cast<TFo_QGrid*>(&d);
                            if (!g)
                                return;
                            if (speichern) {
                                for (int z = 0; z < g->logik().zeilen().size(); ++z)
                                    if (g->logik().zeilen()[z].nr == kBsbZulauf)
                                        g->logik().setzeZelle(z, anderer.day(), QStringLiteral("123,5"));
                                prompt.yesNoAnswers = {true};
                                g->BitBtnSpeichernClick();
                            }
                            g->BitBtn2Click();
                        });
        };
    };
    const struct {
        const char* was;
        std::function<void()> oeffnen;
    } oeffner[] = {
        {"Schnelleingabe, Zurück ohne Speichern", schnelleingabe(false)},
        {"Schnelleingabe, gespeichert", schnelleingabe(true)},
        {"Export",
         [&] {
             ExportMenue* e = ExportMenue::von(w.get());
             ASSERT_TRUE(e);
             w->auswahl().graphic[61].mode = 0;
             e->zeitraumWaehlen = [&] {
                 Zeitraum z;
                 z.startYear = z.endYear = tag.year();
                 z.startMonth = z.endMonth = tag.month();
                 z.startDay = z.endDay = tag.day();
                 return std::optional<Zeitraum>(z);
             };
             // Enter is "Exportieren": every day of the period is read from the server.
             e->zeigen = [](QDialog& d) {
                 d.show();
                 QTest::keyClick(&d, Qt::Key_Return);
             };
             mitDialogen([&] { w->action(QStringLiteral("Tagebuch/Export (.TXT)"))->trigger(); });
         }},
        {"Statistik",
         [&] {
             PeriodenMenue* m = PeriodenMenue::von(w.get());
             m->zeitraumWaehlen = [&] {
                 Zeitraum z;
                 z.startYear = z.endYear = tag.year();
                 z.startMonth = z.endMonth = tag.month();
                 z.startDay = 1;
                 z.endDay = tag.day();
                 return std::optional<Zeitraum>(z);
             };
             m->zeigen = [](QDialog&) {};
             mitDialogen([&] { w->bt_Statistik->click(); });
         }},
        {"Grafik", [&] { mitDialogen([&] { w->bt_Einzelgrafik->click(); }); }},
        {"Ganglinie", [&] { mitDialogen([&] { w->action(QStringLiteral("Grafik/Ganglinie"))->trigger(); }); }},
        {"Bemerkung", [&] { mitDialogen([&] { w->bt_Bemerkung->click(); }); }},
    };
    PeriodenMenue* menue = PeriodenMenue::von(w.get());
    ASSERT_TRUE(menue);
    for (const auto& o : oeffner) {
        o.oeffnen();
        const Ergebnis<Tagessatz> server = w->link().tagLesen(tag);
        ASSERT_TRUE(server.ok) << o.was;
        EXPECT_EQ(w->tagesdaten().toBytes(), server.wert.satz.toBytes()) << o.was;
        std::optional<DayRecord> gezeigt;
        menue->zeigen = [&](QDialog& d) {
            if (auto* p = qobject_cast<TFo_TaPrt*>(&d))
                gezeigt = p->tag();
        };
        w->bt_Tagesprotokoll->click();
        ASSERT_TRUE(gezeigt) << o.was;
        EXPECT_EQ(gezeigt->date(), tag) << o.was;
        EXPECT_EQ(gezeigt->toBytes(), server.wert.satz.toBytes()) << o.was;
    }
    // The quick entry's save reached the server for its own day only.
    EXPECT_EQ(w->link().tagLesen(anderer).wert.satz.param(kBsbZulauf), 123.5);
}

} // namespace
