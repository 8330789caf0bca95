#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link_test_support.h"
#include "vorn_socket.h"

using link_test::Runtime;

namespace {

using Socket = Runtime;

// A plain listener of the test on an ephemeral loopback port.
struct Listener {
    int descriptor = -1;
    int port = 0;
    Listener() {
        descriptor = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(descriptor, 4);
        socklen_t length = sizeof address;
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(descriptor); }
    int accept_one() const { return ::accept(descriptor, nullptr, nullptr); }
};

// A loopback port nothing listens on.
int closed_port() {
    Listener listener;
    return listener.port;  // closed when the listener goes
}

TEST_F(Socket, HostTextPortOverridesTheArgument) {
    Listener listener;
    vornSocket client;
    const std::string host = "127.0.0.1:" + std::to_string(listener.port);
    ASSERT_TRUE(client.bind_to(host.c_str(), 3000, 0, 1000));
    const int peer = listener.accept_one();
    EXPECT_GE(peer, 0);
    ::close(peer);
    client.close(false);

    vornSocket named;
    EXPECT_TRUE(named.bind_to("localhost", listener.port, 0, 0)) << "a host name resolves";
    ::close(listener.accept_one());
    named.close(false);

    vornSocket bracket;
    const std::string bracketed = " localhost[" + std::to_string(listener.port);
    EXPECT_TRUE(bracket.connect_to(bracketed.c_str(), 1));
    ::close(listener.accept_one());
    bracket.close(false);
    EXPECT_EQ(reporter.size(), 0u);
}

TEST_F(Socket, FailedConnectionsReportUnlessQuiet) {
    const int port = closed_port();
    vornSocket client;
    EXPECT_FALSE(client.bind_to("127.0.0.1", port, 1, 0));
    EXPECT_EQ(reporter.size(), 0u) << "quiet";
    EXPECT_FALSE(client.bind_to("127.0.0.1", port, 0, 0));
    ASSERT_EQ(reporter.size(), 1u);
    const std::string expected = "Warning: Cannot connect to \"127.0.0.1:" + std::to_string(port) + "\" [" +
                                 std::to_string(ECONNREFUSED) + "]\n";
    EXPECT_EQ(reporter.entries()[0].text, expected);
    reporter.clear();
    EXPECT_FALSE(client.bind_to("127.0.0.1", port, 0, 500));
    EXPECT_TRUE(reporter.has('w', "Warning: Failed connecting to socket on \"127.0.0.1:" +
                                      std::to_string(port) + "\"\n") ||
                reporter.has('w', "Warning: Cannot connect to \"127.0.0.1:" + std::to_string(port) + "\" [" +
                                      std::to_string(ECONNREFUSED) + "]\n"));

    reporter.clear();
    const std::string longHost(300, 'h');
    EXPECT_FALSE(client.bind_to(longHost.c_str(), 80, 0, 0));
    EXPECT_TRUE(reporter.has('w', "Warning: Cannot resolve \"" + longHost + "\"\n"));
    EXPECT_FALSE(client.bind_to("0.0.0.0", 80, 0, 0));
    EXPECT_FALSE(client.bind_to("255.255.255.255", 80, 0, 0));
}

TEST_F(Socket, ReadsExactCountsOrWhatCameBeforeTheClose) {
    Listener listener;
    vornSocket client;
    ASSERT_TRUE(client.bind_to("127.0.0.1", listener.port, 0, 1000));
    const int peer = listener.accept_one();
    char buffer[64];
    ASSERT_EQ(::send(peer, "0123456789", 10, 0), 10);
    ::shutdown(peer, SHUT_WR);
    EXPECT_EQ(client.read_n(buffer, 64), 10);
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
    EXPECT_EQ(client.read_n(buffer, 1), -1) << "nothing more: the peer closed";
    ::close(peer);
    client.close(false);

    vornSocket silent;
    ASSERT_TRUE(silent.bind_to("127.0.0.1", listener.port, 0, 1000));
    const int quiet_peer = listener.accept_one();
    ASSERT_EQ(::send(quiet_peer, "0123456789", 10, 0), 10);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.read_n(buffer, 64), -1);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 3.9) << "a silent peer is given four seconds";
    ::close(quiet_peer);
    silent.close(false);
}

TEST_F(Socket, WritesToAPeerThatWentAway) {
    std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end the test program
    Listener listener;
    vornSocket client;
    ASSERT_TRUE(client.bind_to("127.0.0.1", listener.port, 0, 1000));
    const int peer = listener.accept_one();
    const linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);  // the peer resets the connection
    ASSERT_TRUE(client.has_data(10000)) << "the reset arrives";
    const std::vector<unsigned char> bytes(100, 7);
    EXPECT_EQ(client.write_n(bytes.data(), 100), -1);
    EXPECT_TRUE(reporter.has('w', "Warning: Remote connection is lost (reset)? (wrote 0 of 100 bytes)\n"));
    EXPECT_EQ(client.write_n(bytes.data(), 100), -2);
    EXPECT_TRUE(reporter.has('w', "Warning: Failed writing to socket: remote end is down\n"));
    client.close(false);
}

// Listens with the socket class on a free loopback port; the port, or 0.
int listen_on_free_port(vornSocket& server) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int port = closed_port();
        if (server.listen_to(port, true)) return port;
    }
    return 0;
}

TEST_F(Socket, AcceptWaitsItsTimeAndKeepsListening) {
    vornSocket server;
    const int port = listen_on_free_port(server);
    ASSERT_NE(port, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.accept_connection(true, 100));
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.09);
    EXPECT_EQ(reporter.size(), 0u);

    vornSocket client;
    ASSERT_TRUE(client.connect_to("127.0.0.1", port)) << "still listening";
    ASSERT_TRUE(server.accept_connection(false, 1000));
    EXPECT_FALSE(server.has_data(50));
    const unsigned char hello[] = "hi";
    EXPECT_EQ(client.write_n(hello, 2), 2);
    EXPECT_TRUE(server.has_data(5000));
    char got[2];
    EXPECT_EQ(server.read_n_debug(got, 2), 2);
    EXPECT_EQ(std::memcmp(got, "hi", 2), 0);
    client.close(false);
    server.close(false);

    // A port taken by another listener.
    vornSocket first;
    const int taken = listen_on_free_port(first);
    ASSERT_NE(taken, 0);
    vornSocket second;
    EXPECT_FALSE(second.listen_to(taken, true));
    EXPECT_TRUE(reporter.has('w', "Warning: Port " + std::to_string(taken) + " is not free\n"));
    first.close(false);
}

TEST_F(Socket, MovesAMebibyteBothWays) {
    vornSocket server;
    const int port = listen_on_free_port(server);
    ASSERT_NE(port, 0);
    std::vector<unsigned char> out(1 << 20), back(1 << 20);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    std::thread peer([&] {
        ASSERT_TRUE(server.accept_connection(false, 5000));
        std::vector<unsigned char> got(out.size());
        EXPECT_EQ(server.read_n(got.data(), static_cast<int>(got.size())), static_cast<int>(got.size()));
        EXPECT_EQ(server.write_n(got.data(), static_cast<int>(got.size())), static_cast<int>(got.size()));
        server.close(false);
    });
    vornSocket client;
    ASSERT_TRUE(client.bind_to("127.0.0.1", port, 0, 2000));
    EXPECT_EQ(client.write_n(out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
    EXPECT_EQ(client.read_n(back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
    peer.join();
    EXPECT_EQ(back, out);
    client.close(false);
}

}  // namespace
