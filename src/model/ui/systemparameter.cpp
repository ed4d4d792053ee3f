/*
 * Shows TAROLOG.INI or LIMITS.INI as text on the "Systemparameter" page, chosen by two radio
 * buttons, and allows TAROLOG.INI to be edited once "Ändern erlauben" passes mayEdit. Files are
 * decoded from CP1252 with CRLF turned into LF for the editor. Unticking the box, directly or
 * through leavePage, writes the text back as CP1252 with CRLF. m_current holds the button of the
 * shown file, and m_reverting mutes the handlers while a choice is rolled back.
 */
#include "model/ui/systemparameter.h"
#include "model/catalogue.h"
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "model/settings.h"
#include "model/ui/widgetprompt.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Each count label shows "0" until showCounts fills it.
QLabel* count(QWidget* parent, const char* name)
{
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

SystemparameterPage::SystemparameterPage(std::function<bool()> mayEdit, QWidget* parent, Prompt* prompt)
    : QWidget(parent), m_mayEdit(std::move(mayEdit)), m_prompt(prompt)
{
    if (!m_prompt) {
        m_ownPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    auto* datei = new QGroupBox(QStringLiteral("Datei für"), this);
    auto* dl = new QVBoxLayout(datei);
    rbGrund = new QRadioButton(QStringLiteral("Grundeinstellungen"), datei);
    rbGrenz = new QRadioButton(QStringLiteral("Grenzwerte"), datei);
    dl->addWidget(rbGrund);
    dl->addWidget(rbGrenz);
    cbAendern = new QCheckBox(QStringLiteral("  Ändern erlauben"), this);
    MemoIni = new QPlainTextEdit(this);
    MemoIni->setObjectName(QStringLiteral("MemoIni"));
    MemoIni->setReadOnly(true);
    MemoIni->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* counts = new QGroupBox(QStringLiteral("Parameter"), this);
    auto* cl = new QFormLayout(counts);
    lb_werte = count(counts, "lb_werte");
    lb_inv2 = count(counts, "lb_inv2");
    lb_inv3 = count(counts, "lb_inv3");
    lb_gruppen = count(counts, "lb_gruppen");
    lb_online = count(counts, "lb_online");
    lb_ScrSca = count(counts, "lb_ScrSca");
    cl->addRow(QStringLiteral("Werte"), lb_werte);
    cl->addRow(QStringLiteral("Unsichtbar (Index 0)"), lb_inv2);
    cl->addRow(QStringLiteral("Jahresbericht"), lb_inv3);
    cl->addRow(QStringLiteral("Gruppen"), lb_gruppen);
    cl->addRow(QStringLiteral("Online-Werte"), lb_online);
    cl->addRow(QStringLiteral("Bildschirm-Skalierung"), lb_ScrSca);
    cbWarn = new QCheckBox(QStringLiteral("Systemwarnungen ausgeben"), this);
    cbWarn->setObjectName(QStringLiteral("cbWarn"));

    auto* side = new QVBoxLayout;
    side->addWidget(datei);
    side->addWidget(cbAendern);
    side->addWidget(counts);
    side->addWidget(cbWarn);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addWidget(MemoIni, 1);

    connect(rbGrund, &QRadioButton::toggled, this, [this](bool on) { if (on) fileChosen(rbGrund); });
    connect(rbGrenz, &QRadioButton::toggled, this, [this](bool on) { if (on) fileChosen(rbGrenz); });
    connect(cbAendern, &QCheckBox::toggled, this, &SystemparameterPage::aendernToggled);
    // The file is read when the page is entered (reloadFile), not while the window is built.
    const QSignalBlocker b(rbGrund);
    rbGrund->setChecked(true);
    // fileChosen rolls back to m_current, so m_current must point at the checked button even
    // though the blocked signal skipped fileChosen.
    m_current = rbGrund;
}

SystemparameterPage::~SystemparameterPage() = default;

QString SystemparameterPage::currentFile() const
{
    return m_current == rbGrenz ? settings::limitsIniPath() : settings::tarologIniPath();
}

void SystemparameterPage::showCounts(const ParameterCatalogue& c)
{
    lb_werte->setText(QString::number(c.visibleCount()));
    lb_inv2->setText(QString::number(c.invisible0Count()));
    lb_inv3->setText(QString::number(c.invisible181Count()));
    lb_gruppen->setText(QString::number(c.groupLineCount()));
    // The online count is always shown as 0.
    lb_online->setText(QStringLiteral("0"));
}

void SystemparameterPage::setScreenScale(double factor)
{
    // Two decimals with a decimal comma: 1.25 becomes "1,25".
    lb_ScrSca->setText(QString::number(factor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
}

void SystemparameterPage::reloadFile()
{
    QFile f(currentFile());
    // On failure the editor is cleared so that it does not keep the text of the previously shown
    // file.
    if (!f.open(QIODevice::ReadOnly)) {
        MemoIni->clear();
        m_prompt->message(QStringLiteral("Datei  %1  nicht gefunden !").arg(currentFile()));
        return;
    }
    QString text = cp1252::decode(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MemoIni->setPlainText(text);
}

void SystemparameterPage::fileChosen(QRadioButton* button)
{
    // Re-checking the previous button below fires toggled for that button; this guard stops the
    // nested call from changing m_current or reloading.
    if (m_reverting)
        return;
    if (cbAendern->isChecked()) {
        m_prompt->message(QStringLiteral(
            "Speichern Sie erst Ihre Änderungen, indem Sie \r\ndie Karteikarte >Systemparameter< verlassen."));
        m_reverting = true;
        if (m_current)
            m_current->setChecked(true);
        m_reverting = false;
        return;
    }
    m_current = button;
    // Editing is only offered for TAROLOG.INI; choosing LIMITS.INI disables "Ändern erlauben".
    cbAendern->setEnabled(button != rbGrenz);
    reloadFile();
}

void SystemparameterPage::aendernToggled(bool on)
{
    if (m_reverting)
        return;
    if (on) {
        // An empty mayEdit counts as a refusal. The box is reset with its signals blocked, so the
        // "off" branch, which would save, does not run.
        if (!(m_mayEdit && m_mayEdit())) {
            const QSignalBlocker b(cbAendern);
            cbAendern->setChecked(false);
            return;
        }
        MemoIni->setReadOnly(false);
        rbGrund->setEnabled(false);
        rbGrenz->setEnabled(false);
        return;
    }
    // The editor returns to read-only whether or not saving succeeded; a failure is only reported.
    saveMemo();
    MemoIni->setReadOnly(true);
    rbGrund->setEnabled(true);
    rbGrenz->setEnabled(true);
}

void SystemparameterPage::leavePage()
{
    // Unchecking emits toggled(false), which runs aendernToggled and so saves the edited file.
    if (cbAendern->isChecked())
        cbAendern->setChecked(false);
}

bool SystemparameterPage::saveMemo()
{
    QString text = MemoIni->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // An empty editor is written as an empty file; any other text ends with CRLF.
    if (!text.isEmpty() && !text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(currentFile());
    const QByteArray bytes = cp1252::encode(text);
    // A short write counts as failure; commit is then not reached and the temporary file is
    // discarded.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    MeldungInfo(QStringLiteral("Fehler ! Systemparameter speichern"));
    m_prompt->message(QStringLiteral("Datei  %1  konnte nicht gespeichert werden !").arg(currentFile()));
    return false;
}
