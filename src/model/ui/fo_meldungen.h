#pragma once
// The window "Meldungen": the message list in order, "Löschen" moves it into the log file.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFo_Meldungen : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Meldungen(QWidget* parent = nullptr);
    ~TFo_Meldungen() override;

    QPlainTextEdit* MemF = nullptr;
    QPushButton* btLoeschen = nullptr;
    QPushButton* btZurueck = nullptr;

private:
    void rebuild();
};
