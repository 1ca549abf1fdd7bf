/*
 * Serves the simulator's line over TCP. Listen resolves the host, binds the first address that
 * works and records the bound address as the name. The caller then polls ListenFd and LineFd: it
 * calls Accept when a connection waits, Read when the client has data, and Trouble with the other
 * poll events. Only one client descriptor is held, so each accepted connection closes the previous
 * one, and HangUp, Read and Trouble set it back to -1 when it ends.
 */
#include "sim/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace pelmora::sim {

std::unique_ptr<TcpLine> TcpLine::Listen(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
        error = "cannot listen at " + host + ":" + service + ": " + gai_strerror(e);
        return nullptr;
    }
    std::unique_ptr<TcpLine> l(new TcpLine);
    std::string problem;
    // Each resolved address is tried in turn until one socket binds and listens; if none does, the
    // error of the last failed try is the one reported.
    for (addrinfo* a = found; a && l->listener_ < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        const int on = 1;
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 4) == 0) {
            l->listener_ = fd;
            break;
        }
        problem = std::strerror(errno);
        if (fd >= 0)
            close(fd);
    }
    freeaddrinfo(found);
    if (l->listener_ < 0) {
        error = "cannot listen at " + host + ":" + service + ": " + problem;
        return nullptr;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(l->listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    const int boundPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    // A colon in the host marks an IPv6 literal, which goes in brackets so the port can still be
    // told apart.
    const bool v6 = host.find(':') != std::string::npos;
    l->name_ = (v6 ? "[" + host + "]" : host) + ":" + std::to_string(boundPort);
    // The listener is non-blocking, so Accept returns false at once when no connection is pending.
    fcntl(l->listener_, F_SETFL, fcntl(l->listener_, F_GETFL) | O_NONBLOCK);
    return l;
}

TcpLine::~TcpLine() {
    HangUp();
    if (listener_ >= 0)
        close(listener_);
}

bool TcpLine::Accept() {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    // The old client is closed only after a new one is accepted, so a failed accept leaves it
    // connected.
    HangUp();
    const int on = 1;
    // Small frames go out at once rather than being held back to merge with later writes.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
    return true;
}

void TcpLine::Put(const Bytes& bytes) {
    if (client_ < 0)
        return;
    // MSG_NOSIGNAL stops a send to a client that already left from raising SIGPIPE.
    [[maybe_unused]] const ssize_t sent = send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

LineTransport::State TcpLine::Read(Bytes& into) {
    std::uint8_t buffer[4096];
    const ssize_t n = read(client_, buffer, sizeof buffer);
    // A read of 0 means the stream ended. EAGAIN and EINTR only mean there is nothing to read now,
    // so the line stays up.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        HangUp(); // the client closed the connection, or it broke
        return State::Down;
    }
    if (n > 0)
        into.insert(into.end(), buffer, buffer + n);
    return State::Up;
}

LineTransport::State TcpLine::Trouble(short events) {
    if (events & (POLLERR | POLLHUP)) {
        HangUp();
        return State::Down;
    }
    // POLLNVAL means the polled descriptor is not open, so the line ends as Failed instead of
    // waiting for a new client.
    if (events & POLLNVAL) {
        std::cerr << "pelmora-sim: the connection failed\n";
        return State::Failed;
    }
    return State::Up;
}

// Returns true only when there was a client to close.
bool TcpLine::HangUp() {
    if (client_ < 0)
        return false;
    close(client_);
    client_ = -1;
    return true;
}

} // namespace pelmora::sim
