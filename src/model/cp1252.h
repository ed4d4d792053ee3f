#pragma once
// Every file on disk and every text on the wire is Windows-1252; inside the program text is QString.
#include <QByteArray>
#include <QString>

namespace cp1252 {

QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype len);
// Characters Windows-1252 cannot hold become '?'.
QByteArray encode(const QString& text);
char encodeChar(QChar c);
QChar decodeChar(unsigned char b);

} // namespace cp1252
