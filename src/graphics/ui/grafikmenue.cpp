/*
 * Wires the single-value and multi-curve graphic commands of the main window's buttons, the Grafik
 * menu and the pop-up menu to two dialogs that are created on first use. Each command first
 * derives the curve list from the main window's current index and the Auswahl page's graphic
 * selection. When that list is invalid or empty, it shows a refusal message and stops; otherwise
 * it prepares the dialog with the working date and runs it modally. The menu object is a named
 * child of the window so that von can find it again. Grafik_anschliessen also installs the
 * settings dialog that the Auswahl page opens.
 */
#include "graphics/ui/grafikmenue.h"

#include "graphics/grafikdaten.h"
#include "graphics/ui/JGra.h"
#include "graphics/ui/Multigrafik.h"
#include "session/auswahl.h"
#include "graphics/ui/Grafikeinstellungen.h"
#include "session/ui/hauptfenster.h"
#include "model/catalogue.h"
#include "model/meldungen.h"
#include "model/prompt.h"

GrafikMenue::GrafikMenue(Hauptfenster& w) : QObject(w.fenster()), m_w(w)
{
    // von searches for exactly this object name; renaming it makes von return null.
    setObjectName(QStringLiteral("GrafikMenue"));
    auto einzel = [this] { Einzelgrafik(); };
    auto multi = [this] { MultiGrafik(); };
    // The buttons and both menu entries share the same two lambdas, so every path runs the same
    // checks.
    w.anschliessen(Hauptfenster::kKnopfEinzelgrafik, einzel);
    w.anschliessen(Hauptfenster::kKnopfMultigrafik, multi);
    w.anschliessen(QStringLiteral("Grafik/Einzelwert-Grafik"), einzel);
    w.anschliessen(QStringLiteral("Popup/Einzelwert-Grafik"), einzel);
    w.anschliessen(QStringLiteral("Grafik/Multi-Grafik"), multi);
    w.anschliessen(QStringLiteral("Popup/Multi-Grafik"), multi);
}

GrafikMenue* GrafikMenue::von(QObject* window)
{
    // Only direct children are searched, so this works only for the window the constructor parents
    // the object to.
    return window ? window->findChild<GrafikMenue*>(QStringLiteral("GrafikMenue"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool GrafikMenue::auswahlGrafik() const
{
    const auto seite = m_w.auswahlGezeigt();
    // True only while the Auswahl page shows its graphic view and the selection holds at least one
    // graphic entry; the flag is passed on to kurvenWaehlen.
    return seite && seite->art == Auswahl::Art::Grafik && m_w.stand().auswahl().graphicCount() > 0;
}

std::optional<QList<int>> GrafikMenue::einzelKurven() const
{
    Arbeitsstand& stand = m_w.stand();
    const bool auswahl = auswahlGrafik();
    const int idx = m_w.currentIndex();
    // The current index is valid only between 1 and DayRecord::kParameters with a catalogue entry;
    // an invalid index is still let through when the Auswahl graphic is active.
    const bool gueltig = idx >= 1 && idx <= DayRecord::kParameters && stand.katalog().exists(idx);
    if (!gueltig && !auswahl) {
        stand.prompt().message(QStringLiteral("Auswahl für Grafik nicht korrekt !"));
        return std::nullopt;
    }
    return grafik::kurvenWaehlen(stand.auswahl().graphic, auswahl, idx);
}

std::optional<QList<int>> GrafikMenue::multiKurven() const
{
    Arbeitsstand& stand = m_w.stand();
    const ServerLink& link = stand.link();
    const int idx = m_w.currentIndex();
    // Refused when the record number lies past the last record of a non-empty link, or when the
    // index is outside 1..253.
    if ((link.recordCount() > 0 && m_w.satznummer() > link.recordCount() - 1) || idx < 1 || idx > 253) {
        stand.prompt().message(QStringLiteral("Aktsatz oder _AktInd überprüfen. Venmarel Systems informieren !"));
        return std::nullopt;
    }
    const auto seite = m_w.auswahlGezeigt();
    // A shown Auswahl page without a graphic mark is refused before any curves are chosen; an
    // empty result below gets the same message.
    if (seite && !seite->grafikMarkiert) {
        stand.prompt().message(QStringLiteral("Sie haben keine Parameter für die Grafik ausgewählt !"));
        return std::nullopt;
    }
    const QList<int> k = grafik::kurvenWaehlen(stand.auswahl().graphic, auswahlGrafik(), idx);
    if (k.isEmpty()) {
        stand.prompt().message(QStringLiteral("Sie haben keine Parameter für die Grafik ausgewählt !"));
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
            m_jgraf = new TFo_JGraf(m_w.stand(), m_w.fenster());
        // An already visible window is left alone, so the settings and preparation below run only
        // for a new showing.
        if (m_jgraf->isVisible())
            return;
        m_jgraf->setWhiteBackground(m_w.grafikWeiss());
        m_jgraf->setProgrammSkalierung(m_w.screenScale());
        const QDate d = m_w.stand().workingDate();
        m_jgraf->vorbereiten(*kurven, d.month(), d.year(), m_w.tageslisteGezeigt());
        m_jgraf->exec();
        // exec is modal, so the date text is set only after the dialog closes.
        m_w.datumstextSetzen(QStringLiteral("--> %1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year()));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! M_Einzelgrafik1Click"));
    }
}

void GrafikMenue::MultiGrafik()
{
    try {
        // Unlike the single graphic, which returns silently, a visible multi window gets a notice.
        if (m_multi && m_multi->isVisible()) {
            m_w.stand().prompt().message(QStringLiteral("Fenster ist schon im Hintergrund geöffnet !"));
            return;
        }
        const auto kurven = multiKurven();
        if (!kurven)
            return;
        if (!m_multi)
            m_multi = new TFo_Multigrafik(m_w.stand(), m_w.fenster());
        const QDate d = m_w.stand().workingDate();
        // Adds the maximised flag to the existing window state rather than replacing it.
        m_multi->setWindowState(m_multi->windowState() | Qt::WindowMaximized);
        m_multi->vorbereiten(*kurven, m_w.anlagenName(), d.month(), d.year());
        m_multi->exec();
        m_w.tageslisteFokussieren();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! M_MultiGrafClick"));
    }
}

Auswahl::GraphicDialog grafikDialog(Auswahl& auswahl, const ParameterCatalogue& katalog, Prompt& prompt, QWidget* parent)
{
    auto* dialog = new TFo_Grafikeinstellungen(auswahl.graphic, parent, &prompt);
    // The dialog is created once here; each call of the returned function reuses it with the
    // catalogue's current display items.
    return [dialog, &katalog](const QString& group) { return dialog->ausfuehren(auswahl::displayItems(katalog), group); };
}

GrafikMenue* Grafik_anschliessen(Hauptfenster& w)
{
    Arbeitsstand& stand = w.stand();
    w.grafikDialogSetzen(grafikDialog(stand.auswahl(), stand.katalog(), stand.prompt(), w.fenster()));
    return new GrafikMenue(w);
}
