#pragma once
// The two performance comparison windows, both captioned "Leistungsvergleich vorbereiten": the
// old one prints the self-drawn page (preview, print, PDF through the report window), the new one
// hands the same figures to the report engine. They share the dialog and every check.
#include "comparison/leistungsvergleich.h"
#include "model/prompt.h"
#include "output/ui/reportwindow.h"

#include <QDialog>

class Arbeitsstand;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class LeistungsDialog : public QDialog {
    Q_OBJECT
public:
    LeistungsDialog(Arbeitsstand& stand, bool neu, QWidget* parent = nullptr);

    // The dialog's choices as the aggregation takes them.
    LeistungsEingaben eingaben() const;
    QPushButton* erstellenKnopf() const { return bt_Erstellen; }
    // The new window's grid of the first month's inflow figures (null in the old window).
    QTableWidget* zulaufGrid() const { return grZulauf; }
    // Fetches the first month's text file and fills the grid with it.
    void cb_StartChange();

protected:
    void showEvent(QShowEvent* e) override;
    // Every way of closing keeps the window's place.
    void done(int r) override;
    // Aggregates, writes the record and asks the conversions; nullopt after a message.
    std::optional<leistung::LeistungsBericht> berichtErstellen();
    virtual void ausgeben(const leistung::LeistungsBericht& b) = 0;
    Arbeitsstand& m_stand;
    QCheckBox* cbDesign = nullptr;

private:
    void FormShow();
    void meldenNachDemZeigen(const QString& text, Prompt::Icon icon = Prompt::Icon::Information);
    void bt_ErstellenClick();
    void stufenSpeichern(bool sb);
    void grenzenSpeichern();
    void auswahlSpeichern();
    QButtonGroup* radioGruppe(const QString& titel, const QStringList& items, QWidget* parent, class QLayout* layout);

    bool m_neu;
    QComboBox *cb_Start, *cb_Ende;
    QSpinBox *sp_Jahr1, *sp_Jahr2;
    std::array<QButtonGroup*, 7> rg{}; // rg1 … rg6, rg10
    QButtonGroup *rg7, *rg8, *rg9;
    std::array<QLineEdit*, 4> LeiGr{};
    QTableWidget *Gr_Sauer, *Gr_Naehr;
    QCheckBox* cbN;
    QPushButton* bt_Erstellen;
    QTableWidget* grZulauf = nullptr;
};

class TFo_Leist : public LeistungsDialog {
    Q_OBJECT
public:
    explicit TFo_Leist(Arbeitsstand& stand, QWidget* parent = nullptr) : LeistungsDialog(stand, false, parent) {}

protected:
    void ausgeben(const leistung::LeistungsBericht& b) override;
};

class TFo_Leistung_LL : public LeistungsDialog {
    Q_OBJECT
public:
    explicit TFo_Leistung_LL(Arbeitsstand& stand, QWidget* parent = nullptr) : LeistungsDialog(stand, true, parent) {}

protected:
    void ausgeben(const leistung::LeistungsBericht& b) override;
};

// The self-drawn page in the report window (preview, print, PDF).
class LeistungsSeite : public ReportWindowBase {
    Q_OBJECT
public:
    LeistungsSeite(leistung::LeistungsBericht b, QWidget* parent = nullptr);

    // The comparison is laid out for a portrait sheet, on screen as on paper.
    PaperSize sheetPaper() const override;

protected:
    void drawPage(PageCanvas& canvas, int page, bool printing) override;

private:
    leistung::LeistungsBericht m_bericht;
};
