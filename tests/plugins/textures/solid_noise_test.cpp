/*
 * Checks the granite, marble, noise and leather textures, which all derive from solid noise
 * patterns. The first tests call value, bumpAt and colorAt on bare instances, with init run only
 * where a derived value such as veinPower is wanted. The last test goes through a session instead:
 * it registers the textures, links a constant shader to their inputs, initialises them and shades
 * hits. There the projector gives the object point at which the expected colour is worked out.
 */
#include "patterns/solid_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;

const vornVectorf kPoints[] = {{0.31f, 0.72f, -0.15f}, {2.5f, -1.25f, 3.75f}, {-7.1f, 0.05f, 11.9f}};

// Takes the point by value, so the caller's point stays where it was for the next axis.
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
        // The step is 0.1, so a factor of 10 times the bump height turns the difference into a
        // slope times that height.
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b[k], (t.value(moved(p, k)) - v0) * factor) << k;
    }
}

TEST(SolidNoise, BumpFactors) {
    Granite g;
    g.bump_height = 0.3f;
    // Granite's factor is negative, here -3, so its bump runs against the rise of its value;
    // marble and noise use positive factors.
    expectDifferenceBump(g, -10.0f * 0.3f);
    Marble m;
    // No init runs here, so veinPower, which init otherwise derives from vein_thickness, is set
    // directly.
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
    // A thickness of zero gives a very large but finite power instead of a division by zero.
    EXPECT_FLOAT_EQ(m.veinPower, 1e10f);
    m.exit(nullptr);
    m.vein_thickness = 2.0f;
    m.init(ray);
    EXPECT_FLOAT_EQ(m.veinPower, 1.0f);
    // Without noise the vein depends on y alone, and the power of 1 from the second init leaves
    // the wave unchanged.
    m.vein_noise = 0.0f;
    m.color1 = {0, 0, 0};
    m.color2 = {1, 1, 1};
    const struct {
        float y, w;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {-0.25f, 0.5f}, {0.5f, 1.0f}, {1.125f, 0.25f}, {-0.5f, 1.0f}};
    // The weight is twice the distance from y to the nearest whole number: 1.125 is 0.125 from 1
    // and gives 0.25, and -0.5 gives 1.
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
    // A positive scale divides the factor: 1000 / 0.5 = 2000.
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
        // The pattern is the nearest distance less a fifth of the sum of the next two. Distances
        // 0.5, 0.6 and 0.7 give 0.5 - 0.26 = 0.24 and a red of 0.1 + 0.6 * 0.24 = 0.244, while a
        // negative result gives the first colour.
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

// A constant colour (four floats written: an RGBA result) to link into a texture's inputs.
class Constant : public vornShader {
public:
    // Writes 16 bytes, one float more than the three channels of a vornColor, so the caller must
    // provide the room that return_type announces.
    int evaluate(vornColor& out, vornRay&) override {
        const float rgba[4] = {0.5f, 0.25f, 0.125f, 1.0f};
        std::memcpy(static_cast<void*>(&out), rgba, sizeof rgba);
        return 1;
    }
};
class ConstantInstaller : public vornInstaller_shader<Constant> {
public:
    ConstantInstaller() : vornInstaller_shader<Constant>(kEmpty) {}
    int return_type() const override { return VORN_TYPE_COLOR_ALPHA; }
    static constexpr vornParameter_info kEmpty[] = {{}};
};

// Linked inputs are read at the hit; the instance keeps its stored values.
TEST(SolidNoise, VaryingInputsComeFromTheirLinks) {
    vorn_test::Session s;
    // Static, so that it outlives the session, which is given its address.
    static const ConstantInstaller constant;
    vorn_register_shader(s.scene(), "constant", &constant);
    registerGranite(s.scene());
    registerMarble(s.scene());
    vornScene_api& api = s.api();
    const int cid = api.shader_new("constant");
    api.shader_end();
    const int gid = api.shader_new("vorn_granite");
    // Passing a shader id for a colour parameter links the input to that shader in place of
    // storing a colour.
    api.parameter("color", VORN_TYPE_SHADER_ID, &cid);
    api.shader_end();
    const int mid = api.shader_new("vorn_marble");
    const float thick = 2.0f;
    api.parameter("vein_thickness", VORN_TYPE_FLOAT, &thick);
    api.parameter("color2", VORN_TYPE_SHADER_ID, &cid);
    api.shader_end();
    auto* g = static_cast<Granite*>(vorn_shader_from_id(s.scene(), gid));
    auto* m = static_cast<Marble*>(vorn_shader_from_id(s.scene(), mid));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(m, nullptr);
    vornRay ray;
    ray.scene = s.scene();
    ASSERT_EQ(vorn_call_init_shader(&ray, g), 1);
    ASSERT_EQ(vorn_call_init_shader(&ray, m), 1);
    ASSERT_NE(g->projector, nullptr);
    const vornColor linked{0.5f, 0.25f, 0.125f};
    for (const vornVectorf& p : kPoints) {
        ray.hit_point = {p.x, p.y, p.z};
        vornColor c;
        ASSERT_EQ(vorn_call_shader(&ray, g, &c), 1);
        const vornVectorf q = g->projector->objectPoint(ray);
        EXPECT_EQ(c, linked * g->value(q));
        ASSERT_EQ(vorn_call_shader(&ray, m, &c), 1);
        const vornVectorf r = m->projector->objectPoint(ray);
        // Starts from the values stored in the instance and replaces just the linked one, so the
        // other inputs must still come from the instance.
        Marble::Inputs in = m->stored();
        in.color2 = linked;
        EXPECT_EQ(c, m->colorAt(r, in));
    }
    // The linked colours were used for shading but not written back, so both fields still hold
    // their defaults.
    EXPECT_EQ(g->color, vornColor(0.4f, 0.2f, 0.05f));
    EXPECT_EQ(m->color2, vornColor(0.2f, 0.1f, 0.1f));
    vorn_call_exit_shaders(s.scene());
}

}  // namespace
