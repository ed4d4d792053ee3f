/*
 * Sends one datagram of state text to the Unix socket named by $NOTIFY_SOCKET, using a fresh
 * socket for each call. Without that variable it reports success and sends nothing.
 */
#include "server/servicenotify.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace server {

bool notifyServiceManager(const QByteArray& state)
{
    const QByteArray path = qgetenv("NOTIFY_SOCKET");
    if (path.isEmpty())
        return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than sun_path and start with '/' (a file) or '@' (an abstract
    // name). An empty or relative value gives false.
    if (path.size() >= qsizetype(sizeof addr.sun_path) || (path[0] != '/' && path[0] != '@'))
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (path[0] == '@')
        addr.sun_path[0] = '\0'; // an abstract socket
    // The length counts only the path's bytes and no terminating NUL, because an abstract name is
    // defined by its length.
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t n = ::sendto(fd, state.constData(), size_t(state.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&addr), len);
    ::close(fd);
    return n == state.size();
}

} // namespace server
