// The core's image saves on a full disk, the temporaries they leave and the modes of the files.

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "small_disk.h"
#include "vorn/atomic_file.h"
#include "vorn/atomic_image_file.h"
#include "vorn/image_save.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;

constexpr int kSide = 512;

// Noise, so that no format squeezes the picture below the free space.
const std::vector<float>& noise() {
    static const std::vector<float> pixels = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        std::vector<float> p(static_cast<size_t>(kSide) * kSide * 3);
        for (float& v : p) v = value(random);
        return p;
    }();
    return pixels;
}

struct SaveCase {
    const char* name;  // file name in the folder
    std::function<bool(const std::string&)> save;
};

bool save_records(const std::string& file, const char* extension, int bits) {
    vornSave_options o;
    o.bits = bits;
    return vorn_save_image(nullptr, file.c_str(), extension, noise().data(), kSide, kSide, 0, 3, 3, &o);
}

bool save_spec(const std::string& file, OIIO::TypeDesc format, int tile) {
    OIIO::ImageSpec spec(kSide, kSide, 3, format);
    spec.tile_width = spec.tile_height = tile;
    return vorn::out::vorn_save_image(file.c_str(), spec, OIIO::TypeDesc::FLOAT, noise().data());
}

// The core's saves of float records (the baked channels) and of whole images (the drivers' way).
std::vector<SaveCase> save_cases() {
    return {
        {"records.png", [](const std::string& f) { return save_records(f, "png", 8); }},
        {"records.jpg", [](const std::string& f) { return save_records(f, "jpg", 8); }},
        {"records.tif", [](const std::string& f) { return save_records(f, "tif", 32); }},
        {"records.exr", [](const std::string& f) { return save_records(f, "exr", 32); }},
        {"image.png", [](const std::string& f) { return save_spec(f, OIIO::TypeDesc::UINT8, 0); }},
        {"tiled.exr", [](const std::string& f) { return save_spec(f, OIIO::TypeDesc::HALF, 64); }},
        {"tiled.tif", [](const std::string& f) { return save_spec(f, OIIO::TypeDesc::FLOAT, 64); }},
    };
}

const std::string kOld = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "an older file that must survive\n";
    return s;
}();

// One save onto a disk that takes `free` more bytes; `reason` is the system's text of the failure.
void expect_failed_save(const SaveCase& c, const std::string& folder, uint64_t free, const char* reason,
                        const std::function<void()>& fill, const std::function<void()>& unfill) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(free) + " bytes free");
    const std::string file = folder + "/" + c.name;
    ASSERT_TRUE(small_disk::put(file, kOld));
    const std::vector<std::string> before = small_disk::entries(folder);
    MessageCapture log;
    fill();
    const bool saved = c.save(file);
    unfill();
    EXPECT_FALSE(saved) << "a save onto a full disk reported success";
    EXPECT_TRUE(small_disk::bytes_of(file) == kOld) << "the older file was harmed";
    std::vector<std::string> after = small_disk::entries(folder);
    EXPECT_EQ(after, before) << "something was left beside the file";
    int named = 0, with_reason = 0;
    for (const auto& [level, text] : log.messages()) {
        if (level != VORN_MSG_CRITICAL || text.find(file) == std::string::npos) continue;
        ++named;
        with_reason += text.find(reason) != std::string::npos;
    }
    EXPECT_GE(named, 1) << "no message names the file";
    EXPECT_GE(with_reason, 1) << "no message gives the reason " << reason;
    ::unlink(file.c_str());
}

const uint64_t kFree[] = {0, 4096, 100 * 1024, 300 * 1024};

TEST(ImageCommit, AFullTmpfsFailsTheSaveAndKeepsTheOlderFile) {
    small_disk::tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    for (const SaveCase& c : save_cases())
        for (uint64_t free : kFree)
            expect_failed_save(
                c, disk.path(), free, "No space left on device", [&] { ASSERT_TRUE(disk.leave_free(free)); },
                [&] { disk.empty_filler(); });
}

TEST(ImageCommit, AFileSizeLimitFailsTheSaveAndKeepsTheOlderFile) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    for (const SaveCase& c : save_cases())
        for (uint64_t free : kFree) {
            std::unique_ptr<small_disk::file_size_limit> limit;
            expect_failed_save(
                c, dir.path(), free, "File too large",
                [&] {
                    limit = std::make_unique<small_disk::file_size_limit>(free);
                    ASSERT_TRUE(limit->active());
                },
                [&] { limit.reset(); });
        }
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(ImageCommit, SavedFilesTakeTheModeTheUmaskGivesAndLeaveNothingBeside) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{002}}) {
        const mode_t old_mask = ::umask(mask);
        for (const SaveCase& c : save_cases()) {
            SCOPED_TRACE(c.name);
            const std::string file = dir.file(c.name);
            EXPECT_TRUE(c.save(file));
            EXPECT_EQ(mode_of(file), 0666 & ~mask);
            EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{c.name});
            std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(file);
            ASSERT_TRUE(in);
            EXPECT_EQ(in->spec().width, kSide);
            ::unlink(file.c_str());
        }
        ::umask(old_mask);
    }
}

// A writer killed while it writes: its temporary stays until the next good save of its target,
// which leaves alone the temporaries of live writers and of other targets.
TEST(ImageCommit, TheNextGoodSaveRemovesTheTemporaryOfAKilledWriter) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    const std::string target = dir.file("frame.png");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        vorn::out::atomicFile f;
        const bool made = f.create(target) && f.write_at(0, "partial", 7);
        const char byte = made ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    const std::vector<std::string> left = small_disk::entries(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("frame.png.partial-", 0), 0u) << left[0];
    EXPECT_EQ(left[0].size(), std::string("frame.png.partial-").size() + 6);

    vorn::out::atomicFile live;
    ASSERT_TRUE(live.create(target));
    ASSERT_TRUE(small_disk::put(dir.file("other.png.partial-AbC123"), "another target's"));
    ASSERT_TRUE(small_disk::put(dir.file("frame.png.partial-toolong"), "not a temporary's name"));

    // A failed save removes nothing but its own temporary.
    {
        small_disk::file_size_limit limit(0);
        EXPECT_FALSE(save_spec(target, OIIO::TypeDesc::UINT8, 0));
    }
    EXPECT_EQ(small_disk::entries(dir.path()).size(), 4u);

    ASSERT_TRUE(save_spec(target, OIIO::TypeDesc::UINT8, 0));
    std::vector<std::string> expected = {"frame.png", live.temporary().substr(dir.path().size() + 1),
                                         "frame.png.partial-toolong", "other.png.partial-AbC123"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(small_disk::entries(dir.path()), expected);
    live.discard();
}

// OpenImageIO's SGI writer writes by name and seeks past its failed writes: the holes would read
// back as black.
TEST(ImageCommit, AWriterThatCannotReportFailedWritesIsRefused) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    const std::string file = dir.file("picture.sgi");
    ASSERT_TRUE(small_disk::put(file, kOld));
    MessageCapture log;
    EXPECT_FALSE(save_spec(file, OIIO::TypeDesc::UINT8, 0));
    EXPECT_EQ(log.count_containing("Failed to open '" + file + "' for writing: the sgi writer cannot report"),
              1);
    EXPECT_TRUE(small_disk::bytes_of(file) == kOld);
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"picture.sgi"});
}

TEST(ImageCommit, EveryWriteAfterTheFirstFailureIsRefused) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    const std::string target = dir.file("f.bin");
    MessageCapture log;
    vorn::out::atomicFile f;
    ASSERT_TRUE(f.create(target));
    EXPECT_TRUE(f.append("abc", 3));
    {
        small_disk::file_size_limit limit(2);
        EXPECT_FALSE(f.write_at(0, "xyz", 3));
    }
    EXPECT_TRUE(f.failed());
    EXPECT_FALSE(f.write_at(0, "x", 1));
    EXPECT_FALSE(f.append("x", 1));
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(log.count_containing("Failed writing '" + target + "' (writing): File too large"), 1);
    EXPECT_TRUE(small_disk::entries(dir.path()).empty());
}

// A pipe or a device as the target (a benchmark's /dev/null) is written in place: putting a file
// aside and renaming it onto the target would replace the pipe, or the machine's /dev/null.
TEST(ImageCommit, APipeAsTheTargetIsWrittenInPlaceAndStaysAPipe) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    const std::string pipe = dir.file("sink");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    {
        vorn::out::atomicFile f;
        ASSERT_TRUE(f.create(pipe));
        EXPECT_TRUE(f.append("abc", 3));
        EXPECT_TRUE(f.write_at(3, "def", 3));
        EXPECT_TRUE(f.commit());
    }
    reader.join();
    EXPECT_EQ(received, "abcdef");
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(small_disk::entries(dir.path()), std::vector<std::string>{"sink"});

    // A copy of the null device, where the process may make one (as root).
    const std::string null_device = dir.file("null");
    if (::mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return;
    vorn::out::atomicFile f;
    ASSERT_TRUE(f.create(null_device));
    EXPECT_TRUE(f.write_at(4096, "abc", 3));
    EXPECT_TRUE(f.commit());
    ASSERT_EQ(::stat(null_device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(small_disk::entries(dir.path()), (std::vector<std::string>{"null", "sink"}));
}

// A link to a picture writes that picture (the link stays); a link to a device or a pipe is
// refused, so a picture never lands in a disk through a link; a pipe nobody reads fails after the
// wait instead of holding the rendering. Every save of the core takes this way.
TEST(ImageCommit, LinksLeadOnlyToPicturesAndAPipeWithoutAReaderFails) {
    small_disk::folder dir;
    ASSERT_TRUE(dir.valid());
    const std::string real = dir.file("real.png");
    ASSERT_TRUE(small_disk::put(real, kOld));
    ASSERT_EQ(::symlink("real.png", dir.file("link.png").c_str()), 0);
    const std::string pipe = dir.file("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> refused = {pipe};
    // Nodes of our own: a copy of the null device and a disk no driver answers.
    if (::mknod(dir.file("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        refused.push_back(dir.file("null"));
    if (::mknod(dir.file("disk").c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0)
        refused.push_back(dir.file("disk"));
    vorn::out::atomicFile::set_pipe_wait(std::chrono::milliseconds(200));
    const std::vector<SaveCase> cases = save_cases();
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageCapture log;
        ASSERT_TRUE(c.save(dir.file("link.png"))) << "through a link to a file";
        struct stat st {};
        ASSERT_EQ(::lstat(dir.file("link.png").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_NE(small_disk::bytes_of(real), kOld);
        for (const std::string& target : refused) {
            const std::string link = dir.file(target.substr(target.rfind('/') + 1) + "-" + c.name);
            ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
            EXPECT_FALSE(c.save(link)) << target;
            EXPECT_EQ(log.count_containing("Failed to open '" + link +
                                           "' for writing: it is a symbolic link to a "),
                      1)
                << target;
            ::unlink(link.c_str());
        }
        if (&c != &cases.front()) continue;  // one wait shows it
        EXPECT_FALSE(c.save(pipe));
        EXPECT_EQ(
            log.count_containing("Failed to open '" + pipe + "' for writing: no reader opened the pipe"), 1);
    }
    vorn::out::atomicFile::set_pipe_wait(std::chrono::seconds(10));
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (refused.size() > 1) {
        ASSERT_EQ(::stat(dir.file("null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    std::vector<std::string> expected = {"link.png", "pipe.png", "real.png"};
    if (refused.size() > 1) expected.push_back("null");
    if (refused.size() > 2) expected.push_back("disk");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(small_disk::entries(dir.path()), expected);
}

}  // namespace
