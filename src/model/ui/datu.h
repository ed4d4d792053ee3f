#pragma once
#include <optional>
// "Zeitraum auswählen": the period of a report or export, clamped to the logbook's date range.
#include "model/helpers.h"

#include <QDialog>

class DatePanel;
class Prompt;
class QPushButton;

class TFo_Datum : public QDialog {
    Q_OBJECT
public:
    // `prompt` shows the refusal message; null = a message box.
    explicit TFo_Datum(QWidget* parent = nullptr, Prompt* prompt = nullptr);
    ~TFo_Datum() override;

    // The first and last date of the plant's logbook and the working date; set before exec().
    void setLogbookRange(QDate first, QDate last);
    void setWorkingDate(QDate date) { m_working = date; }

    bool cancelled() const { return m_cancel; }
    // The chosen period; valid after the dialog was closed without cancel.
    const Zeitraum& zeitraum() const { return m_result; }

    DatePanel* panelVon = nullptr;
    DatePanel* panelBis = nullptr;
    QPushButton* btAusgewaehlt = nullptr;
    QPushButton* btAbbrechen = nullptr;

public slots:
    // The close box and Esc act like "Ausgewählt", including its check.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ausgewaehlt();
    bool check();
    void refresh();

    PeriodChooser m_chooser;
    Prompt* m_prompt;
    std::unique_ptr<Prompt> m_ownPrompt;
    QDate m_working;
    Zeitraum m_result;
    bool m_cancel = false;
    bool m_cancelling = false;
};

// Shows the period dialog modally; nullopt when there is none or the operator cancelled.
std::optional<Zeitraum> zeitraumAbfragen(TFo_Datum* dialog);
