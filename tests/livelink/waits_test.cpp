// The live link against scripted local peers that misbehave: silence, garbage, a wrong version, a
// peer that takes no data, ports that are none, and a process with 1,100 descriptors open. Every
// wait ends within the link's time-out (set low here), a failed handshake leaves no connection,
// and later calls say that the link is down.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "german_locale.h"
#include "link_settings.h"
#include "link_test_support.h"
#include "query.h"
#include "scene_link.h"
#include "test_peer.h"
#include "vorn_socket.h"

using link_test::ServingPeer;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The link's settings in a folder of the test's: a time-out of 0.4 s.
class Waits : public link_test::SettingsFolder {
protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        use_settings("time-out = 0.4\n");
    }
    void TearDown() override {
        SettingsFolder::TearDown();
        vorn_link_detail::load_settings();
    }
    void use_settings(const std::string& text) {
        write_settings(text);
        vorn_link_detail::load_settings();
    }
    bool warned(const std::string& part) {
        for (const auto& e : reporter.entries())
            if (e.level == 'w' && e.text.find(part) != std::string::npos) return true;
        return false;
    }
};

// A peer that reads the hello and then does what `after` says; it records whether the client
// closed the connection (the peer's read ends) and how many bytes came after the hello.
struct HandshakePeer {
    explicit HandshakePeer(std::function<void(int fd)> after)
        : peer([this, after](int fd) {
              char hello[64];
              if (!link_test::read_all(fd, hello, 64)) return;
              after(fd);
              char byte;
              while (::recv(fd, &byte, 1, 0) == 1) ++bytes_after;
              closed_by_client = true;
          }) {}
    std::atomic<int> bytes_after{0};
    std::atomic<bool> closed_by_client{false};
    ServingPeer peer;
};

std::string reply_frame(const std::string& identifier, int32_t version) {
    std::string answer;
    link_test::put32(answer, 34);
    link_test::put32(answer, 24);
    answer += identifier;
    link_test::put32(answer, version);
    link_test::put32(answer, 0);
    answer.resize(64, '\0');
    return answer;
}

TEST_F(Waits, AFailedHandshakeClosesTheSocketAndLaterCallsSayTheLinkIsDown) {
    std::mt19937 random(11);
    std::string garbage(64, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    const struct {
        const char* label;
        std::function<void(int)> answer;
        const char* warning;
    } cases[] = {
        {"silence", [](int) {}, "The peer sent nothing for 400 ms"},
        {"garbage", [&](int fd) { link_test::write_all(fd, garbage); }, "Wrong identifier"},
        {"a wrong version",
         [](int fd) { link_test::write_all(fd, reply_frame(vorn_link_protocol::kPeerIdentifier, 2)); },
         "Incompatible link version"},
        {"half a reply", [](int fd) { link_test::write_all(fd, std::string(20, 'x')); }, "Failed receiving"},
    };
    for (const auto& c : cases) {
        reporter.clear();
        HandshakePeer peer(c.answer);
        vornScene_api_link link;
        const auto start = Clock::now();
        EXPECT_FALSE(link.connect(nullptr, peer.peer.port(), 0)) << c.label;
        EXPECT_LT(seconds_since(start), 5.0) << c.label;
        EXPECT_TRUE(warned(c.warning)) << c.label;
        int major = 0, minor = 0, patch = 0;
        EXPECT_FALSE(link.peer_version(major, minor, patch)) << c.label;
        // Nothing more goes to that peer; every call that would send says why.
        reporter.clear();
        link.object_begin("chair", true);
        link.translate(1.0, 2.0, 3.0);
        link.object_end();
        const int32_t value = 3;
        link.parameter("samples", VORN_LINK_INT, &value);
        EXPECT_EQ(reporter.entries().size(), 4u) << c.label;
        for (const auto& e : reporter.entries())
            EXPECT_NE(
                e.text.find("the live link to 127.0.0.1:" + std::to_string(peer.peer.port()) + " is down"),
                std::string::npos)
                << e.text;
        for (int i = 0; i < 100 && !peer.closed_by_client; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(peer.closed_by_client) << c.label << ": the socket was closed";
        EXPECT_EQ(peer.bytes_after.load(), 0) << c.label;
    }

    // Connecting again to a renderer that answers makes the link whole.
    link_test::RendererPeer good;
    vornScene_api_link link;
    EXPECT_FALSE(link.connect(nullptr, link_test::LoopbackListener().port, 0));
    ASSERT_TRUE(link.connect(nullptr, good.port(), 0));
    reporter.clear();
    link.object_begin("chair", true);
    link.object_end();
    EXPECT_EQ(reporter.size(), 0u);
    link.disconnect();
    EXPECT_EQ(good.finish().size(), 2u);
}

TEST_F(Waits, SilentOrGarbledDaemonsAndQueryPortsEndWithinTheTimeOut) {
    std::atomic<bool> done{false};
    const auto hold = [&done](int) {
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    ServingPeer silent(hold);
    ServingPeer garbled([](int fd) {
        char marker[17];
        link_test::read_all(fd, marker, 17);
        link_test::write_all(fd, std::string(20, '?'));
    });
    ServingPeer huge_count([](int fd) {
        char marker[17];
        link_test::read_all(fd, marker, 17);
        link_test::write_all(fd, std::string(vorn_link_protocol::kDaemonAnswer, 20));
        char head[9 + 23];
        link_test::read_all(fd, head, sizeof head);
        link_test::write_all(fd, "HDR01\xff\xff\xff\x7f");
    });
    for (const ServingPeer* daemon : {&silent, &garbled, &huge_count}) {
        write_settings("time-out = 0.4\ndaemon port = " + std::to_string(daemon->port()) + "\n");
        vornQuery_impl query;
        const auto start = Clock::now();
        EXPECT_EQ(query.instances(), nullptr);
        EXPECT_LT(seconds_since(start), 5.0);
        EXPECT_FALSE(query.select_instance(0));
    }
    EXPECT_TRUE(warned("The peer sent nothing for 400 ms"));
    EXPECT_TRUE(warned("announced an answer of 2147483647 bytes"));

    // A query port that never answers.
    ServingPeer daemon(link_test::daemon_handler("<process_id>7</process_id><query_port>" +
                                                 std::to_string(silent.port()) + "</query_port>"));
    write_settings("time-out = 0.4\ndaemon port = " + std::to_string(daemon.port()) + "\n");
    vornQuery_impl query;
    ASSERT_TRUE(query.select_instance(7));
    const auto start = Clock::now();
    EXPECT_EQ(query.active_camera(), nullptr);
    EXPECT_EQ(query.material_rendering(3, 2), nullptr);
    EXPECT_LT(seconds_since(start), 5.0);
    query.close_instance();
    done = true;
}

// An answer that does not come whole within the time-out may still come later: the next request
// must never take the rest of it, or all of it, for its own answer.
TEST_F(Waits, AnAnswerThatComesLateOrCutIsNeverTakenForTheNextOne) {
    const struct {
        const char* label;
        std::string in_time, late;  // the first answer's bytes before and after the client gave up
    } cases[] = {
        {"late", "", std::string("\x0c\0\0\0", 4) + "material one"},
        {"cut", std::string("\x0c\0\0\0", 4) + "materi", "al one"},
        // The rest of a cut answer that looks like an answer of its own.
        {"cut before a look-alike", std::string("\x14\0\0\0", 4) + "mat",
         std::string("\x0c\0\0\0", 4) + "<fake list/>"},
    };
    for (const auto& c : cases) {
        std::atomic<bool> gave_up{false};
        std::atomic<int> connections{0};
        ServingPeer query_port([&](int fd) {
            char count[4];
            std::string request;
            if (connections++ == 0) {
                // The first connection's first answer is the slow one.
                if (!link_test::read_all(fd, count, 4)) return;
                request.assign(static_cast<size_t>(link_test::get32(count)), '\0');
                if (!link_test::read_all(fd, request.data(), request.size())) return;
                link_test::write_all(fd, c.in_time);
                for (int i = 0; i < 2000 && !gave_up; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                link_test::write_all(fd, c.late);
            }
            // Every other request is answered at once and correctly.
            while (link_test::read_all(fd, count, 4)) {
                request.assign(static_cast<size_t>(link_test::get32(count)), '\0');
                if (!link_test::read_all(fd, request.data(), request.size())) return;
                std::string answer;
                link_test::put32(answer, 10);
                link_test::write_all(fd, answer + "<objects/>");
            }
        });
        ServingPeer daemon(link_test::daemon_handler("<process_id>7</process_id><query_port>" +
                                                     std::to_string(query_port.port()) + "</query_port>"));
        write_settings("time-out = 0.4\ndaemon port = " + std::to_string(daemon.port()) + "\n");
        vornQuery_impl query;
        ASSERT_TRUE(query.select_instance(7)) << c.label;
        EXPECT_EQ(query.material_info(1), nullptr) << c.label;
        gave_up = true;
        const char* objects = query.object_list();
        EXPECT_TRUE(objects == nullptr || std::string(objects) == "<objects/>")
            << c.label << ": the object list read \"" << objects << "\"";
        EXPECT_FALSE(query.is_connected()) << c.label;
        // Choosing the instance again gives a connection in step.
        ASSERT_TRUE(query.select_instance(7)) << c.label;
        EXPECT_STREQ(query.object_list(), "<objects/>") << c.label;
        query.close_instance();
    }
}

TEST_F(Waits, PortsFromTheDaemonAndTheHostTextAreCheckedToBePorts) {
    ServingPeer query_port(link_test::query_handler({}));
    ServingPeer daemon(link_test::daemon_handler(
        "<process_id>7</process_id><query_port>112778</query_port><livelink_port>5000</livelink_port>"
        "<process_id>8</process_id><query_port>-5</query_port>"
        "<process_id>9</process_id><query_port>" +
        std::to_string(query_port.port()) + "</query_port><livelink_port>70000</livelink_port>"));
    write_settings("daemon port = " + std::to_string(daemon.port()) + "\n");
    vornQuery_impl query;
    for (int id : {7, 8}) {
        EXPECT_FALSE(query.select_instance(id)) << id;
        EXPECT_EQ(query.query_port(), -1) << id;
    }
    EXPECT_TRUE(warned("listed the port 112778, which is no port"));
    EXPECT_TRUE(warned("listed the port -5, which is no port"));
    EXPECT_TRUE(query.select_instance(9));
    EXPECT_EQ(query.livelink_port(), -1);
    EXPECT_TRUE(warned("listed the port 70000, which is no port"));
    query.close_instance();

    vornSocket socket;
    for (const auto& [host, port] : std::vector<std::pair<std::string, int>>{
             {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"127.0.0.1", -1}, {"127.0.0.1:112778", 80}}) {
        reporter.clear();
        EXPECT_FALSE(socket.bind_to(host.c_str(), port, 0, 200)) << host << " " << port;
        EXPECT_TRUE(warned("is not a port")) << host << " " << port;
    }
    EXPECT_FALSE(socket.listen_to(70000, true));
}

TEST_F(Waits, APeerThatTakesNoDataEndsTheWrite) {
    std::atomic<bool> done{false};
    link_test::LoopbackListener listener;
    vornSocket socket;
    ASSERT_TRUE(socket.bind_to("127.0.0.1", listener.port, 0, 1000));
    const int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::vector<unsigned char> bytes(64 << 20, 1);
    const auto start = Clock::now();
    EXPECT_EQ(socket.write_n(bytes.data(), static_cast<int>(bytes.size())), -1);
    EXPECT_LT(seconds_since(start), 5.0);
    EXPECT_TRUE(warned("the peer took nothing for 400 ms"));
    socket.close(false);
    ::close(peer);
    done = true;
}

// A renderer that takes no data for longer than the time-out leaves a frame half written; what the
// link sends after it must never land inside that frame's payload.
TEST_F(Waits, AWriteThatTimesOutMidFrameSendsNothingAfterIt) {
    std::atomic<bool> gave_up{false}, finished{false};
    std::string stream;
    ServingPeer renderer([&](int fd) {
        char hello[64];
        if (!link_test::read_all(fd, hello, 64)) return;
        link_test::write_all(fd, reply_frame(vorn_link_protocol::kPeerIdentifier, 1));
        for (int i = 0; i < 2000 && !gave_up; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char bytes[65536];
        for (ssize_t got; (got = ::recv(fd, bytes, sizeof bytes, 0)) > 0;)
            stream.append(bytes, static_cast<size_t>(got));
        finished = true;
    });
    vornScene_api_link link;
    ASSERT_TRUE(link.connect(nullptr, renderer.port(), 0));
    const std::vector<float> floats(16 << 20, 1.0f);
    const vornLinkArray array{floats.data(), static_cast<int32_t>(floats.size())};
    link.parameter("big", VORN_LINK_FLOAT | VORN_LINK_ARRAY, &array);
    ASSERT_TRUE(warned("the peer took nothing for 400 ms"));
    gave_up = true;
    reporter.clear();
    link.object_begin("chair", true);
    link.object_end();
    EXPECT_TRUE(warned("the live link to 127.0.0.1:" + std::to_string(renderer.port()) + " is down"));
    link.disconnect();
    // The renderer reads on until the link's socket is closed.
    for (int i = 0; i < 2000 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(finished);
    ASSERT_GE(stream.size(), 8u);
    EXPECT_EQ(link_test::get32(stream.data()), vorn_link_detail::kParameter);
    EXPECT_LT(stream.size(), 8 + static_cast<size_t>(link_test::get32(stream.data() + 4))) << "cut";
    EXPECT_EQ(stream.find("chair"), std::string::npos) << "a frame was sent inside the cut one";
}

// A peer that sends the start of what is read and then goes silent ends every read within the
// time-out, the reporting one too.
TEST_F(Waits, AReadOfAPeerThatFallsSilentEndsWithinTheTimeOut) {
    for (const bool debug : {false, true}) {
        link_test::LoopbackListener listener;
        vornSocket socket;
        ASSERT_TRUE(socket.bind_to("127.0.0.1", listener.port, 0, 1000));
        const int peer = ::accept(listener.fd, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(link_test::write_all(peer, "x"));
        // Should the read not end by itself, the peer closes after five seconds: the read then
        // gives the one byte it got.
        std::atomic<bool> read_ended{false};
        std::thread closer([&] {
            for (int i = 0; i < 1000 && !read_ended; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::shutdown(peer, SHUT_WR);
        });
        char bytes[4];
        const int got = debug ? socket.read_n_debug(bytes, 4) : socket.read_n(bytes, 4);
        read_ended = true;
        closer.join();
        EXPECT_EQ(got, -1) << (debug ? "read_n_debug" : "read_n");
        socket.close(false);
        ::close(peer);
    }
}

// A listener whose queue of connections is full takes no more: the next connection stays pending.
TEST_F(Waits, AConnectionThatIsNeverTakenEndsWithinTheTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> queued;
    bool full = false;
    while (!full && queued.size() < 16) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        queued.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        pollfd entry{fd, POLLOUT, 0};
        full = ::poll(&entry, 1, 200) == 0;
    }
    if (full) {
        vornScene_api_link link;
        const auto start = Clock::now();
        EXPECT_FALSE(link.connect(nullptr, ntohs(address.sin_port), 0));
        // The scene link asks for five seconds; the link's time-out is shorter.
        EXPECT_LT(seconds_since(start), 4.0);
        EXPECT_TRUE(warned("Cannot connect to \"127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
    }
    for (int fd : queued) ::close(fd);
    ::close(listener);
    if (!full) GTEST_SKIP() << "the system took every connection into the listener's queue";
}

// select() cannot watch a descriptor of 1,024 or above; with 1,100 open every wait must still work.
TEST_F(Waits, EveryWaitWorksWithElevenHundredDescriptorsOpen) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 1400) {
        if (limit.rlim_max < 1400) GTEST_SKIP() << "the process may not open 1,400 descriptors";
        rlimit raised = limit;
        raised.rlim_cur = 1400;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    std::vector<int> open;
    for (int i = 0; i < 1100; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        open.push_back(fd);
    }
    {
        link_test::RendererPeer renderer;
        vornScene_api_link link;
        ASSERT_TRUE(link.connect(nullptr, renderer.port(), 0));
        link.object_begin("chair", true);
        link.object_end();
        link.disconnect();
        EXPECT_EQ(renderer.finish().size(), 2u);

        ServingPeer query_port(link_test::query_handler({{"<get_object_list/>", {"<objects/>"}}}));
        ServingPeer daemon(link_test::daemon_handler("<process_id>7</process_id><query_port>" +
                                                     std::to_string(query_port.port()) + "</query_port>"));
        write_settings("daemon port = " + std::to_string(daemon.port()) + "\n");
        vornQuery_impl query;
        ASSERT_TRUE(query.select_instance(7));
        EXPECT_STREQ(query.object_list(), "<objects/>");
        query.close_instance();

        vornSocket server;
        ASSERT_TRUE(server.listen_to(0, false));
        EXPECT_FALSE(server.accept_connection(true, 50));
        server.close(false);
    }
    for (int fd : open) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(Waits, TheTimeOutIsASettingOfTenSecondsByDefault) {
    use_settings("");
    EXPECT_EQ(vorn_link_detail::wait_ms(), 10000);
    use_settings("time-out = 2.5\n");
    EXPECT_EQ(vorn_link_detail::wait_ms(), 2500);
    for (const char* bad : {"0", "-1", "soon", "1e9", "nan"}) {
        use_settings(std::string("time-out = ") + bad + "\n");
        EXPECT_EQ(vorn_link_detail::wait_ms(), 10000) << bad;
    }
    EXPECT_TRUE(warned("Ignoring the live link's time-out \"soon\""));
    // A host under a German locale (a decimal comma for the C library) reads the same point.
    {
        const test_locale::GermanNumbers german;
        ASSERT_TRUE(german.usable()) << "no German locale: localedef and the locales package make one";
        use_settings("time-out = 2.5\n");
    }
    EXPECT_EQ(vorn_link_detail::wait_ms(), 2500);
}

}  // namespace
