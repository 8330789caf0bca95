// The output drivers on a full disk, during a rendering: each failed output is reported with its
// file and the reason, the rendering goes on to its end (the EXR driver hands OpenEXR no tile
// after the first failed one), and the older file of each name stays byte for byte with nothing
// beside it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image_driver.h"
#include "output_session.h"
#include "rt_sessions.h"
#include "small_disk.h"
#include "solmere_test_paths.h"

namespace {

using namespace output_test;

constexpr int32_t kSide = 192;

struct OutputCase {
    const char* file;
    const char* driver;
    const char* elements;
    int32_t width = kSide, height = kSide;
};

// Pictures written at the host's save, and files written as the blocks arrive (float TIFF, EXR,
// RGBE, the float stream, a PSD document too wide to be kept whole) and finished at the save of
// the finished rendering.
const OutputCase kOutputs[] = {
    {"picture.png", "png", "rgb"},         {"picture.jpg", "jpg", "rgb"},  {"float.tif", "tif", "rgb"},
    {"bytes.tif", "tif8", "rgb"},          {"picture.exr", "exr", "rgba"}, {"picture.pic", "pic", "rgb"},
    {"picture.float", "float", "rgba"},    {"bytes.psd", "psd8", "rgba"},  {"float.psd", "psd", "rgba"},
    {"wide.psd", "psd8", "rgba", 4001, 8},  // wider than 4000 pixels: streamed as the blocks arrive
};

// Writes the scene file of a noisy rendering (one sample per pixel under a sky) of the output.
void write_scene(const std::string& scene_file, const std::string& output, const OutputCase& c) {
    CoreSession writer({"vornbsdf.so"});
    ASSERT_TRUE(writer.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, scene_file.c_str(), false));
    vornScene_api& api = writer.api();
    vorn_test::grey_plane(api);
    vorn_test::sky_and_camera_above(api);
    api.image_begin();
    const int32_t samples = 1, block = 16;
    api.parameter("width", VORN_TYPE_INT, &c.width);
    api.parameter("height", VORN_TYPE_INT, &c.height);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.parameter("block size", VORN_TYPE_INT, &block);
    api.output_begin(output.c_str(), c.driver, c.elements);
    api.output_end();
    api.image_end();
    api.end_scene();
}

// Renders the scene file; whether the host's save of the images reported success.
bool render(const std::string& scene_file) {
    CoreSession s({"vornbsdf.so"});
    EXPECT_TRUE(s.render->parse(scene_file.c_str(), 0, false, nullptr));
    // A driver that cannot open its file at the start (a streamed PSD document on a full disk)
    // fails the set-up; the save answers for it all the same.
    if (s.render->setup(VORN_SETUP_ALL)) {
        EXPECT_TRUE(s.render->render());
    }
    // The host saves the images and says so, as the real-time interface does after a rendering
    // (which it has marked done first).
    vorn_rendering_done(s.scene(), 1);
    const bool saved = vorn_output_save_images(s.scene());
    vorn_saved_images(s.scene(), 1);
    s.render->exit(VORN_EXIT_ALL);
    return saved;
}

const std::string kOld = std::string(2000, 'o') + "an older file that must survive\n";

// Renders the output onto a disk that `fill` makes full; `reason` is the system's text.
void expect_failed_output(const OutputCase& c, const std::string& scenes, const std::string& folder,
                          uint64_t free, const char* reason, const std::function<void()>& fill,
                          const std::function<void()>& unfill) {
    SCOPED_TRACE(std::string(c.driver) + " with " + std::to_string(free) + " bytes free");
    const std::string file = folder + "/" + c.file, scene = scenes + "/" + c.file + ".mzl";
    write_scene(scene, file, c);
    ASSERT_TRUE(small_disk::put(file, kOld));
    const std::vector<std::string> before = small_disk::entries(folder);
    MessageCapture log;
    fill();
    const bool saved = render(scene);
    unfill();
    // The save reports the failure of every output (once it answered true for those written as
    // the blocks arrived).
    EXPECT_FALSE(saved) << "the save reported success";
    EXPECT_TRUE(small_disk::bytes_of(file) == kOld) << "the older file was harmed";
    EXPECT_EQ(small_disk::entries(folder), before) << "something was left beside the file";
    // One report, naming the file and the reason (the writer's open fails when not even the
    // file's header fits).
    std::vector<std::string> reports;
    for (const auto& [level, text] : log.messages())
        if (level == VORN_MSG_CRITICAL && text.find("'" + file + "'") != std::string::npos)
            reports.push_back(text);
    ASSERT_EQ(reports.size(), 1u) << testing::PrintToString(reports);
    EXPECT_TRUE(reports[0].rfind("Failed writing '" + file + "'", 0) == 0 ||
                reports[0].rfind("Failed to open '" + file + "' for writing", 0) == 0)
        << reports[0];
    EXPECT_NE(reports[0].find(reason), std::string::npos) << reports[0];
    ::unlink(file.c_str());
}

// The size of each output's file on a roomy disk.
std::vector<uint64_t> roomy_sizes(const std::string& scenes, const std::string& folder) {
    std::vector<uint64_t> sizes;
    for (const OutputCase& c : kOutputs) {
        const std::string file = folder + "/" + c.file, scene = scenes + "/" + c.file + ".mzl";
        write_scene(scene, file, c);
        EXPECT_TRUE(render(scene)) << c.file;
        sizes.push_back(small_disk::bytes_of(file).size());
        EXPECT_GT(sizes.back(), 16u * 1024) << c.file << ": the picture should not fit a small disk";
        ::unlink(file.c_str());
    }
    return sizes;
}

TEST(OutputFullDisk, AFullTmpfsFailsEachOutputAndKeepsTheOlderFile) {
    small_disk::tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    small_disk::folder scenes;
    const std::vector<uint64_t> sizes = roomy_sizes(scenes.path(), disk.path());
    for (size_t i = 0; i < std::size(kOutputs); ++i)
        for (const uint64_t free : {uint64_t{0}, sizes[i] / 2 / 4096 * 4096})
            expect_failed_output(
                kOutputs[i], scenes.path(), disk.path(), free, "No space left on device",
                [&] { ASSERT_TRUE(disk.leave_free(free)); }, [&] { disk.empty_filler(); });
}

TEST(OutputFullDisk, AFileSizeLimitFailsEachOutputAndKeepsTheOlderFile) {
    small_disk::folder scenes, dir;
    const std::vector<uint64_t> sizes = roomy_sizes(scenes.path(), dir.path());
    for (size_t i = 0; i < std::size(kOutputs); ++i)
        for (const uint64_t free : {uint64_t{0}, sizes[i] / 2, sizes[i] - 1}) {
            std::unique_ptr<small_disk::file_size_limit> limit;
            expect_failed_output(
                kOutputs[i], scenes.path(), dir.path(), free, "File too large",
                [&] {
                    limit = std::make_unique<small_disk::file_size_limit>(free);
                    ASSERT_TRUE(limit->active());
                },
                [&] { limit.reset(); });
        }
}

}  // namespace

namespace {

// Each output into a file that cannot be written: a path through a plain file where its folder
// should be, and /dev/full (a device written in place, whose every write finds the disk full).
// The save fails with one report naming the file and the reason; nothing is left in the folder.
// The outputs above and the 16-bit PSD document.
std::vector<OutputCase> every_output() {
    std::vector<OutputCase> all(std::begin(kOutputs), std::end(kOutputs));
    all.push_back({"words.psd", "psd16", "rgba"});
    return all;
}

TEST(OutputUnwritable, EachOutputFailsNamingTheFileAndTheReason) {
    small_disk::folder scenes, dir;
    const std::string blocker = dir.path() + "/blocker";
    ASSERT_TRUE(small_disk::put(blocker, kOld));
    struct Target {
        std::string folder;  // empty: the file is /dev/full itself
        const char* reason;
    };
    const Target targets[] = {{blocker, "Not a directory"}, {"", "No space left on device"}};
    for (const OutputCase& c : every_output())
        for (const Target& t : targets) {
            const std::string file = t.folder.empty() ? std::string("/dev/full") : t.folder + "/" + c.file;
            SCOPED_TRACE(std::string(c.driver) + " into " + file);
            const std::string scene = scenes.path() + "/" + c.file + ".mzl";
            write_scene(scene, file, c);
            MessageCapture log;
            EXPECT_FALSE(render(scene)) << "the save reported success";
            std::vector<std::string> reports;
            for (const auto& [level, text] : log.messages())
                if (level == VORN_MSG_CRITICAL && text.find("'" + file + "'") != std::string::npos)
                    reports.push_back(text);
            ASSERT_EQ(reports.size(), 1u) << testing::PrintToString(log.messages());
            // The image library's writers are chosen by the name's extension, which a device has
            // not; the PSD, RGBE and float writers are the driver's own.
            const std::string driver = c.driver;
            const bool by_extension =
                t.folder.empty() && driver != "pic" && driver != "float" && driver.rfind("psd", 0) != 0;
            EXPECT_NE(reports[0].find(by_extension ? "no image format is known by the file name's extension"
                                                   : t.reason),
                      std::string::npos)
                << reports[0];
            EXPECT_TRUE(small_disk::bytes_of(blocker) == kOld);
            EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"blocker"});
        }
}

}  // namespace

namespace {

// Each output into a folder that cannot be written whoever runs the test (a file system mounted
// read-only over the older file): the save fails naming the file and the reason, and the older
// file stays byte for byte with nothing beside it.
TEST(OutputUnwritable, AReadOnlyFolderFailsEachOutputAndKeepsTheOlderFile) {
    small_disk::tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    small_disk::folder scenes;
    const auto remount = [&](unsigned long read_only) {
        return mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | read_only,
                     nullptr) == 0;
    };
    for (const OutputCase& c : every_output())
        expect_failed_output(
            c, scenes.path(), disk.path(), 0, "read-only", [&] { ASSERT_TRUE(remount(MS_RDONLY)); },
            [&] { ASSERT_TRUE(remount(0)); });
}

}  // namespace
