// The lenses of the plug-in rendering through the core: a panorama's picture of a small
// emitter lands where its closed form puts it, and the depth-of-field lens blurs an emitter off
// the focal plane by its circle of confusion while keeping its power.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vorn/image.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

using vorn_test::Session;

namespace {

// A square emitter of the width centred at c, emitting towards e1 x e2.
void emitting_square(vornScene_api& api, vornVectorf c, vornVectorf e1, vornVectorf e2, float width) {
    vorn_test::emitter(api, "light", 1.0f);
    const float h = 0.5f * width;
    auto at = [&](float a, float b) {
        return vornVectorf{c.x + a * e1.x + b * e2.x, c.y + a * e1.y + b * e2.y, c.z + a * e1.z + b * e2.z};
    };
    vorn_test::quad(api, "front", "light", at(-h, -h), at(h, -h), at(h, h), at(-h, h));
}

// The camera at the origin looking along -z with up +y; lens is a new shader or null.
void camera(vornScene_api& api, vornShader* lens, float fov = 60.0f) {
    api.camera_begin("view");
    const vornVector pos{0, 0, 0}, dir{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &pos);
    api.parameter("direction", VORN_TYPE_VECTOR, &dir);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("fov", VORN_TYPE_FLOAT, &fov);
    if (lens) api.parameter("lens", VORN_TYPE_SHADER_REF, &lens);
    api.camera_end();
}

struct Picture {
    int width = 0, height = 0;
    std::vector<float> green;
};

Picture render(Session& s, int w, int h, int samples) {
    vornScene_api& api = s.api();
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.output_begin("picture", "texture", "rgb");
    api.output_end();
    api.image_end();
    api.end_scene();
    Picture p;
    if (!s.render->setup(VORN_SETUP_ALL) || !s.render->render()) return p;
    const vornImage* image = vorn_image_load(s.scene(), "picture", true, nullptr);
    if (!image) return p;
    p.width = image->width;
    p.height = image->height;
    const auto* data = static_cast<const float*>(image->data);
    p.green.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < p.green.size(); ++i) p.green[i] = data[3 * i + 1];
    return p;
}

struct Moments {
    double sum = 0, x = 0, y = 0, xx = 0, yy = 0;
};

// Radiance-weighted moments (pixel-edge coordinates: a pixel's centre is at +0.5) of the
// columns [x0, x1).
Moments moments(const Picture& p, int x0, int x1) {
    Moments m;
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = p.green[static_cast<size_t>(y) * p.width + x];
            m.sum += v;
            m.x += v * (x + 0.5);
            m.y += v * (y + 0.5);
        }
    if (m.sum <= 0) return m;
    m.x /= m.sum;
    m.y /= m.sum;
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = p.green[static_cast<size_t>(y) * p.width + x];
            m.xx += v * (x + 0.5 - m.x) * (x + 0.5 - m.x);
            m.yy += v * (y + 0.5 - m.y) * (y + 0.5 - m.y);
        }
    m.xx /= m.sum;
    m.yy /= m.sum;
    return m;
}

vornShader* panorama(Session& s, bool stereo) {
    vornScene_api& api = s.api();
    api.shader_begin(0, "lens_panorama_map");
    const int32_t on = stereo ? 1 : 0, side_by_side = 1;
    api.parameter("stereo", VORN_TYPE_BOOL, &on);
    api.parameter("stereo_type", VORN_TYPE_INT, &side_by_side);
    vornShader* lens = api.shader_current();
    api.shader_end();
    return lens;
}

// The emitter 10 m away towards (1, 1, 0) / sqrt 2: 90 degrees right of the view, 45 up.
void panorama_scene(Session& s, bool stereo) {
    const float r = 10.0f / std::sqrt(2.0f), k = 1.0f / std::sqrt(2.0f);
    emitting_square(s.api(), {r, r, 0}, {0, 0, 1}, {-k, k, 0}, 1.0f);
    camera(s.api(), panorama(s, stereo));
}

TEST(LensRender, EquirectangularPanoramaPutsTheEmitterAtItsAngles) {
    Session s({"vornlens.so"});
    ASSERT_TRUE(s.loaded);
    panorama_scene(s, false);
    const Picture p = render(s, 256, 128, 16);
    ASSERT_EQ(p.width, 256);
    const Moments m = moments(p, 0, 256);
    ASSERT_GT(m.sum, 0.0);
    EXPECT_NEAR(m.x, 192.0, 0.5);
    EXPECT_NEAR(m.y, 32.0, 0.5);
    for (int y = 64; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(p.green[static_cast<size_t>(y) * 256 + x], 0.0f) << x << " " << y;
}

TEST(LensRender, SideBySideStereoShowsTheEmitterOnceInEachHalf) {
    Session s({"vornlens.so"});
    ASSERT_TRUE(s.loaded);
    panorama_scene(s, true);
    const Picture p = render(s, 512, 128, 16);
    ASSERT_EQ(p.width, 512);
    const Moments left = moments(p, 0, 256), right = moments(p, 256, 512);
    ASSERT_GT(left.sum, 0.0);
    ASSERT_GT(right.sum, 0.0);
    EXPECT_NEAR(right.x - left.x, 256.0, 1.0);
    EXPECT_NEAR(left.y, 32.0, 0.5);
}

// A 0.1 m emitter on the axis at the distance, seen through a pinhole or the thin lens of
// aperture radius 0.05 focused at 4 m.
Picture dof_picture(double distance, bool thin_lens) {
    Session s({"vornlens.so"});
    if (!s.loaded) return {};
    const float z = static_cast<float>(-distance);
    emitting_square(s.api(), {0, 0, z}, {1, 0, 0}, {0, 1, 0}, 0.1f);
    vornShader* lens = nullptr;
    if (thin_lens) {
        s.api().shader_begin(0, "rtrt_dof_effect");
        const float fstop = 1.0f, focal_length = 0.1f, focal_dist = 4.0f;
        s.api().parameter("fstop", VORN_TYPE_FLOAT, &fstop);
        s.api().parameter("focal_length", VORN_TYPE_FLOAT, &focal_length);
        s.api().parameter("focal_dist", VORN_TYPE_FLOAT, &focal_dist);
        lens = s.api().shader_current();
        s.api().shader_end();
    }
    camera(s.api(), lens, 60.0f);
    return render(s, 200, 200, 64);
}

TEST(LensRender, ThinLensKeepsTheFocalPlaneSharpAndBlursByTheCircleOfConfusion) {
    const Moments sharp = moments(dof_picture(4.0, false), 0, 200);
    const Moments focused = moments(dof_picture(4.0, true), 0, 200);
    ASSERT_GT(sharp.sum, 0.0);
    EXPECT_NEAR(focused.sum, sharp.sum, 0.02 * sharp.sum);
    EXPECT_NEAR(focused.xx, sharp.xx, 0.15);
    EXPECT_NEAR(focused.yy, sharp.yy, 0.15);

    const Moments near_pinhole = moments(dof_picture(2.0, false), 0, 200);
    const Moments near_lens = moments(dof_picture(2.0, true), 0, 200);
    ASSERT_GT(near_pinhole.sum, 0.0);
    EXPECT_NEAR(near_lens.sum, near_pinhole.sum, 0.02 * near_pinhole.sum);
    EXPECT_NEAR(near_lens.x, 100.0, 0.3);
    // A uniform disk of radius R adds R^2 / 4 to the variance along each axis.
    const double expected = 0.05 * (1.0 / 2.0 - 1.0 / 4.0) * 100.0 / std::tan(M_PI / 6.0);
    EXPECT_NEAR(2.0 * std::sqrt(near_lens.xx - near_pinhole.xx), expected, 0.3);
    EXPECT_NEAR(2.0 * std::sqrt(near_lens.yy - near_pinhole.yy), expected, 0.3);
}

}  // namespace
