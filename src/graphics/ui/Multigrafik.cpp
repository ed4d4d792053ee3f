/*
 * Report window for the multi graphic. The constructor builds the menu bar (month, print,
 * cumulative frequency, redraw, settings, scale, picture, back) and a picture button. vorbereiten
 * reads the cumulative-frequency settings from the ini, fills the month menu and calls
 * Grafik_Laden. Grafik_Laden puts the loaded data into m_bild and clears m_fehlgeschlagen only on
 * success. The scale handlers edit m_skala and repaint, and drawPage draws m_bild with m_skala
 * unless loading failed. SumHauf1Click computes the tables and shows them in a non-modal
 * TFo_Summenhauf. That window is closed when new data loads or when this window finishes.
 */
#include "graphics/ui/Multigrafik.h"
#include "graphics/ui/bilddialog.h"

#include "graphics/grafikbild.h"
#include "graphics/summenhaeufigkeit.h"
#include "graphics/ui/Summhauf.h"
#include "session/arbeitsstand.h"
#include "model/helpers.h"
#include "model/ui/wartecursor.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/numtext.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "output/pdfoutput.h"

#include <QDir>
#include <QPageLayout>
#include <QPrinter>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>

TFo_Multigrafik::TFo_Multigrafik(Arbeitsstand& stand, QWidget* parent)
    : ReportWindowBase(QStringLiteral("   Grafik"), parent), m_stand(stand)
{
    setObjectName(QStringLiteral("TFo_Multigrafik"));
    setPrompt(&stand.prompt());
    ReportFormat f;
    f.druckgroesse = 5;
    setReportFormat(f);

    QMenuBar* mb = menuBar();
    mb->addAction(QStringLiteral("   Gruppe  "))->setCheckable(true);
    mb->actions().last()->setChecked(true);
    Monat1 = mb->addMenu(QStringLiteral("  Monat  "));
    mb->addAction(QStringLiteral("   Drucken   "), this, [this] { print(); });
    SumHauf1 = mb->addAction(QStringLiteral(" Summenhäufigkeit "), this, [this] { SumHauf1Click(); });
    mb->addAction(QStringLiteral("Neuansicht"), this, [this] { neuZeichnen(); });
    QMenu* einst = mb->addMenu(QStringLiteral(" Einstellungen "));
    einst->addAction(QStringLiteral("y-Skala Abstand [mm]"), this, [this] { ySkalaAbstandClick(); });
    QMenu* sh = einst->addMenu(QStringLiteral("Summenhäufigkeit"));
    // These two captions start empty; captionsAktualisieren fills them at the end of the
    // constructor.
    Stufen1 = sh->addAction(QString(), this, [this] { StufenClick(); });
    ObereGrenze1 = sh->addAction(QString(), this, [this] { ObereGrenzeClick(); });
    QMenu* sk = mb->addMenu(QStringLiteral("Skala ändern"));
    sk->addAction(QStringLiteral("Untere Grenze"), this, [this] { UntereGrenzeClick(); });
    sk->addAction(QStringLiteral("Schrittweite"), this, [this] { SchrittweiteClick(); });
    sk->addAction(QStringLiteral("Standard wiederherstellen"), this, [this] { StandardClick(); });
    mb->addMenu(QStringLiteral("&Bild"))->addAction(QStringLiteral("Als Bild speichern"), this, &TFo_Multigrafik::askBildSpeichern);
    mb->addAction(QStringLiteral("   Zurück   "), this, [this] { close(); });

    auto* bild = new QPushButton(QStringLiteral("Als Bild speichern"), toolPanel());
    bild->setObjectName(QStringLiteral("btBild"));
    addToolButton(bild);
    connect(bild, &QPushButton::clicked, this, &TFo_Multigrafik::askBildSpeichern);
    captionsAktualisieren();
}

TFo_Multigrafik::~TFo_Multigrafik() = default;

void TFo_Multigrafik::captionsAktualisieren()
{
    const TarologSettings& s = m_stand.einstellungen();
    // With 16 intervals and a limit of 90, the captions read "Anzahl der Intervalle = 16" and
    // "Obere Grenze = 90 %".
    Stufen1->setText(QStringLiteral("Anzahl der Intervalle = %1").arg(s.summenIntervalle));
    ObereGrenze1->setText(QStringLiteral("Obere Grenze = %1 %").arg(s.summenGrenze));
}

void TFo_Multigrafik::vorbereiten(const QList<int>& kurven, const QString& anlage, int monat, int jahr)
{
    m_kurven = kurven.mid(0, grafik::kMaxKurven);
    m_jahr = jahr;
    m_bild.anlage = anlage;
    // The graphics are laid out for a landscape page.
    printer().setPageOrientation(QPageLayout::Landscape);
    // Each opening starts from the standard scale, leaving aside limits entered before.
    m_skala.standard = true;
    // The settings may have been changed in the main window since the last opening.
    const int k = m_stand.tarologIni().readInteger(QStringLiteral("Multigrafik"), QStringLiteral("SummenIntervalle"), 16);
    const int g = m_stand.tarologIni().readInteger(QStringLiteral("Multigrafik"), QStringLiteral("SummenGrenze"), 90);
    // Out-of-range ini values fall back to the defaults: intervals must lie in 5 … 30 and the
    // limit in 1 … 100. For example, SummenIntervalle=40 gives 16. The values go into the shared
    // settings that SumHauf1Click reads.
    m_stand.einstellungen().summenIntervalle = (k >= 5 && k <= 30) ? k : 16;
    m_stand.einstellungen().summenGrenze = (g >= 1 && g <= 100) ? g : 90;
    captionsAktualisieren();
    // The menu is rebuilt on each call so the last entry shows the current year. Each month action
    // captures its own number, and a failed load from the menu closes the window.
    Monat1->clear();
    for (int m = 1; m <= 12; ++m)
        Monat1->addAction(helpers::monthName(m), this, [this, m] {
            if (!Grafik_Laden(m))
                close();
        });
    Monat1->addAction(QStringLiteral("Jahr %1").arg(jahr), this, [this] {
        if (!Grafik_Laden(grafik::kJahr))
            close();
    });
    // The result is not checked here. A failure leaves m_fehlgeschlagen set, so the page stays
    // empty.
    Grafik_Laden(monat);
}

bool TFo_Multigrafik::Grafik_Laden(int monat)
{
    try {
        // The flag is set first so that any exit before success leaves the failed state. That
        // covers a failed load and an exception alike, and it blocks drawPage, SumHauf1Click and
        // bildSpeichern.
        m_fehlgeschlagen = true;
        // SumHauf1Click disables the action for the data it used; new data enables it again.
        SumHauf1->setEnabled(true);
        // The table window shows the old data. m_summen is a QPointer, so a window that has been
        // deleted reads as null here.
        if (m_summen)
            m_summen->close();
        QString grund;
        QStringList hinweise;
        helpers::busyCursorOn();
        auto d = grafik::laden(m_stand, m_kurven, monat, m_jahr, grund, &hinweise);
        helpers::busyCursorOff();
        for (const QString& h : hinweise)
            MeldungInfo(h);
        if (!d) {
            MeldungInfo(grund);
            // The reason is both logged and shown to the user through the prompt.
            m_stand.prompt().message(grund);
            neuZeichnen();
            return false;
        }
        // Fewer than two days still loads and draws; only a note is logged.
        if (d->tage() < 2)
            MeldungInfo(QStringLiteral("Grafische Darstellung nicht möglich ! Weniger als zwei Werte."));
        m_bild.daten = std::move(*d);
        // New data leaves cumulative-frequency mode and drops the tables and remembered entries
        // computed for the old data.
        m_bild.summenModus = false;
        m_bild.tabellen.clear();
        m_bild.gemerkt.clear();
        m_fehlgeschlagen = false;
        neuZeichnen();
        return true;
    } catch (...) {
        helpers::busyCursorOff();
        MeldungInfo(QStringLiteral("Fehler ! Grafik_Laden"));
        return false;
    }
}

void TFo_Multigrafik::SumHauf1Click()
{
    if (m_fehlgeschlagen)
        return;
    // The action stays disabled until the next load, so the tables are not recomputed for the same
    // data.
    SumHauf1->setEnabled(false);
    const TarologSettings& s = m_stand.einstellungen();
    multigrafik::summenhaeufigkeit(m_bild, s.summenIntervalle, s.summenGrenze);
    summenhaeufigkeit::Tabellen t;
    t.intervalle = s.summenIntervalle;
    t.grenze = s.summenGrenze;
    t.zeitraum = QString::number(m_bild.daten.jahr);
    const ServerSettings& srv = m_stand.serverEinstellungen();
    t.betreiber = QStringLiteral("%1 / %2").arg(srv.klaerwerk, srv.landkreis);
    // The loop below reads m_bild.tabellen after the call above. Curves and tables are paired by
    // index up to the shorter list, so surplus entries on either side are left out.
    for (int i = 0; i < m_bild.daten.kurven.size() && i < m_bild.tabellen.size(); ++i)
        t.kurven << summenhaeufigkeit::Kurve{m_bild.daten.kurven[i].name, m_bild.tabellen[i]};
    // The window is created once and reused. Its finished signal repaints this graphic.
    if (!m_summen) {
        m_summen = new TFo_Summenhauf(m_stand, this);
        connect(m_summen, &QDialog::finished, this, [this] { neuZeichnen(); });
    }
    m_summen->anzeigen(t);
    m_summen->show();
    m_summen->raise();
    neuZeichnen();
}

void TFo_Multigrafik::ySkalaAbstandClick()
{
    // The caption asks for millimetres; the drawing counts tenths of a millimetre.
    const auto a = m_stand.prompt().inputText(QStringLiteral("y-Skala Abstand [mm]"),
                                              QString::number(m_skala.tickAbstand / 10), QStringLiteral("Einstellungen"));
    if (!a)
        return;
    bool ok = false;
    const int mm = a->trimmed().toInt(&ok);
    m_skala.tickAbstand = (ok && mm >= 1 && mm <= 200) ? mm * 10 : 50;
    neuZeichnen();
}

void TFo_Multigrafik::StufenClick()
{
    Stufen1->setText(askSummenIntervalle(m_stand.prompt(), m_stand.tarologIni(), m_stand.einstellungen()));
    // The captions are rebuilt from the settings after the prompt.
    captionsAktualisieren();
    neuZeichnen();
}

void TFo_Multigrafik::ObereGrenzeClick()
{
    ObereGrenze1->setText(askSummenGrenze(m_stand.prompt(), m_stand.tarologIni(), m_stand.einstellungen()));
    captionsAktualisieren();
    neuZeichnen();
}

void TFo_Multigrafik::UntereGrenzeClick()
{
    const auto a = m_stand.prompt().inputText(QStringLiteral("Untere Grenze ?"), multigrafik::zahl2(m_skala.untereGrenze),
                                              QStringLiteral("Grafik-Skalierung"));
    if (!a)
        return;
    // A finite number turns the standard scale off. A positive lower limit also sets modus to 1.
    // The step is then asked for at once, so both values are set together.
    if (const auto v = numtext::parseDecimal(*a); v && std::isfinite(*v)) {
        m_skala.standard = false;
        m_skala.untereGrenze = *v;
        if (*v > 0)
            m_skala.modus = 1;
        SchrittweiteClick();
        return;
    }
    // Unparsable or infinite input restores the standard scale with a lower limit of 0. Cancel
    // returns above without changes.
    m_skala.standard = true;
    m_skala.untereGrenze = 0;
    neuZeichnen();
}

void TFo_Multigrafik::SchrittweiteClick()
{
    const auto a = m_stand.prompt().inputText(QStringLiteral("Skalenteilung ?"), multigrafik::zahl2(m_skala.schritt),
                                              QStringLiteral("Grafik-Skalierung"));
    // Cancel keeps the step but still repaints. Unparsable input restores the standard scale with
    // a step of 1.
    if (a) {
        if (const auto v = numtext::parseDecimal(*a); v && std::isfinite(*v)) {
            m_skala.standard = false;
            m_skala.schritt = *v;
        } else {
            m_skala.standard = true;
            m_skala.schritt = 1;
        }
    }
    neuZeichnen();
}

void TFo_Multigrafik::StandardClick()
{
    // Only the flag changes; the stored lower limit and step stay as they are.
    m_skala.standard = true;
    neuZeichnen();
}

void TFo_Multigrafik::neuZeichnen()
{
    if (sheet())
        sheet()->update();
}

void TFo_Multigrafik::buildFonts(int canvasFontSize, bool)
{
    fontTable().clear();
    fontTable().buildMultiGraphic(faceName(), canvasFontSize);
}

void TFo_Multigrafik::drawPage(PageCanvas& canvas, int, bool)
{
    if (m_fehlgeschlagen)
        return;
    multigrafik::zeichnen(canvas, m_bild, m_skala);
}

void TFo_Multigrafik::done(int result)
{
    // The non-modal table window is closed together with this one.
    if (m_summen)
        m_summen->close();
    ReportWindowBase::done(result);
}

QString TFo_Multigrafik::bildSpeichern(const QString& path)
{
    if (m_fehlgeschlagen)
        return QStringLiteral("Es ist keine Grafik vorhanden.");
    // Both copies are captured by reference and live until speichern returns. The drawing uses
    // font size 5, the same as the screen.
    multigrafik::Skalenzustand z = m_skala;
    const multigrafik::Bild b = m_bild;
    return grafikbild::speichern(path, printerPaperSize(), [&](PageCanvas& c) { multigrafik::zeichnen(c, b, z); },
                                 faceName(), 5);
}

void TFo_Multigrafik::askBildSpeichern()
{
    bildSpeichernFragen(this, pdfExportDirectory(), QStringLiteral("Grafik.png"), reportName(), QStringLiteral("Grafik"),
                        [this](const QString& path) { return bildSpeichern(path); });
}
