#include "support/main_window.h"
#include "model/inifile.h"
#include "model/workdir.h"
#include "app/menues.h"

#include <QCalendarWidget>
#include <QDir>

void prepareWorkDir(const QString& dir, bool startedBefore)
{
    WorkDir::set(dir);
    IniFile ini(QDir(dir).filePath(QStringLiteral("TAROLOG.INI")));
    ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"), QStringLiteral("Nein"));
    ini.writeString(QStringLiteral("Programm"), QStringLiteral("Exportverzeichnis"), QDir(dir).filePath(QStringLiteral("export")));
    // The PASS1 entry is written only for a directory marked as started before.
    if (startedBefore)
        ini.writeString(QStringLiteral("Security"), QStringLiteral("PASS1"), QStringLiteral("OK"));
}

TForm1Options mainWindowOptions(const QString& workDir, quint16 port, Prompt* prompt, int linkTickMs)
{
    TForm1Options o;
    o.menues = menuesAnschliessen;
    o.workDir = workDir;
    o.server = QStringLiteral("127.0.0.1");
    o.port = port;
    o.prompt = prompt;
    o.linkTickMs = linkTickMs;
    return o;
}

std::unique_ptr<TForm1> openMainWindow(const TForm1Options& options)
{
    auto w = std::make_unique<TForm1>(options);
    // A window whose start failed is still returned, just not shown.
    if (w->started())
        w->show();
    return w;
}

std::function<bool(QString&, QString&, QString&)> logonAs(const QString& user, const QString& password)
{
    // The lambda captures user and password by value. It fills the first two outputs, leaves the
    // third untouched, and always returns true.
    return [user, password](QString& u, QString& p, QString&) {
        u = user;
        p = password;
        return true;
    };
}

int rowOf(TForm1& w, int index)
{
    // Display positions start at 1. For example, a match at display position 3 gives row 2, and no
    // visible match gives -1.
    for (int p = 1; p <= w.katalog().visibleCount(); ++p)
        if (w.katalog().indexAtDisplay(p) == index)
            return p - 1;
    return -1;
}

void goTo(TForm1& w, const QDate& d)
{
    w.Kalender->setSelectedDate(d);
    w.KalenderClick();
}
