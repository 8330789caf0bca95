// The colour gradient: the two-colour form and its rewrites, stop arrays of unequal lengths, the
// type guard, the curve warning, the stops with and without repeat and invert, the ease, the
// contrast and the angular and incidence types; a second set-up keeps nothing of the first.

#include "patterns/color_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::ColorGradientNode;

// Tests how the colour gradient prepares its stops and turns a coordinate into a colour. The stop
// arrays are either filled by a test or left empty; in the second case init builds two stops from
// the older two-colour settings and rewrites shift, scale and locations to match. From the arrays
// init makes the stops record that colorAt reads, while switches such as repeat and invert act at
// lookup and can change after init. The helpers use the vorn allocator throughout, since the
// texture may replace an array that a test supplied.
void setArray(vornArray_storage& a, const std::vector<float>& values, int per = 1) {
    vorn_free(a.data);
    a.data = nullptr;
    // The count is in elements, not floats: eight floats with per = 4 are two colours.
    a.count = static_cast<int64_t>(values.size()) / per;
    if (values.empty()) return;
    a.data = vorn_malloc(values.size() * sizeof(float));
    std::memcpy(a.data, values.data(), values.size() * sizeof(float));
}

// The index counts floats, so the red of the second stop in a colour array is at 4, not 1.
float at(const vornArray_storage& a, int i) {
    return static_cast<const float*>(a.data)[i];
}

struct Node {
    ColorGradientNode t;
    vornRay ray;
    // Starting from the identity lets the cylindrical test compare the matrix with the axis change
    // itself.
    Node() { t.transform_obj_to_uv.make_identity(); }
    ~Node() {
        // exit comes first, while the arrays still exist; the fixture then frees the four arrays
        // itself.
        t.exit(nullptr);
        for (vornArray_storage* a :
             {&t.stop_colors, &t.stop_location, &t.stop_slope_left, &t.stop_slope_right})
            vorn_free(a->data);
    }
    void init() { t.init(ray); }
    // Stops at the locations, colours grey levels g (r = g, b = 1 - g).
    void stops(const std::vector<float>& locations, const std::vector<float>& grey, float slope = 1.0f) {
        std::vector<float> c;
        for (float g : grey) c.insert(c.end(), {g, g, 1.0f - g, 1.0f});
        setArray(t.stop_colors, c, 4);
        setArray(t.stop_location, locations);
        // Both slope arrays get one entry for each location, so no array is shorter and cuts off
        // stops.
        setArray(t.stop_slope_left, std::vector<float>(locations.size(), slope));
        setArray(t.stop_slope_right, std::vector<float>(locations.size(), slope));
    }
    // Colours from stops() have the grey level in red, so the result is directly the blended
    // level.
    float red(float coordinate) {
        float rgb[3];
        t.colorAt(coordinate, rgb);
        return rgb[0];
    }
};

TEST(ColorGradient, DefaultsBecomeTwoStops) {
    Node n;
    n.init();
    // No array was filled, so these two stops come from the two-colour settings: red at 0 and
    // white at 1.
    ASSERT_EQ(n.t.stop_colors.count, 2);
    const float expected[8] = {1, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(at(n.t.stop_colors, i), expected[i]);
    EXPECT_EQ(at(n.t.stop_location, 0), 0.0f);
    EXPECT_EQ(at(n.t.stop_location, 1), 1.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(at(n.t.stop_slope_left, i), 1.0f);
        EXPECT_EQ(at(n.t.stop_slope_right, i), 1.0f);
    }
    EXPECT_EQ(n.t.shift, -0.5f);
    EXPECT_EQ(n.t.scale, 2.0f);
    // The inverse is kept next to the scale and has to be computed after the rewrite, 1 / 2 = 0.5.
    EXPECT_EQ(n.t.inverseScale, 0.5f);
    EXPECT_EQ(n.t.location1, 0.0f);
    EXPECT_EQ(n.t.location2, 1.0f);
    EXPECT_EQ(n.t.locationRange, 1.0f);
    ASSERT_NE(n.t.stops, nullptr);
    EXPECT_EQ(n.t.stops->count, 2);
}

TEST(ColorGradient, LegacyLocations) {
    const struct {
        float l1, l2, location1, shift, scaleFactor;
    } cases[] = {
        {0.8f, 0.5f, 0.4f, 4.0f, 0.1f}, {2.0f, 1.0f, 0.9f, 9.0f, 0.1f}, {0.3f, 0.3f, 0.2f, 2.0f, 0.1f}};
    for (const auto& c : cases) {
        Node n;
        n.t.location1 = c.l1, n.t.location2 = c.l2;
        n.t.scale = 3.0f;
        n.t.texture_space = 1;
        n.init();
        // Dividing by a rounded 0.1 enlarges the error, hence the wider tolerance than for the
        // scale.
        EXPECT_NEAR(n.t.shift, c.shift, 1e-4) << c.l1 << " " << c.l2;
        EXPECT_NEAR(n.t.scale, 3.0f * c.scaleFactor, 1e-5);
        EXPECT_TRUE(std::isfinite(n.t.shift));
        EXPECT_EQ(n.t.location1, 0.0f);  // the stops' first location now
    }
}

TEST(ColorGradient, CylindricalLegacySwapsAxesOnce) {
    Node n;
    n.t.gradient_type = 3;
    n.init();
    // The matrix negates x and exchanges y and z, so (1, 2, 3) becomes (-1, 3, 2). It is its own
    // inverse: applied again by the second init it would restore the identity, which the last loop
    // would catch.
    const double P[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(n.t.transform_obj_to_uv.e[k], P[k]) << k;
    n.t.exit(nullptr);
    n.init();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(n.t.transform_obj_to_uv.e[k], P[k]) << k;
}

TEST(ColorGradient, UnequalArraysAndTheGpuBlock) {
    Node n;
    setArray(n.t.stop_colors, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, 4);
    setArray(n.t.stop_location, {0.0f, 0.5f, 1.0f});
    // This array is one entry shorter than the rest. The stops used are those present in all four
    // arrays, so two remain and the last location is 0.5, not 1.
    setArray(n.t.stop_slope_left, {1.0f, 1.0f});
    setArray(n.t.stop_slope_right, {1.0f, 1.0f, 1.0f});
    n.t.angle = 90.0f;
    n.init();
    ASSERT_EQ(n.t.stops->count, 2);
    EXPECT_EQ(n.t.locationRange, 0.5f);
    EXPECT_EQ(n.t.location2, 0.5f);
    vornGPU_shader form;
    ASSERT_EQ(n.t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&n.t)), 1);
    EXPECT_EQ(form.kind, 5);
    ASSERT_EQ(form.parameters_size, 504u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    EXPECT_EQ(std::memcmp(b, &n.t.scale, 288), 0);
    float f;
    // The angle is given in degrees, so 90 yields a sine of 1, stored as the last float of the 288
    // copied bytes.
    std::memcpy(&f, b + 284, 4);
    EXPECT_FLOAT_EQ(f, 1.0f);  // the sine
    // Each array is written at its own full length, even the entries past the two usable stops: 48
    // bytes of colours, 12 of locations, 8 of left slopes and 12 of right slopes, one directly
    // after the other.
    EXPECT_EQ(std::memcmp(b + 416, n.t.stop_colors.data, 48), 0);
    EXPECT_EQ(std::memcmp(b + 464, n.t.stop_location.data, 12), 0);
    EXPECT_EQ(std::memcmp(b + 476, n.t.stop_slope_left.data, 8), 0);
    EXPECT_EQ(std::memcmp(b + 484, n.t.stop_slope_right.data, 12), 0);
    vorn_free(form.parameters);

    Node legacy;
    setArray(legacy.t.stop_colors, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, 4);
    setArray(legacy.t.stop_location, {0.0f, 0.5f, 1.0f});
    // The left slopes are left empty. One missing array makes init drop the other three and fall
    // back to the two-colour settings.
    setArray(legacy.t.stop_slope_right, {1.0f, 1.0f, 1.0f});
    legacy.init();
    EXPECT_EQ(legacy.t.stop_colors.count, 2);
    EXPECT_EQ(legacy.t.stop_slope_left.count, 2);
    // Element 4 would be 0 if the supplied green had survived, so 1 shows that the colours were
    // replaced.
    EXPECT_EQ(at(legacy.t.stop_colors, 4), 1.0f);  // color2 white
    EXPECT_EQ(at(legacy.t.stop_location, 1), 1.0f);
}

TEST(ColorGradient, TypeGuardAndCurveWarning) {
    // The values lie just outside the range 1 to 9 at both ends and below zero; each falls back to
    // type 1.
    for (int type : {0, 10, -3}) {
        Node n;
        n.t.gradient_type = type;
        n.init();
        EXPECT_EQ(n.t.gradient_type, 1);
    }
    // The capture has to exist before the nodes are set up, because the warning is issued by init.
    vorn_test::MessageCapture capture;
    vornObject mesh, curves;
    curves.flags = VORN_OBJECT_CURVES;
    vornMaterial material;
    material.name = "hair";
    for (vornObject* o : {&mesh, &curves}) {
        Node n;
        n.t.gradient_type = 8;
        n.ray.hit_object = o;
        n.ray.hit_material = &material;
        n.init();
    }
    // With neither an object nor a material on the ray, init has to warn without reading them and
    // use the name 'unknown'.
    Node bare;
    bare.t.gradient_type = 8;
    bare.init();
    EXPECT_EQ(
        capture.count("Color gradient with curve type on material 'hair' only works for curve geometry\n"),
        1);
    EXPECT_EQ(
        capture.count("Color gradient with curve type on material 'unknown' only works for curve geometry\n"),
        1);
    // Two messages in total prove that the node on the curve object stayed silent.
    EXPECT_EQ(capture.messages().size(), 2u);
}

TEST(ColorGradient, StopsRepeatAndInvert) {
    Node n;
    n.stops({0.0f, 1.0f}, {0.0f, 1.0f});
    n.init();
    // Coordinates before the first stop take its colour and are not extrapolated.
    EXPECT_EQ(n.red(-0.5f), 0.0f);
    EXPECT_EQ(n.red(1.0f), 1.0f);
    EXPECT_NEAR(n.red(0.25f), 0.25f, 1e-6);
    // Inverting mirrors the coordinate, so 0.25 reads the level at 0.75.
    n.t.invert = 1;
    EXPECT_EQ(n.red(-0.5f), 1.0f);
    EXPECT_EQ(n.red(1.0f), 0.0f);
    EXPECT_NEAR(n.red(0.25f), 0.75f, 1e-6);
    n.t.invert = 0;
    n.t.repeat = 1;
    EXPECT_NEAR(n.red(1.25f), n.red(0.25f), 1e-6);
    // Repeating takes the part above the floor, which turns -0.25 into 0.75. Cutting towards zero
    // would leave -0.25 and show the first stop.
    EXPECT_NEAR(n.red(-0.25f), n.red(0.75f), 1e-6);
    n.t.repeat = 0;
    // Without blending, the colour of the stop to the left holds until the next stop, so 0.9 still
    // shows level 0.
    n.t.blend = 0;
    EXPECT_EQ(n.red(0.9f), 0.0f);
}

TEST(ColorGradient, EaseAndContrast) {
    Node flat;
    flat.stops({0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f);
    flat.init();
    // Slopes 0: w = 3u^2 - 2u^3, flat at both stops.
    for (float u : {0.01f, 0.25f, 0.5f, 0.99f})
        EXPECT_NEAR(flat.red(u), 3 * u * u - 2 * u * u * u, 1e-6) << u;
    // The eased value is about 0.0003, while a linear blend would give 0.01.
    EXPECT_LT(flat.red(0.01f), 0.001f);
    Node sharp;
    sharp.stops({0.0f, 1.0f}, {0.0f, 1.0f});
    sharp.t.contrast = 2.0f;
    sharp.init();
    // The contrast enters as the power 1 / contrast, so 2 gives 0.25^0.5 = 0.5.
    EXPECT_NEAR(sharp.red(0.25f), 0.5f, 1e-6);
    Node none;
    none.stops({0.0f, 1.0f}, {0.0f, 1.0f});
    none.t.contrast = 0.0f;
    none.init();
    // A contrast of 0 would make that power infinite, so the stored power is 1 and the blend stays
    // linear.
    EXPECT_EQ(none.t.stops->power, 1.0f);
    EXPECT_NEAR(none.red(0.25f), 0.25f, 1e-6);
}

TEST(ColorGradient, AngularAndIncidenceTypes) {
    Node n;
    n.stops({0.0f, 1.0f}, {0.0f, 1.0f});
    n.t.texture_space = 1;
    n.t.gradient_type = 4;
    n.init();
    // Cleared after init, so the expected values hold no offset from the set-up.
    n.t.shift = 0.0f;
    n.ray.hit_point = {-1.0, 0.0, 0.0};
    // The angle starts at the negative x axis, so this point has coordinate 0.
    EXPECT_NEAR(n.t.coordinate(n.ray), 0.0f, 1e-6);
    n.t.gradient_type = 9;
    n.ray.normal = {0, 0, 1};
    n.ray.direction = {0, 0, -1};
    // Looking straight against the normal gives 0, and a direction at right angles to it gives 1.
    EXPECT_NEAR(n.t.coordinate(n.ray), 0.0f, 1e-6);
    n.ray.direction = {1, 0, 0};
    EXPECT_NEAR(n.t.coordinate(n.ray), 1.0f, 1e-6);
    // The curve type: the position along the curve over its length.
    vornObject curves;
    curves.flags = VORN_OBJECT_CURVES;
    n.t.gradient_type = 8;
    // With an inverse scale of 1 the result is the bare ratio, 1.5 / 6 = 0.25.
    n.t.inverseScale = 1.0f;
    n.ray.hit_object = &curves;
    n.ray.curve_arc_length = 1.5f;
    n.ray.curve_length = 6.0f;
    EXPECT_NEAR(n.t.coordinate(n.ray), 0.25f, 1e-6);
    n.ray.hit_object = nullptr;
    // The arc values are still on the ray, but without a hit object the curve type has to return
    // 0.
    EXPECT_EQ(n.t.coordinate(n.ray), 0.0f);
}

TEST(ColorGradient, SetUpAgainWithoutExitKeepsOneRecord) {
    vorn_memory_debug(true);
    long once = 0;
    {
        Node n;
        n.init();
        // The count is taken after the first init, so it includes the arrays that init created.
        // Each later init must release the old stops record before it keeps a new one.
        once = vorn_memory_live_blocks();
        n.init();
        n.init();
        EXPECT_EQ(vorn_memory_live_blocks(), once);
    }
    // Tracking ends after the inner scope, so the node is destroyed and its blocks are freed while
    // they are still being counted.
    vorn_memory_debug(false);
}

}  // namespace
