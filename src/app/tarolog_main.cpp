// tarolog: the operator workstation of the plant logbook.
#include "logbook/ui/about.h"
#include "logbook/ui/tform1.h"
#include "model/meldungen.h"
#include "model/settings.h"
#include "model/programmstart.h"
#include "model/ui/fo_meldungen.h"
#include "model/workdir.h"
#include "output/pagewriter.h"
#include "app/menues.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;
bool g_mainLoop = false; // app.exec() runs, and nothing is nested in it

void onSignal(int sig)
{
    g_signal = sig;
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// A session that ends, a shutdown or an operator's kill sends SIGTERM, SIGHUP or SIGINT, also
// while a dialog is open or a user is logged on: the program must end all the same, within a few
// seconds, without leaving "$aktiv" behind and without losing a changed day silently. The
// handler runs inside whatever event loop is active (a dialog's, a request's); the main window
// does the ending as soon as no request is running; then the program leaves at once, without
// returning into the code below the open dialog.
class SignalEnde : public QObject {
public:
    explicit SignalEnde(QApplication& app) : QObject(&app)
    {
        if (::pipe(g_signalPipe) != 0)
            return;
        auto* n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, [this] {
            char c;
            [[maybe_unused]] const auto r = ::read(g_signalPipe[0], &c, 1);
            beginnen(int(g_signal));
        });
        m_takt.setInterval(20);
        connect(&m_takt, &QTimer::timeout, this, &SignalEnde::versuchen);
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaction(sig, &sa, nullptr);
    }

private:
    // Windows are looked up, not handed in: the signal may come while the main window is still
    // being built (a question during its start-up) and no pointer to it exists outside yet.
    static TForm1* hauptfenster()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TForm1*>(w))
                return f;
        return nullptr;
    }

    void beginnen(int sig)
    {
        if (m_uhr.isValid())
            return;
        m_uhr.start();
        QString offen;
        if (QWidget* modal = QApplication::activeModalWidget())
            offen = QStringLiteral(" (offenes Fenster: %1)").arg(modal->windowTitle().trimmed());
        MeldungZeit(QStringLiteral("Signal %1 empfangen: das Tagebuch wird beendet%2.").arg(sig).arg(offen));
        m_takt.start();
        versuchen();
    }

    void versuchen()
    {
        TForm1* form = hauptfenster();
        if (m_imEnde) {
            // The ending waits for the server inside its own request: only the time limit acts.
            if (m_uhr.elapsed() > kFristMs)
                notausgang(form);
            return;
        }
        if (m_uhr.elapsed() > kFristMs) {
            notausgang(form);
            return;
        }
        m_imEnde = true;
        const bool fertig = !form || form->aufSignalBeenden();
        m_imEnde = false;
        if (!fertig)
            return; // a request runs; the next beat tries again
        Meldungen::instance().flush();
        m_takt.stop();
        if (g_mainLoop && QThread::currentThread()->loopLevel() <= 1 && !QApplication::activeModalWidget()) {
            QApplication::exit(0);
            return;
        }
        // Inside a dialog or before the main loop: the code waiting below must not go on with a
        // closed connection and a day that is no longer the operator's.
        std::fflush(nullptr);
        ::_exit(0);
    }

    static void notausgang(TForm1* form)
    {
        if (form)
            form->notausgang();
        MeldungZeit(QStringLiteral("Der Server hat nicht rechtzeitig geantwortet: das Tagebuch wurde ohne Speichern beendet."));
        Meldungen::instance().flush();
        std::fflush(nullptr);
        ::_exit(1);
    }

    static constexpr qint64 kFristMs = 4000;
    QTimer m_takt;
    QElapsedTimer m_uhr;
    bool m_imEnde = false;
};

// With TAROLOG_STARTZEIT set, the time from the start of main() to the main window's first
// paint goes to stderr (bench/startzeit.py reads it). Nothing else changes.
class ErsteZeichnung : public QObject {
public:
    explicit ErsteZeichnung(const QElapsedTimer& seitStart) : m_seitStart(seitStart) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_gemeldet) {
            m_gemeldet = true;
            std::fprintf(stderr, "Hauptfenster gezeichnet nach %lld ms\n", static_cast<long long>(m_seitStart.elapsed()));
            std::fflush(stderr);
            o->removeEventFilter(this);
        }
        return false;
    }

private:
    const QElapsedTimer& m_seitStart;
    bool m_gemeldet = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer seitStart;
    seitStart.start();
    laufzeitVerzeichnisVorbereiten();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarolog"));
    app.setWindowIcon(QIcon(QStringLiteral(":/tarolog.xpm")));
    if (!qtDeutschLaden(app))
        std::fputs("Qt-Übersetzungen (qt6-translations-l10n) fehlen: Standarddialoge bleiben englisch.\n", stderr);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs("tarolog [--workdir DIR] [--server ADRESSE] [--port N]\n"
                   "  Arbeitsverzeichnis: --workdir DIR, sonst $TAROLOG_HOME, sonst ~/.local/share/tarolog\n"
                   "  --server, --port: Datenserver für diesen Start, statt [TCP/IP] in TAROLOG.INI\n",
                   stdout);
        return 0;
    }
    const ServerOptionen server = ServerOptionen::lesen(args);
    if (!server.fehler.isEmpty()) {
        std::fprintf(stderr, "tarolog: %s\n", server.fehler.toLocal8Bit().constData());
        return 2;
    }
    if (WorkDir::init(args).isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("TAROLOG"),
                              QStringLiteral("Das Arbeitsverzeichnis kann nicht angelegt werden !"));
        return 1;
    }
    installFaceSubstitutions();
    new SignalEnde(app);

    // Start screen, log-on dialog and message window exist before the main window.
    TAboutBox about;
    about.show();
    app.processEvents();
    TFo_Meldungen meldungen;
    app.setApplicationDisplayName(QStringLiteral("TAROLOG TCP"));

    TForm1Options opt;
    opt.menues = menuesAnschliessen;
    opt.aboutBox = &about;
    opt.meldungenWindow = &meldungen;
    opt.server = server.server;
    opt.port = server.port;
    int rc = 0;
    {
        TForm1 form(opt);
        if (!form.started()) {
            Meldungen::instance().flush();
            return 1;
        }
        ErsteZeichnung ersteZeichnung(seitStart);
        if (qEnvironmentVariableIsSet("TAROLOG_STARTZEIT"))
            form.installEventFilter(&ersteZeichnung);
        form.show();
        // The main loop's first round: from now on an ending may return through main().
        QTimer::singleShot(0, &app, [] { g_mainLoop = true; });
        rc = app.exec();
    }
    Meldungen::instance().flush();
    return rc;
}
