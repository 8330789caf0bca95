// The triplanar image texture "triplanar": blend weights, the X image standing in for missing
// axes, range checks, compositing over the default colour, queries and the GPU block.

#include "images/triplanar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "image_fixtures.h"
#include "test_pictures.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;
using vorn_test::addImage;
using vorn_test::Session;

struct Node {
    Session s;
    Triplanar node;
    void init() {
        vornRay ray;
        ray.scene = s.scene();
        node.init(ray);
    }
    // A hit without object at p with the normal n (the projector's space is the world).
    vornRay hit(vornVector p, vornVector n) {
        vornRay ray;
        ray.scene = s.scene();
        ray.hit = true;
        ray.hit_point = p;
        n.normalize();
        ray.normal = ray.geometric_normal = n;
        ray.direction = -n;
        ray.type = VORN_RAY_DIFFUSE;
        return ray;
    }
    vornColor shade(vornVector p, vornVector n) {
        vornRay ray = hit(p, n);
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

TEST(Triplanar, BlendWeights) {
    const float r = 1.0f / std::sqrt(2.0f);
    const struct {
        float blend;
        vornVectorf n;
        float w[3];
    } cases[] = {
        {0.0f, {r, r, 0}, {0, 1, 0}},  // a diagonal between X and Y takes Y
        {0.0f, {0.8f, 0.6f, 0}, {1, 0, 0}}, {0.0f, {0, r, -r}, {0, 0, 1}}, {0.0f, {0, 0, 0}, {0, 0, 1}},
        {1.0f, {r, r, 0}, {0.5f, 0.5f, 0}}, {1.0f, {0, 0, -1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        Node n;
        n.node.blend = c.blend;
        n.init();
        float w[3];
        n.node.weights(c.n, w);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.w[i], 1e-6) << c.blend << " " << i;
    }
    // A wide blend mixes a little of the minor axis in; the weights stay a partition.
    Node wide;
    wide.node.blend = 20.0f;
    wide.init();
    float w[3];
    wide.node.weights({0.8f, 0.6f, 0.0f}, w);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6);
    EXPECT_GT(w[0], w[1]);
    EXPECT_GT(w[1], 0.05f);
    EXPECT_NEAR(w[2], 0.0f, 1e-6);
}

TEST(Triplanar, OnlyTheXImageServesEveryAxisWithItsOwnAngle) {
    Node n;
    addImage(n.s.scene(), "x", {0.2f, 0.4f, 0.6f, 1});
    n.node.texture[0] = "x";
    n.node.uScale[0] = 2.0f, n.node.vScale[0] = 4.0f;
    n.node.flags[0] = kUvMirrorU | kUvRepeatU | kUvRepeatV;
    n.node.angle[1] = 90.0f;
    n.node.uScale[1] = 8.0f, n.node.flags[1] = 0;  // ignored without an image of the axis
    n.node.contrast = 0.0f;
    n.init();
    for (int i = 0; i < 3; ++i) {
        Transform2D e;
        e.rotate(n.node.angle[i]);
        e.scale(-0.5f, 0.25f);
        e.translate(0.5f, 0.5f);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(n.node.forward[i].m[k], e.m[k], 1e-6) << i << " " << k;
    }
    const vornVector normals[3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        vornRay ray = n.hit({3.7, -12.1, 5.3}, normals[i]);
        TriplanarAxes a;
        ASSERT_TRUE(n.node.axes(ray, 0, a));
        EXPECT_NEAR(a.weight[i], 1.0f, 1e-6);
        EXPECT_TRUE(a.active[i]);
        EXPECT_EQ(a.image[i], 0);
        expectColour(n.shade({3.7, -12.1, 5.3}, normals[i]), {0.2f, 0.4f, 0.6f});
    }
    // The X axis maps (z, y), the Y axis (x, z), the Z axis (x, y).
    vornRay ray = n.hit({0.5, 1.0, 2.0}, {0, 0, 1});
    TriplanarAxes a;
    n.node.axes(ray, 0, a);
    EXPECT_NEAR(a.area[2].u, -0.5f * 0.5f + 0.5f, 1e-6);
    EXPECT_NEAR(a.area[2].v, 0.25f * 1.0f + 0.5f, 1e-6);
}

TEST(Triplanar, AnInactiveAxisContributesTheDefaultColour) {
    Node n;
    addImage(n.s.scene(), "red", {1, 0, 0, 1});
    addImage(n.s.scene(), "green", {0, 1, 0, 1});
    n.node.texture[0] = "red", n.node.texture[1] = "green";
    n.node.flags[0] = 0;  // no repeats: outside the image the X axis stays out
    n.node.default_color = {0, 0, 1, 1};
    n.node.contrast = 0.0f;
    n.init();
    // X maps (z, y) = (0, 2) to (0.5, 2.5): outside. Y maps (x, z) = (0, 0) to (0.5, 0.5).
    const vornVector p{0, 2, 0}, diagonal{1, 1, 0};
    vornRay ray = n.hit(p, diagonal);
    TriplanarAxes a;
    ASSERT_TRUE(n.node.axes(ray, 0, a));
    EXPECT_FALSE(a.active[0]);
    EXPECT_TRUE(a.active[1]);
    expectColour(n.shade(p, diagonal), {0, 0.5f, 0.5f});
    // Inside the X image both axes show their images.
    expectColour(n.shade({0, 0.25, 0}, diagonal), {0.5f, 0.5f, 0});
    // Hard switch to X outside its image: the default colour alone.
    Node hard;
    addImage(hard.s.scene(), "red", {1, 0, 0, 1});
    hard.node.texture[0] = "red";
    hard.node.flags[0] = 0;
    hard.node.blend = 0.0f;
    hard.node.contrast = 0.0f;
    hard.node.default_color = {0.3f, 0.2f, 0.1f, 1};
    hard.init();
    expectColour(hard.shade({0, 2, 0}, {1, 0, 0}), {0.3f, 0.2f, 0.1f});
}

TEST(Triplanar, TransparencyAndAMissingXImageGiveTheDefaultColour) {
    Node n;
    addImage(n.s.scene(), "clear", {1, 1, 1, 0});
    n.node.texture[0] = "clear";
    n.node.default_color = {0.2f, 0.4f, 0.6f, 0};
    n.init();  // the default contrast squares: the default colour is not raised
    expectColour(n.shade({0.1, 0.2, 0.3}, {1, 2, 3}), {0.2f, 0.4f, 0.6f});

    Node none;
    addImage(none.s.scene(), "y", {1, 1, 1, 1});
    none.node.texture[1] = "y";
    none.node.default_color = {0.7f, 0.5f, 0.3f, 1};
    none.init();
    expectColour(none.shade({0.1, 0.2, 0.3}, {0, 1, 0}), {0.7f, 0.5f, 0.3f});
    vornRay ray = none.hit({0.1, 0.2, 0.3}, {0, 1, 0});
    vornVectorf b{5, 5, 5};
    none.node.bump(b, ray);
    EXPECT_EQ(b, (vornVectorf{0, 0, 0}));
}

TEST(Triplanar, BumpsOfTheActiveAxesFollowTheImage) {
    ASSERT_TRUE(vorn_test::pictures().made);
    const std::string ramp = vorn_test::pictures().path("ramp.exr");  // dark to bright along u
    Node n;
    n.node.texture[0] = ramp.c_str();
    n.node.blend = 0.0f;
    n.init();
    vornRay ray = n.hit({0.1, 0.2, 0.0}, {0, 0, 1});  // the Z axis: u along x
    ray.footprint_width = 0.01f;
    ray.hit_distance = 1.0;
    vornVectorf b;
    n.node.bump(b, ray);
    EXPECT_GT(b.x, 0.0f);
    EXPECT_NEAR(b.y, 0.0f, 1e-6);
    EXPECT_NEAR(b.z, 0.0f, 1e-6);
    n.node.bump_height = 0.0f;
    n.node.bump(b, ray);
    EXPECT_EQ(b, (vornVectorf{0, 0, 0}));
}

TEST(Triplanar, InfoAnswersNamesAndTheSizeRange) {
    Node n;
    n.node.texture[0] = "x.exr", n.node.texture[2] = "z.exr";
    const float u[3] = {2.0f, 0.5f, 3.0f}, v[3] = {1.5f, 7.0f, 0.25f};
    for (int i = 0; i < 3; ++i) n.node.uScale[i] = u[i], n.node.vScale[i] = v[i];
    int32_t count = 0;
    EXPECT_TRUE(n.node.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 2);
    const char* names[3] = {};
    EXPECT_TRUE(n.node.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    EXPECT_STREQ(names[0], "x.exr");
    EXPECT_STREQ(names[1], "z.exr");
    EXPECT_EQ(names[2], nullptr);
    float range[2] = {1.0f, 1.0f};
    EXPECT_TRUE(n.node.info(nullptr, VORN_QUERY_SIZE_RANGE, range));
    EXPECT_EQ(range[0], 0.25f);
    EXPECT_EQ(range[1], 7.0f);
}

TEST(Triplanar, GpuBlockLayout) {
    Node n;
    n.node.uScale[1] = 3.0f;
    n.node.texture_space = 2;
    n.node.angle[0] = 30.0f;
    n.node.transform_obj_to_uv.translate(1, 2, 3);
    n.init();
    vornGPU_shader form;
    const char* const module = "module";
    form.program = module;
    ASSERT_EQ(n.node.gpu_program(&form, *n.s.scene()), 1);
    EXPECT_EQ(form.program, module);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
    ASSERT_EQ(form.parameters_size, 336u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    float f;
    int32_t i;
    std::memcpy(&f, b + 24 + 4, 4);  // uScaleY after three name pointers and uScaleX
    EXPECT_EQ(f, 3.0f);
    std::memcpy(&i, b + 124, 4);
    EXPECT_EQ(i, 2);
    std::memcpy(&f, b + 128 + 4 * 3, 4);  // transposed: the translation in the last column
    EXPECT_EQ(f, 1.0f);
    std::memcpy(&f, b + 192, 4);
    EXPECT_EQ(f, n.node.forward[0].m[0]);
    std::memcpy(&f, b + 192 + 24 * 3 + 4, 4);
    EXPECT_EQ(f, n.node.inverse[0].m[1]);
    std::memcpy(&f, b + 336 - 4, 4);
    EXPECT_EQ(f, n.node.inverse[2].m[5]);
    vorn_free(form.parameters);
}

}  // namespace
