#pragma once
// "Statusmeldung": a small window on top of all others, without close box, that tells what a
// long-running operation is doing (for example the page being printed).
#include <QDialog>

class QLabel;

class TFo_Msg : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Msg(QWidget* parent = nullptr);

    void setText(const QString& text);
    // True while the window is shown.
    bool shownFlag() const { return m_shown; }

    QLabel* lb_Msg = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool m_shown = false;
    QSize m_baseSize;
};
