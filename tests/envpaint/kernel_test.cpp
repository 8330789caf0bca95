// Brush descriptions and the colour adjustment kernel against its scalar form and closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "adjustment.h"
#include "env_brush.h"
#include "vorn/sky.h"

namespace {

using namespace vorn::hdri;

// Eight equal pixels in the kernel's layout: lanes 0 to 7 are R, 8 to 15 G, 16 to 23 B, aligned
// for 32-byte vector loads. The accessors read lane 0 only, which stands for the others as long as
// all lanes are equal.
struct Block {
    alignas(32) float v[24];
    Block(float r, float g, float b) {
        for (int i = 0; i < 8; ++i) v[i] = r, v[8 + i] = g, v[16 + i] = b;
    }
    float r() const { return v[0]; }
    float g() const { return v[8]; }
    float b() const { return v[16]; }
};

ColorAdjustment adjust(float i, float gamma, float hue, float sat, float tr = 1, float tg = 1, float tb = 1) {
    ColorAdjustment a;
    a.intensity = i, a.gamma = gamma, a.hueShift = hue, a.saturation = sat;
    a.tint[0] = tr, a.tint[1] = tg, a.tint[2] = tb;
    return a;
}

TEST(EnvDescriptions, DefaultsEqualityKeysAndClones) {
    EnvColorBrush c(0.2f, 0.4f, 0.6f);
    EXPECT_EQ(c.imageSize(), EnvBrush::Size(4000, 2000));
    EXPECT_EQ(c.blendMode(), 0);
    EXPECT_FALSE(c.isBackground);
    EXPECT_TRUE(c.adjustment() == ColorAdjustment());
    const ColorAdjustment& a = c.adjustment();
    EXPECT_EQ(a.intensity, 1.0f);
    EXPECT_EQ(a.gamma, 1.0f);
    EXPECT_EQ(a.hueShift, 0.0f);
    EXPECT_EQ(a.saturation, 0.0f);

    // setImageSize with the stored pair tells the owner nothing; another pair does.
    auto owner = std::make_shared<EnvOwner>();
    auto item = std::make_shared<EnvColorBrush>(1.0f, 1.0f, 1.0f);
    item->owner = owner;
    EXPECT_TRUE(item->setImageSize({4000, 2000}));
    EXPECT_FALSE(owner->changed);
    EXPECT_TRUE(item->setImageSize({100, 50}));
    EXPECT_TRUE(owner->changed);

    // Equality depends on the role. Two backgrounds may differ in blend mode but not in blur; for
    // the other brushes below it is the reverse.
    EnvColorBrush b1(1, 1, 1), b2(1, 1, 1);
    b1.isBackground = b2.isBackground = true;
    b2.blendMode_ = 3;
    EXPECT_TRUE(b1.equals(b2));
    b2.blur_ = 1.0f;
    EXPECT_FALSE(b1.equals(b2));
    EnvColorBrush p1(1, 1, 1), p2(1, 1, 1);
    p2.blur_ = 2.0f;
    EXPECT_TRUE(p1.equals(p2));
    p2.blendMode_ = 1;
    EXPECT_FALSE(p1.equals(p2));

    // Without keys the gradient is opaque white.
    EnvGradientBrush g;
    float out[3];
    g.colorAt(0.3f, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(g.opacityAt(0.3f), 1.0f);
    // The last number of a key scales its colour before the blend. Halfway between (2, 0, 0) and
    // (0, 0, 1) lies (1, 0, 0.5); blending colour and scale separately would give 0.75 for red.
    // Positions before the first key take that key's colour.
    g.colorKeys = {{0, 1, 1, 1, 0, 0, 2}, {1, 1, 1, 0, 0, 1, 1}};
    g.colorAt(0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    g.colorAt(-1.0f, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[2], 0.0f);
    const std::shared_ptr<EnvBrush> clone = g.clone();
    EXPECT_TRUE(clone->equals(g));
    EXPECT_EQ(clone->makeNode(nullptr), nullptr);
    EnvCopyBrush copy;
    // The field is in degrees, angles() returns radians.
    copy.angle1 = 180.0f;
    EXPECT_FLOAT_EQ(copy.angles().first, 3.14159265f);
}

TEST(AdjustmentKernel, StepsAgainstClosedFormsAndTheScalarForm) {
    // Each row gives an adjustment, an input pixel and the expected pixel. Saturation -1 raises
    // all channels to the largest, +1 keeps the largest and zeroes the others here. Gamma is
    // applied as the power 1 / gamma, so 0.25 with gamma 2 becomes 0.5. Results above 1 are not
    // clipped: 0.75 at intensity 2 is 1.5.
    struct Case {
        ColorAdjustment a;
        float in[3], out[3];
        float tolerance;
    } cases[] = {
        {adjust(1, 0, 0, 0), {0.3f, 0.6f, 0.9f}, {0.3f, 0.6f, 0.9f}, 0},         // gamma 0 acts as 1
        {adjust(1, 1, 1.0f / 3.0f, 0), {1, 0, 0}, {0, 1, 0}, 1e-6f},             // a third of a turn
        {adjust(1, 1, 1.5f, 0), {0.8f, 0.3f, 0.1f}, {0.8f, 0.3f, 0.1f}, 1e-5f},  // clamped to a full turn
        {adjust(1, 1, 0, -1), {1, 0.5f, 0}, {1, 1, 1}, 0},
        {adjust(1, 1, 0, 1), {1, 0.5f, 0}, {1, 0, 0}, 0},
        {adjust(1, 1, 0, 3), {1, 0.5f, 0}, {1, 0, 0}, 0},  // clamped to 1
        {adjust(2, 1, 0, 0, 1, 0.5f, 1), {0.25f, 0.5f, 0.75f}, {0.5f, 0.5f, 1.5f}, 0},
        {adjust(1, 2, 0, 0), {0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}, 1e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in[0] << " " << c.in[1] << " " << c.in[2]);
        AdjustmentKernel k(c.a);
        Block b(c.in[0], c.in[1], c.in[2]);
        k.apply(b.v);
        EXPECT_NEAR(b.r(), c.out[0], c.tolerance);
        EXPECT_NEAR(b.g(), c.out[1], c.tolerance);
        EXPECT_NEAR(b.b(), c.out[2], c.tolerance);
        float s[3] = {c.in[0], c.in[1], c.in[2]};
        // The scalar form must follow the vector form closely, whatever tolerance the closed form
        // was given.
        k.applyScalar(s);
        EXPECT_NEAR(s[0], b.r(), 1e-6f);
        EXPECT_NEAR(s[1], b.g(), 1e-6f);
        EXPECT_NEAR(s[2], b.b(), 1e-6f);
    }
    // The default adjustment leaves a block bit for bit, NaN and negative lanes included.
    AdjustmentKernel neutral{ColorAdjustment()};
    Block b(0.1f, -2.0f, std::numeric_limits<float>::quiet_NaN());
    b.v[3] = 1e30f;
    Block before = b;
    neutral.apply(b.v);
    // The bytes are compared because NaN is unequal to itself, so a float comparison would fail
    // even on an untouched block.
    EXPECT_EQ(std::memcmp(b.v, before.v, sizeof b.v), 0);
    // Gamma of a zero: a tiny positive value.
    AdjustmentKernel g22(adjust(1, 2.2f, 0, 0));
    Block z(0, 0, 0);
    g22.apply(z.v);
    EXPECT_GT(z.r(), 0.0f);
    EXPECT_LT(z.r(), 1e-16f);
}

TEST(AdjustmentKernel, FastLogAndExpFollowTheLibrary) {
    for (float x : {1e-6f, 0.01f, 0.25f, 0.5f, 1.0f, 2.0f, 10.0f, 1e6f}) {
        // The tolerance is relative for large logarithms and absolute near 0; at x = 1 the
        // logarithm is 0 and a purely relative bound would allow no error at all.
        EXPECT_NEAR(fastLog(x), std::log(x), 2e-6f * std::max(1.0f, std::fabs(std::log(x)))) << x;
        EXPECT_NEAR(fastLog(F8(x)).lane(3), fastLog(x), 1e-6f * std::max(1.0f, std::fabs(fastLog(x)))) << x;
    }
    for (float y : {-20.0f, -1.0f, 0.0f, 0.5f, 3.0f, 20.0f}) {
        EXPECT_NEAR(fastExp(y), std::exp(y), 2e-6f * std::exp(y)) << y;
        EXPECT_NEAR(fastExp(F8(y)).lane(5), fastExp(y), 1e-6f * fastExp(y)) << y;
    }
    // e^-200 is far below the smallest float and e^200 far above the largest. Both forms must end
    // in 0 or infinity and not in a wrapped exponent.
    EXPECT_EQ(fastExp(-200.0f), 0.0f);
    EXPECT_EQ(fastExp(F8(-200.0f)).lane(0), 0.0f);
    EXPECT_TRUE(std::isinf(fastExp(200.0f)));
    EXPECT_TRUE(std::isinf(fastExp(F8(200.0f)).lane(0)));
}

// Records what a description hands it.
struct FakeSky : vornSky {
    // No unit vector has a component of 9, so one that set_sun_direction failed to write would
    // show up in the checks.
    double sun[3] = {9, 9, 9};
    int updates = 0;
    int render(vornScene*, float*, int, int) override { return 0; }
    void set_sun_direction(double x, double y, double z) override { sun[0] = x, sun[1] = y, sun[2] = z; }
    void update_sun() override { ++updates; }
};

TEST(EnvDescriptions, SkySettingsAndSunGoIntoTheSky) {
    EnvSkyBrush d;
    for (int i = 1; i <= 9; ++i) d.setInt(i, 100 + i);
    d.s10 = 0.1f, d.s11 = 0.2f, d.s12 = 0.3f;
    FakeSky sky;
    d.applyToSky(&sky);
    // The settings are read as raw 32-bit slots, so this also fixes the order of the fields in the
    // struct. Slot 0 takes s6, for example, which is why 106 comes first.
    const int32_t* f = reinterpret_cast<const int32_t*>(&sky.settings);
    const int32_t want[9] = {106, 107, 101, 102, 103, 104, 108, 105, 109};  // s5 and s8 change places
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i], want[i]) << i;
    EXPECT_EQ(sky.settings.ground_albedo[2], 0.3f);
    EXPECT_EQ(sky.settings.changed, 1);
    EXPECT_EQ(sky.updates, 1);
    // With sunFromAngles the description sets the direction itself and does not call update_sun,
    // so the count stays at 1. The 1e-12 bound needs the degrees converted in double: the cosine
    // of a float pi / 2 is already about 4e-8 off.
    d.sunFromAngles = true;
    d.sunAzimuth = 0.0f;
    d.sunElevation = 90.0f;
    d.applyToSky(&sky);
    EXPECT_NEAR(sky.sun[0], 0.0, 1e-12);
    EXPECT_NEAR(sky.sun[1], -1.0, 1e-12);
    EXPECT_NEAR(sky.sun[2], 0.0, 1e-12);
    EXPECT_EQ(sky.updates, 1);
}

}  // namespace
