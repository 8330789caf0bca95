#pragma once
// A file written aside and renamed over its name only once every byte is on disk: a full disk or
// a failed write never leaves a cut-off file where a reader would take it for the whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace sketchup_convert {

class atomic_file {
public:
    explicit atomic_file(std::string path);
    ~atomic_file();  // an uncommitted file is removed
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    // Creates the temporary file beside the final one; false (with error()) when it cannot.
    bool open();
    // Buffered; the first failure sticks and is reported by commit().
    void write(std::string_view bytes);
    // Flushes, syncs and closes, each checked, then renames onto the final name.
    bool commit();
    const std::string& error() const { return error_; }

private:
    bool flush_buffer();
    void fail(const char* what);
    void discard();

    std::string path_;
    std::string temporary_;
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace sketchup_convert
