// Layered output of the image-format writer: the session's render options ask for one file per
// output layer, joined at exit as the parts of one EXR.

#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image_driver.h"
#include "image_files.h"
#include "output_session.h"
#include "rt_sessions.h"
#include "small_disk.h"
#include "solmere_test_paths.h"

namespace {

using namespace output_test;
using namespace image_files;
using vorn::out::imageDriver;

// TMPDIR set to a folder of the test's own until restore() (other tests come and go in the shared
// one), and set back as it was.
struct OwnTmpdir {
    explicit OwnTmpdir(std::filesystem::path folder) : path(std::move(folder)) {
        std::filesystem::create_directories(path);
        const char* old = std::getenv("TMPDIR");
        had = old != nullptr;
        if (had) saved = old;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~OwnTmpdir() { restore(); }
    void restore() {
        if (restored) return;
        restored = true;
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::filesystem::path path;
    std::string saved;
    bool had = false, restored = false;
};

// A started session whose render options ask for layered output.
struct LayeredSession {
    rt_test::Owned o;
    vornScene* scene = nullptr;
    explicit LayeredSession(int output_type = 9) {
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        vornRender* render = o.start_with_bsdf();
        vorn_set_program_folder(nullptr);
        if (!render) return;
        scene = render->scene();
        vornRT_render_options r;
        o.session->render_options_get(r);
        r.render_layer_output_type = output_type;
        o.session->render_options_set(r);
        scene->options.block_size = 4;
        vorn_output_layers_clear(scene);
    }
};

// Entries of the folder whose names start with the prefix (all for an empty prefix). Other
// tests come and go in the shared temporary folder, so that one is counted by the driver's own
// prefix only.
size_t filesIn(const std::filesystem::path& folder, const std::string& prefix = "") {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        n += (e.is_regular_file() || e.is_directory()) && e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
}

void writeBlocks(imageDriver& d, int w, int h, int stride, float alpha_at_odd) {
    Block b(0, 0, w, h, stride);
    for (int i = 0; i < w * h; ++i) {
        float* p = b.pixel(i);
        p[0] = 0.2f, p[1] = 0.4f, p[2] = 0.6f;
        p[3] = i % 2 ? alpha_at_odd : 0.5f;
        for (int k = 4; k < stride; ++k) p[k] = 3.0f;
    }
    d.output_block(b.get());
}

// An 8 x 8 rendering written through a driver of `type` into `file`, joined from `layers` layers;
// the pixels as writeBlocks sets them.
void writeLayered(LayeredSession& s, const std::string& file, OIIO::TypeDesc type, float alpha_at_odd,
                  std::size_t layers) {
    imageDriver d(type, false);
    ASSERT_TRUE(d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4));
    ASSERT_TRUE(d.layered());
    ASSERT_EQ(d.records().size(), layers);
    writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, alpha_at_odd);
    d.save_image();
    d.exit(s.scene);
}

TEST(ImageLayers, BeautyAndDepthJoinWithoutNormalsAndLeaveNoTemporaryFile) {
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("beauty", 0, 4, 10));
    vorn_output_layers_add(s.scene, layer("depth", 4, 1, 3));
    vorn_output_layers_add(s.scene, layer("normals", 4, 3, 4));
    const std::string file = dir.file("layers.exr");
    // A temporary folder of this test's own: other tests come and go in the shared one.
    const std::filesystem::path temporary = dir.path / "tmp";
    OwnTmpdir tmpdir(temporary);
    const size_t temp_before = filesIn(std::filesystem::temp_directory_path(), "vornoutput-");
    {
        imageDriver d(OIIO::TypeDesc::HALF, false);
        d.alpha = 2;
        ASSERT_TRUE(d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4));
        EXPECT_TRUE(d.layered());
        ASSERT_EQ(d.records().size(), 2u);
        writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, 0.05f);
        d.save_image();
        d.exit(s.scene);
    }
    EXPECT_EQ(filesIn(std::filesystem::temp_directory_path(), "vornoutput-"), temp_before);
    EXPECT_EQ(temp_before, 0u);
    tmpdir.restore();
    std::filesystem::remove_all(temporary);
    EXPECT_EQ(filesIn(dir.path), 1u);
    const Exr exr = readExr(file);
    ASSERT_TRUE(exr.ok) << exr.error;
    ASSERT_EQ(exr.parts.size(), 2u);
    EXPECT_EQ(exr.parts[0].name, "beauty");
    EXPECT_EQ(exr.parts[1].name, "depth");
    // The render layer in mode 2: alpha exactly 0 or 1, colour divided by alpha (or 0).
    const std::vector<float> a = exr.parts[0].values("A"), r = exr.parts[0].values("R");
    ASSERT_EQ(a.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(a[i], i % 2 ? 0.0f : 1.0f) << i;
        EXPECT_EQ(r[i],
                  i % 2 ? 0.0f : float(Imath::half(float(Imath::half(0.2f)) / float(Imath::half(0.5f)))))
            << i;
    }
    const std::vector<float> z = exr.parts[1].values(exr.parts[1].channels.at(0));
    ASSERT_EQ(z.size(), 64u);
    EXPECT_EQ(z[0], 3.0f);
}

TEST(ImageLayers, AMainColourLayerInModeTwoIsWrittenUnchanged) {
    LayeredSession s(5);
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("main", 0, 4, 2));
    const std::string file = dir.file("main.exr");
    imageDriver d(OIIO::TypeDesc::HALF, false);
    d.alpha = 2;
    ASSERT_TRUE(d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4));
    EXPECT_FALSE(d.layered());
    writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, 0.05f);
    d.exit(s.scene);
    const Exr exr = readExr(file);
    ASSERT_TRUE(exr.ok) << exr.error;
    const std::vector<float> a = exr.parts.at(0).values("A"), r = exr.parts.at(0).values("R");
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(a[1], float(Imath::half(0.05f)));
    EXPECT_EQ(r[1], float(Imath::half(0.2f)));
}

// The layers are joined as they were written: reading a layer's file back must not multiply its
// colour by alpha (TIFF files say their alpha is unassociated).
TEST(ImageLayers, JoiningKeepsTheColourOfTranslucentPixels) {
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    s.scene->options.gamma = 1.0f;
    s.scene->options.exposure = 1.0f;
    vorn_output_layers_add(s.scene, layer("beauty", 0, 4, 10));
    const std::string file = dir.file("layers.tif");
    imageDriver d(OIIO::TypeDesc::UINT8, false);
    ASSERT_TRUE(d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4));
    ASSERT_TRUE(d.layered());
    writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, 0.5f);
    d.save_image();
    d.exit(s.scene);
    const Tiff t = readTiff(file);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.samples, 4);
    // 0.2 at alpha 0.5, written as 0.2 x 255.99, not as half of it.
    EXPECT_NEAR(t.first, 51.0f, 1.0f);
}

// Every layer of a layered TIFF is a directory of its own, in layer order, with its pixels and
// its name.
TEST(ImageLayers, ALayeredTiffKeepsEveryLayer) {
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    s.scene->options.gamma = 1.0f;
    s.scene->options.exposure = 1.0f;
    vorn_output_layers_add(s.scene, layer("beauty", 0, 4, 10));
    vorn_output_layers_add(s.scene, layer("depth", 4, 1, 3));
    const std::string file = dir.file("layers.tif");
    MessageCapture log;
    writeLayered(s, file, OIIO::TypeDesc::FLOAT, 1.0f, 2);
    EXPECT_EQ(log.count_containing("Failed"), 0);
    EXPECT_EQ(filesIn(dir.path), 1u);
    const Tiff beauty = readTiff(file, 0), depth = readTiff(file, 1);
    ASSERT_TRUE(beauty.ok);
    EXPECT_EQ(beauty.directories, 2);
    EXPECT_EQ(beauty.samples, 4);
    EXPECT_FLOAT_EQ(beauty.first, 0.2f);
    ASSERT_TRUE(depth.ok) << "the file has no second layer";
    EXPECT_EQ(depth.width, 8);
    EXPECT_EQ(depth.samples, 1);
    EXPECT_EQ(depth.first, 3.0f);
    EXPECT_EQ(beauty.description, "beauty");
    EXPECT_EQ(depth.description, "depth");
}

// OpenEXR wants a name of its own for every part: render layers named alike (names are cut to 23
// characters) are told apart by a number, and the file is written.
TEST(ImageLayers, LayersOfOneNameAreNumberedInALayeredExr) {
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("North wing", 0, 4, 10));
    vorn_output_layers_add(s.scene, layer("North wing", 4, 1, 3));
    vorn_output_layers_add(s.scene, layer("North wing", 0, 4, 10));
    const std::string file = dir.file("alike.exr");
    MessageCapture log;
    writeLayered(s, file, OIIO::TypeDesc::HALF, 1.0f, 3);
    EXPECT_EQ(log.count_containing("Failed"), 0);
    const Exr exr = readExr(file);
    ASSERT_TRUE(exr.ok) << exr.error;
    ASSERT_EQ(exr.parts.size(), 3u);
    EXPECT_EQ(exr.parts[0].name, "North wing");
    EXPECT_EQ(exr.parts[1].name, "North wing #2");
    EXPECT_EQ(exr.parts[2].name, "North wing #3");
    EXPECT_EQ(exr.parts[1].values(exr.parts[1].channels.at(0)).at(0), 3.0f);
    EXPECT_EQ(exr.parts[2].values("R").at(0), float(Imath::half(0.2f)));
}

TEST(ImageLayers, ALayerWhoseFileCannotBeOpenedIsLeftOut) {
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    MessageCapture log;
    vorn_output_layers_add(s.scene, layer("beauty", 0, 4, 10));
    // No channels: OpenEXR refuses to open the layer's file.
    vorn_output_layers_add(s.scene, layer("empty", 4, 0, 5));
    vorn_output_layers_add(s.scene, layer("depth", 4, 1, 3));
    const std::string file = dir.file("some.exr");
    imageDriver d(OIIO::TypeDesc::HALF, false);
    ASSERT_TRUE(d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4));
    EXPECT_EQ(log.count_containing("Failed to open '"), 1);
    writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, 1.0f);
    d.exit(s.scene);
    const Exr exr = readExr(file);
    ASSERT_TRUE(exr.ok) << exr.error;
    ASSERT_EQ(exr.parts.size(), 2u);
    EXPECT_EQ(exr.parts[0].name, "beauty");
    EXPECT_EQ(exr.parts[1].name, "depth");
}

// Layer names come from scene data: they never become file names.
TEST(ImageLayers, ALayerNameWithAPathStaysInsideThePrivateFolder) {
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    TempFolder dir;
    vorn_output_layers_add(s.scene, layer("../../escape", 0, 4, 10));
    const std::string file = dir.file("named.exr");
    imageDriver d(OIIO::TypeDesc::HALF, false);
    ASSERT_TRUE(d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4));
    ASSERT_EQ(d.records().size(), 1u);
    EXPECT_EQ(d.records()[0].path.find("escape"), std::string::npos);
    writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, 1.0f);
    d.exit(s.scene);
    const Exr exr = readExr(file);
    ASSERT_TRUE(exr.ok) << exr.error;
    EXPECT_EQ(exr.parts.at(0).name, "../../escape");
}

// A layered EXR or TIFF onto a full disk: one report naming the file, the older file as it was. With
// the target's disk full the layers are written and kept (named in a report); with every file
// of the process limited some layers fail, and the join is not tried.
void expect_layered_output_fails(const std::string& folder, const char* name,
                                 const std::function<void()>& fill, const std::function<void()>& unfill,
                                 bool all_layers_written) {
    SCOPED_TRACE(name);
    LayeredSession s;
    ASSERT_NE(s.scene, nullptr);
    s.scene->options.block_size = 16;
    TempFolder own;
    const std::filesystem::path temporary = own.path / "tmp";
    OwnTmpdir tmpdir(temporary);
    vorn_output_layers_add(s.scene, layer("beauty", 0, 4, 10));
    vorn_output_layers_add(s.scene, layer("depth", 4, 1, 3));
    const std::string file = folder + "/" + name;
    const std::string old = "an older file that must survive\n";
    ASSERT_TRUE(small_disk::put(file, old));
    const std::vector<std::string> before = small_disk::entries(folder);
    MessageCapture log;
    constexpr int kSide = 128;
    const int stride = s.scene->options.floats_per_pixel;
    Block noise(0, 0, kSide, kSide, stride);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int i = 0; i < kSide * kSide; ++i)
        for (int k = 0; k < stride; ++k) noise.pixel(i)[k] = value(random);
    fill();
    {
        imageDriver d(OIIO::TypeDesc::HALF, false);
        if (d.init(s.scene, kSide, kSide, 1.0f, file.c_str(), 0, 4)) {
            d.output_block(noise.get());
            d.save_image();
            d.exit(s.scene);
        }
    }
    unfill();
    tmpdir.restore();
    EXPECT_TRUE(small_disk::bytes_of(file) == old);
    EXPECT_EQ(small_disk::entries(folder), before);
    // A writer that opens the file by name finds the disk full when it opens it.
    EXPECT_EQ(log.count_containing("Failed writing '" + file + "'") +
                  log.count_containing("Failed to open '" + file + "' for writing"),
              1);
    if (all_layers_written) {
        EXPECT_EQ(log.count_containing("Layers of '" + file + "' were not joined; they are kept in "), 1);
    }
}

TEST(ImageLayers, AFullTargetDiskKeepsTheOlderFileAndTheLayers) {
    small_disk::tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    for (const char* name : {"layers.exr", "layers.tif"})
        for (const uint64_t free : {uint64_t{0}, uint64_t{64 * 1024}}) {
            SCOPED_TRACE(free);
            expect_layered_output_fails(
                disk.path(), name, [&] { ASSERT_TRUE(disk.leave_free(free)); }, [&] { disk.empty_filler(); },
                true);
        }
}

TEST(ImageLayers, LayersThatFailToBeWrittenAreNotJoined) {
    small_disk::folder dir;
    for (const char* name : {"layers.exr", "layers.tif"})
        for (const rlim_t limit : {rlim_t{0}, rlim_t{40 * 1024}}) {
            SCOPED_TRACE(limit);
            std::unique_ptr<small_disk::file_size_limit> guard;
            expect_layered_output_fails(
                dir.path(), name, [&] { guard = std::make_unique<small_disk::file_size_limit>(limit); },
                [&] { guard.reset(); }, false);
        }
}

}  // namespace

// A layered EXR or TIFF into a path through a plain file where its folder should be: one report
// naming the file and the reason (with a note of where the layers are kept), and the plain file as
// it was.
TEST(ImageLayers, ALayeredOutputIntoAnUnwritablePathFailsNamingTheFile) {
    TempFolder dir;
    const std::string blocker = dir.file("blocker");
    ASSERT_TRUE(small_disk::put(blocker, "a file, not a folder"));
    const std::filesystem::path temporary = dir.path / "tmp";
    OwnTmpdir tmpdir(temporary);
    for (const char* name : {"layers.exr", "layers.tif"}) {
        SCOPED_TRACE(name);
        LayeredSession s;
        ASSERT_NE(s.scene, nullptr);
        vorn_output_layers_add(s.scene, layer("beauty", 0, 4, 10));
        vorn_output_layers_add(s.scene, layer("depth", 4, 1, 3));
        const std::string file = blocker + "/" + name;
        MessageCapture log;
        {
            imageDriver d(OIIO::TypeDesc::HALF, false);
            if (d.init(s.scene, 8, 8, 1.0f, file.c_str(), 0, 4)) {
                writeBlocks(d, 8, 8, s.scene->options.floats_per_pixel, 1.0f);
                d.save_image();
                d.exit(s.scene);
            }
        }
        std::vector<std::string> reports;
        for (const auto& [level, text] : log.messages())
            if (level == VORN_MSG_CRITICAL && text.find("'" + file + "'") != std::string::npos &&
                text.rfind("Layers of '", 0) != 0)
                reports.push_back(text);
        ASSERT_EQ(reports.size(), 1u) << testing::PrintToString(log.messages());
        EXPECT_NE(reports[0].find("Not a directory"), std::string::npos) << reports[0];
        EXPECT_EQ(log.count_containing("Layers of '" + file + "' were not joined; they are kept in "), 1);
        EXPECT_TRUE(small_disk::bytes_of(blocker) == "a file, not a folder");
    }
    tmpdir.restore();
    std::filesystem::remove_all(temporary);
    EXPECT_EQ(filesIn(dir.path), 1u);
}
