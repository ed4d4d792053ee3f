#pragma once
// The server's log: every line to stderr and, once a data directory is known, to its log file.
#include <QString>

namespace server::log {

void openFile(const QString& path);
void closeFile();
// Every line is written through escaped(): control characters and "\\" become \xNN.
void line(const QString& text);
QString escaped(const QString& text);
// Admin commands print their own results; their log lines go to the file only.
void setQuiet(bool quiet);

} // namespace server::log
