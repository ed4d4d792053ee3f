/*
 * A non-modal window that mirrors the lines of the Meldungen singleton in a read-only text box. It
 * fills once from lines() when built, then follows lineAdded by appending and cleared by emptying.
 * Löschen and the destructor both call flush.
 */
#include "model/ui/fo_meldungen.h"
#include "model/meldungen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFo_Meldungen::TFo_Meldungen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fo_Meldungen"));
    setWindowTitle(QStringLiteral("Meldungen"));
    setModal(false);
    MemF = new QPlainTextEdit(this);
    MemF->setObjectName(QStringLiteral("MemF"));
    MemF->setReadOnly(true);
    // NoWrap keeps each message on a single visual line.
    MemF->setLineWrapMode(QPlainTextEdit::NoWrap);
    btLoeschen = new QPushButton(QStringLiteral("Löschen"), this);
    btZurueck = new QPushButton(QStringLiteral("Zurück"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btLoeschen);
    buttons->addWidget(btZurueck);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemF);
    layout->addLayout(buttons);
    resize(560, 360);

    auto& m = Meldungen::instance();
    connect(&m, &Meldungen::lineAdded, this, [this](const QString& line) { MemF->appendPlainText(line); });
    connect(&m, &Meldungen::cleared, this, [this] { MemF->clear(); });
    // The view is not emptied here; it is emptied only through the cleared connection.
    connect(btLoeschen, &QPushButton::clicked, this, [] { Meldungen::instance().flush(); });
    // Zurück only closes the window; the lines stay in Meldungen.
    connect(btZurueck, &QPushButton::clicked, this, &QDialog::close);
    rebuild();
}

TFo_Meldungen::~TFo_Meldungen()
{
    // The lines still in the window belong into the log file.
    Meldungen::instance().flush();
}

void TFo_Meldungen::rebuild()
{
    // The initial fill joins the lines with newlines, one message per line, as appendPlainText
    // adds them later.
    MemF->setPlainText(Meldungen::instance().lines().join(QLatin1Char('\n')));
}
