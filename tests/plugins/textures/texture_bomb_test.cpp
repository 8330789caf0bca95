// The texture bomb: its messages, the background when nothing loads or no patch reaches the hit,
// the images of the features (drawn from their ids alone), the soft patch edges, the reciprocal
// scales, the images handed back at exit, and pictures through the real core.

#include "images/texture_bomb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "plain_texture.h"
#include "test_pictures.h"
#include "texture_harness.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::TextureBomb;

// A bomb in a session of its own whose scene holds a red image "red.png" and a blue one
// "blue.png"; shaded at points of the plane z = 0 without object.
struct Bomb {
    vorn_test::Session session;
    // The core keeps its record of an instance just before it: an instance it did not make reads
    // an empty one (no links).
    alignas(16) void* prefix[2] = {nullptr, nullptr};
    TextureBomb node;
    vornRay ray;
    vornMaterial material;
    std::vector<const char*> names;

    Bomb() {
        vorn_test::addImage(session.scene(), "red.png", {1, 0, 0, 1});
        vorn_test::addImage(session.scene(), "blue.png", {0, 0, 1, 1});
        material.name = "M";
        ray.scene = session.scene();
        ray.hit_material = &material;
        ray.normal = {0, 0, 1};
    }
    ~Bomb() { node.exit(&ray); }
    void init(std::vector<const char*> list) {
        names = std::move(list);
        node.textures = {names.data(), static_cast<int64_t>(names.size())};
        node.init(ray);
    }
    vornColor_rgba at(float x, float y) {
        ray.hit_point = {x, y, 0};
        float c[4] = {9, 9, 9, 9};  // the node writes four floats
        node.evaluate(*reinterpret_cast<vornColor*>(c), ray);
        return {c[0], c[1], c[2], c[3]};
    }
};

bool same(const vornColor_rgba& a, const vornColor_rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(TextureBomb, Messages) {
    Bomb b;
    vorn_test::MessageCapture messages;
    b.node.filtering = 2;
    b.init({"a.png", "red.png"});
    EXPECT_EQ(messages.count("Cannot load texture \"a.png\" used by material \"M\"\n", VORN_MSG_CRITICAL), 1);
    EXPECT_EQ(
        messages.count("Texture \"red.png\" does not have a mipmap. Using bilinear\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(messages.count("red.png loaded\n", VORN_MSG_INFO), 1);
    EXPECT_EQ(b.node.imageCount(), 1);
}

TEST(TextureBomb, NothingLoadedShowsTheBackground) {
    Bomb b;
    b.node.background = {0.3f, 0.6f, 0.9f};
    b.node.gain = 3.0f;
    b.node.contrast = 2.0f;
    b.init({"missing.png"});
    for (float x : {0.0f, 0.37f, 5.2f}) EXPECT_TRUE(same(b.at(x, 1.5f), {0.3f, 0.6f, 0.9f, 1.0f}));
    Bomb none;
    none.node.background = {0.3f, 0.6f, 0.9f};
    none.init({});
    EXPECT_TRUE(same(none.at(0.2f, 0.1f), {0.3f, 0.6f, 0.9f, 1.0f}));
}

TEST(TextureBomb, NoPatchReachesTheHit) {
    Bomb b;
    b.node.background = {0.5f, 0.5f, 0.5f};
    b.node.patch_scale = 0.0f;
    b.init({"red.png"});
    for (float x : {0.0f, 0.37f, 5.2f}) {
        const vornColor_rgba c = b.at(x, 0.7f);
        EXPECT_NEAR(c.r, 0.25f, 1e-6);
        EXPECT_NEAR(c.g, 0.25f, 1e-6);
        EXPECT_NEAR(c.b, 0.25f, 1e-6);
        EXPECT_NEAR(c.a, 1.0f, 1e-6);
    }
}

TEST(TextureBomb, FeatureImagesFollowTheirIdsAndTheImageCount) {
    Bomb a, b;
    a.node.voronoi = b.node.voronoi = 1;
    a.node.blend = b.node.blend = 0.0f;
    a.init({"red.png", "blue.png"});
    b.init({"red.png", "gone.png", "blue.png"});  // the failed name leaves no entry
    int red = 0, blue = 0;
    for (const vornVectorf& p : texture_test::randomPoints(200, 5u, 8.0f)) {
        const vornColor_rgba c = a.at(p.x, p.y);
        EXPECT_TRUE(same(c, b.at(p.x, p.y)));
        EXPECT_EQ(c.g, 0.0f);
        red += c.r == 1.0f && c.b == 0.0f;
        blue += c.b == 1.0f && c.r == 0.0f;
    }
    EXPECT_EQ(red + blue, 200);  // blend 0: always the nearest feature's image
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    // The chain's first value picks the image.
    uint64_t x = 77;
    x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
    EXPECT_EQ(TextureBomb::imageIndex(77, 5), (x * 0x2545F4914F6CDD1DULL) % 5);
}

TEST(TextureBomb, PatchEdges) {
    EXPECT_FLOAT_EQ(TextureBomb::patchAlpha(0.5f, 0.5f, 0.7f, 0.8f), 0.8f);
    EXPECT_FLOAT_EQ(TextureBomb::patchAlpha(0.0f, 0.0f, 0.7f, 0.8f), (1.0f - 0.7f) * 0.8f);
    // O = 0.5: k = -(3 O^2 - 2 O^3) = -0.5.
    EXPECT_NEAR(TextureBomb::patchAlpha(0.5f + std::sqrt(0.125f), 0.5f, 1.0f, 1.0f), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(TextureBomb::patchAlpha(NAN, 0.5f, 0.7f, 0.8f), 0.8f);
}

TEST(TextureBomb, ScalesThatAreNotPositiveActAsOne) {
    std::vector<vornColor_rgba> first;
    for (float s : {1.0f, 0.0f, -2.0f}) {
        Bomb b;
        b.node.scale = s;
        b.node.texture_scale = s;
        b.init({"red.png", "blue.png"});
        std::vector<vornColor_rgba> got;
        for (const vornVectorf& p : texture_test::randomPoints(40, 9u, 6.0f)) {
            got.push_back(b.at(p.x, p.y));
            EXPECT_TRUE(std::isfinite(got.back().r));
        }
        if (first.empty()) first = got;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same(got[i], first[i])) << s << " " << i;
    }
}

TEST(TextureBomb, ExitHandsTheImagesBackAndInitLoadsThemAgain) {
    Bomb b;
    b.init({"red.png"});
    EXPECT_EQ(b.node.imageCount(), 1);
    b.node.exit(&b.ray);
    EXPECT_EQ(b.node.imageCount(), 0);
    EXPECT_TRUE(same(b.at(0.1f, 0.1f), {1, 1, 1, 1}));  // not ready: the background
    vorn_test::MessageCapture messages;
    b.node.init(b.ray);
    b.node.init(b.ray);  // again without exit: the earlier frames and images go first
    EXPECT_EQ(messages.count("red.png loaded\n", VORN_MSG_INFO), 2);
    EXPECT_EQ(b.node.imageCount(), 1);
}

// Through the real core and "edgeshader_rgba_rgb": one uniform float picture behind every patch.
TEST(TextureBombEndToEnd, PatchesOfOneUniformPicture) {
    const auto& pictures = vorn_test::pictures();
    ASSERT_TRUE(pictures.made);
    const std::string exr = pictures.path("bomb_uniform.exr");
    ASSERT_TRUE(vorn_test::run(
        {"oiiotool", "--pattern", "constant:color=0.5,0.25,1,1", "4x4", "4", "-d", "float", "-o", exr}));
    vorn_test::TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* bomb = h.node("vorn_texture_bomb", [&](vornScene_api& api) {
        const char* names[] = {exr.c_str()};
        const vornPacked_array list{names, 1};
        const float patch = 100.0f, blend = 0.0f;
        api.parameter("textures", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &list);
        api.parameter("patch_scale", VORN_TYPE_FLOAT, &patch);
        api.parameter("blend", VORN_TYPE_FLOAT, &blend);
    });
    ASSERT_NE(bomb, nullptr);
    vornShader* rgb = h.node("edgeshader_rgba_rgb", [bomb](vornScene_api& api) {
        api.parameter("input", VORN_TYPE_SHADER_REF, &bomb);
    });
    ASSERT_NE(rgb, nullptr);
    vorn_test::HarnessView view;
    view.samples = 2;
    vorn_test::Picture p;
    ASSERT_TRUE(h.render(rgb, {}, view, p)) << h.error();
    for (const vornColor& c : p.pixels) {
        EXPECT_EQ(c.r, 0.25f);
        EXPECT_EQ(c.g, 0.0625f);
        EXPECT_EQ(c.b, 1.0f);
    }
}

TEST(TextureBombEndToEnd, VoronoiCellsOfTwoPictures) {
    const auto& pictures = vorn_test::pictures();
    ASSERT_TRUE(pictures.made);
    const std::string red = pictures.path("bomb_red.png"), blue = pictures.path("bomb_blue.png");
    ASSERT_TRUE(vorn_test::run(
        {"oiiotool", "--pattern", "constant:color=1,0,0", "4x4", "3", "-d", "uint8", "-o", red}));
    ASSERT_TRUE(vorn_test::run(
        {"oiiotool", "--pattern", "constant:color=0,0,1", "4x4", "3", "-d", "uint8", "-o", blue}));
    vorn_test::TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* bomb = h.node("vorn_texture_bomb", [&](vornScene_api& api) {
        const char* names[] = {red.c_str(), blue.c_str()};
        const vornPacked_array list{names, 2};
        const int on = 1;
        const float scale = 0.1f;  // cells of about a tenth of the quad
        api.parameter("textures", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &list);
        api.parameter("voronoi", VORN_TYPE_BOOL, &on);
        api.parameter("scale", VORN_TYPE_FLOAT, &scale);
    });
    ASSERT_NE(bomb, nullptr);
    vornShader* rgb = h.node("edgeshader_rgba_rgb", [bomb](vornScene_api& api) {
        api.parameter("input", VORN_TYPE_SHADER_REF, &bomb);
    });
    vorn_test::HarnessView view;
    view.columns = view.rows = 24;
    view.samples = 1;
    vorn_test::Picture p;
    ASSERT_TRUE(h.render(rgb, {}, view, p)) << h.error();
    int red_pixels = 0, blue_pixels = 0;
    for (const vornColor& c : p.pixels) {
        EXPECT_EQ(c.g, 0.0f);
        red_pixels += c.r == 1.0f && c.g == 0.0f && c.b == 0.0f;
        blue_pixels += c.r == 0.0f && c.g == 0.0f && c.b == 1.0f;
    }
    EXPECT_GT(red_pixels, 0);
    EXPECT_GT(blue_pixels, 0);
}

TEST(TextureBombEndToEnd, Installer) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const vornInstaller* in = vorn_find_shader_installer(s.scene(), "vorn_texture_bomb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->return_type(), 2);
    EXPECT_EQ(in->flags(), 0x800u);
    EXPECT_EQ(in->instance_size(), sizeof(TextureBomb));
    EXPECT_EQ(vorn_parameter_count(in->parameter_info()), 13);
}

}  // namespace
