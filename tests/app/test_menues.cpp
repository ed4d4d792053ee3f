// The program's composition: every action the features hang into the main window is reachable
// there, and an id the window does not have stops the start instead of leaving a dead item.
#include "app/menues.h"
#include "logbook/ui/tform1.h"
#include "logbook/workstation_fixture.h"
#include "support/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>

namespace {

// Passes everything on to the real window and notes the ids the features connect; `zusaetzlich`
// is connected after the features, as a feature with a stale id would.
class MitschreibenderHost : public Hauptfenster {
public:
    // Set by the window's menu hook in Menues::open before any feature connects; every other
    // override dereferences it.
    Hauptfenster* ziel = nullptr;
    QStringList ids;
    QString zusaetzlich;

    // The id is noted before it is passed on. An id the real window rejects is therefore already
    // in `ids` when the window's UnbekannterMenuepunkt propagates.
    void anschliessen(const QString& id, std::function<void()> handler) override
    {
        ids << id;
        ziel->anschliessen(id, std::move(handler));
    }
    // All other calls go to the real window unchanged, so the features see the window as it is.
    Arbeitsstand& stand() override { return ziel->stand(); }
    QWidget* fenster() override { return ziel->fenster(); }
    QString anlagenName() const override { return ziel->anlagenName(); }
    Modus modus() const override { return ziel->modus(); }
    int currentIndex() const override { return ziel->currentIndex(); }
    double screenScale() const override { return ziel->screenScale(); }
    bool grafikWeiss() const override { return ziel->grafikWeiss(); }
    TFo_Datum* foDatum() override { return ziel->foDatum(); }
    TFo_SDat* foSDat() override { return ziel->foSDat(); }
    std::optional<AuswahlAnzeige> auswahlGezeigt() const override { return ziel->auswahlGezeigt(); }
    void auswahlZeigen(Auswahl::Art art) override { ziel->auswahlZeigen(art); }
    bool tageslisteGezeigt() const override { return ziel->tageslisteGezeigt(); }
    void tageslisteFokussieren() override { ziel->tageslisteFokussieren(); }
    void datumstextSetzen(const QString& text) override { ziel->datumstextSetzen(text); }
    void grafikDialogSetzen(Auswahl::GraphicDialog dialog) override { ziel->grafikDialogSetzen(std::move(dialog)); }
    const DayRecord& tagesdaten() const override { return ziel->tagesdaten(); }
    qint64 satznummer() const override { return ziel->satznummer(); }
};

// The menu items as the operator finds them: caption path → item, through the menu bar and the
// day list's pop-up menus.
void sammeln(const QMenu* menu, const QString& pfad, QHash<QString, QAction*>& out)
{
    // Separators are skipped. Each caption is appended to the path with "/", submenus are
    // followed, and only leaf items are stored. For example, the item "Tabelle" in the submenu
    // "Monatsbericht" of "Berichte" is stored as "Berichte/Monatsbericht/Tabelle". A later item
    // with the same path replaces an earlier one.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString p = pfad + QLatin1Char('/') + a->text();
        if (a->menu())
            sammeln(a->menu(), p, out);
        else
            out.insert(p, a);
    }
}

QHash<QString, QAction*> erreichbareMenuepunkte(TForm1& w)
{
    QHash<QString, QAction*> out;
    // Menu bar entries start their path with their own caption, without a leading "/". An entry
    // without a menu is stored under its caption alone.
    for (QAction* a : w.menuBar()->actions()) {
        if (a->menu())
            sammeln(a->menu(), a->text(), out);
        else
            out.insert(a->text(), a);
    }
    // The day list's pop-up menus get the prefixes "Popup" and "PopupEingabe", matching the ids
    // the features use.
    sammeln(w.PopupFenster, QStringLiteral("Popup"), out);
    sammeln(w.PopupEingabe, QStringLiteral("PopupEingabe"), out);
    return out;
}

// `host` lives as long as the test. Between starts of one test, its `ids` and `zusaetzlich` must
// be reset by the test.
class Menues : public WorkstationTest {
protected:
    QTemporaryDir work;
    ScriptedPrompt prompt;
    MitschreibenderHost host;

    std::unique_ptr<TForm1> open()
    {
        prepareWorkDir(work.path(), true);
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt);
        o.startServer = false;
        // The hook gets the real window. The features connect through the recording host, and the
        // extra id is connected last, after all of them.
        o.menues = [this](Hauptfenster& w) {
            host.ziel = &w;
            menuesAnschliessen(host);
            if (!host.zusaetzlich.isEmpty())
                host.anschliessen(host.zusaetzlich, [] {});
        };
        return openMainWindow(o);
    }
};

} // namespace

TEST_F(Menues, EveryConnectedIdIsReachableInTheMainWindow)
{
    const QString lv = QStringLiteral("Berichte/Leistungsvergleich KA-Nachbarschaften/");
    const QStringList menuepunkte = {
        "Berichte/Monatsbericht/Einzelner Monat", "Berichte/Monatsbericht/Tabelle", "Einstellungen/Berichte/Monatsbericht",
        "Berichte/Statistik", "Berichte/Tagesprotokoll", "Vordrucke/Tagesprotokoll", "Tagebuch/Export (.TXT)",
        "Berichte/Jahresbericht", "Berichte/Jahresbericht als Excel-Export", "Grafik/Einzelwert-Grafik",
        "Popup/Einzelwert-Grafik", "Grafik/Multi-Grafik", "Popup/Multi-Grafik", "Berichte/Jahresübersicht der Bemerkungen",
        "Tagebuch/AQS-Werte eingeben", "Tagebuch/Schnelleingabe", "Tagebuch/Ganglinien eingeben", "Grafik/Ganglinie",
        lv + "Alte Version (nur Ausdruck)", lv + "Neue Version mit Voransicht", "Berichte/Eigenkontrollverordnung/Hessen",
        "Berichte/Eigenkontrollverordnung/Rheinland-Pfalz", "Berichte/Eigenüberwachung Online",
        "Einstellungen/Berichte/Eigenkontrollbericht/Hessen"};
    const QStringList knoepfe = {Hauptfenster::kKnopfMonatsbericht, Hauptfenster::kKnopfJahresbericht,
                                 Hauptfenster::kKnopfJahresuebersicht, Hauptfenster::kKnopfStatistik,
                                 Hauptfenster::kKnopfTagesprotokoll,  Hauptfenster::kKnopfEinzelgrafik,
                                 Hauptfenster::kKnopfMultigrafik,     Hauptfenster::kKnopfBemerkung};

    auto w = open();
    ASSERT_TRUE(w->started()) << prompt.log.join('|').toStdString();
    // Both sides are compared as sets, so order does not count and an id connected twice counts
    // once. The test fails on an id that is connected but not expected, and on one that is
    // expected but never connected.
    const QSet<QString> erwartet = QSet<QString>(menuepunkte.begin(), menuepunkte.end()) + QSet<QString>(knoepfe.begin(), knoepfe.end());
    EXPECT_EQ(QSet<QString>(host.ids.begin(), host.ids.end()), erwartet);

    const QHash<QString, QAction*> erreichbar = erreichbareMenuepunkte(*w);
    // Each menu id must be found by walking the menus as the operator would. It must be the very
    // action the window returns for that id, and it must be enabled and marked "connected".
    for (const QString& id : menuepunkte) {
        QAction* a = erreichbar.value(id);
        ASSERT_NE(a, nullptr) << id.toStdString() << " is not in the window's menus";
        EXPECT_EQ(a, w->action(id)) << id.toStdString();
        EXPECT_TRUE(a->isEnabled() && a->property("connected").toBool()) << id.toStdString();
    }
    // Each button must exist, sit inside the window rather than in a detached widget, and be
    // enabled and connected.
    for (const QString& id : knoepfe) {
        QPushButton* b = w->knopf(id);
        ASSERT_NE(b, nullptr) << id.toStdString();
        EXPECT_TRUE(w->isAncestorOf(b)) << id.toStdString();
        EXPECT_TRUE(b->isEnabled() && b->property("connected").toBool()) << id.toStdString();
    }
}

TEST_F(Menues, AnUnknownIdStopsTheStart)
{
    struct Fall {
        const char* id;
        const char* warum;
    };
    const Fall faelle[] = {
        {"Berichte/Monatsbericht/Quartal", "a menu item the window does not have"},
        {"Berichte", "a menu, not an item"},
        {"Knopf/Drucken", "a button the window does not have"},
    };
    // Each case starts a fresh window with one extra id. The recorded messages are cleared first,
    // so last() comes from this start.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.warum);
        prompt.messages.clear();
        prompt.messageIcons.clear();
        host.ids.clear();
        // "Berichte" names a menu, not an item. It must fail like an unknown item, because only
        // leaf items can take a handler.
        host.zusaetzlich = QString::fromUtf8(f.id);
        auto w = open();
        // The start must fail and the window must stay hidden. The last message must name the id
        // and carry the critical icon.
        EXPECT_FALSE(w->started());
        EXPECT_FALSE(w->isVisible());
        ASSERT_FALSE(prompt.messages.isEmpty());
        EXPECT_TRUE(prompt.messages.last().contains(QString::fromUtf8(f.id))) << prompt.messages.last().toStdString();
        EXPECT_EQ(prompt.messageIcons.last(), Prompt::Icon::Critical);
    }
}
