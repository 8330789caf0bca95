#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sketchup_convert {

namespace {
constexpr std::size_t buffer_size = 1 << 16;
}

atomic_file::atomic_file(std::string path) : path_(std::move(path)) {}

atomic_file::~atomic_file() {
    discard();
}

bool atomic_file::open() {
    discard();
    failed_ = false;
    error_.clear();
    std::string pattern = path_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot be created");
        return false;
    }
    temporary_ = name.data();
    // mkostemp makes the file private; the finished file gets the usual rights.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) {
        fail("cannot be created");
        return false;
    }
    buffer_.reserve(buffer_size);
    return true;
}

void atomic_file::write(std::string_view bytes) {
    if (failed_ || fd_ < 0) return;
    buffer_.append(bytes);
    if (buffer_.size() >= buffer_size) flush_buffer();
}

bool atomic_file::flush_buffer() {
    const char* at = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail("cannot be written");
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool atomic_file::commit() {
    if (fd_ < 0 && !failed_) fail("was not opened");
    if (failed_) {
        discard();
        return false;
    }
    if (!flush_buffer()) {
        discard();
        return false;
    }
    if (fsync(fd_) != 0) {
        fail("cannot be written");
        discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail("cannot be written");
        discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail("cannot be put in place");
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void atomic_file::fail(const char* what) {
    if (failed_) return;
    failed_ = true;
    error_ = std::string(what) + " (" + std::strerror(errno) + ")";
}

void atomic_file::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    buffer_.clear();
}

}  // namespace sketchup_convert
