/*
 * Builds the "Information" dialog: a title, a version and description text, and an Ok button that
 * accepts it. closeAfter lets the caller have it close itself after a delay, for use as a start
 * screen.
 */
#include "logbook/ui/about.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Information"));
    auto* title = new QLabel(QStringLiteral("<h2>TAROLOG</h2><p>Betriebstagebuch für Kläranlagen</p>"), this);
    auto* text = new QLabel(QStringLiteral("Version 4.10<br><br>"
                                           "Arbeitsplatz des Betriebstagebuchs mit dem Datenserver VAZADUVIZOZID.<br>"
                                           "Die Daten der Anlagen hält der Server; dieser Arbeitsplatz zeigt,<br>"
                                           "erfasst und wertet sie aus."),
                            this);
    text->setTextFormat(Qt::RichText);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    // Ok ends the dialog as accepted.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* l = new QVBoxLayout(this);
    l->addWidget(title);
    l->addWidget(text);
    l->addWidget(ok, 0, Qt::AlignRight);
}

void TAboutBox::closeAfter(int ms)
{
    // The timer is tied to the dialog, so it does not fire if the dialog is destroyed first. If
    // the user has already closed it, the isVisible check makes the timeout do nothing.
    QTimer::singleShot(ms, this, [this] {
        if (isVisible())
            close();
    });
}
