#pragma once
// " Interne Variable": the installation's internal variables, read-only until "Bearbeiten" is
// checked by a user with the right to set parameter indices; unchecking it stores the grid,
// sends it to the server and refreshes the self-monitoring window's copy.
#include <QDialog>
#include <functional>

class InterneVariablen;
class VariablenGrid;
class Prompt;
class ServerLink;
class QCheckBox;
class QTableWidget;

class TFo_InterneVariablen : public QDialog {
    Q_OBJECT
public:
    // `grid` is the dialog's grid data (loaded at start); `fileName` the variable file's name.
    TFo_InterneVariablen(InterneVariablen& table, VariablenGrid& grid, const QString& fileName, Prompt& prompt,
                         QWidget* parent = nullptr);

    // Log-on when nobody is logged on, then the right "Parameter-Indizes einstellen".
    std::function<bool()> rechtPruefen;
    // Sends the written variable file to the server for the installation ("@_ANL0").
    std::function<bool(const QString& fileName)> senden;
    // Reloads the self-monitoring window's variable grid from the written file.
    std::function<void(const QString& path)> eigenueberwachungNeuLaden;

    // Grid data → table widget (after loading at start and before showing).
    void gridAnzeigen();
    bool bearbeiten() const;
    // cb1 changed by the user.
    void cb1Click(bool checked);

    QTableWidget* grIntVar = nullptr;
    QCheckBox* cb1 = nullptr;
    QCheckBox* cbInit = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void widgetNachGrid();
    void setEditable(bool on);

    InterneVariablen& m_table;
    VariablenGrid& m_grid;
    QString m_fileName;
    Prompt& m_prompt;
};
