#include "scene_link.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link_test_support.h"
#include "test_peer.h"

using link_test::Frame;
using link_test::get32;
using link_test::RendererPeer;
using link_test::Runtime;

namespace {

using SceneLink = Runtime;

double matrix_entry(const Frame& frame, int index) {
    double value;
    std::memcpy(&value, frame.body.data() + 8 * index, 8);
    return value;
}

TEST_F(SceneLink, FramesOfTextsAndScopes) {
    RendererPeer peer;
    {
        vornScene_api_link link;
        ASSERT_TRUE(link.connect("127.0.0.1", peer.port(), 0));
        link.object_begin("ab", true);
        link.translate(1, 2, 3);
        link.object_end();
        link.object_begin("plain", false);
        link.object_end();
        link.group_begin("g", false);
        link.rotate(90, 0, 0);
        link.group_end();
        link.disconnect();
    }
    const std::vector<Frame>& frames = peer.finish();
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0].id, 1);
    EXPECT_EQ(frames[0].length, 3);
    EXPECT_EQ(frames[0].frame_size(), 64u);
    EXPECT_EQ(frames[0].body, std::string("ab\0", 3) + std::string(53, '\0'));
    EXPECT_EQ(frames[1].id, 32);
    EXPECT_EQ(frames[1].length, 129);
    EXPECT_EQ(frames[1].frame_size(), 137u);
    EXPECT_EQ(matrix_entry(frames[1], 12), 1.0);
    EXPECT_EQ(matrix_entry(frames[1], 13), 2.0);
    EXPECT_EQ(matrix_entry(frames[1], 14), 3.0);
    EXPECT_EQ(matrix_entry(frames[1], 15), 1.0);
    EXPECT_EQ(frames[2].id, 2);
    EXPECT_EQ(frames[2].length, 1);
    EXPECT_EQ(frames[3].id, 41) << "object_begin with the flag clear";
    EXPECT_EQ(frames[4].id, 2) << "no transform, no matrix";
    EXPECT_EQ(frames[5].id, 4);
    ASSERT_EQ(frames[6].id, 32);
    // Rx of 90 degrees: rows (1 0 0), (0 c s), (0 -s c).
    EXPECT_NEAR(matrix_entry(frames[6], 6), 1.0, 1e-12);
    EXPECT_NEAR(matrix_entry(frames[6], 9), -1.0, 1e-12);
    EXPECT_EQ(frames[7].id, 5);
    const auto hello = peer.hello();
    EXPECT_EQ(get32(hello.data()), 34);
    EXPECT_EQ(get32(hello.data() + 4), 56);
    EXPECT_EQ(hello.substr(8, 16), std::string(vorn_link_protocol::kClientIdentifier, 16));
    EXPECT_EQ(get32(hello.data() + 24), 1);
    EXPECT_EQ(hello.substr(32), std::string(32, '\0'));
}

TEST_F(SceneLink, RotationsMultiplyInTheOrderXYZ) {
    vornScene_api_link link;
    link.rotate(30, 40, 50);
    const double* m = link.current_transform();
    const double d = 0.017453292519943295;
    auto c = [](double a) { return std::cos(a); };
    auto s = [](double a) { return std::sin(a); };
    // First row of Rx Ry Rz = (1 0 0 0) Ry Rz = (cy 0 -sy) Rz.
    EXPECT_NEAR(m[0], c(40 * d) * c(50 * d), 1e-12);
    EXPECT_NEAR(m[1], c(40 * d) * s(50 * d), 1e-12);
    EXPECT_NEAR(m[2], -s(40 * d), 1e-12);
}

TEST_F(SceneLink, HandshakeAndIds) {
    {
        RendererPeer peer({vorn_link_protocol::kPeerIdentifier, 1, (10u << 24) + (5u << 12) + 3u, false});
        vornScene_api_link link;
        int major = 0, minor = 0, patch = 0;
        EXPECT_FALSE(link.peer_version(major, minor, patch));
        link.set_id(7);
        ASSERT_TRUE(link.connect(nullptr, peer.port(), 0));
        EXPECT_EQ(get32(peer.hello().data() + 28), 7);
        ASSERT_TRUE(link.peer_version(major, minor, patch));
        EXPECT_EQ(major, 10);
        EXPECT_EQ(minor, 5);
        EXPECT_EQ(patch, 3);
        link.set_id(7);
        link.disconnect();
        const auto& frames = peer.finish();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].id, 33);
        EXPECT_EQ(get32(frames[0].body.data()), 7);
    }
    {
        RendererPeer peer;
        vornScene_api_link link;
        ASSERT_TRUE(link.connect(nullptr, peer.port(), 0));
        int major = 0, minor = 0, patch = 0;
        ASSERT_TRUE(link.peer_version(major, minor, patch));
        EXPECT_EQ(major, 4);
        EXPECT_EQ(minor, 0);
        EXPECT_EQ(patch, 0);
        link.disconnect();
    }
    const struct {
        RendererPeer::Reply reply;
        const char* warning;
    } failures[] = {
        {{vorn_link_protocol::kPeerIdentifier, 2, 0, false}, "Warning: Incompatible link version\n"},
        {{"SOMEBODY-ELSE-XX", 1, 0, false}, "Warning: Wrong identifier\n"},
    };
    for (const auto& failure : failures) {
        RendererPeer peer(failure.reply);
        vornScene_api_link link;
        EXPECT_FALSE(link.connect("127.0.0.1", peer.port(), 0));
        EXPECT_TRUE(reporter.has('w', failure.warning)) << failure.warning;
        link.disconnect();
    }
}

TEST_F(SceneLink, RetriesAreQuietUntilTheLast) {
    int port = 0;
    {
        link_test::LoopbackListener listener;
        port = listener.port;
    }
    vornScene_api_link link;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.connect("127.0.0.1", port, 2));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 1.95) << "three attempts, 1,000 ms apart";
    int connect_reports = 0;
    for (const auto& entry : reporter.entries())
        if (entry.text.find("onnect") != std::string::npos) ++connect_reports;
    EXPECT_EQ(connect_reports, 1);
}

TEST_F(SceneLink, ParameterPackets) {
    RendererPeer peer;
    vornScene_api_link link;
    ASSERT_TRUE(link.connect(nullptr, peer.port(), 0));
    const float fov = 45.0f;
    link.parameter("fov", VORN_LINK_FLOAT, &fov);
    int32_t ints[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const vornLinkArray array{ints, 10};
    link.parameter("ints", VORN_LINK_INT | VORN_LINK_ARRAY, &array);
    const int32_t item = 5;
    link.list_item(VORN_LINK_INT, &item);
    const float four[4] = {1, 2, 3, 4};
    link.parameter("rgba", VORN_LINK_COLOR_ALPHA, four);  // no packet form
    const int32_t node = 12;
    link.parameter("node", VORN_LINK_NODE_ID, &node);
    link.parameter("texts", VORN_LINK_STRING, "hello");
    const std::string long_name(8000, 'n');
    link.parameter(long_name.c_str(), VORN_LINK_FLOAT, &fov);
    link.disconnect();
    const auto& frames = peer.finish();
    ASSERT_EQ(frames.size(), 5u);

    EXPECT_EQ(frames[0].id, 31);
    EXPECT_EQ(frames[0].length, 12);
    EXPECT_EQ(get32(frames[0].body.data()), 3);
    EXPECT_EQ(frames[0].body.substr(4, 4), std::string("fov\0", 4)) << "a 3-letter name needs no padding";

    EXPECT_EQ(frames[1].id, 31);
    EXPECT_EQ(get32(frames[1].body.data()), 0x8006);
    EXPECT_EQ(get32(frames[1].body.data() + 4), 10);
    EXPECT_EQ(frames[1].body.substr(8, 8), std::string("ints\0\0\0\0", 8)) << "4 letters, 3 padding zeros";
    EXPECT_EQ(frames[1].length, 4 + 4 + 8 + 40);
    EXPECT_EQ(std::memcmp(frames[1].body.data() + 16, ints, 40), 0);

    EXPECT_EQ(frames[2].id, 29);
    EXPECT_EQ(frames[2].length, 12);
    EXPECT_EQ(frames[2].body.substr(0, 12), std::string("\6\0\0\0\0\0\0\0\5\0\0\0", 12));

    EXPECT_EQ(frames[3].id, 45);
    EXPECT_EQ(frames[3].length, 4 + 9);
    EXPECT_EQ(frames[4].id, 31);
    EXPECT_EQ(frames[4].length, 4 + 8 + 5 + 5) << "type, name, text and its zero and four zero bytes";
    EXPECT_TRUE(reporter.has('w', "Warning: Parameter name too long\n"));
}

TEST(SceneLinkChunks, PlanOfALargeArray) {
    const auto plan = vorn_link_detail::large_chunk_plan(200000000, 24, 2147479552ull);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0], 89478314u);
    EXPECT_EQ(plan[1], 89478314u);
    EXPECT_EQ(plan[2], 21043372u);
}

TEST_F(SceneLink, LargeArraysGoInChunksTheCallerReassembles) {
    auto& limits = vorn_link_detail::large_limits();
    const auto saved = limits;
    limits.max_payload = 4000;
    limits.chunk_budget = 2400;  // 100 vectors a chunk
    std::vector<double> values(3 * 250);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
    RendererPeer peer;
    {
        vornScene_api_link link;
        ASSERT_TRUE(link.connect(nullptr, peer.port(), 0));
        const vornLinkArray array{values.data(), 250};
        link.parameter("points", VORN_LINK_VECTOR | VORN_LINK_ARRAY, &array);
        link.disconnect();
    }
    limits = saved;
    const auto& frames = peer.finish();
    ASSERT_EQ(frames.size(), 3u);
    std::string joined;
    const int ids[] = {36, 36, 37};
    const int counts[] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        const Frame& f = frames[static_cast<size_t>(i)];
        EXPECT_EQ(f.id, ids[i]);
        EXPECT_EQ(get32(f.body.data()), 0x8005);
        EXPECT_EQ(get32(f.body.data() + 4), counts[i]);
        EXPECT_EQ(get32(f.body.data() + 8), 24);
        EXPECT_EQ(get32(f.body.data() + 12), 250);
        EXPECT_EQ(f.body.substr(16, 8), std::string("points\0\0", 8));
        joined += f.body.substr(24, static_cast<size_t>(f.length) - 24);
    }
    ASSERT_EQ(joined.size(), values.size() * 8);
    EXPECT_EQ(std::memcmp(joined.data(), values.data(), joined.size()), 0);
}

TEST_F(SceneLink, BigFramesArriveWhole) {
    RendererPeer peer;
    std::vector<float> data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    {
        vornScene_api_link link;
        ASSERT_TRUE(link.connect(nullptr, peer.port(), 0));
        const vornLinkArray array{data.data(), static_cast<int32_t>(data.size())};
        link.parameter("big", VORN_LINK_FLOAT | VORN_LINK_ARRAY, &array);
        link.disconnect();
    }
    const auto& frames = peer.finish();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].length, 4 + 4 + 4 + 400000);
    EXPECT_EQ(std::memcmp(frames[0].body.data() + 12, data.data(), 400000), 0);
}

// The text the mirror writes while f runs.
template <typename F>
std::string mirror_text(vornScene_api_link& link, bool raw, F&& f) {
    FILE* stream = std::tmpfile();
    link.reset(stream, raw);
    f();
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    link.reset(nullptr, false);
    std::fclose(stream);
    return text;
}

TEST_F(SceneLink, TextMirror) {
    vornScene_api_link link;
    const float two[2] = {1, 2};
    EXPECT_EQ(mirror_text(link, false, [&] { link.print_parameter("ab", VORN_LINK_FLOAT2, two); }),
              "\"ab\" 1 2,\n");
    EXPECT_EQ(mirror_text(link, false, [&] { link.print_parameter("a\"b", VORN_LINK_FLOAT2, two); }),
              "xX612262 1 2,\n");

    EXPECT_EQ(mirror_text(link, false,
                          [&] {
                              link.output_begin("o", "k", "c");
                              link.output_begin("p", "k", "c");
                              EXPECT_EQ(link.indentation(), 4);
                              link.output_end();
                              link.output_end();
                          }),
              "output \"o\" \"k\" \"c\" {\n  output \"p\" \"k\" \"c\" {\n  }\n}\n");

    std::vector<float> twenty(20);
    for (int i = 0; i < 20; ++i) twenty[static_cast<size_t>(i)] = static_cast<float>(i);
    const vornLinkArray floats{twenty.data(), 20};
    EXPECT_EQ(
        mirror_text(link, false,
                    [&] {
                        link.accel_begin("a");
                        link.print_parameter("f", VORN_LINK_FLOAT | VORN_LINK_ARRAY, &floats);
                        link.accel_end();
                    }),
        "\naccel \"a\" {\n  \"f\" [ 0,1,2,3,4,5,6,7,8,\n  9,10,11,12,13,14,15,16,\n  17,18,19 ] ,\n}\n");

    const int32_t three[3] = {1, 2, 3};
    const vornLinkArray ints{three, 3};
    std::string raw = "\"i\" [ ";
    raw += std::string("\x01\x02\x03\x69\x03\0\0\0", 8);
    raw += std::string(reinterpret_cast<const char*>(three), 12);
    raw += "] ,\n";
    EXPECT_EQ(
        mirror_text(link, true, [&] { link.print_parameter("i", VORN_LINK_INT | VORN_LINK_ARRAY, &ints); }),
        raw);

    const float nan = std::nanf("");
    EXPECT_EQ(mirror_text(link, false, [&] { link.print_parameter("n", VORN_LINK_FLOAT, &nan); }),
              "\"n\" -1,\n");
    EXPECT_TRUE(reporter.has('w', "Warning: Attempting to output a NAN value\n"));

    // Without a stream the warnings still come.
    const char internal[8] = {};
    link.parameter("m", VORN_LINK_MATERIAL_DATA, internal);
    EXPECT_TRUE(reporter.has('w', "Warning: Ignoring internal material parameters\n"));
}

TEST_F(SceneLink, UnbalancedScopesAndShaders) {
    {
        vornScene_api_link link;
        link.shader_begin("named", "type");  // never closed: shader_end writes no closing line
        link.shader_end();
    }
    EXPECT_TRUE(reporter.has('w', "Warning: File is indented at the end???\n"));

    vornScene_api_link link;
    link.shader_begin(nullptr, "vorn_diffuse");
    vornLinkShader* shader = link.shader_current();
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->text(), "vorn_diffuse");
    EXPECT_EQ(link.shader_end(), 0);
    EXPECT_EQ(link.shader_restore(), 0) << "nothing saved";
    EXPECT_EQ(link.shader_current(), shader) << "an empty stack leaves the current shader";
    link.translate(1, 0, 0);
    link.object_end();  // a scope end without its beginning keeps the transform
    EXPECT_EQ(link.current_transform()[12], 1.0);
}

}  // namespace
