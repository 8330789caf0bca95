// The MatCap texture "matcap": the sphere lookup from the camera, vertex-colour and image tints,
// contrast and brightness, the fallback of a missing tint image, queries and the GPU block.

#include "images/matcap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image_fixtures.h"
#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;
using vorn_test::addImage;
using vorn_test::MessageCapture;
using vorn_test::SampledImage;
using vorn_test::Session;
using vorn_test::UvPlane;

// A node in a scene whose camera looks down -z with y up.
struct Node {
    // Members are destroyed in reverse order, so the session outlives both the plane and the node
    // that refer to its scene.
    Session s;
    UvPlane plane{true};
    Matcap node;
    Node() {
        vornScene_api& api = s.api();
        api.camera_begin("front");
        // With D = (0, 0, -1) and U = (0, 1, 0) the right vector D x U is (1, 0, 0), so world x
        // and y run along the image's s and t.
        const vornVector position{0, 0, 5}, direction{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &position);
        api.parameter("direction", VORN_TYPE_VECTOR, &direction);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.camera_end();
    }
    // Kept apart from the constructor so that a test can fill in the node's parameters and add
    // images first. The ray carries nothing but the scene, which is where init gets what it needs.
    void init() {
        vornRay ray;
        ray.scene = s.scene();
        node.init(ray);
    }
    // At (x, y) of the plane (vertex colour (x / 10, y / 10, 0, 1)), seen along -z, with normal n.
    vornColor shade(float x, float y, vornVector n = {0, 0, 1}) {
        vornRay ray = plane.hit(x, y, s.scene());
        // Replaces the plane's own normal, so the sphere lookup changes with n while the
        // coordinates and the vertex colour stay those of (x, y).
        ray.normal = n;
        // Starts outside the range of the expected colours, so a channel that evaluate leaves
        // unwritten fails the comparison.
        vornColor c{-1, -1, -1};
        node.evaluate(c, ray);
        return c;
    }
    ~Node() { node.exit(nullptr); }
};

void expectColour(const vornColor& c, const vornColor& e, float tolerance = 1e-6f) {
    EXPECT_NEAR(c.r, e.r, tolerance);
    EXPECT_NEAR(c.g, e.g, tolerance);
    EXPECT_NEAR(c.b, e.b, tolerance);
}

// The expected values follow brightness * value ^ (max(contrast, 0) + 1), limited to 1. Contrast 1
// squares 0.5 to 0.25, and brightness 2 then doubles that to 0.5; contrast 2 cubes it to 0.125.
// Contrasts of -1 and -4 both act as 0, which leaves the value as it is, and 2 * 0.7 = 1.4 is cut
// to 1.
TEST(Matcap, ContrastAndBrightness) {
    const struct {
        float contrast, brightness, value, expected;
    } cases[] = {
        {1.0f, 1.0f, 0.5f, 0.25f},                             // the default squares
        {1.0f, 2.0f, 0.5f, 0.5f},                              // brightness after the exponent
        {-1.0f, 1.0f, 0.5f, 0.5f},                             // exponent 1
        {-4.0f, 1.0f, 0.3f, 0.3f},  {0.0f, 2.0f, 0.7f, 1.0f},  // clamped
        {2.0f, 1.0f, 0.5f, 0.125f},
    };
    for (const auto& c : cases) {
        Node n;
        addImage(n.s.scene(), "grey", {c.value, c.value, c.value, 1});
        n.node.matcap = "grey";
        // Without this the default mode would multiply in the vertex colour at (0.5, 0.5), which
        // is (0.05, 0.05, 0), and hide the result of the contrast.
        n.node.mode = kMatcapNoTint;
        n.node.contrast = c.contrast, n.node.brightness = c.brightness;
        n.init();
        expectColour(n.shade(0.5f, 0.5f), {c.expected, c.expected, c.expected}, 1e-6f);
    }
}

TEST(Matcap, ANormalFacingTheCameraSamplesTheCentre) {
    float s = 0, t = 0;
    // The results are s = 0.5 + 0.5 * N.(D x U) and t = 0.5 + 0.5 * N.U. A normal pointing back at
    // the camera is perpendicular to both axes, so both dot products are 0 and the centre is read.
    Matcap::sphereCoordinates({0, 0, -1}, {0, 1, 0}, {0, 0, 1}, s, t);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Right (D x U) and up map to the image's right and top edges.
    Matcap::sphereCoordinates({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, s, t);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    Matcap::sphereCoordinates({0, 0, -1}, {0, 1, 0}, {0, -1, 0}, s, t);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.0f);

    Node n;
    // The image records the coordinates of its lookups in `at`, in call order, so the checks below
    // see where the node sampled and not just what colour came out.
    SampledImage* sphere = addImage(n.s.scene(), "sphere", {1, 1, 1, 1});
    n.node.matcap = "sphere";
    n.init();
    n.shade(0.5f, 0.5f);
    n.shade(0.5f, 0.5f, {0, 1, 0});
    // One lookup per shade call. The assertion also guards the indexing that follows.
    ASSERT_EQ(sphere->at.size(), 2u);
    EXPECT_FLOAT_EQ(sphere->at[0].first, 0.5f);
    EXPECT_FLOAT_EQ(sphere->at[0].second, 0.5f);
    EXPECT_FLOAT_EQ(sphere->at[1].first, 0.5f);
    // The normal equals the camera's up vector, so t = 0.5 + 0.5 * 1 = 1. This shows that evaluate
    // works from the axes of the scene's camera.
    EXPECT_FLOAT_EQ(sphere->at[1].second, 1.0f);
}

TEST(Matcap, TintsByVertexColourOrAloneWithoutTheSphere) {
    Node n;
    addImage(n.s.scene(), "half", {0.5f, 0.5f, 0.5f, 1});
    n.node.matcap = "half";
    // Contrast 0 means exponent 1, so the expected colour is the plain product of sphere and tint.
    n.node.contrast = 0.0f;
    n.init();
    expectColour(n.shade(6.0f, 2.0f), {0.5f * 0.6f, 0.5f * 0.2f, 0.0f}, 1e-6f);

    Node off;
    // Contrast stays at its default of 1 on this node, so the tint is still squared although the
    // sphere is off: 0.6 becomes 0.36 and 0.2 becomes 0.04.
    off.node.apply_matcap = 0;
    off.node.mode = kMatcapNoTint;
    off.init();
    expectColour(off.shade(6.0f, 2.0f), {1, 1, 1});  // white without tint
    // The mode is read at evaluation, so this change takes effect without a second init.
    off.node.mode = kMatcapVertexColor;
    expectColour(off.shade(6.0f, 2.0f), {0.36f, 0.04f, 0.0f}, 1e-6f);  // the tint squared

    // A MatCap image that cannot be loaded turns the sphere off.
    Node missing;
    missing.node.matcap = "nowhere.exr";
    missing.node.contrast = 0.0f;
    missing.init();
    // init writes the outcome back into the parameter itself. Later evaluations then take the same
    // path as a node whose sphere was switched off by the user.
    EXPECT_EQ(missing.node.apply_matcap, 0);
    expectColour(missing.shade(6.0f, 2.0f), {0.6f, 0.2f, 0.0f}, 1e-6f);
}

TEST(Matcap, TextureTintAndItsFallbackToVertexColours) {
    Node n;
    SampledImage* tint = addImage(n.s.scene(), "tint", {0.5f, 0.25f, 1.0f, 1});
    // With the sphere off and contrast 0 the output is the tint image's colour alone.
    n.node.apply_matcap = 0;
    n.node.mode = kMatcapTexture;
    n.node.texture = "tint";
    n.node.contrast = 0.0f;
    n.init();
    expectColour(n.shade(6.0f, 2.0f), {0.5f, 0.25f, 1.0f});
    ASSERT_EQ(tint->at.size(), 1u);
    // The coordinates arrive as 6 and 2, not wrapped into 0..1; any repeating is left to the
    // image.
    EXPECT_NEAR(tint->at[0].first, 6.0f, 1e-5);  // at the object's own coordinates
    EXPECT_NEAR(tint->at[0].second, 2.0f, 1e-5);

    Node fallback;
    fallback.node.apply_matcap = 0;
    fallback.node.mode = kMatcapTexture;
    fallback.node.texture = "nowhere.exr";
    fallback.node.contrast = 0.0f;
    // Has to exist before init, because that is where the warning is issued.
    MessageCapture capture;
    fallback.init();
    EXPECT_EQ(capture.count("Missing texture for MatCap mode 'Texture'. Using vertex color instead\n",
                            VORN_MSG_WARNING),
              1);
    // The fallback overwrites the mode, so evaluate needs no test of its own for a missing tint
    // image.
    EXPECT_EQ(fallback.node.mode, kMatcapVertexColor);
    expectColour(fallback.shade(6.0f, 2.0f), {0.6f, 0.2f, 0.0f}, 1e-6f);
}

TEST(Matcap, TheModeHintMatchesTheValuesRead) {
    EXPECT_STREQ(kMatcapParameters[2].name, "mode");
    EXPECT_STREQ(kMatcapParameters[2].description, "-combobox,None;0,Vertex Color;1,Texture;2-");
    EXPECT_EQ(kMatcapParameters[2].default_value.v[0], 1.0);
    // The default lives both in the parameter table and in the constructor. The two must agree, or
    // a node made directly would behave differently from one set up from the table.
    EXPECT_EQ(Matcap().mode, kMatcapVertexColor);
}

TEST(Matcap, InfoAnswersTheSetNamesMatcapFirst) {
    Matcap m;
    int32_t count = -1;
    // With neither name set the query returns false but still writes the count, turning -1 into 0.
    // No init has run, so the answers come straight from the parameters.
    EXPECT_FALSE(m.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 0);
    m.texture = "tint.png";
    const char* names[2] = {};
    EXPECT_TRUE(m.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    // Names are packed without gaps: a tint alone takes slot 0, and moves to slot 1 once a matcap
    // is set.
    EXPECT_STREQ(names[0], "tint.png");
    m.matcap = "sphere.png";
    EXPECT_TRUE(m.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(m.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    EXPECT_STREQ(names[0], "sphere.png");
    EXPECT_STREQ(names[1], "tint.png");
}

TEST(Matcap, GpuFormIsTheInstancesOwnBlock) {
    Matcap m;
    m.contrast = 3.0f;
    m.contrastExponent = 4.0f;
    vornGPU_shader form;
    const char* const module = "module";
    form.program = module;
    // The program and its length are filled in by the caller and must come back unchanged; the
    // node supplies the kind, the parameters and their size.
    form.program_length = 11;
    ASSERT_EQ(m.gpu_program(&form, *reinterpret_cast<const vornScene*>(&m)), 1);  // the scene is not read
    EXPECT_EQ(form.program, module);
    EXPECT_EQ(form.program_length, 11u);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_INSTANCE);
    EXPECT_EQ(form.parameters_size, 40u);
    // The block points into the node, so it lives as long as the node and is not freed here. It
    // begins at `matcap` and spans 40 bytes, with contrast at byte 28 and its exponent at 32.
    // Reordering or inserting fields there changes what the GPU side reads.
    EXPECT_EQ(form.parameters, static_cast<void*>(&m.matcap));
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    EXPECT_EQ(*reinterpret_cast<const float*>(b + 28), 3.0f);
    EXPECT_EQ(*reinterpret_cast<const float*>(b + 32), 4.0f);
}

}  // namespace
