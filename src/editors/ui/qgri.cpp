#include "editors/ui/qgri.h"
#include "logbook/arbeitsstand.h"
#include "logbook/rechte.h"
#include "model/prompt.h"
#include "model/ui/formpos.h"
#include "serverlink/serverlink.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kFesteSpalten = 3;
}

TFo_QGrid::TFo_QGrid(Arbeitsstand& stand, const QDate& tag, QWidget* parent)
    : QDialog(parent), m_logik(stand.link(), stand.katalog(), stand.formeln(), stand.prompt())
{
    setObjectName(QStringLiteral("TFo_QGrid"));
    setWindowTitle(QStringLiteral(" Schnelleingabe als Tabelle"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    setFont(f);
    auto* oben = new QHBoxLayout;
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(QStringLiteral("<"));
    SpeedButton3->setToolTip(QStringLiteral("Vorheriger Monat"));
    Label1 = new QLabel(this);
    Label1->setMinimumWidth(160);
    Label1->setAlignment(Qt::AlignCenter);
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText(QStringLiteral(">"));
    SpeedButton4->setToolTip(QStringLiteral("Nächster Monat"));
    auto* label2 = new QLabel(QStringLiteral("Löschen = X"), this);
    BitBtnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Zurück"), this);
    BitBtnSpeichern->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    oben->addWidget(SpeedButton3);
    oben->addWidget(Label1);
    oben->addWidget(SpeedButton4);
    oben->addSpacing(20);
    oben->addWidget(label2);
    oben->addStretch();
    oben->addWidget(BitBtnSpeichern);
    oben->addWidget(BitBtn2);
    QGrid = new QTableWidget(this);
    QGrid->setObjectName(QStringLiteral("QGrid"));
    // The table scrolls: its minimum leaves room for the buttons on an 800-pixel screen.
    QGrid->setMinimumSize(600, 300);
    QGrid->verticalHeader()->hide();
    QGrid->horizontalHeader()->hide();
    QGrid->verticalHeader()->setDefaultSectionSize(22);
    QGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(oben);
    lay->addWidget(QGrid, 1);
    resize(1000, 560);
    anBildschirmAnpassen(this);

    connect(SpeedButton3, &QToolButton::clicked, this, &TFo_QGrid::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFo_QGrid::SpeedButton4Click);
    connect(BitBtnSpeichern, &QPushButton::clicked, this, &TFo_QGrid::BitBtnSpeichernClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TFo_QGrid::BitBtn2Click);
    connect(QGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (m_fuellen)
            return;
        m_logik.setzeZelle(it->row() - 1, it->column() - kFesteSpalten + 1, it->text());
    });

    m_logik.zeilenAufbauen();
    m_logik.monatLesen(tag);
    tabelleFuellen();
}

void TFo_QGrid::tabelleFuellen()
{
    m_fuellen = true;
    const auto& zeilen = m_logik.zeilen();
    Label1->setText(m_logik.titel());
    QGrid->clear();
    // One empty row after the last parameter.
    QGrid->setRowCount(int(zeilen.size()) + 2);
    QGrid->setColumnCount(kFesteSpalten + m_logik.tage());
    auto fest = [this](int r, int c, const QString& t) {
        auto* it = new QTableWidgetItem(t);
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(palette().button());
        QGrid->setItem(r, c, it);
    };
    fest(0, 0, QStringLiteral("  Nr."));
    fest(0, 1, QStringLiteral("         Name"));
    fest(0, 2, QStringLiteral("  Einheit"));
    for (int t = 1; t <= m_logik.tage(); ++t)
        fest(0, kFesteSpalten + t - 1, QString::number(t));
    for (int r = 0; r < zeilen.size(); ++r) {
        fest(r + 1, 0, QString::number(zeilen[r].nr));
        fest(r + 1, 1, zeilen[r].name);
        fest(r + 1, 2, zeilen[r].einheit);
        for (int t = 0; t < zeilen[r].zellen.size(); ++t)
            QGrid->setItem(r + 1, kFesteSpalten + t, new QTableWidgetItem(zeilen[r].zellen[t]));
    }
    const int leer = int(zeilen.size()) + 1;
    for (int c = 0; c < QGrid->columnCount(); ++c)
        fest(leer, c, QString());
    QGrid->setColumnWidth(1, 4 * 64);
    if (!zeilen.isEmpty() && m_logik.tage() > 0)
        QGrid->setCurrentCell(1, kFesteSpalten);
    m_fuellen = false;
}

void TFo_QGrid::SpeedButton3Click()
{
    const auto w = m_logik.vorherigerMonat();
    if (w == Schnelleingabe::Wechsel::Lesefehler) {
        QDialog::reject();
        return;
    }
    if (w == Schnelleingabe::Wechsel::Gewechselt)
        tabelleFuellen();
}

void TFo_QGrid::SpeedButton4Click()
{
    const auto w = m_logik.naechsterMonat();
    if (w == Schnelleingabe::Wechsel::Lesefehler) {
        QDialog::reject();
        return;
    }
    if (w == Schnelleingabe::Wechsel::Gewechselt)
        tabelleFuellen();
}

void TFo_QGrid::BitBtnSpeichernClick()
{
    // A cell still being edited belongs to the month that is saved.
    if (QWidget* ed = QGrid->focusWidget(); ed && ed != QGrid)
        QGrid->setFocus();
    m_logik.speichern();
}

void TFo_QGrid::BitBtn2Click()
{
    m_logik.zurueck();
    if (m_logik.schliessenErlaubt())
        QDialog::reject();
}

void TFo_QGrid::reject()
{
    // Esc and the frame's close button take the close request's way.
    if (m_logik.schliessenErlaubt())
        QDialog::reject();
}

void Schnelleingabe_oeffnen(Arbeitsstand& stand, QWidget* parent)
{
    if (!stand.rechtPruefen(rechte::Schnelleingabe))
        return;
    if (!stand.link().loggedIn())
        return;
    Prompt& p = stand.prompt();
    p.message(QStringLiteral("Achtung ! Benutzen Sie die Schnelleingabe möglichst nur\r\nzum Nachtragen alter Werte und NICHT "
                             "zur täglichen Eingabe.\r\nSie müssen evtl. eine Neuberechnung des Tagebuchs vornehmen,\r\num die "
                             "korrekte Berechnung von Formelwerten zu gewährleisten."));
    p.message(QStringLiteral("Achtung bei Fehleingaben : Es wird keine Grenzwertüberprüfung vorgenommen !"));
    TFo_QGrid w(stand, stand.workingDate(), parent);
    w.exec();
}
