// Write aside, check, sync and rename (see vorn/atomic_file.h).

#include "vorn/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "vorn/messages.h"

namespace vorn::out {

namespace {

constexpr char kSuffix[] = ".partial-";
constexpr size_t kRandomChars = 6;
constexpr size_t kBufferBytes = 64 * 1024;

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six characters of [A-Za-z0-9], different for every call of the process and between processes.
std::string random_chars() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    uint64_t v = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    v ^= static_cast<uint64_t>(::getpid()) << 32;
    v += 0x9e3779b97f4a7c15ULL * ++counter;
    v ^= v >> 31;
    v *= 0xbf58476d1ce4e5b9ULL;
    v ^= v >> 29;
    std::string s(kRandomChars, 'A');
    for (char& c : s) {
        c = alphabet[v % 62];
        v /= 62;
    }
    return s;
}

bool is_temporary_of(const char* entry, const std::string& prefix) {
    const size_t n = std::strlen(entry);
    if (n != prefix.size() + kRandomChars || std::strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return false;
    for (size_t i = prefix.size(); i < n; ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

atomicFile::~atomicFile() {
    discard();
}

bool atomicFile::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

uint64_t atomicFile::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

bool atomicFile::create(const std::string& target) {
    discard();
    target_ = target;
    failed_ = false;
    size_ = append_end_ = 0;
    buffer_.clear();
    if (target.empty() || target.back() == '/') {
        vorn_critical("Failed to open '%s' for writing: not a file name\n", target.c_str());
        return false;
    }
    // A device or a pipe (/dev/null, a FIFO a reader waits on) is written in place: a file put
    // aside and renamed onto it would replace the device itself.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            vorn_critical("Failed to open '%s' for writing: %s\n", target.c_str(), std::strerror(errno));
            return false;
        }
        fd_ = fd;
        temp_ = target;
        in_place_ = true;
        sequential_ = ::lseek(fd, 0, SEEK_CUR) < 0;
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target + kSuffix + random_chars();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            vorn_critical("Failed to open '%s' for writing: %s\n", target.c_str(), std::strerror(errno));
            return false;
        }
        // The lock tells a later save that this writer lives. A save that found the file in the
        // moment before the lock may have removed it: then the name is gone and we start again.
        struct stat held {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            same_file(held, named)) {
            fd_ = fd;
            temp_ = name;
            return true;
        }
        ::close(fd);
    }
    vorn_critical("Failed to open '%s' for writing: no free temporary name beside it\n", target.c_str());
    return false;
}

void atomicFile::fail_locked(const char* what, const std::string& reason) {
    if (failed_) return;
    failed_ = true;
    vorn_critical("Failed writing '%s' (%s): %s\n", target_.c_str(), what, reason.c_str());
}

void atomicFile::fail(const char* what, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) fail_locked(what, reason);
}

bool atomicFile::write_locked(uint64_t offset, const void* data, size_t size, const char* what) {
    if (fd_ < 0 || failed_) return false;
    if (sequential_ && offset != size_) {
        fail_locked(what, "a pipe takes its bytes only in their order");
        return false;
    }
    const char* p = static_cast<const char*>(data);
    uint64_t at = offset;
    size_t left = size;
    while (left > 0) {
        const ssize_t n =
            sequential_ ? ::write(fd_, p, left) : ::pwrite(fd_, p, left, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail_locked(what, n < 0 ? std::strerror(errno) : "the disk took no more bytes");
            return false;
        }
        p += n;
        at += static_cast<uint64_t>(n);
        left -= static_cast<size_t>(n);
    }
    if (at > size_) size_ = at;
    return true;
}

bool atomicFile::write_at(uint64_t offset, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appended bytes go first, so that the file sees the writes in their order.
    if (!flush_locked()) return false;
    return write_locked(offset, data, size, "writing");
}

bool atomicFile::flush_locked() {
    if (buffer_.empty()) return fd_ >= 0 && !failed_;
    const uint64_t at = append_end_ - buffer_.size();
    const bool ok = write_locked(at, buffer_.data(), buffer_.size(), "writing");
    buffer_.clear();
    return ok;
}

bool atomicFile::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flush_locked();
}

bool atomicFile::append(const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || failed_) return false;
    if (buffer_.size() + size > kBufferBytes && !flush_locked()) return false;
    if (size >= kBufferBytes) {
        const uint64_t at = append_end_;
        append_end_ += size;
        return write_locked(at, data, size, "writing");
    }
    if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
    const char* p = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    append_end_ += size;
    return true;
}

size_t atomicFile::read_at(uint64_t offset, void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || !flush_locked()) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd_, static_cast<char*>(data) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool atomicFile::commit(bool check_size) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (fd_ < 0) return false;
    flush_locked();
    if (in_place_) {
        if (::close(fd_) != 0 && !failed_) fail_locked("closing", std::strerror(errno));
        fd_ = -1;
        in_place_ = sequential_ = false;
        temp_.clear();
        return !failed_;
    }
    if (!failed_ && ::fsync(fd_) != 0) fail_locked("syncing", std::strerror(errno));
    struct stat st {};
    if (!failed_ && ::fstat(fd_, &st) != 0) fail_locked("checking its size", std::strerror(errno));
    if (!failed_ && check_size && static_cast<uint64_t>(st.st_size) != size_)
        fail_locked("checking its size", "the disk holds " + std::to_string(st.st_size) + " of " +
                                             std::to_string(size_) + " bytes");
    if (::close(fd_) != 0 && !failed_) fail_locked("closing", std::strerror(errno));
    fd_ = -1;
    if (!failed_ && std::rename(temp_.c_str(), target_.c_str()) != 0)
        fail_locked("renaming the finished file onto it", std::strerror(errno));
    if (failed_) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    lock.unlock();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    remove_stale(target_);
    return true;
}

void atomicFile::discard() {
    std::lock_guard<std::mutex> lock(mutex_);
    buffer_.clear();
    if (fd_ >= 0) {
        // Removed while still locked, so no other save takes it for a stale one meanwhile.
        if (!in_place_) ::unlink(temp_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    in_place_ = sequential_ = false;
    temp_.clear();
}

void atomicFile::remove_stale(const std::string& target) {
    const std::string prefix = name_of(target) + kSuffix;
    DIR* dir = ::opendir(folder_of(target).c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!is_temporary_of(e->d_name, prefix)) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        // A writer that lives holds the lock; a killed one left the file unlocked.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace vorn::out
