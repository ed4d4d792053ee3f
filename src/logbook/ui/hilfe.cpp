/*
 * Shows the help topics listed in hilfe.ini in a list beside a text viewer, and the tips dialog of
 * the first start. Each time TFo_Hilfe is shown, ladeThemen rebuilds the title list and the
 * parallel m_files list from the ini file and selects the stored index. Selecting a row, by the
 * user or by ladeThemen, makes themaGewaehlt load that row's file from the program directory and
 * render it by its suffix. TFo_Tips writes the state of its checkbox to [Programm] Tips whenever
 * it closes, confirmed or cancelled.
 */
#include "logbook/ui/hilfe.h"
#include "model/cp1252.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "model/workdir.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TFo_Hilfe::TFo_Hilfe(QWidget* parent, Prompt* prompt) : QDialog(parent), m_prompt(prompt)
{
    setWindowTitle(QStringLiteral(" Hilfe "));
    lb1 = new QListWidget(this);
    lb1->setObjectName(QStringLiteral("lb1"));
    lb1->setMaximumWidth(240);
    viewer = new QTextBrowser(this);
    auto* l = new QHBoxLayout(this);
    l->addWidget(lb1);
    l->addWidget(viewer, 1);
    resize(800, 560);
    // Row numbers of lb1 and indices of m_files match because ladeThemen always appends to both
    // together.
    connect(lb1, &QListWidget::currentRowChanged, this, &TFo_Hilfe::themaGewaehlt);
}

void TFo_Hilfe::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ladeThemen();
}

void TFo_Hilfe::ladeThemen()
{
    try {
        // Without the blocker, clearing and refilling would fire currentRowChanged for rows that
        // m_files does not hold yet. The chosen row is loaded by an explicit call at the end
        // instead.
        const QSignalBlocker block(lb1);
        lb1->clear();
        m_files.clear();
        viewer->clear();
        const IniFile ini(WorkDir::file(QStringLiteral("hilfe.ini")));
        // At most 20 entries are read. A missing, zero or negative count gives an empty list.
        const int number = std::min(ini.readInteger(QStringLiteral("files"), QStringLiteral("number"), 0), 20);
        for (int n = 1; n <= number; ++n) {
            const QString title = ini.readString(QStringLiteral("list"), QStringLiteral("entry%1").arg(n));
            const QString file = ini.readString(QStringLiteral("files"), QStringLiteral("entry%1").arg(n));
            // Incomplete entries are skipped, so list row n need not be entry n+1 of the ini file.
            // Only the shared append keeps lb1 and m_files aligned.
            if (title.isEmpty() || file.isEmpty())
                continue;
            lb1->addItem(title);
            m_files.append(file);
        }
        if (m_files.isEmpty())
            return;
        // The stored index is clamped to the rows actually filled. For example, index 7 with 3
        // usable topics selects row 2, and a negative index selects row 0.
        const int index = std::clamp(ini.readInteger(QStringLiteral("files"), QStringLiteral("index"), 0), 0,
                                     int(m_files.size()) - 1);
        lb1->setCurrentRow(index);
        // Called directly because the blocker also swallowed the signal from setCurrentRow.
        themaGewaehlt(index);
    } catch (...) {
        // Any exception while loading ends with this message and leaves the list as far as it was
        // built.
        MeldungInfo(QStringLiteral("Fehler ! Hilfe_FormShow"));
    }
}

void TFo_Hilfe::themaGewaehlt(int row)
{
    // Out-of-range rows do nothing, including the -1 of a cleared list.
    if (row < 0 || row >= m_files.size())
        return;
    // Topic files are the installation's documents in the program directory, never elsewhere.
    QFile f(WorkDir::file(m_files[row]));
    // An unreadable file clears the viewer. The message goes through the prompt given to the
    // constructor, or through a message box when there is none.
    if (!f.open(QIODevice::ReadOnly)) {
        viewer->clear();
        const QString text = QStringLiteral("Keine Hilfe zu diesem Thema vorhanden !");
        if (m_prompt)
            m_prompt->message(text);
        else
            QMessageBox::information(this, windowTitle(), text);
        return;
    }
    const QByteArray raw = f.readAll();
    // Every topic file is decoded from CP-1252 bytes, whatever its format.
    const QString text = cp1252::decode(raw);
    // The suffix is compared in lower case, so "HILFE.HTM" renders as HTML. Any suffix other than
    // htm, html or md is shown as plain text.
    const QString suffix = QFileInfo(m_files[row]).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        viewer->setHtml(text);
    else if (suffix == QLatin1String("md"))
        viewer->setMarkdown(text);
    else
        viewer->setPlainText(text);
}

// `formprozent` only fills the %1 in the welcome text; it does not resize anything.
TFo_Tips::TFo_Tips(QWidget* parent, int formprozent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wichtige Tips zum ersten Start !"));
    auto* text = lbText = new QLabel(this);
    text->setWordWrap(true);
    // The size named is the one in use: only a screen smaller than 1024 x 768 starts at 80 %.
    text->setText(QStringLiteral(
        "<p><b>Willkommen bei TAROLOG.</b></p>"
        "<p>Ändern Sie zuerst Ihr Kennwort: Menü <i>Einstellungen / Grundeinstellungen / Passwort ändern</i>.</p>"
        "<p>Die Größe der Bedieneroberfläche stellen Sie unter <i>Einstellungen / Grundeinstellungen / Größe der "
        "Bedieneroberfläche</i> ein; zurzeit sind es %1 %. Auf einem Bildschirm kleiner als 1024 × 768 Punkte "
        "wird sie beim ersten Start auf 80 % verkleinert.</p>"
        "<p>Die Farben wählen Sie unter <i>Einstellungen / Darstellung / Farbe</i>.</p>"
        "<p>Größe und Lage der Fenster werden automatisch gespeichert.</p>")
                      .arg(formprozent));
    // Checked means "do not show again" and is stored as Tips=Nein.
    cbGenug = new QCheckBox(QStringLiteral("  Es reicht jetzt ! Diese Meldung nicht mehr anzeigen."), this);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* l = new QVBoxLayout(this);
    l->addWidget(text);
    l->addWidget(cbGenug);
    l->addWidget(ok, 0, Qt::AlignRight);
}

void TFo_Tips::done(int r)
{
    // QDialog routes accept, reject, Esc and the close box through done, so the key is written on
    // every closing. An unchecked box writes "Ja", which brings the tips back next start.
    IniFile& ini = settings::tarologIni();
    ini.writeString(QStringLiteral("Programm"), QStringLiteral("Tips"),
                    cbGenug->isChecked() ? QStringLiteral("Nein") : QStringLiteral("Ja"));
    ini.save();
    QDialog::done(r);
}
