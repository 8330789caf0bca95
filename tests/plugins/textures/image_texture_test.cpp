// Image lookups (filtering modes, loading messages, cross samples, bumps and normal maps, the
// power approximation) and the image texture "texture2_rgb" / "texture2_rgba".

#include "images/image_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "mapping/image_lookup.h"
#include "solmere_test_paths.h"
#include "test_pictures.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;
using vorn_test::MessageCapture;
using vorn_test::pictures;
using vorn_test::Session;

// An image that records which of its operations sampled and where.
struct Recorder : vornImage {
    std::vector<std::pair<int, float>> calls;  // operation (0 general, 1-5 modes), u
    // Runs parallel to calls: entry i of both vectors belongs to the same sample, so a test can
    // read u from one and v from the other.
    std::vector<float> vs;
    // When set, the destructor writes the scene's free-mode count here at the moment the image
    // dies. Left null, the destructor does nothing and the scene pointer is not read.
    long* freedAt = nullptr;
    vornScene* scene = nullptr;
    // Every sampling override ends here. The colour is the same wherever the sample falls, so a
    // test learns nothing from the result and reads the log instead.
    bool record(int op, vornColor_rgba& out, const vornTex_area& area) {
        calls.emplace_back(op, area.u);
        vs.push_back(area.v);
        out = {0.25f, 0.5f, 0.75f, 1.0f};
        return true;
    }
    bool lookup(vornColor_rgba& o, const vornTex_area& a) override { return record(0, o, a); }
    bool lookupBilinear(vornColor_rgba& o, const vornTex_area& a) override { return record(1, o, a); }
    bool lookupTrilinear(vornColor_rgba& o, const vornTex_area& a) override { return record(2, o, a); }
    bool lookupAnisotropic(vornColor_rgba& o, const vornTex_area& a) override { return record(3, o, a); }
    // Accepts any mode, so a Recorder never causes a fallback to bilinear.
    bool initFiltering(int) override { return true; }
    ~Recorder() override {
        if (freedAt) *freedAt = vorn_image_free_mode_count(scene);
    }
    // The object is built by placement new in memory from vorn_malloc, because the tests give it
    // back through vorn_image_free or freeImages. It must not be deleted or put on the stack.
    static Recorder* make() { return new (vorn_malloc(sizeof(Recorder))) Recorder(); }
};

// ---- filtering and loading -----------------------------------------------------------------

TEST(ImageLookup, FilteringModesAndTheSceneDefault) {
    Session s;
    const struct {
        // The requests 1, 2, 4 and 5 are kept whatever the scene says, as {5, 1, 5} and {1, 4, 1}
        // show. A request of 0 takes the scene's default, so {0, 3} gives 3, and with a default of
        // 0 as well it ends at bilinear. The out-of-range 7 and -1 are tried with a default of 0
        // and also end at 1.
        int requested, sceneDefault, mode;
        ImageLookup::Sampler sampler;
    } cases[] = {
        {7, 0, 1, &vornImage::lookupBilinear},  {-1, 0, 1, &vornImage::lookupBilinear},
        {0, 0, 1, &vornImage::lookupBilinear},  {0, 3, 3, &vornImage::lookupAnisotropic},
        {2, 0, 2, &vornImage::lookupTrilinear}, {4, 0, 4, &vornImage::lookupElliptic},
        {5, 1, 5, &vornImage::lookupMode5},     {1, 4, 1, &vornImage::lookupBilinear},
    };
    for (const auto& c : cases) {
        // The default has to be in the options before setFiltering runs, since that call turns the
        // request into a mode and a sampler.
        s.scene()->options.texture_filtering = c.sceneDefault;
        ImageLookup l;
        l.setFiltering(s.scene(), c.requested);
        EXPECT_EQ(l.mode, c.mode) << c.requested << " " << c.sceneDefault;
        EXPECT_TRUE(l.sampler == c.sampler) << c.requested << " " << c.sceneDefault;
        EXPECT_EQ(l.isFiltered(), c.mode != 1);
    }
}

// The fallback is kept in the lookup object, not with the image. The first load reports the file
// and lowers the mode from 2 to 1, so the second load through the same object has no filtering
// left to set up and stays silent, although it reads a different file.
TEST(ImageLookup, FilesThatCannotBeFilteredWarnOnceAndFallBack) {
    ASSERT_TRUE(pictures().made);
    Session s;
    vornRay ray;
    ray.scene = s.scene();
    ImageLookup l;
    l.setFiltering(s.scene(), 2);
    const std::string png = pictures().path("quarters.png"), exr = pictures().path("quarters.exr");
    MessageCapture capture;
    vornImage* first = l.load(ray, png.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(capture.count("Failed to initialize '" + png + "' for filtering\n"), 1);
    EXPECT_EQ(l.mode, 1);
    EXPECT_TRUE(l.sampler == &vornImage::lookupBilinear);
    // Counted after the first load, so the later comparison catches a message of any wording, not
    // just a repeat of the first one.
    const size_t before = capture.messages().size();
    vornImage* second = l.load(ray, exr.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(capture.messages().size(), before);
    vornImage* images[2] = {first, second};
    freeImages(s.scene(), images, 2);
}

TEST(ImageLookup, MipMappedFilesFilterInModesTwoToFiveWithoutAMessage) {
    ASSERT_TRUE(pictures().made);
    Session s;
    vornRay ray;
    ray.scene = s.scene();
    const std::string tx = pictures().path("quarters.tx");
    for (int mode = 2; mode <= 5; ++mode) {
        // Capture and lookup are made afresh for each mode, so neither messages nor a lowered mode
        // can carry over from the pass before.
        MessageCapture capture;
        ImageLookup l;
        l.setFiltering(s.scene(), mode);
        vornImage* image = l.load(ray, tx.c_str());
        ASSERT_NE(image, nullptr) << mode;
        EXPECT_EQ(capture.messages().size(), 0u) << mode;
        EXPECT_EQ(l.mode, mode);
        vornTex_area area;
        // The centre of the top left quarter, with v counted upwards. Being as far as possible
        // from the neighbouring colours, it lets modes 2 and 3 return almost pure red.
        area.u = 0.25f, area.v = 0.75f;
        area.dudx = area.dvdy = 1e-3f;  // a footprint well inside the texel
        const vornColor_rgba c = l.lookup(image, area, ray);
        if (mode <= 3) {
            EXPECT_NEAR(c.r, 1.0f, 1e-4) << mode;  // the red texel, top left
            EXPECT_NEAR(c.g, 0.0f, 1e-4) << mode;
        } else {
            // The bicubic kernels smooth: the texel's colour leads.
            EXPECT_GT(c.r, c.g) << mode;
            EXPECT_GT(c.r, c.b) << mode;
        }
        freeImages(s.scene(), &image, 1);
    }
}

TEST(ImageLookup, MissingAndDamagedFilesGiveTheCoreMessageAndNoImage) {
    ASSERT_TRUE(pictures().made);
    Session s;
    // The material exists just to be the one hit: the message for a failed load has to name it
    // beside the file.
    s.api().material_begin("plaster", false);
    s.api().material_end();
    vornMaterial* plaster = vorn_material_find(s.scene(), "plaster");
    ASSERT_NE(plaster, nullptr);
    vornRay ray;
    ray.scene = s.scene();
    ray.hit_material = plaster;
    const std::string cut = pictures().path("cut.png");
    {
        std::ifstream in(pictures().path("quarters.png"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of the bytes keep the start of the PNG, so the file is found and begins like a
        // picture, but its data ends early. The unnamed stream is destroyed at the end of this
        // statement, which flushes and closes the file before the loop loads it.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const std::string& name : {pictures().path("nowhere.png"), cut}) {
        MessageCapture capture;
        ImageLookup l;
        EXPECT_EQ(l.load(ray, name.c_str()), nullptr) << name;
        // Exactly one message per failed load. The assertion is fatal because the next lines index
        // the first message.
        ASSERT_EQ(capture.messages().size(), 1u) << name;
        EXPECT_NE(capture.messages()[0].second.find(name), std::string::npos);
        EXPECT_NE(capture.messages()[0].second.find("plaster"), std::string::npos);
    }
    ImageLookup l;
    // A null name gives a null image too. The captures of the loop are gone by now, so this line
    // makes no claim about messages.
    EXPECT_EQ(l.load(ray, nullptr), nullptr);
}

// ---- sampling ------------------------------------------------------------------------------

TEST(ImageLookup, ShadowRaysTakeTheGeneralLookup) {
    Recorder* image = Recorder::make();
    ImageLookup l;
    // The null scene goes with an explicit mode: 2 is used as it stands, without a scene default
    // to look up.
    l.setFiltering(nullptr, 2);
    vornRay camera, shadow;
    // Both rays go through the same lookup, set to mode 2. The default ray reaches the trilinear
    // operation, while the visibility ray passes by the chosen sampler and is logged as operation
    // 0.
    shadow.type = VORN_RAY_VISIBILITY;
    vornTex_area area;
    l.lookup(image, area, camera);
    l.lookup(image, area, shadow);
    ASSERT_EQ(image->calls.size(), 2u);
    EXPECT_EQ(image->calls[0].first, 2);
    EXPECT_EQ(image->calls[1].first, 0);
    vorn_image_free(image);
}

TEST(ImageLookup, ZeroDerivativesSampleWithTheSmallestSteps) {
    Recorder* image = Recorder::make();
    ImageLookup l;
    vornRay ray;
    vornTex_area area;
    // The derivatives are left alone, so the footprint gives no step size and sampleCross has to
    // fall back on its smallest step of 0.00001.
    area.u = 0.5f, area.v = 0.25f;
    const CrossSample s = l.sampleCross(ray, image, area);
    EXPECT_EQ(s.du, 0.00001f);
    EXPECT_EQ(s.dv, 0.00001f);
    ASSERT_EQ(image->calls.size(), 4u);
    EXPECT_EQ(image->calls[0].second, 0.5f - 0.00001f);
    // The sum repeats the order of the moves, one step back and then two forward, because the
    // comparison is exact and a shortened 0.5f + 0.00001f may round differently. The samples come
    // in the order u minus, u plus, v minus, v plus, which is why the next check reads index 2.
    EXPECT_EQ(image->calls[1].second, 0.5f - 0.00001f + 0.00001f + 0.00001f);
    EXPECT_EQ(image->vs[2], 0.25f - 0.00001f);
    // The area is moved about for the four samples and must be back at its starting point
    // afterwards, or the caller's later lookups would shift.
    EXPECT_EQ(area.u, 0.5f);
    EXPECT_EQ(area.v, 0.25f);
    vorn_image_free(image);
}

TEST(ImageLookup, FreeImagesBracketsTheFrees) {
    Session s;
    Recorder* image = Recorder::make();
    // A value no count takes, so the test also fails if the destructor never runs.
    long freedAt = -1;
    image->freedAt = &freedAt;
    image->scene = s.scene();
    const int before = vorn_image_free_mode_count(s.scene());
    // The null entry checks that the list may have gaps: freeImages must skip it and still
    // complete the bracket.
    vornImage* images[2] = {image, nullptr};
    freeImages(s.scene(), images, 2);
    EXPECT_EQ(freedAt, before);  // freed while the release mode was on
    // The count goes up once for the whole call, and only after the frees. The destructor
    // therefore saw the old value, and here it is one higher although two entries were passed.
    EXPECT_EQ(vorn_image_free_mode_count(s.scene()), before + 1);
}

// A 2 x 2 RGBA picture of one colour.
vornImage* uniform(vornColor_rgba c) {
    vornImage* image = vorn_image_create_rgba_float(2, 2);
    auto* p = static_cast<float*>(image->data);
    // Four texels of four floats each, so texel i starts at float 4 * i. The copy relies on
    // vornColor_rgba being four packed floats in the order r, g, b, a. The caller owns the image
    // and releases it with vorn_image_free.
    for (int i = 0; i < 4; ++i) std::memcpy(p + 4 * i, &c, sizeof c);
    return image;
}

// An area with every input of the bump and normal code filled in: different footprints along u and
// v, T and B on the x and y axes, and position derivatives that are not of unit length, so that a
// mixed-up axis or scale changes the result.
vornTex_area framed() {
    vornTex_area area;
    area.u = 0.3f, area.v = 0.6f;
    area.dudx = 0.01f, area.dvdy = 0.02f;
    area.T = {1, 0, 0}, area.B = {0, 1, 0};
    area.dPdu = {2, 0, 0.5f}, area.dPdv = {0, 3, 0};
    return area;
}

TEST(ImageLookup, BumpsOfUniformAndTransparentImagesVanish) {
    ImageLookup l;
    vornRay ray;
    for (const vornColor_rgba c :
         {vornColor_rgba{0.3f, 0.6f, 0.9f, 1.0f}, vornColor_rgba{1.0f, 0.2f, 0.5f, 0.0f}}) {
        vornImage* image = uniform(c);
        vornTex_area area = framed();
        // Exact zero can be demanded because the offset comes from differences between samples,
        // and equal samples cancel completely. The second colour has alpha 0, which covers the
        // transparent case for both functions.
        EXPECT_EQ(l.bumpOffset(image, 2.0f, area, ray), (vornVectorf{0, 0, 0}));
        EXPECT_EQ(l.bumpOffsetAlpha(image, 2.0f, area, ray), (vornVectorf{0, 0, 0}));
        vorn_image_free(image);
    }
    // On the grey ramp along u the brightness bump points along T.
    ASSERT_TRUE(pictures().made);
    Session s;
    vornImage* ramp = vorn_image_load(s.scene(), pictures().path("ramp.exr").c_str(), true, nullptr);
    ASSERT_NE(ramp, nullptr);
    vornTex_area area = framed();
    const vornVectorf b = l.bumpOffset(ramp, 1.0f, area, ray);
    EXPECT_GT(b.x, 0.0f);
    // The ramp does not change along v, so nothing is left for the B direction.
    EXPECT_NEAR(b.y, 0.0f, 1e-6);
    vorn_image_free(s.scene(), ramp, false);
}

TEST(ImageLookup, FlatNormalMapsGiveTheShadingNormal) {
    ImageLookup l;
    // With the usual mapping 2c - 1, (0.5, 0.5, 1) becomes (0, 0, 1), the undisturbed normal. The
    // strength of 3 then has nothing to tilt, and the result is the ray's own normal (0, 0.6,
    // 0.8).
    vornImage* flat = uniform({0.5f, 0.5f, 1.0f, 1.0f});
    vornRay ray;
    ray.normal = ray.geometric_normal = {0.0, 0.6, 0.8};
    vornTex_area area = framed();
    const vornVectorf n = l.normalFromMap(flat, 3.0f, area, ray);
    EXPECT_NEAR(n.x, 0.0f, 1e-6);
    EXPECT_NEAR(n.y, 0.6f, 1e-6);
    EXPECT_NEAR(n.z, 0.8f, 1e-6);
    const vornVectorf d = l.displacementOffset(flat, 3.0f, area, ray);
    EXPECT_NEAR(d.y, 0.0f, 1e-6);
    // A tilted normal map, with the geometric normal facing against the shading normal.
    vornImage* tilted = uniform({0.9f, 0.5f, 0.8f, 1.0f});
    // By the same mapping (0.9, 0.5, 0.8) becomes (0.8, 0, 0.6), a unit vector leaning clearly to
    // one side, so an offset must appear while both normals of the ray agree.
    EXPECT_NE(l.displacementOffset(tilted, 1.0f, area, ray), (vornVectorf{0, 0, 0}));
    ray.geometric_normal = {0.0, -0.6, -0.8};
    // With the geometric normal reversed, the same map must give no displacement at all, not a
    // small or mirrored one.
    EXPECT_EQ(l.displacementOffset(tilted, 1.0f, area, ray), (vornVectorf{0, 0, 0}));
    vorn_image_free(flat);
    vorn_image_free(tilted);
}

TEST(ImageLookup, FastPow) {
    const struct {
        // A base of 0 has a tolerance of 0: the result must be exactly zero for exponents above
        // and below 1, although an approximation through logarithms has no natural value there.
        float x, e, expected, tolerance;
    } cases[] = {{0.0f, 2.2f, 0.0f, 0.0f},         {0.0f, 0.5f, 0.0f, 0.0f},   {1.0f, 2.2f, 1.0f, 1e-6f},
                 {1.0f, 0.3f, 1.0f, 1e-6f},        {0.5f, 2.0f, 0.25f, 1e-7f}, {0.25f, 2.0f, 0.0625f, 1e-7f},
                 {0.8f, 2.2f, 0.612065613f, 1e-7f}};
    for (const auto& c : cases) EXPECT_NEAR(fastPow(c.x, c.e), c.expected, c.tolerance) << c.x << "^" << c.e;
    const float x[4] = {0.5f, 0.25f, 0.8f, 1.0f};
    float out[4];
    // One exponent is applied to four bases at once. The third gives 0.8 * 0.8 = 0.64.
    fastPow4(x, 2.0f, out);
    EXPECT_NEAR(out[0], 0.25f, 1e-7);
    EXPECT_NEAR(out[2], 0.64f, 1e-6);
}

// ---- the image texture ---------------------------------------------------------------------

// A node set up through its init (no image unless named).
struct Node {
    // The session is declared before the node and so outlives it: the destructor's exit call still
    // finds the scene alive.
    Session s;
    ImageTextureRgba node;
    // Parameters other than the texture have to be set on node before this call if init is to see
    // them.
    void init(const char* texture = nullptr) {
        node.texture = texture;
        vornRay ray;
        ray.scene = s.scene();
        node.init(ray);
    }
    ~Node() { node.exit(nullptr); }
};

TEST(ImageTexture, ContrastRaisesTheColourChannels) {
    const struct {
        // The exponent is contrast + 1: 1 squares 0.5 to 0.25, 2 cubes it to 0.125 and 0 leaves
        // it. At -1 and -3 that exponent would be 0 or less, and the colour is passed through
        // unchanged. Alpha never takes part.
        float contrast, expected;
    } cases[] = {{1.0f, 0.25f}, {0.0f, 0.5f}, {-1.0f, 0.5f}, {-3.0f, 0.5f}, {2.0f, 0.125f}};
    for (const auto& c : cases) {
        Node n;
        n.node.contrast = c.contrast;
        n.node.clamp_color = 0;
        n.init();
        const vornColor_rgba out = n.node.finish({0.5f, 0.5f, 0.5f, 1.0f});
        EXPECT_NEAR(out.r, c.expected, 1e-6) << c.contrast;
        EXPECT_NEAR(out.a, 1.0f, 1e-6) << c.contrast;
    }
}

TEST(ImageTexture, TransparencyBlendAndClamp) {
    Node n;
    n.node.contrast = 0.0f;
    n.node.default_color = {0.2f, 0.4f, 0.6f, 1.0f};
    n.init();
    const vornColor_rgba clear = n.node.finish({0.9f, 0.1f, 0.3f, 0.0f});
    // At alpha 0 nothing of the picture's colour remains: the default colour shows in its place,
    // while the result keeps alpha 0.
    EXPECT_FLOAT_EQ(clear.r, 0.2f);
    EXPECT_FLOAT_EQ(clear.b, 0.6f);
    EXPECT_EQ(clear.a, 0.0f);

    Node tint;
    tint.node.contrast = 0.0f;
    tint.node.blend_color = 1;
    tint.node.brightness = 2.0f;
    tint.node.default_color = {1.0f, 0.0f, 0.0f, 1.0f};
    tint.init();
    // The white picture is multiplied by the brightness 2 and the default colour (1, 0, 0), giving
    // (2, 0, 0), and the clamp brings red down to 1.
    const vornColor_rgba clamped = tint.node.finish({1, 1, 1, 1});
    EXPECT_EQ(clamped.r, 1.0f);
    EXPECT_EQ(clamped.g, 0.0f);
    // finish reads the clamp switch on each call, so the same node gives the unclamped 2 without
    // another init.
    tint.node.clamp_color = 0;
    EXPECT_EQ(tint.node.finish({1, 1, 1, 1}).r, 2.0f);
}

TEST(ImageTexture, RangeCheckFollowsTheRepeatBits) {
    Node n;
    const struct {
        int flags;
        // The rows differ in the bits 4 and 8: with 4 set any u is in range, with 8 set any v.
        // That is why 52 (48 + 4) accepts u = 7 but rejects v = 1.5. Without the bit a coordinate
        // must lie in 0 to 1, both ends included.
        float u, v;
        bool in;
    } cases[] = {{60, 5.0f, -3.0f, true},    {48, 1.0f, 1.0f, true},     {48, 0.0f, 0.0f, true},
                 {48, 1.0001f, 0.5f, false}, {48, 0.5f, -0.001f, false}, {52, 7.0f, 0.5f, true},
                 {52, 0.5f, 1.5f, false}};
    for (const auto& c : cases) {
        n.node.map.uv_flags = c.flags;
        EXPECT_EQ(n.node.inRange(c.u, c.v), c.in) << c.flags << " " << c.u << " " << c.v;
    }
}

// A unit quad with UVs 0-1 and a hit on it.
struct UvQuad {
    // Each vertex has its x and y as texture coordinates, so a hit at (x, y) also has u = x and v
    // = y.
    vornVectorf vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    vornObject object;
    UvQuad() {
        object.id = 3;
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        // The object points into this struct's own arrays. A copy of a UvQuad would still refer to
        // the arrays of the original, and the quad must outlive the rays that hit makes.
        object.vertices = vertices, object.vertex_count = 4;
        object.indices = indices, object.index_count = 6;
        object.uvs = uvs, object.uv_count = 4;
    }
    // The hit at (x, y) on triangle 0 (x >= y).
    vornRay hit(float x, float y) {
        vornRay ray;
        ray.hit = true;
        ray.hit_object = &object;
        ray.primitive = 0;
        // Triangle 0 has the corners (0, 0), (1, 0) and (1, 1), so weights u and v on the last two
        // give x = u + v and y = v. The point (0.75, 0.25) therefore has the weights 0.5 and 0.25.
        ray.u = x - y, ray.v = y;
        ray.hit_point = {x, y, 0};
        ray.normal = ray.geometric_normal = {0, 0, 1};
        ray.type = VORN_RAY_DIFFUSE;
        ray.footprint_width = 0.01f;
        ray.hit_distance = 1.0;
        return ray;
    }
};

TEST(ImageTexture, ShadesThePictureThroughItsUvsAndBumpMode5ActsAsZero) {
    ASSERT_TRUE(pictures().made);
    const std::string png = pictures().path("quarters.png"), ramp = pictures().path("ramp.exr");
    UvQuad quad;
    Node n;
    n.node.map.uv_projection = kMappingUvSet;
    n.node.contrast = 0.0f;
    n.init(png.c_str());
    ASSERT_NE(n.node.image, nullptr);
    vornRay ray = quad.hit(0.75f, 0.25f);  // the bottom right quarter: yellow
    vornColor_rgba c;
    ASSERT_EQ(vorn_call_shader_result(&c, VORN_TYPE_COLOR_ALPHA, ray, &n.node), 1);
    EXPECT_NEAR(c.r, 1.0f, 1e-6);
    EXPECT_NEAR(c.g, 1.0f, 1e-6);
    EXPECT_NEAR(c.b, 0.0f, 1e-6);

    Node bumpy;
    bumpy.node.map.uv_projection = kMappingUvSet;
    bumpy.init(ramp.c_str());
    vornRay at = quad.hit(0.6f, 0.2f);
    vornVectorf zero, five;
    bumpy.node.bump_mode = 0;
    bumpy.node.bump(zero, at);
    // The mode is switched on the same initialised node, as bump reads it when called. Ray and
    // picture stay the same, so any difference would come from the mode alone.
    bumpy.node.bump_mode = 5;
    bumpy.node.bump(five, at);
    EXPECT_EQ(zero, five);
    // Without this check two zero offsets would pass as equal and the comparison would prove
    // nothing.
    EXPECT_GT(std::fabs(zero.x) + std::fabs(zero.y), 0.0f);
}

TEST(ImageTexture, InfoAnswersNamesSourceCoordinatesAndSizeRange) {
    UvQuad quad;
    Node n;
    n.node.map.uv_projection = kMappingUvSet;
    n.node.map.uv_angle = 90.0f;
    n.node.map.uv_flags = 60 | kUvSceneUnits;
    n.node.map.uv_scale_u = 0.5f;
    n.node.map.uv_scale_v = 4.0f;
    n.init();
    // Starts at -1 to show that the count query writes 0 even though it returns false. The names
    // query, in contrast, leaves its output alone when there is no texture.
    int32_t count = -1;
    EXPECT_FALSE(n.node.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 0);
    const char* names[1] = {"untouched"};
    EXPECT_FALSE(n.node.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    EXPECT_STREQ(names[0], "untouched");
    // Set after init: both queries answer from the parameter itself, not from a loaded image.
    n.node.texture = "bricks.png";
    EXPECT_TRUE(n.node.info(nullptr, VORN_QUERY_TEXTURE_COUNT, &count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(n.node.info(nullptr, VORN_QUERY_TEXTURE_NAMES, names));
    EXPECT_STREQ(names[0], "bricks.png");

    vornRay ray = quad.hit(0.7f, 0.2f);
    vornTex_source_query q;
    ASSERT_TRUE(n.node.info(&ray, VORN_QUERY_SOURCE_UV, &q));
    // The answer is the quad's own coordinate less 0.5, here 0.2 and -0.3. Neither the 90 degree
    // turn nor the scales set above have been applied to it.
    EXPECT_NEAR(q.u, 0.7f - 0.5f, 1e-5);
    EXPECT_NEAR(q.v, 0.2f - 0.5f, 1e-5);
    float range[2] = {1.0f, 2.0f};
    EXPECT_TRUE(n.node.info(nullptr, VORN_QUERY_SIZE_RANGE, range));
    // The range is made of the two scales, 0.5 and 4, and replaces both starting values.
    EXPECT_EQ(range[0], 0.5f);
    EXPECT_EQ(range[1], 4.0f);
}

TEST(ImageTexture, GpuBlockLayout) {
    ImageTextureRgb node;
    node.brightness = 1.75f;
    node.bump_mode = 2;
    node.clamp_color = 0;
    node.map.uv_scale_u = 3.0f;
    node.map.transform_obj_to_uv.translate(1, 2, 3);
    vornGPU_shader form;
    // EXPECT_EQ compares the address, so this shows that gpu_program leaves the program fields as
    // it found them and fills in just the parameter block.
    const char* const sentinel = "module";
    form.program = sentinel;
    form.program_length = 77;
    ASSERT_EQ(node.gpu_program(&form, *reinterpret_cast<const vornScene*>(&node)),
              1);  // the scene is not read
    EXPECT_EQ(form.program, sentinel);
    EXPECT_EQ(form.program_length, 77u);
    EXPECT_EQ(form.parameters_size, 224u);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
    // The offsets below are fixed positions in the 224-byte block. Adding or moving a field shifts
    // those after it, and the last integer, at 220, ends exactly at the block's size.
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    float f;
    int32_t i;
    std::memcpy(&f, b + 184, 4);
    EXPECT_EQ(f, 1.75f);
    std::memcpy(&f, b + 8, 4);
    EXPECT_EQ(f, 3.0f);
    // Byte 48 starts the matrix and three floats further is the last column of its first row,
    // which must hold the x translation 1.
    std::memcpy(&f, b + 48 + 4 * 3, 4);  // the transposed matrix: translation in the last column
    EXPECT_EQ(f, 1.0f);
    std::memcpy(&i, b + 196, 4);
    EXPECT_EQ(i, 2);
    std::memcpy(&i, b + 220, 4);
    EXPECT_EQ(i, 0);
    // The block was allocated for the caller, who has to free it.
    vorn_free(form.parameters);
}

TEST(ImageTexture, EntryRegistersBothNamesWithTheirResultTypes) {
    Session s;
    // load_plugin gets a bare file name, so the folder must be set first. It is reset straight
    // after, as the setting does not belong to the session.
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    ASSERT_TRUE(s.render->load_plugin("vorntextures2.so"));
    vorn_set_program_folder(nullptr);
    const vornInstaller* rgb = vorn_find_shader_installer(s.scene(), "texture2_rgb");
    const vornInstaller* rgba = vorn_find_shader_installer(s.scene(), "texture2_rgba");
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(rgba, nullptr);
    EXPECT_NE(rgb, rgba);
    EXPECT_EQ(rgb->return_type(), VORN_TYPE_COLOR);
    EXPECT_EQ(rgba->return_type(), VORN_TYPE_COLOR_ALPHA);
    EXPECT_EQ(rgb->availability(), 0x700);
    EXPECT_EQ(rgb->flags(), 0x800u);
    // Two separate installers share one parameter table, so the count of 23 taken from the first
    // holds for both. It has to follow whenever a parameter is added or removed.
    EXPECT_EQ(rgb->parameter_info(), rgba->parameter_info());
    EXPECT_EQ(vorn_parameter_count(rgb->parameter_info()), 23);
}

}  // namespace
