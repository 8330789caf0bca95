#pragma once
// The one way every program, library and plug-in of the tree writes a file, so that it appears
// whole or not at all. Plain C++ and POSIX, no Qt: the renderer core and the converters use it
// as NSaveFile (ncore) does.
//
// A regular file (or a new one) is written to a temporary `<file>.partial-XXXXXX` beside it (one
// folder, so the rename stays on one file system; the name is cut where it would pass NAME_MAX). Every write
// is checked; commit syncs the file, checks that the disk holds every byte written, closes it, renames it
// onto the file and syncs the folder. A new file gets the mode the umask gives; a replaced one keeps its mode
// (the temporary is made with it), and its owner and group where the user may give them. A file without write
// permission is refused as read-only. The first failure refuses every later write (as does a write after
// finish) and is reported once; the temporary is removed and an older file of the name stays as it was.
//
// A target that is a device or a pipe is written in place, never replaced (a file renamed onto
// /dev/null would replace the machine's null device). A pipe takes its bytes only in their order
// (a positioned write elsewhere fails), and a pipe without a reader, or whose reader stops
// reading, fails once the pipe wait has passed instead of keeping the writer waiting. A symbolic
// link to a regular file writes the file it names (the link stays a link); a link to anything
// else, or to nothing, is refused, as are folders and sockets.
//
// A temporary is locked while its writer lives. A process killed while writing leaves an
// unlocked one behind, which the next successful save of the same file removes.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace atomic_write {

// How long a pipe may keep a writer waiting: for a reader to open it, and then for each write.
inline constexpr std::chrono::milliseconds default_pipe_wait{10000};

class file {
public:
    file() = default;
    ~file();  // an uncommitted file is discarded
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Receives the message of the first failure, once (without a line end).
    void set_report(std::function<void(const std::string& message)> report) { report_ = std::move(report); }
    void set_pipe_wait(std::chrono::milliseconds wait) { pipe_wait_ = wait; }

    // Opens the target for writing (an uncommitted earlier one is discarded). False, after the
    // report, when it cannot be written.
    bool create(const std::string& target);
    bool is_open() const;
    bool failed() const;
    // The name given to create().
    const std::string& target() const { return target_; }
    // The file the bytes go to: beside the replaced file, or the target itself when in place.
    const std::string& temporary() const { return temp_; }
    // The target is a device or a pipe, written directly.
    bool in_place() const { return in_place_; }
    // ... and takes its bytes only in their order (a pipe, a terminal).
    bool sequential() const { return sequential_; }

    // Appends after the furthest write so far, through a buffer that flush() empties.
    bool append(const void* data, size_t size);
    bool append(const std::string& bytes) { return append(bytes.data(), bytes.size()); }
    bool flush();
    // Writes at a position, unbuffered. Safe to call from several threads at once.
    bool write_at(uint64_t offset, const void* data, size_t size);
    // Reads back written bytes (for writers that read their own file); the count read.
    size_t read_at(uint64_t offset, void* data, size_t size);
    // The end of the furthest write, buffered appends included.
    uint64_t size() const;
    // Gives the temporary these permission bits (a private cache, say); nothing in place.
    bool set_mode(mode_t mode);

    // Records a failure found by the caller (a writer library's error); reported once.
    void fail(const char* what, const std::string& reason);

    // Everything of the commit that can fail but the rename: the buffer written, the file synced
    // and (unless a library wrote the temporary by its name and checked it itself) its size on
    // disk checked. Files that must be replaced together are all finished before the first is
    // committed, so that one that fails leaves every older one as it was.
    bool finish(bool check_size = true);
    // Finishes (when not done yet), closes and renames onto the target, syncs the folder and
    // removes stale temporaries of the target. False when the file failed; nothing is left
    // beside it then.
    bool commit(bool check_size = true);
    // Closes and removes the temporary.
    void discard();

    // The first failure as one line naming the target ("Failed writing '<target>' (syncing): ..."
    // or "Failed to open '<target>' for writing: ..."); empty while there is none.
    std::string message() const;
    // Only its reason ("No space left on device", "it is a symbolic link to a device, ...").
    std::string reason() const;

    // Why `target` could not be written, found before any byte is: what create() would refuse
    // (a missing or read-only folder, a read-only file, a link to a non-file, a folder, a name too
    // long), trying a temporary beside it and removing it at once; a device or a pipe is not
    // opened, only its write permission asked. Empty when it can be written.
    static std::string check(const std::string& target);

    // Removes the temporaries of `target` that no live writer holds.
    static void remove_stale(const std::string& target);

private:
    bool open_in_place(const struct stat& st);
    bool open_aside(const std::string& destination, const struct stat* existing);
    bool fail_open(const std::string& reason);
    bool writable_locked();
    bool flush_locked();
    bool write_locked(uint64_t offset, const void* data, size_t size);
    bool wait_writable();
    void fail_locked(const char* what, const std::string& reason);
    void close_fd();

    std::function<void(const std::string&)> report_;
    std::chrono::milliseconds pipe_wait_ = default_pipe_wait;
    std::string target_, destination_, temp_;
    std::string failed_what_, failed_reason_;
    int fd_ = -1;
    bool failed_ = false;
    bool open_failure_ = false;  // the failure was one of opening
    bool finished_ = false;
    bool in_place_ = false;
    bool sequential_ = false;
    bool syncable_ = true;      // a device that may hold written data back (a disk)
    uint64_t size_ = 0;         // end of the furthest write
    uint64_t append_end_ = 0;   // where the next append goes (after the buffer)
    std::vector<char> buffer_;  // appended bytes not yet written
    mutable std::mutex mutex_;
};

}  // namespace atomic_write
