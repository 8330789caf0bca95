// A program loads the live-link library by file name, finds the test renderer through the
// query object and streams a scene to it through the scene link.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "live_link.h"
#include "solmere_test_paths.h"
#include "test_peer.h"

using link_test::Frame;
using link_test::get32;
using link_test::RendererPeer;
using link_test::ServingPeer;

namespace {

namespace fs = std::filesystem;

TEST(LiveLinkEndToEnd, FindsTheRendererAndStreamsAScene) {
    void* library =
        dlopen((std::string(SOLMERE_BIN_DIR) + "/vornvantorlive_pelk_64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = vornVantorLive* (*)();
    auto initialize = reinterpret_cast<Entry>(dlsym(library, "vantor_live_initialize"));
    ASSERT_NE(initialize, nullptr);

    RendererPeer renderer;
    ServingPeer query_port(
        link_test::query_handler({{"<get_active_camera/>", {"<camera>Camera 1</camera>"}},
                                  {"<get_object_list/>", {"<objects><o>box</o></objects>"}}}));
    const std::string list = "<instance><process_id>31</process_id><query_port>" +
                             std::to_string(query_port.port()) + "</query_port><livelink_port>" +
                             std::to_string(renderer.port()) + "</livelink_port></instance>";
    ServingPeer daemon(link_test::daemon_handler(list));
    const fs::path folder = fs::temp_directory_path() / ("link_e2e_" + std::to_string(getpid()));
    fs::create_directories(folder / "vantor");
    std::ofstream(folder / "vantor" / "live_link.conf") << "daemon port=" << daemon.port() << "\n";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

    vornVantorLive* first = initialize();
    vornVantorLive* live = initialize();
    EXPECT_EQ(live->field_a, 7);
    EXPECT_EQ(live->field_b, 3);
    EXPECT_EQ(live->field_c, 0);
    EXPECT_NE(first->scene_link(), live->scene_link());
    EXPECT_NE(first->query(), live->query());
    delete first;  // the second stays fully usable

    vornQuery_api* query = live->query();
    ASSERT_TRUE(query->select_instance(0));
    EXPECT_STREQ(query->active_camera(), "<camera>Camera 1</camera>");
    EXPECT_STREQ(query->object_list(), "<objects><o>box</o></objects>");
    const int port = query->livelink_port();
    EXPECT_EQ(port, renderer.port());

    vornScene_api* link = live->scene_link();
    ASSERT_TRUE(link->connect("127.0.0.1", port, 4));
    link->camera_begin("cam");
    link->shader_begin(nullptr, "lens_panorama_map");
    vornLinkShader* lens = link->shader_current();
    link->shader_end();
    link->shader_assign("lens", lens);
    link->camera_end();
    link->group_begin("group", true);
    link->object_begin("box", true);
    link->geometry_begin("triangles");
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const vornLinkArray vertices{corners, 3};
    link->parameter("vertices", VORN_LINK_COLOR | VORN_LINK_ARRAY, &vertices);
    link->geometry_end();
    link->material_use("grey", nullptr);
    link->rotate(0, 0, 90);
    link->translate(1, 2, 3);
    link->object_end();
    link->group_end();
    link->material_begin("grey", true);
    link->shader_begin(nullptr, "vorn_diffuse");
    const float colour[3] = {0.5f, 0.5f, 0.5f};
    link->parameter("color", VORN_LINK_COLOR, colour);
    link->shader_end();
    link->material_shader(0, link->shader_current(), nullptr);
    link->material_end();
    const double d = 2.5;
    const double v[3] = {1, 2, 3};
    const int32_t i = 4;
    const int32_t on = 1;
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float c4[4] = {1, 2, 3, 4};
    link->parameter("d", VORN_LINK_DOUBLE, &d);
    link->parameter("v", VORN_LINK_VECTOR, v);
    link->parameter("i", VORN_LINK_INT, &i);
    link->parameter("b", VORN_LINK_BOOL, &on);
    link->parameter("m", VORN_LINK_MATRIX, m);
    link->parameter("s", VORN_LINK_STRING, "text");
    link->parameter("f4", VORN_LINK_FLOAT4, c4);
    link->list_begin("items");
    link->list_item(VORN_LINK_INT, &i);
    link->list_end();
    link->progress("streaming", 0.5f);
    ASSERT_TRUE(link->disconnect());
    delete live;

    const std::vector<Frame>& frames = renderer.finish();
    const std::vector<int> expected = {10, 22, 23, 26, 11, 3,  1,  6,  31, 7,  21, 32, 2,  5,  18, 22,
                                       31, 23, 30, 20, 31, 31, 31, 31, 31, 31, 31, 27, 29, 28, 42};
    std::vector<int> ids;
    for (const Frame& f : frames) ids.push_back(f.id);
    EXPECT_EQ(ids, expected);
    for (const Frame& f : frames) {
        EXPECT_EQ(f.frame_size(), f.length < 56 ? 64u : static_cast<size_t>(f.length) + 8) << f.id;
        if (f.length < 56) {
            EXPECT_EQ(f.body.substr(static_cast<size_t>(f.length)), std::string(56 - f.length, '\0'));
        }
    }
    // The object's matrix: Rz(90) then the translation in the last row.
    const Frame& matrix = frames[11];
    double row[4];
    std::memcpy(row, matrix.body.data() + 96, 32);
    EXPECT_DOUBLE_EQ(row[0], 1);
    EXPECT_DOUBLE_EQ(row[1], 2);
    EXPECT_DOUBLE_EQ(row[2], 3);
    EXPECT_EQ(std::string(frames[3].body.c_str()), "lens");
    EXPECT_EQ(std::string(frames[3].body.c_str() + 5), "lens_panorama_map");
    EXPECT_EQ(frames[3].length, 56);
    EXPECT_EQ(get32(frames[30].body.data() + 0) != 0, true);
    EXPECT_EQ(std::string(frames[30].body.c_str() + 4), "streaming");

    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder);
    dlclose(library);
}

}  // namespace
