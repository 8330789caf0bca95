// The object information node "vorn_object_info": its registration through the real plug-in,
// its default operations, and its colour at hits made here, called through the core.

#include "images/object_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "image_fixtures.h"
#include "mapping/image_lookup.h"
#include "texture_harness.h"
#include "vorn/installer.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace {

using vorn_test::TextureHarness;
using vorn_test::UvPlane;

TEST(ObjectInfo, RegistersThroughThePluginWithItsTable) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    const vornInstaller* in = vorn_find_shader_installer(h.scene(), "vorn_object_info");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->return_type(), VORN_TYPE_COLOR);
    EXPECT_EQ(in->flags(), 0u);
    EXPECT_EQ(in->availability(), 0x800);
    // The core is told the instance size through the installer, so it has to match the class
    // exactly.
    EXPECT_EQ(in->instance_size(), sizeof(vorn::tex::ObjectInfo));
    const vornParameter_info* t = in->parameter_info();
    // The count leaves out the closing entry, and the assertion guards the indexing below.
    ASSERT_EQ(vorn_parameter_count(t), 4);
    const struct {
        const char* name;
        int type;
        const char* hint;
        double value;
    } rows[] = {
        {"output", VORN_TYPE_INT,
         "-radio,Texture U;0,Texture V;1,Texture UV;2,Vertex Color;3,View Distance;4,Normal;5-", 2.0},
        {"scale", VORN_TYPE_FLOAT, "-spin,-1.0,1.0-", 1.0},
        {"offset", VORN_TYPE_FLOAT, "-spin,-1.0,1.0-", 0.0},
        {"power", VORN_TYPE_FLOAT, "-spin,0.0,2.0-", 1.0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(t[i].name, rows[i].name);
        EXPECT_EQ(t[i].type, rows[i].type);
        EXPECT_STREQ(t[i].description, rows[i].hint);
        EXPECT_EQ(t[i].default_value.v[0], rows[i].value);
    }
    // The entry behind the last parameter ends the table: its type is NONE and its strings are
    // empty but not null.
    EXPECT_EQ(t[4].type, VORN_TYPE_NONE);
    EXPECT_STREQ(t[4].name, "");
    EXPECT_STREQ(t[4].description, "");

    // The constructed node holds the same defaults.
    vornShader* node = h.node("vorn_object_info");
    ASSERT_NE(node, nullptr);
    const auto* info = static_cast<const vorn::tex::ObjectInfo*>(node);
    // The defaults are written both in the table and in the constructor, and this keeps the two in
    // step.
    EXPECT_EQ(info->output, 2);
    EXPECT_EQ(info->scale, 1.0f);
    EXPECT_EQ(info->offset, 0.0f);
    EXPECT_EQ(info->power, 1.0f);
}

TEST(ObjectInfo, BumpAndTheOffsetOperationClearTheirRecordAndTheRestDoNothing) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_object_info", [](vornScene_api& api) {
        // A value other than the default of 2, so an init or exit that reset the parameters would
        // be noticed below.
        const int32_t output = 4;
        api.parameter("output", VORN_TYPE_INT, &output);
    });
    ASSERT_NE(node, nullptr);
    UvPlane plane;
    vornRay ray = plane.hit(0.25f, 0.75f, h.scene());
    // Filled with nonzero values so that the clearing is visible. Returning 0 alone is not enough,
    // as a caller may use the vector without looking at the result.
    vornVectorf v{1, 2, 3};
    EXPECT_EQ(vorn_call_bump_shader(v, ray, node), 0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // Refilled, because the bump call has just cleared it.
    v = {1, 2, 3};
    EXPECT_EQ(node->offset_vector(v, ray), 0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);

    const auto* info = static_cast<const vorn::tex::ObjectInfo*>(node);
    EXPECT_EQ(vorn_call_init_shader(&ray, node), 1);
    EXPECT_EQ(info->output, 4);
    vornColor c{0.3f, 0.4f, 0.5f};
    vornRay light;
    // Unlike the two vector operations, this one returns 0 and leaves its record alone.
    EXPECT_EQ(node->sample_illumination(&c, ray, light), 0);
    EXPECT_EQ(c.r, 0.3f);
    EXPECT_EQ(c.g, 0.4f);
    EXPECT_EQ(c.b, 0.5f);
    int32_t answer = 7;
    EXPECT_EQ(vorn_call_info_shader(&ray, node, VORN_QUERY_TEXTURE_COUNT, &answer), 0);
    // An unanswered query must not touch the caller's variable, so the 7 survives.
    EXPECT_EQ(answer, 7);
    vorn_call_exit_shader(h.scene(), node);
    EXPECT_EQ(info->output, 4);
    EXPECT_EQ(info->scale, 1.0f);
}

// The node's colour at a hit, its parameters set through the core first.
struct Case {
    // Names the case in failure messages.
    const char* what;
    int32_t output;
    float scale, offset, power;
    // What the hit provides: everything, no texture coordinates, no vertex colours, or no object
    // at all.
    enum Hit { kPlane, kNoUv, kNoColours, kNoObject } hit;
    float x, y;       // where on the plane (texture coordinates x and y)
    double distance;  // of the hit
    vornColor expected;
};

// Builds a harness for each case, so nothing set for one case can leak into the next. The
// parameters go through the core's API, as they would in a scene, and not straight into the node's
// fields.
vornColor shade(const Case& c) {
    TextureHarness h;
    EXPECT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_object_info", [&](vornScene_api& api) {
        api.parameter("output", VORN_TYPE_INT, &c.output);
        api.parameter("scale", VORN_TYPE_FLOAT, &c.scale);
        api.parameter("offset", VORN_TYPE_FLOAT, &c.offset);
        api.parameter("power", VORN_TYPE_FLOAT, &c.power);
    });
    EXPECT_NE(node, nullptr);
    // The flag decides whether the plane carries vertex colours.
    UvPlane plane(c.hit != Case::kNoColours);
    // The pointer and the count are cleared together, so the object describes a consistent mesh
    // without coordinates.
    if (c.hit == Case::kNoUv) plane.object.uvs = nullptr, plane.object.uv_count = 0;
    vornRay ray = plane.hit(c.x, c.y, h.scene());
    // Has to follow plane.hit, which makes the ray; the two lines here then replace parts of it.
    ray.hit_distance = c.distance;
    if (c.hit == Case::kNoObject) ray.hit_object = nullptr;
    vorn_call_init_shader(&ray, node);
    // Negative channels cannot come out of the node's clamp, so one left unwritten shows up.
    vornColor out{-1, -1, -1};
    // The node reports success in each of the cases, including the missing object and parameters
    // that are not numbers.
    EXPECT_EQ(vorn_call_shader(&ray, node, &out), 1);
    return out;
}

// Each channel is scaled, has the offset subtracted, is raised to the power and is limited to
// 0..1. An offset of -0.5 turns (0.25, 0.75, 0) into (0.75, 1.25, 0.5), and green is cut to 1. A
// scale of -1 makes red and green negative, hence black. Without coordinates the input is 0, so an
// offset of -0.25 gives 0.25 in all channels. An output number outside the list, here 7, gives
// black, and the normal (0, 0, 1) is shown as (0.5, 0.5, 1).
TEST(ObjectInfo, ColourAtPreparedHits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Taken from the node's own approximate power function, so the comparison can stay at 1e-6;
    // the last line of the test ties it to the true 0.25.
    const float squared = vorn::tex::fastPow(0.5f, 2.0f);
    // The plane's vertex colour at (x, y) is (x / 10, y / 10, 0, 1).
    const Case cases[] = {
        {"defaults", 2, 1.0f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.25f, 0.75f, 0.0f}},
        {"offset -0.5 lifts blue",
         2,
         1.0f,
         -0.5f,
         1.0f,
         Case::kPlane,
         0.25f,
         0.75f,
         1.0,
         {0.75f, 1.0f, 0.5f}},
        {"scale -1 clamps to 0", 2, -1.0f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.0f, 0.0f, 0.0f}},
        {"u alone", 0, 1.0f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.25f, 0.25f, 0.25f}},
        {"v alone", 1, 1.0f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.75f, 0.75f, 0.75f}},
        {"distance 3 by 0.25", 4, 0.25f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 3.0, {0.75f, 0.75f, 0.75f}},
        {"power 2 on 0.5", 0, 1.0f, 0.0f, 2.0f, Case::kPlane, 0.5f, 0.5f, 1.0, {squared, squared, squared}},
        {"no object: red", 2, 1.0f, 0.0f, 1.0f, Case::kNoObject, 0.25f, 0.75f, 1.0, {1.0f, 0.0f, 0.0f}},
        {"u without coordinates",
         0,
         1.0f,
         -0.25f,
         1.0f,
         Case::kNoUv,
         0.25f,
         0.75f,
         1.0,
         {0.25f, 0.25f, 0.25f}},
        {"v without coordinates",
         1,
         1.0f,
         -0.25f,
         1.0f,
         Case::kNoUv,
         0.25f,
         0.75f,
         1.0,
         {0.25f, 0.25f, 0.25f}},
        {"uv without coordinates",
         2,
         1.0f,
         -0.25f,
         1.0f,
         Case::kNoUv,
         0.25f,
         0.75f,
         1.0,
         {0.25f, 0.25f, 0.25f}},
        {"vertex colour", 3, 1.0f, 0.0f, 1.0f, Case::kPlane, 6.0f, 2.0f, 1.0, {0.6f, 0.2f, 0.0f}},
        {"no vertex colours", 3, 1.0f, 0.0f, 1.0f, Case::kNoColours, 6.0f, 2.0f, 1.0, {0.0f, 0.0f, 0.0f}},
        {"output 7", 7, 1.0f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.0f, 0.0f, 0.0f}},
        {"normal +z", 5, 1.0f, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.5f, 0.5f, 1.0f}},
        // Scene data that is not a number gives 0, never a channel that is not a number.
        {"scale not a number", 2, nan, 0.0f, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.0f, 0.0f, 0.0f}},
        {"offset not a number", 4, 1.0f, nan, 1.0f, Case::kPlane, 0.25f, 0.75f, 1.0, {0.0f, 0.0f, 0.0f}},
        {"power not a number", 0, 1.0f, 0.0f, nan, Case::kPlane, 0.5f, 0.5f, 1.0, {0.0f, 0.0f, 0.0f}},
        // A negative value under a power other than 1 is 0, as the clamp would make it.
        {"negative under a power", 0, -1.0f, 0.0f, 0.5f, Case::kPlane, 0.5f, 0.5f, 1.0, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vornColor out = shade(c);
        // EXPECT_NEAR fails when a value is not a number, so these checks also catch one that gets
        // through to a channel.
        EXPECT_NEAR(out.r, c.expected.r, 1e-6f);
        EXPECT_NEAR(out.g, c.expected.g, 1e-6f);
        EXPECT_NEAR(out.b, c.expected.b, 1e-6f);
    }
    EXPECT_NEAR(squared, 0.25f, 1e-4f);
}

}  // namespace
