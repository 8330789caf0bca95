// Image files in the core: reading through OpenImageIO with MIP levels, the shared image base,
// lookups with repeat addressing, the filtered modes on ".tx" files, and the messages for missing
// and damaged files. The pictures are made by oiiotool and maketx.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vorn/image.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vorn_test::MessageCapture;
using vorn_test::Session;

// Runs a program with its arguments (no shell); true when it exits with 0.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 2 x 2 picture: red top left, green top right, blue bottom left, yellow bottom right.
const vornColor_rgba kQuarters[2][2] = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 1, 1}, {1, 1, 0, 1}}};

class ImageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() / ("vorn_image_files_" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        const std::string exr = (*dir_ / "quarters.exr").string(), png = (*dir_ / "quarters.png").string();
        std::vector<std::string> make = {"oiiotool"};
        for (const auto& row : kQuarters)
            for (const auto& c : row) {
                make.push_back("--pattern");
                make.push_back("constant:color=" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                               std::to_string(c.b));
                make.push_back("1x1");
                make.push_back("3");
            }
        make.insert(make.end(), {"--mosaic", "2x2", "-d", "float", "-o", exr});
        made_ = run(make) && run({"oiiotool", exr, "-d", "uint8", "-o", png}) &&
                run({"maketx", exr, "-o", (*dir_ / "quarters.tx").string()});
        // A PNG cut short after its header.
        std::ifstream in(png, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream((*dir_ / "truncated.png").string(), std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*dir_, ec);
        delete dir_;
    }
    static std::string file(const char* name) { return (*dir_ / name).string(); }

    static fs::path* dir_;
    static bool made_;
};
fs::path* ImageFiles::dir_ = nullptr;
bool ImageFiles::made_ = false;

vornTex_area at(float u, float v) {
    vornTex_area a;
    a.u = u, a.v = v;
    return a;
}

void expectColour(const vornColor_rgba& c, const vornColor_rgba& e, float tolerance,
                  const std::string& what) {
    EXPECT_NEAR(c.r, e.r, tolerance) << what;
    EXPECT_NEAR(c.g, e.g, tolerance) << what;
    EXPECT_NEAR(c.b, e.b, tolerance) << what;
    EXPECT_NEAR(c.a, e.a, tolerance) << what;
}

TEST_F(ImageFiles, TexelCentresReturnTheTexelsWithRepeatAddressing) {
    ASSERT_TRUE(made_);
    Session s;
    for (const char* name : {"quarters.png", "quarters.exr"}) {
        vornImage* image = vorn_image_load(s.scene(), file(name).c_str(), true, nullptr);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->level_count(), 1);
        EXPECT_FALSE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
        EXPECT_TRUE(image->initFiltering(VORN_FILTER_NONE));
        EXPECT_FALSE(image->initFiltering(VORN_FILTER_TRILINEAR)) << name;
        const struct {
            float u, v;
            int row, column;
        } cases[] = {{0.25f, 0.75f, 0, 0}, {0.75f, 0.75f, 0, 1},  {0.25f, 0.25f, 1, 0},
                     {0.75f, 0.25f, 1, 1}, {1.25f, -1.25f, 0, 0}, {-0.25f, 3.25f, 1, 1}};
        for (const auto& c : cases) {
            vornColor_rgba out;
            ASSERT_TRUE(image->lookupBilinear(out, at(c.u, c.v)));
            const std::string what =
                std::string(name) + " " + std::to_string(c.u) + "," + std::to_string(c.v);
            expectColour(out, kQuarters[c.row][c.column], 0.0f, what);
            ASSERT_TRUE(image->lookup(out, at(c.u, c.v)));  // the general lookup: unfiltered
            expectColour(out, kQuarters[c.row][c.column], 0.0f, what);
        }
        // Between the four centres: their mean.
        vornColor_rgba mid;
        ASSERT_TRUE(image->lookupBilinear(mid, at(0.5f, 0.5f)));
        expectColour(mid, {0.5f, 0.5f, 0.25f, 1.0f}, 1e-6f, name);
        float rgb[3];
        ASSERT_TRUE(image->pixel(0, 0, rgb));  // the bottom row's first pixel
        EXPECT_EQ(rgb[2], 1.0f);
        EXPECT_FALSE(image->pixel(2, 0, rgb));
        vorn_image_free(s.scene(), image, false);
    }
}

TEST_F(ImageFiles, MipMappedFilesFilterInEveryMode) {
    ASSERT_TRUE(made_);
    Session s;
    vornImage* image = vorn_image_load(s.scene(), file("quarters.tx").c_str(), true, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->level_count(), 2);
    EXPECT_TRUE(image->flags & VORN_IMAGE_FLAG_MIPMAP);
    ASSERT_NE(image->level_pixels(1), nullptr);
    EXPECT_NEAR(image->level_pixels(1)[0], 0.5f, 1e-6);  // the mean of the four
    for (int mode = VORN_FILTER_TRILINEAR; mode <= VORN_FILTER_MODE5; ++mode)
        EXPECT_TRUE(image->initFiltering(mode)) << mode;
    vornColor_rgba out;
    ASSERT_TRUE(image->lookupTrilinear(out, at(0.25f, 0.75f)));
    expectColour(out, kQuarters[0][0], 1e-5f, "trilinear at a texel centre");
    ASSERT_TRUE(image->lookupAnisotropic(out, at(0.75f, 0.25f)));
    expectColour(out, kQuarters[1][1], 1e-5f, "anisotropic at a texel centre");
    // A footprint of the whole image reads the coarsest level.
    vornTex_area wide = at(0.5f, 0.5f);
    wide.dudx = wide.dvdy = 4.0f;
    ASSERT_TRUE(image->lookupTrilinear(out, wide));
    expectColour(out, {0.5f, 0.5f, 0.25f, 1.0f}, 1e-3f, "trilinear over the image");
    vorn_image_free(s.scene(), image, false);
}

TEST_F(ImageFiles, ShadersNamingOneFileShareItsImage) {
    ASSERT_TRUE(made_);
    Session s;
    vornImage* a = vorn_image_load(s.scene(), file("quarters.exr").c_str(), true, nullptr);
    vornImage* b = vorn_image_load(s.scene(), file("quarters.exr").c_str(), true, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    vorn_image_free(s.scene(), a, false);
    float rgb[3];
    EXPECT_TRUE(b->pixel(1, 1, rgb));  // still held by the second use
    EXPECT_EQ(rgb[1], 1.0f);
    vorn_image_free(s.scene(), b, false);
    // Relative names through the scene's search paths.
    vorn_add_path(s.scene(), dir_->c_str(), 0);
    vornImage* c = vorn_image_load(s.scene(), "quarters.exr", true, nullptr);
    ASSERT_NE(c, nullptr);
    vorn_image_free(s.scene(), c, false);
}

TEST_F(ImageFiles, MissingAndDamagedFilesGiveOneMessageEachAndNoImage) {
    ASSERT_TRUE(made_);
    Session s;
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {{file("absent.png"), "no such file"}, {file("truncated.png"), nullptr}};
    for (const auto& c : cases) {
        MessageCapture capture;
        EXPECT_EQ(vorn_image_load(s.scene(), c.name.c_str(), true, nullptr), nullptr) << c.name;
        vorn_missing_texture_message(s.scene(), c.name.c_str(), "brick wall");
        vorn_missing_texture_message(s.scene(), c.name.c_str(), "brick wall");
        ASSERT_EQ(capture.messages().size(), 1u) << c.name;
        const std::string text = capture.messages()[0].second;
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        EXPECT_NE(text.find("brick wall"), std::string::npos) << text;
        if (c.reason) {
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

TEST_F(ImageFiles, SceneDefaultFilteringComesFromTheOptions) {
    Session s;
    EXPECT_EQ(s.scene()->options.texture_filtering, 0);
    s.api().options_begin();
    const int32_t mode = 3;
    s.api().parameter("texture filtering", VORN_TYPE_INT, &mode);
    s.api().options_end();
    EXPECT_EQ(s.scene()->options.texture_filtering, 3);
}

// A PNG whose header claims 100000 x 100000 pixels: refused before anything is allocated for it.
TEST_F(ImageFiles, HugeSizeClaimsAreRefusedBeforeAllocating) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
    };
    const std::string ihdr = "IHDR" + be32(100000) + be32(100000) + std::string{8, 2, 0, 0, 0};
    auto chunk = [&](const std::string& body) {
        const uint32_t crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be32(static_cast<uint32_t>(body.size() - 4)) + body + be32(crc);
    };
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk("IDAT") + chunk("IEND");
    const std::string path = file("huge.png");
    std::ofstream(path, std::ios::binary) << png;
    Session s;
    MessageCapture capture;
    EXPECT_EQ(vorn_image_load(s.scene(), path.c_str(), true, nullptr), nullptr);
    vorn_missing_texture_message(s.scene(), path.c_str(), "render");
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].second.find("too large"), std::string::npos)
        << capture.messages()[0].second;
}

}  // namespace
