#pragma once
// Full disks for tests without Qt. Two ways: a file size limit of the process (always possible:
// a write past it fails with EFBIG, as a write onto a full disk fails), and, where the test may
// mount (as root), a small tmpfs with a chosen number of free bytes, which is a real full disk.

#include <dirent.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace small_disk {

// While it lives, no regular file of this process grows past `bytes`; the write fails with EFBIG
// instead of ending the process.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit now = old_;
        now.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &now) == 0;
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool active_ = false;
};

inline std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    return static_cast<bool>(out);
}

// The names in a folder (hidden ones too), sorted.
inline std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A private folder, removed with what it holds at the end.
class folder {
public:
    folder() {
        std::string pattern =
            (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/solmere-disk-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~folder() {
        if (path_.empty()) return;
        for (const std::string& n : entries(path_)) ::unlink((path_ + "/" + n).c_str());
        ::rmdir(path_.c_str());
    }
    folder(const folder&) = delete;
    folder& operator=(const folder&) = delete;
    bool valid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A tmpfs of `bytes` over a private folder, unmounted at the end.
class tmpfs {
public:
    explicit tmpfs(uint64_t bytes = 8u << 20) {
        if (geteuid() != 0) {
            reason_ = "mounting a tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (!dir_.valid() ||
            mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            reason_ = std::string("could not mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~tmpfs() {
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    tmpfs(const tmpfs&) = delete;
    tmpfs& operator=(const tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

    uint64_t free_bytes() const {
        struct statvfs s {};
        return statvfs(dir_.path().c_str(), &s) == 0 ? static_cast<uint64_t>(s.f_bavail) * s.f_frsize : 0;
    }
    // Fills the disk with the file ".filler" until `bytes` (whole pages) stay free.
    bool leave_free(uint64_t bytes) {
        ::unlink(file(".filler").c_str());
        const uint64_t free = free_bytes();
        if (free < bytes) return false;
        uint64_t fill = free - bytes;
        std::FILE* f = std::fopen(file(".filler").c_str(), "wb");
        if (!f) return false;
        const std::vector<char> block(1 << 16, 'x');
        while (fill > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(fill, block.size()));
            if (std::fwrite(block.data(), 1, n, f) != n) break;
            fill -= n;
        }
        return std::fclose(f) == 0 && fill == 0;
    }
    void empty_filler() { ::unlink(file(".filler").c_str()); }

private:
    folder dir_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace small_disk

// Skips the test with the reason when no small tmpfs can be had.
#define SOLMERE_NEED_SMALL_TMPFS(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "full-disk test on a real tmpfs skipped: " << (disk).reason()
