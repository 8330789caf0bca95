// The object information node rendered through the real core with the texture harness:
// coordinates over the quad, the view distance with its remap and power, the object-space normal
// of a turned quad, vertex colours, and red for a hit without an object.

#include <gtest/gtest.h>

#include <functional>

#include "mapping/image_lookup.h"
#include "texture_harness.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace {

using vorn_test::HarnessQuad;
using vorn_test::HarnessView;
using vorn_test::Picture;
using vorn_test::TextureHarness;

// A harness is built for each picture, so no scene state carries over from one render to the next.
// Failures are reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; a failed render can therefore still hand back a picture, possibly an empty one.
Picture render(const std::function<void(vornScene_api&)>& set, const HarnessQuad& quad = {},
               const HarnessView& view = {}) {
    TextureHarness h;
    EXPECT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_object_info", set);
    EXPECT_NE(node, nullptr);
    Picture p;
    EXPECT_TRUE(h.render(node, quad, view, p)) << h.error();
    return p;
}

void expectEverywhere(const Picture& p, const vornColor& e, float tolerance, const char* what) {
    // Without this an empty picture would pass, as the loops below would compare nothing.
    ASSERT_FALSE(p.pixels.empty()) << what;
    for (int j = 0; j < p.rows; ++j)
        for (int i = 0; i < p.columns; ++i) {
            const vornColor& c = p.at(i, j);
            EXPECT_NEAR(c.r, e.r, tolerance) << what << " at " << i << "," << j;
            EXPECT_NEAR(c.g, e.g, tolerance) << what << " at " << i << "," << j;
            EXPECT_NEAR(c.b, e.b, tolerance) << what << " at " << i << "," << j;
        }
}

template <class T>
std::function<void(vornScene_api&)> set(const char* name, int type, T value) {
    // The closure holds its own copy of the value, because it runs after set has returned. T must
    // have the storage that `type` names, which is why callers write int32_t{5} for an integer.
    return [=](vornScene_api& api) { api.parameter(name, type, &value); };
}

TEST(ObjectInfoEndToEnd, TheDefaultsShowEachPixelsTextureCoordinates) {
    const Picture p = render({});
    ASSERT_EQ(p.columns, 8);
    ASSERT_EQ(p.rows, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const vornColor& c = p.at(i, j);
            // Pixel i covers u from i / 8 to (i + 1) / 8, so pixel 3 must show 0.375 to 0.5.
            // Testing the interval leaves open where inside the pixel the sample falls; v rises
            // with the row in the same way.
            EXPECT_GE(c.r, i / 8.0f - 1e-6f) << i << "," << j;
            EXPECT_LE(c.r, (i + 1) / 8.0f + 1e-6f) << i << "," << j;
            EXPECT_GE(c.g, j / 8.0f - 1e-6f) << i << "," << j;
            EXPECT_LE(c.g, (j + 1) / 8.0f + 1e-6f) << i << "," << j;
            // The pair of coordinates fills red and green, and blue is the adjusted value of 0,
            // which the default scale, offset and power leave at 0.
            EXPECT_EQ(c.b, 0.0f) << i << "," << j;
        }
}

TEST(ObjectInfoEndToEnd, ViewDistanceRemappedAndShaped) {
    auto distance = [](float power) {
        // Captures the power by value: the inner function is called inside render, after the outer
        // one has returned.
        return [=](vornScene_api& api) {
            const int32_t output = 4;
            const float scale = 0.25f;
            api.parameter("output", VORN_TYPE_INT, &output);
            api.parameter("scale", VORN_TYPE_FLOAT, &scale);
            api.parameter("power", VORN_TYPE_FLOAT, &power);
        };
    };
    HarnessView view;
    // The distance is 2 at every pixel, not just at the centre, so one colour is expected
    // throughout: 2 * 0.25 = 0.5, and about 0.25 once squared.
    view.above = 2.0;
    expectEverywhere(render(distance(1.0f), {}, view), vornColor(0.5f), 1e-5f, "distance 2 by 0.25");
    // The expected value comes from the node's own power function, an approximation. The picture
    // can then be held to 1e-5, while the last line checks the approximation itself against 0.25
    // to 1e-4.
    const float squared = vorn::tex::fastPow(0.5f, 2.0f);
    expectEverywhere(render(distance(2.0f), {}, view), vornColor(squared), 1e-5f, "squared");
    EXPECT_NEAR(squared, 0.25f, 1e-4f);
}

TEST(ObjectInfoEndToEnd, ATurnedQuadShowsItsObjectSpaceNormal) {
    vornMatrix turned;
    turned.rotate_deg(90.0, 0.0, 0.0);
    turned.translate(0.3, -0.2, 1.5);
    HarnessQuad quad;
    // The quad keeps a pointer to the matrix, so `turned` has to live until the render is done.
    quad.placement = &turned;
    // In the world the quad faces -y.
    vornVector n;
    turned.transform_dir(vornVector(0, 0, 1), n);
    // Confirms that the rotation really separates the two spaces. The object-space normal (0, 0,
    // 1) is shown as n * 0.5 + 0.5 = (0.5, 0.5, 1), whereas the world normal (0, -1, 0) would give
    // (0.5, 0, 0.5).
    EXPECT_NEAR(n.y, -1.0, 1e-12);
    expectEverywhere(render(set("output", VORN_TYPE_INT, int32_t{5}), quad), {0.5f, 0.5f, 1.0f}, 1e-6f,
                     "turned");
}

TEST(ObjectInfoEndToEnd, VertexColoursShowOnAMeshWithoutTextureCoordinates) {
    // With the same colour at all four corners, interpolation gives red wherever the quad is hit.
    const vornColor_rgba red[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    HarnessQuad quad;
    quad.colours = red;
    quad.uv = false;
    expectEverywhere(render(set("output", VORN_TYPE_INT, int32_t{3}), quad), {1.0f, 0.0f, 0.0f}, 1e-6f,
                     "red corners");
    // The coordinates of a mesh without any are the adjusted value of 0.
    quad.colours = nullptr;
    // The offset is subtracted, so 0 - (-0.25) = 0.25. It reaches blue too, since all three
    // channels are adjusted.
    expectEverywhere(render(set("offset", VORN_TYPE_FLOAT, -0.25f), quad), {0.25f, 0.25f, 0.25f}, 1e-6f,
                     "no coordinates");
}

TEST(ObjectInfoEndToEnd, AHitWithoutAnObjectIsRed) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_object_info");
    ASSERT_NE(node, nullptr);
    Picture p;
    ASSERT_TRUE(h.render(node, {}, {}, p)) << h.error();  // set up and rendered by the core
    // A ray made by hand, with hit_object left unset. The hit is otherwise complete, so the
    // missing object is what leads to red.
    vornRay ray;
    ray.scene = h.scene();
    ray.hit = true;
    ray.hit_distance = 1.0;
    ray.normal = {0, 0, 1};
    vornColor c{0, 0, 0};
    // The call still returns 1: red is a valid result for the caller and not a failure.
    EXPECT_EQ(vorn_call_shader(&ray, node, &c), 1);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
}

}  // namespace
