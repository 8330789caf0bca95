// Spots, camouflage and Worley scratches through the real core: the plug-ins loaded by file name,
// the texture linked to a diffuse material's colour, a 2 m square quad seen from above through an
// orthographic window under an even sky of radiance 1, so that each pixel shows the texture's
// colour averaged over the pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "diffuse_scene.h"
#include "patterns/brushed_solid.h"
#include "patterns/camouflage.h"
#include "patterns/scratches_worley.h"
#include "patterns/spots.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using Scene = texture_test::DiffuseScene;

// Checks the procedural textures both through what their installers report and through what they
// give at real hits. The picture tests create a texture with its parameters, put it on the quad,
// set the scene up and only then render, comparing channel means with a predicted value. The bump
// test follows the same preparation but shoots its own camera rays instead of rendering. Every
// test builds its own session or scene, so only these two constant colours are shared.
const vornColor kWhite{1, 1, 1}, kBlack{0, 0, 0};

TEST(ProceduralEntry, InstallersOfTheFourTextures) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const struct {
        const char* name;
        int parameters;
        int availability;
        size_t size;
    } cases[] = {{"vorn_scratches_worley", 17, 0x500, sizeof(vorn::tex::ScratchesWorley)},
                 {"vorn_camouflage", 14, 0x501, sizeof(vorn::tex::Camouflage)},
                 {"vorn_spots", 18, 0x501, sizeof(vorn::tex::Spots)},
                 {"vorn_brushed_solid", 14, 0x501, sizeof(vorn::tex::BrushedSolid)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vornInstaller* in = vorn_find_shader_installer(s.scene(), c.name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->return_type(), 1);
        EXPECT_EQ(in->flags(), 0x800u);
        EXPECT_EQ(in->availability(), c.availability);
        // Callers allocate this many bytes before constructing, so it must equal the size of the
        // node type the test casts to.
        EXPECT_EQ(in->instance_size(), c.size);
        const vornParameter_info* t = in->parameter_info();
        EXPECT_EQ(vorn_parameter_count(t), c.parameters);
        // The object-to-texture matrix closes each of the four tables, so it is found just before
        // the terminator.
        EXPECT_STREQ(t[c.parameters - 1].name, "transform_obj_to_uv");
        EXPECT_EQ(t[c.parameters].type, 0);
        EXPECT_STREQ(t[c.parameters].name, "");
    }
}

TEST(ProceduralEndToEnd, SpotsCoverTheShareOfRandomSpheres) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* spots = s.texture("vorn_spots", [](vornScene_api& api) {
        // The tiny falloff keeps the spots nearly hard-edged, so with white on black a channel's
        // mean is close to the covered share that the formula below predicts.
        const float density = 4.0f, radius = 0.5f, falloff = 0.001f;
        api.parameter("density", VORN_TYPE_FLOAT, &density);
        api.parameter("radius", VORN_TYPE_FLOAT, &radius);
        api.parameter("falloff", VORN_TYPE_FLOAT, &falloff);
        api.parameter("inside_color", VORN_TYPE_COLOR, &kWhite);
        api.parameter("outside_color", VORN_TYPE_COLOR, &kBlack);
    });
    ASSERT_NE(spots, nullptr);
    s.quadWith(spots);
    ASSERT_TRUE(s.setup(400, 4));
    const Scene::Picture p = s.renderPicture(400);
    ASSERT_TRUE(p.ok);
    // Spheres about Poisson points of mean m per cell with radii uniform in (0, r) cover a plane's
    // share 1 - exp(-m E[4/3 pi (u r)^3]) = 1 - exp(-m pi r^3 / 3).
    const auto* node = reinterpret_cast<const vorn::tex::Spots*>(spots);
    // Averages the node's own table of counts as 256 equally likely entries, so the prediction
    // uses the mean really drawn from, which may differ slightly from the requested density.
    double m = 0.0;
    for (uint32_t c : node->table) m += c / 256.0;
    // With m = 4 the exponent is 4 * pi * 0.125 / 3 = 0.524, so about 0.408 of the plane should be
    // white.
    const double r = 0.5, expected = 1.0 - std::exp(-m * 3.14159265358979 * r * r * r / 3.0);
    EXPECT_NEAR(p.mean[0], expected, 0.015) << m;
    // Both colours are grey, so any difference between the channels would come from the rendering
    // path and not from the pattern.
    EXPECT_NEAR(p.mean[1], p.mean[0], 1e-6);
}

TEST(ProceduralEndToEnd, CamouflageBandsShareTheColours) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* camouflage = s.texture("vorn_camouflage", [](vornScene_api& api) {
        const float scale = 0.005f, balance = 1.0f;
        // One pure primary per colour and black for the fourth make each channel's mean the area
        // share of one colour.
        const vornColor red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
        api.parameter("scale", VORN_TYPE_FLOAT, &scale);
        api.parameter("color_balance", VORN_TYPE_FLOAT, &balance);
        api.parameter("color_1", VORN_TYPE_COLOR, &red);
        api.parameter("color_2", VORN_TYPE_COLOR, &green);
        api.parameter("color_3", VORN_TYPE_COLOR, &blue);
        api.parameter("color_4", VORN_TYPE_COLOR, &kBlack);
    });
    ASSERT_NE(camouflage, nullptr);
    s.quadWith(camouflage);
    ASSERT_TRUE(s.setup(400, 4));
    const Scene::Picture p = s.renderPicture(400);
    ASSERT_TRUE(p.ok);
    // The red, green and blue shares add up to 0.95, which leaves about 0.05 for black.
    EXPECT_NEAR(p.mean[0], 0.45, 0.02);
    EXPECT_NEAR(p.mean[1], 0.45, 0.02);
    EXPECT_NEAR(p.mean[2], 0.05, 0.02);
}

TEST(ProceduralEndToEnd, ScratchesWithoutDensityShowTheOutsideColour) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    // The channels stand in the ratio 1 : 2 : 3, which the check of single pixels below depends
    // on.
    const vornColor outside{0.3f, 0.6f, 0.9f};
    vornShader* scratches = s.texture("vorn_scratches_worley", [&outside](vornScene_api& api) {
        const float density = 0.0f;
        api.parameter("density", VORN_TYPE_FLOAT, &density);
        api.parameter("outside_color", VORN_TYPE_COLOR, &outside);
    });
    ASSERT_NE(scratches, nullptr);
    s.quadWith(scratches);
    ASSERT_TRUE(s.setup(100, 16));
    const Scene::Picture p = s.renderPicture(100);
    ASSERT_TRUE(p.ok);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.mean[k], outside[k], 0.01) << k;
    // Every pixel is the colour times its own estimate of the sky's light: the channels keep the
    // outside colour's ratios everywhere.
    int off = 0;
    // Pixels are packed as three floats each, hence the step of 3.
    for (size_t i = 0; i < p.pixels.size(); i += 3) {
        const float r = p.pixels[i];
        // Green must be twice and blue three times red, whatever the pixel's brightness: 0.27,
        // 0.54, 0.81 passes although it is darker than the outside colour. The tolerance grows
        // with red, and misses are counted so that a failure gives one message instead of
        // thousands.
        if (std::fabs(p.pixels[i + 1] - 2.0f * r) > 1e-4f * (1.0f + r) ||
            std::fabs(p.pixels[i + 2] - 3.0f * r) > 1e-4f * (1.0f + r))
            ++off;
    }
    EXPECT_EQ(off, 0);
}

TEST(ProceduralEndToEnd, SpotsBumpAtCameraHitsIsTangent) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* spots = s.texture("vorn_spots", [](vornScene_api& api) {
        const float density = 6.0f, radius = 0.5f, falloff = 0.6f, scale = 0.05f;
        const int32_t space = 1;
        api.parameter("density", VORN_TYPE_FLOAT, &density);
        api.parameter("radius", VORN_TYPE_FLOAT, &radius);
        api.parameter("falloff", VORN_TYPE_FLOAT, &falloff);
        api.parameter("scale", VORN_TYPE_FLOAT, &scale);
        api.parameter("texture_space", VORN_TYPE_INT, &space);
    });
    ASSERT_NE(spots, nullptr);
    s.quadWith(spots);
    ASSERT_TRUE(s.setup(8, 1));
    int bumped = 0;
    for (int i = 0; i < 400; ++i) {
        vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
        r->reset_samples(1);
        // The origins run diagonally from (-0.95, 0.9) to about (0.93, -0.74), so every ray going
        // straight down meets the 2 m quad.
        r->origin = {-0.95 + 0.0047 * i, 0.9 - 0.0041 * i, 5};
        r->direction = {0, 0, -1};
        // The intersection fills in the hit point and normal that the bump call and the check
        // below read.
        ASSERT_TRUE(r->intersect());
        vornVectorf b;
        vorn_call_bump_shader(b, *r, spots);
        const double len = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
        const double along = b.x * r->normal.x + b.y * r->normal.y + b.z * r->normal.z;
        // The bound is relative to the bump's length, so it limits the angle and not the size. A
        // zero bump passes as 0 <= 0.
        EXPECT_LE(std::fabs(along), 1e-5 * len) << i;
        if (len > 0.0) ++bumped;
    }
    // Because zero bumps pass the tangent check, this makes sure that enough of the 400 hits
    // really had one.
    EXPECT_GT(bumped, 50);
}

}  // namespace
