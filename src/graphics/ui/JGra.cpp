/*
 * Builds the year-graphic report window and keeps its drawing in step with its controls. The
 * constructor adds the month combo, the scale and line check boxes, the point-size spin box, the
 * legend menu, the picture button and the status label to the second tool row, and connects each
 * one to a reload or a repaint. vorbereiten stores the curves, the year and the weather flag, then
 * calls WertGrafik, which loads m_daten through grafik::laden and fills the legend and the status.
 * drawPage runs on each repaint or print and draws m_daten with options read from the controls.
 * bildSpeichern renders the same drawing into a file.
 */
#include "graphics/ui/JGra.h"
#include "graphics/ui/bilddialog.h"

#include "graphics/grafikbild.h"
#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "output/pdfoutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPageLayout>
#include <QPrinter>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

TFo_JGraf::TFo_JGraf(Arbeitsstand& stand, QWidget* parent) : ReportWindowBase(QStringLiteral("Jahresgrafik"), parent), m_stand(stand)
{
    setObjectName(QStringLiteral("TFo_JGraf"));
    setPrompt(&stand.prompt());
    ReportFormat f;
    f.druckgroesse = 6;
    setReportFormat(f);

    // Beside the standard buttons they were cut at the default size ("Dezemb", "Liniengraf").
    QWidget* zeile2 = secondToolPanel();
    CB_Monat = new QComboBox(zeile2);
    CB_Monat->setObjectName(QStringLiteral("CB_Monat"));
    for (int m = 1; m <= 12; ++m)
        CB_Monat->addItem(helpers::monthName(m));
    CB_Monat->addItem(QStringLiteral("Alle"));
    CB_Skal = new QCheckBox(QStringLiteral("Skala ein"), zeile2);
    CB_Skal->setObjectName(QStringLiteral("CB_Skal"));
    CB_Skal->setChecked(true);
    CB_Line = new QCheckBox(QStringLiteral("Liniengrafik"), zeile2);
    CB_Line->setObjectName(QStringLiteral("CB_Line"));
    CB_Line->setChecked(true);
    auto* lbPkt = new QLabel(QStringLiteral("Punktstärke"), zeile2);
    spin_pkt = new QSpinBox(zeile2);
    spin_pkt->setObjectName(QStringLiteral("spin_pkt"));
    spin_pkt->setRange(2, 50);
    spin_pkt->setValue(10);
    lbPkt->setBuddy(spin_pkt);
    btLegende = new QToolButton(zeile2);
    btLegende->setText(QStringLiteral("Legende"));
    btLegende->setPopupMode(QToolButton::InstantPopup);
    Pop1 = new QMenu(btLegende);
    Pop1->setObjectName(QStringLiteral("Pop1"));
    btLegende->setMenu(Pop1);
    auto* bild = new QPushButton(QStringLiteral("Als Bild speichern"), zeile2);
    bild->setObjectName(QStringLiteral("btBild"));
    lbStatus = new QLabel(zeile2);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    // The status tells what the drawing could not show; it takes the room that is left.
    lbStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The row is taken to be a box layout. Inserting at count() - 1 keeps the row's current last
    // item at the end, so the new controls go in front of it in the listed order.
    auto* row = static_cast<QBoxLayout*>(zeile2->layout());
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Monat, CB_Skal, CB_Line, lbPkt, spin_pkt, btLegende, bild})
        row->insertWidget(row->count() - 1, w);
    // lbStatus goes after that last item with stretch 2.
    row->addWidget(lbStatus, 2);
    menuBar()->addMenu(QStringLiteral("&Grafik"))->addAction(QStringLiteral("Als Bild speichern"), this, &TFo_JGraf::askBildSpeichern);
    connect(bild, &QPushButton::clicked, this, &TFo_JGraf::askBildSpeichern);
    // Only a change of month reloads data. The other controls change drawing options only, so they
    // just repaint.
    connect(CB_Monat, &QComboBox::activated, this, [this] { WertGrafik(); });
    connect(CB_Skal, &QCheckBox::toggled, this, [this] { neuZeichnen(); });
    connect(CB_Line, &QCheckBox::toggled, this, [this] { neuZeichnen(); });
    connect(spin_pkt, &QSpinBox::valueChanged, this, [this] { neuZeichnen(); });
}

int TFo_JGraf::screenFontSize() const
{
    // The base size 6 is divided by the scale and rounded. Example: a scale of 1.5 gives
    // lround(4.0) = 4, and 0.5 gives 12. Text that does not parse falls back to 1.0 and so to 6.
    double scale = 1.0;
    if (m_programmSkalierung != 1.0) {
        const QString text = m_stand.tarologIni().readString(QStringLiteral("Jahresgrafik"), QStringLiteral("Skalierung"),
                                                             QStringLiteral("1,0"));
        scale = numtext::parseDecimal(text).value_or(1.0);
    }
    // A scale that is zero, negative, NaN or infinite gives 6. So does a result outside 1 … 100.
    if (!(scale > 0) || !std::isfinite(scale))
        return 6;
    const long size = std::lround(6.0 / scale);
    return (size >= 1 && size <= 100) ? int(size) : 6;
}

void TFo_JGraf::vorbereiten(const QList<int>& kurven, int monat, int jahr, bool wetterSeite)
{
    // Curves beyond grafik::kMaxKurven are dropped; the list is not rejected.
    m_kurven = kurven.mid(0, grafik::kMaxKurven);
    m_jahr = jahr;
    m_wetterSeite = wetterSeite;
    // The graphics are laid out for a landscape page.
    printer().setPageOrientation(QPageLayout::Landscape);
    // Month 1 … 13 maps to combo index 0 … 12, where index 12 is "Alle". Other values are clamped
    // first, so 0 opens January and 20 opens "Alle".
    CB_Monat->setCurrentIndex(std::clamp(monat, 1, 13) - 1);
    WertGrafik();
}

einzelgrafik::Optionen TFo_JGraf::optionen() const
{
    einzelgrafik::Optionen o;
    o.skalaEin = CB_Skal->isChecked();
    o.linien = CB_Line->isChecked();
    o.punktstaerke = spin_pkt->value();
    o.weiss = whiteBackground();
    o.wetterSeite = m_wetterSeite;
    return o;
}

bool TFo_JGraf::WertGrafik()
{
    try {
        // Everything from the last load is cleared first. After a failed load, drawPage finds no
        // m_daten and draws nothing stale.
        m_daten.reset();
        m_meldungen.clear();
        Pop1->clear();
        lbStatus->clear();
        QString grund;
        QStringList hinweise;
        helpers::busyCursorOn();
        // Combo index + 1 gives the month number 1 … 13 again.
        auto d = grafik::laden(m_stand, m_kurven, CB_Monat->currentIndex() + 1, m_jahr, grund, &hinweise);
        helpers::busyCursorOff();
        if (!d) {
            zeigeMeldungen({grund});
            // The repaint empties the sheet, since m_daten is now unset.
            neuZeichnen();
            return false;
        }
        m_daten = std::move(*d);
        // Empty legend lines are skipped, so the menu gets no blank entries.
        for (const QString& l : einzelgrafik::legende(*m_daten))
            if (!l.isEmpty())
                Pop1->addAction(l);
        zeigeMeldungen(hinweise);
        neuZeichnen();
        return true;
    } catch (...) {
        // The busy cursor is switched off here too, because an exception after busyCursorOn would
        // skip the call in the try block.
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! WertGrafik"));
        return false;
    }
}

void TFo_JGraf::zeigeMeldungen(const QStringList& m)
{
    // A message is logged only the first time it appears. drawPage calls this on every screen
    // repaint, and m_meldungen is reset only by WertGrafik.
    for (const QString& t : m)
        if (!m_meldungen.contains(t)) {
            m_meldungen << t;
            MeldungInfo(t);
        }
    // The label shows one line: messages are joined with spaces, and CR LF inside them becomes a
    // space.
    lbStatus->setText(m_meldungen.join(QLatin1Char(' ')).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

void TFo_JGraf::neuZeichnen()
{
    if (sheet())
        sheet()->update();
}

void TFo_JGraf::buildFonts(int canvasFontSize, bool)
{
    fontTable().setFace(faceName());
    fontTable().buildReportTable(faceName(), canvasFontSize, 5, 7);
}

void TFo_JGraf::drawPage(PageCanvas& canvas, int, bool printing)
{
    if (!m_daten)
        return;
    einzelgrafik::Optionen o = optionen();
    o.druck = printing;
    // Printing always uses a white background, whatever the screen setting.
    if (printing)
        o.weiss = true;
    QStringList m;
    einzelgrafik::zeichnen(canvas, *m_daten, o, &m);
    // Messages from a print run are not added to the status.
    if (!printing)
        zeigeMeldungen(m);
}

QString TFo_JGraf::bildSpeichern(const QString& path)
{
    if (!m_daten)
        return QStringLiteral("Es ist keine Grafik vorhanden.");
    einzelgrafik::Optionen o = optionen();
    o.druck = true;
    o.weiss = true;
    // The lambda captures d and o by reference; both live until grafikbild::speichern returns.
    const grafik::Daten d = *m_daten;
    return grafikbild::speichern(path, printerPaperSize(),
                                 [&](PageCanvas& c) { einzelgrafik::zeichnen(c, d, o); }, faceName(), 6);
}

void TFo_JGraf::askBildSpeichern()
{
    bildSpeichernFragen(this, pdfExportDirectory(), QStringLiteral("Jahresgrafik.png"), reportName(), QStringLiteral("Jahresgrafik"),
                        [this](const QString& path) { return bildSpeichern(path); });
}
