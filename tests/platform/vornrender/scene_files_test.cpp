// Scene files of the core: everything the text writer writes reads back, and the binary form
// keeps its header, its password check and refuses damaged lengths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vorn/hierarchy.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

namespace fs = std::filesystem;
using vorn_test::MessageCapture;
using vorn_test::Session;

class CoreSceneFiles : public ::testing::Test {
protected:
    CoreSceneFiles() {
        dir_ = fs::temp_directory_path() / ("vorn_scene_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~CoreSceneFiles() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string read_all(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes a scene with every statement the writer knows, once, through the writer made by make.
    template <class Make>
    void write_every_statement(const fs::path& path, Make make) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        vornScene_api* w = make(f);
        w->text("//---tarvell:mzl:012---\n");
        w->writer_options(26);
        w->compatibility_level(-1);
        const unsigned char icon[4] = {1, 2, 3, 4};
        w->blob(icon, sizeof icon);
        w->section_begin(0x40000);
        w->module_begin("vornrtopt.so");
        const int32_t engine = 1;
        w->parameter("render_engine", VORN_TYPE_INT, &engine);
        w->array_begin("vorn_paths");
        const char* p = "/tmp";
        w->array_element(VORN_TYPE_STRING, &p);
        w->array_end();
        w->module_end();
        w->section_end();
        w->image_begin();
        const int32_t width = 32;
        w->parameter("width", VORN_TYPE_INT, &width);
        w->output_begin("out.png", "none", "rgb");
        w->output_end();
        w->image_end();
        w->options_begin();
        const int32_t trace = 7;
        w->parameter("trace level", VORN_TYPE_INT, &trace);
        w->options_end();
        w->shader_define("vorn_plastic", 4242);
        const vornColor d(0.5f);
        w->parameter("diffuse", VORN_TYPE_COLOR, &d);
        w->attribute("key", "value");
        w->shader_end();
        w->material_begin("m", false);
        w->flags(0x40);
        w->material_shader_id(1, 4242);
        w->id(17);
        w->attribute("colour", "grey");
        w->material_end();
        w->group_begin("g", true);
        w->id(40);
        w->flags(0x1000);
        w->object_begin("o", true);
        w->id(41);
        w->geometry_begin("triangles");
        const vornVectorf v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const int32_t t[3] = {0, 1, 2};
        const vornPacked_array pv{v, 3}, pt{t, 3};
        w->parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        w->parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pt);
        w->geometry_end();
        w->material_use("m");
        vornMatrix m;
        m.e[12] = 2.0;
        w->transform(m);
        w->object_end();
        w->matrix_begin("group_transform");
        w->transform(m);
        w->matrix_end();
        w->group_end();
        const unsigned char chunk[3] = {9, 8, 7};
        w->binary_chunk_begin(3, chunk, sizeof chunk);
        w->id(50);
        w->binary_chunk_end();
        w->progress_note("o", 0.5f);
        w->geometry_file_reference("geometry.ext");
        w->camera_begin("c");
        const vornVector pos{0, 0, 1};
        w->parameter("position", VORN_TYPE_VECTOR, &pos);
        w->camera_end();
        w->end_scene();
        int code = 0;
        EXPECT_FALSE(w->error_get(&code));
        delete w;
        std::fclose(f);
    }

    fs::path dir_;
};

TEST_F(CoreSceneFiles, EveryStatementTheTextWriterWritesReadsBack) {
    const fs::path path = dir_ / "all.mzl";
    write_every_statement(path, [](FILE* f) { return vorn_scene_api_file2(f, true, nullptr); });
    Session s({"vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    MessageCapture messages;
    ASSERT_TRUE(s.render->parse(path.c_str(), 0, false, nullptr)) << s.render->last_error();
    EXPECT_STREQ(s.render->last_error_node(), "");
    EXPECT_NE(vorn_object_find(s.render->scene(), "o"), nullptr);
}

TEST_F(CoreSceneFiles, BinaryFormKeepsItsHeaderAndReadsBack) {
    const fs::path path = dir_ / "all.mzb";
    vornMzb_opt o;
    o.major = 11;
    o.minor = 4;
    o.time_stamp = 1234567890123;
    write_every_statement(path, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    const std::string b = read_all(path);
    ASSERT_GT(b.size(), 128u);
    EXPECT_EQ(b.substr(0, 23), "//---tarvell:mzl:020---");
    uint32_t revision = 0;
    uint16_t major = 0, minor = 0;
    int64_t stamp = 0;
    std::memcpy(&revision, b.data() + 24, 4);
    std::memcpy(&major, b.data() + 40, 2);
    std::memcpy(&minor, b.data() + 42, 2);
    std::memcpy(&stamp, b.data() + 72, 8);
    EXPECT_EQ(revision, 2u);
    EXPECT_EQ(major, 11);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(stamp, 1234567890123);
    EXPECT_EQ(b[44] & 0x8, 0);
    Session s({"vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    MessageCapture messages;
    ASSERT_TRUE(s.render->parse(path.c_str(), 0, true, nullptr)) << s.render->last_error();
    EXPECT_NE(vorn_object_find(s.render->scene(), "o"), nullptr);
}

TEST_F(CoreSceneFiles, PasswordIsASaltedHashThatOpeningChecks) {
    const fs::path a = dir_ / "a.mzb", b = dir_ / "b.mzb";
    vornMzb_opt o;
    o.password = "secret words";
    write_every_statement(a, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    write_every_statement(b, [&](FILE* f) { return vorn_scene_api_mzb(f, &o, nullptr); });
    const std::string bytes = read_all(a);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_NE(bytes[44] & 0x8, 0);
    EXPECT_NE(bytes.substr(80, 48), read_all(b).substr(80, 48));  // salted: two files differ
    MessageCapture messages;
    for (const char* wrong : {static_cast<const char*>(nullptr), "", "secret word", "Secret words"}) {
        Session s({"vornbsdf.so"});
        EXPECT_FALSE(s.render->parse(a.c_str(), 0, true, wrong));
        EXPECT_STREQ(s.render->last_error(), "Incorrect password");
        EXPECT_EQ(vorn_object_find(s.render->scene(), "o"), nullptr);
    }
    Session s({"vornbsdf.so"});
    EXPECT_TRUE(s.render->parse(a.c_str(), 0, true, "secret words")) << s.render->last_error();
}

TEST_F(CoreSceneFiles, DamagedBinaryScenesAreRefused) {
    const fs::path path = dir_ / "ok.mzb";
    write_every_statement(path, [](FILE* f) { return vorn_scene_api_mzb(f, nullptr, nullptr); });
    const std::string good = read_all(path);
    struct Case {
        const char* what;
        size_t at;
        uint64_t value;
        size_t cut;
    };
    const Case cases[] = {
        {"huge text length", 48, uint64_t{1} << 40, 0},
        {"text length beyond the data", 48, 10'000'000, 0},
        {"compressed length beyond the file", 56, 1'000'000, 0},
        {"revision 3", 24, 3, 0},
        {"cut short", 0, 0, 20},
    };
    MessageCapture messages;
    for (const Case& c : cases) {
        std::string bad = good;
        if (c.cut) bad.resize(bad.size() - c.cut);
        if (c.at) std::memcpy(&bad[c.at], &c.value, c.at == 24 ? 4 : 8);
        const fs::path p = dir_ / "bad.mzb";
        std::ofstream(p, std::ios::binary) << bad;
        Session s;
        EXPECT_FALSE(s.render->parse(p.c_str(), 0, true, nullptr)) << c.what;
    }
    // A text file is not taken for a binary one.
    std::ofstream(dir_ / "t.mzl") << "//---tarvell:mzl:012---\n";
    Session s;
    EXPECT_FALSE(s.render->parse((dir_ / "t.mzl").c_str(), 0, true, nullptr));
}

}  // namespace
