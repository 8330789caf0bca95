#pragma once
// A test peer that plays the external renderer (its live-link port), its daemon and its query
// port on ephemeral loopback ports, records what arrives and can be told to answer wrongly.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_protocol.h"

namespace link_test {

inline int32_t get32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return static_cast<int32_t>(v);
}

inline void put32(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

inline bool read_all(int fd, void* buffer, size_t n) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

inline bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// A listening socket on 127.0.0.1 with a port the system chose.
struct LoopbackListener {
    int fd = -1;
    int port = 0;
    LoopbackListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
};

// One frame as it arrived: id, length field and every byte of the frame after the header.
struct Frame {
    int32_t id;
    int32_t length;
    std::string body;  // frame size - 8 bytes
    size_t frame_size() const { return body.size() + 8; }
};

// The external renderer: takes one connection, answers the hello and records every frame.
class RendererPeer {
public:
    struct Reply {
        std::string identifier = vorn_link_protocol::kPeerIdentifier;
        int32_t link_version = 1;
        uint32_t peer_version = 0;
        bool silent = false;
    };
    RendererPeer() {
        thread_ = std::thread([this] { serve(); });
    }
    explicit RendererPeer(Reply reply) : reply_(std::move(reply)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~RendererPeer() { finish(); }
    int port() const { return listener_.port; }
    // Waits for the client to close and returns everything that arrived.
    const std::vector<Frame>& finish() {
        if (thread_.joinable()) thread_.join();
        return frames_;
    }
    const std::string& hello() const { return hello_; }

private:
    void serve() {
        const int fd = ::accept(listener_.fd, nullptr, nullptr);
        if (fd < 0) return;
        char hello[64];
        if (read_all(fd, hello, 64)) {
            hello_.assign(hello, 64);
            if (!reply_.silent) {
                std::string answer;
                put32(answer, 34);
                put32(answer, 24);
                answer += reply_.identifier.substr(0, 16);
                put32(answer, reply_.link_version);
                put32(answer, static_cast<int32_t>(reply_.peer_version));
                answer.resize(64, '\0');
                write_all(fd, answer);
            }
            char header[8];
            while (read_all(fd, header, 8)) {
                Frame frame{get32(header), get32(header + 4), {}};
                const size_t rest = frame.length < 56 ? 56 : static_cast<size_t>(frame.length);
                frame.body.resize(rest);
                if (!read_all(fd, frame.body.data(), rest)) break;
                frames_.push_back(std::move(frame));
            }
        }
        ::close(fd);
    }
    LoopbackListener listener_;
    Reply reply_;
    std::string hello_;
    std::vector<Frame> frames_;
    std::thread thread_;
};

// Serves connections one after the other until stopped: the daemon and the query port.
class ServingPeer {
public:
    using Handler = std::function<void(int fd)>;
    explicit ServingPeer(Handler handler) : handler_(std::move(handler)) {
        thread_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener_.fd, nullptr, nullptr);
                if (fd < 0 || stop_) {
                    if (fd >= 0) ::close(fd);
                    return;
                }
                handler_(fd);
                ::close(fd);
            }
        });
    }
    ~ServingPeer() {
        stop_ = true;
        ::shutdown(listener_.fd, SHUT_RDWR);
        thread_.join();
    }
    int port() const { return listener_.port; }

private:
    LoopbackListener listener_;
    Handler handler_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The daemon: the marker exchange, then the instance list.
inline ServingPeer::Handler daemon_handler(std::string list) {
    return [list](int fd) {
        char marker[17];
        if (!read_all(fd, marker, 17) || std::memcmp(marker, vorn_link_protocol::kDaemonRequest, 17) != 0)
            return;
        write_all(fd, std::string(vorn_link_protocol::kDaemonAnswer, 20));
        char head[9];
        if (!read_all(fd, head, 9) || std::memcmp(head, vorn_link_protocol::kRequestMagic, 5) != 0) return;
        std::string request(static_cast<size_t>(get32(head + 5)), '\0');
        if (!read_all(fd, request.data(), request.size()) || request != "<get_vantor_instances/>") return;
        std::string answer = "HDR01";
        put32(answer, static_cast<int32_t>(list.size()));
        answer += list;
        write_all(fd, answer);
    };
}

// The query port: answers each counted request from the table; an answer may announce more
// bytes than it sends (then the connection closes).
struct QueryAnswer {
    std::string text;
    int32_t announced = -1;  // -1: the text's own size
};
inline ServingPeer::Handler query_handler(std::map<std::string, QueryAnswer> answers) {
    return [answers](int fd) {
        char count[4];
        while (read_all(fd, count, 4)) {
            std::string request(static_cast<size_t>(get32(count)), '\0');
            if (!read_all(fd, request.data(), request.size())) return;
            const auto found = answers.find(request);
            const QueryAnswer answer = found == answers.end() ? QueryAnswer{} : found->second;
            std::string out;
            put32(out, answer.announced >= 0 ? answer.announced : static_cast<int32_t>(answer.text.size()));
            out += answer.text;
            write_all(fd, out);
            if (answer.announced >= 0) return;
        }
    };
}

}  // namespace link_test
