/*
 * Connects the settings menu items, the selection page and the system page of the main window to
 * handlers that open dialogs, check rights and reload settings files. The constructor builds the
 * page widgets and the reusable dialogs and wires callbacks that reach back into the window only
 * through the EinstellungenKontext; anschliessen then binds menu paths to handler methods. The
 * TForm1 overload of Einstellungen_anschliessen fills that context from the window, runs beimStart
 * for appearance and printer, and calls nachKatalogLaden once at once and again on every
 * katalogGeladen signal. Several handlers catch any exception and show a fixed message naming the
 * handler. anlagenwerte and berichtsformate reload the tarolog file after their dialog and then
 * call einstellungenGeaendert.
 */
#include "logbook/ui/einstellungen.h"

#include "calc/InterneVariablen.h"
#include "calc/ui/InterneVariablenDialog.h"
#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "logbook/ui/U1.h"
#include "session/ui/auswahlseite.h"
#include "logbook/netzmenue.h"
#include "logbook/ui/erscheinungui.h"
#include "logbook/ui/tform1.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/limitstransfer.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "model/ui/formate.h"
#include "model/ui/ind.h"
#include "model/ui/ini2.h"
#include "model/ui/systemparameter.h"
#include "model/workdir.h"
#include "output/ui/Drucker.h"
#include "output/ui/reportwindow.h"
#include "serverlink/servercataloguesource.h"
#include "serverlink/serverlink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QFileDialog>
#include <QPrintDialog>
#include <QVBoxLayout>

namespace {
// Prefix of every menu path below; connectItem and action find items by these slash-separated
// paths.
const QString kEs = QStringLiteral("Einstellungen/");
}

// The window is the QObject parent, so this object is destroyed with it and von() finds it as a
// direct child.
Einstellungen::Einstellungen(TForm1Layout& w, EinstellungenKontext ctx)
    : QObject(&w), m_w(w), m_ctx(std::move(ctx))
{
    // Without selections from the window a private Auswahl is created and owned here, so m_auswahl
    // always points at a live object and auswahl() can dereference it unchecked.
    m_auswahl = m_ctx.auswahl;
    if (!m_auswahl) {
        m_eigeneAuswahl = std::make_unique<Auswahl>(m_ctx.link, m_ctx.prompt);
        m_auswahl = m_eigeneAuswahl.get();
    }
    m_seite = new AuswahlSeite(*m_auswahl, w.PageAuswahl);
    // The page receives the rights check as a callback, so the GrenzwerteAendern right is asked
    // when the page calls it, not once here.
    m_system = new SystemparameterPage([this] { return m_ctx.rechtPruefen(rechte::GrenzwerteAendern); },
                                       w.PageSystem, &m_ctx.prompt);
    if (w.PageSystem) {
        // A page without a layout gets a vertical one so the system widget fills it.
        auto* lay = w.PageSystem->layout() ? w.PageSystem->layout() : new QVBoxLayout(w.PageSystem);
        lay->addWidget(m_system);
    }
    // Provisional scale from the context; beimStart replaces it with the scale read from the
    // settings.
    m_system->setScreenScale(m_ctx.screenScale);
    m_erscheinung = new ErscheinungMenue(w, m_ctx.tarolog, m_ctx.prompt, this);
    // Report windows living now follow at once; those opened later read grafikWeiss().
    m_erscheinung->grafikWeissGeaendert = [this](bool on) {
        // findChildren searches recursively, so report windows nested anywhere below the window
        // are reached.
        for (ReportWindowBase* r : m_w.findChildren<ReportWindowBase*>())
            r->setWhiteBackground(on);
    };
    m_erscheinung->farbeGeaendert = m_ctx.farbeGeaendert;
    connect(m_system->cbWarn, &QCheckBox::toggled, this, [this](bool on) {
        // The callback may be empty for a bare layout, hence the check before calling it.
        if (m_ctx.warnungenGeaendert)
            m_ctx.warnungenGeaendert(on);
    });
    if (w.TabbedNotebook1) {
        // Starting from the page current now lets the first tab change tell whether the system
        // page is being left.
        m_lastPage = w.TabbedNotebook1->currentWidget();
        // The system page saves an edited settings file when it is left and shows the file
        // afresh when it is entered.
        connect(w.TabbedNotebook1, &QTabWidget::currentChanged, this, [this] {
            QWidget* now = m_w.TabbedNotebook1->currentWidget();
            if (m_lastPage == m_w.PageSystem && now != m_w.PageSystem) {
                // leavePage runs before einstellungenGeaendert, so the reloads that callback
                // triggers read the file the page has just saved.
                m_system->leavePage();
                if (m_ctx.einstellungenGeaendert)
                    m_ctx.einstellungenGeaendert();
            }
            // Only entering from another page reloads; a signal while the page stays current does
            // not.
            if (now == m_w.PageSystem && m_lastPage != now)
                m_system->reloadFile();
            m_lastPage = now;
        });
    }
    // Both dialogs are made once, parented to the window, and reused by the handlers through exec.
    m_drucker = new TFo_Drucker(m_ctx.tarolog, m_ctx.prompt, &w);
    m_intVar = new TFo_InterneVariablen(m_ctx.variablen, m_ctx.variablenGrid, m_ctx.variablenDatei, m_ctx.prompt, &w);
    m_intVar->rechtPruefen = [this] { return m_ctx.rechtPruefen(rechte::ParameterIndizesEinstellen); };
    m_intVar->eigenueberwachungNeuLaden = [this](const QString& pfad) {
        m_ctx.eigenueberwachungGrid.leeren();
        m_ctx.eigenueberwachungGrid.laden(pfad);
    };
    // The dialog learns only the ok flag of the link's reply, not the reason of a failure.
    m_intVar->senden = [this](const QString& name) {
        return m_ctx.link.ArbeitsdateiSenden(name, QStringLiteral("@_ANL0")).ok;
    };
    serverProgrammWaehlen = [this](const QString& startDir) {
        return QFileDialog::getOpenFileName(&m_w, QStringLiteral("VazaduvIzozid suchen"), startDir);
    };
    // The export directory is read once here, with the working directory's default when the key is
    // absent.
    m_export = m_ctx.tarolog.readString(QStringLiteral("Programm"), QStringLiteral("Exportverzeichnis"),
                                        WorkDir::defaultExportDir());
    // Called last, because the menu lambdas use m_intVar, m_drucker, m_erscheinung and the pages
    // built above.
    anschliessen();
}

Einstellungen::~Einstellungen() = default;

Einstellungen* Einstellungen_anschliessen(TForm1Layout& w, EinstellungenKontext ctx)
{
    return new Einstellungen(w, std::move(ctx));
}

Einstellungen* Einstellungen::von(QObject* window)
{
    // A null window yields null; only direct children are searched, which matches the parent set
    // in the constructor.
    return window ? window->findChild<Einstellungen*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Einstellungen* Einstellungen_anschliessen(TForm1& w)
{
    // The nine references are given in the order the struct declares them.
    EinstellungenKontext ctx{w.link(),   w.tarologIni(),        w.katalog(),          w.rollen(),
                             w.einstellungen(), w.prompt(),     w.interneVariablen(), w.variablenGrid(),
                             w.eigenueberwachungGrid()};
    // The window is captured by reference; the returned object is its child and is destroyed with
    // it.
    ctx.rechtPruefen = [&w](int right) { return w.rechtPruefen(right); };
    ctx.limitsHolen = [&w] {
        const auto r = limitsVomServer(w.link(), w.prompt());
        // The limits file is reloaded after every fetch, also a failed one; true is reported only
        // for Ok.
        w.limitsIni().reload();
        return r == LimitsFetchResult::Ok;
    };
    ctx.einstellungenGeaendert = [&w] {
        w.limitsIni().reload();
        w.tarologIni().reload();
    };
    ctx.variablenDatei = w.serverEinstellungen().interneVariable;
    ctx.warnungenGeaendert = [&w](bool on) { w.setWarnungen(on); };
    // Mirrors into the window's settings struct the three colours it keeps; other keys such as
    // "FarbeP4" leave it unchanged. The section is not needed because these keys differ.
    ctx.farbeGeaendert = [&w](const QString& section, const QString& key, int value) {
        TarologSettings& s = w.einstellungen();
        if (key == QLatin1String("FarbeP5"))
            s.hauptform.farbeP5 = value;
        else if (key == QLatin1String("Block1"))
            s.farben.block1 = value;
        else if (key == QLatin1String("Block2"))
            s.farben.block2 = value;
        (void)section;
    };
    ctx.screenScale = w.screenScale();
    ctx.tcpSchreiben = false; // the window writes [TCP/IP] itself
    // Sharing the window's selections means the constructor creates no private Auswahl.
    ctx.auswahl = &w.auswahl();
    // The cast selects the layout overload; without it this function would call itself.
    Einstellungen* e = Einstellungen_anschliessen(static_cast<TForm1Layout&>(w), std::move(ctx));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a width of 0 is passed on.
    e->beimStart(w.einstellungen().firstStart(), screen ? screen->geometry().width() : 0);
    // The window loaded its catalogue before it was connected; later loads call back.
    e->nachKatalogLaden();
    QObject::connect(&w, &TForm1::katalogGeladen, e, &Einstellungen::nachKatalogLaden);
    return e;
}

void Einstellungen::anschliessen()
{
    m_erscheinung->anschliessen();
    const QString ka = kEs + QStringLiteral("KA-Parameter/");
    // The main item opens the dialog on its current page (page -1); the item below opens page 0.
    m_w.connectItem(ka + QStringLiteral("Fremdwasser / Ablaufwerte / Betriebsparameter"), [this] { anlagenwerte(); });
    m_w.connectItem(kEs + QStringLiteral("Grundeinstellungen/Fremdwasserberechnung"), [this] { anlagenwerte(0); });
    m_w.connectItem(ka + QStringLiteral("Interne variable Parameter"), [this] { interneVariablen(); });
    m_w.connectItem(kEs + QStringLiteral("Grundeinstellungen/Größe der Bedieneroberfläche"), [this] { groesse(); });
    const QString be = kEs + QStringLiteral("Berichte/");
    // "&&" is Qt's escaped ampersand in action texts, so the item reads "Schriftart & Größe".
    m_w.connectItem(be + QStringLiteral("Schriftart && Größe"), [this] { berichtsformate(); });
    // connectItem returns null for an absent item; otherwise the caption shows the current value
    // at once, e.g. 20 intervals gives "Anzahl der Intervalle = 20".
    if (QAction* a = m_w.connectItem(be + QStringLiteral("Summenhäufigkeit/Anzahl der Intervalle"),
                                     [this] { summenIntervalle(); }))
        a->setText(QStringLiteral("Anzahl der Intervalle = %1").arg(m_ctx.settings.summenIntervalle));
    if (QAction* a = m_w.connectItem(be + QStringLiteral("Summenhäufigkeit/Percentil 1"), [this] { summenGrenze(); }))
        a->setText(QStringLiteral("Percentil 1 = %1 %").arg(m_ctx.settings.summenGrenze));
    m_w.connectItem(be + QStringLiteral("Exportverzeichnis"), [this] { exportverzeichnisWaehlen(); });
    m_w.connectItem(kEs + QStringLiteral("Indizes einstellen/Messungen"), [this] { indizes(1); });
    m_w.connectItem(kEs + QStringLiteral("Indizes einstellen/Fracht, Zulauf && Wirkgrad"), [this] { indizes(2); });
    m_w.connectItem(kEs + QStringLiteral("Drucker"), [this] { druckerWaehlen(); });
    const QString nw = kEs + QStringLiteral("Netzwerk/");
    // The network items capture only the link, not this object.
    ServerLink& link = m_ctx.link;
    m_w.connectItem(nw + QStringLiteral("Server-Adresse"), [this] { serverAdresse(); });
    m_w.connectItem(nw + QStringLiteral("Server-Port"), [&link] { netzmenue::ServerPort1Click(link); });
    m_w.connectItem(nw + QStringLiteral("Max. Wartezeit"), [&link] { netzmenue::TimeOut1Click(link); });
    m_w.connectItem(nw + QStringLiteral("Server wechseln"), [&link] { netzmenue::ExterneServer1Click(link); });
    m_w.connectItem(nw + QStringLiteral("Aktualisierung der Monatsdaten"), [&link] { netzmenue::Aktualisierung1Click(link); });
    // The TForm1 overload turns this off, so only a bare layout writes [TCP/IP] from here.
    if (m_ctx.tcpSchreiben)
        connect(&link, &ServerLink::settingsEdited, this,
                [this](const TcpIpSettings& t) { t.write(m_ctx.tarolog); });
}

void Einstellungen::beimStart(bool firstStart, int screenWidth)
{
    // Uses the system's printer list; the other overload lets a caller supply one.
    beimStart(firstStart, screenWidth, Druckerliste::system());
}

void Einstellungen::beimStart(bool firstStart, int screenWidth, const Druckerliste& printers)
{
    m_werte = Init_Vars_3(m_ctx.tarolog, firstStart, screenWidth, m_ctx.screenScale, m_ctx.prompt);
    Erscheinung_anwenden(m_w, m_werte, screenWidth);
    m_erscheinung->setHighlight(gespeicherteFarbe(m_werte.farbeP5));
    // The scale read from the settings replaces the context's, so later scaling uses it.
    m_ctx.screenScale = m_werte.screenScale;
    m_system->setScreenScale(m_werte.screenScale);
    m_system->cbWarn->setChecked(m_werte.warnungen);
    Drucker_beim_Start(m_ctx.tarolog, printers, m_ctx.prompt);
}

void Einstellungen::nachKatalogLaden()
{
    // An exception skips the remaining steps and shows one fixed message.
    try {
        m_auswahl->reset();
        m_seite->setParameter(auswahl::displayItems(m_ctx.katalog));
        m_system->showCounts(m_ctx.katalog);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! AuswahlHolen"));
    }
}

void Einstellungen::anlagenwerte(int page)
{
    try {
        // rechtPruefen has already shown the refusal when it returns false, so returning is
        // enough.
        if (!m_ctx.rechtPruefen(rechte::GrenzwerteAendern))
            return;
        TFo_ini2 dlg(m_ctx.katalog, &m_w, &m_ctx.prompt);
        // -1 or a dialog without page widget leaves the page the dialog opens on.
        if (page >= 0 && dlg.pages)
            dlg.pages->setCurrentIndex(page);
        dlg.exec();
        // The dialog wrote the files itself: the window's copies follow them.
        m_ctx.tarolog.reload();
        if (m_ctx.einstellungenGeaendert)
            m_ctx.einstellungenGeaendert();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Einstellungen1Click"));
    }
}

void Einstellungen::berichtsformate()
{
    try {
        TFo_Formate dlg(&m_w, &m_ctx.prompt);
        dlg.exec();
        m_ctx.tarolog.reload();
        if (m_ctx.einstellungenGeaendert)
            m_ctx.einstellungenGeaendert();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Formate1Click"));
    }
}

void Einstellungen::summenIntervalle()
{
    const QString caption = askSummenIntervalle(m_ctx.prompt, m_ctx.tarolog, m_ctx.settings);
    // No action is stored, so the item is looked up by its path again to take the new caption.
    if (QAction* a = m_w.action(kEs + QStringLiteral("Berichte/Summenhäufigkeit/Anzahl der Intervalle")))
        a->setText(caption);
}

void Einstellungen::summenGrenze()
{
    const QString caption = askSummenGrenze(m_ctx.prompt, m_ctx.tarolog, m_ctx.settings);
    if (QAction* a = m_w.action(kEs + QStringLiteral("Berichte/Summenhäufigkeit/Percentil 1")))
        a->setText(caption);
}

void Einstellungen::exportverzeichnisWaehlen()
{
    Exportverzeichnis_waehlen(m_ctx.tarolog, m_export, m_ctx.prompt);
}

void Einstellungen::indizes(int type)
{
    try {
        RoleDialogRun run{type,
                          m_ctx.rollen,
                          m_ctx.katalog,
                          m_ctx.prompt,
                          [this] { return m_ctx.rechtPruefen(rechte::ParameterIndizesEinstellen); },
                          {},
                          [this] { m_ctx.link.LimitsSenden(); },
                          &m_w};
        // A bare layout may lack limitsHolen; when present, its true maps to Ok and false to
        // Missing.
        if (m_ctx.limitsHolen)
            run.fetchLimits = [this] { return m_ctx.limitsHolen() ? LimitsFetchResult::Ok : LimitsFetchResult::Missing; };
        runRoleDialog(run);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Indizes1Click"));
    }
}

void Einstellungen::druckerWaehlen(bool printDialog)
{
    try {
        m_drucker->exec();
        if (printDialog) {
            // The print dialog edits the printer object ReportWindowBase::printer() returns, which
            // report windows print with.
            QPrintDialog dlg(&ReportWindowBase::printer(), &m_w);
            dlg.exec();
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Drucker1Click"));
    }
}

void Einstellungen::interneVariablen()
{
    try {
        if (!m_intVar->bearbeiten())
            m_intVar->gridAnzeigen();
        m_intVar->exec();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! InterneVariablen1Click"));
    }
}

void Einstellungen::groesse()
{
    Groesse1Click(m_ctx.tarolog, m_ctx.prompt);
}

void Einstellungen::serverAdresse()
{
    // The replaceable file dialog is handed on, so a test can answer it without user input.
    netzmenue::ServerAdresse1Click(m_ctx.link, serverProgrammWaehlen);
}
