// The tiled, triplanar, image-sequence and MatCap textures through the real core: the plug-ins
// loaded by file name, each texture linked to a diffuse material's colour under an even sky of
// radiance 1 (so a surface shows its albedo), rendered through small orthographic windows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_pictures.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

namespace {

// Constant-colour OpenEXR files made by oiiotool in a private folder, once per test program.
struct Swatches {
    std::filesystem::path dir;
    // Turns false at the first failed oiiotool run and stays so. Tests ask for all their files
    // first and then assert this flag once.
    bool made = true;
    Swatches() {
        // The process id in the name keeps test programs running at the same time out of each
        // other's folders.
        dir =
            std::filesystem::temp_directory_path() / ("vorn_texture_swatches_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Swatches() {
        std::error_code ec;
        // The overload with an error code is used so that a failed removal cannot throw out of a
        // destructor.
        std::filesystem::remove_all(dir, ec);
    }
    // The file of the colour (made on first use).
    std::string of(const vornColor& c) {
        char name[96];
        // The name holds three decimals per channel, such as c_0.800_0.300_0.100.exr. Colours that
        // agree to three decimals share one file, so test colours must differ by more than that.
        std::snprintf(name, sizeof name, "c_%.3f_%.3f_%.3f.exr", c.r, c.g, c.b);
        const std::string path = (dir / name).string();
        if (!std::filesystem::exists(path)) {
            char colour[64];
            std::snprintf(colour, sizeof colour, "constant:color=%g,%g,%g", c.r, c.g, c.b);
            // The run stands before made in the condition, so the tool is still started after an
            // earlier failure, while that failure is kept. Float storage preserves the colour
            // instead of rounding it to fewer bits.
            made = vorn_test::run({"oiiotool", "--pattern", colour, "4x4", "3", "-d", "float", "-o", path}) &&
                   made;
        }
        return path;
    }
};

Swatches& swatches() {
    // Created on first use and destroyed at program exit, so the files are shared by the tests and
    // the folder lives as long as any of them.
    static Swatches s;
    return s;
}

struct Scene : vorn_test::Session {
    Scene() : vorn_test::Session({"vorntextures2.so", "vornbsdf.so"}) {}

    // A diffuse material whose colour is the texture.
    void material(const char* name, vornShader* texture) {
        api().shader_begin(0, "vorn_diffuse");
        api().parameter("diffuse", VORN_TYPE_SHADER_REF, &texture);
        // The shader is fetched while its block is still open, and is then attached to the
        // material once the block has ended.
        vornShader* diffuse = api().shader_current();
        api().shader_end();
        api().material_begin(name, false);
        api().material_shader(1, diffuse);
        api().material_end();
    }

    // The 2 m square in z = 0 about the origin, with texture coordinates (u1 wide, 1 high) and
    // per-vertex colours when given.
    void quad(const char* material, float u1, const vornColor_rgba* colours = nullptr) {
        api().object_begin("quad", true);
        api().geometry_begin("triangles");
        const vornVectorf v[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        // x from -1 to 1 maps to u from 0 to u1. With u1 = 2 the quad spans two tiles: x = -0.5
        // has u = 0.5 and x = 0.5 has u = 1.5.
        const float uv[8] = {0, 0, u1, 0, u1, 1, 0, 1};
        const vornPacked_array pv{v, 4}, pi{idx, 6}, pu{uv, 8}, pc{colours, 4};
        api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api().parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
        // Without colours the array above wraps a null pointer, so it must not be handed over.
        if (colours) api().parameter("colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pc);
        api().geometry_end();
        api().material_use(material);
        api().object_end();
    }

    // The unit cube about the origin.
    void cube(const char* material) {
        api().object_begin("cube", true);
        api().geometry_begin("triangles");
        vornVectorf v[8];
        // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5
        // is thus (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i) v[i] = {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
        // Two triangles per face, in the order -z, +z, -y, +y, -x, +x, all wound so that their
        // normals point outwards. Keep the winding when changing an index. The cube gets no
        // texture coordinates, as the triplanar texture is to work from position and normal.
        const int32_t idx[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        const vornPacked_array pv{v, 8}, pi{idx, 36};
        api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api().geometry_end();
        api().material_use(material);
        api().object_end();
    }

    void sphere(const char* material) {
        api().object_begin("ball", true);
        api().geometry_begin("sphere");
        const vornVector centre{0, 0, 0};
        // With radius 1 about the origin, a point aimed at must satisfy x² + y² + z² = 1 to lie on
        // the surface.
        const float radius = 1.0f;
        api().parameter("center", VORN_TYPE_VECTOR, &centre);
        api().parameter("radius", VORN_TYPE_FLOAT, &radius);
        api().geometry_end();
        api().material_use(material);
        api().object_end();
    }

    // The mean colour seen through a 1 cm orthographic window about `at`, looking along `view`
    // (an 8 x 8 picture of 256 samples a pixel); false when the rendering failed.
    bool picture(vornVector at, vornVector view, vornColor& mean) {
        api().shader_begin(0, "vorn_envmap");
        const vornColor one{1, 1, 1};
        api().parameter("color", VORN_TYPE_COLOR, &one);
        vornShader* sky = api().shader_current();
        api().shader_end();
        api().camera_begin("window");
        // Must come before the position is worked out: the corner view (-1, -1, -1) has length
        // 1.73, and would otherwise put the camera 8.7 units away instead of 5.
        view.normalize();
        const vornVector position = at - view * 5.0;
        // The up vector must not run along the view. Looking down z takes y as up; the corner view
        // has |z| = 0.58 and keeps z.
        const vornVector up = std::fabs(view.z) > 0.9 ? vornVector{0, 1, 0} : vornVector{0, 0, 1};
        // Half a centimetre to each side keeps the whole picture within one tile, face or shade,
        // so its mean can stand for the point aimed at.
        const float half = 0.005f, window[4] = {-half, half, -half, half};
        const char* projection = "orthographic";
        api().parameter("position", VORN_TYPE_VECTOR, &position);
        api().parameter("direction", VORN_TYPE_VECTOR, &view);
        api().parameter("up", VORN_TYPE_VECTOR, &up);
        api().parameter("projection", VORN_TYPE_STRING, &projection);
        api().parameter("window", VORN_TYPE_FLOAT4, window);
        // The same even sky is what the camera's rays and the surface's bounces find when they
        // leave the scene.
        api().parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
        api().camera_end();
        const int32_t w = 8, h = 8, samples = 256;
        api().options_begin();
        api().parameter("width", VORN_TYPE_INT, &w);
        api().parameter("height", VORN_TYPE_INT, &h);
        api().parameter("samples", VORN_TYPE_INT, &samples);
        // The output is kept under the name "picture" as a texture, and the image load after
        // rendering finds it by that same name.
        if (!api().output_begin("picture", "texture", "rgb")) return false;
        api().output_end();
        api().options_end();
        api().end_scene();
        // One bounce is enough to reach the sky from a diffuse surface. The quad, cube and sphere
        // are convex, so no light travels from one part of them to another and deeper paths would
        // add nothing.
        scene()->options.trace_depth = 1;
        scene()->options.indirect_depth = 1;
        if (!render->setup(VORN_SETUP_ALL) || !render->render()) return false;
        const vornImage* image = vorn_image_load(scene(), "picture", true, nullptr);
        // The size is checked before the pixels are read, since the loop below walks w * h pixels
        // of three floats without looking at the image again.
        if (!image || image->width != w || image->height != h) return false;
        const auto* p = static_cast<const float*>(image->data);
        mean = {0, 0, 0};
        for (int i = 0; i < w * h; ++i) {
            mean.r += p[3 * i] / (w * h);
            mean.g += p[3 * i + 1] / (w * h);
            mean.b += p[3 * i + 2] / (w * h);
        }
        return true;
    }
};

// Renders a fresh scene made by build, seen through the window about at along view.
vornColor seen(const std::function<void(Scene&)>& build, vornVector at, vornVector view = {0, 0, -1},
               double time = 0.0) {
    Scene s;
    // No rendering gives a negative colour, so after a failure the caller's comparison fails as
    // well and cannot match by chance.
    vornColor mean{-1, -1, -1};
    EXPECT_TRUE(s.loaded);
    // A fatal gtest assertion needs a function returning void, so a failed load is reported by
    // EXPECT and then left by hand.
    if (!s.loaded) return mean;
    build(s);
    // The time has to be set before picture, which runs setup and rendering.
    s.scene()->options.animation_time = time;
    EXPECT_TRUE(s.picture(at, view, mean));
    return mean;
}

void expectWithin(const vornColor& c, const vornColor& e, double relative, const char* what) {
    // The tolerance grows with the expected value: 0.8 at 0.01 allows 0.008. The floor of 0.01
    // keeps it above zero for dark channels, where an expected 0 still allows 0.0001.
    EXPECT_NEAR(c.r, e.r, relative * std::fmax(e.r, 0.01)) << what;
    EXPECT_NEAR(c.g, e.g, relative * std::fmax(e.g, 0.01)) << what;
    EXPECT_NEAR(c.b, e.b, relative * std::fmax(e.b, 0.01)) << what;
}

TEST(ImageTexturesEndToEnd, EntryRegistersTheFourTextures) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    // The sequence is the one entry that returns alpha, and it carries the additional flag bit
    // 0x8000. The parameter counts have to follow any change to the textures' parameter tables.
    const struct {
        const char* name;
        int result;
        unsigned flags;
        int parameters;
    } cases[] = {{"vorn_tiled_texturemap", VORN_TYPE_COLOR, 0x800u, 10},
                 {"sequence_rgba", VORN_TYPE_COLOR_ALPHA, 0x8800u, 34},
                 {"matcap", VORN_TYPE_COLOR, 0x800u, 6},
                 {"triplanar", VORN_TYPE_COLOR, 0x800u, 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vornInstaller* in = vorn_find_shader_installer(s.scene(), c.name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->return_type(), c.result);
        EXPECT_EQ(in->flags(), c.flags);
        EXPECT_EQ(in->availability(), 0x700);
        EXPECT_EQ(vorn_parameter_count(in->parameter_info()), c.parameters);
    }
}

TEST(ImageTexturesEndToEnd, TiledQuadShowsOneImagePerHalf) {
    const vornColor left{0.8f, 0.3f, 0.1f}, right{0.2f, 0.5f, 0.9f};
    const std::string files[2] = {swatches().of(left), swatches().of(right)};
    ASSERT_TRUE(swatches().made);
    auto build = [&](Scene& s) {
        s.api().shader_begin(0, "vorn_tiled_texturemap");
        // The names point into files, which outlives both scenes rendered below. The strings must
        // not be temporaries of this lambda.
        const char* names[2] = {files[0].c_str(), files[1].c_str()};
        // The three arrays are read side by side: image i fills the tile (us[i], vs[i]), so the
        // first covers u from 0 to 1 and the second u from 1 to 2.
        const int32_t us[2] = {0, 1}, vs[2] = {0, 0}, filter = 1;
        const vornPacked_array pn{names, 2}, pu{us, 2}, pv{vs, 2};
        s.api().parameter("textures", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &pn);
        s.api().parameter("tileu", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pu);
        s.api().parameter("tilev", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pv);
        s.api().parameter("filter", VORN_TYPE_INT, &filter);
        vornShader* tiled = s.api().shader_current();
        s.api().shader_end();
        ASSERT_NE(tiled, nullptr);
        s.material("tiles", tiled);
        s.quad("tiles", 2.0f);
    };
    // Each call builds and renders its own scene, so the second half is checked without anything
    // left over from the first.
    expectWithin(seen(build, {-0.5, 0.2, 0}), left, 0.01, "left half");
    expectWithin(seen(build, {0.5, -0.3, 0}), right, 0.01, "right half");
}

TEST(ImageTexturesEndToEnd, TriplanarCubeSeenFromACornerShowsEachAxisColour) {
    const vornColor colours[3] = {{0.8f, 0.2f, 0.1f}, {0.1f, 0.7f, 0.3f}, {0.2f, 0.3f, 0.9f}};
    const std::string files[3] = {swatches().of(colours[0]), swatches().of(colours[1]),
                                  swatches().of(colours[2])};
    ASSERT_TRUE(swatches().made);
    auto build = [&](Scene& s) {
        s.api().shader_begin(0, "triplanar");
        const char* names[3] = {files[0].c_str(), files[1].c_str(), files[2].c_str()};
        const char* keys[3] = {"textureX", "textureY", "textureZ"};
        for (int i = 0; i < 3; ++i) s.api().parameter(keys[i], VORN_TYPE_STRING, &names[i]);
        // Zero contrast lets the swatch colours through unchanged, and zero blend keeps the three
        // pictures from mixing, so each face must show exactly one of them.
        const float zero = 0.0f;
        s.api().parameter("contrast", VORN_TYPE_FLOAT, &zero);
        s.api().parameter("blend", VORN_TYPE_FLOAT, &zero);
        vornShader* triplanar = s.api().shader_current();
        s.api().shader_end();
        ASSERT_NE(triplanar, nullptr);
        s.material("boxed", triplanar);
        s.cube("boxed");
    };
    // Points on the faces x, y and z = 0.5, seen from the corner direction (1, 1, 1).
    const vornVector faces[3] = {{0.5, 0.1, -0.1}, {0.1, 0.5, -0.1}, {0.1, -0.1, 0.5}};
    const char* what[3] = {"X face", "Y face", "Z face"};
    for (int i = 0; i < 3; ++i) expectWithin(seen(build, faces[i], {-1, -1, -1}), colours[i], 0.01, what[i]);
}

TEST(ImageTexturesEndToEnd, SequenceFollowsTheAnimationTime) {
    const vornColor frames[4] = {
        {0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.3f, 0.4f, 0.8f}, {0.6f, 0.6f, 0.2f}};
    std::string files[4];
    for (int i = 0; i < 4; ++i) files[i] = swatches().of(frames[i]);
    ASSERT_TRUE(swatches().made);
    auto build = [&](Scene& s) {
        s.api().shader_begin(0, "sequence_rgba");
        const char* names[4] = {files[0].c_str(), files[1].c_str(), files[2].c_str(), files[3].c_str()};
        const vornPacked_array pn{names, 4};
        // The four frames are spread over the times 2 to 6, one second each.
        const float zero = 0.0f, start = 2.0f, duration = 4.0f;
        s.api().parameter("frames", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &pn);
        s.api().parameter("contrast", VORN_TYPE_FLOAT, &zero);
        s.api().parameter("start_time", VORN_TYPE_FLOAT, &start);
        s.api().parameter("duration", VORN_TYPE_FLOAT, &duration);
        vornShader* sequence = s.api().shader_current();
        s.api().shader_end();
        ASSERT_NE(sequence, nullptr);
        s.material("played", sequence);
        s.quad("played", 1.0f);
    };
    // Time 4 is half of the duration, and 0.5 * 4 frames gives index 2.
    expectWithin(seen(build, {0.2, 0.3, 0}, {0, 0, -1}, 2.0 + 0.5 * 4.0), frames[2], 0.01, "half way");
    // Time 0 lies before the start at 2, and the sequence must hold its first frame there, neither
    // wrapping round nor going blank.
    expectWithin(seen(build, {0.2, 0.3, 0}, {0, 0, -1}, 0.0), frames[0], 0.01, "before the start");
}

TEST(ImageTexturesEndToEnd, MatcapSquaresByDefaultAndTintsByVertexColours) {
    const std::string grey = swatches().of({0.6f, 0.6f, 0.6f});
    ASSERT_TRUE(swatches().made);
    // Without an explicit contrast the shader's default squares the picture, 0.6 * 0.6 = 0.36.
    // Setting it to 0 keeps the plain 0.6, which the tint test needs for simple numbers.
    auto matcap = [&](Scene& s, bool squared) {
        s.api().shader_begin(0, "matcap");
        const char* name = grey.c_str();
        s.api().parameter("matcap", VORN_TYPE_STRING, &name);
        if (!squared) {
            const float zero = 0.0f;
            s.api().parameter("contrast", VORN_TYPE_FLOAT, &zero);
        }
        vornShader* shader = s.api().shader_current();
        s.api().shader_end();
        s.material("captured", shader);
    };
    auto ball = [&](Scene& s) {
        matcap(s, true);
        // The sphere has no vertex colours, so the result must be the untinted grey.
        s.sphere("captured");
    };
    // Facing the camera and off to the side, away from the rim.
    const vornColor squared{0.36f, 0.36f, 0.36f};
    expectWithin(seen(ball, {0, 0, 1}), squared, 0.01, "centre");
    // 0.5² + 0.4² = 0.41, and the root of the rest puts the point on the unit sphere. An even
    // picture must give the same value here as at the centre, whichever of its texels the normal
    // selects.
    expectWithin(seen(ball, {0.5, -0.4, std::sqrt(1.0 - 0.41)}), squared, 0.01, "off centre");

    // In the order of the quad's corners: red at (-1, -1), green at (1, -1), blue at (1, 1) and
    // white at (-1, 1).
    const vornColor_rgba c[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    auto tinted = [&](Scene& s) {
        matcap(s, false);
        s.quad("captured", 1.0f, c);
    };
    // (0.5, -0.5) blends the corners 0, 1, 2 by 1/4, 1/2, 1/4; (-0.5, 0.5) the corners 0, 2, 3
    // by 1/4, 1/4, 1/2.
    expectWithin(seen(tinted, {0.5, -0.5, 0}), {0.6f * 0.25f, 0.6f * 0.5f, 0.6f * 0.25f}, 0.01,
                 "lower right");
    // A quarter of red, a quarter of blue and half of white add up to (0.75, 0.5, 0.75), which
    // then scales the grey 0.6. This point lies on the second triangle, the earlier one on the
    // first, so both are covered.
    expectWithin(seen(tinted, {-0.5, 0.5, 0}), {0.6f * 0.75f, 0.6f * 0.5f, 0.6f * 0.75f}, 0.01, "upper left");
}

}  // namespace
