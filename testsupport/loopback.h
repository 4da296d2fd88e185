// A TCP socket listening on a port of the loopback address that the system
// picks, for the stand-in servers tests start.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qvtest {

struct LoopbackListener {
    int fd = -1;  // -1 when the socket could not be made
    uint16_t port = 0;
};

inline LoopbackListener ListenOnLoopback(int backlog)
{
    LoopbackListener l;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return l;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return l;
    }
    l.fd = fd;
    l.port = ntohs(a.sin_port);
    return l;
}

// The next connection on a listening socket (close-on-exec), or -1. A
// signal that interrupts the wait (a fuzzer's timer) does not end it.
inline int AcceptOne(int listen)
{
    int fd = -1;
    do
        fd = ::accept4(listen, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace qvtest
