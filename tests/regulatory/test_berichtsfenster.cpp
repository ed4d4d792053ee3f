// The comparison and self-monitoring windows inside the program's main window on the demo
// installation: the menu items are live, the mapping dialog refuses reserved indices and writes
// its file, the online window starts a new year from the server's template, the comparison
// dialog names the first month without stored result.
#include "comparison/ui/leistung.h"
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "model/inifile.h"
#include "regulatory/ui/eigenueberwachung.h"
#include "regulatory/ui/ekvo.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

class Berichtsfenster : public WorkstationTest {
protected:
    QTemporaryDir work;
    ScriptedPrompt prompt;

    std::unique_ptr<TForm1> open()
    {
        WorkDir::set(work.path());
        {
            IniFile ini(work.filePath(QStringLiteral("TAROLOG.INI")));
            ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"), QStringLiteral("Nein"));
            ini.writeString(QStringLiteral("Programm"), QStringLiteral("Exportverzeichnis"), work.filePath("export"));
            ini.writeString(QStringLiteral("Security"), QStringLiteral("PASS1"), QStringLiteral("OK"));
        }
        TForm1Options o;
        o.workDir = work.path();
        o.server = QStringLiteral("127.0.0.1");
        o.port = server->port();
        o.startServer = false;
        o.prompt = &prompt;
        o.linkTickMs = 100;
        auto w = std::make_unique<TForm1>(o);
        if (w->started())
            w->show();
        return w;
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
