// The core's checked files over the tree's one writer (see vorn/atomic_file.h).

#include "vorn/atomic_file.h"

#include <atomic>

#include "atomic_write.h"
#include "vorn/messages.h"

namespace vorn::out {

namespace {
std::atomic<long long> pipe_wait_ms{atomic_write::default_pipe_wait.count()};
}

void atomicFile::set_pipe_wait(std::chrono::milliseconds wait) {
    pipe_wait_ms = wait.count();
}

atomicFile::atomicFile() : file_(std::make_unique<atomic_write::file>()) {
    file_->set_report([](const std::string& message) { vorn_critical("%s\n", message.c_str()); });
}

atomicFile::~atomicFile() = default;

bool atomicFile::create(const std::string& target) {
    file_->set_pipe_wait(std::chrono::milliseconds(pipe_wait_ms.load()));
    return file_->create(target);
}

bool atomicFile::is_open() const {
    return file_->is_open();
}

bool atomicFile::failed() const {
    return file_->failed();
}

const std::string& atomicFile::target() const {
    return file_->target();
}

const std::string& atomicFile::temporary() const {
    return file_->temporary();
}

bool atomicFile::in_place() const {
    return file_->in_place();
}

bool atomicFile::sequential() const {
    return file_->sequential();
}

bool atomicFile::append(const void* data, size_t size) {
    return file_->append(data, size);
}

bool atomicFile::flush() {
    return file_->flush();
}

bool atomicFile::write_at(uint64_t offset, const void* data, size_t size) {
    return file_->write_at(offset, data, size);
}

size_t atomicFile::read_at(uint64_t offset, void* data, size_t size) {
    return file_->read_at(offset, data, size);
}

uint64_t atomicFile::size() const {
    return file_->size();
}

void atomicFile::fail(const char* what, const std::string& reason) {
    file_->fail(what, reason);
}

bool atomicFile::finish(bool check_size) {
    return file_->finish(check_size);
}

bool atomicFile::commit(bool check_size) {
    return file_->commit(check_size);
}

void atomicFile::discard() {
    file_->discard();
}

void atomicFile::remove_stale(const std::string& target) {
    atomic_write::file::remove_stale(target);
}

}  // namespace vorn::out
