#include "graphics/ui/grafikmenue.h"

#include "graphics/grafikdaten.h"
#include "graphics/ui/JGra.h"
#include "graphics/ui/Multigrafik.h"
#include "session/auswahl.h"
#include "session/ui/auswahlseite.h"
#include "graphics/ui/Grafikeinstellungen.h"
#include "session/ui/hauptfenster.h"
#include "model/catalogue.h"
#include "model/meldungen.h"
#include "model/prompt.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

GrafikMenue::GrafikMenue(Hauptfenster& w) : QObject(&w), m_w(w)
{
    setObjectName(QStringLiteral("GrafikMenue"));
    auto einzel = [this] { Einzelgrafik(); };
    auto multi = [this] { MultiGrafik(); };
    w.connectButton(w.bt_Einzelgrafik, einzel);
    w.connectButton(w.bt_Multigrafik, multi);
    w.connectItem(QStringLiteral("Grafik/Einzelwert-Grafik"), einzel);
    w.connectItem(QStringLiteral("Popup/Einzelwert-Grafik"), einzel);
    w.connectItem(QStringLiteral("Grafik/Multi-Grafik"), multi);
    w.connectItem(QStringLiteral("Popup/Multi-Grafik"), multi);
}

GrafikMenue* GrafikMenue::von(QObject* window)
{
    return window ? window->findChild<GrafikMenue*>(QStringLiteral("GrafikMenue"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool GrafikMenue::auswahlGrafik() const
{
    AuswahlSeite* seite = m_w.auswahlSeite();
    return seite && m_w.TabbedNotebook1->currentWidget() == m_w.PageAuswahl && seite->art() == Auswahl::Art::Grafik;
}

std::optional<QList<int>> GrafikMenue::einzelKurven() const
{
    const bool auswahl = auswahlGrafik() && m_w.auswahl().graphicCount() > 0;
    const int idx = m_w.currentIndex();
    const bool gueltig = idx >= 1 && idx <= DayRecord::kParameters && m_w.katalog().exists(idx);
    if (!gueltig && !auswahl) {
        m_w.prompt().message(QStringLiteral("Auswahl für Grafik nicht korrekt !"));
        return std::nullopt;
    }
    return grafik::kurvenWaehlen(m_w.auswahl().graphic, auswahl, idx);
}

std::optional<QList<int>> GrafikMenue::multiKurven() const
{
    const ServerLink& link = const_cast<Hauptfenster&>(m_w).link();
    const int idx = m_w.currentIndex();
    if ((link.recordCount() > 0 && link.recordNumber > link.recordCount() - 1) || idx < 1 || idx > 253) {
        m_w.prompt().message(QStringLiteral("Aktsatz oder _AktInd überprüfen. Venmarel Systems informieren !"));
        return std::nullopt;
    }
    const bool aufAuswahl = m_w.TabbedNotebook1->currentWidget() == m_w.PageAuswahl;
    if (aufAuswahl) {
        AuswahlSeite* seite = m_w.auswahlSeite();
        if (seite && seite->lb_wahlgraf->selectedItems().isEmpty()) {
            m_w.prompt().message(QStringLiteral("Sie haben keine Parameter für die Grafik ausgewählt !"));
            return std::nullopt;
        }
    }
    const QList<int> k = grafik::kurvenWaehlen(m_w.auswahl().graphic, auswahlGrafik() && m_w.auswahl().graphicCount() > 0, idx);
    if (k.isEmpty()) {
        m_w.prompt().message(QStringLiteral("Sie haben keine Parameter für die Grafik ausgewählt !"));
        return std::nullopt;
    }
    return k;
}

void GrafikMenue::Einzelgrafik()
{
    try {
        const auto kurven = einzelKurven();
        if (!kurven)
            return;
        if (!m_jgraf)
            m_jgraf = new TFo_JGraf(m_w, &m_w);
        if (m_jgraf->isVisible())
            return;
        m_jgraf->setWhiteBackground(m_w.grafikWeiss());
        m_jgraf->setProgrammSkalierung(m_w.screenScale());
        const QDate d = m_w.workingDate();
        m_jgraf->vorbereiten(*kurven, d.month(), d.year(), m_w.TabbedNotebook1->currentWidget() == m_w.Panel5);
        m_jgraf->exec();
        m_w.Panel_Date->setText(QStringLiteral("--> %1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year()));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! M_Einzelgrafik1Click"));
    }
}

void GrafikMenue::MultiGrafik()
{
    try {
        if (m_multi && m_multi->isVisible()) {
            m_w.prompt().message(QStringLiteral("Fenster ist schon im Hintergrund geöffnet !"));
            return;
        }
        const auto kurven = multiKurven();
        if (!kurven)
            return;
        if (!m_multi)
            m_multi = new TFo_Multigrafik(m_w, &m_w);
        const QDate d = m_w.workingDate();
        m_multi->setWindowState(m_multi->windowState() | Qt::WindowMaximized);
        m_multi->vorbereiten(*kurven, m_w.lb_Subanlage->currentText(), d.month(), d.year());
        m_multi->exec();
        if (m_w.TabbedNotebook1->currentWidget() == m_w.Panel5)
            m_w.Messnam->setFocus();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! M_MultiGrafClick"));
    }
}

void grafikDialogAnschliessen(AuswahlSeite& seite, Auswahl& auswahl, const ParameterCatalogue& katalog, Prompt& prompt,
                              QWidget* parent)
{
    auto* dialog = new TFo_Grafikeinstellungen(auswahl.graphic, parent, &prompt);
    seite.grafikDialog = [dialog, &katalog](const QString& group) {
        return dialog->ausfuehren(auswahl::displayItems(katalog), group);
    };
}

GrafikMenue* Grafik_anschliessen(Hauptfenster& w)
{
    if (AuswahlSeite* seite = w.auswahlSeite())
        grafikDialogAnschliessen(*seite, w.auswahl(), w.katalog(), w.prompt(), &w);
    return new GrafikMenue(w);
}
