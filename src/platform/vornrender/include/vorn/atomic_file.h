#pragma once
// A file that appears whole or not at all: the core's face of the tree's one writer
// (src/platform/atomic_write). Its bytes go to a temporary `<target>.partial-XXXXXX` beside the
// target (one folder, so the rename stays on one file system; a new file gets the mode the umask
// gives, a replaced one keeps its own). Every write is checked; commit syncs the file, checks
// that the disk holds every byte written, closes it and only then renames it onto the target.
// The first failure is reported at once (a critical message naming the target and the reason)
// and refuses every later write, so a writer library learns of a full disk at its next write;
// the temporary is removed and an older file of the target's name stays as it was.
//
// A target that is a device or a pipe (/dev/null, a FIFO) is written in place, never replaced; a
// pipe without a reader fails after a wait instead of blocking the rendering. A symbolic link to
// a regular file writes that file (the link stays); a link to anything else is refused.
//
// A temporary is locked while its writer lives. A process killed while writing leaves an
// unlocked one behind, which the next successful save of the same target removes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vorn/types.h"

namespace atomic_write {
class file;
}

namespace vorn::out {

class VORN_API atomicFile {
public:
    atomicFile();
    ~atomicFile();  // an uncommitted file is discarded
    atomicFile(const atomicFile&) = delete;
    atomicFile& operator=(const atomicFile&) = delete;

    // Makes the temporary beside the target (an uncommitted earlier one is discarded). False,
    // after a critical message, when it cannot be made.
    bool create(const std::string& target);
    bool is_open() const;
    bool failed() const;
    const std::string& target() const;
    // The file written: the temporary, or the target itself when it is a device or a pipe.
    const std::string& temporary() const;
    // The target is a device or a pipe, written directly (nothing to read back).
    bool in_place() const;
    // ... and a pipe: bytes only in their order.
    bool sequential() const;

    // Appends after the furthest write so far, through a buffer that flush() empties.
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

    // Everything of the commit that can fail but the rename: the file synced and its size on disk
    // checked. Files that must be replaced together are all finished before the first is
    // committed, so that one that fails leaves every older one as it was.
    bool finish(bool check_size = true);
    // Syncs, checks the size on disk (unless a library wrote the temporary by its name; the
    // caller then has checked the file), closes and renames onto the target; then removes stale
    // temporaries of the target. False when the file failed; nothing is left beside it then.
    bool commit(bool check_size = true);
    // Closes and removes the temporary.
    void discard();

    // Removes the temporaries of `target` that no live writer holds.
    static void remove_stale(const std::string& target);

    // How long a pipe may keep the core's files waiting (for a reader, then for each write),
    // for the files created from now on; ten seconds unless set.
    static void set_pipe_wait(std::chrono::milliseconds wait);

private:
    std::unique_ptr<atomic_write::file> file_;
};

}  // namespace vorn::out
