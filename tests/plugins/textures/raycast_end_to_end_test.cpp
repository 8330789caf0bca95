// The ray-casting textures through the real core: the plug-ins loaded by file name, each texture
// linked to the colour of a diffuse material, the scenes rendered and compared with closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ray_scenes.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/scene.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<float> rgb;
    bool ok = false;
    float at(int x, int y, int k) const { return rgb[3 * (y * width + x) + k]; }
    double mean() const {
        double sum = 0.0;
        for (float v : rgb) sum += v;
        return rgb.empty() ? 0.0 : sum / rgb.size();
    }
};

struct Scene : vorn_test::Session {
    Scene() : vorn_test::Session({"vornbsdf.so", "vorntextures2.so"}) {}

    vornShader* environment(float radiance) {
        return vorn_test::shader(api(), "vorn_envmap", [&](vornScene_api& a) {
            const vornColor c(radiance);
            a.parameter("color", VORN_TYPE_COLOR, &c);
        });
    }

    // A camera looking along direction; orthographic over [-half, half] when half > 0.
    void camera(vornVector position, vornVector direction, vornShader* sky, float half = 0.0f) {
        api().camera_begin("view");
        const vornVector up{0, 1, 0};
        api().parameter("position", VORN_TYPE_VECTOR, &position);
        api().parameter("direction", VORN_TYPE_VECTOR, &direction);
        api().parameter("up", VORN_TYPE_VECTOR, &up);
        if (half > 0.0f) {
            const char* projection = "orthographic";
            const float window[4] = {-half, half, -half, half};
            api().parameter("projection", VORN_TYPE_STRING, &projection);
            api().parameter("window", VORN_TYPE_FLOAT4, window);
        }
        if (sky) api().parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
        api().camera_end();
    }

    Picture picture(int w, int h, int samples) {
        Picture p;
        api().options_begin();
        api().parameter("width", VORN_TYPE_INT, &w);
        api().parameter("height", VORN_TYPE_INT, &h);
        api().parameter("samples", VORN_TYPE_INT, &samples);
        if (!api().output_begin("picture", "texture", "rgb")) return p;
        api().output_end();
        api().options_end();
        api().end_scene();
        if (!render->setup(VORN_SETUP_ALL) || !render->render()) return p;
        const vornImage* image = vorn_image_load(scene(), "picture", true, nullptr);
        if (!image || image->width != w || image->height != h) return p;
        const auto* data = static_cast<const float*>(image->data);
        p.width = w, p.height = h;
        p.rgb.assign(data, data + 3 * w * h);
        p.ok = true;
        return p;
    }

    // A point light of the intensity at the position.
    void lamp(vornVector position, float intensity) {
        vornShader* light = vorn_test::shader(api(), "vorn_point_light", [&](vornScene_api& a) {
            a.parameter("position", VORN_TYPE_VECTOR, &position);
            a.parameter("intensity", VORN_TYPE_FLOAT, &intensity);
        });
        api().object_begin("lamp", true);
        api().geometry_begin("sphere");
        api().geometry_end();
        api().material_begin("lamp material", true);
        api().material_shader(1, light);
        api().material_end();
        api().object_end();
    }
};

TEST(RayCastingEndToEnd, ThePlugInRegistersTheThreeTexturesWithTheirInstallerFacts) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    const vornInstaller* curvature = vorn_find_shader_installer(s.scene(), "vorn_curvature");
    ASSERT_NE(curvature, nullptr);
    EXPECT_EQ(vorn_find_shader_installer(s.scene(), "curvature"), curvature);
    const struct {
        const char* name;
        unsigned flags;
        int availability;
        const char* firstParameter;
    } cases[] = {{"vorn_curvature", 0x10800, 0x500, "negative_curvature"},
                 {"vorn_occlusion_tex", 0x800, 0x600, "occluded"},
                 {"vorn_contour_tex", 0x800, 0x900, "background"}};
    for (const auto& c : cases) {
        const vornInstaller* installer = vorn_find_shader_installer(s.scene(), c.name);
        ASSERT_NE(installer, nullptr) << c.name;
        EXPECT_EQ(installer->return_type(), VORN_TYPE_COLOR);
        EXPECT_EQ(installer->flags(), c.flags) << c.name;
        EXPECT_EQ(installer->availability(), c.availability) << c.name;
        EXPECT_STREQ(installer->parameter_info()[0].name, c.firstParameter);
    }
}

// Inside a closed 1 m box lit by a lamp in the middle, seen from near the lamp: the walls with an
// occlusion texture that finds every point occluded (0.3) look like walls of a constant 0.3.
Picture boxPicture(bool textured) {
    Scene s;
    if (!s.loaded) return {};
    vornShader* texture = nullptr;
    if (textured)
        texture = vorn_test::shader(s.api(), "vorn_occlusion_tex", [](vornScene_api& a) {
            const vornColor occluded(0.3f), unoccluded(1.0f);
            const float radius = 2.0f;  // the box's diagonal is 1.73
            const int32_t off = 0;
            a.parameter("occluded", VORN_TYPE_COLOR, &occluded);
            a.parameter("unoccluded", VORN_TYPE_COLOR, &unoccluded);
            a.parameter("radius", VORN_TYPE_FLOAT, &radius);
            a.parameter("fast", VORN_TYPE_BOOL, &off);  // bounces see the walls as they are
        });
    vorn_test::diffuseMaterial(s.api(), "walls", texture, 0.3f);
    vorn_test::closedBox(s.api(), "walls", {0, 0, 0}, {1, 1, 1});
    s.lamp({0.5, 0.5, 0.6}, 2.0f);
    s.camera({0.5, 0.5, 0.5}, {0.2, 0.1, -1}, nullptr);
    return s.picture(24, 24, 64);
}

TEST(RayCastingEndToEnd, AFullyOccludedClosedBoxLooksLikeItsOccludedColour) {
    const Picture textured = boxPicture(true), plain = boxPicture(false);
    ASSERT_TRUE(textured.ok && plain.ok);
    ASSERT_GT(plain.mean(), 0.01);
    EXPECT_NEAR(textured.mean(), plain.mean(), 0.01 * plain.mean());
}

// An open plane under an even sky of radiance 1: E = pi, so a diffuse colour of 0.7 shows 0.7.
TEST(RayCastingEndToEnd, AnOpenPlaneUnderAnEvenSkyShowsTheUnoccludedColour) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* occlusion = vorn_test::shader(s.api(), "vorn_occlusion_tex", [](vornScene_api& a) {
        const vornColor open(0.7f);
        a.parameter("unoccluded", VORN_TYPE_COLOR, &open);
    });
    vorn_test::diffuseMaterial(s.api(), "ground", occlusion);
    vorn_test::plane(s.api(), "ground", "ground", 1000.0f);
    s.camera({0, 0, 1}, {0, 0, -1}, s.environment(1.0f));
    // The sky's sampling leaves a few percent of noise per pixel at 64 samples: enough samples
    // for a pixel to stay within 1 %.
    const Picture p = s.picture(8, 8, 8192);
    ASSERT_TRUE(p.ok);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(p.at(x, y, k), 0.7, 0.007) << x << " " << y;
}

// A convex sphere of radius 1 under the even sky: curvature 1, beyond the cutoff of 0.5, so the
// positive colour at full strength wherever the sphere is seen away from its rim.
TEST(RayCastingEndToEnd, ASphereUnderAnEvenSkyShowsItsPositiveCurvatureColour) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* curvature = vorn_test::shader(s.api(), "vorn_curvature", [](vornScene_api& a) {
        const vornColor positive{0.3f, 0.3f, 1.0f};
        const float cutoff = 0.5f, radius = 0.1f;
        const int32_t off = 0;
        a.parameter("positive_curvature", VORN_TYPE_COLOR, &positive);
        a.parameter("cutoff", VORN_TYPE_FLOAT, &cutoff);
        a.parameter("radius", VORN_TYPE_FLOAT, &radius);
        a.parameter("adaptive_radius", VORN_TYPE_BOOL, &off);
    });
    vorn_test::diffuseMaterial(s.api(), "ball", curvature);
    vorn_test::smoothSphere(s.api(), "ball", "ball", {0, 0, 0}, 1.0f);
    const float half = 1.25f;
    s.camera({0, 0, 5}, {0, 0, -1}, s.environment(1.0f), half);
    const int n = 40;
    const Picture p = s.picture(n, n, 64);
    ASSERT_TRUE(p.ok);
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double px = -half + (x + 0.5) * 2 * half / n, py = half - (y + 0.5) * 2 * half / n;
            if (std::hypot(px, py) > 0.8) continue;
            for (int k = 0; k < 3; ++k) sum[k] += p.at(x, y, k);
            ++count;
        }
    ASSERT_GT(count, 100);
    EXPECT_NEAR(sum[0] / count, 0.3, 0.3 * 0.02);
    EXPECT_NEAR(sum[1] / count, 0.3, 0.3 * 0.02);
    EXPECT_NEAR(sum[2] / count, 1.0, 0.02);
}

// A white sphere of radius 1 before the even sky, seen through an orthographic window of 3 m on
// 96 pixels (32 pixels to the radius), with black outlines 5 pixels wide.
TEST(RayCastingEndToEnd, ASphereBeforeAnEmptyBackgroundGetsADarkRingAtItsOutline) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* contour = vorn_test::shader(s.api(), "vorn_contour_tex", [](vornScene_api& a) {
        const vornColor black(0.0f), white(1.0f);
        const float width = 5.0f;
        const int32_t on = 1;
        a.parameter("color", VORN_TYPE_COLOR, &black);
        a.parameter("background", VORN_TYPE_COLOR, &white);
        a.parameter("contour width", VORN_TYPE_FLOAT, &width);
        a.parameter("use_pixels", VORN_TYPE_BOOL, &on);
    });
    vorn_test::diffuseMaterial(s.api(), "ball", contour);
    vorn_test::smoothSphere(s.api(), "ball", "ball", {0, 0, 0}, 1.0f, 100, 200);
    const float half = 1.5f;
    s.camera({0, 0, 5}, {0, 0, -1}, s.environment(1.0f), half);
    const int n = 96;
    const Picture p = s.picture(n, n, 64);
    ASSERT_TRUE(p.ok);
    const double pixel = 2 * half / n;
    int ring = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double px = -half + (x + 0.5) * pixel, py = half - (y + 0.5) * pixel;
            const double inside = (1.0 - std::hypot(px, py)) / pixel;  // pixels inside the outline
            const bool dark = p.at(x, y, 1) < 0.5f;
            if (inside > 6.0) {
                EXPECT_FALSE(dark) << x << " " << y << " " << inside;
            }
            if (inside >= 1.0 && inside <= 3.0) {
                EXPECT_TRUE(dark) << x << " " << y << " " << inside << " " << p.at(x, y, 1);
                ++ring;
            }
            if (inside < -1.0) {
                EXPECT_FALSE(dark) << x << " " << y;  // the background stays white
            }
        }
    EXPECT_GT(ring, 300);
}

}  // namespace
