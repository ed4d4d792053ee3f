// The comparison and self-monitoring windows inside the program's main window on the demo
// installation: the menu items are live, the mapping dialog refuses reserved indices and writes
// its file, the online window starts a new year from the server's template, the comparison
// dialog names the first month without stored result.
#include "comparison/ui/leistung.h"
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "support/main_window.h"
#include "model/inifile.h"
#include "regulatory/ui/eigenueberwachung.h"
#include "regulatory/ui/ekvo.h"
#include "model/monthresult.h"
#include "app/menues.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

class Berichtsfenster : public WorkstationTest {
protected:
    QTemporaryDir work;
    ScriptedPrompt prompt;
    std::function<bool(QString&, QString&, QString&)> logonInput;

    std::unique_ptr<TForm1> open()
    {
        prepareWorkDir(work.path(), true);
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.startServer = false;
        o.logonInput = logonInput;
        return openMainWindow(o);
    }
};

TEST_F(Berichtsfenster, MenuItemsAreConnected)
{
    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    for (const char* p : {"Berichte/Leistungsvergleich KA-Nachbarschaften/Alte Version (nur Ausdruck)",
                          "Berichte/Leistungsvergleich KA-Nachbarschaften/Neue Version mit Voransicht",
                          "Berichte/Eigenkontrollverordnung/Hessen", "Berichte/Eigenkontrollverordnung/Rheinland-Pfalz",
                          "Berichte/Eigenüberwachung Online", "Einstellungen/Berichte/Eigenkontrollbericht/Hessen"}) {
        QAction* a = w->action(QString::fromUtf8(p));
        ASSERT_NE(a, nullptr) << p;
        EXPECT_TRUE(a->isEnabled()) << p;
    }
}

TEST_F(Berichtsfenster, MappingDialogRefusesReservedIndexAndWritesTheFile)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    TFo_EKVO_Hessen dlg(*w, w.get());
    dlg.show();
    auto* t = dlg.findChild<QTableWidget*>();
    ASSERT_NE(t, nullptr);
    // Row 2 is report line 3 (NH4-N inflow); column 2 is index 1.
    EXPECT_EQ(t->item(2, 1)->text(), QStringLiteral("NH4-N"));
    EXPECT_EQ(t->item(2, 2)->text(), QStringLiteral("0"));
    t->item(2, 2)->setText(QStringLiteral("185"));
    EXPECT_FALSE(dlg.btSpeichernClick());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Indizes 181..189 sind reserviert !")));
    const QString datei = ServerLink::localPath(QStringLiteral("EKVO_Hessen.VMR"));
    EXPECT_FALSE(QFile::exists(datei));

    t->item(2, 2)->setText(QStringLiteral("42"));
    ASSERT_TRUE(dlg.btSpeichernClick());
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_TRUE(b.startsWith(QByteArray("\x0E\x06\x04" "BSB5", 7)));
    EkvoKonfiguration k = ekvo::voreinstellung();
    ASSERT_TRUE(ekvo::lesen(b, k));
    EXPECT_EQ(k.zeile(3).index1, QStringLiteral("42"));
    prompt.defaultYes = false;
}

TEST_F(Berichtsfenster, OnlineWindowStartsTheYearFromTheTemplate)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    prompt.defaultYes = true; // "Datei neu erzeugen ?"
    TFo_Eigenueberwachung dlg(*w, w.get());
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Datei für %1 ist noch nicht vorhanden !").arg(QDate::currentDate().year())))
        << prompt.log.join('|').toStdString();
    EXPECT_EQ(dlg.tabelle().grid.cell(0, 0), QStringLiteral("Januar"));
    EXPECT_EQ(dlg.tabelle().grid.cell(1, 15), QStringLiteral("Abwassermenge im Monat"));
    EXPECT_EQ(dlg.tabelle().bindung[1].variable, 6);
    EXPECT_TRUE(dlg.tabelle().geaendert);
    prompt.defaultYes = false;
}

// A mapping that could not be fetched opens no dialog: it would start from the presets, and
// closing it would send them over the server's mapping. The online table of a year that could not
// be fetched is not offered afresh either.
TEST_F(Berichtsfenster, MappingThatCouldNotBeFetchedOpensNoDialog)
{
    logonInput = [](QString& u, QString& p, QString&) {
        u = QStringLiteral("agrclrv");
        p = QStringLiteral("kiwam");
        return true;
    };
    auto w = open();
    ASSERT_TRUE(w->started());
    ASSERT_TRUE(w->rechtPruefen(rechte::ParameterIndizesEinstellen));
    ServerLink& link = w->link();
    link.setQuickStop(true);
    link.close();
    TcpIpSettings gone = link.settings();
    gone.port = 1; // nothing listens there
    link.setSettings(gone);

    bool dialogOpened = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            dialogOpened = true;
            m->close();
        }
    });
    guard.start(50);
    prompt.messages.clear();
    ekvoEinstellen(*w, w.get());
    EXPECT_FALSE(dialogOpened);
    ASSERT_FALSE(prompt.messages.isEmpty());
    EXPECT_TRUE(prompt.messages.first().startsWith(QStringLiteral("Die EKVO-Konfiguration konnte nicht vom Server gelesen werden !")))
        << prompt.messages.join(QLatin1Char('|')).toStdString();

    // Likewise the online table of the year: not "not there yet", so no new one is offered.
    prompt.messages.clear();
    prompt.questions.clear();
    prompt.defaultYes = true;
    TFo_Eigenueberwachung online(*w, w.get());
    EXPECT_TRUE(prompt.questions.isEmpty()) << prompt.questions.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(prompt.messages.isEmpty());
    EXPECT_TRUE(prompt.messages.first().startsWith(
        QStringLiteral("Datei für %1 konnte nicht gelesen werden !").arg(QDate::currentDate().year())))
        << prompt.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(online.tabelle().geaendert);
    prompt.defaultYes = false;
}

// Escape reaches the same question as the close box: the mapping and the online table are not
// dropped silently.
TEST_F(Berichtsfenster, EscapeAsksBeforeDroppingEdits)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QString frage = QStringLiteral("Änderungen speichern ?");
    const QString mapping = ServerLink::localPath(QStringLiteral("EKVO_Hessen.VMR"));
    for (const bool ja : {false, true}) {
        SCOPED_TRACE(ja ? "yes" : "no");
        QFile::remove(mapping);
        TFo_EKVO_Hessen dlg(*w, w.get());
        dlg.show();
        auto* t = dlg.findChild<QTableWidget*>();
        ASSERT_NE(t, nullptr);
        t->item(2, 2)->setText(QStringLiteral("42"));
        prompt.questions.clear();
        prompt.defaultYes = ja;
        QTest::keyClick(t, Qt::Key_Escape);
        EXPECT_EQ(prompt.questions, QStringList{frage});
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(QFile::exists(mapping), ja);
    }

    prompt.defaultYes = true; // "Datei neu erzeugen ?"
    TFo_Eigenueberwachung online(*w, w.get());
    online.show();
    ASSERT_TRUE(online.tabelle().geaendert);
    prompt.questions.clear();
    prompt.defaultYes = false;
    QTest::keyClick(&online, Qt::Key_Escape);
    EXPECT_EQ(prompt.questions, QStringList{frage});
    EXPECT_FALSE(online.isVisible());
}

// Both comparison windows open at a real size and say what they miss only once they stand; the
// new one shows the first month's stored inflow figures; the page names the plant as the server
// lists it.
TEST_F(Berichtsfenster, ComparisonOpensThenTellsAndShowsTheFirstMonth)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    const QDate monat(QDate::currentDate().year() - 1, 3, 1);
    {
        // A month text as the monthly report stores it, put on the server by an administrator.
        Workstation& admin = workstation();
        ASSERT_TRUE(logon(admin, QStringLiteral("agrclrv"), QStringLiteral("kiwam")));
        const QString name = monatsbericht::motxtName(monat.month(), monat.year());
        QFile f(WorkDir::file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Zulauf-Mittel_[mg/l]\t310,5\t620,0\r\nZulauf-Messungen\t31\r\n");
        f.close();
        ASSERT_TRUE(admin.link.ArbeitsdateiSenden(name, {}, monat).ok);
    }
    WorkDir::set(work.path());
    // The demo plant has its comparison limits; this plant has not entered them yet.
    w->limitsIni().deleteSection(QStringLiteral("Leistungsgrenzen"));

    struct Fall {
        const char* name;
        std::function<std::unique_ptr<LeistungsDialog>()> bauen;
    };
    const Fall faelle[] = {
        {"alt", [&] { return std::make_unique<TFo_Leist>(*w, w.get()); }},
        {"neu", [&] { return std::make_unique<TFo_Leistung_LL>(*w, w.get()); }},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        prompt.messages.clear();
        auto dlg = fall.bauen();
        dlg->show();
        EXPECT_TRUE(prompt.messages.isEmpty()) << "message while showing: " << prompt.messages.join('|').toStdString();
        for (int i = 0; i < 100 && prompt.messages.isEmpty(); ++i)
            QTest::qWait(20);
        EXPECT_TRUE(prompt.messages.join('|').contains(QStringLiteral("Bitte stellen Sie noch Ihre Grenzwerte ein !")))
            << prompt.messages.join('|').toStdString();
        EXPECT_GE(dlg->width(), 400);
        EXPECT_GE(dlg->height(), 300);
        if (QTableWidget* g = dlg->zulaufGrid()) {
            auto* start = dlg->findChildren<QComboBox*>().value(0);
            auto* jahr = dlg->findChildren<QSpinBox*>().value(0);
            ASSERT_TRUE(start && jahr);
            jahr->setValue(monat.year());
            start->setCurrentIndex(monat.month() - 1);
            ASSERT_GE(g->rowCount(), 2);
            ASSERT_NE(g->item(0, 1), nullptr);
            EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("Zulauf-Mittel_[mg/l]"));
            EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("310,5"));
            EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("31"));
            start->setCurrentIndex(monat.month() % 12); // a month without stored figures
            EXPECT_EQ(g->rowCount(), 0);
        } else {
            EXPECT_STREQ(fall.name, "alt");
        }
        dlg->close();
    }

    leistung::LeistungsBericht b;
    leistung::anlageEintragen(b, *w);
    ASSERT_FALSE(w->link().plantList().isEmpty());
    EXPECT_EQ(b.anlage, w->link().plantList().first().trimmed());
    EXPECT_FALSE(b.anlage.isEmpty());
}

TEST_F(Berichtsfenster, ComparisonNamesTheFirstMissingMonth)
{
    auto w = open();
    ASSERT_TRUE(w->started());
    TFo_Leist dlg(*w, w.get());
    dlg.show();
    const LeistungsEingaben e = dlg.eingaben();
    EXPECT_EQ(e.startMonat, 11);
    EXPECT_EQ(e.startJahr, QDate::currentDate().year() - 1);
    EXPECT_EQ(e.endMonat, 10);
    EXPECT_TRUE(e.nurSommer);
    ASSERT_TRUE(dlg.erstellenKnopf()->isEnabled()) << prompt.log.join('|').toStdString();
    prompt.messages.clear();
    dlg.erstellenKnopf()->click();
    EXPECT_TRUE(prompt.messages.contains(QStringLiteral("Der Monatsbericht für November ist nicht vorhanden !\r\nBitte "
                                                        "erstellen Sie zuerst den Monatsbericht.")))
        << prompt.log.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(WorkDir::file(QStringLiteral("LEISTUNG32.VMR"))));
}
