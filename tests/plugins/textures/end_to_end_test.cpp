// Marble through the real core: the plug-ins loaded by file name, the texture linked to a
// diffuse material's colour, evaluated at the hits of rays cast into the scene.

#include <gtest/gtest.h>

#include <cmath>

#include "test_pictures.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/material.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

// Scenes are built through the scene API and the texture is then observed in one of two ways.
// Scene::shade casts a single ray and calls the texture at the hit, so no lighting is involved;
// the render tests link it to a diffuse colour under an even sky and read the finished picture
// back. The order of calls matters: texture, material, quad, then camera and end_scene, then
// set-up, and only after that rays or a render. renderAround repeats the whole sequence in a fresh
// session for each picture it measures.
struct Scene : vorn_test::Session {
    Scene() : vorn_test::Session({"vorntextures2.so", "vornbsdf.so"}) {}

    vornShader* marble(int32_t textureSpace) {
        // Null when no shader of this name could be begun, which the callers can assert on.
        if (!api().shader_begin(0, "vorn_marble")) return nullptr;
        // Black to white makes each channel of the result read directly as the height of the wave.
        const vornColor black{0, 0, 0}, white{1, 1, 1};
        api().parameter("color1", VORN_TYPE_COLOR, &black);
        api().parameter("color2", VORN_TYPE_COLOR, &white);
        // Without noise the veins are an exact triangle wave; with this thickness and scale its
        // period is 1 along y, which triangleWave relies on.
        const float veinNoise = 0.0f, thickness = 2.0f, scale = 4.0f;
        api().parameter("vein_noise", VORN_TYPE_FLOAT, &veinNoise);
        api().parameter("vein_thickness", VORN_TYPE_FLOAT, &thickness);
        api().parameter("scale", VORN_TYPE_FLOAT, &scale);
        api().parameter("texture_space", VORN_TYPE_INT, &textureSpace);
        vornShader* shader = api().shader_current();
        api().shader_end();
        return shader;
    }

    // A diffuse material whose colour is the texture.
    void material(const char* name, vornShader* texture) {
        api().shader_begin(0, "vorn_diffuse");
        api().parameter("diffuse", VORN_TYPE_SHADER_REF, &texture);
        // The current shader has to be fetched before shader_end closes it.
        vornShader* diffuse = api().shader_current();
        api().shader_end();
        api().material_begin(name, false);
        api().material_shader(1, diffuse);
        api().material_end();
    }

    // The 2 m square quad centred at the origin in z = 0, turned about z and moved.
    void quad(const char* name, const char* material, double turn, double dx) {
        api().object_begin(name, true);
        // The turn, in degrees, applies about the quad's own centre before the move, so a point
        // (x, y) ends at its rotated position plus dx. The model space test uses the same order to
        // find matching points.
        api().rotate(0, 0, turn);
        api().translate(dx, 0, 0);
        api().geometry_begin("triangles");
        // The two triangles share no vertices: the corners on the diagonal are listed twice. No
        // UVs are given, which the missing UV test depends on.
        const vornVectorf v[6] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        const int32_t idx[6] = {0, 1, 2, 3, 4, 5};
        const vornPacked_array pv{v, 6}, pi{idx, 6};
        api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api().geometry_end();
        api().material_use(material);
        api().object_end();
    }

    // Call this once the materials and objects are in place, since it ends the scene. The camera
    // leaves size and projection at their defaults, as shade casts its own rays.
    bool setup() {
        api().camera_begin("top");
        const vornVector position{0, 0, 5}, direction{0, 0, -1}, up{0, 1, 0};
        api().parameter("position", VORN_TYPE_VECTOR, &position);
        api().parameter("direction", VORN_TYPE_VECTOR, &direction);
        api().parameter("up", VORN_TYPE_VECTOR, &up);
        api().camera_end();
        api().end_scene();
        return render->setup(VORN_SETUP_ALL);
    }

    // The texture's colour where a ray straight down through (x, y) hits; false on a miss.
    bool shade(vornShader* texture, double x, double y, vornColor& c) {
        // The ray is borrowed from the core and then aimed by hand: it starts 5 above the plane,
        // as the camera does, and points straight down.
        vornRay* r = vorn_get_primary_ray(scene(), 1, VORN_RAY_CAMERA);
        r->reset_samples(1);
        r->origin = {x, y, 5};
        r->direction = {0, 0, -1};
        if (!r->intersect()) return false;
        // Calls the texture itself at the hit, not the diffuse material around it. A texture that
        // does not return 1 also makes this false.
        return vorn_call_shader(r, texture, &c) == 1;
    }
};

// Rises from 0 at each whole y to 1 half way and falls back. floor keeps negative positions in
// range: -0.25 gives f = 0.75 and so 0.5, the same as 0.25.
double triangleWave(double y) {
    const double f = y - std::floor(y);
    return f < 0.5 ? 2 * f : 2 - 2 * f;
}

TEST(EndToEnd, MarbleShowsItsTriangleWaveAlongY) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* marble = s.marble(0);
    ASSERT_NE(marble, nullptr);
    s.material("marbled", marble);
    s.quad("quad", "marbled", 0, 0);
    ASSERT_TRUE(s.setup());
    for (double y : {0.0, 0.25, -0.25, 0.5, -0.5, 0.1, 0.8}) {
        // The wave depends on y alone, so three positions across the quad must give the same
        // value.
        for (double x : {-0.7, 0.0, 0.45}) {
            vornColor c;
            ASSERT_TRUE(s.shade(marble, x, y, c)) << x << " " << y;
            EXPECT_NEAR(c.g, triangleWave(y), 0.02) << x << " " << y;
            // Red and blue agree because the colour is a mix of black and white.
            EXPECT_NEAR(c.r, c.b, 1e-6);
        }
    }
}

TEST(EndToEnd, ModelSpaceMarbleFollowsItsObject) {
    const double turn = 30.0, kPi = 3.14159265358979323846;
    // Two separate sessions, so that each quad can have its own transform without the other in
    // view.
    Scene still, moved;
    ASSERT_TRUE(still.loaded && moved.loaded);
    vornShader* a = still.marble(1);
    vornShader* b = moved.marble(1);
    still.material("m", a);
    moved.material("m", b);
    still.quad("quad", "m", 0, 0);
    moved.quad("quad", "m", turn, 3);
    ASSERT_TRUE(still.setup());
    ASSERT_TRUE(moved.setup());
    const double c = std::cos(turn * kPi / 180), s = std::sin(turn * kPi / 180);
    for (double y : {-0.6, -0.25, 0.0, 0.3, 0.55})
        for (double x : {-0.5, 0.2, 0.7}) {
            vornColor ca, cb;
            ASSERT_TRUE(still.shade(a, x, y, ca));
            // The same spot of the quad after its turn and move: (0.2, 0) goes to (3.173, 0.1). A
            // marble fixed in world space would give 0.2 there instead of the 0 seen on the still
            // quad.
            ASSERT_TRUE(moved.shade(b, x * c - y * s + 3, x * s + y * c, cb));
            EXPECT_NEAR(ca.g, cb.g, 0.02) << x << " " << y;
        }
}

// The pixel mean of the triangle wave over [y0, y1].
double meanTriangleWave(double y0, double y1) {
    // Midpoint rule, exact where the wave is straight. The first row of the picture covers 0.95 to
    // 1 and has a mean of 0.05.
    const int n = 200;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += triangleWave(y0 + (y1 - y0) * (i + 0.5) / n);
    return sum / n;
}

TEST(EndToEnd, RenderedMarbleQuadUnderAnEvenSky) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    vornShader* marble = s.marble(0);
    s.material("marbled", marble);
    s.quad("quad", "marbled", 0, 0);
    s.api().shader_begin(0, "vorn_envmap");
    // A diffuse surface under an even sky of radiance 1 sends back its own colour, so pixel values
    // can be compared with the texture directly.
    const vornColor one{1, 1, 1};
    s.api().parameter("color", VORN_TYPE_COLOR, &one);
    vornShader* sky = s.api().shader_current();
    s.api().shader_end();
    s.api().camera_begin("plan");
    const vornVector position{0, 0, 5}, direction{0, 0, -1}, up{0, 1, 0};
    // The window matches the 2 x 2 quad exactly, so no pixel looks past its edge.
    const float window[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const char* projection = "orthographic";
    s.api().parameter("position", VORN_TYPE_VECTOR, &position);
    s.api().parameter("direction", VORN_TYPE_VECTOR, &direction);
    s.api().parameter("up", VORN_TYPE_VECTOR, &up);
    s.api().parameter("projection", VORN_TYPE_STRING, &projection);
    s.api().parameter("window", VORN_TYPE_FLOAT4, window);
    s.api().parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
    s.api().camera_end();
    // Forty rows over a height of 2 make each row 0.05 high. The peaks at y = 0.5 and -0.5 then
    // fall on row borders, not inside a row.
    const int32_t w = 16, h = 40, samples = 256;
    s.api().options_begin();
    s.api().parameter("width", VORN_TYPE_INT, &w);
    s.api().parameter("height", VORN_TYPE_INT, &h);
    s.api().parameter("samples", VORN_TYPE_INT, &samples);
    // An output of type "texture" goes to the scene's image database under its own name, from
    // where vorn_image_load fetches it below.
    ASSERT_TRUE(s.api().output_begin("picture", "texture", "rgb"));
    s.api().output_end();
    s.api().options_end();
    s.api().end_scene();
    // The depths are written straight into the scene's options, after end_scene and before set-up.
    s.scene()->options.trace_depth = 1;
    s.scene()->options.indirect_depth = 1;
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    const vornImage* picture = vorn_image_load(s.scene(), "picture", true, nullptr);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, w);
    ASSERT_EQ(picture->height, h);
    const auto* p = static_cast<const float*>(picture->data);
    int rowsChecked = 0;
    for (int row = 0; row < h; ++row) {
        // Rows run from the top of the window (y = 1) down.
        const double y1 = 1.0 - 2.0 * row / h, y0 = 1.0 - 2.0 * (row + 1) / h;
        const double expected = meanTriangleWave(y0, y1);
        // Each row's mean: the diffuse sampling's noise averages out along the row.
        double mean = 0.0;
        // Three floats per pixel with the rows one after another; the + 1 picks green. A row
        // averages 16 * 256 = 4096 samples.
        for (int x = 0; x < w; ++x) mean += p[3 * (row * w + x) + 1];
        EXPECT_NEAR(mean / w, expected, 0.02) << "row " << row;
        ++rowsChecked;
    }
    EXPECT_EQ(rowsChecked, h);
}

// A 2 x 2 picture on a quad whose UVs run 0-1, through "texture2_rgb" linked to a diffuse colour
// under an even sky, seen through a small window about (cx, cy): the mean colour of the rendered
// picture, and the number of filtering warnings.
struct Rendered {
    double mean[3] = {0, 0, 0};
    int filterWarnings = 0;
    // Set only at the very end, so any early return leaves it false and the means must not be
    // used.
    bool ok = false;
};

Rendered renderAround(const std::string& picture, int filtering, double cx, double cy, bool rgba) {
    Rendered out;
    Scene s;
    if (!s.loaded) return out;
    // Opened before the texture is made, so that messages from its creation, from set-up and from
    // the render are all counted.
    vorn_test::MessageCapture capture;
    s.api().options_begin();
    s.api().parameter("texture filtering", VORN_TYPE_INT, &filtering);
    s.api().options_end();
    s.api().shader_begin(0, rgba ? "texture2_rgba" : "texture2_rgb");
    const char* name = picture.c_str();
    // A contrast of 0 shows the picture's colours as they are stored.
    const float contrast = 0.0f;
    // Projection 4 reads the object's UV set, which the quad below supplies.
    const int32_t uvSet = 4;
    s.api().parameter("texture", VORN_TYPE_STRING, &name);
    s.api().parameter("contrast", VORN_TYPE_FLOAT, &contrast);
    s.api().parameter("uv_projection", VORN_TYPE_INT, &uvSet);
    vornShader* texture = s.api().shader_current();
    s.api().shader_end();
    if (!texture) return out;
    s.material("pictured", texture);
    s.api().object_begin("quad", true);
    s.api().geometry_begin("triangles");
    const vornVectorf v[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    // One pair per vertex, so u = (x + 1) / 2 and v = (y + 1) / 2. The view centre (-0.5, 0.5)
    // lands on (0.25, 0.75), the middle of the upper left texel.
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const vornPacked_array pv{v, 4}, pi{idx, 6}, pu{uv, 8};
    s.api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    s.api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    s.api().parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
    s.api().geometry_end();
    s.api().material_use("pictured");
    s.api().object_end();
    s.api().shader_begin(0, "vorn_envmap");
    const vornColor one{1, 1, 1};
    s.api().parameter("color", VORN_TYPE_COLOR, &one);
    vornShader* sky = s.api().shader_current();
    s.api().shader_end();
    s.api().camera_begin("plan");
    const vornVector position{cx, cy, 5}, direction{0, 0, -1}, up{0, 1, 0};
    // Close about the texel's centre, where the bilinear lookup peaks at the texel's colour.
    const float half = 0.005f, window[4] = {-half, half, -half, half};
    const char* projection = "orthographic";
    s.api().parameter("position", VORN_TYPE_VECTOR, &position);
    s.api().parameter("direction", VORN_TYPE_VECTOR, &direction);
    s.api().parameter("up", VORN_TYPE_VECTOR, &up);
    s.api().parameter("projection", VORN_TYPE_STRING, &projection);
    s.api().parameter("window", VORN_TYPE_FLOAT4, window);
    s.api().parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
    s.api().camera_end();
    // 64 pixels of 256 samples each go into one mean, which keeps the noise well below the
    // tolerance of the caller.
    const int32_t w = 8, h = 8, samples = 256;
    s.api().options_begin();
    s.api().parameter("width", VORN_TYPE_INT, &w);
    s.api().parameter("height", VORN_TYPE_INT, &h);
    s.api().parameter("samples", VORN_TYPE_INT, &samples);
    if (!s.api().output_begin("picture", "texture", "rgb")) return out;
    s.api().output_end();
    s.api().options_end();
    s.api().end_scene();
    s.scene()->options.trace_depth = 1;
    s.scene()->options.indirect_depth = 1;
    if (!s.render->setup(VORN_SETUP_ALL) || !s.render->render()) return out;
    const vornImage* rendered = vorn_image_load(s.scene(), "picture", true, nullptr);
    if (!rendered || rendered->width != w) return out;
    const auto* p = static_cast<const float*>(rendered->data);
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k) out.mean[k] += p[3 * i + k] / (w * h);
    // The warning is recognised by a part of its text, so a reworded message would go uncounted.
    for (const auto& m : capture.messages())
        if (m.second.find("for filtering") != std::string::npos) ++out.filterWarnings;
    out.ok = true;
    return out;
}

// The middle of each quarter: red, green on the top row, blue, yellow below.
void expectQuarters(const std::string& picture, int filtering, bool warned, bool rgba = false) {
    // Each quarter is rendered on its own, with the camera moved over its middle. The top row is
    // the one at positive y.
    const struct {
        double x, y;
        vornColor c;
    } quarters[] = {
        {-0.5, 0.5, {1, 0, 0}}, {0.5, 0.5, {0, 1, 0}}, {-0.5, -0.5, {0, 0, 1}}, {0.5, -0.5, {1, 1, 0}}};
    for (const auto& q : quarters) {
        const Rendered r = renderAround(picture, filtering, q.x, q.y, rgba);
        // Ends this function only: the remaining quarters are skipped, but the calling test goes
        // on.
        ASSERT_TRUE(r.ok) << picture;
        // The window reaches 0.005 from the centre, which is 0.005 of a texel. The bilinear lookup
        // thus mixes in at most half a percent of a neighbour along each axis, inside the
        // tolerance of 0.01.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r.mean[k], q.c[k], 0.01) << picture << " " << q.x << "," << q.y << " " << k;
        // Only whether a warning came is compared, not how many.
        EXPECT_EQ(r.filterWarnings > 0, warned) << picture;
    }
}

TEST(EndToEnd, ImageTextureQuartersUnderAnEvenSky) {
    ASSERT_TRUE(vorn_test::pictures().made);
    expectQuarters(vorn_test::pictures().path("quarters.exr"), 0, false);
}

// The RGBA form linked to the same colour: its four floats stay within the core's result buffer.
TEST(EndToEnd, RgbaImageTextureLinkedToADiffuseColour) {
    ASSERT_TRUE(vorn_test::pictures().made);
    expectQuarters(vorn_test::pictures().path("quarters.png"), 0, false, true);
}

TEST(EndToEnd, TrilinearSceneDefaultOnTheTxFileGivesTheSameQuartersWithoutAMessage) {
    ASSERT_TRUE(vorn_test::pictures().made);
    // Filtering 2 is the trilinear default of the scene; the texture itself sets no filter.
    expectQuarters(vorn_test::pictures().path("quarters.tx"), 2, false);
    // The plain file cannot be filtered: it says so and is sampled unfiltered.
    expectQuarters(vorn_test::pictures().path("quarters.exr"), 2, true);
}

// The core's set-up hands each shader the first object whose material reaches it: a UV-set image
// texture on an object without UVs names the object once and notes it in the error record.
TEST(EndToEnd, UvMappingOnAnObjectWithoutUvsIsReportedAtSetUp) {
    Scene s;
    ASSERT_TRUE(s.loaded);
    s.api().shader_begin(0, "texture2_rgb");
    // The texture names no picture. The UV projection alone is enough to bring up the report.
    const int32_t uvSet = 4;
    s.api().parameter("uv_projection", VORN_TYPE_INT, &uvSet);
    vornShader* texture = s.api().shader_current();
    s.api().shader_end();
    s.material("bare", texture);
    s.quad("plain quad", "bare", 0, 0);
    // Opened before set-up, because the message comes from there and no ray is cast in this test.
    vorn_test::MessageCapture capture;
    ASSERT_TRUE(s.setup());
    // Once for the object, though it has two triangles and six vertices.
    EXPECT_EQ(capture.count("Object \"plain quad\" has no UV texture coordinates\n"), 1);
    vornError_info* errors = vorn_get_error_info(s.scene());
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(errors->missing_uvs.size(), 1u);
    const vornObject* quad = vorn_object_find(s.scene(), "plain quad");
    const vornMaterial* bare = vorn_material_find(s.scene(), "bare");
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(bare, nullptr);
    // The record holds ids, not names: the object first, then the material through which the
    // texture was reached.
    EXPECT_EQ(errors->missing_uvs[0].first, quad->id);
    EXPECT_EQ(errors->missing_uvs[0].second, bare->id);
}

}  // namespace
