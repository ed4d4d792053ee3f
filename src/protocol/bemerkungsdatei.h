#pragma once
// The remarks of a plant's month as the server keeps them: one RTF file per month, named so the
// server and every workstation find the same file, opened by a heading a new text starts with.
#include "model/rtf.h"

#include <QDate>
#include <QString>

namespace bemerkungen {

// "B_{mm}{yyyy}{plant}.VMR", e.g. B_032024@_ANL1.VMR.
QString monatsDatei(int month, int year, const QString& plant);
// "B_{yyyy}.VMR", the overview of a year.
QString jahresDatei(int year);
// A file counts as remarks file when its name contains "B_".
bool istBemerkungsdatei(const QString& name);

// The heading of a new text: "{title}" centred, blue, bold and underlined, then one empty
// regular paragraph.
rtf::Dokument ueberschrift(const QString& title);
// "Bemerkungen für {Monatsname} {yyyy}".
QString monatsTitel(const QDate& date);

} // namespace bemerkungen
