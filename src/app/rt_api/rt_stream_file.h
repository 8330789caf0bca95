#pragma once
// A file the RT API writes (scenes, OBJ exports, material files) as a stdio stream over the core's
// checked file (vorn/atomic_file.h): it appears whole or not at all, a device or a pipe is
// written in place, a link only to a regular file is followed, and the first failure is reported
// with the file's name and the reason.

#include <cstdio>
#include <string>

#include "vorn/atomic_file.h"

class rt_stream_file {
public:
    rt_stream_file() = default;
    ~rt_stream_file();  // an uncommitted file is discarded
    rt_stream_file(const rt_stream_file&) = delete;
    rt_stream_file& operator=(const rt_stream_file&) = delete;

    // False (after the writer's message) when the target cannot be written.
    bool open(const std::string& target);
    // The stream to write; null when not open.
    FILE* get() const { return stream_; }
    // Flushes the stream, syncs the file and checks its size without replacing the target: files
    // replaced together are all finished before the first is committed.
    bool finish();
    // Finishes (when not done yet) and replaces the target. False when anything failed; the older
    // file then stays as it was.
    bool commit();
    void discard();

private:
    bool close_stream();

    vorn::out::atomicFile file_;
    FILE* stream_ = nullptr;
    bool finished_ = false;
    bool ok_ = false;
};
