/*
 * Main logbook window: it starts the program, connects the menu items, buttons and server link to
 * their handlers, and ends the program by closing, by signal or by emergency exit. The constructor
 * runs einrichten, connectHandlers and FormCreate in that order. FormCreate sets m_started only
 * after the whole start-up sequence has run: root check, start marker $aktiv, temp files,
 * settings, server connection, catalogue and first day. The dialogs and the settings menus exist
 * only after such a complete start. The first showing runs FormShow and then, from the event loop,
 * FormActivate. m_link carries the connection, the rights and the busy state that locks the window
 * during requests, and m_ownsMarker decides whether FormDestroy deletes the marker.
 */
#include "logbook/ui/tform1.h"
#include "calc/InterneVariablen.h"
#include "session/auswahl.h"
#include "logbook/eingabe.h"
#include "session/katalogquelle.h"
#include "logbook/netzmenue.h"
#include "logbook/startmarke.h"
#include "logbook/ui/aenderungsverlauf.h"
#include "logbook/ui/about.h"
#include "logbook/ui/hilfe.h"
#include "logbook/ui/news.h"
#include "logbook/ui/pass.h"
#include "model/catalogueload.h"
#include "model/limitstransfer.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/ui/fo_meldungen.h"
#include "model/ui/formpos.h"
#include "model/ui/datu.h"
#include "model/ui/ind.h"
#include "model/ui/msg.h"
#include "model/ui/sdat.h"
#include "model/ui/widgetprompt.h"
#include "model/workdir.h"
#include "output/pdfoutput.h"
#include "serverlink/servercataloguesource.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

#include "logbook/ui/einstellungen.h"
#include "logbook/ui/erscheinungui.h"
#include "session/ui/auswahlseite.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

// The question FormClose asks before saving an unsaved day.
const QString kSpeichernFrage = QStringLiteral("Änderungen speichern ?");

} // namespace

TForm1::TForm1(Options options, QWidget* parent) : TForm1Layout(parent), m_opt(std::move(options))
{
    // An empty workDir keeps the current program directory.
    if (!m_opt.workDir.isEmpty())
        WorkDir::set(m_opt.workDir);
    // A prompt from the options is used as given and is not owned. Otherwise the window owns a
    // WidgetPrompt through m_ownPrompt for its whole lifetime.
    if (m_opt.prompt) {
        m_prompt = m_opt.prompt;
    } else {
        m_ownPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    setWindowTitle(QStringLiteral("TAROLOG - Betriebstagebuch für Kläranlagen "));
    einrichten(*m_prompt);
    m_link.setTickInterval(m_opt.linkTickMs);

    Timer_Modus = new QTimer(this);
    Timer_Modus->setInterval(m_opt.inactivityIntervalMs);
    connect(Timer_Modus, &QTimer::timeout, this, &TForm1::Timer_ModusTimer);

    // The same log-on function is handed to the selection page, so both places open the same
    // dialog or input.
    m_anmelden = [this] { showLogon(); };
    m_auswahl->anmelden = m_anmelden;
    // The dialog is a child of this window and works on m_benutzer and the link's rights table
    // directly.
    m_passDlg = new TPasswordDlg(m_benutzer, m_link.rights, *m_prompt, this);
    m_passDlg->setSender([this](const QString& u, const QByteArray& f) { return m_link.sendeAnmeldung(u, f); });

    // connectHandlers runs before FormCreate, so the link's busy, status and progress signals and
    // its callbacks are already wired while FormCreate talks to the server.
    connectHandlers();
    FormCreate();
    // After an early end of the start these stay null, and foDatum and foSDat then return null.
    if (m_started) {
        m_foMsg = new TFo_Msg(this);
        m_foDatum = new TFo_Datum(this, m_prompt);
        m_foSDat = new TFo_SDat(this);
    }
    if (m_started) {
        Einstellungen_anschliessen(*this);
        try {
            // The caller's menu setup reaches anschliessen, which throws for an id that is neither
            // an action nor a button.
            if (m_opt.menues)
                m_opt.menues(*this);
        } catch (const UnbekannterMenuepunkt& e) {
            // A program whose menus point nowhere is not started half-connected.
            const QString text = QStringLiteral("TAROLOG kann nicht starten: %1").arg(QString::fromStdString(e.what()));
            MeldungZeit(text);
            m_prompt->message(text, QString(), Prompt::Icon::Critical);
            // Undoes the start: with m_started false, closeEvent later accepts at once without
            // logging off or saving.
            m_link.close();
            m_catalogue.clear();
            m_started = false;
        }
    }
}

void TForm1::anschliessen(const QString& id, std::function<void()> handler)
{
    // Menu actions are looked up first; a button of the same id is only used when no action
    // exists.
    if (action(id)) {
        connectItem(id, std::move(handler));
        return;
    }
    QPushButton* b = knopf(id);
    // An id that is neither an action nor a button aborts the whole menu setup; the constructor
    // turns this into a failed start.
    if (!b)
        throw UnbekannterMenuepunkt(id);
    // A button the window keeps hidden (the annual overview) stays hidden when it gets its action.
    const bool sichtbar = !b->isHidden();
    connectButton(b, std::move(handler));
    b->setVisible(sichtbar);
}

QString TForm1::anlagenName() const
{
    return lb_Subanlage->currentText();
}

std::optional<Hauptfenster::AuswahlAnzeige> TForm1::auswahlGezeigt() const
{
    // Returns nothing unless the selection page exists and its tab is the current one. The flag
    // says whether any entry of lb_wahlgraf is selected.
    const AuswahlSeite* seite = auswahlSeite();
    if (!seite || TabbedNotebook1->currentWidget() != PageAuswahl)
        return std::nullopt;
    return AuswahlAnzeige{seite->art(), !seite->lb_wahlgraf->selectedItems().isEmpty()};
}

void TForm1::auswahlZeigen(Auswahl::Art art)
{
    TabbedNotebook1->setCurrentWidget(PageAuswahl);
    if (AuswahlSeite* seite = auswahlSeite()) {
        // The radio buttons are indexed by the value of Auswahl::Art. RgWahlClick then runs as if
        // the user had clicked the button.
        seite->rbWahl[int(art)]->setChecked(true);
        seite->RgWahlClick();
    }
}

bool TForm1::tageslisteGezeigt() const
{
    // The day list is the tab Panel5.
    return TabbedNotebook1->currentWidget() == Panel5;
}

void TForm1::tageslisteFokussieren()
{
    if (tageslisteGezeigt())
        Messnam->setFocus();
}

void TForm1::datumstextSetzen(const QString& text)
{
    Panel_Date->setText(text);
}

void TForm1::grafikDialogSetzen(Auswahl::GraphicDialog dialog)
{
    // Without a selection page the dialog is dropped.
    if (AuswahlSeite* seite = auswahlSeite())
        seite->grafikDialog = std::move(dialog);
}

TForm1::~TForm1()
{
    // FormDestroy also runs from aufSignalBeenden and notausgang. Each later call finds
    // m_ownsMarker false and only flushes the log.
    FormDestroy();
}

TFo_Datum* TForm1::foDatum()
{
    if (m_foDatum) {
        // Every call refreshes the dialog's range and date from the link and m_date before handing
        // it out, so callers never see values from an earlier day.
        m_foDatum->setLogbookRange(m_link.firstDay(), m_link.lastDay());
        m_foDatum->setWorkingDate(m_date);
    }
    return m_foDatum;
}

AuswahlSeite* TForm1::auswahlSeite() const
{
    // The selection page belongs to the Einstellungen object that Einstellungen::von finds for
    // this window, and is null without one.
    Einstellungen* e = Einstellungen::von(const_cast<TForm1*>(this));
    return e ? &e->auswahlSeite() : nullptr;
}

bool TForm1::grafikWeiss() const
{
    Einstellungen* e = Einstellungen::von(const_cast<TForm1*>(this));
    // Without settings, the graphic background counts as white.
    return e ? e->erscheinung().grafikWeiss() : true;
}

TFo_SDat* TForm1::foSDat()
{
    if (m_foSDat) {
        m_foSDat->setLogbookRange(m_link.firstDay(), m_link.lastDay());
        m_foSDat->setWorkingDate(m_date);
    }
    return m_foSDat;
}

// ------------------------------------------------------------------------------------------------
// Start-up

void TForm1::RemoveTempFiles()
{
    try {
        QDir dir(WorkDir::path());
        // Only plain files matching the patterns are deleted, never directories. A file that
        // cannot be removed is skipped without notice.
        for (const char* pattern : {"*.zzz", "LIMITS*.INI", "AQS*.VMR", "AQS*.TXT", "B_*.VMR"}) {
            const QStringList files = dir.entryList({QString::fromLatin1(pattern)}, QDir::Files);
            for (const QString& f : files)
                dir.remove(f);
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! RemoveTempFiles"));
    }
}

void TForm1::readSettings()
{
    try {
        m_tarologIni->reload();
        m_settings = TarologSettings::read(*m_tarologIni);
        // The day list's painter takes its alternating block colours from the stored values at
        // each reading.
        MessnamPainter->enabled = m_settings.farben.farbeWechseln;
        MessnamPainter->block1 = colorFromRef(quint32(m_settings.farben.block1));
        MessnamPainter->block2 = colorFromRef(quint32(m_settings.farben.block2));
        if (m_settings.programm.schnellstop) {
            MeldungZeit(QStringLiteral("Schnell-Stop eingeschaltet !"));
            if (QAction* a = action(QStringLiteral("Einstellungen/Grundeinstellungen/Beenden ohne Rückfrage")))
                a->setChecked(true);
        }
        m_link.setQuickStop(m_settings.programm.schnellstop);
        // The command-line server and a positive port override only this copy. m_settings.tcp
        // keeps the values read from the file.
        TcpIpSettings tcp = m_settings.tcp;
        if (!m_opt.server.isEmpty())
            tcp.server = m_opt.server;
        if (m_opt.port > 0)
            tcp.port = m_opt.port;
        m_link.setSettings(tcp);
        m_settings.writeBackAtStart(*m_tarologIni);
    } catch (...) {
        // Settings never stop the start; the defaults apply.
    }
}

void TForm1::Init_Vars_2()
{
    m_serverIni->reload();
    m_server = ServerSettings::read(*m_serverIni);
    // Keys absent from the server ini are filled in, so later reads find every key.
    m_server.fillMissingKeys(*m_serverIni);
    lb_kwerk->setText(m_server.plantBarText());
}

void TForm1::FormCreate()
{
    try {
        // 1. connection and user state
        m_link.setLoggedIn(false);
        m_link.setRightsLevel(4);
        m_link.setPlant(QStringLiteral("@_ANL0"));
        m_date = QDate::currentDate();

        // 2. A program directory at the file system's root would put every file beside the system's.
        if (QDir(WorkDir::path()).isRoot()) {
            m_prompt->message(QStringLiteral("Sie starten das Programm nicht in einem Unterverzeichnis !\r\n"
                                             "               TAROLOG wird beendet."));
            // Returning here leaves m_started false, so closing needs no log-off or save.
            return;
        }
        // 3. single instance
        const QString marker = WorkDir::file(QStringLiteral("$aktiv"));
        const auto schonGestartet = [this] {
            m_prompt->message(QStringLiteral("Das Tagebuch ist scheinbar schon gestartet ! Falls nicht :\r\n"
                                             "Löschen Sie die Datei %1")
                                  .arg(QDir::toNativeSeparators(WorkDir::path() + QLatin1Char('/')) +
                                       QStringLiteral("$aktiv")));
        };
        startmarke::Inhaber inhaber;
        // The marker is either held by a running copy (start refused), orphaned (removed, start
        // goes on) or absent.
        switch (startmarke::pruefen(marker, &inhaber)) {
        case startmarke::Zustand::Belegt:
            schonGestartet();
            return;
        case startmarke::Zustand::Verwaist:
            // Left by a crash or a power failure: it must not block every later start.
            QFile::remove(marker);
            MeldungZeit(QStringLiteral("Verwaiste Startmarke $aktiv (Prozess %1 auf %2) wurde entfernt.")
                            .arg(inhaber.pid)
                            .arg(inhaber.host));
            break;
        case startmarke::Zustand::Frei:
            break;
        }
        // If creating the marker fails and no marker exists either, the start goes on without
        // owning one, and this run will never delete it.
        if (startmarke::anlegen(marker)) {
            m_ownsMarker = true;
        } else if (QFile::exists(marker)) {
            schonGestartet(); // another copy started at the same moment
            return;
        }
        // 4. + 5.
        RemoveTempFiles();
        // Settings are read only after the temp files are gone and before the server starts,
        // because the link's quick-stop and TCP settings come from them.
        readSettings();
        // 6. local server
        if (m_opt.startServer)
            m_link.Startserver(1);
        MeldungInfo(QStringLiteral("Server gestartet."));
        btLL7->setVisible(m_settings.programm.ll7Designer);
        // 7. working directory
        const QString dir = WorkDir::path() + QLatin1Char('/');
        // The stored directory is compared as exact text, trailing slash included. An empty value
        // is filled silently; a different one is overwritten after a notice.
        if (m_settings.programm.verzeichnis.isEmpty()) {
            m_tarologIni->writeString(QStringLiteral("Programm"), QStringLiteral("Verzeichnis"), dir);
        } else if (m_settings.programm.verzeichnis != dir) {
            m_prompt->message(QStringLiteral("Sie haben das Startverzeichnis gewechselt !\r\nDas Verzeichnis wird aktualisiert."));
            m_tarologIni->writeString(QStringLiteral("Programm"), QStringLiteral("Verzeichnis"), dir);
        }
        m_settings.programm.verzeichnis = dir;
        // 9. place and scale
        move(0, 0);
        m_scale = 1.0;
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QSize sz = s->size();
            if (sz.height() < 768 || sz.width() < 1024) {
                // Only a screen under 1024 x 768 is scaled. For example, 800 x 600 gives 800/1024
                // = 0.78125, a font at that fraction and a window of 800 x 598 (766 x 0.78125 =
                // 598.4, truncated).
                m_scale = sz.width() / 1024.0;
                QFont f = font();
                f.setPointSizeF(f.pointSizeF() * m_scale);
                setFont(f);
                resize(int(1024 * m_scale), int(766 * m_scale));
                move(5, 5);
            }
        }
        // 10. server
        MeldungInfo(QStringLiteral("Mit dem Server verbinden..."));
        // Any non-zero result ends the start with m_started false.
        if (m_link.ConnectToServer(1) != 0) {
            // The link has said goodbye and removed the marker.
            m_ownsMarker = false;
            return;
        }
        MeldungInfo(QStringLiteral("Verbunden."));
    } catch (...) {
        // An exception in steps 1 to 10 ends the start here. Steps 11 to 15 each get their own
        // handler below.
        MeldungInfo(QStringLiteral("Fehler ! FormCreate"));
        return;
    }
    try {
        // 11.
        m_link.setPlant(QStringLiteral("@_ANL1"));
        // A failure while reading the server settings is only reported; the start goes on with
        // step 12.
        Init_Vars_2();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler 1 !"));
    }
    try {
        // 12. + 13.
        m_date = QDate::currentDate();
        m_link.setCurrentDay(m_date);
        m_link.Aktualisiere_DATA();
        Kalender->setSelectedDate(m_date);
        const int status = katalogNeuLaden();
        // A non-zero status ends the start with the catalogue empty and the link closed, so
        // nothing reads from a half-loaded catalogue.
        if (status != 0) {
            m_prompt->message(QStringLiteral("Fehler bei Initialisierung !  Status=%1").arg(status));
            m_catalogue.clear();
            m_link.close();
            return;
        }
        // 14.
        m_position = 1;
        groupCombo();
        Lesen1Click();
        // SpeedButton1Click runs once here. With startverschiebung 3, the loop adds two more
        // calls, three in all, and stops early once m_date reaches the first day. A value below 1
        // calls SpeedButton2Click once instead.
        SpeedButton1Click();
        if (m_settings.programm.startverschiebung < 1) {
            SpeedButton2Click();
        } else {
            // A shift beyond the logbook's start ends on its first day, not in a box per day too many.
            for (int i = 1; i < m_settings.programm.startverschiebung && m_date > m_link.firstDay(); ++i)
                SpeedButton1Click();
        }
        // 15.
        if (m_opt.aboutBox)
            m_opt.aboutBox->closeAfter(8000);
        // Reached only when nothing above threw. Until then, Anlagen_eintragen and closeEvent
        // treat the program as not started.
        m_link.setInitialised(true);
        m_started = true;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler 2 !"));
    }
}

int TForm1::katalogNeuLaden()
{
    KatalogQuelle source(m_link, *m_prompt, *m_auswahl);
    source.roleDialogRunner = [this](RoleIndices& roles) {
        // The role dialog runs for type 1 and then type 2. Each run receives the right check, the
        // limits fetch from the server and the limits send as callbacks.
        for (int type : {1, 2}) {
            RoleDialogRun run{type, roles, m_catalogue, *m_prompt,
                              [this] { return rechtPruefen(rechte::ParameterIndizesEinstellen); },
                              [this] { return limitsVomServer(m_link, *m_prompt); },
                              [this] { m_link.LimitsSenden(); }, this};
            runRoleDialog(run);
        }
    };
    // The context holds references, so Init_Names_und_Groups fills the window's own catalogue,
    // plant and roles.
    CatalogueLoadContext ctx{m_catalogue, m_plant, m_roles, *m_prompt, source};
    ctx.server = &m_server;
    ctx.maxName = m_settings.programm.maxName;
    ctx.warnungen = m_settings.programm.warnungen;
    ctx.year = m_date.year();
    const CatalogueLoadResult r = Init_Names_und_Groups(ctx);
    // The limits file, the pump station button, the formulas and the katalogGeladen signal are
    // refreshed after every load, whatever its status.
    m_limitsIni->reload();
    xP->setVisible(m_plant.pumpstation);
    buildFormulas();
    emit katalogGeladen();
    // An ended load without status leaves the previous one, which is "loaded" at start-up.
    return r.status ? int(*r.status) : 0;
}

void TForm1::buildFormulas()
{
    // Formulas are rebuilt from the catalogue; katalogNeuLaden calls this after each load so they
    // match the current catalogue.
    m_formeln.ausKatalog(m_catalogue);
}

void TForm1::groupCombo()
{
    const QSignalBlocker block(CB_Gruppe);
    CB_Gruppe->clear();
    // Combo position k shows the group that groupAtCombo(k) maps it to, for k from 1 to the number
    // of groups. The blocker keeps the refill from sending change signals.
    for (int k = 1; k <= m_catalogue.groupOrder().size(); ++k)
        CB_Gruppe->addItem(m_catalogue.groupName(m_catalogue.groupAtCombo(k)));
    if (CB_Gruppe->count() > 0)
        CB_Gruppe->setCurrentIndex(0);
}

void TForm1::showEvent(QShowEvent* e)
{
    TForm1Layout::showEvent(e);
    // Only the first showing runs FormShow. FormActivate is queued with 0 ms, so it runs from the
    // event loop after FormShow, including any tips dialog, has returned.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
        QTimer::singleShot(0, this, &TForm1::FormActivate);
    }
}

void TForm1::FormShow()
{
    QString exportDir;
    try {
        // Restoring the position and filling the plants are guarded together: an exception skips
        // the rest of this block, but the later blocks still run.
        restoreFormPosition(this, QStringLiteral("Form1"));
        Anlagen_eintragen();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FormShow"));
    }
    try {
        m_tarologIni->reload();
        // Missing keys give "Ja" for the tips and -1 for the printer.
        m_settings.programm.tips = m_tarologIni->readString(QStringLiteral("Programm"), QStringLiteral("Tips"), QStringLiteral("Ja"));
        m_settings.programm.drucker = m_tarologIni->readInteger(QStringLiteral("Programm"), QStringLiteral("Drucker"), -1);
        exportDir = m_tarologIni->readString(QStringLiteral("Programm"), QStringLiteral("Exportverzeichnis"),
                                             WorkDir::defaultExportDir());
        // An old Windows setting means nothing on this system.
        if (exportDir.contains(QLatin1Char('\\')) || (exportDir.size() >= 2 && exportDir.at(1) == QLatin1Char(':')))
            exportDir = WorkDir::defaultExportDir();
        m_settings.programm.exportverzeichnis = exportDir;
        setPdfExportDirectory(exportDir);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FormShow_1"));
    }
    if (!QDir(exportDir).exists()) {
        MeldungInfo(QStringLiteral("Export-Verzeichnis %1 wird erstellt.").arg(exportDir));
        // When the directory cannot be created, the tips and the internal variables are skipped
        // for this start.
        if (!QDir().mkpath(exportDir)) {
            m_prompt->message(QStringLiteral("Export-Verzeichnis  > %1 <  kann nicht erstellt werden !").arg(exportDir));
            return;
        }
    }
    // A Tips value that parseBool cannot read counts as false.
    if (IniFile::parseBool(m_settings.programm.tips).value_or(false)) {
        // The main window is ready: the start screen would otherwise wait behind the tips until
        // they are closed.
        if (m_opt.aboutBox && m_opt.aboutBox->isVisible())
            m_opt.aboutBox->close();
        TFo_Tips tips(this, m_tarologIni->readInteger(QStringLiteral("Programm"), QStringLiteral("Formprozent"), 100));
        tips.exec();
        // TFo_Tips wrote the Tips key through settings::tarologIni(); reloading makes this file
        // object see that write.
        m_tarologIni->reload();
    }
    try {
        // A copy from an earlier run is better than the defaults when the server cannot give one.
        if (const QString grund = interneVariablenLaden(true); !grund.isEmpty())
            MeldungZeit(QStringLiteral("Interne Variablen: %1").arg(grund));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FormShow_2"));
    }
}

void TForm1::FormActivate()
{
    try {
        // Runs after FormShow; an about box still open then is closed here.
        Label6->setText(QStringLiteral("Version 4.10"));
        if (m_opt.aboutBox && m_opt.aboutBox->isVisible())
            m_opt.aboutBox->close();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FormActivate"));
    }
}

void TForm1::Anlagen_eintragen()
{
    try {
        // The blocker keeps the refill from triggering lb_SubanlageChange and a plant switch.
        const QSignalBlocker block(lb_Subanlage);
        lb_Subanlage->clear();
        lb_Subanlage->addItems(m_link.Anlagen_eintragen());
        if (lb_Subanlage->count() > 0)
            lb_Subanlage->setCurrentIndex(0);
        m_row = 0;
        m_position = 1;
        // The day list is only read once FormCreate has finished; before that the link is not
        // initialised.
        if (m_link.initialised())
            Lies_und_aktualisiere_ListBox();
        Messnam->setFocus();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Anlagen_eintragen"));
    }
}

// ------------------------------------------------------------------------------------------------
// Handlers wiring

void TForm1::connectHandlers()
{
    // Menu items are looked up by their caption path. Handlers connected here may later be joined
    // by those of the options' menu setup.
    connectItem(QStringLiteral("Info/Über die Autoren"), [this] {
        TAboutBox box(this);
        box.exec();
    });
    connectItem(QStringLiteral("Info/Was ist neu ?"), [this] { Neues1Click(); });
    connectItem(QStringLiteral("Tagebuch/Lesen"), [this] { Lesen1Click(); });
    connectItem(QStringLiteral("Tagebuch/Ändern"), [this] { Aendern1Click(); });
    connectItem(QStringLiteral("Tagebuch/Neueingabe"), [this] { Neueingabe1Click(); });
    connectItem(QStringLiteral("Popup/Lesen"), [this] { Lesen1Click(); });
    connectItem(QStringLiteral("Popup/Ändern"), [this] { Aendern1Click(); });
    connectItem(QStringLiteral("Popup/Neueingabe/Tagesdaten"), [this] { Neueingabe1Click(); });
    connectItem(QStringLiteral("Popup/Server wechseln"), [this] { netzmenue::ExterneServer1Click(m_link); });
    connectItem(QStringLiteral("Popup/Änderungsverlauf …"), [this] { Aenderungsverlauf_zeigen(*this); });
    connectItem(QStringLiteral("PopupEingabe/Schlüsselwerte anzeigen"), [this] { schluesselwerteZeigen(); });
    connectItem(QStringLiteral("Tagebuch/Tagebuchdatei/Überprüfen"), [this] {
        m_prompt->message(QStringLiteral("Die Datenprüfung ist nur auf dem Server möglich.\r\n"
                                         "Bitte wenden Sie sich an den System-Administrator."));
    });
    connectItem(QStringLiteral("Tagebuch/Tagebuchdatei/Neuberechnung"), [this] {
        m_prompt->message(QStringLiteral("Die Neuberechnung ist nur auf dem Server möglich.\r\n"
                                         "Bitte wenden Sie sich an den System-Administrator."));
    });
    connectItem(QStringLiteral("Datensicherung"), [this] {
        m_prompt->message(QStringLiteral("Aktivieren Sie die Datensicherung auf dem TAROLOG-Datenserver :\r\n"
                                         "Menü <Einstellungen / Automatische Sicherung>"));
    });
    connectItem(QStringLiteral("Tagebuch/Import (.TXT)"), [this] {
        m_prompt->message(QStringLiteral("Der Import wird mit dem TAROLOG-Datenserver vorgenommen !\r\n"
                                         "Aufruf über das Menü <Tagebuch> <Anlagen verwalten>."));
    });
    connectItem(QStringLiteral("Tagebuch/ONDAX-Daten neu abrufen"), [this] {
        netzmenue::onlineNeuAbrufen(m_link, ServerLink::Onlinequelle::Ondax, m_date, [this] { return rechtPruefen(rechte::OnlineDatenAbrufen); });
    });
    connectItem(QStringLiteral("Tagebuch/Kanaldaten abrufen"), [this] {
        netzmenue::onlineNeuAbrufen(m_link, ServerLink::Onlinequelle::Kanal, m_date, [this] { return rechtPruefen(rechte::OnlineDatenAbrufen); });
    });
    // The same hint text is captured by value for both percentile items.
    const QString percentil = QStringLiteral(
        "Diese Funktion erreichen Sie über die Multi-Grafik.\r\nWählen Sie einen oder mehrere Parameter und zeigen\r\n"
        "Sie die Grafik an. Wählen Sie im Grafikfenster dann\r\nden Menüpunkt <Summenhäufigkeit>.");
    connectItem(QStringLiteral("Grafik/Percentil (Summenhäufigkeit)"), [this, percentil] { m_prompt->message(percentil); });
    connectItem(QStringLiteral("Berichte/Percentil (Summenhäufigkeit)"), [this, percentil] { m_prompt->message(percentil); });
    connectItem(QStringLiteral("Berichte/Eigenkontrollverordnung/Baden-Württemberg"),
                [this] { m_prompt->message(QStringLiteral("Diese Funktion wird in Kürze verfügbar sein !")); });
    connectItem(QStringLiteral("Meldungen"), [this] {
        // A message window from the options is shown non-modally and brought to the front;
        // otherwise a modal TFo_Meldungen opens and closes again.
        if (m_opt.meldungenWindow) {
            m_opt.meldungenWindow->show();
            m_opt.meldungenWindow->raise();
        } else {
            TFo_Meldungen w(this);
            w.exec();
        }
    });
    connectItem(QStringLiteral("Hilfe"), [this] { Hilfe1Click(); });
    const QString gr = QStringLiteral("Einstellungen/Grundeinstellungen/");
    connectItem(gr + QStringLiteral("Passwort ändern"), [this] { PasswNeuClick(); });
    connectItem(gr + QStringLiteral("Beenden ohne Rückfrage"), [this] { keineRueck1Click(); });
    connectItem(gr + QStringLiteral("Rechte Maustaste benutzen"), [this] { setEnabledForMode(); });

    // The buttons reset m_count before changing mode; the menu items with the same action do not.
    connectButton(bt_Lesen, [this] { m_count = 0; Lesen1Click(); });
    connectButton(bt_Aendern, [this] { m_count = 0; Aendern1Click(); });
    connectButton(bt_Neueingabe, [this] { m_count = 0; Neueingabe1Click(); });
    connectButton(BitBt_Spei, [this] { BitBt_SpeiClick(); });
    connectButton(bt_Beenden, [this] { bt_BeendenClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(Kalender, &QCalendarWidget::clicked, this, [this] { KalenderClick(); });
    connect(Kalender, &QCalendarWidget::activated, this, [this] { KalenderClick(); });
    connect(CB_Gruppe, &QComboBox::activated, this, &TForm1::CB_GruppeChange);
    connect(lb_Subanlage, &QComboBox::activated, this, &TForm1::lb_SubanlageChange);
    // The list also moves its selection by itself (Home/End, typing a name, dragging the mouse): the
    // highlighted row must be the row a confirmed value is stored into.
    connect(Messnam, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row equal to m_row, and the -1 of a cleared list, change nothing. Any other row
        // becomes m_row, and the display and entry field follow it.
        if (row >= 0 && row != m_row) {
            m_row = row;
            Refresh_Anzeige();
            feldZurZeile();
        }
    });
    connect(Messnam, &QListWidget::itemClicked, this, [this] { MessnamClick(); });
    connect(Messnam, &QListWidget::itemDoubleClicked, this, [this] { MessnamDblClick(); });
    connect(lb_Alias, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { lb_AliasClick(lb_Alias->row(it)); });
    Messnam->installEventFilter(this);
    T_Messwert->installEventFilter(this);
    Kalender->installEventFilter(this);
    // Only the calendar parts that exist now get the filter.
    for (QWidget* teil : Kalender->findChildren<QWidget*>())
        teil->installEventFilter(this);
    // The calendar takes the focus with its inner parts (day table, month and year controls), never
    // itself: entering and leaving are judged on the whole control. Focus going to another
    // window (a question, another program) is no leaving.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        // A null widget counts as outside the calendar.
        const auto imKalender = [this](QWidget* w) { return w && (w == Kalender || Kalender->isAncestorOf(w)); };
        if (imKalender(neu) && !imKalender(alt)) {
            markieren(Panel2, QPalette::Window, colorFromRef(quint32(m_settings.hauptform.farbeP5)));
        } else if (imKalender(alt) && neu && !imKalender(neu) && neu->window() == this && !m_link.busy()) {
            KalenderExit();
        }
    });
    Messnam->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Messnam, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QAction* rm = action(QStringLiteral("Einstellungen/Grundeinstellungen/Rechte Maustaste benutzen"));
        if (rm && rm->isChecked() && m_modus == Modus::Lesen)
            PopupFenster->popup(Messnam->mapToGlobal(p));
    });
    connect(T_Messwert, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupEingabe->popup(T_Messwert->mapToGlobal(p)); });

    connect(&m_link, &ServerLink::busyChanged, this, [this](bool busy) {
        // Disabling the work area takes the keyboard focus from the control in use (the day list
        // after ←, the calendar, the entry field) and nothing would give it back: the keyboard
        // would be dead after every day change. It is handed back when the reply is in.
        if (busy)
            m_fokusVorAnfrage = focusWidget();
        centralWidget()->setEnabled(!busy);
        // A command chosen from the menu while a request waits would be refused halfway.
        menuBar()->setEnabled(!busy);
        if (!busy) {
            QWidget* vorher = m_fokusVorAnfrage;
            m_fokusVorAnfrage = nullptr;
            // Focus is only handed back if it went elsewhere in between, and only to a control
            // still enabled and visible.
            if (vorher && vorher != focusWidget() && vorher->isEnabled() && vorher->isVisible())
                vorher->setFocus(Qt::OtherFocusReason);
        }
        // Qt stacks override cursors, so each busy true must be matched by exactly one false.
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // Status texts disappear after 5000 ms.
    connect(&m_link, &ServerLink::statusText, this, [this](const QString& t) { statusBar()->showMessage(t, 5000); });
    // The link drives the network progress bar's range and value directly.
    connect(&m_link, &ServerLink::barNetRangeChanged, BarNet, &QProgressBar::setMaximum);
    connect(&m_link, &ServerLink::barNetChanged, BarNet, &QProgressBar::setValue);
    connect(&m_link, &ServerLink::settingsEdited, this, [this](const TcpIpSettings& t) {
        // Other windows write this file too; start from what is on disk.
        m_tarologIni->reload();
        t.write(*m_tarologIni);
        // Only the TCP part of m_settings is updated; the rest stays as read.
        m_settings.tcp = t;
    });
    m_link.reloadCatalogue = [this] {
        // The catalogue is reloaded for the working day the window shows.
        m_link.setCurrentDay(m_date);
        return katalogNeuLaden();
    };
    m_link.afterPlantSwitch = [this] {
        // Nothing of the other plant's day may be shown or computed with.
        m_tag.clear();
        m_vortag.clear();
        m_satznummer = 0;
        groupCombo();
        m_position = 1;
        m_row = 0;
        // The working day is clamped into the new plant's logbook: a day before its first day
        // moves to that first day, and one after its last day moves to its last.
        if (m_date < m_link.firstDay())
            m_date = m_link.firstDay();
        if (m_date > m_link.lastDay())
            m_date = m_link.lastDay();
        Lies_und_Init();
    };
    m_link.canRefreshDay = [this] {
        // The link refreshes the day only while the day list tab is shown, the entry field does
        // not have the focus, and no changes are unsaved.
        return TabbedNotebook1->currentWidget() == Panel5 && !T_Messwert->hasFocus() && !m_changed;
    };
    m_link.refreshDay = [this] { Lies_und_aktualisiere_ListBox(); };
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == Messnam) {
            switch (k->key()) {
            // These navigation keys go to MessnamKeyDown and are consumed, so the list's own key
            // handling never sees them. Other keys reset m_count and reach the list.
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
                MessnamKeyDown(k->key());
                return true;
            default:
                m_count = 0;
                break;
            }
        } else if (watched == T_Messwert) {
            // Esc, Return and Enter in the entry field are consumed and go to T_MesswertKeyPress;
            // any other key resets m_count and is typed normally.
            if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                T_MesswertKeyPress(k->key());
                return true;
            }
            m_count = 0;
        } else if (watched == Kalender || Kalender->isAncestorOf(qobject_cast<QWidget*>(watched))) {
            m_count = 0;
        }
    } else if (event->type() == QEvent::FocusIn && watched == Messnam) {
        // Focus on the day list marks Panel5 in the stored highlight colour, and losing it removes
        // the mark.
        markieren(Panel5, QPalette::Window, colorFromRef(quint32(m_settings.hauptform.farbeP5)));
    } else if (event->type() == QEvent::FocusOut && watched == Messnam) {
        entmarkieren(Panel5);
    } else if (event->type() == QEvent::FocusIn && watched == T_Messwert) {
        // Entering the entry field shows the key values of the current parameter.
        schluesselwerteZeigen();
    } else if (event->type() == QEvent::FocusOut && watched == T_Messwert) {
        entmarkieren(T_Messwert);
        // A value typed but not confirmed would be gone with the field's next filling. Leaving
        // the field by hand takes it as Enter does; focus moved by the program (Esc, a request,
        // another window, a menu) leaves it alone.
        const Qt::FocusReason grund = static_cast<QFocusEvent*>(event)->reason();
        if (T_Messwert->isModified() && (grund == Qt::TabFocusReason || grund == Qt::BacktabFocusReason ||
                                         grund == Qt::MouseFocusReason || grund == Qt::ShortcutFocusReason))
            wertUebernehmen(true);
    } else if (event->type() == QEvent::MouseButtonPress && watched == T_Messwert) {
        // Clicking into the entry field resets m_count and marks the field.
        m_count = 0;
        markieren(T_Messwert, QPalette::Base, colorFromRef(quint32(m_settings.hauptform.farbeP5)));
    }
    // Everything not consumed above also reaches the base class filter.
    return TForm1Layout::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------------------------
// Users and rights

void TForm1::showLogon()
{
    // With a log-on input from the options, no dialog opens. The user is logged off and asked, and
    // cancelling drops the change request as the dialog's reject does.
    if (m_opt.logonInput) {
        m_benutzer.setAngemeldet(false);
        QString user, password, neu;
        if (!m_opt.logonInput(user, password, neu)) {
            m_benutzer.changeRequested = false;
            return;
        }
        // The result of anmelden is not checked here.
        anmelden(m_benutzer, m_link.rights, AnmeldeEingabe{user, password, neu},
                 [this](const QString& u, const QByteArray& f) { return m_link.sendeAnmeldung(u, f); }, *m_prompt);
        return;
    }
    // The dialog is modal, and its showEvent logs the current user off.
    m_passDlg->exec();
}

void TForm1::PasswNeuClick()
{
    // Set before the log-on opens, so the dialog's new-password fields are enabled.
    m_benutzer.changeRequested = true;
    showLogon();
}

void TForm1::sendLimitsIfAllowed()
{
    // Limits are sent only if the current rights level allows changing them.
    if (m_link.rights.allows(rechte::GrenzwerteAendern, m_link.rightsLevel()))
        m_link.LimitsSenden();
}

void TForm1::keineRueck1Click()
{
    try {
        QAction* a = action(QStringLiteral("Einstellungen/Grundeinstellungen/Beenden ohne Rückfrage"));
        const bool wasOn = m_link.quickStop();
        // The toggle has already flipped the check mark; it is first set back to the link's real
        // state, so a refused right or a refused question leaves it unchanged.
        a->setChecked(wasOn);
        if (!rechtPruefen(rechte::ParameterIndizesEinstellen))
            return;
        bool on = !wasOn;
        // Switching quick stop on needs a confirmation; switching it off needs none.
        if (on) {
            if (!m_prompt->question(QStringLiteral("Achtung ! Wollen Sie das Tagebuch wirklich immer ohne Rückfrage beenden ?"))) {
                on = false;
            } else {
                m_prompt->message(QStringLiteral("Achten Sie darauf, ihre Daten nach der Eingabe immer zu Speichern !"));
                MeldungZeit(QStringLiteral("Schnell-Stop eingeschaltet !"));
            }
        }
        m_link.setQuickStop(on);
        m_settings.programm.schnellstop = on;
        a->setChecked(on);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! keineRueck1Click"));
    }
}

// ------------------------------------------------------------------------------------------------
// Closing

void TForm1::bt_BeendenClick()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // A program that never started fully closes at once, with no log-off and no saving.
    if (!m_started) {
        e->accept();
        return;
    }
    if (m_link.busy()) {
        // Logging off and saving inside a waiting request would be refused halfway and lose the
        // entry; the close is taken up again once the request has ended.
        e->ignore();
        // Retries every 100 ms until the link is no longer busy.
        QTimer::singleShot(100, this, [this] { close(); });
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

bool TForm1::FormCloseQuery()
{
    // With quick stop on, the window closes at once after sending the limits, without a log-off
    // message and without FormClose's save question.
    if (m_link.quickStop()) {
        sendLimitsIfAllowed();
        return true;
    }
    if (m_link.loggedIn()) {
        const QString user = m_benutzer.name();
        // With a user logged on, the first close only logs off and refuses. The next close request
        // finds nobody logged on and goes through.
        m_link.setLoggedIn(false);
        Lesen1Click();
        const QString text = QStringLiteral("Benutzer %1 wurde abgemeldet.").arg(user);
        m_prompt->message(text);
        MeldungZeit(text);
        sendLimitsIfAllowed();
        return false;
    }
    return true;
}

void TForm1::FormClose()
{
    try {
        // Under quick stop, the window position is not saved and unsaved changes are not offered.
        if (!m_link.quickStop()) {
            saveFormPosition(this, QStringLiteral("Form1"));
            if (m_changed && !m_locked && m_prompt->question(kSpeichernFrage))
                speichern();
        }
        m_link.close();
        m_tarologIni->reload();
        // Reloaded first so that values other windows wrote to the file are kept when the
        // end-of-run settings are written.
        m_settings.writeAtEnd(*m_tarologIni);
        m_catalogue.clear();
        m_started = false;
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FormClose"));
    }
}

void TForm1::FormDestroy()
{
    try {
        // Only a marker created by this run is deleted, never one belonging to another copy.
        if (m_ownsMarker)
            QFile::remove(WorkDir::file(QStringLiteral("$aktiv")));
        m_ownsMarker = false;
        // Errors here are swallowed, so ending the program is never stopped by them.
        Meldungen::instance().flush();
    } catch (...) {
    }
}

// ------------------------------------------------------------------------------------------------
// Ending on a signal

bool TForm1::aufSignalBeenden()
{
    // A second signal finds the ending done and reports success.
    if (m_signalEnde)
        return true;
    // The request's own wait is further down the stack: a save now would be refused halfway.
    if (m_link.busy())
        return false;
    m_signalEnde = true;
    // Nobody is there to answer: the link's messages go to the log only, and no notice of the
    // server starts a refresh or a message box in the middle of the ending.
    m_link.setPrompt(nullptr);
    m_link.setNoticeTimerEnabled(false);
    Timer_Modus->stop();
    try {
        if (m_started) {
            const QString tag = m_date.toString(QStringLiteral("dd.MM.yyyy"));
            // Unsaved changes are written without asking; the log records whether the write
            // succeeded.
            if (m_changed && !m_locked) {
                if (m_link.tagSchreiben(m_tag, m_date).ok) {
                    m_changed = false;
                    MeldungZeit(QStringLiteral("Datensatz vom %1 beim Beenden gespeichert.").arg(tag));
                } else {
                    MeldungZeit(QStringLiteral("Der Datensatz vom %1 wurde nicht gespeichert !").arg(tag));
                }
            }
            if (m_link.loggedIn()) {
                const QString user = m_benutzer.name();
                // The right is read while the user is still logged on.
                const bool limits = m_link.rights.allows(rechte::GrenzwerteAendern, m_link.rightsLevel());
                m_link.setLoggedIn(false);
                MeldungZeit(QStringLiteral("Benutzer %1 wurde abgemeldet.").arg(user));
                if (limits)
                    m_link.LimitsSenden();
            }
            if (!m_link.quickStop())
                saveFormPosition(this, QStringLiteral("Form1"));
            m_link.close();
            m_tarologIni->reload();
            m_settings.writeAtEnd(*m_tarologIni);
            m_started = false;
        }
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! FormClose"));
    }
    // The marker is removed and the log flushed even when the program never started fully.
    FormDestroy();
    return true;
}

void TForm1::notausgang()
{
    try {
        // No saving here: unsaved changes are only noted in the log before the marker is removed.
        if (m_started && m_changed && !m_locked)
            MeldungZeit(QStringLiteral("Der Datensatz vom %1 wurde nicht gespeichert !")
                            .arg(m_date.toString(QStringLiteral("dd.MM.yyyy"))));
    } catch (...) {
    }
    FormDestroy();
}

// ------------------------------------------------------------------------------------------------
// Help, news

void TForm1::Hilfe1Click()
{
    // Passes the prompt from the options, not m_prompt. Without one, TFo_Hilfe falls back to a
    // message box.
    TFo_Hilfe w(this, m_opt.prompt);
    w.exec();
}

void TForm1::Neues1Click()
{
    TFo_Neues w(this);
    w.exec();
}

// ------------------------------------------------------------------------------------------------
// Plant

void TForm1::lb_SubanlageChange(int item)
{
    try {
        // A negative index from an empty combo is ignored.
        if (item < 0)
            return;
        // Unsaved changes of the current plant's day are offered before the switch.
        aenderungenAnbieten();
        m_link.setCurrentDay(m_date);
        // The link's afterPlantSwitch callback then resets the day data and reads the new plant.
        netzmenue::plantSelected(m_link, item);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! lb_SubanlageChange"));
    }
}
