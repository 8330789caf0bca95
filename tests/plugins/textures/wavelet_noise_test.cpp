// The wavelet noise: the tile's size and period, its gradient, the octave offsets, the shared
// tile built once, the thresholds, the bump weights and the frame cache of repeated set-ups.

#include "patterns/wavelet_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::WaveletNoiseNode;
using vorn::tex::WaveletNoiseTile;

TEST(WaveletNoise, TileSizes) {
    EXPECT_EQ(WaveletNoiseTile(7, 1).n, 128);
    EXPECT_EQ(WaveletNoiseTile(7, 3).n, 4);
    EXPECT_EQ(WaveletNoiseTile(7, 16).n, 16);
}

TEST(WaveletNoise, PeriodicTile) {
    const WaveletNoiseTile t(11, 16);
    const vornVectorf points[] = {{0.375f, 1.625f, 2.25f}, {-3.5f, 7.125f, 0.0625f}, {12.75f, -0.25f, 5.5f}};
    int nonzero = 0;
    for (const vornVectorf& p : points) {
        const float v = t.evaluate(p);
        EXPECT_EQ(v, t.evaluate({p.x + 16, p.y, p.z}));
        EXPECT_EQ(v, t.evaluate({p.x, p.y - 16, p.z}));
        EXPECT_EQ(v, t.evaluate({p.x, p.y, p.z + 32}));
        if (v != 0.0f) ++nonzero;
    }
    EXPECT_EQ(nonzero, 3);
    EXPECT_TRUE(std::isnan(t.evaluate({NAN, 0, 0})));
    EXPECT_TRUE(std::isnan(t.evaluate({INFINITY, 0, 0})));
    EXPECT_TRUE(std::isfinite(t.evaluate({3e18f, -7e19f, 1e30f})));  // beyond 64-bit lattice indices
}

TEST(WaveletNoise, GradientAgreesWithDifferences) {
    const WaveletNoiseTile t(5, 16);
    const float h = 1e-2f;
    for (const vornVectorf& p : {vornVectorf{0.3f, 1.7f, 2.2f}, vornVectorf{5.1f, -2.6f, 9.9f}}) {
        vornVectorf g;
        const float v = t.evaluateGradient(p, g);
        EXPECT_EQ(v, t.evaluate(p));
        EXPECT_NEAR(g.x, (t.evaluate({p.x + h, p.y, p.z}) - t.evaluate({p.x - h, p.y, p.z})) / (2 * h), 1e-3);
        EXPECT_NEAR(g.y, (t.evaluate({p.x, p.y + h, p.z}) - t.evaluate({p.x, p.y - h, p.z})) / (2 * h), 1e-3);
        EXPECT_NEAR(g.z, (t.evaluate({p.x, p.y, p.z + h}) - t.evaluate({p.x, p.y, p.z - h})) / (2 * h), 1e-3);
    }
}

// Digit by digit in single precision: not the exact radical inverse (0.953625470, 0.588826197,
// 0.799263273 for octave 0).
TEST(WaveletNoise, OctaveOffsets) {
    const vornVectorf a = vorn::tex::octaveOffset(0), b = vorn::tex::octaveOffset(1);
    EXPECT_NEAR(a.x, 0.547375441f, 1e-7);
    EXPECT_NEAR(a.y, 0.403640985f, 1e-7);
    EXPECT_NEAR(a.z, 0.799263299f, 1e-7);
    EXPECT_NEAR(b.x, 0.0473754704f, 1e-7);
    EXPECT_NEAR(b.y, 0.736974299f, 1e-7);
    EXPECT_NEAR(b.z, 0.999263287f, 1e-7);
    EXPECT_GT(std::fabs(a.x - 0.953625470f), 0.1f);
}

TEST(WaveletNoise, ConcurrentSetUpsShareOneTile) {
    vorn_test::MessageCapture messages;
    std::vector<WaveletNoiseNode> nodes(16);
    std::vector<std::thread> threads;
    for (auto& n : nodes)
        threads.emplace_back([&n] {
            vornRay ray;
            n.init(ray);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(WaveletNoiseTile::sharedBuilds(), 1);
    for (auto& n : nodes) EXPECT_EQ(n.tile, &WaveletNoiseTile::shared());
    EXPECT_EQ(messages.count("Initializing wavelet noise\n", VORN_MSG_INFO), 16);
    EXPECT_EQ(WaveletNoiseTile::shared().n, 128);
    for (auto& n : nodes) n.exit(nullptr);
}

struct Ready {
    WaveletNoiseNode t;
    vornRay ray;
    Ready() {
        t.init(ray);
        ray.hit_point = {0.3, 0.7, 1.9};
        ray.normal = {0, 0, 1};
    }
    ~Ready() { t.exit(nullptr); }
};

TEST(WaveletNoise, EqualThresholdsAtTheirValue) {
    Ready r;
    const vornVectorf P{0.3f, 0.7f, 1.9f};
    r.t.low = r.t.high = r.t.tile->evaluate(P);
    const vornColor c = r.t.colorAt(P);
    EXPECT_TRUE(std::isnan(c.r) && std::isnan(c.g) && std::isnan(c.b));
    vornColor out;
    r.t.evaluate(out, r.ray);
    EXPECT_TRUE(out.r == 0.0f && out.g == 0.0f && out.b == 0.0f);
}

TEST(WaveletNoise, ThresholdsAndBrightness) {
    Ready r;
    for (auto& c : r.t.color) c = {0.1f, 0.1f, 0.1f};
    r.t.low = -100.0f, r.t.high = -99.0f;  // every octave above high
    vornColor out;
    r.t.evaluate(out, r.ray);
    EXPECT_FLOAT_EQ(out.r, 0.8f);
    r.t.brightness = 2.0f;
    r.t.evaluate(out, r.ray);
    EXPECT_EQ(out.r, 1.0f);
    r.t.clamp = 0;
    r.t.evaluate(out, r.ray);
    EXPECT_FLOAT_EQ(out.r, 1.6f);
    r.t.low = 100.0f, r.t.high = 101.0f;  // every octave below low
    r.t.evaluate(out, r.ray);
    EXPECT_EQ(out.r, 0.0f);
}

TEST(WaveletNoise, BumpWeights) {
    Ready r;
    vornVectorf b;
    r.t.bump(b, r.ray);
    EXPECT_TRUE(b.x != 0.0f || b.y != 0.0f);
    for (float& w : r.t.bump_weight) w = 0.0f;
    r.t.bump(b, r.ray);
    EXPECT_TRUE(b.x == 0.0f && b.y == 0.0f && b.z == 0.0f);
}

TEST(WaveletNoise, RepeatedSetUpKeepsNoStaleCache) {
    WaveletNoiseNode t;
    vornRay ray;
    t.init(ray);  // the shared tile exists before counting
    t.exit(nullptr);
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    t.init(ray);
    vornColor c;
    t.evaluate(c, ray);
    t.init(ray);
    t.evaluate(c, ray);
    t.exit(nullptr);
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}

}  // namespace
