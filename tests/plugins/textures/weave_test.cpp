// The weave textures: the threads and their weights, contrast, the gaps with their alpha, the
// thread shape and shadows, the coordinate query, a missed mapping and the second one's GPU block.

#include "patterns/weave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu_program_text.h"
#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace {

using vorn::tex::Weave2Node;
using vorn::tex::WeaveNode;

vornRay hitAt(float x, float y, vornVector n = {0, 0, 1}) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {x, y, 0.0};
    ray.normal = ray.geometric_normal = n;
    ray.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    return ray;
}

TEST(Weave, ThreadsOfBothDirections) {
    WeaveNode t;
    int side = 0;
    EXPECT_EQ(t.pattern(0.5f, 0.5f, side), 1.0f);
    EXPECT_EQ(side, 1);
    EXPECT_TRUE(texture_test::same(t.sample(0.5f, 0.5f), t.thread_u));
    EXPECT_EQ(t.pattern(1.5f, 0.5f, side), 1.0f);
    EXPECT_EQ(side, -1);
    EXPECT_TRUE(texture_test::same(t.sample(1.5f, 0.5f), t.thread_v));
    int gaps = 0;
    for (const vornVectorf& p : texture_test::randomPoints(300, 8u, 8.0f))
        if (t.pattern(p.x, p.y, side) == 0.0f) ++gaps;
    EXPECT_GT(gaps, 10);
}

TEST(Weave, ContrastZeroWeighsOneEverywhere) {
    WeaveNode t;
    t.contrast = 0.0f;
    int side;
    for (const vornVectorf& p : texture_test::randomPoints(100, 5u, 8.0f))
        EXPECT_EQ(t.pattern(p.x, p.y, side), 1.0f);
}

TEST(Weave, AverageColourOfThePattern) {
    WeaveNode t;
    vornRay ray;
    t.init(ray);
    // 64 samples of red and green threads and black gaps.
    EXPECT_GT(t.average.r, 0.1f);
    EXPECT_GT(t.average.g, 0.1f);
    EXPECT_EQ(t.average.b, 0.0f);
    EXPECT_LT(t.average.r + t.average.g, 1.0f);
    t.exit(nullptr);
}

TEST(Weave, FailedProjection) {
    WeaveNode t;  // not set up
    t.gap_color = {0.3f, 0.2f, 0.1f};
    vornRay ray = hitAt(0.5f, 0.5f);
    vornColor c;
    t.evaluate(c, ray);
    EXPECT_TRUE(texture_test::same(c, t.gap_color));
    vornVectorf b{1, 1, 1};
    t.bump(b, ray);
    EXPECT_TRUE(texture_test::same(b, vornVectorf{0, 0, 0}));
    vornTex_source_query record;
    EXPECT_FALSE(t.info(&ray, VORN_QUERY_SOURCE_UV, &record));
}

struct Ready2 {
    Weave2Node t;
    explicit Ready2(void (*set)(Weave2Node&) = nullptr) {
        if (set) set(t);
        vornRay ray;
        t.init(ray);
    }
    ~Ready2() { t.exit(nullptr); }
};

TEST(Weave2, ThreadsAndGaps) {
    Ready2 n;
    const auto& f = n.t.f;
    // Cell (2, 4): k = 0, the warp first.
    vorn::tex::Weave2Sample s = f.pattern(2.5f + 0.39f, 4.5f + 0.45f);
    EXPECT_EQ(s.alpha, 1.0f);
    EXPECT_EQ(s.color[0], f.warp_color[0]);
    s = f.pattern(2.5f + 0.41f, 4.5f + 0.2f);  // beyond the warp: the weft
    EXPECT_EQ(s.color[0], f.weft_color[0]);
    s = f.pattern(2.5f - 0.45f, 4.5f + 0.42f);  // both missed
    EXPECT_EQ(s.alpha, 0.0f);
    EXPECT_EQ(s.height, 0.0f);
    EXPECT_EQ(s.color[0], f.gap_color[0]);
    s = f.pattern(3.5f + 0.1f, 4.5f + 0.3f);  // cell (3, 4): k = 1, the weft first
    EXPECT_EQ(s.color[0], f.weft_color[0]);
}

TEST(Weave2, ShapeAndShadows) {
    Ready2 a;
    EXPECT_FLOAT_EQ(a.t.f.pattern(0.5f + 0.2f, 0.5f).height, 0.866025388f);  // cx = 0.5
    Ready2 b([](Weave2Node& t) { t.f.shape = 2.0f, t.f.thread_shadows = 1; });
    const vorn::tex::Weave2Sample s = b.t.f.pattern(0.5f + 0.2f, 0.5f);
    EXPECT_FLOAT_EQ(s.height, 0.75f);
    EXPECT_FLOAT_EQ(s.color[0], 0.25f * 0.75f);
    Ready2 c([](Weave2Node& t) { t.f.warp_width = 1.0f, t.f.weft_width = -2.0f; });
    EXPECT_EQ(c.t.f.warp_scale, 2.0f);
    EXPECT_EQ(c.t.f.weft_scale, 2.0f);
}

TEST(Weave2, SourceQueryAndMissedMapping) {
    Ready2 n([](Weave2Node& t) {
        t.map.uv_scale_u = t.map.uv_scale_v = 1.0f;
        t.map.uv_projection = vorn::tex::kMappingPlanar, t.map.uv_flags = 0;
    });
    vornRay up = hitAt(0.3f, 0.7f, {0, 1, 0});
    vornTex_source_query record;
    ASSERT_TRUE(n.t.info(&up, VORN_QUERY_SOURCE_UV, &record));
    // Planar: u = z = 0, v = x; the doubled units put 2 x through the transform once more, doubled.
    EXPECT_NEAR(record.u, 0.0f, 1e-6);
    EXPECT_NEAR(record.v, 8 * 0.3f, 1e-5);
    vornRay down = hitAt(0.3f, 0.7f, {0, -1, 0});
    EXPECT_FALSE(n.t.info(&down, VORN_QUERY_SOURCE_UV, &record));
    float c[4] = {9, 9, 9, 9};  // RGBA
    n.t.evaluate(*reinterpret_cast<vornColor*>(c), down);
    EXPECT_EQ(c[3], 0.0f);
    EXPECT_EQ(c[0], n.t.f.gap_color[0]);
    vornVectorf b{1, 1, 1};
    n.t.bump(b, down);
    EXPECT_TRUE(texture_test::same(b, vornVectorf{0, 0, 0}));
}

TEST(Weave2, GpuBlock) {
    Ready2 n([](Weave2Node& t) { t.f.grain = 0.5f, t.f.fibers = 2.0f, t.map.uv_unit_v = 3.0f; });
    vornGPU_shader g{};
    ASSERT_EQ(n.t.gpu_program(&g, *reinterpret_cast<const vornScene*>(&n.t)), 1);
    texture_test::expectSolidTextureForm(g, vorn::tex::GpuTexture::weave2, 296, true);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    float v[2];
    std::memcpy(v, b + 32, 8);
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[1], 6.0f);
    uint64_t seed;
    std::memcpy(&seed, b + 264, 8);
    EXPECT_EQ(seed, 0x47E4CE4B896CDD1Dull);
    std::memcpy(v, b + 272, 8);
    EXPECT_EQ(v[0], 2.5f);
    EXPECT_EQ(v[1], 2.5f);
    std::memcpy(v, b + 280, 8);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(v[1], 0.75f);
    std::memcpy(v, b + 288, 8);
    EXPECT_FLOAT_EQ(v[0], 0.05f);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    vorn_free(g.parameters);
}

}  // namespace
