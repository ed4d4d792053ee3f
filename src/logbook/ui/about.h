#pragma once
// "Information": the start screen, also opened from "Info / Über die Autoren".
#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // Closes the start screen after ms milliseconds unless it was closed before.
    void closeAfter(int ms);
};
