#include "patterns/solid_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"

namespace {

using namespace vorn::tex;

const vornVectorf kPoints[] = {{0.31f, 0.72f, -0.15f}, {2.5f, -1.25f, 3.75f}, {-7.1f, 0.05f, 11.9f}};

vornVectorf moved(vornVectorf p, int axis) {
    p[axis] += 0.1f;
    return p;
}

// Each bump is the finite difference of the texture's own value with the texture's factor.
template <class T>
void expectDifferenceBump(const T& t, float factor) {
    for (const vornVectorf& p : kPoints) {
        const vornVectorf b = t.bumpAt(p);
        const float v0 = t.value(p);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b[k], (t.value(moved(p, k)) - v0) * factor) << k;
    }
}

TEST(SolidNoise, BumpFactors) {
    Granite g;
    g.bump_height = 0.3f;
    expectDifferenceBump(g, -10.0f * 0.3f);
    Marble m;
    m.veinPower = 2.0f;
    m.bump_height = 0.2f;
    expectDifferenceBump(m, 10.0f * 0.2f);
    Noise n;
    n.bump_height = 0.1f;
    expectDifferenceBump(n, 10.0f * 0.1f);
}

TEST(SolidNoise, MarbleVeinPowerAndTriangleWave) {
    Marble m;
    m.vein_thickness = 0.0f;
    vornRay ray;
    m.init(ray);
    EXPECT_FLOAT_EQ(m.veinPower, 1e10f);
    m.exit(nullptr);
    m.vein_thickness = 2.0f;
    m.init(ray);
    EXPECT_FLOAT_EQ(m.veinPower, 1.0f);
    m.vein_noise = 0.0f;
    m.color1 = {0, 0, 0};
    m.color2 = {1, 1, 1};
    const struct {
        float y, w;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {-0.25f, 0.5f}, {0.5f, 1.0f}, {1.125f, 0.25f}, {-0.5f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(m.colorAt({0.3f, c.y, -0.2f}).g, c.w, 1e-5) << c.y;
    m.exit(nullptr);
}

TEST(SolidNoise, ScaleAtOrBelowZeroLeavesTheMatrixUnscaled) {
    vornMatrix t;
    t.translate(1, 2, 3);
    for (float s : {0.0f, -2.0f}) {
        const vornMatrix m = textureMatrix(t, s, 4.0f);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(m.e[k], t.e[k]);
    }
    EXPECT_DOUBLE_EQ(textureMatrix(t, 0.5f, 1000.0f).e[0], 2000.0);
}

TEST(SolidNoise, LeatherClampsTheCellPattern) {
    Leather l;
    l.color1 = {0.1f, 0.2f, 0.3f};
    l.color2 = {0.7f, 0.8f, 0.9f};
    int below = 0, inside = 0;
    for (int i = 0; i < 400; ++i) {
        const vornVectorf p{0.137f * i, 0.291f * i - 20.0f, 0.05f * i};
        float F[3];
        vornVectorf V[3];
        uint32_t ids[3];
        ASSERT_EQ(vorn_cellular(p, 3, F, V, ids), 3);
        const float t = F[0] - 0.2f * (F[1] + F[2]);
        const vornColor c = l.colorAt(p);
        if (t < 0.0f) {
            EXPECT_EQ(c, l.color1);
            ++below;
        } else {
            EXPECT_NEAR(c.r, 0.1f + 0.6f * std::fmin(t, 1.0f), 1e-5);
            ++inside;
        }
    }
    EXPECT_GT(below, 0);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(l.colorFor(1.5f), l.color2);
    EXPECT_EQ(l.colorFor(-0.01f), l.color1);
    EXPECT_EQ(l.colorFor(NAN), l.color1);
}

}  // namespace
