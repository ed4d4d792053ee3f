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
    if (f->open(QIODevice::Append | QIODevice::Text)) {
        // Also a log an earlier version left readable for everybody: it names users and addresses.
        f->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        g_file = std::move(f);
    }
}

void closeFile() { g_file.reset(); }

void setQuiet(bool quiet) { g_quiet = quiet; }

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Names and file names come from the network: a newline in one must not start a line of
        // its own that reads like the server's, and a backslash must not pass for an escape.
        if (u < 0x20 || u == 0x7f || u == u'\\' || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void line(const QString& text)
{
    const QByteArray l =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + escaped(text) + QLatin1Char('\n'))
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
