// tarolog: the operator workstation of the plant logbook.
#include "logbook/ui/about.h"
#include "logbook/ui/tform1.h"
#include "model/meldungen.h"
#include "model/ui/fo_meldungen.h"
#include "model/workdir.h"
#include "output/pagewriter.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// A desktop session that ends sends SIGTERM: leave the event loop so the window's destructor
// removes "$aktiv" and the message list reaches the log file, instead of blocking the next start.
void quitOnTermination(QApplication& app)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    auto* n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const auto r = ::read(g_signalPipe[0], &c, 1);
        QApplication::quit();
    });
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGHUP, onSignal);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarolog"));
    app.setWindowIcon(QIcon(QStringLiteral(":/tarolog.xpm")));
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs("tarolog [--workdir DIR]\n"
                   "  Arbeitsverzeichnis: --workdir DIR, sonst $TAROLOG_HOME, sonst ~/.local/share/tarolog\n",
                   stdout);
        return 0;
    }
    if (WorkDir::init(args).isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("TAROLOG"),
                              QStringLiteral("Das Arbeitsverzeichnis kann nicht angelegt werden !"));
        return 1;
    }
    installFaceSubstitutions();
    quitOnTermination(app);

    // Start screen, log-on dialog and message window exist before the main window.
    TAboutBox about;
    about.show();
    app.processEvents();
    TFo_Meldungen meldungen;
    app.setApplicationDisplayName(QStringLiteral("TAROLOG TCP"));

    TForm1Options opt;
    opt.aboutBox = &about;
    opt.meldungenWindow = &meldungen;
    int rc = 0;
    {
        TForm1 form(opt);
        if (!form.started()) {
            Meldungen::instance().flush();
            return 1;
        }
        form.show();
        rc = app.exec();
    }
    Meldungen::instance().flush();
    return rc;
}
