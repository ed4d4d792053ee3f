/*
 * Builds the AQS dialog and ties it to aqs::Formular, which holds the grid strings, the year, the
 * changed flag and the server work. The table mirrors m_logik.gitter: gitterZeigen copies the grid
 * into the table, and itemChanged copies edits back. While the code fills widgets itself,
 * m_fuellen is set so those fills do not count as edits. A click in the remarks row fetches that
 * comparison's remark into a panel; the next click anywhere sends the remark back and hides the
 * panel. AQS_oeffnen checks the right, then calls FormShow before exec, which loads the year of
 * the working date.
 */
#include "editors/ui/aqs.h"
#include "session/arbeitsstand.h"
#include "protocol/rechte.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "serverlink/serverlink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kFrage = QStringLiteral("Änderungen werden nicht automatisch gespeichert. Jetzt speichern ?");
}

TFo_AQS::TFo_AQS(Arbeitsstand& stand, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_logik(stand.link(), stand.prompt(), stand.tarologIni())
{
    setObjectName(QStringLiteral("TFo_AQS"));
    setWindowTitle(QStringLiteral("AQS-Formular"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    auto* oben = new QHBoxLayout;
    oben->addWidget(new QLabel(QStringLiteral("Jahr"), this));
    SP_Jahr = new QSpinBox(this);
    SP_Jahr->setRange(1995, 2030);
    oben->addWidget(SP_Jahr);
    Bt_Speichern = new QPushButton(QStringLiteral("Speichern"), this);
    Bt_Drucken = new QPushButton(QStringLiteral("Drucken"), this);
    cbText = new QCheckBox(QStringLiteral("Text erlauben"), this);
    Bt_Back = new QPushButton(QStringLiteral("Zurück"), this);
    Bt_Back->setToolTip(QStringLiteral("Änderungen werden nicht automatisch gespeichert !"));
    for (QPushButton* b : {Bt_Speichern, Bt_Drucken, Bt_Back})
        b->setAutoDefault(false);
    oben->addWidget(Bt_Speichern);
    oben->addWidget(Bt_Drucken);
    oben->addWidget(cbText);
    oben->addStretch();
    oben->addWidget(Bt_Back);
    auto* zeile2 = new QHBoxLayout;
    zeile2->addWidget(new QLabel(QStringLiteral("AQS-Daten von :"), this));
    lb_Jahr = new QLabel(this);
    zeile2->addWidget(lb_Jahr);
    zeile2->addStretch();
    zeile2->addWidget(new QLabel(QStringLiteral("EM = Eigenmessung, LM = Labormessung"), this));
    GrAQS = new QTableWidget(aqs::kZeilen, aqs::kSpalten, this);
    GrAQS->horizontalHeader()->hide();
    GrAQS->verticalHeader()->hide();
    GrAQS->horizontalHeader()->setDefaultSectionSize(75);
    GrAQS->verticalHeader()->setDefaultSectionSize(18);
    GrAQS->setColumnWidth(0, 100);
    GrAQS->setColumnWidth(1, 30);
    // The minimum size fits the two label columns, six value columns of 75 px and 14 rows of 18
    // px, plus a few pixels for the frame: 100 + 30 + 450 + 4 = 584 wide.
    GrAQS->setMinimumSize(100 + 30 + 6 * 75 + 4, 14 * 18 + 4);
    Panel_AQS = new QWidget(this);
    auto* pl = new QVBoxLayout(Panel_AQS);
    lbDatum = new QLabel(Panel_AQS);
    Memo_AQS = new QPlainTextEdit(Panel_AQS);
    Memo_AQS->setToolTip(QStringLiteral("Zum Speichern der Bemerkung auf eine  Gitterzelle klicken"));
    pl->addWidget(lbDatum);
    pl->addWidget(Memo_AQS);
    // The remarks panel stays hidden until a cell in the remarks row is clicked.
    Panel_AQS->hide();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(oben);
    lay->addLayout(zeile2);
    lay->addWidget(GrAQS, 1);
    lay->addWidget(Panel_AQS);

    connect(SP_Jahr, &QSpinBox::valueChanged, this, [this](int y) { jahrLaden(y); });
    connect(Bt_Speichern, &QPushButton::clicked, this, &TFo_AQS::Bt_SpeichernClick);
    connect(Bt_Drucken, &QPushButton::clicked, this, &TFo_AQS::Bt_DruckenClick);
    connect(cbText, &QCheckBox::clicked, this, &TFo_AQS::cbTextClick);
    connect(Bt_Back, &QPushButton::clicked, this, [this] { close(); });
    connect(GrAQS, &QTableWidget::cellClicked, this, &TFo_AQS::GrAQSClick);
    connect(GrAQS, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (m_fuellen)
            return;
        // The edited text goes into the logic's grid at the same row and column, so saving and
        // printing see it without rereading the table.
        m_logik.gitter[it->row()][it->column()] = it->text();
        m_logik.geaendert = true;
    });
    connect(Memo_AQS, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_fuellen)
            m_logik.geaendert = true;
    });
}

void TFo_AQS::FormShow()
{
    m_logik.exportverzeichnis = m_stand.exportverzeichnis();
    m_logik.einstellungLesen();
    {
        // The box is set from the stored setting with its signals blocked, so opening the dialog
        // does not run cbTextClick.
        const QSignalBlocker b(cbText);
        cbText->setChecked(m_logik.textModus());
    }
    // Cleared before the year is loaded, so the dialog starts out as unchanged.
    m_logik.geaendert = false;
    aqs::beschriften(m_logik.gitter);
    gitterZeigen();
    const int y = m_stand.workingDate().year();
    // setValue emits valueChanged only when the value differs. When the spin box already shows the
    // year, the year is loaded directly; otherwise the connected slot loads it.
    if (SP_Jahr->value() == y) {
        jahrLaden(y);
    } else {
        SP_Jahr->setValue(y);
    }
}

void TFo_AQS::jahrLaden(int year)
{
    m_logik.laden(year);
    lb_Jahr->setText(QString::number(year));
    gitterZeigen();
}

void TFo_AQS::gitterZeigen()
{
    // Every cell gets a new item. m_fuellen keeps the itemChanged signals from setItem from
    // writing back into the grid and setting geaendert.
    m_fuellen = true;
    for (int r = 0; r < aqs::kZeilen; ++r)
        for (int c = 0; c < aqs::kSpalten; ++c) {
            auto* it = new QTableWidgetItem(m_logik.gitter[r][c]);
            // The labels are fixed; the remarks row opens its editor on a click.
            if (c < 2 || r == 13)
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The two label columns get the button colour so they stand apart from the value
            // cells.
            if (c < 2)
                it->setBackground(palette().button());
            GrAQS->setItem(r, c, it);
        }
    m_fuellen = false;
}

void TFo_AQS::Bt_SpeichernClick()
{
    m_logik.speichern();
}

void TFo_AQS::cbTextClick()
{
    // When the logic refuses the switch, the box goes back to the mode actually in effect. The
    // grid is redrawn in both cases.
    if (!m_logik.textModusSetzen(cbText->isChecked())) {
        const QSignalBlocker b(cbText);
        cbText->setChecked(m_logik.textModus());
    }
    gitterZeigen();
}

void TFo_AQS::GrAQSClick(int row, int column)
{
    // While the panel is open, any cell click closes it and sends the memo's lines for comparison
    // m_bemerkung; the clicked cell is otherwise ignored. The year is unlocked again here, since
    // it was locked while the remark was open.
    if (Panel_AQS->isVisible()) {
        Panel_AQS->hide();
        SP_Jahr->setEnabled(true);
        const QString text = Memo_AQS->toPlainText();
        // Clearing the memo emits textChanged; the flag keeps that from marking the form as
        // changed.
        m_fuellen = true;
        Memo_AQS->clear();
        m_fuellen = false;
        m_logik.bemerkungSenden(m_bemerkung, text.split(QLatin1Char('\n')));
        m_bemerkung = 0;
        return;
    }
    // Only the value columns of the remarks row open a remark. The label columns and every other
    // row do nothing here.
    if (row != 13 || column < 2)
        return;
    // Value columns map to comparison numbers from 1 upward: column 2 is comparison 1, column 4 is
    // comparison 3.
    const int k = column - 1;
    const auto zeilen = m_logik.bemerkungHolen(k);
    // An empty result means the transfer failed. The panel then stays closed and m_bemerkung keeps
    // its value.
    if (!zeilen) {
        m_stand.prompt().message(QStringLiteral("AQS-Bemerkung konnte nicht übertragen werden !"));
        return;
    }
    m_bemerkung = k;
    // The year is locked while a remark is open, so the remark is sent back for the year it was
    // fetched for.
    SP_Jahr->setEnabled(false);
    m_fuellen = true;
    Memo_AQS->setPlainText(zeilen->join(QLatin1Char('\n')));
    m_fuellen = false;
    // Row 0 of the clicked column provides the date shown above the memo.
    lbDatum->setText(QStringLiteral("Bemerkungen vom %1").arg(m_logik.gitter[0][column]));
    Panel_AQS->show();
}

aqs::Druckdaten TFo_AQS::druckdaten()
{
    aqs::Druckdaten d;
    d.jahr = m_logik.jahr();
    const ServerSettings& s = m_stand.serverEinstellungen();
    const QString teil = m_stand.limitsIni().readString(QStringLiteral("Anlage"), QStringLiteral("Teilanlage"), QString());
    d.anlagenzeile = aqs::anlagenzeile(s.klaerwerk, teil, s.landkreis);
    for (int k = 1; k <= aqs::kVergleiche; ++k)
        d.bemerkungen[k - 1] = m_logik.bemerkungHolen(k).value_or(QStringList{});
    return d;
}

void TFo_AQS::Bt_DruckenClick()
{
    // The print window works on copies of the grid and print data as they are at this moment.
    TFo_AQSDruck druck(m_logik.gitter, druckdaten(), this);
    druck.setPrompt(&m_stand.prompt());
    druck.exec();
}

bool TFo_AQS::schliessenFragen()
{
    // An open remark is sent first: the call with (0, 0) goes through the panel branch, which
    // ignores the cell.
    if (Panel_AQS->isVisible())
        GrAQSClick(0, 0);
    // Saving is offered only when the grid or a remark text changed. The answer never blocks
    // closing, so the result is always true.
    if (m_logik.geaendert && m_stand.prompt().question(kFrage))
        m_logik.speichern();
    return true;
}

void TFo_AQS::reject()
{
    // Escape and the window's close button both arrive here. The dialog closes whatever
    // schliessenFragen decides.
    schliessenFragen();
    QDialog::reject();
}

TFo_AQSDruck::TFo_AQSDruck(const aqs::Gitter& g, const aqs::Druckdaten& d, QWidget* parent)
    : ReportWindowBase(QStringLiteral("AQS-Werte"), parent), m_gitter(g), m_daten(d)
{
    setWindowTitle(QStringLiteral("AQS-Werte für %1").arg(d.jahr));
}

void TFo_AQSDruck::drawPage(PageCanvas& canvas, int, bool)
{
    canvas.setCanvasFont(QStringLiteral("Arial"), 10);
    // The font is set before AQS_Seite draws, so the page starts out in Arial 10.
    aqs::AQS_Seite(canvas, m_gitter, m_daten);
}

void AQS_oeffnen(Arbeitsstand& stand, QWidget* parent)
{
    // Without the right, the window is never built.
    if (!stand.rechtPruefen(rechte::AqsWerteEingeben))
        return;
    TFo_AQS w(stand, parent);
    w.FormShow();
    w.exec();
}
