#pragma once
// The logbook's main window as tests open it: a working directory of the test's own, the data
// server on this machine, the questions answered by a scripted prompt.
//
//   prepareWorkDir(work.path());
//   auto o = mainWindowOptions(work.path(), server->port(), &prompt);
//   o.logonInput = logonAs("agrclrv", "kiwam");
//   auto w = openMainWindow(o);  ASSERT_TRUE(w->started());
#include "logbook/ui/tform1.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

// Makes `dir` the program's working directory with a TAROLOG.INI that shows no tips at the start
// and exports into dir/export; `startedBefore`: as a workstation that has started before (no
// first-start steps).
void prepareWorkDir(const QString& dir, bool startedBefore = false);

// A window in `workDir` talking to the data server on `port` of this machine, its questions going
// to `prompt`; the link counts its reply time-outs in ticks of `linkTickMs`.
TForm1Options mainWindowOptions(const QString& workDir, quint16 port, Prompt* prompt, int linkTickMs = 100);

// Builds the window; shows it when the start went through.
std::unique_ptr<TForm1> openMainWindow(const TForm1Options& options);

// The list row (0-based) in which the window shows parameter `index`; -1 when it is not shown.
int rowOf(TForm1& w, int index);
// Picks a day in the calendar as a click on it does.
void goTo(TForm1& w, const QDate& d);

// A log-on dialog answered with this user and password each time it comes up.
std::function<bool(QString&, QString&, QString&)> logonAs(const QString& user = QStringLiteral("agrclrv"),
                                                          const QString& password = QStringLiteral("kiwam"));
