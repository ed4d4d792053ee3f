/*
 * Shows the program directory's NEWS.VMR as read-only plain text, decoded from CP-1252. The file
 * is read afresh each time the dialog is shown, so edits to it appear at the next opening.
 */
#include "logbook/ui/news.h"
#include "model/cp1252.h"
#include "model/workdir.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFo_Neues::TFo_Neues(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("  Was ist neu ?"));
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Memo);
    l->addWidget(ok, 0, Qt::AlignRight);
    resize(640, 480);
}

void TFo_Neues::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A missing file leaves the window empty without a message.
    Memo->clear();
    QFile f(WorkDir::file(QStringLiteral("NEWS.VMR")));
    if (f.open(QIODevice::ReadOnly))
        Memo->setPlainText(cp1252::decode(f.readAll()));
}
