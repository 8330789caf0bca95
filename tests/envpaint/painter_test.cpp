// The painter through its exported entry points, with colour, gradient and image backgrounds,
// and an environment image written with OpenEXR read back through the real core.

#include "painter.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "background.h"
#include "solmere_test_paths.h"
#include "vorn/camera.h"
#include "vorn/env_brush_node.h"
#include "vorn/progress.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/sky.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::hdri;
namespace fs = std::filesystem;

// The library loaded by file name, as a renderer client loads it.
struct Library {
    // RTLD_NOW resolves all symbols here, so a missing one fails the load and not a later call.
    // RTLD_LOCAL keeps the library's symbols out of the global lookup scope. Members are
    // initialised in the order of declaration, before the constructor body uses the handle.
    void* handle = dlopen(SOLMERE_BIN_DIR "/envpaint_avx2.so", RTLD_NOW | RTLD_LOCAL);
    IPainter* (*create)() = nullptr;
    void (*destroy)(IPainter*) = nullptr;
    IPainter* (*createTyped)(PainterType) = nullptr;
    Library() {
        // After a failed load the three pointers stay null, and the test reports dlerror() through
        // its check of handle.
        if (!handle) return;
        create = reinterpret_cast<IPainter* (*)()>(dlsym(handle, "createAVX2Painter"));
        destroy = reinterpret_cast<void (*)(IPainter*)>(dlsym(handle, "destroyAVX2Painter"));
        // This function has C++ linkage and is looked up by its mangled name. Renaming it, its
        // namespaces or its parameter type makes dlsym return null.
        createTyped = reinterpret_cast<IPainter* (*)(PainterType)>(
            dlsym(handle, "_ZN4vorn4hdri11blockedAVX213createPainterENS0_11PainterTypeE"));
    }
    // Closing the handle can unmap the code behind painters and images that came from the library,
    // so they have to be gone before this runs.
    ~Library() {
        if (handle) dlclose(handle);
    }
};

// Counts the progress texts of a scene.
struct Stages : vornProgress_class {
    // A text is stored only when it differs from the one before. A stage that reports many times
    // in a row therefore counts once, and counts again only after another stage has come between.
    std::vector<std::string> texts;
    void begin() override {}
    void end() override {}
    void update(const char* text, float) override {
        if (text && *text && (texts.empty() || texts.back() != text)) texts.emplace_back(text);
    }
    int count(const std::string& t) const { return int(std::count(texts.begin(), texts.end(), t)); }
};

std::shared_ptr<EnvBrush> colour(float r, float g, float b) {
    auto c = std::make_shared<EnvColorBrush>(r, g, b);
    c->isBackground = true;
    return c;
}

TEST(Painter, ExportsAndConfiguration) {
    // Declared first and so destroyed last: the images held by this test are released while the
    // library is still loaded.
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    ASSERT_TRUE(lib.create && lib.destroy && lib.createTyped);
    lib.destroy(nullptr);
    IPainter* p = lib.create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), 2);
    EXPECT_TRUE(p->isAvailable());
    EXPECT_EQ(p->paint(), nullptr);  // no background
    vorn_test::MessageCapture log;
    vorn_test::Session s;
    p->setScene(s.scene());
    // A negative width becomes 0 and does not reject the call, since the height of 10 is still
    // taken over.
    p->setResolution(-5, 10);
    // The cast relies on the library building its painters from the same painter.h; a different
    // class layout would make width() and height() read the wrong memory.
    auto* painter = static_cast<Painter*>(p);
    EXPECT_EQ(painter->width(), 0);
    EXPECT_EQ(painter->height(), 10);
    p->setResolution(8, 4);
    EXPECT_TRUE(p->setBackground(colour(1, 1, 1)));
    PaintOptions o;
    o.cacheBackground = true;
    p->setOptions(o);
    ASSERT_NE(p->paint(), nullptr);
    EXPECT_TRUE(p->isBackgroundPrepared());
    // Setting the size already in use keeps the prepared background. A different size drops it,
    // because preparation depends on the resolution.
    p->setResolution(8, 4);
    EXPECT_TRUE(p->isBackgroundPrepared());
    p->setResolution(9, 4);
    EXPECT_FALSE(p->isBackgroundPrepared());

    EXPECT_FALSE(p->setResolutionFromImage("no_such_image.exr"));
    EXPECT_EQ(log.count("Failed to find image 'no_such_image.exr' used environment painter\n"), 1);
    EXPECT_EQ(painter->width(), 9);
    // A size of 2^31 pixels or more is refused.
    p->setResolution(65536, 32768);
    // 65536 * 32768 is exactly 2^31, one more than a signed 32-bit count can hold. The refused
    // call leaves the former size in place.
    EXPECT_EQ(painter->width(), 9);

    // The change to 9 x 4 dropped the preparation. Painting restores it, so that the checks after
    // the refused description can see it being lost again.
    p->paint();
    EXPECT_TRUE(p->isBackgroundPrepared());
    auto copy = std::make_shared<EnvCopyBrush>();
    EXPECT_FALSE(p->setBackground(copy));
    EXPECT_TRUE(p->hasBackground());
    EXPECT_FALSE(p->isBackgroundPrepared());
    auto sky = std::make_shared<EnvSkyBrush>();
    EXPECT_FALSE(p->setBackground(sky));
    EXPECT_EQ(log.count("No skylight api found\n"), 1);
    // A refused description does not leave the white background standing. setBackground returns
    // false, yet the painter now holds plain red and still paints, which makes the failure visible
    // in the image.
    auto red = p->paint();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->pixels[0], 1.0f);
    EXPECT_EQ(red->pixels[1], 0.0f);

    // With cacheBackground set, clear() keeps the background and its preparation; without it, both
    // go.
    p->clear();  // with cacheBackground
    EXPECT_TRUE(p->hasBackground());
    EXPECT_TRUE(p->isBackgroundPrepared());
    o.cacheBackground = false;
    p->setOptions(o);
    p->clear();
    EXPECT_FALSE(p->hasBackground());
    EXPECT_FALSE(p->isBackgroundPrepared());
    // The painter was allocated inside the library and is handed back there. The image in red is
    // shared and outlives it.
    lib.destroy(p);
    // The type is stored as given, without a check against known values.
    IPainter* typed = lib.createTyped(PainterType(7));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), 7);
    lib.destroy(typed);
}

TEST(Painter, ColourAndGradientBackgrounds) {
    Painter p(kPainterAVX2);
    p.setResolution(20, 10);
    auto c = std::make_shared<EnvColorBrush>(0.5f, 0.5f, 0.5f);
    // The expected white proves the order of the steps. Intensity and tint turn 0.5 grey into (1,
    // 0, 0), then saturation -1 raises all channels to the largest, 1. With saturation first, the
    // tint would leave pure red.
    c->adjustment_.intensity = 2.0f;
    c->adjustment_.tint[1] = c->adjustment_.tint[2] = 0.0f;
    c->adjustment_.saturation = -1.0f;
    ASSERT_TRUE(p.setBackground(c));
    auto image = p.paint();
    ASSERT_NE(image, nullptr);
    for (float v : image->pixels) ASSERT_EQ(v, 1.0f);

    auto g = std::make_shared<EnvGradientBrush>();
    // Position 0 is black and position 1 white. White is expected in image row 0, so positions run
    // from the bottom of the image to the top.
    g->colorKeys = {{0, 1, 1, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1}};
    ASSERT_TRUE(p.setBackground(g));
    g->colorKeys[1].red = 0.0f;  // later changes do not reach the background
    image = p.paint();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->pixels[0], 0.9f);  // near the top: white
    EXPECT_LT(image->pixels[3 * (9 * 20)], 0.1f);
    // v follows the gradient position, against the direction of the image rows: lane 0 with v = 0
    // is black, lane 1 with v = 1 is white.
    const float u[8] = {}, v[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    alignas(32) float block[24];
    p.background()->sampleBlock(block, u, v);
    EXPECT_EQ(block[0], 0.0f);
    EXPECT_EQ(block[1], 1.0f);
}

TEST(EnvDescriptions, NodesMirrorColourAndGradientDescriptions) {
    vorn_test::Session s;
    auto owner = std::make_shared<EnvOwner>();
    auto c = std::make_shared<EnvColorBrush>(0.1f, 0.2f, 0.3f);
    c->blendMode_ = 2;
    c->adjustment_.gamma = 2.2f;
    // makeNode needs an owner; without one it returns null even though a scene is given.
    EXPECT_EQ(c->makeNode(s.scene()), nullptr);  // no owner yet
    c->owner = owner;
    vornNode* node = c->makeNode(s.scene());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->get_type()->get_name(), "vorn.env.brush.color");
    auto* cn = static_cast<vorn::env::vornEnvColor_node*>(node);
    EXPECT_EQ(cn->blend_mode, 2);
    EXPECT_EQ(cn->gamma, 2.2f);
    EXPECT_EQ(cn->color[2], 0.3f);
    c->color[2] = 0.9f;
    // A second call returns the same node and copies the current fields into it, so pointers to
    // the node stay valid while its values change.
    EXPECT_EQ(c->makeNode(s.scene()), node);
    EXPECT_EQ(cn->color[2], 0.9f);
    // The clone is equal although it has no owner, so equality leaves the owner out.
    auto clone = c->clone();
    EXPECT_TRUE(clone->equals(*c));
    EXPECT_EQ(clone->makeNode(s.scene()), nullptr);  // no owner, no node of its own

    auto g = std::make_shared<EnvGradientBrush>();
    g->owner = owner;
    g->angle = 30.0f;
    g->colorKeys = {{0, 1, 1, 1, 0, 0, 2}, {1, 1, 1, 0, 0, 1, 1}};
    g->opacityKeys = {{0.5f, 1, 1, 0.25f}};
    auto* gn = static_cast<vorn::env::vornEnvGradient_node*>(g->makeNode(s.scene()));
    ASSERT_NE(gn, nullptr);
    EXPECT_STREQ(gn->get_type()->get_name(), "vorn.env.brush.gradient");
    EXPECT_EQ(gn->angle, 30.0f);
    // Keys are flattened into a plain float array, 7 floats for a colour key and 4 for an opacity
    // key, and count is in floats. Two colour keys give 14, and element 13 is the last number of
    // the second key.
    ASSERT_EQ(gn->color_keys.count, 14);
    EXPECT_EQ(static_cast<const float*>(gn->color_keys.data)[13], 1.0f);
    ASSERT_EQ(gn->opacity_keys.count, 4);
    EXPECT_EQ(static_cast<const float*>(gn->opacity_keys.data)[3], 0.25f);
    // makeNode updates the node that gn already points to, so the returned pointer is not needed.
    // A shorter key list must also shrink the array.
    g->colorKeys.pop_back();
    g->makeNode(s.scene());
    EXPECT_EQ(gn->color_keys.count, 7);
}

// 256 x 128: R = x / 256, G = y / 128, B = 1, row 0 at the top.
void write_environment(const std::string& file, int w, int h) {
    std::vector<float> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &rgb[3 * (size_t(y) * w + x)];
            // The divisors are fixed powers of two and do not follow w and h. The quotients are
            // therefore exact floats, and the tests can compare them without a tolerance.
            p[0] = float(x) / 256.0f, p[1] = float(y) / 128.0f, p[2] = 1.0f;
        }
    Imf::Header header(w, h);
    // FLOAT channels store the full 32 bits; HALF would round the values and break the exact
    // comparisons.
    for (const char* c : {"R", "G", "B"}) header.channels().insert(c, Imf::Channel(Imf::FLOAT));
    Imf::FrameBuffer fb;
    const char* names[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c)
        fb.insert(names[c],
                  Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(rgb.data() + c), 12, 12 * size_t(w)));
    Imf::OutputFile out(file.c_str(), header);
    out.setFrameBuffer(fb);
    out.writePixels(h);
}

// Returns interleaved RGB, row by row, and sets w and h from the file. A Slice addresses pixels by
// their absolute coordinates, so the data window has to start at (0, 0), as it does in the files
// written here.
std::vector<float> read_environment(const std::string& file, int& w, int& h) {
    Imf::InputFile in(file.c_str());
    const Imath::Box2i dw = in.header().dataWindow();
    // The bounds of the data window are inclusive, hence the + 1: 0 to 255 is a width of 256.
    w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
    std::vector<float> rgb(size_t(w) * h * 3);
    Imf::FrameBuffer fb;
    const char* names[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c)
        fb.insert(names[c],
                  Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(rgb.data() + c), 12, 12 * size_t(w)));
    in.setFrameBuffer(fb);
    in.readPixels(dw.min.y, dw.max.y);
    return rgb;
}

TEST(Painter, ImageBackgroundFromAnExrFileThroughTheCore) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("envpaint_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "env.exr").string();
    write_environment(file, 256, 128);
    int fw = 0, fh = 0;
    // The expected values come from the file as OpenEXR reads it and not from the formula, so the
    // painter is measured against what is really stored.
    const std::vector<float> source = read_environment(file, fw, fh);

    vorn_test::Session s;
    Stages stages;
    vorn_progress_class_set(s.scene(), &stages);
    Painter p(kPainterAVX2);
    p.setScene(s.scene());
    ASSERT_TRUE(p.setResolutionFromImage(file));
    EXPECT_EQ(p.width(), 256);
    auto d = std::make_shared<EnvImageBrush>();
    d->name = file;
    d->isBackground = true;
    ASSERT_TRUE(p.setBackground(d));
    // Accepting an image does not prepare it. That happens in the first paint(), which is why its
    // stages show up only then.
    EXPECT_FALSE(p.background()->isReady());
    auto image = p.paint();
    ASSERT_NE(image, nullptr);
    // With no adjustment, blur or tilt, and with the size of the file, each float has to pass
    // through unchanged.
    EXPECT_EQ(image->pixels, source);
    EXPECT_EQ(stages.count("Image Adjustments"), 1);
    EXPECT_NEAR(vorn_progress_get(s.scene()), 1.0f, 1e-4f);  // the row pass of the paint pass

    // Written back with OpenEXR and read again: unchanged.
    const std::string back = (dir / "painted.exr").string();
    {
        Imf::Header header(256, 128);
        for (const char* c : {"R", "G", "B"}) header.channels().insert(c, Imf::Channel(Imf::FLOAT));
        Imf::FrameBuffer fb;
        const char* names[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c)
            fb.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(image->pixels.data() + c), 12,
                                           12 * 256));
        Imf::OutputFile out(back.c_str(), header);
        out.setFrameBuffer(fb);
        out.writePixels(128);
    }
    EXPECT_EQ(read_environment(back, fw, fh), source);

    // Half the size: the file's even pixels.
    p.setResolution(128, 64);
    image = p.paint();
    ASSERT_NE(image, nullptr);
    // In this loop the counter goes up on a match, so the target is all 128 * 64 * 3 = 24576
    // values.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += image->pixels[3 * (size_t(y) * 128 + x) + c] ==
                         source[3 * (size_t(2 * y) * 256 + 2 * x) + c];
    EXPECT_EQ(wrong, 128 * 64 * 3);

    // An azimuth of 90 degrees turns every row by 64 pixels; 16 threads paint the same bytes as 1.
    p.setResolution(256, 128);
    // The description takes degrees, whereas TiltSettings takes radians: 90 / 360 * 256 = 64
    // pixels.
    d->tiltAzimuth_ = 90.0f;
    ASSERT_TRUE(p.setBackground(d));
    std::shared_ptr<EnvironmentImage> one, many;
    {
        // The limit holds only while this object lives, so each pass has its own scope.
        tbb::global_control c(tbb::global_control::max_allowed_parallelism, 1);
        one = p.paint();
    }
    {
        tbb::global_control c(tbb::global_control::max_allowed_parallelism, 16);
        many = p.paint();
    }
    ASSERT_TRUE(one && many);
    // Equal bytes mean that the result does not depend on how the rows are divided among the
    // threads.
    EXPECT_EQ(std::memcmp(one->pixels.data(), many->pixels.data(), one->pixels.size() * 4), 0);
    wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += one->pixels[3 * (size_t(y) * 256 + x) + c] ==
                                 source[3 * (size_t(y) * 256 + (x + 64) % 256) + c]
                             ? 0
                             : 1;
    EXPECT_EQ(wrong, 0);
    // Both passes tilted the image, because without cacheBackground each paint() prepares the
    // background again.
    EXPECT_EQ(stages.count("Tilt"), 2);

    // Two passes with cacheBackground prepare once, without it twice.
    for (bool cache : {true, false}) {
        PaintOptions o;
        o.cacheBackground = cache;
        p.setOptions(o);
        // Setting the background again discards what the previous turn prepared, so both turns
        // start from the same state.
        ASSERT_TRUE(p.setBackground(d));
        const int before = stages.count("Image Adjustments");
        p.paint();
        p.paint();
        EXPECT_EQ(stages.count("Image Adjustments") - before, cache ? 1 : 2) << cache;
    }
    // The scene still points to stages, which is destroyed before the session. It has to be
    // detached first.
    vorn_progress_class_set(s.scene(), nullptr);
    fs::remove_all(dir);
}

// The daylight plug-in's CIE overcast sky as the scene's sky, painted at 64 x 32: the rows above
// the horizon hold the sky's own radiance at the pixel directions, twice that with intensity 2.
TEST(Painter, SunAndSkyBackgroundFromTheScenesSky) {
    vorn_test::Session s{"vornObrant_dovuvuda.so"};
    ASSERT_TRUE(s.loaded);
    vornScene_api& api = s.api();
    api.shader_begin(0, "cie2003_sky");
    const int32_t type = 16, year = 2020, month = 6, day = 21;
    const float hour = 12.0f, illuminance = 1.0f, lat = 55.7f, lon = -12.6f;
    api.parameter("sky_type", VORN_TYPE_INT, &type);
    api.parameter("year", VORN_TYPE_INT, &year);
    api.parameter("month", VORN_TYPE_INT, &month);
    api.parameter("day", VORN_TYPE_INT, &day);
    api.parameter("hour", VORN_TYPE_FLOAT, &hour);
    api.parameter("illuminance", VORN_TYPE_FLOAT, &illuminance);
    api.parameter("latitude", VORN_TYPE_FLOAT, &lat);
    api.parameter("longitude", VORN_TYPE_FLOAT, &lon);
    // The shader is fetched between shader_begin and shader_end, while it is the current one. The
    // camera below refers to it through this pointer.
    vornShader* sky_shader = api.shader_current();
    api.shader_end();
    api.camera_begin("view");
    const vornVector pos{0, 0, 1}, dir{0, 1, 0}, up{0, 0, 1};
    api.parameter("position", VORN_TYPE_VECTOR, &pos);
    api.parameter("direction", VORN_TYPE_VECTOR, &dir);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("reflection map", VORN_TYPE_SHADER_REF, &sky_shader);
    api.camera_end();
    api.end_scene();
    // The sky is looked up only after the scene has been ended and set up; its settings then hold
    // the shader's parameters.
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornSky* sky = vorn_get_sky(s.scene());
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->settings.year, 2020);

    auto d = std::make_shared<EnvSkyBrush>();
    d->isBackground = true;
    // The slots get the same values as the shader's parameters, so the description written into
    // the sky describes the same sky. Slot 6 is the latitude, which is checked after painting.
    d->setInt(1, year), d->setInt(2, month), d->setInt(3, day), d->setFloat(4, hour);
    d->setFloat(5, illuminance), d->setFloat(6, lat), d->setFloat(7, lon), d->setInt(8, type);
    d->setFloat(9, 0.0f);
    Stages stages;
    vorn_progress_class_set(s.scene(), &stages);
    for (float intensity : {1.0f, 2.0f}) {
        SCOPED_TRACE(intensity);
        d->adjustment_.intensity = intensity;
        Painter p(kPainterAVX2);
        p.setScene(s.scene());
        p.setResolution(64, 32);
        ASSERT_TRUE(p.setBackground(d));
        EXPECT_FALSE(p.background()->isReady());
        auto image = p.paint();
        ASSERT_NE(image, nullptr);
        // paint() has written the description's settings into the scene's own sky. The shader
        // asked for reference values below therefore works with what the painter used.
        EXPECT_EQ(sky->settings.latitude, lat);
        int off = 0;
        double brightest = 0.0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                // Pixel centres in an equirectangular layout: latitude falls from the top row to
                // the bottom, longitude runs from -pi to pi. Row 0 is at (0.5 - 0.5 / 32) * 180 =
                // 87.19 degrees and row 15 at 2.81, so 16 rows cover what is above the horizon.
                const double la = (0.5 - (y + 0.5) / 32) * M_PI, lo = ((x + 0.5) / 64 - 0.5) * 2 * M_PI;
                vornColor c;
                ASSERT_TRUE(sky_shader->radiance(
                    c, vornVector{std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)}));
                const float* px = &image->pixels[3 * (size_t(y) * 64 + x)];
                const float want[3] = {c.r * intensity, c.g * intensity, c.b * intensity};
                // The tolerance is relative, so a wanted 0 must be met exactly. A NaN fails the
                // comparison and is counted as off.
                for (int k = 0; k < 3; ++k)
                    off += std::fabs(px[k] - want[k]) <= 1e-4f * std::fabs(want[k]) ? 0 : 1;
                // An entirely black sky would match at every pixel; the check on the brightest
                // value rules that out.
                brightest = std::max(brightest, double(c.g));
            }
        EXPECT_EQ(off, 0);
        EXPECT_GT(brightest, 0.0);
    }
    const std::vector<std::string> order = {"Sun & Sky", "Sun & Sky Adjustments", "Painting Pins"};
    // Without this the range below could reach past the end of the list. Only the first three
    // texts are compared, since the second intensity adds its own.
    ASSERT_GE(stages.texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(stages.texts.begin(), stages.texts.begin() + 3), order);
    vorn_progress_class_set(s.scene(), nullptr);
}

// Negative and NaN source values become 0 and the peak is never below 0; the stages of an image
// with blur and tilt come in their order.
TEST(Painter, PreparationClampsAndReportsItsStages) {
    vorn_test::Session s;
    Stages stages;
    vorn_progress_class_set(s.scene(), &stages);
    Painter p(kPainterAVX2);
    p.setScene(s.scene());
    p.setResolution(10, 4);
    std::vector<float> rgb(10 * 4 * 3, -1.0f);
    rgb[5] = std::nanf("");
    // The buffer is interleaved RGB, so element 7 is 3 * 2 + 1, the G of pixel 2. It is the only
    // positive value and must become the peak.
    rgb[7] = 0.5f;
    BufferBackground b(ColorAdjustment(), rgb);
    ASSERT_TRUE(b.prepare(p));
    EXPECT_EQ(b.peak(), 0.5f);
    EXPECT_EQ(b.image().at(2, 0, 2), 0.0f);  // the NaN
    EXPECT_EQ(b.image().at(2, 0, 1), 0.5f);
    EXPECT_EQ(b.image().at(0, 0, 0), 0.0f);
    // With all values at -3 the largest would be negative; the peak is taken after clamping and
    // ends at 0.
    BufferBackground dark(ColorAdjustment(), std::vector<float>(10 * 4 * 3, -3.0f));
    ASSERT_TRUE(dark.prepare(p));
    EXPECT_EQ(dark.peak(), 0.0f);

    const fs::path dir = fs::temp_directory_path() / ("envpaint_stages_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "env.exr").string();
    write_environment(file, 256, 128);
    auto d = std::make_shared<EnvImageBrush>();
    d->name = file;
    d->isBackground = true;
    d->blur_ = 2.0f;
    d->tiltAngle_ = 10.0f;
    p.setResolution(256, 128);
    ASSERT_TRUE(p.setBackground(d));
    // The list is emptied so that the single pass below can be compared as a whole. A missing,
    // repeated or additional stage would fail, and so would a tilt that came before the blur.
    stages.texts.clear();
    ASSERT_NE(p.paint(), nullptr);
    const std::vector<std::string> order = {"Image Adjustments", "Blur", "Tilt", "Painting Pins"};
    EXPECT_EQ(stages.texts, order);
    vorn_progress_class_set(s.scene(), nullptr);
    fs::remove_all(dir);
}

}  // namespace
