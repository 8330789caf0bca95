// The colour gradient, lattice, mesh, Gabor noise and curve colour textures through the real
// core, "vorntextures2.so" and "vornbsdf.so": their installers, and their pictures on a diffuse
// quad under an even sky against the closed forms of their means.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "diffuse_scene.h"
#include "patterns/color_gradient.h"
#include "patterns/curve_randomize.h"
#include "patterns/gabor_noise.h"
#include "patterns/lattice.h"
#include "patterns/mesh_pattern.h"
#include "vorn/installer.h"
#include "vorn_test_support.h"

namespace {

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

using Scene = texture_test::DiffuseScene;

// The texture of the type with the parameters `set` gives it, on the square of side 2 half,
// rendered in size x size pixels; false when a step failed.
bool renderTexture(Scene& s, const char* type, const std::function<void(vornScene_api&)>& set, float half,
                   int size, int samples, Scene::Picture& p) {
    if (!s.loaded) return false;
    vornShader* t = s.texture(
        type, set ? set : [](vornScene_api&) {});
    if (!t) return false;
    s.quadWith(t, half);
    if (!s.setup(size, samples, half)) return false;
    p = s.renderPicture(size);
    return p.ok;
}

// Each pixel is its colour times the pixel's estimate of the sky's light: the green and blue of
// column x over its red are t = (x + 1) / 2, and the red averages 1.
TEST(PatternsVEndToEnd, ColourGradientAcrossTheQuad) {
    Scene s;
    Scene::Picture p;
    const int n = 40;
    ASSERT_TRUE(renderTexture(
        s, "vorn_color_gradient",
        [](vornScene_api& api) {
            vornMatrix identity;
            identity.make_identity();
            api.parameter("transform_obj_to_uv", VORN_TYPE_MATRIX, &identity);
        },
        1.0f, n, 16, p));
    EXPECT_NEAR(p.mean[0], 1.0, 0.02);
    for (int i = 0; i < n; ++i) {
        const double x = -1.0 + (i + 0.5) * 2.0 / n, t = (x + 1) / 2;
        for (int j = 0; j < n; ++j) {
            const float* c = &p.pixels[3 * (static_cast<size_t>(j) * n + i)];
            ASSERT_GT(c[0], 0.0f);
            EXPECT_NEAR(c[1] / c[0], t, 0.02) << i << " " << j;
            EXPECT_NEAR(c[2] / c[0], t, 0.02) << i << " " << j;
        }
    }
}

TEST(PatternsVEndToEnd, DefaultCircularLatticeMean) {
    Scene s;
    Scene::Picture p;
    ASSERT_TRUE(renderTexture(s, "vorn_lattice_circular", {}, 0.2f, 320, 1, p));
    EXPECT_NEAR(p.mean[0], 1.0 - 0.1773, 0.01);
}

TEST(PatternsVEndToEnd, MeshPatternMean) {
    Scene s;
    Scene::Picture p;
    ASSERT_TRUE(renderTexture(
        s, "vorn_mesh",
        [](vornScene_api& api) {
            const float distance = 0.1f, size = 0.05f;
            api.parameter("distance_u", VORN_TYPE_FLOAT, &distance);
            api.parameter("shape_width", VORN_TYPE_FLOAT, &size);
            api.parameter("shape_height", VORN_TYPE_FLOAT, &size);
        },
        0.5f, 200, 1, p));
    EXPECT_NEAR(p.mean[0], 1.0 - M_PI / 16, 0.01);
}

TEST(PatternsVEndToEnd, GaborNoiseMean) {
    for (float density : {2.5f, 0.0f}) {
        Scene s;
        Scene::Picture p;
        ASSERT_TRUE(renderTexture(
            s, "vorn_gabor_noise",
            [density](vornScene_api& api) {
                const float scale = 0.02f;
                api.parameter("scale", VORN_TYPE_FLOAT, &scale);
                api.parameter("density", VORN_TYPE_FLOAT, &density);
            },
            1.0f, 100, 4, p));
        EXPECT_NEAR(p.mean[0], 0.5, 0.01);
        if (density == 0.0f) {
            // Exactly 0.5 in every channel: the channels of every pixel are equal.
            for (size_t i = 0; i < p.pixels.size(); i += 3) {
                EXPECT_EQ(p.pixels[i], p.pixels[i + 1]);
                EXPECT_EQ(p.pixels[i], p.pixels[i + 2]);
            }
        }
    }
}

TEST(PatternsVEndToEnd, CurveColoursOnAQuadPassTheirInput) {
    vorn_test::MessageCapture capture;
    Scene s;
    Scene::Picture p;
    ASSERT_TRUE(renderTexture(
        s, "vorn_curve_randomize",
        [](vornScene_api& api) {
            const float map[4] = {0.2f, 0.4f, 0.6f, 1.0f};
            api.parameter("map", VORN_TYPE_COLOR_ALPHA, map);
        },
        1.0f, 32, 16, p));
    EXPECT_NEAR(p.mean[0], 0.2, 0.002);
    EXPECT_NEAR(p.mean[1], 0.4, 0.004);
    EXPECT_NEAR(p.mean[2], 0.6, 0.006);
    EXPECT_EQ(capture.count_containing("Curve color randomize on material"), 1);
}

}  // namespace
