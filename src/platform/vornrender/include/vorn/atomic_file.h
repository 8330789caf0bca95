#pragma once
// A file that appears whole or not at all. Its bytes go to a temporary `<target>.partial-XXXXXX`
// beside the target (one folder, so the rename stays on one file system; the mode is what the
// umask gives). Every write is checked; commit syncs the file, checks that the disk holds every
// byte written, closes it and only then renames it onto the target. The first failure is
// reported at once (a critical message naming the target and the reason) and refuses every later
// write, so a writer library learns of a full disk at its next write; the temporary is removed
// and an older file of the target's name stays as it was.
//
// A target that is a device or a pipe (/dev/null, a FIFO) is written in place, never replaced.
//
// A temporary is locked while its writer lives. A process killed while writing leaves an
// unlocked one behind, which the next successful save of the same target removes.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vorn/types.h"

namespace vorn::out {

class VORN_API atomicFile {
public:
    atomicFile() = default;
    ~atomicFile();  // an uncommitted file is discarded
    atomicFile(const atomicFile&) = delete;
    atomicFile& operator=(const atomicFile&) = delete;

    // Makes the temporary beside the target (an uncommitted earlier one is discarded). False,
    // after a critical message, when it cannot be made.
    bool create(const std::string& target);
    bool is_open() const { return fd_ >= 0; }
    bool failed() const;
    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temp_; }

    // Appends after what was appended so far, through a buffer that flush() empties.
    bool append(const void* data, size_t size);
    bool flush();
    // Writes at a position, unbuffered. Safe to call from several threads at once.
    bool write_at(uint64_t offset, const void* data, size_t size);
    // Reads back written bytes (for writers that read their own file); the count read.
    size_t read_at(uint64_t offset, void* data, size_t size);
    // The end of the furthest write.
    uint64_t size() const;

    // Records a failure found by the caller (a writer library's error); reported once.
    void fail(const char* what, const std::string& reason);

    // Syncs, checks the size on disk (unless a library wrote the temporary by its name; the
    // caller then has checked the file), closes and renames onto the target; then removes stale
    // temporaries of the target. False when the file failed; nothing is left beside it then.
    bool commit(bool check_size = true);
    // Closes and removes the temporary.
    void discard();

    // Removes the temporaries of `target` that no live writer holds.
    static void remove_stale(const std::string& target);

private:
    bool flush_locked();
    bool write_locked(uint64_t offset, const void* data, size_t size, const char* what);
    void fail_locked(const char* what, const std::string& reason);

    std::string target_, temp_;
    int fd_ = -1;
    bool failed_ = false;
    bool in_place_ = false;     // the target is a device or a pipe, written directly
    bool sequential_ = false;   // ... and takes no positioned writes (a pipe)
    uint64_t size_ = 0;         // end of the furthest write
    uint64_t append_end_ = 0;   // where the next append goes (after the buffer)
    std::vector<char> buffer_;  // appended bytes not yet written
    mutable std::mutex mutex_;
};

}  // namespace vorn::out
