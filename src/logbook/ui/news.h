#pragma once
// "  Was ist neu ?": the installation's NEWS.VMR, read-only.
#include <QDialog>

class QPlainTextEdit;

class TFo_Neues : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Neues(QWidget* parent = nullptr);
    QPlainTextEdit* Memo;

protected:
    void showEvent(QShowEvent* e) override;
};
