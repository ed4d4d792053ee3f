/*
 * Runs the window that evaluates one month at a time and collects the results in a 101 × 14 year
 * table. m_tabelle is the model and Gr1 its view: zeigeTabelle copies the model into the grid and
 * tabelleAusGrid copies the grid back. Because of this, hand edits in the grid survive each
 * evaluation and each save. erstellen checks the month, loads its data, asks the decisions and
 * evaluates. It then writes the internal variables, enters them into the month's column and logs
 * each value in M1. The table can be saved to and read from a tab-separated file, and the log can
 * be saved as RTF or plain text.
 */
#include "reports/monthly/ui/monatsberichte.h"

#include "model/atomicfile.h"

#include "calc/InterneVariablen.h"
#include "model/rtf.h"
#include "output/grid.h"
#include "session/arbeitsstand.h"
#include "model/cp1252.h"
#include "model/helpers.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "model/settings.h"
#include "output/ui/reportwindow.h"
#include "reports/monthly/monatsauswertung.h"
#include "reports/monthly/monatsluecken.h"
#include "reports/monthly/ui/fremd.h"
#include "serverlink/serverlink.h"
#include "session/monatsergebnis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

TFo_Monatsberichte::TFo_Monatsberichte(Arbeitsstand& stand, QWidget* parent) : QDialog(parent), m_stand(stand)
{
    setObjectName(QStringLiteral("TFo_Monatsberichte"));
    setWindowTitle(QStringLiteral(" Monatsberichte erstellen"));
    setModal(true);
    resize(1000, 700);
    anBildschirmAnpassen(this);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    StartJahr = new QSpinBox(this);
    StartJahr->setObjectName(QStringLiteral("StartJahr"));
    StartJahr->setRange(1990, 2050);
    StartMonat = new QComboBox(this);
    StartMonat->setObjectName(QStringLiteral("StartMonat"));
    for (int m = 1; m <= 12; ++m)
        StartMonat->addItem(helpers::monthName(m));
    auto* alle = new QCheckBox(QStringLiteral("Alle Monate"), this);
    alle->setEnabled(false);
    auto* erstellenBt = new QPushButton(QStringLiteral("Monatsbericht erstellen"), this);
    erstellenBt->setObjectName(QStringLiteral("btErstellen"));
    auto* textBt = new QPushButton(QStringLiteral("Text speichern"), this);
    auto* lesenBt = new QPushButton(QStringLiteral("Tabelle lesen"), this);
    auto* speichernBt = new QPushButton(QStringLiteral("Tabelle speichern"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{StartJahr, StartMonat, alle, erstellenBt, textBt, lesenBt, speichernBt})
        bar->addWidget(w);
    bar->addStretch();
    root->addLayout(bar);
    Gr1 = new QTableWidget(Monatstabelle::kZeilen, Monatstabelle::kSpalten, this);
    Gr1->setObjectName(QStringLiteral("Gr1"));
    root->addWidget(Gr1, 3);
    M1 = new QTextEdit(this);
    M1->setObjectName(QStringLiteral("M1"));
    M1->setReadOnly(true);
    root->addWidget(M1, 1);

    // The window opens on the current month. setMonat clamps the month into 1 … 12 and turns it
    // into the combo index.
    const QDate heute = QDate::currentDate();
    setMonat(heute.month(), heute.year());
    // Column 0 shows the variable names in display order before anything is evaluated.
    for (int r = 1; r < Monatstabelle::kZeilen; ++r)
        m_tabelle.zellen[r][0] = stand.interneVariablen()[variableDerZeile(stand.variablenGrid(), r)].name;
    zeigeTabelle();

    // dir is computed once when the window opens and is captured by value in all three file
    // lambdas. Every file dialog therefore starts from the path the link returns for an empty
    // name.
    const QString dir = stand.link().localPath(QString());
    connect(erstellenBt, &QPushButton::clicked, this, [this] { erstellen(); });
    connect(speichernBt, &QPushButton::clicked, this, [this, dir] {
        const QString p = QFileDialog::getSaveFileName(this, QStringLiteral("Tabelle speichern"),
                                                       dir + QStringLiteral("Monatstabelle_%1.TXT").arg(StartJahr->value()));
        if (!p.isEmpty())
            tabelleSpeichern(p);
    });
    connect(lesenBt, &QPushButton::clicked, this, [this, dir] {
        const QString p = QFileDialog::getOpenFileName(this, QStringLiteral("Tabelle lesen"),
                                                       dir + QStringLiteral("Monatstabelle_%1.TXT").arg(StartJahr->value()));
        if (!p.isEmpty())
            tabelleLesen(p);
    });
    connect(textBt, &QPushButton::clicked, this, [this, dir] {
        // The first log line, trimmed, becomes the suggested file name. With an empty log the
        // suggestion is just ".RTF".
        const QString first = M1->toPlainText().section(QLatin1Char('\n'), 0, 0).trimmed();
        const QString p = QFileDialog::getSaveFileName(this, QStringLiteral("Text speichern"), dir + first + QStringLiteral(".RTF"),
                                                       QStringLiteral("RTF-Dateien (*.RTF);;Textdateien (*.TXT)"));
        if (!p.isEmpty())
            textSpeichern(p);
    });
    keineStandardknoepfe(this); // Enter starts nothing here
}

void TFo_Monatsberichte::setMonat(int month, int year)
{
    // The clamp keeps the index valid: month 0 gives index 0, and month 13 gives index 11.
    StartMonat->setCurrentIndex(std::clamp(month, 1, 12) - 1);
    StartJahr->setValue(year);
}

void TFo_Monatsberichte::zeigeTabelle()
{
    // Items are created on first use, so setText never meets a null item; later calls reuse them.
    for (int r = 0; r < Monatstabelle::kZeilen; ++r)
        for (int c = 0; c < Monatstabelle::kSpalten; ++c) {
            auto* item = Gr1->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                Gr1->setItem(r, c, item);
            }
            item->setText(m_tabelle.zellen[r][c]);
        }
}

void TFo_Monatsberichte::tabelleAusGrid()
{
    for (int r = 0; r < Monatstabelle::kZeilen; ++r)
        for (int c = 0; c < Monatstabelle::kSpalten; ++c)
            m_tabelle.zellen[r][c] = Gr1->item(r, c) ? Gr1->item(r, c)->text() : QString();
}

bool TFo_Monatsberichte::erstellen()
{
    const int month = StartMonat->currentIndex() + 1;
    const int year = StartJahr->value();
    Prompt& prompt = m_stand.prompt();
    M1->clear();
    // A non-empty text from monatLaeuftNoch is asked as a question with kTrotzdemAuswerten
    // appended. Declining ends the call before any data is read.
    if (const QString laeuft = monatLaeuftNoch(month, year, QDate::currentDate());
        !laeuft.isEmpty() && !prompt.question(laeuft + QStringLiteral("\r\n\r\n") + kTrotzdemAuswerten))
        return false;
    // A non-empty result from monatsdatenHolen means the data could not be read, and nothing is
    // evaluated.
    if (!monatsdatenHolen(m_stand, month, year).isEmpty()) {
        prompt.message(QStringLiteral("Monatsdaten konnten nicht gelesen werden !"));
        return false;
    }
    MonatsEntscheidungen e =
        MonatsEntscheidungen::fragen(prompt, &m_stand.limitsIni(), Fenster::Monatstabellen, month, year);
    // The callback is set after fragen, so during the evaluation the day for the foreign-water
    // share is picked in TFo_Fremd over this window.
    e.fremdAuswahl = TFo_Fremd::auswahl(this);
    // The heading is written only when the plant is not a pump station. For a pump station the
    // evaluation still runs, but the variables and table stay untouched and the call returns true
    // whether or not the evaluation finished.
    if (!m_stand.anlagenwerte().pumpstation)
        M1->append(QStringLiteral("Monatsbericht für %1 %2").arg(helpers::monthName(month)).arg(year));
    const MonatsAuswertung a = monatAuswerten(m_stand, month, year, Fenster::Monatstabellen, e);
    if (m_stand.anlagenwerte().pumpstation)
        return true;
    // An unfinished evaluation leaves the variables, the table and the log body unchanged.
    if (!a.beendet)
        return false;
    InterneVariablen& v = m_stand.interneVariablen();
    Monatsvariablen_schreiben(a, m_stand.rollen(), m_stand.anlagenwerte().ausbaugroesse, v);
    // The grid is read back before eintragen so hand edits in other months' columns are kept.
    // eintragen then overwrites column 0, column 1 and this month's column.
    tabelleAusGrid();
    QStringList log;
    m_tabelle.eintragen(month, v, m_stand.variablenGrid(), &log);
    for (const QString& line : log)
        M1->append(line);
    // Without a named variable the table stays empty; the user is told once why and where.
    if (log.isEmpty() && !m_ohneVariablenGesagt) {
        m_ohneVariablenGesagt = true;
        prompt.message(kOhneVariablen);
    }
    zeigeTabelle();
    // Only a new result (a.neu) is offered for saving. A failed save with empty error text shows
    // nothing.
    if (a.neu && prompt.question(QStringLiteral("Neuen Monatsbericht speichern ?"))) {
        QString error;
        if (monatsbericht::speichern(m_stand, month, year, a.ergebnis, a.motxt, &error) ==
                monatsbericht::SpeichernErgebnis::Fehlgeschlagen &&
            !error.isEmpty())
            prompt.message(error);
    }
    return true;
}

bool TFo_Monatsberichte::tabelleSpeichern(const QString& path)
{
    // Syncing from the grid first makes the file match what is shown, including hand edits.
    tabelleAusGrid();
    Grid g(Monatstabelle::kZeilen, Monatstabelle::kSpalten);
    for (int r = 0; r < Monatstabelle::kZeilen; ++r)
        for (int c = 0; c < Monatstabelle::kSpalten; ++c)
            g.setCell(r, c, m_tabelle.zellen[r][c]);
    return Grid_speichern(g, path, QLatin1Char('\t'), m_stand.prompt());
}

bool TFo_Monatsberichte::tabelleLesen(const QString& path)
{
    Grid g(Monatstabelle::kZeilen, Monatstabelle::kSpalten);
    if (!Grid_laden(g, path, QLatin1Char('\t'), m_stand.prompt()))
        return false;
    // The loop starts at row 1, so the month names in row 0 always stay as the model set them.
    // Rows 1 … 100 in every column are replaced by the file's cells.
    for (int r = 1; r < Monatstabelle::kZeilen; ++r)
        for (int c = 0; c < Monatstabelle::kSpalten; ++c)
            m_tabelle.zellen[r][c] = g.cell(r, c);
    zeigeTabelle();
    return true;
}

bool TFo_Monatsberichte::textSpeichern(const QString& path)
{
    // A word processor opening a ".RTF" expects RTF; any other name gets plain text.
    QByteArray bytes;
    const QString text = M1->toPlainText();
    // The extension test ignores case, so ".RTF" and ".rtf" both give RTF. Each log line becomes
    // one paragraph holding a single run without formatting.
    if (path.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
        rtf::Dokument doc;
        for (const QString& zeile : text.split(QLatin1Char('\n'))) {
            rtf::Absatz a;
            a.laeufe.append(rtf::Lauf{zeile, {}});
            doc.absaetze.append(a);
        }
        bytes = rtf::schreiben(doc);
    } else {
        // Plain text gets CRLF line ends and the cp1252 encoding. The copy is needed because
        // replace works in place and text is const.
        bytes = cp1252::encode(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    }
    QString error;
    // On failure the message names the path and the error text, and false is returned.
    if (!writeFileWhole(path, bytes, error)) {
        m_stand.prompt().message(QStringLiteral("Kann Daten nicht in >%1< speichern !\r\n%2").arg(path, error));
        return false;
    }
    return true;
}
