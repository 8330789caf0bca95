// The Gabor noise: an empty noise is its shift times its scale, the value is continuous across
// cell borders, repeatable, constant along texture z, and leaves the result's fourth component.

#include "patterns/gabor_noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plain_texture.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::GaborNoise;

struct Node {
    GaborNoise t;
    vornRay ray;
    explicit Node(void (*set)(GaborNoise&) = nullptr) {
        if (set) set(t);
        t.init(ray);
    }
    ~Node() { t.exit(nullptr); }
    float value(float x, float y, float z = 0.0f, float* alpha = nullptr) {
        ray.hit_point = {x, y, z};
        float out[4] = {0.0f, 0.0f, 0.0f, 0.25f};
        t.evaluate(*reinterpret_cast<vornColor*>(out), ray);
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(out[1], out[2]);
        if (alpha) *alpha = out[3];
        return out[0];
    }
};

TEST(GaborNoise, NoImpulsesGiveShiftTimesScale) {
    for (float density : {0.0f, -1.0f}) {
        Node n;
        n.t.density = density;
        n.t.init(n.ray);
        for (const vornVectorf& p : texture_test::randomPoints(200, 3u))
            EXPECT_EQ(n.value(p.x, p.y, p.z), 0.5f);
    }
}

TEST(GaborNoise, ContinuousAcrossCellBordersAndRepeatable) {
    Node n;
    int varied = 0;
    for (int i = 0; i < 50; ++i) {
        const float y = 0.37f + 0.71f * static_cast<float>(i);
        const float border = static_cast<float>(i % 7 - 3);
        const float on = n.value(border, y), before = n.value(std::nextafter(border, -10.0f), y);
        EXPECT_NEAR(on, before, 1e-3) << border << " " << y;
        EXPECT_EQ(n.value(border, y), on);  // the same hit, the same value
        if (std::fabs(on - 0.5f) > 0.05f) ++varied;
    }
    EXPECT_GT(varied, 10);  // the noise is not flat
}

TEST(GaborNoise, ConstantAlongTextureZAndKeepsTheFourthComponent) {
    Node n;
    for (const vornVectorf& p : texture_test::randomPoints(100, 9u, 8.0f)) {
        float alpha = 0.0f;
        EXPECT_EQ(n.value(p.x, p.y, p.z), n.value(p.x, p.y, p.z + 3.5f, &alpha));
        EXPECT_EQ(alpha, 0.25f);
    }
}

TEST(GaborNoise, OneOrientationAndOneFrequency) {
    // A whole turn of orientation is no turn; a frequency range of width 0 is that frequency.
    Node a([](GaborNoise& t) { t.omega_0 = t.omega_1 = 0.0f, t.F_0 = t.F_1 = 1.5f; });
    Node b([](GaborNoise& t) { t.omega_0 = t.omega_1 = 1.0f, t.F_0 = t.F_1 = 1.5f; });
    Node c([](GaborNoise& t) { t.omega_0 = t.omega_1 = 0.0f, t.F_0 = 1.5f, t.F_1 = 2.5f; });
    int differ = 0;
    for (const vornVectorf& p : texture_test::randomPoints(200, 4u, 10.0f)) {
        EXPECT_NEAR(a.value(p.x, p.y), b.value(p.x, p.y), 1e-4);
        if (std::fabs(a.value(p.x, p.y) - c.value(p.x, p.y)) > 1e-3f) ++differ;
    }
    EXPECT_GT(differ, 100);
}

TEST(GaborNoise, FarPointsGiveAValue) {
    Node n;
    EXPECT_TRUE(std::isfinite(n.value(3e30f, -3e30f)));
}

}  // namespace
