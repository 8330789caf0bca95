// Bake targets: sizing and layout, channels, tiles, samples, file names and a whole bake from a
// scene file through the real core and the real image libraries.

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bake_scenes.h"
#include "bake_target.h"
#include "baker.h"
#include "evaluators.h"
#include "small_disk.h"
#include "uv_mesh.h"
#include "vorn/image_save.h"
#include "vorn/material.h"
#include "vorn/memory.h"

namespace {

using namespace vorn::bake;
namespace fs = std::filesystem;

// A UV source that is only a bounding box.
struct BoxUv : UvSource {
    float lo[2], hi[2];
    float uv[4];
    BoxUv(float u0, float v0, float u1, float v1) : lo{u0, v0}, hi{u1, v1}, uv{u0, v0, u1, v1} {}
    vornGeometry* geometry() const override { return nullptr; }
    float mesh_area() const override { return 0.0f; }
    const uint32_t* triangles(uint32_t& count) const override {
        count = 0;
        return nullptr;
    }
    uint32_t uv_stride() const override { return 2; }
    uint32_t uv_count() const override { return 2; }
    const float* uv_data() const override { return uv; }
    void uv_bounds(float mn[2], float mx[2]) const override {
        mn[0] = lo[0], mn[1] = lo[1], mx[0] = hi[0], mx[1] = hi[1];
    }
};

using Scene = bake_test::BakeSession;

// A target of the floor over the unit UV square at a texel budget, in a started floor scene.
struct FloorTarget {
    Scene sc;
    BoxUv uv{0, 0, 1, 1};
    std::unique_ptr<BakeTarget> t;
    explicit FloorTarget(double megapixels) {
        if (!sc.s.loaded) return;
        sc.floor_scene();
        if (!sc.start()) return;
        t = std::make_unique<BakeTarget>(sc.floor(), nullptr, nullptr, sc.scene());
        t->set_uv_source(&uv);
        t->set_megapixels(megapixels);
    }
};

TEST(BakeTarget, SizesAndUvWindowFollowTheBudgetAndTheUvBox) {
    struct Case {
        double megapixels;
        float u0, v0, u1, v1, margin;
        bool ok;
        int width, height;
        float window[4];
    } cases[] = {
        {0.01, 0, 0, 1, 1, 0.0f, true, 100, 100, {1, 1, 0, 0}},
        {0.01, 0, 0, 4, 1, 0.0f, true, 200, 50, {4, 1, 0, 0}},
        {0.01, 0, 0, 2, 1, 0.0f, true, 142, 71, {2, 1, 0, 0}},
        {0.01, 0, 0, 1, 1, 1.5f, true, 100, 100, {1.03f, 1.03f, -0.015f, -0.015f}},
        {0.01, 0, 0, 0, 1, 0.0f, false, 0, 0, {1, 1, 0, 0}},
        // A budget beyond 256 megapixels is refused before anything is allocated.
        {1e4, 0, 0, 1, 1, 0.0f, false, 0, 0, {1, 1, 0, 0}},
    };
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    sc.floor_scene();
    ASSERT_TRUE(sc.start());
    const int id = sc.floor()->id;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u1 << " x " << c.v1 << " at " << c.megapixels);
        vorn_test::MessageCapture log;
        BakeTarget t(sc.floor(), nullptr, nullptr, sc.scene());
        BoxUv uv(c.u0, c.v0, c.u1, c.v1);
        t.set_uv_source(&uv);
        t.set_megapixels(c.megapixels);
        t.set_margin(c.margin);
        t.create_channel(1, "x");
        EXPECT_EQ(t.allocate(), c.ok);
        EXPECT_EQ(t.width(), c.width);
        EXPECT_EQ(t.height(), c.height);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(t.uv_window()[k], c.window[k], 1e-6) << k;
        char box[200], size[100];
        std::snprintf(box, sizeof box, "floor [%d]: UV bounding box: [%f, %f] x [%f, %f]\n", id, double(c.u0),
                      double(c.u1), double(c.v0), double(c.v1));
        std::snprintf(size, sizeof size, "floor [%d]: Baking to %d x %d\n", id, c.width, c.height);
        EXPECT_EQ(log.count(box), c.ok ? 1 : 0);
        EXPECT_EQ(log.count(size), c.ok ? 1 : 0);
        EXPECT_EQ(log.count("Failed allocating output buffer\n"), c.ok ? 0 : 1);
        EXPECT_EQ(t.buffer() != nullptr, c.ok);
    }
}

TEST(BakeTarget, ChannelsOfTheGeometryFlagsAndTheirQueries) {
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    sc.floor_scene();
    ASSERT_TRUE(sc.start());
    BakeTarget* t = sc.target(0x80);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->prepare(), 2);
    const char* names[] = {"obj_bary", "obj_dpdu", "obj_dpdv", "obj_triid", "diffuse"};
    ASSERT_EQ(t->channel_ids().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const TextureId id = t->channel_ids()[size_t(i)];
        EXPECT_STREQ(t->channel_name(id), names[i]);
        EXPECT_EQ(t->find_channel(names[i]), id);
        ChannelInfo info;
        ASSERT_TRUE(t->channel_info(id, info));
        EXPECT_EQ(info.components, 3);
        EXPECT_EQ(info.offset, 3 * i);
        EXPECT_EQ(info.floats_per_texel, 15);
        EXPECT_EQ(info.buffer, nullptr);  // before allocate
    }
    EXPECT_EQ(t->find_channel("no such channel").value, -1);
    ChannelInfo untouched;
    untouched.width = 77;
    EXPECT_FALSE(t->channel_info(TextureId{123456}, untouched));
    EXPECT_EQ(untouched.width, 77);
    EXPECT_EQ(t->channel_offset(TextureId{123456}), -1);
}

// Writes the thread's sample counter, which rises by one per evaluation.
struct CounterEvaluator : Evaluator {
    TextureId id;
    int32_t offset = -1;
    explicit CounterEvaluator(TextureId i) : id(i) {}
    void bind(ChannelRegistry& r) override { offset = bindOffset(r, id, 1); }
    void evaluate(vornRay& ray) override {
        const float v = float(vorn_bake_thread_data(ray)->sample_counter);
        writeTexel(ray, offset, &v, 1);
    }
};

TEST(BakeTarget, TilesCoverTheImageAndSamplesAreAveraged) {
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    sc.floor_scene();
    ASSERT_TRUE(sc.start(4));
    // 0.004096 megapixels on the unit box: 64 x 64, two tile columns; the estimate counts three.
    BakeTarget* t = sc.target(0, 4, 0.004096);
    ASSERT_EQ(t->prepare(), 2);
    const TextureId counter = t->create_channel(1, "counter");
    auto* e = new CounterEvaluator(counter);
    e->bind(*t);  // prepare bound the others
    t->add_evaluator(e);
    ASSERT_TRUE(t->allocate());
    EXPECT_EQ(t->width(), 64);
    EXPECT_EQ(t->height(), 64);
    EXPECT_EQ(t->work_estimate(), 3 * 3 + 1);
    EXPECT_FALSE(t->is_idle() && t->texel_sampler() == nullptr);
    ASSERT_TRUE(sc.baker()->bake());
    EXPECT_EQ(sc.baker()->queue()->posted(), 2u * 2u + 1u);
    EXPECT_TRUE(t->is_idle());
    EXPECT_EQ(t->texel_sampler(), nullptr);
    // Per texel the diffuse evaluator and the counter run four times: the counter's record is
    // the mean of n + 2, n + 4, n + 6, n + 8 with n a multiple of 8.
    ChannelInfo info;
    ASSERT_TRUE(t->channel_info(counter, info));
    ChannelInfo diffuse;
    ASSERT_TRUE(t->channel_info(t->find_channel("diffuse"), diffuse));
    int bad = 0;
    for (int64_t i = 0; i < info.width * info.height; ++i) {
        const float c = info.buffer[i * info.floats_per_texel + info.offset];
        if (std::fabs(std::fmod(c - 5.0f, 8.0f)) > 1e-3f && bad++ < 3) ADD_FAILURE() << c;
        if (std::fabs(diffuse.buffer[i * info.floats_per_texel + diffuse.offset] - 0.3f) > 1e-6f) ++bad;
    }
    EXPECT_EQ(bad, 0);
}

TEST(BakeTarget, SavedNamesStayInTheBaseFolder) {
    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    sc.floor_scene();
    ASSERT_TRUE(sc.start());
    const fs::path dir = fs::temp_directory_path() / ("bake_names_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    const std::string base = (dir / "sub" / "obj").string();
    BakeTarget t(sc.floor(), nullptr, nullptr, sc.scene());
    BoxUv uv(0, 0, 1, 1);
    t.set_uv_source(&uv);
    t.set_megapixels(0.0004);  // 20 x 20
    const TextureId unnamed = t.create_channel(1, nullptr);
    const TextureId sneaky = t.create_channel(3, "../../x/y");
    const TextureId longer = t.create_channel(1, std::string(4096, 'n').c_str());
    EXPECT_EQ(t.save_channel(unnamed, base.c_str(), "exr", nullptr), nullptr);  // no buffer yet
    ASSERT_TRUE(t.allocate());

    char* a = t.save_channel(unnamed, base.c_str(), "exr", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a), base + "_" + std::to_string(unnamed.value) + ".exr");
    EXPECT_TRUE(fs::exists(a));
    vorn_free(a);
    char* b = t.save_channel(sneaky, base.c_str(), "tif", nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(fs::path(b).parent_path(), dir / "sub");
    EXPECT_TRUE(fs::exists(b));
    vorn_free(b);

    vorn_test::MessageCapture log;
    EXPECT_EQ(t.save_channel(longer, base.c_str(), "exr", nullptr), nullptr);
    EXPECT_EQ(log.count("Filename too long\n"), 1);
    // A folder that does not exist: the write fails, null, and no partial file anywhere.
    const std::string missing = (dir / "none" / "obj").string();
    EXPECT_EQ(t.save_channel(unnamed, missing.c_str(), "exr", nullptr), nullptr);
    EXPECT_EQ(t.save_channel(unnamed, missing.c_str(), "tif", nullptr), nullptr);
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
    EXPECT_EQ(fs::exists(dir / "x"), false);
    fs::remove_all(dir);
}

// A channel saved onto a full disk: no name back, one report naming the file and the reason,
// the older file as it was and nothing beside it.
void expect_channel_save_fails(BakeTarget& t, TextureId id, const std::string& folder, const char* reason,
                               const std::function<void()>& fill, const std::function<void()>& unfill) {
    for (const char* ext : {"exr", "tif", "png"}) {
        SCOPED_TRACE(ext);
        const std::string base = folder + "/obj", file = base + "_colour." + ext;
        const std::string old = "an older channel that must survive\n";
        ASSERT_TRUE(small_disk::put(file, old));
        const std::vector<std::string> before = small_disk::entries(folder);
        vorn_test::MessageCapture log;
        fill();
        char* name = t.save_channel(id, base.c_str(), ext, nullptr);
        unfill();
        EXPECT_EQ(name, nullptr);
        vorn_free(name);
        EXPECT_TRUE(small_disk::bytes_of(file) == old);
        EXPECT_EQ(small_disk::entries(folder), before);
        int reports = 0;
        for (const auto& [level, text] : log.messages())
            reports += level == VORN_MSG_CRITICAL && text.find("'" + file + "'") != std::string::npos &&
                       text.find(reason) != std::string::npos;
        EXPECT_EQ(reports, 1);
        ::unlink(file.c_str());
    }
}

TEST(BakeTarget, ChannelsSavedOntoAFullDiskFailAndKeepTheOlderFiles) {
    FloorTarget floor(0.04);  // 200 x 200
    ASSERT_TRUE(floor.t);
    BakeTarget& t = *floor.t;
    const TextureId colour = t.create_channel(3, "colour");
    ASSERT_TRUE(t.allocate());
    ChannelInfo info;
    ASSERT_TRUE(t.channel_info(colour, info));
    // Noise, so that no format squeezes the channel below the free space.
    uint32_t v = 99;
    for (int64_t i = 0; i < info.width * info.height * info.floats_per_texel; ++i)
        info.buffer[i] = static_cast<float>((v = v * 1664525u + 1013904223u) >> 8) / 16777216.0f;

    small_disk::folder dir;
    for (const rlim_t free : {rlim_t{0}, rlim_t{20000}}) {
        std::unique_ptr<small_disk::file_size_limit> limit;
        expect_channel_save_fails(
            t, colour, dir.path(), "File too large",
            [&] { limit = std::make_unique<small_disk::file_size_limit>(free); }, [&] { limit.reset(); });
    }
    small_disk::tmpfs disk;
    if (!disk.mounted()) GTEST_SKIP() << "the part on a real tmpfs skipped: " << disk.reason();
    for (const uint64_t free : {uint64_t{0}, uint64_t{20480}})
        expect_channel_save_fails(
            t, colour, disk.path(), "No space left on device", [&] { ASSERT_TRUE(disk.leave_free(free)); },
            [&] { disk.empty_filler(); });
}

// One channel of an EXR file (Y, or R G B) at texel (x, y).
std::vector<float> exr_texel(const std::string& file, int x, int y, int& width, int& height) {
    Imf::InputFile in(file.c_str());
    const Imath::Box2i dw = in.header().dataWindow();
    width = dw.max.x - dw.min.x + 1;
    height = dw.max.y - dw.min.y + 1;
    std::vector<std::string> names;
    for (auto it = in.header().channels().begin(); it != in.header().channels().end(); ++it)
        names.push_back(it.name());
    std::vector<float> all(size_t(width) * height * names.size());
    Imf::FrameBuffer fb;
    const size_t n = names.size();
    static const char* order[] = {"R", "G", "B"};
    for (size_t c = 0; c < n; ++c) {
        size_t k = c;
        if (n == 3)
            for (size_t j = 0; j < 3; ++j)
                if (names[c] == order[j]) k = j;
        fb.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(all.data() + k), sizeof(float) * n,
                                       sizeof(float) * n * width));
    }
    in.setFrameBuffer(fb);
    in.readPixels(dw.min.y, dw.max.y);
    if (x < 0) return all;
    return std::vector<float>(all.begin() + (size_t(y) * width + x) * n,
                              all.begin() + (size_t(y) * width + x + 1) * n);
}

// In half files the surface derivatives keep their negative components (they are directions);
// a colour cannot be negative and is written as 0.
TEST(BakeTarget, HalfFilesKeepTheSignOfTheSurfaceDerivativesOnly) {
    FloorTarget floor(0.0004);  // 20 x 20
    ASSERT_TRUE(floor.t);
    BakeTarget& t = *floor.t;
    const TextureId dpdu = t.create_channel(3, "obj_dpdu"), colour = t.create_channel(3, "colour");
    ASSERT_TRUE(t.allocate());
    ChannelInfo info;
    ASSERT_TRUE(t.channel_info(dpdu, info));
    for (int64_t i = 0; i < info.width * info.height; ++i)
        for (int64_t c = 0; c < 6; ++c)
            info.buffer[i * info.floats_per_texel + c] = c % 3 == 0 ? -0.5f : 0.25f;
    const fs::path dir = fs::temp_directory_path() / ("bake_signs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string base = (dir / "obj").string();
    vornSave_options half;
    half.bits = 16;
    for (TextureId id : {dpdu, colour}) vorn_free(t.save_channel(id, base.c_str(), "exr", &half));
    int w = 0, h = 0;
    EXPECT_EQ(exr_texel(base + "_obj_dpdu.exr", 3, 4, w, h), (std::vector<float>{-0.5f, 0.25f, 0.25f}));
    EXPECT_EQ(exr_texel(base + "_colour.exr", 3, 4, w, h), (std::vector<float>{0.0f, 0.25f, 0.25f}));
    fs::remove_all(dir);
}

TEST(BakeEndToEnd, ASquareUnderAPointLightFromASceneFile) {
    const fs::path dir = fs::temp_directory_path() / ("bake_e2e_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "square.mzl").string();
    {
        vorn_test::Session writer{"vornbsdf.so"};
        ASSERT_TRUE(writer.loaded);
        writer.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, file.c_str(), false);
        vorn_test::grey(*writer.render->scene_api(), "grey", 0.3f);
        bake_test::square(*writer.render->scene_api(), "floor", "grey");
        bake_test::point_light(*writer.render->scene_api(), {0, 0, 2}, 10.0f);
        writer.render->scene_api()->end_scene();
    }
    ASSERT_TRUE(fs::exists(file));

    Scene sc;
    ASSERT_TRUE(sc.s.loaded);
    ASSERT_TRUE(sc.s.render->parse(file.c_str(), 0, false, nullptr)) << sc.s.render->last_error();
    ASSERT_TRUE(sc.start(4));
    BakeTarget* t = sc.target(0x10 | 0x40 | 0x80 | 0x1000);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->prepare(), 2);
    const char* names[] = {"irradiance_direct", "ambient_occlusion", "obj_bary", "obj_dpdu",
                           "obj_dpdv",          "obj_triid",         "mask",     "diffuse"};
    ASSERT_EQ(t->channel_ids().size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(t->channel_name(t->channel_ids()[size_t(i)]), names[i]);
    ASSERT_TRUE(t->allocate());
    EXPECT_EQ(t->width(), 100);
    EXPECT_EQ(t->height(), 100);
    EXPECT_TRUE(sc.baker()->bake());
    EXPECT_TRUE(t->is_idle());

    const std::string base = (dir / "square").string();
    t->save_all(base.c_str(), "exr", nullptr);
    t->save_all(base.c_str(), "tif", nullptr);
    int w = 0, h = 0;
    // E = I cos / d^2 at (0.49, 0.01): the module's direct value is E / pi.
    const double d2 = 0.49 * 0.49 + 0.01 * 0.01 + 4.0, E = 10.0 * (2.0 / std::sqrt(d2)) / d2;
    EXPECT_NEAR(E / M_PI, 0.729123, 1e-6);
    const auto direct = exr_texel(base + "_irradiance_direct.exr", 74, 49, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    ASSERT_EQ(direct.size(), 3u);
    for (float v : direct) EXPECT_NEAR(v, 0.729123, 0.729123 * 1e-5);
    for (const char* one : {"mask", "ambient_occlusion"}) {
        const auto all = exr_texel(base + "_" + one + ".exr", -1, -1, w, h);
        ASSERT_EQ(all.size(), 10000u) << one;
        int off = 0;
        for (float v : all) off += v == 1.0f ? 0 : 1;
        EXPECT_EQ(off, 0) << one;
    }
    const auto diffuse = exr_texel(base + "_diffuse.exr", -1, -1, w, h);
    ASSERT_EQ(diffuse.size(), 30000u);
    int grey = 0;
    for (float v : diffuse) grey += std::fabs(v - 0.3f) < 1e-6f ? 1 : 0;
    EXPECT_EQ(grey, 30000);
    // Triangle 0 (0 1 2) covers the lower right half of UV space: texel (90, 90) is in it.
    const auto tri = exr_texel(base + "_obj_triid.exr", 90, 90, w, h);
    float colour[3];
    triangleColor(0, colour);
    ASSERT_EQ(tri.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tri[size_t(k)], colour[k]);
    EXPECT_EQ(tri[0], std::ldexp(1.0f, -33));

    // The TIFF files read back equal through OpenImageIO.
    for (const char* n : names) {
        const std::string exr = base + "_" + n + ".exr", tif = base + "_" + n + ".tif";
        const auto a = exr_texel(exr, -1, -1, w, h);
        auto in = OIIO::ImageInput::open(tif);
        ASSERT_TRUE(in) << tif;
        const OIIO::ImageSpec& spec = in->spec();
        ASSERT_EQ(spec.width, 100);
        std::vector<float> b(size_t(spec.width) * spec.height * spec.nchannels);
        ASSERT_TRUE(in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, b.data()));
        in->close();
        EXPECT_EQ(a, b) << n;
    }
    fs::remove_all(dir);
}

}  // namespace
