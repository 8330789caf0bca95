// The colour gradient, lattice, mesh, Gabor noise and curve colour textures through the real
// core and "vorntextures2.so": their installers and pictures of the texture harness against the
// closed forms of their means.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "patterns/color_gradient.h"
#include "patterns/curve_randomize.h"
#include "patterns/gabor_noise.h"
#include "patterns/lattice.h"
#include "patterns/mesh_pattern.h"
#include "texture_harness.h"
#include "vorn/installer.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::HarnessQuad;
using vorn_test::HarnessView;
using vorn_test::Picture;
using vorn_test::TextureHarness;

TEST(PatternsVEntry, Installers) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const struct {
        const char* name;
        int parameters, result, availability;  // availability 0: the core's
        size_t size;
    } cases[] = {{"vorn_lattice_circular", 24, 1, 0x501, sizeof(vorn::tex::LatticeCircular)},
                 {"vorn_lattice_polygon", 24, 1, 0x501, sizeof(vorn::tex::LatticePolygon)},
                 {"vorn_color_gradient", 20, 1, 0x501, sizeof(vorn::tex::ColorGradientNode)},
                 {"vorn_curve_randomize", 4, 2, 0, sizeof(vorn::tex::CurveRandomize)},
                 {"vorn_mesh", 35, 2, 0x700, sizeof(vorn::tex::MeshPattern)},
                 {"vorn_gabor_noise", 10, 2, 0, sizeof(vorn::tex::GaborNoise)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vornInstaller* in = vorn_find_shader_installer(s.scene(), c.name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->return_type(), c.result);
        EXPECT_EQ(in->flags(), 0x800u);
        if (c.availability) {
            EXPECT_EQ(in->availability(), c.availability);
        }
        EXPECT_EQ(in->instance_size(), c.size);
        EXPECT_EQ(vorn_parameter_count(in->parameter_info()), c.parameters);
    }
    EXPECT_NE(vorn_find_shader_installer(s.scene(), "vorn_lattice_circular"),
              vorn_find_shader_installer(s.scene(), "vorn_lattice_polygon"));
}

double mean(const Picture& p, int channel) {
    double sum = 0.0;
    for (const vornColor& c : p.pixels) sum += c[channel];
    return sum / static_cast<double>(p.pixels.size());
}

// The quad (x0, y0)-(x1, y1) seen whole in columns x rows pixels.
bool renderWhole(TextureHarness& h, vornShader* node, double half, int pixels, int samples, Picture& p) {
    HarnessQuad quad;
    quad.x0 = quad.y0 = -half, quad.x1 = quad.y1 = half;
    HarnessView v;
    v.x0 = v.y0 = -half, v.x1 = v.y1 = half;
    v.columns = v.rows = pixels, v.samples = samples;
    return h.render(node, quad, v, p);
}

TEST(PatternsVEndToEnd, ColourGradientAcrossTheQuad) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_color_gradient", [](vornScene_api& api) {
        vornMatrix identity;
        identity.make_identity();
        api.parameter("transform_obj_to_uv", VORN_TYPE_MATRIX, &identity);
    });
    ASSERT_NE(node, nullptr);
    Picture p;
    ASSERT_TRUE(renderWhole(h, node, 1.0, 32, 4, p)) << h.error();
    for (int j = 0; j < p.rows; ++j)
        for (int i = 0; i < p.columns; ++i) {
            const Picture::Cell cell = p.cell(i, j);
            const double t = ((cell.x0 + cell.x1) / 2 + 1) / 2;
            const vornColor& c = p.at(i, j);
            EXPECT_NEAR(c.r, 1.0, 0.02);
            EXPECT_NEAR(c.g, t, 0.02) << i;
            EXPECT_NEAR(c.b, t, 0.02) << i;
        }
}

TEST(PatternsVEndToEnd, DefaultCircularLatticeMean) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_lattice_circular");
    ASSERT_NE(node, nullptr);
    Picture p;
    ASSERT_TRUE(renderWhole(h, node, 0.2, 320, 1, p)) << h.error();
    EXPECT_NEAR(mean(p, 0), 1.0 - 0.1773, 0.01);
}

TEST(PatternsVEndToEnd, MeshPatternMean) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_mesh", [](vornScene_api& api) {
        const float distance = 0.1f, size = 0.05f;
        api.parameter("distance_u", VORN_TYPE_FLOAT, &distance);
        api.parameter("shape_width", VORN_TYPE_FLOAT, &size);
        api.parameter("shape_height", VORN_TYPE_FLOAT, &size);
    });
    ASSERT_NE(node, nullptr);
    Picture p;
    ASSERT_TRUE(renderWhole(h, node, 0.5, 200, 1, p)) << h.error();
    EXPECT_NEAR(mean(p, 0), 1.0 - M_PI / 16, 0.01);
}

TEST(PatternsVEndToEnd, GaborNoiseMean) {
    for (float density : {2.5f, 0.0f}) {
        TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornShader* node = h.node("vorn_gabor_noise", [density](vornScene_api& api) {
            const float scale = 0.02f;
            api.parameter("scale", VORN_TYPE_FLOAT, &scale);
            api.parameter("density", VORN_TYPE_FLOAT, &density);
        });
        ASSERT_NE(node, nullptr);
        Picture p;
        ASSERT_TRUE(renderWhole(h, node, 1.0, 64, 4, p)) << h.error();
        EXPECT_NEAR(mean(p, 0), 0.5, 0.01);
        if (density == 0.0f) {
            for (const vornColor& c : p.pixels) EXPECT_EQ(c.r, 0.5f);
        }
    }
}

TEST(PatternsVEndToEnd, CurveColoursOnAQuadPassTheirInput) {
    vorn_test::MessageCapture capture;
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("vorn_curve_randomize", [](vornScene_api& api) {
        const float map[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        api.parameter("map", VORN_TYPE_COLOR_ALPHA, map);
    });
    ASSERT_NE(node, nullptr);
    Picture p;
    ASSERT_TRUE(renderWhole(h, node, 0.5, 8, 2, p)) << h.error();
    for (const vornColor& c : p.pixels) {
        EXPECT_NEAR(c.r, 0.2, 0.002);
        EXPECT_NEAR(c.g, 0.4, 0.004);
        EXPECT_NEAR(c.b, 0.6, 0.006);
    }
    EXPECT_EQ(capture.count_containing("Curve color randomize on material"), 1);
}

}  // namespace
