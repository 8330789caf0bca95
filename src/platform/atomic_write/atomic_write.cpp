// Write aside, check, sync and rename; devices and pipes in place (see atomic_write.h).

#include "atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace atomic_write {

namespace {

using steady = std::chrono::steady_clock;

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

std::string system_reason(int error) {
    return std::strerror(error);
}

// Six characters of [A-Za-z0-9], different for every call of the process and between processes.
std::string random_chars() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    uint64_t v = static_cast<uint64_t>(steady::now().time_since_epoch().count());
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

// The temporaries of a target are named "<name>.partial-XXXXXX". A name so long that this would pass
// the file system's limit for one name is cut (at a character's start) so that a legal name
// stays writable.
std::string temporary_prefix(const std::string& target) {
    std::string name = name_of(target);
    const size_t room = NAME_MAX - (sizeof kSuffix - 1) - kRandomChars;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name + kSuffix;
}

// The temporary's path beside the target, without its six random characters.
std::string temporary_stem(const std::string& target) {
    const size_t slash = target.rfind('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
           temporary_prefix(target);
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

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "something that is not a file";
}

std::string seconds_text(std::chrono::milliseconds wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

// A write to a pipe whose reader left raises SIGPIPE, which ends the process unless it is
// handled: blocked on this thread while such writes run, and a SIGPIPE they raised is taken back.
class pipe_signal_block {
public:
    pipe_signal_block() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        pending_before_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~pipe_signal_block() {
        sigset_t pending;
        if (!pending_before_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    pipe_signal_block(const pipe_signal_block&) = delete;
    pipe_signal_block& operator=(const pipe_signal_block&) = delete;

private:
    sigset_t pipe_{}, old_{};
    bool pending_before_ = false;
};

}  // namespace

file::~file() {
    discard();
}

bool file::is_open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

bool file::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

uint64_t file::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_ > append_end_ ? size_ : append_end_;
}

std::string file::message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) return {};
    if (open_failure_) return "Failed to open '" + target_ + "' for writing: " + failed_reason_;
    return "Failed writing '" + target_ + "' (" + failed_what_ + "): " + failed_reason_;
}

std::string file::reason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_ ? failed_reason_ : std::string();
}

bool file::fail_open(const std::string& reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = open_failure_ = true;
        failed_reason_ = reason;
    }
    if (report_) report_(message());
    return false;
}

bool file::create(const std::string& target) {
    discard();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = target;
        destination_.clear();
        failed_ = open_failure_ = finished_ = false;
        failed_what_.clear();
        failed_reason_.clear();
        size_ = append_end_ = 0;
        buffer_.clear();
    }
    if (target.empty() || target.back() == '/') return fail_open("not a file name");
    if (name_of(target).size() > NAME_MAX) return fail_open(system_reason(ENAMETOOLONG));

    struct stat named {};
    if (::lstat(target.c_str(), &named) != 0) {
        if (errno != ENOENT) return fail_open(system_reason(errno));
        return open_aside(target, nullptr);
    }
    if (S_ISREG(named.st_mode)) return open_aside(target, &named);
    if (S_ISLNK(named.st_mode)) {
        // Through a link only a regular file is written: renaming onto the link would make it a
        // file, and a device or pipe elsewhere is not what a link to a project's name stands for.
        struct stat linked {};
        if (::stat(target.c_str(), &linked) != 0)
            return fail_open("it is a symbolic link to nothing (" + system_reason(errno) + ")");
        if (!S_ISREG(linked.st_mode))
            return fail_open(std::string("it is a symbolic link to ") + kind_of(linked.st_mode) +
                             ", not to a regular file");
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (!resolved) return fail_open(system_reason(errno));
        const std::string destination = resolved;
        std::free(resolved);
        return open_aside(destination, &linked);
    }
    if (S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode) || S_ISFIFO(named.st_mode))
        return open_in_place(named);
    return fail_open(std::string("it is ") + kind_of(named.st_mode));
}

std::string file::check(const std::string& target) {
    // A device or a pipe is only looked at: opening a pipe would end the stream of the reader
    // that waits for the real write.
    struct stat named {};
    if (!target.empty() && target.back() != '/' && ::lstat(target.c_str(), &named) == 0 &&
        (S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode) || S_ISFIFO(named.st_mode)))
        return ::access(target.c_str(), W_OK) == 0 ? std::string() : system_reason(errno);
    file probe;
    if (!probe.create(target)) return probe.reason();
    probe.discard();
    return {};
}

bool file::open_in_place(const struct stat& named) {
    // Not blocking: a pipe without a reader refuses the open (ENXIO) instead of waiting for one,
    // and a full pipe refuses a write, which then waits for room no longer than the pipe wait.
    const bool pipe = S_ISFIFO(named.st_mode);
    const steady::time_point give_up = steady::now() + pipe_wait_;
    int fd = -1;
    for (;;) {
        fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) break;
        if (errno == EINTR) continue;
        if (errno != ENXIO || !pipe) return fail_open(system_reason(errno));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - steady::now());
        if (left.count() <= 0)
            return fail_open("no reader opened the pipe within " + seconds_text(pipe_wait_));
        ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 20)));
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !same_file(opened, named)) {
        ::close(fd);
        return fail_open("it was replaced while it was opened");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = fd;
    temp_ = destination_ = target_;
    in_place_ = true;
    sequential_ = pipe || ::lseek(fd, 0, SEEK_CUR) < 0;
    syncable_ = S_ISBLK(named.st_mode);
    return true;
}

bool file::open_aside(const std::string& destination, const struct stat* existing) {
    // A file its owner made read-only is not replaced behind their back (the folder would allow
    // it); a user without the right to write it is refused as the file itself would refuse them,
    // with the system's reason (a file system mounted read-only is no matter of permissions).
    if (existing && (existing->st_mode & 0222) == 0) return fail_open("it is read-only");
    if (existing && ::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
        return fail_open("it is read-only (" + system_reason(errno) + ")");
    // The temporary never has more permissions than the file it replaces, not even for the
    // moment before they are set exactly: a private file's bytes stay private.
    const mode_t mode = existing ? (existing->st_mode & 0777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_stem(destination) + random_chars();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (errno == EACCES || errno == EROFS)
                return fail_open("no file can be made in its folder " + folder_of(destination) + " (" +
                                 system_reason(errno) + ")");
            return fail_open(system_reason(errno));
        }
        // The lock tells a later save that this writer lives. A save that found the file in the
        // moment before the lock may have removed it: then the name is gone and we start again.
        // Where the file system has no locks, nothing can be told and a later save's cleanup,
        // which needs the lock to remove a temporary, leaves this one alone.
        int locked;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        const int lock_error = locked == 0 ? 0 : errno;
        struct stat held {
        }, named{};
        const bool ours =
            ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && same_file(held, named);
        if (lock_error != 0 && lock_error != ENOLCK && lock_error != EOPNOTSUPP && lock_error != ENOSYS) {
            if (ours) ::unlink(name.c_str());
            ::close(fd);
            return fail_open("its temporary could not be locked (" + system_reason(lock_error) + ")");
        }
        if (ours) {
            if (existing) {
                // A replaced file keeps its owner and group where this user may give them (the
                // group of a shared project stays the group), and its permissions.
                if (held.st_uid != existing->st_uid || held.st_gid != existing->st_gid) {
                    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
                        (void)::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
                }
                (void)::fchmod(fd, existing->st_mode & 0777);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            fd_ = fd;
            temp_ = name;
            destination_ = destination;
            in_place_ = sequential_ = false;
            syncable_ = true;
            return true;
        }
        ::close(fd);
    }
    return fail_open("no free temporary name beside it");
}

bool file::set_mode(mode_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || failed_) return false;
    if (in_place_) return true;
    if (::fchmod(fd_, mode) != 0) {
        fail_locked("setting its permissions", system_reason(errno));
        return false;
    }
    return true;
}

void file::fail_locked(const char* what, const std::string& reason) {
    if (failed_) return;
    failed_ = true;
    failed_what_ = what;
    failed_reason_ = reason;
    if (report_) report_("Failed writing '" + target_ + "' (" + failed_what_ + "): " + failed_reason_);
}

void file::fail(const char* what, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) fail_locked(what, reason);
}

bool file::wait_writable() {
    pollfd p{fd_, POLLOUT, 0};
    for (;;) {
        const int n = ::poll(&p, 1, static_cast<int>(pipe_wait_.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail_locked("writing", system_reason(errno));
            return false;
        }
        if (n == 0) {
            fail_locked("writing", "the reader of the pipe took nothing for " + seconds_text(pipe_wait_));
            return false;
        }
        return true;  // room, or an error the next write names
    }
}

bool file::write_locked(uint64_t offset, const void* data, size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (sequential_ && offset != size_) {
        fail_locked("writing", "a pipe takes its bytes only in their order");
        return false;
    }
    const char* p = static_cast<const char*>(data);
    uint64_t at = offset;
    size_t left = size;
    while (left > 0) {
        ssize_t n;
        if (sequential_) {
            const pipe_signal_block block;
            n = ::write(fd_, p, left);
        } else {
            n = ::pwrite(fd_, p, left, static_cast<off_t>(at));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_writable()) return false;
            continue;
        }
        if (n <= 0) {
            const int error = errno;
            fail_locked("writing",
                        n < 0 ? (error == EPIPE ? "the reader of the pipe closed it" : system_reason(error))
                              : "the disk took no more bytes");
            return false;
        }
        p += n;
        at += static_cast<uint64_t>(n);
        left -= static_cast<size_t>(n);
    }
    if (at > size_) size_ = at;
    return true;
}

bool file::write_at(uint64_t offset, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!writable_locked()) return false;
    // Appended bytes go first, so that the file sees the writes in their order.
    if (!flush_locked() || !write_locked(offset, data, size)) return false;
    if (append_end_ < size_) append_end_ = size_;
    return true;
}

// A finished file takes no more bytes: they would never be synced or checked, and the file would
// be committed without them.
bool file::writable_locked() {
    if (fd_ < 0 || failed_) return false;
    if (finished_) {
        fail_locked("writing", "bytes came after the file was finished");
        return false;
    }
    return true;
}

bool file::flush_locked() {
    if (buffer_.empty()) return fd_ >= 0 && !failed_;
    const uint64_t at = append_end_ - buffer_.size();
    const bool ok = write_locked(at, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool file::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flush_locked();
}

bool file::append(const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!writable_locked()) return false;
    if (size == 0) return true;
    if (buffer_.size() + size > kBufferBytes && !flush_locked()) return false;
    if (size >= kBufferBytes) {
        const uint64_t at = append_end_;
        append_end_ += size;
        return write_locked(at, data, size);
    }
    if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
    const char* p = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    append_end_ += size;
    return true;
}

size_t file::read_at(uint64_t offset, void* data, size_t size) {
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

bool file::finish(bool check_size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return false;
    if (finished_) return !failed_;
    finished_ = true;
    flush_locked();
    if (!failed_ && syncable_ && ::fsync(fd_) != 0 && !(in_place_ && (errno == EINVAL || errno == EROFS)))
        fail_locked("syncing", system_reason(errno));
    if (in_place_ || failed_ || !check_size) return !failed_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail_locked("checking its size", system_reason(errno));
    else if (static_cast<uint64_t>(st.st_size) != size_)
        fail_locked("checking its size", "the disk holds " + std::to_string(st.st_size) + " of " +
                                             std::to_string(size_) + " bytes");
    return !failed_;
}

void file::close_fd() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0 && !failed_) fail_locked("closing", system_reason(errno));
    fd_ = -1;
}

bool file::commit(bool check_size) {
    if (!is_open()) return false;
    finish(check_size);
    std::unique_lock<std::mutex> lock(mutex_);
    if (in_place_) {
        close_fd();
        in_place_ = sequential_ = false;
        temp_.clear();
        return !failed_;
    }
    // Closed after the rename: the lock held until then keeps another save from taking the
    // finished temporary for a stale one.
    if (!failed_ && std::rename(temp_.c_str(), destination_.c_str()) != 0)
        fail_locked("renaming the finished file onto it", system_reason(errno));
    if (failed_) {
        ::unlink(temp_.c_str());
        close_fd();
        temp_.clear();
        return false;
    }
    // The bytes are synced, their size checked and the file in place: closing it cannot take
    // them back, and a failure to report now would claim the older file had stayed.
    ::close(fd_);
    fd_ = -1;
    temp_.clear();
    const std::string destination = destination_;
    lock.unlock();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(folder_of(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    remove_stale(destination);
    return true;
}

void file::discard() {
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

void file::remove_stale(const std::string& target) {
    const std::string prefix = temporary_prefix(target);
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

}  // namespace atomic_write
