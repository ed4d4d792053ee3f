/*
 * Applies the stored appearance, font, window scale and colours of panels and text, to the main
 * window, and serves the "Darstellung" menu items for colours, scroll bars and the graphic
 * background. Colours are stored as integers; gespeicherteFarbe yields an invalid colour for a
 * negative value, and faerben and schriftFarbe ignore invalid colours, so an unset entry leaves
 * the widget untouched. ErscheinungMenue writes each chosen colour back to the settings file,
 * reports it through farbeGeaendert and tracks the highlight colour and the white background flag.
 * fensterSkalieren scales fonts and fixed size limits of the widgets belonging to one window.
 */
#include "logbook/ui/erscheinungui.h"

#include "logbook/ui/U1.h"
#include "model/inifile.h"
#include "model/meldungen.h"
#include "model/settings.h"

#include <QAction>
#include <QColorDialog>
#include <QLabel>
#include <QScrollArea>

namespace {

void faerben(QWidget* w, const QColor& c, QPalette::ColorRole role = QPalette::Window)
{
    if (!w || !c.isValid())
        return;
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
    // A plain child widget paints its Window colour only with autoFillBackground on; other roles
    // need no fill.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

void schriftFarbe(QWidget* w, const QColor& c)
{
    if (!w || !c.isValid())
        return;
    QPalette p = w->palette();
    // The disabled group keeps its greyed text, or disabled buttons would look clickable.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, c);
    w->setPalette(p);
}

// A font has either a point size or a pixel size; the unset one is -1. Points stay fractional (9
// pt at 1.25 gives 11.25); pixels are rounded and kept at least 1 (11 px at 1.25 gives
// qRound(13.75) = 14).
QFont skaliert(QFont f, double faktor)
{
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * faktor);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, qRound(f.pixelSize() * faktor)));
    return f;
}

int skaliert(int pixel, double faktor)
{
    // Never below 1: a 1 px limit at 0.4 would round to 0, which would lift the limit.
    return std::max(1, qRound(pixel * faktor));
}

} // namespace

void fensterSkalieren(QWidget& w, double faktor)
{
    // A factor of zero, negative, NaN (the negated comparison catches it) or exactly 1 changes
    // nothing.
    if (!(faktor > 0.0) || faktor == 1.0)
        return;
    // Controls with a font of their own do not follow the window's; each is scaled by itself.
    // Dialogs owned by the window are windows of their own and keep their size.
    QList<QWidget*> teile = w.findChildren<QWidget*>();
    teile.removeIf([&w](const QWidget* c) { return c->window() != &w; });
    // Own fonts are scaled from their current values before the window's font changes and set
    // after it, so the window's new font cannot feed into them.
    QList<QPair<QWidget*, QFont>> eigene;
    for (QWidget* c : teile)
        if (c->testAttribute(Qt::WA_SetFont))
            eigene.append({c, skaliert(c->font(), faktor)});
    w.setFont(skaliert(w.font(), faktor));
    for (const auto& [c, f] : eigene)
        c->setFont(f);
    for (QWidget* c : teile) {
        // Qt's own parts size themselves from their fonts.
        if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QSize min = c->minimumSize();
        // Unset limits stay unset: a minimum of 0 remains 0 and QWIDGETSIZE_MAX remains unlimited.
        // A minimum width of 80 at 1.5 becomes 120 while a zero height stays 0.
        if (min.width() > 0 || min.height() > 0)
            c->setMinimumSize(min.width() > 0 ? skaliert(min.width(), faktor) : 0,
                              min.height() > 0 ? skaliert(min.height(), faktor) : 0);
        const QSize max = c->maximumSize();
        if (max.width() < QWIDGETSIZE_MAX || max.height() < QWIDGETSIZE_MAX)
            c->setMaximumSize(max.width() < QWIDGETSIZE_MAX ? skaliert(max.width(), faktor) : QWIDGETSIZE_MAX,
                              max.height() < QWIDGETSIZE_MAX ? skaliert(max.height(), faktor) : QWIDGETSIZE_MAX);
    }
}

QColor gespeicherteFarbe(int tcolor)
{
    if (tcolor < 0)
        return {};
    return colorFromRef(quint32(tcolor));
}

void Erscheinung_anwenden(TForm1Layout& w, const Erscheinung& e, int screenWidth)
{
    try {
        QFont f = w.font();
        // The family is replaced only for a stored name other than "Arial"; the point size is
        // always recomputed by settings::schriftPunkte from the current size and the stored one.
        if (e.schriftart != QLatin1String("Arial"))
            f.setFamily(e.schriftart);
        f.setPointSizeF(settings::schriftPunkte(f.pointSizeF(), e.schriftgroesse));
        w.setFont(f);
        // Scaling runs only for a positive percentage other than 100, then the window is resized
        // relative to the screen width.
        if (e.formprozent != 100 && e.formprozent > 0) {
            fensterSkalieren(w, e.formprozent / 100.0);
            w.resize(skalierteGroesse(w.size(), e.formprozent, screenWidth));
        }
        faerben(&w, gespeicherteFarbe(e.farbe));
        faerben(w.Panel4, gespeicherteFarbe(e.farbeP4));
        faerben(w.Panel3, gespeicherteFarbe(e.farbeP3));
        faerben(w.Panel2, gespeicherteFarbe(e.farbeKal));
        faerben(w.Panel5, gespeicherteFarbe(e.farbeP5));
        faerben(w.lb_kwerk, gespeicherteFarbe(e.farbeLabel));
        schriftFarbe(&w, gespeicherteFarbe(e.farbeSchrift));
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Init_Vars_3"));
    }
}

ErscheinungMenue::ErscheinungMenue(TForm1Layout& w, IniFile& tarolog, Prompt& prompt, QObject* parent)
    : QObject(parent), m_w(w), m_ini(tarolog), m_prompt(prompt)
{
    // The default colour dialog; a cancel still returns the colour shown last, with accepted
    // false.
    farbDialog = [this](const QColor& initial, const QString& title) {
        QColorDialog dlg(initial, &m_w);
        dlg.setWindowTitle(title);
        const bool ok = dlg.exec() == QDialog::Accepted;
        // A cancelled dialog still reports the colour it showed last.
        return Farbwahl{ok ? dlg.selectedColor() : dlg.currentColor(), ok};
    };
    m_highlight = gespeicherteFarbe(tarolog.readInteger(QStringLiteral("Hauptform"), QStringLiteral("FarbeP5"), 0x00FFFF));
}

void ErscheinungMenue::anschliessen()
{
    const QString da = QStringLiteral("Einstellungen/Darstellung");
    m_w.connectItem(da + QStringLiteral("/Laufleisten"), [this] { Laufleisten1Click(); });
    m_w.connectItem(da + QStringLiteral("/Grafikhintergrund weiß"), [this] { GrafikWeissClick(); });
    // The names must match the table in farbe(), which returns without action for an unknown name;
    // each lambda captures its own copy of the name.
    for (const char* c : {"Formular", "Obere Leiste", "Mittlere Leiste", "Hauptfenster", "Klärwerk", "Schrift",
                          "Liste Block1", "Liste Block2"}) {
        const QString item = QString::fromUtf8(c);
        m_w.connectItem(da + QStringLiteral("/Farbe/") + item, [this, item] { farbe(item); });
    }
}

// Trace for "Obere Leiste": section Hauptform, key FarbeP4, area Panel4, start colour Panel4's
// Window colour; the choice paints Panel4, is written to [Hauptform] FarbeP4 and passed to
// farbeGeaendert.
void ErscheinungMenue::farbe(const QString& item)
{
    try {
        struct Ziel {
            const char* item;
            const char* section;
            const char* key;
        };
        static const Ziel ziele[] = {
            {"Formular", "Hauptform", "Farbe"},          {"Obere Leiste", "Hauptform", "FarbeP4"},
            {"Mittlere Leiste", "Hauptform", "FarbeP3"}, {"Hauptfenster", "Hauptform", "FarbeP5"},
            {"Klärwerk", "Hauptform", "FarbeLabel"},     {"Schrift", "Hauptform", "FarbeSchrift"},
            {"Liste Block1", "Farben", "Block1"},        {"Liste Block2", "Farben", "Block2"},
        };
        const Ziel* z = nullptr;
        for (const Ziel& c : ziele)
            if (item == QString::fromUtf8(c.item))
                z = &c;
        if (!z || !farbDialog)
            return;
        QWidget* area = nullptr;
        const QString key = QString::fromLatin1(z->key);
        if (key == QLatin1String("Farbe"))
            area = &m_w;
        else if (key == QLatin1String("FarbeP4"))
            area = m_w.Panel4;
        else if (key == QLatin1String("FarbeP3"))
            area = m_w.Panel3;
        else if (key == QLatin1String("FarbeP5"))
            area = m_w.Panel5;
        else if (key == QLatin1String("FarbeLabel"))
            area = m_w.lb_kwerk;
        QColor initial;
        // Block colours come from the list painter, the text colour from the window's palette,
        // every other one from its area's Window colour.
        if (key == QLatin1String("Block1"))
            initial = m_w.MessnamPainter->block1;
        else if (key == QLatin1String("Block2"))
            initial = m_w.MessnamPainter->block2;
        else if (key == QLatin1String("FarbeSchrift"))
            initial = m_w.palette().color(QPalette::WindowText);
        else
            initial = area->palette().color(QPalette::Window);

        const Farbwahl wahl = farbDialog(initial, item);
        const bool block = QString::fromLatin1(z->section) == QLatin1String("Farben");
        // Block colours change only on acceptance; the other items also apply the colour shown
        // last when the dialog is cancelled.
        if (block && !wahl.accepted)
            return;
        if (!wahl.color.isValid())
            return;
        // Rebuilt from red, green and blue so that neither the painted nor the stored colour
        // carries the dialog's alpha.
        const QColor rgb(wahl.color.red(), wahl.color.green(), wahl.color.blue());
        if (key == QLatin1String("Block1"))
            m_w.MessnamPainter->block1 = rgb;
        else if (key == QLatin1String("Block2"))
            m_w.MessnamPainter->block2 = rgb;
        else if (key == QLatin1String("FarbeSchrift"))
            schriftFarbe(&m_w, rgb);
        else
            faerben(area, rgb);
        // Keeps the highlight in step with the stored FarbeP5.
        if (key == QLatin1String("FarbeP5"))
            m_highlight = rgb;
        m_ini.writeInteger(QString::fromLatin1(z->section), key, int(colorRefFrom(rgb)));
        if (farbeGeaendert)
            farbeGeaendert(QString::fromLatin1(z->section), key, int(colorRefFrom(rgb)));
        m_w.update();
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Farbe1Click"));
    }
}

void ErscheinungMenue::Laufleisten1Click()
{
    try {
        QAction* a = m_w.action(QStringLiteral("Einstellungen/Darstellung/Laufleisten"));
        // The window scrolls through a scroll area put around its work area on first use.
        auto* area = qobject_cast<QScrollArea*>(m_w.centralWidget());
        // On first use the central widget is wrapped in a scroll area with both bars off, so this
        // first click turns them on.
        if (!area) {
            QWidget* inner = m_w.takeCentralWidget();
            area = new QScrollArea(&m_w);
            area->setObjectName(QStringLiteral("Laufleisten"));
            area->setWidgetResizable(true);
            area->setFrameShape(QFrame::NoFrame);
            area->setFocusPolicy(Qt::NoFocus);
            if (inner)
                area->setWidget(inner);
            m_w.setCentralWidget(area);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        // Bars currently off means this click turns them on; both bars always share one policy.
        const bool on = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        const Qt::ScrollBarPolicy p = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        area->setHorizontalScrollBarPolicy(p);
        area->setVerticalScrollBarPolicy(p);
        if (a)
            a->setChecked(on);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! Laufleisten1Click"));
    }
}

void ErscheinungMenue::GrafikWeissClick()
{
    m_weiss = !m_weiss;
    // The item's check mark follows the flag; grafikWeissGeaendert then lets existing report
    // windows switch their background.
    if (QAction* a = m_w.action(QStringLiteral("Einstellungen/Darstellung/Grafikhintergrund weiß")))
        a->setChecked(m_weiss);
    if (grafikWeissGeaendert)
        grafikWeissGeaendert(m_weiss);
}
