// The tiled image texture "vorn_tiled_texturemap": its tile grid, lookups, tile colours, gain and
// gamma, its messages, queries and GPU block.

#include "images/tiled_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "test_pictures.h"
#include "vorn/gpu.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;
using vorn_test::addImage;
using vorn_test::MessageCapture;
using vorn_test::SampledImage;
using vorn_test::Session;
using vorn_test::UvPlane;

// A node with its arrays (the names point into names), set up through its init.
struct Tiled {
    Session s;
    UvPlane plane;
    TiledTexture node;
    // The node receives bare pointers and counts, not copies made here. These vectors own the
    // storage, so they must live, unchanged, as long as the node uses them.
    std::vector<std::string> names;
    std::vector<char*> pointers;
    std::vector<int32_t> us, vs;

    void init(std::vector<std::string> textures, std::vector<int32_t> u, std::vector<int32_t> v) {
        names = std::move(textures), us = std::move(u), vs = std::move(v);
        pointers.clear();
        // The pointers are taken only after the strings have reached their final place in names;
        // moving a short string later could invalidate its pointer.
        for (auto& n : names) pointers.push_back(n.data());
        node.textures = {pointers.data(), static_cast<int64_t>(pointers.size())};
        node.tileu = {us.data(), static_cast<int64_t>(us.size())};
        node.tilev = {vs.data(), static_cast<int64_t>(vs.size())};
        // This replaces a filter set earlier by a test. Other settings, such as gain or bias, are
        // kept and so can be set before this call.
        node.filter = 1;
        vornRay ray;
        ray.scene = s.scene();
        node.init(ray);
    }
    vornColor shade(float x, float y) {
        vornRay ray = plane.hit(x, y, s.scene());
        vornColor c{-1, -1, -1};
        node.evaluate(c, ray);
        return c;
    }
    // The node lets go of its images here, while the session is still alive: members are destroyed
    // only after this body has run.
    ~Tiled() { node.exit(nullptr); }
};

void expectColour(const vornColor& c, const vornColor& e, float tolerance = 1e-6f) {
    EXPECT_NEAR(c.r, e.r, tolerance);
    EXPECT_NEAR(c.g, e.g, tolerance);
    EXPECT_NEAR(c.b, e.b, tolerance);
}

TEST(TiledTexture, InconsistentArraysLeaveTheNodeRed) {
    Tiled t;
    MessageCapture capture;
    // Three names and three v indices but only two u indices: the arrays must have equal lengths.
    t.init({"a", "b", "c"}, {0, 1}, {0, 0, 0});
    EXPECT_EQ(capture.count("Inconsistent tile specification\n", VORN_MSG_CRITICAL), 1);
    EXPECT_FALSE(t.node.ready);
    expectColour(t.shade(0.5f, 0.5f), {1, 0, 0});
    vornRay ray = t.plane.hit(0.5f, 0.5f, t.s.scene());
    // The non-zero start shows that bump writes a zero itself when the node is not ready.
    vornVectorf b{7, 7, 7};
    t.node.bump(b, ray);
    EXPECT_EQ(b, (vornVectorf{0, 0, 0}));
}

TEST(TiledTexture, ATileOutsideTheTableIsReportedAndNotLoaded) {
    Tiled t;
    addImage(t.s.scene(), "first", {0.1f, 0.2f, 0.3f, 1});
    MessageCapture capture;
    // One bad tile does not spoil the node. It is left out of the grid as well, so the good tile
    // (0, 0) alone gives a single slot.
    t.init({"first", "nowhere.exr"}, {0, -1}, {0, 0});
    EXPECT_EQ(capture.count("Invalid texture tile index -1, 0\n", VORN_MSG_CRITICAL), 1);
    EXPECT_EQ(capture.count_containing("nowhere.exr"), 0);  // never looked for
    EXPECT_TRUE(t.node.ready);
    EXPECT_EQ(t.node.slotCount(), 1);
    expectColour(t.shade(0.5f, 0.5f), {0.1f, 0.2f, 0.3f});
}

TEST(TiledTexture, TwoColumnsSampleTheSecondImageAtTheFraction) {
    Tiled t;
    SampledImage* left = addImage(t.s.scene(), "left", {1, 0, 0, 1});
    SampledImage* right = addImage(t.s.scene(), "right", {0, 1, 0, 1});
    t.init({"left", "right"}, {0, 1}, {0, 0});
    EXPECT_EQ(t.node.columns, 2);
    EXPECT_EQ(t.node.slotCount(), 2);
    // 1.5 splits into column 1 and fraction 0.5. The image must be asked at the fraction, which
    // the recorded lookups below confirm.
    expectColour(t.shade(1.5f, 0.2f), {0, 1, 0});
    ASSERT_EQ(right->at.size(), 1u);
    EXPECT_NEAR(right->at[0].first, 0.5f, 1e-5);
    EXPECT_NEAR(right->at[0].second, 0.2f, 1e-5);
    EXPECT_TRUE(left->at.empty());
}

TEST(TiledTexture, SlotsRunRowAfterRowAndEmptyTilesShowTheirColour) {
    Tiled t;
    const vornColor_rgba c[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    const char* names[4] = {"t00", "t10", "t01", "t11"};
    for (int i = 0; i < 4; ++i) addImage(t.s.scene(), names[i], c[i]);
    t.init({"t00", "t10", "t01", "t11"}, {0, 1, 0, 1}, {0, 0, 1, 1});
    ASSERT_EQ(t.node.slotCount(), 4);
    // u = -0.5, v = 1.5: index -1 + 2 = 1, the image of tile (1, 0).
    expectColour(t.shade(-0.5f, 1.5f), {0, 1, 0});
    // Column 1 in row 1 has the index 1 + 1 * 2 = 3, the last slot.
    expectColour(t.shade(1.5f, 1.5f), {1, 1, 0});
    // Beyond the table: the tile's own colour.
    expectColour(t.shade(-0.5f, -0.5f), TiledTexture::tileColor(-1, -1));
    // The index 0 + 2 * 2 = 4 is one past the last slot. For (-1, -1) above it is -1 - 2 = -3. The
    // range check is on this index and not on column and row separately.
    expectColour(t.shade(0.5f, 2.5f), TiledTexture::tileColor(0, 2));
    // A column beyond the last lands in the next row's slot.
    expectColour(t.shade(2.5f, 0.5f), {0, 0, 1});
}

TEST(TiledTexture, WithoutTexturesEveryHitShowsItsTileColour) {
    Tiled t;
    t.init({}, {}, {});
    // Empty arrays still give a grid of one slot, which holds no image.
    EXPECT_EQ(t.node.slotCount(), 1);
    // Known answers of the tile hash.
    const struct {
        int64_t i, j;
        vornColor c;
    } cases[] = {{0, 0, {0.25f, 1.0f, 0.7834650f}},
                 {2, -2, {1.0f, 0.3186152f, 0.25f}},
                 {1, 0, {0.25f, 0.8017507f, 1.0f}},
                 {-1, 1, {1.0f, 0.5756074f, 0.25f}}};
    for (const auto& k : cases) expectColour(TiledTexture::tileColor(k.i, k.j), k.c, 1e-5f);
    expectColour(t.shade(0.5f, 0.5f), cases[0].c, 1e-5f);  // the one slot is empty
    // Rounding is downwards, so the tile is (2, -2). With one column its index is 2 - 2 = 0, the
    // empty slot, yet the colour is that of the real tile and not of tile (0, 0).
    expectColour(t.shade(2.3f, -1.7f), cases[1].c, 1e-5f);
    // Likewise -0.2 falls in column -1 and 1.9 in row 1, and the index -1 + 1 is 0 again.
    expectColour(t.shade(-0.2f, 1.9f), cases[3].c, 1e-5f);
}

TEST(TiledTexture, GainGammaAndClamp) {
    const struct {
        float gain, gamma;
        int clamp;
        vornColor expected;
    } cases[] = {
        {1.0f, 0.0f, 0, {0.5f, 0.25f, 0.8f}},      // gamma 0 is off
        {1.0f, 1.0f, 0, {0.5f, 0.25f, 0.8f}},      // so is 1
        {1.0f, 2.0f, 0, {0.25f, 0.0625f, 0.64f}},  // 2 squares
        {2.0f, 1.0f, 0, {1.0f, 0.5f, 1.6f}},      {2.0f, 1.0f, 1, {1.0f, 0.5f, 1.0f}},
        {2.0f, 2.0f, 1, {1.0f, 0.25f, 1.0f}},  // gain before gamma, clamp last
    };
    for (const auto& c : cases) {
        Tiled t;
        // The alpha of 0.5 must not darken the result: with gain 1 and no gamma the colour comes
        // back as stored.
        addImage(t.s.scene(), "grey", {0.5f, 0.25f, 0.8f, 0.5f});
        // The settings come before init, because init is where gammaOn is worked out from gamma.
        t.node.gain = c.gain, t.node.gamma = c.gamma, t.node.clamp = c.clamp;
        t.init({"grey"}, {0}, {0});
        EXPECT_EQ(t.node.gammaOn, c.gamma == 2.0f);
        // In the last case green goes 0.25 * 2 = 0.5, squared 0.25; gamma first would give 0.125.
        // Blue goes 0.8 * 2 = 1.6, squared 2.56, clamped to 1.
        expectColour(t.shade(0.5f, 0.5f), c.expected, 1e-6f);
    }
}

TEST(TiledTexture, ATileGivenTwiceUsesTheLaterImageAndReleasesTheEarlier) {
    Tiled t;
    addImage(t.s.scene(), "early", {1, 0, 0, 1});
    addImage(t.s.scene(), "late", {0, 0, 1, 1});
    t.init({"early", "late"}, {0, 0}, {0, 0});
    expectColour(t.shade(0.5f, 0.5f), {0, 0, 1});
    // The earlier image's use went back at once: the database's own release is its last, and
    // the later image is still held by the node.
    vornImage* early = vorn_image_db_find(t.s.scene(), "early");
    vornImage* late = vorn_image_db_find(t.s.scene(), "late");
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    // Freeing early gives up its last use, so the pointer is dead from here on and the image is
    // looked up by name again.
    vorn_image_free(t.s.scene(), early, false);
    vorn_image_free(t.s.scene(), late, false);
    EXPECT_EQ(vorn_image_db_find(t.s.scene(), "early"), nullptr);
    // The address is compared as well, which shows that the same image is still there and was not
    // loaded anew.
    EXPECT_EQ(vorn_image_db_find(t.s.scene(), "late"), late);
    expectColour(t.shade(0.5f, 0.5f), {0, 0, 1});
}

TEST(TiledTexture, BumpsFollowTheImageAgainstTheUDirection) {
    // The ramp is a generated file, so the test cannot go on if the pictures were not made.
    ASSERT_TRUE(vorn_test::pictures().made);
    const std::string ramp = vorn_test::pictures().path("ramp.exr");  // dark to bright along u
    Tiled t;
    t.init({ramp}, {0}, {0});
    vornRay ray = t.plane.hit(0.5f, 0.5f, t.s.scene());
    vornVectorf b;
    t.node.bump(b, ray);
    // The tile's tangent runs against dP/du.
    EXPECT_LT(b.x, 0.0f);
    // The ramp changes along u only, so there is no slope in the other direction.
    EXPECT_NEAR(b.y, 0.0f, 1e-6);
    // Off every tile: no bump.
    vornRay off = t.plane.hit(1.5f, 0.5f, t.s.scene());
    vornVectorf none{3, 3, 3};
    t.node.bump(none, off);
    EXPECT_EQ(none, (vornVectorf{0, 0, 0}));
}

TEST(TiledTexture, InfoAnswersTheNamesInOrder) {
    Tiled t;
    // No such images are added to the session. The answers come from the name array, whether or
    // not a picture could be loaded.
    t.init({"a.exr", "b.exr", "c.exr"}, {0, 1, 2}, {0, 0, 0});
    int32_t count = -1;
    EXPECT_TRUE(t.node.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 3);
    const char* names[3] = {};
    EXPECT_TRUE(t.node.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    EXPECT_STREQ(names[0], "a.exr");
    EXPECT_STREQ(names[1], "b.exr");
    EXPECT_STREQ(names[2], "c.exr");
    // A query that the node does not answer returns false.
    EXPECT_FALSE(t.node.info(nullptr, 4115, names));

    Tiled none;
    none.init({}, {}, {});
    EXPECT_FALSE(none.node.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    // The count query returns false without textures but still writes 0 over the 3 from above; the
    // names query below leaves its buffer alone.
    EXPECT_EQ(count, 0);
    const char* untouched[1] = {"x"};
    EXPECT_FALSE(none.node.info(nullptr, VORN_QUERY_TEXTURE_NAMES, untouched));
    EXPECT_STREQ(untouched[0], "x");
}

TEST(TiledTexture, GpuBlockHoldsTheSettingsAndOneEntryPerSlot) {
    Tiled t;
    t.node.bias = -1.5f;
    t.node.normal_map = 1;
    // The grid size comes from the largest indices plus one: (2 + 1) * (1 + 1) = 6 slots for only
    // three given tiles.
    t.init({"a", "b", "c"}, {0, 2, 1}, {0, 1, 1});  // 3 columns, 2 rows
    ASSERT_EQ(t.node.slotCount(), 6);
    vornGPU_shader form;
    const char* const module = "module";
    form.program = module;
    // Program and length are filled in beforehand to show that the node leaves them as they are
    // and supplies only the parameters.
    form.program_length = 9;
    ASSERT_EQ(t.node.gpu_program(&form, *t.s.scene()), 1);
    EXPECT_EQ(form.program, module);
    EXPECT_EQ(form.program_length, 9u);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
    // A header of 36 bytes is followed by 16 bytes per slot: 36 + 96 = 132.
    ASSERT_EQ(form.parameters_size, 36u + 16u * 6u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    auto i32 = [&](size_t at) {
        int32_t v;
        // The bytes are copied out because the block is raw memory, and reading it through a
        // pointer of another type would break the aliasing rules.
        std::memcpy(&v, b + at, 4);
        return v;
    };
    float f;
    std::memcpy(&f, b + 8, 4);
    EXPECT_EQ(f, -1.5f);
    EXPECT_EQ(i32(4), 1);   // filter
    EXPECT_EQ(i32(24), 1);  // normal_map
    EXPECT_EQ(i32(28), 3);  // columns
    EXPECT_EQ(i32(32), 6);  // slots
    // The entries stand in the order in which the tiles were given, not in slot order: tile (2, 1)
    // is the second entry although its slot is 2 + 1 * 3 = 5.
    const int32_t expected[3][2] = {{0, 0}, {2, 1}, {1, 1}};
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(i32(36 + 16 * e), expected[e][0]) << e;
        EXPECT_EQ(i32(40 + 16 * e), expected[e][1]) << e;
        EXPECT_EQ(i32(44 + 16 * e), 0) << e;
    }
    // Room is reserved for six entries but three are written; the first unused one reads as zero.
    EXPECT_EQ(i32(36 + 16 * 3), 0);  // entries only for the given tiles
    // This block is an allocation of its own, unlike one that points into the node, and whoever
    // asked for it frees it.
    vorn_free(form.parameters);
}

}  // namespace
