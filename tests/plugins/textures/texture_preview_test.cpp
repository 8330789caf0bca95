// The texture preview: its arena, its modes, its components (the linked node's own, or a preview
// sampler with its description record), its GPU block, and a preview rendered through the core.

#include "utilities/texture_preview.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image_fixtures.h"
#include "images/mapping_nodes.h"
#include "vorn/bsdf.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::PreviewSampler;
using vorn::tex::TexturePreview;

// A node of four fixed floats and a fixed bump.
struct Fixed : vornShader {
    float value[4];
    // A zero bump stands for an untilted surface; a test that needs a tilt sets this before it
    // shades.
    vornVectorf b{0, 0, 0};
    int components = 0;
    Fixed(float r, float g, float bl, float a) : value{r, g, bl, a} {}
    int evaluate(vornColor& out, vornRay&) override {
        std::memcpy(static_cast<void*>(&out), value, sizeof value);
        return 1;
    }
    int bump(vornVectorf& out, vornRay&) override {
        out = b;
        return 1;
    }
};

// The colour starts at 9, which no test expects, so an evaluate that wrote nothing would fail the
// comparison instead of passing by chance.
vornColor shade(TexturePreview& node, vornRay& ray) {
    vornColor c{9, 9, 9};
    node.evaluate(c, ray);
    return c;
}

TEST(TexturePreview, Arena) {
    vorn::tex::BsdfArena arena;
    // Sizes are rounded up to multiples of 8, so two requests of 10 bytes take 16 each and fill a
    // block of 32 exactly. The next request, even for 1 byte, must then open a new block.
    arena.blockSize = 32;
    char* a = static_cast<char*>(arena.alloc(10));
    char* b = static_cast<char*>(arena.alloc(10));
    EXPECT_EQ(b - a, 16);  // 10 bytes take 16
    EXPECT_EQ(arena.blocks, 1);
    EXPECT_EQ(arena.current->used, 32);
    vorn::tex::BsdfArena::Block* first = arena.current;
    arena.alloc(1);  // full: a new block in front
    EXPECT_EQ(arena.blocks, 2);
    EXPECT_EQ(arena.current->previous, first);
    EXPECT_EQ(arena.current->used, 8);
    arena.alloc(100);  // larger than a block: a block of its own size
    EXPECT_EQ(arena.blocks, 3);
    // 100 rounds up to 104, which is 13 times 8 and more than the block size of 32.
    EXPECT_EQ(arena.current->used, 104);
    arena.reset();  // after a shaded sample: the first block, emptied
    EXPECT_EQ(arena.blocks, 1);
    EXPECT_EQ(arena.current, first);
    EXPECT_EQ(arena.current->used, 0);
    // The first block is handed out again from its start, so this is the address of the first
    // allocation. Pointers obtained before a reset therefore must not be used after it.
    EXPECT_EQ(arena.alloc(8), static_cast<void*>(a));
}

TEST(TexturePreview, Modes) {
    vornRay ray;
    ray.geometric_normal = ray.normal = {0, 0, 1};
    TexturePreview node;
    EXPECT_EQ(shade(node, ray).r, 0.0f);  // no map: black
    Fixed rgba(0.2f, 1.5f, -1.0f, 2.0f);
    node.map = &rgba;
    // 7 is not a known mode, and init is what puts it back to 0. The later changes of mode and map
    // work without another init, because evaluate reads both at each call.
    node.mode = 7;
    node.init(ray);
    EXPECT_EQ(node.mode, 0);
    vornColor c = shade(node, ray);
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_EQ(c.g, 1.0f);  // clamped
    EXPECT_EQ(c.b, 0.0f);
    // Mode 1 shows one value in the three channels. It is 1 here although red is 0.2 and blue is
    // -1, so the colour itself is not what is shown.
    node.mode = 1;
    c = shade(node, ray);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    node.mode = 3;
    // Only the first float differs from the rest, so a grey of 0.3 proves that mode 3 spreads the
    // first channel and not another one or an average.
    Fixed grey(0.3f, 0.9f, 0.9f, 0.9f);
    node.map = &grey;
    c = shade(node, ray);
    EXPECT_FLOAT_EQ(c.r, 0.3f);
    EXPECT_FLOAT_EQ(c.g, 0.3f);
    EXPECT_FLOAT_EQ(c.b, 0.3f);
}

TEST(TexturePreview, FlatBumpIsTheUpNormal) {
    // A hit on a plane whose texture coordinates are its x and y: T along x, B along y.
    vorn_test::UvPlane plane;
    vornRay ray = plane.hit(1.0f, 2.0f);
    Fixed flat(0, 0, 0, 1);
    TexturePreview node;
    node.map = &flat;
    node.mode = 2;
    vornColor c = shade(node, ray);
    // A normal component n is shown as n / 2 + 0.5. The unbent normal (0, 0, 1) of the tangent
    // frame becomes (0.5, 0.5, 1).
    EXPECT_NEAR(c.r, 0.5f, 1e-6);
    EXPECT_NEAR(c.g, 0.5f, 1e-6);
    EXPECT_NEAR(c.b, 1.0f, 1e-6);
    flat.b = {1, 0, 0};  // tilted towards +x: red rises, the normal's own part falls
    c = shade(node, ray);
    EXPECT_GT(c.r, 0.5f);
    EXPECT_LT(c.b, 1.0f);
}

TEST(TexturePreview, Components) {
    vorn_test::Session session;
    // A ray of a render thread: components live in its scratch memory.
    vornRay* thread = vorn_get_primary_ray(session.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_NE(thread, nullptr);
    vornRay& ray = *thread;
    // The normal has unit length and two different non-zero components, so it can be recognised in
    // the description record further down.
    ray.normal = ray.geometric_normal = {0, 0.6, 0.8};
    TexturePreview node;
    vornBSDF none(ray);
    EXPECT_EQ(node.bsdf(none, ray), 0);  // no map: no component
    EXPECT_EQ(none.count(), 0);

    Fixed col(0.25f, 0.75f, 0.5f, 1.0f);
    node.map = &col;
    vornBSDF bsdf(ray);
    ASSERT_EQ(node.bsdf(bsdf, ray), 1);
    ASSERT_EQ(bsdf.count(), 1);
    // The cast is unchecked. It relies on the count of 1 asserted just before and on the node
    // adding a PreviewSampler for a map that brings no component of its own.
    auto* s = static_cast<PreviewSampler*>(bsdf.sampler(0));
    // Testing the number as well as the name pins the value of the constant, so a renumbering
    // would show up here.
    EXPECT_EQ(s->flags, 64u);
    EXPECT_EQ(s->flags, unsigned(VORN_BSDF_VALUE));
    EXPECT_FLOAT_EQ(s->color.g, 0.75f);
    // The maximum is the largest channel of the colour: 0.75 out of 0.25, 0.75 and 0.5.
    EXPECT_FLOAT_EQ(s->maximum, 0.75f);
    vornBSDF_description_list list;
    EXPECT_EQ(s->describe(list), 1);
    ASSERT_EQ(list.count, 1);
    const vornBSDF_description& d = list.items[0];
    EXPECT_EQ(d.kind, 4);
    EXPECT_EQ(d.weight, 1.0f);
    EXPECT_FLOAT_EQ(d.normal[1], 0.6f);
    EXPECT_FLOAT_EQ(d.normal[2], 0.8f);
    EXPECT_EQ(d.flags, 0);
    EXPECT_FLOAT_EQ(d.color[0], 0.25f);

    vornGPU_shader g;
    ASSERT_EQ(node.gpu_program(&g, *session.scene()), 1);
    EXPECT_EQ(g.program, nullptr);
    // The block is not a copy: it points into the node, at map, and spans 20 bytes from there. The
    // order and size of the members from map onwards are thus part of the GPU layout, and the node
    // must outlive the use of the block.
    EXPECT_EQ(g.parameters, static_cast<void*>(&node.map));
    EXPECT_EQ(g.parameters_size, 20u);
    EXPECT_EQ(g.kind, VORN_GPU_BLOCK_INSTANCE_NO_PROGRAM);
    vorn_release_primary_ray(session.scene(), thread);
}

// Through the core: a quad whose surface is the preview of "mapping2d" on its UV set shows the
// check colours as they are.
TEST(TexturePreviewEndToEnd, ChecksOfAMappingNode) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    vornScene_api& api = s.api();
    api.shader_begin(0, "mapping2d");
    const int32_t uvSet = 4;
    api.parameter("uv_projection", VORN_TYPE_INT, &uvSet);
    // The pointer is fetched between begin and end, while the shader is the current one. The
    // preview below needs it as the value of its map parameter.
    vornShader* checks = api.shader_current();
    api.shader_end();
    api.shader_begin(0, "vorn_texture_preview");
    api.parameter("map", VORN_TYPE_SHADER_REF, &checks);
    vornShader* preview = api.shader_current();
    api.shader_end();
    api.material_begin("preview", false);
    api.material_shader(1, preview);
    api.material_end();
    const vornVectorf p[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    // The texture coordinates equal the x and y of the corners, so a point (x, y) of the quad has
    // u = x and v = y.
    const float uv[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    // The counts are in elements of the type given with the parameter: 4 vectors, 8 floats and 6
    // integers, not bytes.
    const vornPacked_array pv{p, 4}, pu{uv, 8}, pi{idx, 6};
    api.object_begin("quad", true);
    api.geometry_begin("triangles");
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
    api.geometry_end();
    api.material_use("preview");
    api.object_end();
    const vornVector position{2, 2, 2}, look{0, 0, -1}, up{0, 1, 0};
    // Two units to each side of the camera at (2, 2) frame the quad from 0 to 4 exactly, so no
    // pixel sees the background.
    const float window[4] = {-2, 2, -2, 2};
    const char* projection = "orthographic";
    api.camera_begin("above");
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &look);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("projection", VORN_TYPE_STRING, &projection);
    api.parameter("window", VORN_TYPE_FLOAT4, window);
    api.camera_end();
    // 80 pixels over 4 units make 20 pixels per unit, the divisor in the check below. The expected
    // colour is computed at the pixel centre.
    const int32_t w = 80, h = 80, samples = 1;
    api.options_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.output_begin("preview picture", "texture", "rgb");
    api.output_end();
    api.options_end();
    api.end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    // The picture is fetched under the name given to output_begin; the two strings must stay the
    // same.
    vornImage* image = vorn_image_load(s.scene(), "preview picture", true, nullptr);
    ASSERT_NE(image, nullptr);
    int checked = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            float rgb[3];
            ASSERT_TRUE(image->pixel(i, j, rgb));
            // The pixel centre's (u, v), centred on 0 by the mapping node.
            const float u = (i + 0.5f) / 20.0f - 0.5f, v = (j + 0.5f) / 20.0f - 0.5f;
            // Pixel 0 gives 0.5 / 20 - 0.5 = -0.475 and pixel 79 gives 3.475. Row 0 is compared
            // with the lowest v. The comparison is exact, so the preview may not alter the colour
            // on its way to the image.
            const vornColor want = vorn::tex::Mapping2d::checkColor(u, v);
            EXPECT_EQ(rgb[0], want.r) << i << " " << j;
            EXPECT_EQ(rgb[1], want.g) << i << " " << j;
            EXPECT_EQ(rgb[2], want.b) << i << " " << j;
            ++checked;
            // Stops at the first wrong pixel, since a general error would otherwise print
            // thousands of messages. The image is released before the early return.
            if (HasFailure()) {
                vorn_image_free(s.scene(), image, false);
                return;
            }
        }
    vorn_image_free(s.scene(), image, false);
    EXPECT_EQ(checked, w * h);
}

TEST(TexturePreviewEndToEnd, Installer) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const vornInstaller* in = vorn_find_shader_installer(s.scene(), "vorn_texture_preview");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->return_type(), 1);
    EXPECT_EQ(in->flags(), 0x800u);
    // The reported size has to follow the class, so it is compared with sizeof and not with a
    // number.
    EXPECT_EQ(in->instance_size(), sizeof(TexturePreview));
    EXPECT_EQ(vorn_parameter_count(in->parameter_info()), 3);
}

}  // namespace
