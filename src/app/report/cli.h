#pragma once
// The headless report program: common options, the fixed answers it gives to the logic's
// questions, the session that holds the working state as the main window would, and the table
// of subcommands. Each subcommand lives in a file of its own beside this one and registers itself
// with TAROLOG_SUBCOMMAND; it calls the same evaluation, page routine and writer as the window.
#include "calc/Formel.h"
#include "calc/InterneVariablen.h"
#include "session/arbeitsstand.h"
#include "session/auswahl.h"
#include "session/linkbenutzer.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/prompt.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "model/standardport.h"
#include "serverlink/serverlink.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace report {

// Exit codes of every subcommand.
enum Exit { Fertig = 0, Fehlgeschlagen = 1, Aufruffehler = 2 };

struct CommonOptions {
    QString server = QStringLiteral("localhost");
    int port = kStandardPort;
    int plant = 1; // n of "@_ANLn"
    QString user;  // empty: not logged on
    // The password of user when the caller has it already (a run over several plants reads
    // standard input once); nullopt: the first line of standard input.
    std::optional<QString> password;
    QString workdir; // empty: a temporary directory of this run
};

// Takes the common options out of args (what is left are the subcommand's own). False with a
// German error text on a malformed option.
bool parseCommonOptions(QStringList& args, CommonOptions& out, QString& error);

// Takes "--name VALUE" out of args. nullopt when absent; error set when the value is missing.
std::optional<QString> takeValue(QStringList& args, const QString& name, QString& error);
// Takes a flag "--name" out of args.
bool takeFlag(QStringList& args, const QString& name);

// The first line of standard input, without its line end.
QString passwortLesen();

// Writes data to path through a temporary name in the same folder, renamed when complete.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString& error);

// The prompt of a program without a user. Every question is printed to stderr as one line
// "Frage: <text> → <answer>", every message as "Meldung: <text>". A yes/no question is answered
// No and an input with its proposal; what an evaluation needs decided comes to it as an input
// (the subcommand's fixed policy), never as an answer matched to a question's text.
class HeadlessPrompt : public Prompt {
public:
    void message(const QString& text, const QString& title, Icon icon, const QString& button) override;
    bool question(const QString& text, const QString& title, Icon icon) override;
    int questionYesNoCancel(const QString& text, const QString& title) override;
    std::optional<QString> inputText(const QString& question, const QString& proposal, const QString& title,
                                     bool password) override;

    // The same question asked more often than this in one run means the logic would ask for
    // ever: it is answered "cancel"/No from then on and repeatedLoop() tells the subcommand.
    int maxRepeats = 5;
    bool repeatedLoop() const { return !m_loopQuestion.isEmpty(); }
    QString loopQuestion() const { return m_loopQuestion; }

    // A new task in the same run (the next month of a closing): its own count of repeated
    // questions.
    void vergessen();

    QStringList messages; // every message shown, in order
    QStringList questions; // every question asked, in order

private:
    bool countRepeat(const QString& text);
    QStringList m_asked;
    QString m_loopQuestion;
};

// The working state of one run: connection, settings files, catalogue of the chosen plant,
// selections, user. Owns a temporary working directory unless one was given.
class Session : public Arbeitsstand {
public:
    explicit Session(const CommonOptions& options);
    ~Session() override;

    // Connects (no local server is started), fetches SERVER.INI and the rights, logs on when a
    // user was given (password from the first line of standard input), switches to the plant and
    // loads its catalogue and selections. Returns Fertig, Fehlgeschlagen (log-on refused,
    // catalogue faulty) or Aufruffehler (no server, unknown plant) with the reason in error.
    int open(QString& error);
    // open() with its reason printed to stderr: what every subcommand does first.
    int openOrReport();
    // The installation's internal variables as the workstation loads them at start (the monthly
    // tables need their names and decimals), the reason printed when they cannot be read.
    bool interneVariablenBereit();
    // The plants' names as the server lists them (after open()).
    const QStringList& anlagen() const { return m_anlagen; }

    HeadlessPrompt& headlessPrompt() { return m_headless; }
    const CommonOptions& options() const { return m_opt; }
    QString plantId() const { return QStringLiteral("@_ANL%1").arg(m_opt.plant); }
    void setWorkingDate(const QDate& d) { m_date = d; }

private:
    CommonOptions m_opt;
    std::unique_ptr<QTemporaryDir> m_tmp;
    HeadlessPrompt m_headless;
    QStringList m_anlagen;
};

// One subcommand: its name, the German usage lines for --help, and what it does with the
// arguments left after the common options. run opens the session itself when it needs one.
struct Subcommand {
    QString name;
    QString usage; // first line: "name ARGS [OPTIONS]", then explanation lines
    std::function<int(const CommonOptions&, QStringList args)> run;
};

std::vector<Subcommand>& subcommands();

struct Registrar {
    explicit Registrar(Subcommand s) { subcommands().push_back(std::move(s)); }
};

// Prints a line to stderr (UTF-8).
void fehler(const QString& text);
// Prints a line to stdout (UTF-8).
void ausgabe(const QString& text);

} // namespace report

#define TAROLOG_SUBCOMMAND_CAT2(a, b) a##b
#define TAROLOG_SUBCOMMAND_CAT(a, b) TAROLOG_SUBCOMMAND_CAT2(a, b)
#define TAROLOG_SUBCOMMAND(...) \
    static const report::Registrar TAROLOG_SUBCOMMAND_CAT(registrar_, __LINE__){report::Subcommand{__VA_ARGS__}}
