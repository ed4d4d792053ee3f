#include "server/serverlog.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <memory>

namespace server::log {

namespace {
std::unique_ptr<QFile> g_file;
bool g_quiet = false;
} // namespace

void openFile(const QString& path)
{
    auto f = std::make_unique<QFile>(path);
    if (f->open(QIODevice::Append | QIODevice::Text))
        g_file = std::move(f);
}

void closeFile() { g_file.reset(); }

void setQuiet(bool quiet) { g_quiet = quiet; }

void line(const QString& text)
{
    const QByteArray l =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text + QLatin1Char('\n'))
            .toUtf8();
    if (!g_quiet) {
        std::fwrite(l.constData(), 1, static_cast<size_t>(l.size()), stderr);
        std::fflush(stderr);
    }
    if (g_file) {
        g_file->write(l);
        g_file->flush();
    }
}

} // namespace server::log
