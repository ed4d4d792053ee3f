#pragma once
// " Hilfe ": the installation's help topics (hilfe.ini) beside a rich-text viewer, and the
// tips dialog of the first start.
#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QTextBrowser;
class Prompt;

class TFo_Hilfe : public QDialog {
    Q_OBJECT
public:
    explicit TFo_Hilfe(QWidget* parent = nullptr, Prompt* prompt = nullptr);
    QListWidget* lb1 = nullptr;
    QTextBrowser* viewer = nullptr;
    // Topic files in list order (the list only shows the titles).
    QStringList topicFiles() const { return m_files; }
    // Reads hilfe.ini again and selects its first topic.
    void ladeThemen();
    void themaGewaehlt(int row);

protected:
    void showEvent(QShowEvent* e) override;

private:
    Prompt* m_prompt;
    QStringList m_files;
};

class TFo_Tips : public QDialog {
    Q_OBJECT
public:
    // `formprozent`: the size of the interface this start uses ([Programm] Formprozent).
    explicit TFo_Tips(QWidget* parent = nullptr, int formprozent = 100);
    QLabel* lbText = nullptr;
    QCheckBox* cbGenug = nullptr;

protected:
    void done(int r) override;
};
