#include "vorn_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "link_runtime.h"
#include "link_settings.h"

namespace {

// The host text is copied into a buffer of this size before it is resolved.
constexpr size_t kHostBuffer = 272;
constexpr int kReadWaitMs = 4000;

// Waits up to timeout_ms for the events on one descriptor (poll: any descriptor number works).
// The events that came (0 when the time ran out, POLLNVAL for an error of poll itself).
short wait_for(int descriptor, short events, int timeout_ms) {
    if (descriptor < 0) return POLLNVAL;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready > 0) return entry.revents;
        if (ready == 0) return 0;
        if (errno != EINTR) return POLLNVAL;
    }
}

bool set_blocking(int descriptor, bool blocking) {
    const int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags < 0) return false;
    return fcntl(descriptor, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

bool retry_error(int code) {
    return code == EINTR || code == EAGAIN || code == EWOULDBLOCK;
}

bool on_loopback(const sockaddr_in& peer) {
    return (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}

}  // namespace

vornSocket::vornSocket() : lock_(vorn_lock_new()) {}

vornSocket::~vornSocket() {
    vorn_lock_delete(lock_);
}

vornSocket& vornSocket::operator=(const vornSocket& other) {
    connected_ = other.connected_;
    port_ = other.port_;
    listening_ = other.listening_;
    address_length_ = other.address_length_;
    address_ = other.address_;
    lock_ = other.lock_;
    loopback_only_ = other.loopback_only_;
    return *this;
}

bool vornSocket::getraddr(sockaddr_in* address, const char* host, int port, int* chosen) const {
    if (!host) return false;
    const size_t length = std::strcspn(host, ":[");
    if (length >= kHostBuffer) return false;  // a longer host does not fit the copy
    char copy[kHostBuffer];
    std::memcpy(copy, host, length);
    copy[length] = '\0';
    const char* name = copy;
    while (*name == ' ' || *name == '\t') ++name;

    in_addr resolved{};
    if (inet_pton(AF_INET, name, &resolved) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
        resolved = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    if (resolved.s_addr == 0 || resolved.s_addr == 0xFFFFFFFFu) return false;

    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_addr = resolved;
    if (host[length] == ':' || host[length] == '[') {
        const char* digits = host + length + 1;
        if (std::isdigit(static_cast<unsigned char>(*digits))) {
            int value = 0;
            // Past 65535 it is no port: the digits stop counting there (and fail the range).
            while (std::isdigit(static_cast<unsigned char>(*digits)) && value <= 65535)
                value = value * 10 + (*digits++ - '0');
            port = value;
        }
    }
    if (chosen) *chosen = port;
    address->sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

bool vornSocket::bind_to(const char* host, int port, int quiet, int timeout_ms) {
    port_ = port;
    connected_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connected_ < 0) {
        const int code = errno;
        connected_ = -1;
        if (quiet) return false;
        if (code == EMFILE || code == ENOMEM || code == ENOBUFS)
            vorn_report_warning("Cannot create socket due to lack of resources\n");
        else if (code == ENFILE)
            vorn_report_warning("Cannot create socket since the system table is full\n");
        else
            vorn_report_warning("Cannot create socket?\n");
        return false;
    }
    sockaddr_in target{};
    int target_port = 0;
    if (!getraddr(&target, host, port, &target_port)) {
        if (!quiet) vorn_report_warning("Cannot resolve \"%s\"\n", host ? host : "");
        close_socket(connected_);
        return false;
    }
    if (!vorn_link_detail::is_port(target_port)) {
        if (!quiet) vorn_report_warning("Cannot connect to \"%s\": %d is not a port\n", host, target_port);
        close_socket(connected_);
        return false;
    }
    // Every connection attempt is bounded by the link's time-out, or the caller's when shorter.
    const int limit =
        timeout_ms > 0 ? std::min(timeout_ms, vorn_link_detail::wait_ms()) : vorn_link_detail::wait_ms();
    if (!set_blocking(connected_, false)) vorn_report_warning("Failed making the socket non blocking\n");

    bool pending = false;
    if (::connect(connected_, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        const int code = errno;
        if (code == EINPROGRESS || code == EAGAIN || code == EWOULDBLOCK) {
            pending = true;
        } else {
            if (!quiet) vorn_report_warning("Cannot connect to \"%s:%d\" [%d]\n", host, target_port, code);
            close_socket(connected_);
            return false;
        }
    }
    if (pending && wait_for(connected_, POLLOUT, limit) == 0) {
        if (!quiet) vorn_report_warning("Cannot connect to \"%s:%d\"\n", host, target_port);
        close_socket(connected_);
        return false;
    }
    int pending_error = 0;
    socklen_t error_length = sizeof pending_error;
    if (::getsockopt(connected_, SOL_SOCKET, SO_ERROR, &pending_error, &error_length) != 0 ||
        pending_error != 0) {
        close_socket(connected_);
        // Without a time-out of the caller's the attempt stands for a plain connect: its refusal
        // is reported with the error code, as the connect itself would have.
        if (!quiet && timeout_ms <= 0 && pending_error != 0)
            vorn_report_warning("Cannot connect to \"%s:%d\" [%d]\n", host, target_port, pending_error);
        else if (!quiet)
            vorn_report_warning("Failed connecting to socket on \"%s:%d\"\n", host, target_port);
        return false;
    }
    set_blocking(connected_, true);
    return true;
}

bool vornSocket::connect_to(const char* host, int port) {
    return bind_to(host, port, 1, 500);
}

bool vornSocket::listen_to(int port, bool verbose) {
    return listen_to("127.0.0.1", port, verbose);
}

bool vornSocket::listen_to(const char* address, int port, bool verbose) {
    port_ = port;
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening_ < 0) {
        listening_ = -1;
        vorn_report_warning("Could not create socket\n");
        return false;
    }
    if (verbose) {
        const int on = 1;
        if (::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
            vorn_report_warning("Could not set options on socket\n");
    }
    sockaddr_in local{};
    if (port < 0 || port > 65535) {
        if (verbose) vorn_report_warning("Cannot get port %d\n", port);
        close_socket(listening_);
        return false;
    }
    if (!getraddr(&local, address, port, nullptr)) {
        if (verbose) vorn_report_warning("Cannot get port %d\n", port);
        close_socket(listening_);
        return false;
    }
    loopback_only_ = on_loopback(local);
    if (::bind(listening_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = errno;
        if (verbose) {
            if (code == EINVAL || code == EADDRINUSE)
                vorn_report_warning("Port %d is not free\n", port);
            else if (code == EBADF)
                vorn_report_warning("Port %d is a bad descriptor\n", port);
            else if (code == EACCES)
                vorn_report_warning("Port %d cannot be accessed\n", port);
            else {
                vorn_report_warning("Cannot get port %d\n", port);
                std::fprintf(stderr, "Since: %s\n", std::strerror(code));
            }
        }
        close_socket(listening_);
        return false;
    }
    if (::listen(listening_, 3) != 0) {
        close_socket(listening_);
        return false;
    }
    if (port == 0) {
        // An ephemeral port: remember the one the system gave.
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (::getsockname(listening_, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            port_ = ntohs(bound.sin_port);
    }
    return true;
}

bool vornSocket::accept_connection(bool keep_listening, int timeout_ms) {
    if (listening_ < 0) return false;
    if (timeout_ms > 0) {
        const short ready = wait_for(listening_, POLLIN, timeout_ms);
        if (ready == 0) {
            if (!keep_listening) close_socket(listening_);
            return false;
        }
        if (!(ready & POLLIN) || (ready & (POLLERR | POLLNVAL))) {
            if (!keep_listening) close_socket(listening_);
            vorn_report_warning("Failed getting incoming connection\n");
            return false;
        }
    }
    for (;;) {
        socklen_t length = sizeof address_;
        const int accepted =
            ::accept4(listening_, reinterpret_cast<sockaddr*>(&address_), &length, SOCK_CLOEXEC);
        const int code = errno;
        address_length_ = length;
        if (!keep_listening) close_socket(listening_);
        if (accepted < 0) {
            vorn_report_warning("Accept failed: %s\n", std::strerror(code));
            if (code == EAGAIN && listening_ >= 0) {
                vorn_report_warning("Retrying\n");
                continue;
            }
            return false;
        }
        if (loopback_only_ && !on_loopback(address_)) {
            // The link's reach is the local machine.
            char peer[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &address_.sin_addr, peer, sizeof peer);
            vorn_report_warning("Refused a connection from %s, which is not on this machine\n", peer);
            ::close(accepted);
            return false;
        }
        connected_ = accepted;
        vorn_report_note("Connected\n");
        return true;
    }
}

namespace {

// Reads exactly count bytes. The first byte may take the link's time-out; after the first chunk a
// peer silent for four seconds (or the time-out, when shorter) ends the read; with `debug` each
// receive is reported and every chunk may take the link's time-out.
int read_exactly(int descriptor, void* buffer, int count, bool debug) {
    auto* bytes = static_cast<char*>(buffer);
    const int limit = vorn_link_detail::wait_ms();
    int total = 0;
    while (total < count) {
        const short ready =
            wait_for(descriptor, POLLIN, total == 0 || debug ? limit : std::min(kReadWaitMs, limit));
        if (ready == 0) {
            if (total == 0) vorn_report_warning("The peer sent nothing for %d ms\n", limit);
            return -1;
        }
        if (ready & POLLNVAL) return -1;
        const int wanted = count - total;
        const ssize_t got = ::recv(descriptor, bytes + total, static_cast<size_t>(wanted), 0);
        if (debug) vorn_report_debug("Got %d bytes of %d\n", static_cast<int>(got), wanted);
        if (got < 0) {
            const int code = errno;
            if (retry_error(code)) continue;
            if (code == EPIPE || code == ECONNRESET) return -1;
            vorn_report_warning("Error reading data from socket (%d)\n", code);
            return -1;
        }
        if (got == 0) return total > 0 ? total : -1;
        total += static_cast<int>(got);
    }
    return count;
}

}  // namespace

int vornSocket::read_n(void* buffer, int count) const {
    return read_exactly(connected_, buffer, count, false);
}

int vornSocket::read_n_debug(void* buffer, int count) const {
    return read_exactly(connected_, buffer, count, true);
}

int vornSocket::write_n(const unsigned char* buffer, int count) const {
    int sent = 0;
    const int limit = vorn_link_detail::wait_ms();
    while (sent < count) {
        // A peer that takes no data for the link's time-out ends the write.
        const short ready = wait_for(connected_, POLLOUT, limit);
        if (ready == 0) {
            vorn_report_warning(
                "Failed writing to socket: the peer took nothing for %d ms (wrote %d of %d bytes)\n", limit,
                sent, count);
            return -1;
        }
        if (ready & POLLNVAL) {
            vorn_report_warning("Failed writing to socket: bad file descriptor\n");
            return -1;
        }
        // MSG_NOSIGNAL: a peer that went away is an error code, never a SIGPIPE; MSG_DONTWAIT: a
        // send takes what fits and the wait above bounds the rest.
        const ssize_t put =
            ::send(connected_, buffer + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put >= 0) {
            sent += static_cast<int>(put);
            continue;
        }
        const int code = errno;
        if (retry_error(code)) continue;
        switch (code) {
            case EPIPE:
                vorn_report_warning("Failed writing to socket: remote end is down\n");
                return -2;
            case EBADF:
                vorn_report_warning("Failed writing to socket: bad file descriptor\n");
                break;
            case EFAULT:
                vorn_report_warning("Failed writing to socket: bad address %p (%d of %d bytes)\n",
                                    static_cast<const void*>(buffer), sent, count);
                break;
            case EINVAL:
                vorn_report_warning("Failed writing to socket: unsuitable for writing\n");
                break;
            case ECONNRESET:
                vorn_report_warning("Remote connection is lost (reset)? (wrote %d of %d bytes)\n", sent,
                                    count);
                break;
            default:
                vorn_report_warning("Error writing data to socket (errno = %d)\n", code);
                break;
        }
        return -1;
    }
    return count;
}

bool vornSocket::has_data(int timeout_ms) const {
    return has_data(connected_, timeout_ms);
}

bool vornSocket::has_data(int descriptor, int timeout_ms) const {
    const short ready = wait_for(descriptor, POLLIN, timeout_ms > 0 ? timeout_ms : 0);
    return ready != 0 && !(ready & POLLNVAL);
}

void vornSocket::lock() {
    vorn_lock_enter(lock_);
}

void vornSocket::unlock() {
    vorn_lock_leave(lock_);
}

void vornSocket::close(bool keep_listening) {
    if (connected_ >= 0) close_socket(connected_);
    if (!keep_listening && listening_ >= 0) {
        ::shutdown(listening_, SHUT_RD);
        close_socket(listening_);
    }
}

void vornSocket::close_socket(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}
