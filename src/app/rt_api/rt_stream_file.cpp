#include "rt_stream_file.h"

#include <cerrno>
#include <cstring>

namespace {

// The stream's buffer goes to the checked file, which reports its own failure once; stdio then
// takes a short write as an error.
ssize_t write_to_file(void* cookie, const char* data, size_t size) {
    if (static_cast<vorn::out::atomicFile*>(cookie)->append(data, size)) return static_cast<ssize_t>(size);
    errno = EIO;
    return 0;
}

}  // namespace

rt_stream_file::~rt_stream_file() {
    discard();
}

bool rt_stream_file::open(const std::string& target) {
    discard();
    finished_ = ok_ = false;
    if (!file_.create(target)) return false;
    cookie_io_functions_t io{};
    io.write = write_to_file;
    stream_ = ::fopencookie(&file_, "w", io);
    if (!stream_) {
        file_.fail("opening a stream on it", std::strerror(errno));
        file_.discard();
        return false;
    }
    return true;
}

bool rt_stream_file::close_stream() {
    if (!stream_) return false;
    const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int error = errno;
    std::fclose(stream_);
    stream_ = nullptr;
    // A failure of the file itself was reported already; one of the stream is reported here.
    if (!flushed && !file_.failed()) file_.fail("writing", std::strerror(error ? error : EIO));
    return flushed;
}

bool rt_stream_file::finish() {
    if (finished_) return ok_;
    if (!stream_) return false;
    finished_ = true;
    ok_ = close_stream() && file_.finish();
    return ok_;
}

bool rt_stream_file::commit() {
    if (!finish()) {
        discard();
        return false;
    }
    return file_.commit();
}

void rt_stream_file::discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    file_.discard();
}
