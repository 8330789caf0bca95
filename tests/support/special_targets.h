#pragma once
// Saves onto the targets that writing aside and renaming would replace: a pipe, a private device
// node, a symbolic link to a file in another folder, links to a pipe and to nothing, and a full
// disk. Each case runs in a folder of its own under the same file name, so that a save that names
// files after its target (an OBJ file's material file) writes the same bytes in every case.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "small_disk.h"

namespace special_targets {

// Writes the file at the path; true when it reports success.
using save_function = std::function<bool(const std::string& path)>;

inline mode_t type_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// What of a file's bytes must be the same from save to save (a save that writes the time of day
// leaves it out); all of them unless given.
using same_part = std::function<std::string(const std::string& bytes)>;

// `name` may hold folders ("catalogue/products.json"); they are made in every case's folder.
// Returns the bytes of the plain save, for the caller's own checks.
inline std::string expect_kept(const std::string& folder, const std::string& name, const save_function& save,
                               const same_part& same = {}) {
    const auto part = [&same](const std::string& bytes) { return same ? same(bytes) : bytes; };
    namespace fs = std::filesystem;
    const auto place = [&](const std::string& case_name) {
        const std::string path = folder + "/" + case_name + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        return path;
    };

    const std::string plain = place("plain");
    EXPECT_TRUE(save(plain)) << "a save to a new file failed: " << name;
    const std::string bytes = small_disk::bytes_of(plain);
    EXPECT_FALSE(bytes.empty()) << name;

    // A pipe gets the bytes and stays a pipe.
    const std::string pipe = place("pipe");
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(pipe, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    EXPECT_TRUE(save(pipe)) << "a save into a pipe failed: " << name;
    // A save that never opened the pipe would leave the reader waiting for a writer.
    const int release = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) ::close(release);
    reader.join();
    EXPECT_EQ(part(received), part(bytes)) << name;
    EXPECT_EQ(type_of(pipe), static_cast<mode_t>(S_IFIFO)) << "the pipe was replaced: " << name;

    // A copy of the null device stays a device (where the process may make one).
    const std::string null = place("device");
    if (::mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        EXPECT_TRUE(save(null)) << "a save onto a device failed: " << name;
        EXPECT_EQ(type_of(null), static_cast<mode_t>(S_IFCHR)) << "the device was replaced: " << name;
    }

    // Through a link, the file it names is written in its own folder; the link stays a link.
    const std::string real = place("elsewhere");
    EXPECT_TRUE(small_disk::put(real, "old"));
    const std::string link = place("link");
    EXPECT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    EXPECT_TRUE(save(link)) << "a save through a link failed: " << name;
    EXPECT_EQ(type_of(link), static_cast<mode_t>(S_IFLNK)) << name;
    EXPECT_EQ(part(small_disk::bytes_of(real)), part(bytes)) << name;

    // A link to a pipe (nobody reads it) or to nothing is refused at once and left as it was.
    const std::string to_pipe = place("to-pipe"), to_nothing = place("to-nothing");
    EXPECT_EQ(::symlink(pipe.c_str(), to_pipe.c_str()), 0);
    EXPECT_EQ(::symlink((to_nothing + ".gone").c_str(), to_nothing.c_str()), 0);
    for (const std::string& refused : {to_pipe, to_nothing}) {
        EXPECT_FALSE(save(refused)) << "a link to something that is no file was written: " << refused;
        EXPECT_EQ(type_of(refused), static_cast<mode_t>(S_IFLNK)) << refused;
    }
    EXPECT_EQ(type_of(to_nothing + ".gone"), 0u) << name;

    // A full disk (every write past 0 bytes refused) fails the save and keeps the old file whole,
    // with nothing left beside it.
    const std::string full = place("full");
    const std::string old = "an old file that must survive\n";
    EXPECT_TRUE(small_disk::put(full, old));
    const auto files_beside = [&full] {  // folders a save makes for its other files do not count
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(fs::path(full).parent_path()))
            if (!e.is_directory()) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = files_beside();
    bool saved = true;
    {
        small_disk::file_size_limit limit(0);
        EXPECT_TRUE(limit.active());
        saved = save(full);
    }
    EXPECT_FALSE(saved) << "a save onto a full disk reported success: " << name;
    EXPECT_EQ(small_disk::bytes_of(full), old) << name;
    EXPECT_EQ(files_beside(), before) << name;
    return bytes;
}

}  // namespace special_targets
