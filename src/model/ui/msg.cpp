/*
 * Shows a non-modal "Statusmeldung" window that stays on top and has only a title bar, whose label
 * the caller updates while a long operation runs. Each show reads the program settings from
 * TAROLOG.INI for font family, font size and window scale, and m_shown follows the show and hide
 * events.
 */
#include "model/ui/msg.h"
#include "model/inifile.h"
#include "model/settings.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

TFo_Msg::TFo_Msg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Fo_Msg"));
    setWindowTitle(QStringLiteral("Statusmeldung"));
    setModal(false);
    lb_Msg = new QLabel(this);
    lb_Msg->setObjectName(QStringLiteral("lb_Msg"));
    lb_Msg->setAlignment(Qt::AlignCenter);
    lb_Msg->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lb_Msg);
    // 320×90 is the 100 % size that showEvent scales from.
    m_baseSize = QSize(320, 90);
    resize(m_baseSize);
}

void TFo_Msg::setText(const QString& text)
{
    lb_Msg->setText(text);
    // The label must show the new text now, even while the caller keeps the event loop busy.
    lb_Msg->repaint();
}

void TFo_Msg::showEvent(QShowEvent* e)
{
    const IniFile& ini = settings::tarologIni();
    const ProgrammSettings p = TarologSettings::read(ini).programm;
    QFont f = QApplication::font();
    // "Arial" keeps the application's font family; any other name replaces it.
    if (p.schriftart != QLatin1String("Arial"))
        f.setFamily(p.schriftart);
    f.setPointSizeF(settings::schriftPunkte(f.pointSizeF(), p.schriftgroesse));
    setFont(f);
    // Scaling always starts from m_baseSize, so repeated shows do not compound: formprozent 150
    // gives 480×135. Zero, negative values and 100 give the base size.
    if (p.formprozent != 100 && p.formprozent > 0)
        resize(m_baseSize * (p.formprozent / 100.0));
    else
        resize(m_baseSize);
    m_shown = true;
    QDialog::showEvent(e);
}

void TFo_Msg::hideEvent(QHideEvent* e)
{
    m_shown = false;
    QDialog::hideEvent(e);
}
