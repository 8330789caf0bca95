// The write-aside-and-rename of image files. The writer is chosen by the target's name, then
// opened on a unique temporary name in the same folder, so the rename stays on one file system.

#include "vorn/atomic_image_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vorn/messages.h"

namespace vorn::out {

atomicImageFile::~atomicImageFile() {
    discard();
}

bool atomicImageFile::create(const std::string& target) {
    discard();
    target_ = target;
    failed_ = false;
    output_ = OIIO::ImageOutput::create(target);
    if (!output_) {
        (void)OIIO::geterror();
        vorn_critical("Failed to open '%s' for writing\n", target.c_str());
        return false;
    }
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".partial-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        vorn_critical("Failed to open '%s' for writing\n", target.c_str());
        output_.reset();
        return false;
    }
    ::close(fd);
    temp_ = name.data();
    return true;
}

bool atomicImageFile::open(const std::string& target, const OIIO::ImageSpec& spec) {
    if (!create(target)) return false;
    if (!output_->open(temp_, spec, OIIO::ImageOutput::Create)) {
        vorn_critical("Failed to open '%s' for writing\n", target.c_str());
        discard();
        return false;
    }
    return true;
}

bool atomicImageFile::open(const std::string& target, int count, const OIIO::ImageSpec* specs) {
    if (!create(target)) return false;
    if (!output_->open(temp_, count, specs)) {
        vorn_critical("Failed to open '%s' for writing\n", target.c_str());
        discard();
        return false;
    }
    return true;
}

bool atomicImageFile::append_subimage(const OIIO::ImageSpec& spec) {
    if (!output_) return false;
    if (!output_->open(temp_, spec, OIIO::ImageOutput::AppendSubimage)) {
        fail("opening a subimage");
        return false;
    }
    return true;
}

void atomicImageFile::fail(const char* what) {
    if (!output_ || failed_) return;
    failed_ = true;
    const std::string reason = output_->geterror();
    vorn_critical("Failed writing '%s' (%s): %s\n", target_.c_str(), what, reason.c_str());
}

bool atomicImageFile::commit() {
    if (!output_) return false;
    const bool closed = output_->close();
    if (!closed && !failed_) fail("closing");
    output_.reset();
    if (failed_) {
        std::remove(temp_.c_str());
        temp_.clear();
        return false;
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        vorn_critical("Failed writing '%s': %s\n", target_.c_str(), std::strerror(errno));
        std::remove(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void atomicImageFile::discard() {
    if (output_) {
        output_->close();
        output_.reset();
    }
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

bool vorn_save_image(const char* file_name, const OIIO::ImageSpec& spec, OIIO::TypeDesc format,
                     const void* pixels) {
    if (!file_name || !pixels) return false;
    atomicImageFile file;
    if (!file.open(file_name, spec)) return false;
    if (!file.output()->write_image(format, pixels)) file.fail("writing the pixels");
    return file.commit();
}

}  // namespace vorn::out
