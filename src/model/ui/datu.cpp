/*
 * A modal period dialog with a Von and a Bis DatePanel over one PeriodChooser, which holds both
 * dates and the logbook limits. Each panel change goes to the chooser for its side, and refresh
 * then writes both chooser dates back, so a clamp on either side shows at once. showEvent resets
 * the chooser to the working year. setLogbookRange replaces the whole chooser. Esc, the close box
 * and Ausgewählt all close only after check passes; Abbrechen alone marks the dialog cancelled,
 * and zeitraumAbfragen reads the result only when it was not.
 */
#include "model/ui/datu.h"
#include "model/ui/datepanel.h"
#include "model/ui/widgetprompt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFo_Datum::TFo_Datum(QWidget* parent, Prompt* prompt)
    : QDialog(parent), m_chooser(QDate(), QDate()), m_prompt(prompt), m_working(QDate::currentDate())
{
    setObjectName(QStringLiteral("Fo_Datum"));
    setWindowTitle(QStringLiteral("Zeitraum auswählen"));
    setModal(true);
    // Without a given prompt the dialog owns a WidgetPrompt, so m_prompt is never null after this.
    if (!m_prompt) {
        m_ownPrompt = std::make_unique<WidgetPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    panelVon = new DatePanel(QStringLiteral("Von :"), this);
    panelBis = new DatePanel(QStringLiteral("Bis :"), this);
    btAusgewaehlt = new QPushButton(QStringLiteral("Ausgewählt"), this);
    btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btAusgewaehlt->setDefault(true);

    auto* panels = new QHBoxLayout;
    panels->addWidget(panelVon);
    panels->addWidget(panelBis);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btAusgewaehlt);
    buttons->addWidget(btAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels);
    layout->addLayout(buttons);

    const std::pair<DatePanel*, PeriodChooser::Panel> pairs[] = {{panelVon, PeriodChooser::Von},
                                                                 {panelBis, PeriodChooser::Bis}};
    for (const auto& [panel, which] : pairs) {
        const PeriodChooser::Panel w = which;
        // Both panels are refreshed after every change, because the chooser may clamp the other
        // side as well.
        connect(panel, &DatePanel::yearChanged, this, [this, w](int y) { m_chooser.setYear(w, y); refresh(); });
        connect(panel, &DatePanel::monthChanged, this, [this, w](int m) { m_chooser.setMonth(w, m); refresh(); });
        connect(panel, &DatePanel::dayChanged, this, [this, w](QDate d) { m_chooser.setDay(w, d); refresh(); });
    }
    connect(btAusgewaehlt, &QPushButton::clicked, this, &TFo_Datum::ausgewaehlt);
    // m_cancelling is raised only while QDialog::reject runs, so the overridden reject lets this
    // one path through without the check.
    connect(btAbbrechen, &QPushButton::clicked, this, [this] {
        m_cancel = true;
        m_cancelling = true;
        QDialog::reject();
        m_cancelling = false;
    });
}

TFo_Datum::~TFo_Datum() = default;

void TFo_Datum::setLogbookRange(QDate first, QDate last) { m_chooser = PeriodChooser(first, last); }

void TFo_Datum::showEvent(QShowEvent* e)
{
    // Each showing starts again from the working date's year and clears an earlier cancel.
    m_chooser.reset(m_working.year());
    m_cancel = false;
    refresh();
    QDialog::showEvent(e);
}

void TFo_Datum::refresh()
{
    panelVon->setDate(m_chooser.date(PeriodChooser::Von));
    panelBis->setDate(m_chooser.date(PeriodChooser::Bis));
}

bool TFo_Datum::check()
{
    QString message;
    // On refusal the chooser fills the message, the message is shown and the dialog stays open.
    const auto z = m_chooser.accept(&message);
    if (!z) {
        m_prompt->message(message);
        return false;
    }
    m_result = *z;
    // A period cut to the logbook must not pass for the one that was chosen.
    if (const QString gekuerzt = m_chooser.shortening(); !gekuerzt.isEmpty())
        m_prompt->message(gekuerzt);
    return true;
}

void TFo_Datum::ausgewaehlt()
{
    if (check()) {
        m_cancel = false;
        accept();
    }
}

void TFo_Datum::reject()
{
    // Esc and the close box reach this point with m_cancelling false and go through ausgewaehlt,
    // so they close only when check passes.
    if (m_cancelling) {
        QDialog::reject();
        return;
    }
    ausgewaehlt();
}

std::optional<Zeitraum> zeitraumAbfragen(TFo_Datum* dialog)
{
    if (!dialog)
        return std::nullopt;
    // The exec return value is not used. Cancellation is read from m_cancel, which only the
    // Abbrechen button sets to true.
    dialog->exec();
    if (dialog->cancelled())
        return std::nullopt;
    return dialog->zeitraum();
}
