/*
 * Reaches the raw socket behind an HTTP connection by scanning this process's open descriptors for
 * one whose local and peer ports match. The descriptor found can then be shut down, or polled to
 * see whether the client hung up.
 */
#include "gatesim/connection.h"

#include <filesystem>
#include <string>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

} // namespace

int findConnectionSocket(int localPort, int peerPort)
{
    std::error_code error;
    // Names under /proc/self/fd that are not numbers are skipped, and a directory that cannot be
    // read gives no entries, so the result is -1.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
            portOf(local) == localPort && portOf(peer) == peerPort)
            return fd;
    }
    return -1;
}

void dropConnection(int socket)
{
    if (socket >= 0)
        shutdown(socket, SHUT_RDWR);
}

bool peerClosed(int socket)
{
    if (socket < 0)
        return false;
    pollfd watch{socket, POLLRDHUP, 0};
    // A zero timeout makes the check immediate; a read hangup, a hangup or an error all count as
    // closed.
    return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
}
